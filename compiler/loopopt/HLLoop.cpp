//===- HLLoop.cpp - Loop node of the HIR -----------------------------------===//

#include "HLLoop.h"

#include "HLNodeUtils.h"
#include "RegDDRef.h"

#include <llvm/ADT/STLExtras.h>

#include <algorithm>

using namespace llvm;
using namespace llvm::loopopt;

HLLoop::HLLoop(HLNodeUtils &Owner, bool IsUnknown)
    : HLDDNode(Owner, HLLoopVal), ChildBegin(Children.end()), PostexitBegin(Children.end()),
      IsUnknown(IsUnknown) {
  resizeOperands(getNumOperands());
}

HLLoop::HLLoop(const HLLoop &Other)
    : HLDDNode(Other, 0), ChildBegin(Children.end()), PostexitBegin(Children.end()),
      NestingLevel(Other.NestingLevel), IsInnermost(Other.IsInnermost), IsNSW(Other.IsNSW),
      IsUnknown(Other.IsUnknown), NumExits(Other.NumExits), LiveIns(Other.LiveIns),
      LiveOuts(Other.LiveOuts), Loc(Other.Loc), IVType(Other.IVType) {
  resizeOperands(getNumOperands());
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I)
    if (RegDDRef *Ref = Other.getDDRef(I))
      setOperandDDRefImpl(Ref->clone(), I);
}

bool HLLoop::isPreheaderOrPostexitNode(const HLNode *N) const {
  auto *Self = const_cast<HLLoop *>(this);
  for (auto It = Self->pre_begin(), E = Self->pre_end(); It != E; ++It)
    if (&*It == N)
      return true;
  for (auto It = Self->post_begin(), E = Self->post_end(); It != E; ++It)
    if (&*It == N)
      return true;
  return false;
}

static bool inSet(ArrayRef<unsigned> Set, unsigned Symbase) {
  return std::binary_search(Set.begin(), Set.end(), Symbase);
}
static void addToSet(HLLoop::LiveSetTy &Set, unsigned Symbase) {
  auto It = std::lower_bound(Set.begin(), Set.end(), Symbase);
  if (It == Set.end() || *It != Symbase)
    Set.insert(It, Symbase);
}
static void removeFromSet(HLLoop::LiveSetTy &Set, unsigned Symbase) {
  auto It = std::lower_bound(Set.begin(), Set.end(), Symbase);
  if (It != Set.end() && *It == Symbase)
    Set.erase(It);
}

bool HLLoop::isLiveIn(unsigned Symbase) const { return inSet(LiveIns, Symbase); }
bool HLLoop::isLiveOut(unsigned Symbase) const { return inSet(LiveOuts, Symbase); }
void HLLoop::addLiveInTemp(unsigned Symbase) { addToSet(LiveIns, Symbase); }
void HLLoop::addLiveOutTemp(unsigned Symbase) { addToSet(LiveOuts, Symbase); }
void HLLoop::removeLiveInTemp(unsigned Symbase) { removeFromSet(LiveIns, Symbase); }
void HLLoop::removeLiveOutTemp(unsigned Symbase) { removeFromSet(LiveOuts, Symbase); }

HLLoop *HLLoop::cloneEmpty() const { return new HLLoop(*this); }

HLNode *HLLoop::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                          HLNodeMapper *Mapper) const {
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}

void HLLoop::verify() const {
  assert(all_of(Children, [&](const HLNode &N) { return N.getParent() == this; }) &&
         "child names another parent");
  HLDDNode::verify();
}
