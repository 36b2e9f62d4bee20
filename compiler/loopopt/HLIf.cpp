//===- HLIf.cpp - Two-way branch node of the HIR ---------------------------===//

#include "HLIf.h"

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
  auto *Self = const_cast<HLIf *>(this);
  auto *Clone = new HLIf(*this);
  cloneChildRange(Clone, Clone->Children, Self->then_begin(), Self->then_end(), GotoList,
                  LabelMap, Mapper);
  Clone->ElseBegin = cloneChildRange(Clone, Clone->Children, Self->else_begin(),
                                     Self->else_end(), GotoList, LabelMap, Mapper);
  return Clone;
}
