//===- DDRefGatherer.cpp - Collecting and grouping references -------------===//

#include "DDRefGatherer.h"

#include "HLNodeUtils.h"
#include "RegDDRef.h"

#include "llvm/ADT/DenseMap.h"

using namespace llvm;
using namespace llvm::loopopt;

static void addMemRefs(HLNode *N, SmallVectorImpl<RegDDRef *> &Refs) {
  auto *DDNode = dyn_cast<HLDDNode>(N);
  if (!DDNode)
    return;
  for (RegDDRef *Ref : DDNode->ddrefs())
    if (Ref && Ref->isMemRef())
      Refs.push_back(Ref);
}

void DDRefGatherer::gatherMemRefs(HLNode *Root, SmallVectorImpl<RegDDRef *> &Refs) {
  addMemRefs(Root, Refs);
  HLNodeList *Children = HLNodeUtils::getChildList(Root);
  if (!Children)
    return;
  HLNodeUtils::walkRange(Root, Children->begin(), Children->end(), [&](HLNode *N) {
    addMemRefs(N, Refs);
    return true;
  });
}

void DDRefIndexGrouping::groupByBasePtr(ArrayRef<RegDDRef *> Refs,
                                        SmallVectorImpl<Group> &Groups) {
  // A reference without a base blob (a computed base) is a group of its own.
  DenseMap<unsigned, unsigned> GroupOfBase;
  for (RegDDRef *Ref : Refs) {
    const unsigned Base = Ref->getBasePtrBlobIndex();
    if (Base) {
      auto [It, Inserted] = GroupOfBase.try_emplace(Base, Groups.size());
      if (!Inserted) {
        Groups[It->second].push_back(Ref);
        continue;
      }
    }
    Groups.emplace_back();
    Groups.back().push_back(Ref);
  }
}
