//===- HLPredicate.h - One comparison of an HIR node ------------*- C++ -*-===//
//
// The comparison of an if, a loop's zero-trip test, or a compare or select
// instruction: the predicate kind, the fast-math flags used when it is
// generated as a floating-point compare, and its debug location.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLPREDICATE_H
#define ZEMYX_LOOPOPT_HLPREDICATE_H

#include <llvm/IR/DebugLoc.h>
#include <llvm/IR/FMF.h>
#include <llvm/IR/InstrTypes.h>

namespace llvm {
namespace loopopt {

struct HLPredicate {
  CmpInst::Predicate Kind = CmpInst::FCMP_TRUE;
  FastMathFlags FMF;
  DebugLoc DbgLoc;

  HLPredicate() = default;
  HLPredicate(CmpInst::Predicate Kind, FastMathFlags FMF = FastMathFlags(),
              DebugLoc Loc = DebugLoc())
      : Kind(Kind), FMF(FMF), DbgLoc(std::move(Loc)) {}

  bool operator==(CmpInst::Predicate P) const { return Kind == P; }
  bool operator!=(CmpInst::Predicate P) const { return Kind != P; }
  const DebugLoc &getDebugLoc() const { return DbgLoc; }
};

} // namespace loopopt
} // namespace llvm

#endif
