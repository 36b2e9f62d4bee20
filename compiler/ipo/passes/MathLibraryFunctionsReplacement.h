//===- MathLibraryFunctionsReplacement.h - Divisions as library calls -*- C++ -*-===//
//
// Replaces 32-bit scalar integer divisions and remainders whose divisor is
// not a known power of two (or its negation) by calls of the library's
// non-trapping scalar functions "_Z4idivii", "_Z4udivjj", "_Z4iremii" and
// "_Z4uremjj", which the kernel vectoriser widens to their vector forms.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_MATHLIBRARYFUNCTIONSREPLACEMENT_H
#define ZEMYX_IPO_PASSES_MATHLIBRARYFUNCTIONSREPLACEMENT_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class BinaryOperator;

/// `nounwind willreturn memory(none)`, as function attributes.
AttributeList getPureAttr(LLVMContext &Ctx);

/// The worker of one run over one function.
class MathLibraryFunctionsReplacement {
public:
  /// Collects the divisions and remainders to replace, in program order.
  void collectMathInstructions(Function &F);
  /// Replaces every collected instruction by a call; true when one was.
  bool transformDivRem(Module *M);

private:
  SmallVector<BinaryOperator *, 8> DivRems;
};

class MathLibraryFunctionsReplacementPass
    : public PassInfoMixin<MathLibraryFunctionsReplacementPass> {
public:
  /// `ReplaceDivRem` off: the pass changes nothing (the vectoriser road's
  /// instances).
  explicit MathLibraryFunctionsReplacementPass(bool ReplaceDivRem = false)
      : ReplaceDivRem(ReplaceDivRem) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

private:
  bool ReplaceDivRem;
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_MATHLIBRARYFUNCTIONSREPLACEMENT_H
