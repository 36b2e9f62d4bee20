//===- HIRSSADeconstruction.h - Variables out of phis ------------*- C++ -*-===//
//
// The first pass of the loop optimiser. HIR temps are variables assigned
// several times, not SSA values, so before HIR is built every region gets
// marked copies ("llvm.ssa.copy" calls) and marker metadata that tie each
// phi cycle and each other phi to one named variable, single-input phis for
// the values of straight-line code used after the region, and block splits
// that give each region a clean entry and exit. Phis keep their incoming
// values: the copies and the phis are tied only by the variable names in
// their markers. The function is marked "hir_ssa_deconstructed".
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRSSADECONSTRUCTION_H
#define ZEMYX_LOOPOPT_HIRSSADECONSTRUCTION_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace loopopt {

class HIRSSADeconstructionPass : public PassInfoMixin<HIRSSADeconstructionPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRSSADECONSTRUCTION_H
