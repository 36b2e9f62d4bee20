//===- VPOCFGSimplifyPass.cpp - Rejoining restructured blocks -------------===//

#include "Transforms/VPOCFGSimplifyPass.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/DomTreeUpdater.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

bool canMergeIntoPredecessor(BasicBlock &BB) {
  BasicBlock *Pred = BB.getUniquePredecessor();
  if (!Pred || Pred == &BB || Pred->getUniqueSuccessor() != &BB)
    return false;
  const Instruction *Seam = Pred->getTerminator();
  const Instruction &First = BB.front();
  return !Seam->hasMetadataOtherThanDebugLoc() && !First.hasMetadataOtherThanDebugLoc() &&
         Seam->getDebugLoc() == First.getDebugLoc();
}

bool simplifyCFG(Function &F, DominatorTree *DT) {
  if (!F.hasFnAttribute("processed-by-vpo"))
    return false;
  DomTreeUpdater DTU(DT, DomTreeUpdater::UpdateStrategy::Lazy);
  bool Changed = false;
  for (bool Swept = true; Swept;) {
    Swept = false;
    SmallVector<BasicBlock *, 32> Blocks;
    for (BasicBlock &BB : F)
      Blocks.push_back(&BB);
    for (BasicBlock *BB : Blocks) {
      if (DTU.isBBPendingDeletion(BB) || !canMergeIntoPredecessor(*BB))
        continue;
      if (MergeBlockIntoPredecessor(BB, &DTU))
        Swept = Changed = true;
    }
  }
  DTU.flush();
  return Changed;
}

} // namespace

PreservedAnalyses VPOCFGSimplifyPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (!simplifyCFG(F, AM.getCachedResult<DominatorTreeAnalysis>(F)))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<DominatorTreeAnalysis>();
  return PA;
}
