//===- KernelIndirectCallAnalysis.cpp - Indirect calls of a module --------===//

#include "KernelIndirectCallAnalysis.h"

using namespace llvm;

AnalysisKey KernelIndirectCallAnalysis::Key;

bool IndirectCallInfo::invalidate(Module &, const PreservedAnalyses &PA,
                                  ModuleAnalysisManager::Invalidator &) {
  // Abandoned is the only state that is not preserved "when stateless".
  return !PA.getChecker<KernelIndirectCallAnalysis>().preservedWhenStateless();
}

PreservedAnalyses KernelIndirectCallAnalysisPrinter::run(Module &M,
                                                         ModuleAnalysisManager &MAM) {
  MAM.getResult<KernelIndirectCallAnalysis>(M).print(m_os);
  return PreservedAnalyses::all();
}
