//===- VPOCFGRestructuringPass.cpp - A block for each directive -----------===//

#include "Transforms/VPOCFGRestructuringPass.h"
#include "Utils/VPOUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"

using namespace llvm;
using namespace llvm::vpo;

PreservedAnalyses VPOCFGRestructuringPass::run(Function &F, FunctionAnalysisManager &AM) {
  DominatorTree &DT = AM.getResult<DominatorTreeAnalysis>(F);
  LoopInfo &LI = AM.getResult<LoopAnalysis>(F);
  return VPOUtils::CFGRestructuring(F, &DT, &LI) ? PreservedAnalyses::none()
                                                  : PreservedAnalyses::all();
}
