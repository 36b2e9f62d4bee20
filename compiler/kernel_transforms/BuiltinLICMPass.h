//===- BuiltinLICMPass.h - Loop-invariant built-ins out of loops -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BUILTINLICMPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_BUILTINLICMPASS_H

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

namespace llvm {

/// "sycl-kernel-builtin-licm": calls of built-ins that the library says may
/// run speculatively, with loop-invariant arguments, move to the loop's
/// preheader. Blocks of inner loops are left to the run on those loops.
/// Needs the module's built-in analysis in the cache; without it nothing
/// moves.
class BuiltinLICMPass : public PassInfoMixin<BuiltinLICMPass> {
public:
  PreservedAnalyses run(Loop &L, LoopAnalysisManager &LAM,
                        LoopStandardAnalysisResults &AR, LPMUpdater &U);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BUILTINLICMPASS_H
