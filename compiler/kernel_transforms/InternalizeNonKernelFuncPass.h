//===- InternalizeNonKernelFuncPass.h - Non-kernel functions made internal ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_INTERNALIZENONKERNELFUNCPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_INTERNALIZENONKERNELFUNCPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-internalize-func": defined functions other than kernels and
/// "referenced-indirectly" ones become internal.
class InternalizeNonKernelFuncPass : public PassInfoMixin<InternalizeNonKernelFuncPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_INTERNALIZENONKERNELFUNCPASS_H
