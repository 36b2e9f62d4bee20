//===- ExternalizeGlobalVariablesPass.h - Device globals made external ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_EXTERNALIZEGLOBALVARIABLESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_EXTERNALIZEGLOBALVARIABLESPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-externalize-global-variables": internal globals of an
/// OpenMP offloading module, and device globals carrying the host-access
/// decoration, become external.
class ExternalizeGlobalVariablesPass : public PassInfoMixin<ExternalizeGlobalVariablesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_EXTERNALIZEGLOBALVARIABLESPASS_H
