//===- LoopOptMarkerPass.cpp - Functions bound for the loop optimiser -----===//

#include "LoopOptMarkerPass.h"

#include "llvm/IR/Function.h"

using namespace llvm;

PreservedAnalyses LoopOptMarkerPass::run(Function &F, FunctionAnalysisManager &) {
  // A string attribute of that name is replaced, so the mark stays single.
  F.addFnAttr("pre_loopopt", "");
  return PreservedAnalyses::all();
}
