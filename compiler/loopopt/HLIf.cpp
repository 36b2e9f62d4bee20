//===- HLIf.cpp - Two-way branch node of the HIR ---------------------------===//

#include "HLIf.h"

#include "HLNodeUtils.h"
#include "RegDDRef.h"

using namespace llvm;
using namespace llvm::loopopt;

// Builds, copies and edits a conditional branch whose operand count is computed from the number of
// predicates. Operand slots and predicates therefore have to grow and shrink together, with the
// fake references kept behind the slots. Both branches share one child list, and ElseBegin starts
// at its end, so a new or copied node has two empty ranges. Copying clones the operands but takes
// neither children nor fake references; cloneImpl() leaves the copying of a whole subtree to
// HLNodeUtils.
HLIf::HLIf(HLNodeUtils &Owner, const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS)
    : HLDDNode(Owner, HLIfVal), Predicates{Pred}, ElseBegin(Children.end()) {
  resizeOperands(getNumOperands());
  if (LHS)
    setOperandDDRefImpl(LHS, 0);
  if (RHS)
    setOperandDDRefImpl(RHS, 1);
}

HLIf::HLIf(const HLIf &Other)
    : HLDDNode(Other, 0), Predicates(Other.Predicates), ElseBegin(Children.end()),
      IsUnswitchVisited(Other.IsUnswitchVisited), MVTag(Other.MVTag), Loc(Other.Loc) {
  resizeOperands(getNumOperands());
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I)
    if (RegDDRef *Ref = Other.getDDRef(I))
      setOperandDDRefImpl(Ref->clone(), I);
}

bool HLIf::holdsInRange(const HLNode *N, iterator First, iterator Last) const {
  // Climbs from N to the direct child of this if that contains it. A null node or one outside this
  // if ends at null, so it is in neither range.
  while (N && N->getParent() != this)
    N = N->getParent();
  if (!N)
    return false;
  for (; First != Last; ++First)
    if (&*First == N)
      return true;
  return false;
}

bool HLIf::isThenChild(const HLNode *N) const {
  auto *Self = const_cast<HLIf *>(this);
  return holdsInRange(N, Self->then_begin(), Self->then_end());
}

bool HLIf::isElseChild(const HLNode *N) const {
  auto *Self = const_cast<HLIf *>(this);
  return holdsInRange(N, Self->else_begin(), Self->else_end());
}

void HLIf::addPredicate(const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS) {
  unsigned Slot = getNumOperands();
  // The new slots go before the fake references.
  RegDDRefs.insert(RegDDRefs.begin() + Slot, 2, nullptr);
  // The predicate is added before the operands are set, since setOperandDDRefImpl() checks
  // positions against the count derived from Predicates. Going from one predicate to two, Slot is
  // 2 and the new operands take slots 2 and 3.
  Predicates.push_back(Pred);
  if (LHS)
    setOperandDDRefImpl(LHS, Slot);
  if (RHS)
    setOperandDDRefImpl(RHS, Slot + 1);
}

HLIf::const_pred_iterator HLIf::removePredicate(const_pred_iterator Pos) {
  unsigned K = Pos - Predicates.begin();
  // Both operands are detached before their slots are erased, otherwise they would still name this
  // node. For K = 1 these are slots 2 and 3.
  removeOperandDDRef(2 * K);
  removeOperandDDRef(2 * K + 1);
  RegDDRefs.erase(RegDDRefs.begin() + 2 * K, RegDDRefs.begin() + 2 * K + 2);
  Predicates.erase(Predicates.begin() + K);
  return Predicates.begin() + K;
}

void HLIf::replacePredicate(const_pred_iterator Pos, const HLPredicate &New) {
  Predicates[Pos - Predicates.begin()] = New;
}

void HLIf::replacePredicate(const_pred_iterator Pos, CmpInst::Predicate Kind) {
  Predicates[Pos - Predicates.begin()].Kind = Kind;
}

void HLIf::invertPredicate(const_pred_iterator Pos) {
  HLPredicate &P = Predicates[Pos - Predicates.begin()];
  P.Kind = CmpInst::getInversePredicate(P.Kind);
  // The weights describe the taken and untaken outcomes, which trade places when the condition is
  // inverted.
  if (getProfileData())
    swapProfileData();
}

void HLIf::invertPredAndReverse() {
  assert(!Predicates.empty() && "if without predicates");
  invertPredicate(pred_begin());
  HLNodeUtils &HNU = getHLNodeUtils();
  // Remembered before the first move, which puts the former then children in front of it in the
  // else range. The second move then takes only the nodes from here to the end.
  HLNode *FormerElse = getFirstElseChild();
  if (hasThenChildren())
    HNU.moveAsFirstChildren(this, then_begin(), then_end(), false);
  if (FormerElse)
    HNU.moveAsFirstChildren(this, iterator(FormerElse), else_end(), true);
}

HLNode *HLIf::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                        HLNodeMapper *Mapper) const {
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}

bool HLIf::isUnknownLoopBottomTest() const {
  auto *L = dyn_cast_or_null<HLLoop>(getParent());
  return L && L->getBottomTest() == this;
}
