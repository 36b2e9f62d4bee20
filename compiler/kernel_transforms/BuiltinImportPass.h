//===- BuiltinImportPass.h - Import of used built-in bodies -----*- C++ -*-===//
//
// Copies into the program module the bodies of the built-ins it uses, with
// everything those bodies reach (callees, global tables and the functions
// named in them), links them in as internal functions, and binds calls of
// the tier-independent vector-math entry points to the tier's.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BUILTINIMPORTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_BUILTINIMPORTPASS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

#include <string>

namespace llvm {

class BuiltinLibInfo;

/// "sycl-kernel-builtin-import".
class BuiltinImportPass : public PassInfoMixin<BuiltinImportPass> {
public:
  /// `CPUPrefix` names the processor tier ("a3"); empty takes the option
  /// "sycl-kernel-cpu-prefix".
  explicit BuiltinImportPass(StringRef CPUPrefix = "") : m_cpuPrefix(CPUPrefix) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// False only when nothing was imported because a library or a body could
  /// not be read; the reason went to the context as an optimisation error.
  bool runImpl(Module &M, BuiltinLibInfo *Info);

  /// The calling convention of the tier's vector-math entry points.
  static unsigned getKvlmCallingConv(StringRef CPUPrefix);

private:
  std::string m_cpuPrefix;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BUILTINIMPORTPASS_H
