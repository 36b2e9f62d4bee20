//===- WGLoopBoundariesPass.h - Id ranges a work-group really runs -*- C++ -*-===//
//
// Guards at the start of a barrier-free kernel ("return when this id lies
// past the data") leave the kernel, and work-items whose id a uniform clamp
// ("min(id, n - 1)") folds onto the id of another stop running. One function
// per kernel, "WG.boundaries." + kernel name, computes once per work-group
// the first global id and the number of ids of each dimension that have
// work, and a flag that is 0 when no work-item of the group has any. The
// work-group loop creator calls it and loops over that range only.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_WGLOOPBOUNDARIESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_WGLOOPBOUNDARIESPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-wg-loop-bound".
class WGLoopBoundariesPass : public PassInfoMixin<WGLoopBoundariesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_WGLOOPBOUNDARIESPASS_H
