//===- KernelIndirectCallAnalysis.h - Indirect calls of a module -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_KERNELINDIRECTCALLANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_KERNELINDIRECTCALLANALYSIS_H

#include "Utils/IndirectCallInfo.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-indirect-call-analysis": which functions may be called
/// through a pointer, and the indirect call sites by function type.
class KernelIndirectCallAnalysis
    : public AnalysisInfoMixin<KernelIndirectCallAnalysis> {
  friend AnalysisInfoMixin<KernelIndirectCallAnalysis>;
  static AnalysisKey Key;

public:
  using Result = IndirectCallInfo;
  Result run(Module &M, ModuleAnalysisManager &) { return IndirectCallInfo(M); }
};

/// "print<sycl-kernel-indirect-call-analysis>".
class KernelIndirectCallAnalysisPrinter
    : public PassInfoMixin<KernelIndirectCallAnalysisPrinter> {
public:
  explicit KernelIndirectCallAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_KERNELINDIRECTCALLANALYSIS_H
