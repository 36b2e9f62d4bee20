//===- HLIf.cpp - Two-way branch node of the HIR ---------------------------===//

#include "HLIf.h"

#include "HLNodeUtils.h"

using namespace llvm;
using namespace llvm::loopopt;

bool HLIf::isThenChild(const HLNode *N) const {
  for (auto It = Children.begin(), E = HLNodeList::const_iterator(ElseBegin); It != E; ++It)
    if (&*It == N)
      return true;
  return false;
}

HLNode *HLIf::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                        HLNodeMapper *Mapper) const {
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}
