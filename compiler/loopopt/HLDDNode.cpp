//===- HLDDNode.cpp - HIR nodes with data-reference operands ---------------===//

#include "HLDDNode.h"

#include "CanonExpr.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"

#include <llvm/ADT/STLExtras.h>
#include <llvm/Support/ErrorHandling.h>

using namespace llvm;
using namespace llvm::loopopt;

// Keeps a node's reference vector and each reference's back pointer to its node in agreement, so
// that a held reference names this node and a detached one names none. The base versions of the
// lvalue, rvalue and debug location setters abort, since only node kinds that have such a thing
// override them. Section borders are not stored as positions: they are computed from
// getNumOperands() and NumFakeLvals, so a change to the vector must go together with a change to
// those counts. The mask is held twice, as a fake rvalue in the vector and in MaskDDRef, and the
// removal and replacement of references update both. The queries at the end look outward, to the
// parent loop or to an enclosing equal condition.
void HLDDNode::setDebugLoc(const DebugLoc &) {
  llvm_unreachable("this node has no debug location");
}
void HLDDNode::setLvalDDRef(RegDDRef *) { llvm_unreachable("this node has no lvalue"); }
RegDDRef *HLDDNode::removeLvalDDRef() { llvm_unreachable("this node has no lvalue"); }
void HLDDNode::setRvalDDRef(RegDDRef *) { llvm_unreachable("this node has no rvalue"); }
RegDDRef *HLDDNode::removeRvalDDRef() { llvm_unreachable("this node has no rvalue"); }

void HLDDNode::resizeOperands(unsigned N) {
  RegDDRefs.insert(RegDDRefs.begin(), N, nullptr);
}

void HLDDNode::setOperandDDRefImpl(RegDDRef *Ref, unsigned Pos) {
  assert(Pos < getNumOperands() && "operand position out of range");
  // The old reference is detached before the new one is attached. If both are the same object, the
  // reverse order would leave it in the slot with a null node.
  if (RegDDRef *Old = RegDDRefs[Pos])
    Old->setHLDDNode(nullptr);
  if (Ref)
    Ref->setHLDDNode(this);
  RegDDRefs[Pos] = Ref;
}

RegDDRef *HLDDNode::removeOperandDDRef(unsigned Pos) {
  RegDDRef *Ref = RegDDRefs[Pos];
  if (Ref) {
    // Only the slot is emptied, not erased, so later operands keep their positions; the caller
    // gets the detached reference.
    Ref->setHLDDNode(nullptr);
    RegDDRefs[Pos] = nullptr;
  }
  return Ref;
}

void HLDDNode::replaceOperandDDRef(RegDDRef *Old, RegDDRef *New) {
  // The search covers the whole vector, so a fake reference can be replaced as well, and it keeps
  // its section because the position does not change.
  unsigned Pos = getOperandNum(Old);
  Old->setHLDDNode(nullptr);
  if (New)
    New->setHLDDNode(this);
  RegDDRefs[Pos] = New;
  if (MaskDDRef == Old)
    MaskDDRef = New;
}

unsigned HLDDNode::getOperandNum(const RegDDRef *Ref) const {
  auto It = find(RegDDRefs, Ref);
  assert(It != RegDDRefs.end() && "reference not held by this node");
  return It - RegDDRefs.begin();
}

bool HLDDNode::isFake(const RegDDRef *Ref) const {
  // Position alone decides. With 3 operands, a reference at index 3 or above is fake; one that is
  // not held at all gives false.
  auto It = find(RegDDRefs, Ref);
  return It != RegDDRefs.end() && unsigned(It - RegDDRefs.begin()) >= getNumOperands();
}

bool HLDDNode::isFakeLval(const RegDDRef *Ref) const {
  auto It = find(RegDDRefs, Ref);
  if (It == RegDDRefs.end())
    return false;
  unsigned Pos = It - RegDDRefs.begin();
  return Pos >= getNumOperands() && Pos < getNumOperands() + NumFakeLvals;
}

void HLDDNode::addFakeLvalDDRef(RegDDRef *Ref) {
  // With 3 operands and 1 fake lvalue this is index 4, the first fake rvalue or the end of the
  // vector.
  unsigned FirstRval = getNumOperands() + NumFakeLvals;
  if (FirstRval == RegDDRefs.size()) {
    RegDDRefs.push_back(Ref);
  } else {
    // The first fake rvalue moves to the end; the lvalue takes its slot.
    RegDDRefs.push_back(RegDDRefs[FirstRval]);
    RegDDRefs[FirstRval] = Ref;
  }
  ++NumFakeLvals;
  Ref->setHLDDNode(this);
}

void HLDDNode::addFakeRvalDDRef(RegDDRef *Ref) {
  RegDDRefs.push_back(Ref);
  Ref->setHLDDNode(this);
}

void HLDDNode::removeFakeDDRef(RegDDRef *Ref) {
  assert(isFake(Ref) && "not a fake reference of this node");
  // The count must drop before the erase, because isFakeLval() finds the role from the position of
  // a reference still in the vector.
  if (isFakeLval(Ref))
    --NumFakeLvals;
  RegDDRefs.erase(find(RegDDRefs, Ref));
  Ref->setHLDDNode(nullptr);
  if (MaskDDRef == Ref)
    MaskDDRef = nullptr;
}

void HLDDNode::setMaskDDRef(RegDDRef *Mask) {
  // Removing the old mask also clears MaskDDRef, so the new value is stored only afterwards. A
  // null argument just drops the mask.
  if (MaskDDRef)
    removeFakeDDRef(MaskDDRef);
  MaskDDRef = Mask;
  if (Mask)
    addFakeRvalDDRef(Mask);
}

bool HLDDNode::usesTempBlob(unsigned BlobIndex) const {
  // Index 0 stands for no blob, as in the result of HLInst::getLvalBlobIndex(), so it matches
  // nothing.
  if (BlobIndex == 0)
    return false;
  return any_of(RegDDRefs, [&](const RegDDRef *R) {
    return R && R->usesTempBlob(BlobIndex, nullptr, false);
  });
}

void HLDDNode::verify() const {
  for (const RegDDRef *R : RegDDRefs)
    if (R) {
      assert(R->getHLDDNode() == this && "reference names another node");
      R->verify();
    }
  HLNode::verify();
}

bool HLDDNode::isLiveIntoParentLoop(unsigned Symbase) const {
  HLLoop *L = getLexicalParentLoop();
  assert(L && "node outside every loop");
  return L->isLiveIn(Symbase);
}

bool HLDDNode::isLiveOutOfParentLoop(unsigned Symbase) const {
  HLLoop *L = getLexicalParentLoop();
  assert(L && "node outside every loop");
  return L->isLiveOut(Symbase);
}

HLDDNode *HLDDNode::getParentWithEqualCondition() const {
  auto *If = dyn_cast<HLIf>(this);
  auto *Loop = dyn_cast<HLLoop>(this);
  assert((If || Loop) && "only ifs and loops have conditions");
  // The walk starts at the parent, so a node never matches itself, and it ends at the region.
  // Loops are compared through their Ztt, and the helper for mixed pairs takes the loop first.
  for (HLNode *P = getParent(); P && !isa<HLRegion>(P); P = P->getParent()) {
    if (auto *PL = dyn_cast<HLLoop>(P)) {
      if (If ? HLNodeUtils::areEqualZttAndIfConditions(PL, If)
             : HLNodeUtils::areEqualZttConditions(Loop, PL))
        return PL;
    } else if (auto *PI = dyn_cast<HLIf>(P)) {
      if (If ? HLNodeUtils::areEqualConditions(If, PI)
             : HLNodeUtils::areEqualZttAndIfConditions(Loop, PI))
        return PI;
    }
  }
  return nullptr;
}

bool HLDDNode::isImpliedByParent(bool *IsThenChild) const {
  ArrayRef<RegDDRef *> Refs = RegDDRefs;
  // For a loop only the operands from slot 3 on are examined: with 5 operands, slots 3 and 4. Fake
  // references are left out here, whereas for an if they are examined too.
  if (auto *L = dyn_cast<HLLoop>(this))
    Refs = ArrayRef<RegDDRef *>(RegDDRefs).slice(3, L->getNumOperands() - 3);
  // A value loaded from memory or a non-linear one may differ between the ancestor's test and this
  // one, so textual equality would not prove the same outcome.
  for (const RegDDRef *R : Refs)
    if (R && ((R->isMemRef() && !R->isAddressOf()) || R->getDefinedAtLevel() == NonLinearLevel))
      return false;
  HLDDNode *P = getParentWithEqualCondition();
  if (!P)
    return false;
  // Lying under a loop counts as the then side, because the loop is entered only when its Ztt
  // holds.
  if (IsThenChild)
    *IsThenChild = isa<HLLoop>(P) || cast<HLIf>(P)->isThenChild(this);
  return true;
}
