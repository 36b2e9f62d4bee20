//===- InliningLoopInfoCache.cpp - Loops and dominators for inlining ------===//

#include "InliningLoopInfoCache.h"

using namespace llvm;

DominatorTree *InliningLoopInfoCache::getDT(Function *F) {
  std::unique_ptr<DominatorTree> &DT = DTs[F];
  if (!DT)
    DT = std::make_unique<DominatorTree>(*F);
  return DT.get();
}

LoopInfo *InliningLoopInfoCache::getLI(Function *F) {
  // Build the tree first: growing the map below may move its entries.
  DominatorTree *DT = getDT(F);
  std::unique_ptr<LoopInfo> &LI = LIs[F];
  if (!LI)
    LI = std::make_unique<LoopInfo>(*DT);
  return LI.get();
}

void InliningLoopInfoCache::invalidateFunction(Function *F) {
  LIs.erase(F);
  DTs.erase(F);
}
