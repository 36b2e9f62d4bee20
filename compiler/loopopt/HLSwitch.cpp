//===- HLSwitch.cpp - Multi-way branch node of the HIR ---------------------===//

#include "HLSwitch.h"

#include "HLNodeUtils.h"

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
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}
