//===- HLSwitch.cpp - Multi-way branch node of the HIR ---------------------===//

#include "HLSwitch.h"

#include "RegDDRef.h"

using namespace llvm;
using namespace llvm::loopopt;

HLSwitch::HLSwitch(HLNodeUtils &Owner, unsigned NumCases)
    : HLDDNode(Owner, HLSwitchVal), CaseBegins(NumCases, Children.end()),
      DefaultCaseBegin(Children.end()) {
  resizeOperands(getNumOperands());
}

HLSwitch::HLSwitch(const HLSwitch &Other)
    : HLDDNode(Other, 0), CaseBegins(Other.CaseBegins.size(), Children.end()),
      DefaultCaseBegin(Children.end()), Loc(Other.Loc) {
  resizeOperands(getNumOperands());
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I)
    if (RegDDRef *Ref = Other.getDDRef(I))
      setOperandDDRefImpl(Ref->clone(), I);
}

unsigned HLSwitch::getChildCaseNum(const HLNode *N) const {
  auto *Self = const_cast<HLSwitch *>(this);
  for (unsigned K = 1, E = getNumCases(); K <= E; ++K)
    for (auto It = Self->case_child_begin(K), End = Self->case_child_end(K); It != End; ++It)
      if (&*It == N)
        return K;
  return 0;
}

HLNode *HLSwitch::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                            HLNodeMapper *Mapper) const {
  auto *Self = const_cast<HLSwitch *>(this);
  auto *Clone = new HLSwitch(*this);
  // Each begin is the first clone of its case; an empty case begins where
  // the next non-empty one does, so the begins are fixed from the back.
  SmallVector<HLNodeList::iterator, 4> Firsts;
  for (unsigned K = 1, E = getNumCases(); K <= E; ++K)
    Firsts.push_back(cloneChildRange(Clone, Clone->Children, Self->case_child_begin(K),
                                     Self->case_child_end(K), GotoList, LabelMap, Mapper));
  Clone->DefaultCaseBegin = cloneChildRange(Clone, Clone->Children, Self->case_child_begin(0),
                                            Self->case_child_end(0), GotoList, LabelMap, Mapper);
  HLNodeList::iterator Next = Clone->DefaultCaseBegin;
  for (unsigned K = getNumCases(); K >= 1; --K) {
    if (Firsts[K - 1] != Clone->Children.end())
      Next = Firsts[K - 1];
    Clone->CaseBegins[K - 1] = Next;
  }
  return Clone;
}
