//===- InternalizeNonKernelFuncPass.cpp - Non-kernel functions internal ---===//

#include "InternalizeNonKernelFuncPass.h"
#include "Utils/CompilationUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Module.h"

using namespace llvm;

bool InternalizeNonKernelFuncPass::runImpl(Module &M) {
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
  bool changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || kernels.contains(&F) ||
        F.hasFnAttribute("referenced-indirectly") || F.hasInternalLinkage())
      continue;
    F.setLinkage(GlobalValue::InternalLinkage);
    changed = true;
  }
  return changed;
}

PreservedAnalyses InternalizeNonKernelFuncPass::run(Module &M,
                                                    ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses preserved;
  preserved.preserve<CallGraphAnalysis>();
  preserved.preserveSet<CFGAnalyses>();
  return preserved;
}
