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

#include <optional>

namespace llvm {

/// "sycl-kernel-wgloop-creator".
class SYCLKernelWGLoopCreatorPass
    : public PassInfoMixin<SYCLKernelWGLoopCreatorPass> {
public:
  /// `ThreadLocalIds`: the local ids live in the thread-local "__LocalIds"
  /// rather than in arrays handed to callees, as the build that runs the
  /// pass decided for the whole module; without a decision, a module with
  /// debug information keeps them thread-local.
  explicit SYCLKernelWGLoopCreatorPass(std::optional<bool> ThreadLocalIds = std::nullopt)
      : ThreadLocalIds(ThreadLocalIds) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  std::optional<bool> ThreadLocalIds;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELWGLOOPCREATORPASS_H
