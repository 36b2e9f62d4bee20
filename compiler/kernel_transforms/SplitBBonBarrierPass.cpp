//===- SplitBBonBarrierPass.cpp - Synchronisation points begin blocks -----===//

#include "SplitBBonBarrierPass.h"

#include "llvm/IR/BasicBlock.h"

using namespace llvm;

bool SplitBBonBarrier::runImpl(Module &M) {
  m_utils.init(&M);
  bool changed = false;
  for (Instruction *I : m_utils.getAllSynchronizeInstructions()) {
    if (&I->getParent()->front() == I)
      continue;
    I->getParent()->splitBasicBlock(I, "Split.Barrier.BB");
    changed = true;
  }
  return changed;
}

PreservedAnalyses SplitBBonBarrier::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
