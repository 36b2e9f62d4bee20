//===- InternalizeGlobalVariablesPass.h - Globals made internal ------*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_INTERNALIZEGLOBALVARIABLESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_INTERNALIZEGLOBALVARIABLESPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-internalize-global-variables": global variables become
/// internal, but for external-like variables of the global and constant
/// address spaces, "llvm." variables and declarations.
class InternalizeGlobalVariablesPass : public PassInfoMixin<InternalizeGlobalVariablesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_INTERNALIZEGLOBALVARIABLESPASS_H
