//===- DetectRecursionPass.cpp - Functions that reach recursion -----------===//

#include "DetectRecursionPass.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "metadata/MetadataAPI.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Module.h"

using namespace llvm;

bool DetectRecursionPass::runImpl(Module &M, CallGraph *CG) {
  SmallVector<Function *, 4> recursive;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (scc_iterator<CallGraphNode *> scc = scc_begin((*CG)[&F]); !scc.isAtEnd();
         ++scc) {
      if (scc->size() > 1 || scc.hasCycle()) {
        SYCLKernelMetadataAPI::NamedMDValueAccessor<bool>(&F, "recursive_call")
            .set(true);
        recursive.push_back(&F);
        break;
      }
    }
  }
  if (recursive.empty())
    return false;
  if (CompilationUtils::isGeneratedFromOCLCPP(M))
    return true;
  std::string message = "Unsupported recursive call in function:";
  for (Function *F : recursive)
    message += "\n  " + F->getName().str();
  M.getContext().diagnose(OptimizationErrorDiagInfo(message));
  return true;
}

PreservedAnalyses DetectRecursionPass::run(Module &M, ModuleAnalysisManager &MAM) {
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  return runImpl(M, &CG) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
