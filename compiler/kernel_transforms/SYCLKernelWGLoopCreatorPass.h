//===- SYCLKernelWGLoopCreatorPass.h - Work-group loops of kernels -*- C++ -*-===//
//
// The runtime calls a compiled kernel once per work-group. A kernel without
// barriers gets its body wrapped in one loop per work-group dimension whose
// induction variables are the global ids of the work-item being run; its
// get_global_id and get_local_id calls become those loop values. Functions
// the kernel calls that ask for ids receive the caller's local ids.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELWGLOOPCREATORPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELWGLOOPCREATORPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-wgloop-creator".
class SYCLKernelWGLoopCreatorPass
    : public PassInfoMixin<SYCLKernelWGLoopCreatorPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELWGLOOPCREATORPASS_H
