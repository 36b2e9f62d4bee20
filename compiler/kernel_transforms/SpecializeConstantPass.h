//===- SpecializeConstantPass.h - Specialization constants folded -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SPECIALIZECONSTANTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SPECIALIZECONSTANTPASS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"

#include <string>
#include <vector>

namespace llvm {

/// "sycl-kernel-spec-constant": calls of "__spirv_SpecConstant" become the
/// values given as "id:type:value" by the "sycl-spec-constant" options, or
/// their defaults; every option that is ignored is a warning to the module's
/// context.
class SpecializeConstantPass : public PassInfoMixin<SpecializeConstantPass> {
public:
  /// The option values of the command line.
  SpecializeConstantPass();
  explicit SpecializeConstantPass(ArrayRef<std::string> Options)
      : m_options(Options.begin(), Options.end()) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  bool runImpl(Module &M);

private:
  std::vector<std::string> m_options;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SPECIALIZECONSTANTPASS_H
