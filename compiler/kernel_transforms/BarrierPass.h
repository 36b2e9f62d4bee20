//===- BarrierPass.h - Barriers executable on one thread ----------*- C++ -*-===//
//
// Makes work-group barriers executable when all work-items of a group run
// one after another on one thread. Every function that synchronises becomes
// a state machine over its barrier regions: each work-item runs from one
// synchronisation point to the next; at a barrier the local ids and the
// special-buffer index step on and control goes back to the start of the
// region for the next work-item, until all have arrived. Values and private
// variables that live across a barrier are kept per work-item in the special
// buffer.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BARRIERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_BARRIERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-barrier".
class KernelBarrier : public PassInfoMixin<KernelBarrier> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BARRIERPASS_H
