//===- BuiltinLibInfoAnalysis.h - Built-in library modules for the passes -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BUILTINLIBINFOANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_BUILTINLIBINFOANALYSIS_H

#include "Utils/BuiltinLibInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-builtin-info-analysis": the built-in library modules the
/// analysis was registered with or, when there are none, the files of
/// "sycl-kernel-builtin-lib" loaded lazily into the kernel module's context.
/// A file that cannot be loaded is reported as an optimisation error.
class BuiltinLibInfoAnalysis : public AnalysisInfoMixin<BuiltinLibInfoAnalysis> {
  friend AnalysisInfoMixin<BuiltinLibInfoAnalysis>;
  static AnalysisKey Key;

public:
  using Result = BuiltinLibInfo;

  explicit BuiltinLibInfoAnalysis(ArrayRef<Module *> BuiltinModules = {})
      : m_builtinModules(BuiltinModules.begin(), BuiltinModules.end()) {}

  Result run(Module &M, ModuleAnalysisManager &);

private:
  SmallVector<Module *, 2> m_builtinModules;
};

/// "print<sycl-kernel-builtin-info-analysis>": the built-in modules in
/// search order.
class BuiltinLibInfoAnalysisPrinter
    : public PassInfoMixin<BuiltinLibInfoAnalysisPrinter> {
public:
  explicit BuiltinLibInfoAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BUILTINLIBINFOANALYSIS_H
