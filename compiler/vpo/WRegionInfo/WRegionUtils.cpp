//===- WRegionUtils.cpp - Queries over region trees -----------------------===//

#include "WRegionInfo/WRegionUtils.h"

#include "WRegionInfo/WRegionKinds.h"

#include "llvm/Support/Casting.h"

using namespace llvm;
using namespace llvm::vpo;

int WRegionUtils::countParallelOrGenericLoop(const WRegionNode *W, int &GenericLoops,
                                             int &GenericLoopsWithReduction, bool Recursive) {
  int Count = 0;
  for (const WRegionNode *Child : W->getChildren()) {
    switch (Child->getWRegionKindID()) {
    case WRegionNode::WRN_KIND_WRNParallelNode:
    case WRegionNode::WRN_KIND_WRNParallelLoopNode:
    case WRegionNode::WRN_KIND_WRNParallelSectionsNode:
    case WRegionNode::WRN_KIND_WRNParallelWorkshareNode:
      ++Count;
      break;
    case WRegionNode::WRN_KIND_WRNGenericLoopNode:
      ++Count;
      ++GenericLoops;
      if (!Child->getRed().empty())
        ++GenericLoopsWithReduction;
      break;
    default:
      break;
    }
    if (Recursive)
      Count += countParallelOrGenericLoop(Child, GenericLoops, GenericLoopsWithReduction, true);
  }
  return Count;
}

template <typename ItemTy>
static ItemBase *findInscan(const Clause<ItemTy> &C, uint64_t Idx) {
  for (ItemTy *I : C)
    if (I->getInscanIdx() == Idx)
      return I;
  return nullptr;
}

ItemBase *WRegionUtils::getClauseItemForInscanIdx(const WRegionNode *W, uint64_t Idx) {
  if (!W)
    return nullptr;
  if (W->canHaveReductionInscan())
    if (ItemBase *I = findInscan(W->getRed(), Idx))
      return I;
  if (W->canHaveInclusive())
    if (ItemBase *I = findInscan(W->getInclusive(), Idx))
      return I;
  if (W->canHaveExclusive())
    if (ItemBase *I = findInscan(W->getExclusive(), Idx))
      return I;
  return nullptr;
}

ReductionItem *WRegionUtils::getReductionItemForInclusiveExclusiveItem(const WRNScanNode *S,
                                                                       const ItemScan *I) {
  if (!S || !I)
    return nullptr;
  return dyn_cast_or_null<ReductionItem>(
      getClauseItemForInscanIdx(S->getParent(), I->getInscanIdx()));
}

ItemScan *WRegionUtils::getInclusiveExclusiveItemForReductionItem(const WRegionNode *W,
                                                                  const ReductionItem *R) {
  if (!W || !R || !R->getIsInscan())
    return nullptr;
  for (const WRegionNode *Child : W->getChildren())
    if (Child->getWRegionKindID() == WRegionNode::WRN_KIND_WRNScanNode)
      return dyn_cast_or_null<ItemScan>(getClauseItemForInscanIdx(Child, R->getInscanIdx()));
  return nullptr;
}
