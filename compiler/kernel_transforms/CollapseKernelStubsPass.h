//===- CollapseKernelStubsPass.h - One function per kernel -------*- C++ -*-===//
//
// The OpenCL C front end emits every kernel `k` as a stub with the kernel
// calling convention that copies its arguments and calls
// "__clang_ocl_kern_imp_k", which holds the body and the same kernel_arg_*
// metadata. The kernel passes expect the body in the kernel itself.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_COLLAPSEKERNELSTUBSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_COLLAPSEKERNELSTUBSPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-collapse-stubs": the implementation of every kernel is
/// inlined into its stub, whatever the attributes of either, and erased
/// unless something else still uses it; one that stays (another kernel calls
/// it) is an ordinary function without kernel_arg_* metadata.
class CollapseKernelStubsPass : public PassInfoMixin<CollapseKernelStubsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);

  /// The transformation; the front end calls it on its own output. Kernels
  /// are the defined functions with the SPIR kernel calling convention and
  /// those listed in "sycl.kernels". True when the module changed.
  static bool collapse(Module &M);

  static bool isRequired() { return true; }
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_COLLAPSEKERNELSTUBSPASS_H
