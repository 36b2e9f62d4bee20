//===- LoopStridedCodeMotionPass.h - Strided values by one addition -*- C++ -*-===//
//
// In a loop over work-items many values grow by the same step each
// iteration. They are computed once before the loop and then advanced by one
// addition per iteration: the computation moves to the preheader and the
// value gets a header PHI incremented in the latch ("strided.add").
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOOPSTRIDEDCODEMOTIONPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_LOOPSTRIDEDCODEMOTIONPASS_H

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

namespace llvm {

/// "sycl-kernel-loop-strided-code-motion".
class LoopStridedCodeMotionPass : public PassInfoMixin<LoopStridedCodeMotionPass> {
public:
  PreservedAnalyses run(Loop &L, LoopAnalysisManager &LAM,
                        LoopStandardAnalysisResults &AR, LPMUpdater &U);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOOPSTRIDEDCODEMOTIONPASS_H
