//===- HLSwitch.cpp - Multi-way branch node of the HIR ---------------------===//

#include "HLSwitch.h"

#include "HLNodeUtils.h"

#include "CanonExpr.h"
#include "RegDDRef.h"

using namespace llvm;
using namespace llvm::loopopt;

// Builds, copies and queries a switch whose cases share one child list, cut into ranges by stored
// begin iterators. The constructors set each of these to the list's end, so the cases start empty.
// Operand slot 0 holds the condition and slot K the value of case K, so addCase has to extend both
// the iterators and the slots.
HLSwitch::HLSwitch(HLNodeUtils &Owner, unsigned NumCases)
    : HLDDNode(Owner, HLSwitchVal), CaseBegins(NumCases, Children.end()),
      DefaultCaseBegin(Children.end()) {
  resizeOperands(getNumOperands());
}

HLSwitch::HLSwitch(HLNodeUtils &Owner, RegDDRef *Condition) : HLSwitch(Owner, 0u) {
  setConditionDDRef(Condition);
}

// The copy has no debug location.
HLSwitch::HLSwitch(const HLSwitch &Other)
    : HLDDNode(Other, 0), CaseBegins(Other.CaseBegins.size(), Children.end()),
      DefaultCaseBegin(Children.end()) {
  resizeOperands(getNumOperands());
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I)
    if (RegDDRef *Ref = Other.getDDRef(I))
      setOperandDDRefImpl(Ref->clone(), I);
}

unsigned HLSwitch::getChildCaseNum(const HLNode *N) const {
  auto *Self = const_cast<HLSwitch *>(this);
  unsigned NoCase = getNumCases() + 1;
  // The case ranges hold direct children only, so a deeper node is first traced up to its ancestor
  // directly below the switch.
  while (N && N->getParent() != this)
    N = N->getParent();
  if (!N)
    return NoCase;
  for (auto It = Self->case_child_begin(0), End = Self->case_child_end(0); It != End; ++It)
    if (&*It == N)
      return 0;
  for (unsigned K = 1, E = getNumCases(); K <= E; ++K)
    for (auto It = Self->case_child_begin(K), End = Self->case_child_end(K); It != End; ++It)
      if (&*It == N)
        return K;
  return NoCase;
}

void HLSwitch::addCase(RegDDRef *Value) {
  // Read before the push, because getNumOperands counts CaseBegins: with two cases the third gets
  // slot 3.
  unsigned Slot = getNumOperands();
  // Starting at the default case makes the new range empty and leaves the end of the previous last
  // case where it was.
  CaseBegins.push_back(DefaultCaseBegin);
  RegDDRefs.insert(RegDDRefs.begin() + Slot, nullptr);
  if (Value)
    setOperandDDRefImpl(Value, Slot);
}

int64_t HLSwitch::getConstCaseValue(unsigned CaseNum) const {
  int64_t V = 0;
  [[maybe_unused]] bool IsConst = getCaseValueDDRef(CaseNum)->getSingleCanonExpr()->isIntConstant(&V);
  assert(IsConst && "case value is no integer constant");
  return V;
}

HLNode *HLSwitch::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                            HLNodeMapper *Mapper) const {
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}
