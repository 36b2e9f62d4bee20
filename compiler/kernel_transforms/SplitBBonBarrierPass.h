//===- SplitBBonBarrierPass.h - Synchronisation points begin blocks -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SPLITBBONBARRIERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SPLITBBONBARRIERPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-split-on-barrier": every synchronisation instruction becomes
/// the first instruction of its block ("Split.Barrier.BB").
class SplitBBonBarrier : public PassInfoMixin<SplitBBonBarrier> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);
  /// Whether a block was split.
  bool runImpl(Module &M);

private:
  BarrierUtils m_utils;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SPLITBBONBARRIERPASS_H
