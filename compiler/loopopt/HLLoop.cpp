//===- HLLoop.cpp - Loop node of the HIR -----------------------------------===//

#include "HLLoop.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "DDRefUtils.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "RegDDRef.h"
#include "Utils/Directives.h"

#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Metadata.h>

#include <llvm/ADT/STLExtras.h>

#include <algorithm>

using namespace llvm;
using namespace llvm::loopopt;

/// Reports are kept as a tree and asked for.
static bool treeFormReportsOn() {
  // Both conditions are needed: the constructors below make a report up front only when this
  // holds, so with verbosity None a new loop starts without one.
  return OptReportOptions::shouldUseMetadataTree() &&
         OptReportOptions::getVerbosity() != OptReportVerbosity::None;
}

// Both markers start at the end of the still empty child list, so a walk from ChildBegin to
// PostexitBegin visits nothing until nodes are inserted. There is no zero-trip test yet, so the
// loop gets three operand slots.
HLLoop::HLLoop(HLNodeUtils &Owner, bool IsUnknown)
    : HLDDNode(Owner, HLLoopVal), ChildBegin(Children.end()), PostexitBegin(Children.end()),
      IsUnknown(IsUnknown) {
  resizeOperands(getNumOperands());
}

HLLoop::HLLoop(HLNodeUtils &Owner, HLIf *ZttIf, RegDDRef *Lower, RegDDRef *Upper,
               RegDDRef *Stride, unsigned NumExits)
    : HLLoop(Owner, false) {
  this->NumExits = NumExits;
  setZtt(ZttIf);
  setLowerDDRef(Lower);
  setUpperDDRef(Upper);
  setStrideDDRef(Stride);
  // The type of the induction variable follows the lower bound; without a lower bound it stays
  // null.
  IVType = Lower ? Lower->getDestType() : nullptr;
  if (treeFormReportsOn())
    Report = OptReport::createEmptyOptReport(Owner.getContext());
}

// Copies the properties and clones the references but leaves the child list empty; a copy with
// children goes through cloneImpl. Fields are listed by hand, so one that is not named here, such
// as Blocking or NoAliasScopeDecls, starts out empty in the copy.
HLLoop::HLLoop(const HLLoop &Other)
    : HLDDNode(Other, 0), ChildBegin(Children.end()), PostexitBegin(Children.end()),
      NestingLevel(Other.NestingLevel), IsInnermost(Other.IsInnermost), IsNSW(Other.IsNSW),
      IsUnknown(Other.IsUnknown), NumExits(Other.NumExits), LiveIns(Other.LiveIns),
      LiveOuts(Other.LiveOuts), Loc(Other.Loc), IVType(Other.IVType), OrigLoop(Other.OrigLoop),
      MVTag(Other.MVTag), IndepBasePtrBlobs(Other.IndepBasePtrBlobs),
      IsDistributed(Other.IsDistributed), LoopMetadata(Other.LoopMetadata),
      LegalMaxTripCount(Other.LegalMaxTripCount),
      MaxTripCountEstimate(Other.MaxTripCountEstimate), CmpTestDebugLoc(Other.CmpTestDebugLoc),
      BranchDebugLoc(Other.BranchDebugLoc), HasDistributePoint(Other.HasDistributePoint),
      HasPerfectNestSinking(Other.HasPerfectNestSinking), IsBlocked(Other.IsBlocked),
      VecLoopKind(Other.VecLoopKind) {
  if (treeFormReportsOn() && Other.Report)
    Report = Other.Report.copyEmptyShallow();
  // The three slots must exist before setZtt, which inserts the test's slots behind them.
  resizeOperands(3);
  // The Ztt's own slots are empty while attached; its operands are the
  // source loop's slots, cloned below.
  if (Other.Ztt)
    setZtt(Other.Ztt->cloneEmpty());
  // The count now includes the cloned test, so slot numbers agree with the source. With two
  // predicates, seven slots are walked: 0 to 2 for the loop and 3 to 6 for the test.
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I)
    if (RegDDRef *Ref = Other.getDDRef(I))
      setOperandDDRefImpl(Ref->clone(), I);
}

void HLLoop::addBlockingPragmaLevelAndFactor(int Level, RegDDRef *Factor) {
  if (!Blocking)
    Blocking.emplace();
  Blocking->LevelsAndFactors.push_back({Level, Factor});
}

void HLLoop::addBlockingPragmaPrivate(RegDDRef *Private) {
  if (!Blocking)
    Blocking.emplace();
  Blocking->Privates.push_back(Private);
}

// A loop built from IR starts as an unknown loop, with no bounds and no zero-trip test.
HLLoop::HLLoop(HLNodeUtils &Owner, const Loop *L) : HLLoop(Owner, true) {
  OrigLoop = L;
  SmallVector<Loop::Edge, 4> Exits;
  L->getExitEdges(Exits);
  // Edges are counted, not blocks: a block inside the loop with two edges leaving it adds two.
  NumExits = Exits.size();
  LoopMetadata = L->getLoopID();
  // In the tree form the framework places the loop reports itself.
  if (!OptReportOptions::shouldUseMetadataTree())
    Report = OptReport::findOptReportInLoopID(LoopMetadata);
  // This changes LoopMetadata alone. A removal builds a new node, so the loop ID attached to the
  // IR loop keeps the property.
  addRemoveLoopMetadataImpl({}, "llvm.loop.parallel_accesses");
}

// Takes over the properties, the zero-trip test and the three loop references of the other loop,
// which is left without them. Children, live sets, the exit count and the unknown-loop flag are
// not transferred.
HLLoop &HLLoop::operator=(HLLoop &&Other) {
  OrigLoop = Other.OrigLoop;
  IVType = Other.IVType;
  IsNSW = Other.IsNSW;
  IsDistributed = Other.IsDistributed;
  LoopMetadata = Other.LoopMetadata;
  LegalMaxTripCount = Other.LegalMaxTripCount;
  MaxTripCountEstimate = Other.MaxTripCountEstimate;
  HasDistributePoint = Other.HasDistributePoint;
  HasPerfectNestSinking = Other.HasPerfectNestSinking;
  IsBlocked = Other.IsBlocked;
  VecLoopKind = Other.VecLoopKind;
  // The own Ztt stays owned by the factory, detached.
  removeZtt();
  // The own test had to go first, since setZtt asserts that there is none. The test's references
  // travel inside it, so the loop below needs to move slots 0 to 2 only.
  setZtt(Other.removeZtt());
  for (unsigned I = 0; I != 3; ++I)
    setOperandDDRefImpl(Other.removeOperandDDRef(I), I);
  return *this;
}

// Slots 0 to 2 belong to the loop and the zero-trip test's operands follow from slot 3. The result
// changes the moment Ztt is set or cleared, or gains a predicate, so code that edits the slots
// must mind when it asks.
unsigned HLLoop::getNumOperands() const {
  return 3 + (Ztt ? Ztt->getNumOperandsInternal() : 0);
}

// Must run while the Ztt still reports its old operand count, because the old end is computed from
// it. Going from 2 to 4 test operands inserts two null slots at 5; going from 4 to 2 erases slots
// 5 and 6. Erasing does not detach a reference, so those slots should be empty by then.
void HLLoop::resizeZttSlots(unsigned NumZttOperands) {
  unsigned Old = getNumOperands(), New = 3 + NumZttOperands;
  if (New > Old)
    RegDDRefs.insert(RegDDRefs.begin() + Old, New - Old, nullptr);
  else
    RegDDRefs.erase(RegDDRefs.begin() + New, RegDDRefs.begin() + Old);
}

// Attaches a parentless if as the zero-trip test and moves its operand references into the loop's
// slots; null is ignored. The test names the loop as its parent but is not in the child list, so
// walks over the children do not meet it.
void HLLoop::setZtt(HLIf *Z) {
  if (!Z)
    return;
  assert(!Ztt && "loop has a zero-trip test already");
  assert(!Z->getParent() && "zero-trip test is attached elsewhere");
  // Slots first: getNumOperands counts the Ztt once it is set.
  RegDDRefs.insert(RegDDRefs.begin() + 3, Z->getNumOperandsInternal(), nullptr);
  Ztt = Z;
  Z->Parent = this;
  // A predicate's operands sit at 3 plus their offset in the if: the first predicate uses slots 3
  // and 4, the second 5 and 6.
  for (auto P = Z->pred_begin(), E = Z->pred_end(); P != E; ++P)
    for (bool IsLHS : {false, true})
      setOperandDDRefImpl(Z->removePredicateOperandDDRef(P, IsLHS),
                          3 + Z->getPredicateOperandDDRefOffset(P, IsLHS));
}

// The reverse of setZtt: the references go back into the if, which is returned without a parent
// for the caller to place. Returns null when the loop has no test.
HLIf *HLLoop::removeZtt() {
  if (!Ztt)
    return nullptr;
  HLIf *Z = Ztt;
  for (auto P = Z->pred_begin(), E = Z->pred_end(); P != E; ++P)
    for (bool IsLHS : {false, true})
      Z->setPredicateOperandDDRef(
          removeOperandDDRef(3 + Z->getPredicateOperandDDRefOffset(P, IsLHS)), P, IsLHS);
  // The end of the erased range still counts the test's operands, so Ztt may be cleared only
  // afterwards.
  RegDDRefs.erase(RegDDRefs.begin() + 3, RegDDRefs.begin() + getNumOperands());
  Ztt = nullptr;
  Z->Parent = nullptr;
  return Z;
}

// Turns the attached test into a real if node around the loop and returns it, or null if there was
// none.
HLIf *HLLoop::extractZtt(unsigned NewLevel) {
  HLIf *Z = removeZtt();
  if (!Z)
    return nullptr;
  HLNodeUtils &HNU = getHLNodeUtils();
  // The if has to be in the tree before the loop can be moved beneath it.
  HNU.insertBefore(this, Z);
  HNU.moveAsFirstChild(Z, this, true);
  // NonLinearLevel acts as "not given" and selects the level just outside the loop: for a loop at
  // level 3 the operands are updated with level 2.
  unsigned Level = NewLevel == NonLinearLevel ? getNestingLevel() - 1 : NewLevel;
  for (RegDDRef *R : Z->op_ddrefs())
    if (R)
      R->updateDefLevel(Level);
  return Z;
}

void HLLoop::addZttPredicate(const HLPredicate &Pred, RegDDRef *LHS, RegDDRef *RHS) {
  assert(Ztt && "loop has no zero-trip test");
  // Taken before the predicate is added, as the count grows with it. With one predicate present
  // this is 5, and the new operands land in slots 5 and 6.
  unsigned Slot = getNumOperands();
  Ztt->addPredicate(Pred, LHS, RHS);
  RegDDRefs.insert(RegDDRefs.begin() + Slot, 2, nullptr);
  // Relies on addPredicate appending at the end. The if received the references in its own slots,
  // which must be empty while it is attached, so they are moved over to the loop.
  auto P = Ztt->pred_end() - 1;
  setOperandDDRefImpl(Ztt->removePredicateOperandDDRef(P, true), Slot);
  setOperandDDRefImpl(Ztt->removePredicateOperandDDRef(P, false), Slot + 1);
}

void HLLoop::replaceZttPredicate(const HLPredicate *Pos, const HLPredicate &New) {
  assert(Ztt && "loop has no zero-trip test");
  // Only the predicate changes; its operands stay in the loop's slots.
  Ztt->replacePredicate(Pos, New);
}

RegDDRef *HLLoop::getZttPredicateOperandDDRef(const HLPredicate *Pos, bool IsLHS) const {
  assert(Ztt && "loop has no zero-trip test");
  // While attached, the if's own slots are empty, so operands must be read through the loop.
  return getDDRef(3 + Ztt->getPredicateOperandDDRefOffset(Pos, IsLHS));
}

void HLLoop::setZttPredicateOperandDDRef(RegDDRef *Ref, const HLPredicate *Pos, bool IsLHS) {
  assert(Ztt && "loop has no zero-trip test");
  setOperandDDRefImpl(Ref, 3 + Ztt->getPredicateOperandDDRefOffset(Pos, IsLHS));
}

RegDDRef *HLLoop::removeZttPredicateOperandDDRef(const HLPredicate *Pos, bool IsLHS) {
  assert(Ztt && "loop has no zero-trip test");
  return removeOperandDDRef(3 + Ztt->getPredicateOperandDDRefOffset(Pos, IsLHS));
}

// A null reference or one that is not terminal gives false; the single expression is asked for
// only after that check.
static bool isIntConstantRef(const RegDDRef *R, int64_t Expected) {
  int64_t V;
  return R && R->isTerminalRef() && R->getSingleCanonExpr()->isIntConstant(&V) && V == Expected;
}

// An unknown loop counts as normalized whatever its slots hold. Otherwise the lower bound must be
// the constant 0 and the stride the constant 1, so a loop starting at 1 is not normalized.
bool HLLoop::isNormalized() const {
  return IsUnknown || (isIntConstantRef(getLowerDDRef(), 0) && isIntConstantRef(getStrideDDRef(), 1));
}

// True when a bound or a zero-trip operand depends on an induction variable, as in an inner loop
// running while j < i. Slot 2 is left out, and references that are not terminal are passed over.
bool HLLoop::isTriangularLoop() const {
  for (unsigned I = 0, E = getNumOperands(); I != E; ++I) {
    if (I == 2)
      continue;
    if (const RegDDRef *R = getDDRef(I); R && R->isTerminalRef() && R->getSingleCanonExpr()->hasIV())
      return true;
  }
  return false;
}

// An unknown loop keeps its label as first child and its bottom test as last child; both lookups
// return null for other loops or if that child is of another kind.
HLLabel *HLLoop::getHeaderLabel() {
  return IsUnknown ? dyn_cast_or_null<HLLabel>(getFirstChild()) : nullptr;
}

HLIf *HLLoop::getBottomTest() {
  return IsUnknown ? dyn_cast_or_null<HLIf>(getLastChild()) : nullptr;
}

void HLLoop::removePreheader() {
  if (hasPreheader())
    getHLNodeUtils().remove(pre_begin(), pre_end());
}

void HLLoop::removePostexit() {
  if (hasPostexit())
    getHLNodeUtils().remove(post_begin(), post_end());
}

void HLLoop::extractPreheader() {
  if (!hasPreheader())
    return;
  // The test comes out first, so that the loop already sits inside the if when the nodes are moved
  // in front of it. In the other order they would end up ahead of the test and run even when the
  // loop is skipped.
  extractZtt();
  getHLNodeUtils().moveBefore(this, pre_begin(), pre_end());
}

void HLLoop::extractPostexit() {
  if (!hasPostexit())
    return;
  // As for the preheader: the nodes must land behind the loop but still under the zero-trip test.
  extractZtt();
  getHLNodeUtils().moveAfter(this, post_begin(), post_end());
}

void HLLoop::extractZttPreheaderAndPostexit() {
  // Once this has run, the extractZtt calls inside the next two find no test and do nothing.
  extractZtt(NonLinearLevel);
  extractPreheader();
  extractPostexit();
}

// Records the reference itself if it is a plain temp, and the temps used inside it.
void HLLoop::addLiveInTemp(const RegDDRef *Ref) {
  if (Ref->isSelfBlob())
    addLiveInTemp(Ref->getSymbase());
  for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
    addLiveInTemp((*It)->getSymbase());
}

// With OnlyNonLinear set, temps whose definition level is anything but NonLinearLevel are skipped.
void HLLoop::addLiveOutTemp(const RegDDRef *Ref, bool OnlyNonLinear) {
  if (Ref->isSelfBlob() && (!OnlyNonLinear || Ref->getDefinedAtLevel() == NonLinearLevel))
    addLiveOutTemp(Ref->getSymbase());
  for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
    if (!OnlyNonLinear || (*It)->getDefinedAtLevel() == NonLinearLevel)
      addLiveOutTemp((*It)->getSymbase());
}

/// The name of a property node: its operand 0 string, else empty.
static StringRef propertyName(const Metadata *MD) {
  // Null, a node without operands and a node whose first operand is not a string all give the
  // empty name, which callers treat as "no property".
  auto *N = dyn_cast_or_null<MDNode>(MD);
  if (!N || N->getNumOperands() == 0)
    return StringRef();
  auto *S = dyn_cast_or_null<MDString>(N->getOperand(0).get());
  return S ? S->getString() : StringRef();
}

MDNode *HLLoop::getLoopStringMetadata(StringRef Name) const {
  if (!LoopMetadata)
    return nullptr;
  // Operand 0 of a loop ID is the ID itself, so properties start at 1. The first match wins, and
  // an empty name finds nothing. The cast holds because a non-empty name comes only from an
  // MDNode.
  for (unsigned I = 1, E = LoopMetadata->getNumOperands(); I < E; ++I)
    if (propertyName(LoopMetadata->getOperand(I).get()) == Name && !Name.empty())
      return cast<MDNode>(LoopMetadata->getOperand(I).get());
  return nullptr;
}

// Has two modes. With NewMDs, properties of the same name are replaced and RemoveName is ignored;
// without, properties called RemoveName are dropped. Operands without a name, such as debug
// locations, are kept. ExternalLoopID, if given, is edited in place of LoopMetadata.
void HLLoop::addRemoveLoopMetadataImpl(ArrayRef<MDNode *> NewMDs, StringRef RemoveName,
                                       MDNode **ExternalLoopID) {
  MDNode *&ID = ExternalLoopID ? *ExternalLoopID : LoopMetadata;
  // The null reserves operand 0 for the self-reference set at the end.
  SmallVector<Metadata *, 8> Ops{nullptr};
  bool Removed = false;
  if (ID)
    for (unsigned I = 1, E = ID->getNumOperands(); I < E; ++I) {
      const MDOperand &Op = ID->getOperand(I);
      StringRef Name = propertyName(Op.get());
      bool Drop;
      if (Name.empty())
        Drop = false;
      else if (!NewMDs.empty())
        Drop = any_of(NewMDs, [&](MDNode *N) { return propertyName(N) == Name; });
      else
        Drop = Name == RemoveName;
      Removed |= Drop && NewMDs.empty();
      if (!Drop)
        Ops.push_back(Op.get());
    }
  // Nothing to add and nothing dropped: the old node stays, so its identity does not change
  // needlessly.
  if (NewMDs.empty() && !Removed)
    return;
  Ops.append(NewMDs.begin(), NewMDs.end());
  // Only the reserved operand is left, as when the sole property was removed; the loop then has no
  // ID rather than an empty one.
  if (Ops.size() < 2) {
    ID = nullptr;
    return;
  }
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  // A distinct tuple: a loop ID must not be uniqued with another loop's.
  MDNode *New = MDNode::getDistinct(Ctx, Ops);
  New->replaceOperandWith(0, New);
  ID = New;
}

// Compares direct members of the two lists by address; a node nested deeper is not found.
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
  // The live sets are sorted vectors without duplicates. The binary search depends on that order,
  // so insertions must go through addToSet.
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

// The copy has no children, but it does have its own clones of the bounds and the zero-trip test.
HLLoop *HLLoop::cloneEmpty() const { return new HLLoop(*this); }

HLNode *HLLoop::cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                          HLNodeMapper *Mapper) const {
  return getHLNodeUtils().cloneTree(this, GotoList, LabelMap, Mapper);
}

namespace {
// Found and Failed both end the whole search; Continue means the range ran out undecided and the
// caller may try the next one.
enum class DirectiveScan { Found, Failed, Continue };
}

/// Scans [B, E) towards the loop's far side (backwards when `Backward`):
/// directive `Want` is found, directive `Stop` or a node that is not an
/// instruction fails the search.
static DirectiveScan scanForDirective(HLNodeList::const_iterator B, HLNodeList::const_iterator E,
                                      bool Backward, int Want, int Stop, const HLInst *&Found) {
  while (B != E) {
    // Backwards, E is stepped down before it is read, so the node at the end position is never
    // examined. That lets a caller pass the loop itself as the end.
    const HLNode *N = Backward ? &*--E : &*B++;
    const auto *I = dyn_cast<HLInst>(N);
    if (!I || I->isDirective(Stop))
      return DirectiveScan::Failed;
    if (I->isDirective(Want)) {
      Found = I;
      return DirectiveScan::Found;
    }
  }
  return DirectiveScan::Continue;
}

/// The child range of `P` that holds `N`: a loop's preheader, body or
/// postexit, an if's branch, a switch case.
static std::pair<HLNodeList::const_iterator, HLNodeList::const_iterator>
siblingRange(HLNode *P, const HLNode *N) {
  using CIt = HLNodeList::const_iterator;
  // The postexit is returned without a search once the other two ranges miss, so N must be a
  // direct child of P.
  if (auto *PL = dyn_cast<HLLoop>(P)) {
    for (auto [B, E] : {std::pair(PL->pre_begin(), PL->pre_end()),
                        std::pair(PL->child_begin(), PL->child_end())})
      for (auto I = B; I != E; ++I)
        if (&*I == N)
          return {B, E};
    return {PL->post_begin(), PL->post_end()};
  }
  if (auto *If = dyn_cast<HLIf>(P))
    return If->isThenChild(N) ? std::pair<CIt, CIt>(If->then_begin(), If->then_end())
                              : std::pair<CIt, CIt>(If->else_begin(), If->else_end());
  if (auto *Sw = dyn_cast<HLSwitch>(P)) {
    unsigned K = Sw->getChildCaseNum(N);
    return {Sw->case_child_begin(K), Sw->case_child_end(K)};
  }
  HLNodeList *List = HLNodeUtils::getChildList(P);
  return {List->begin(), List->end()};
}

/// The directive search of both SIMD queries; `Entry` searches in front of
/// the loop.
static HLInst *findSIMDDirective(const HLLoop *L, bool Entry) {
  using CIt = HLNodeList::const_iterator;
  // The opposite directive stops the search: going backwards, an end marker met first means that
  // the earlier region closed before this loop.
  const int Want = Entry ? DIR_OMP_SIMD : DIR_OMP_END_SIMD;
  const int Stop = Entry ? DIR_OMP_END_SIMD : DIR_OMP_SIMD;
  const HLInst *Found = nullptr;
  auto Result = [&](DirectiveScan S) { return S == DirectiveScan::Found ? Found : nullptr; };
  // The own preheader (postexit): the node next to the loop may be of any
  // kind.
  auto *ML = const_cast<HLLoop *>(L);
  CIt B = Entry ? ML->pre_begin() : ML->post_begin();
  CIt E = Entry ? ML->pre_end() : ML->post_end();
  if (B != E) {
    const HLNode *Near = Entry ? &*std::prev(E) : &*B;
    if (const auto *I = dyn_cast<HLInst>(Near)) {
      if (I->isDirective(Want))
        return const_cast<HLInst *>(I);
      if (I->isDirective(Stop))
        return nullptr;
    }
    // The nearest node has been judged already and is taken out of the range, since the scan would
    // fail on one that is not an instruction.
    if (Entry)
      --E;
    else
      ++B;
    DirectiveScan S = scanForDirective(B, E, Entry, Want, Stop, Found);
    if (S != DirectiveScan::Continue)
      return const_cast<HLInst *>(Result(S));
  }
  // The siblings on that side of the loop, then of a parent if.
  const HLNode *N = L;
  // The second round runs only if the loop's parent is an if, as after extractZtt, when the
  // directive may stand beside the if instead of the loop.
  for (int Level = 0; Level != 2; ++Level) {
    HLNode *P = N->getParent();
    if (!P || (Level == 1 && !isa<HLIf>(N)))
      break;
    auto [RB, RE] = siblingRange(P, N);
    CIt It(*N);
    // Both ranges leave out N itself; the scan would fail on it, as a loop or an if is not an
    // instruction.
    DirectiveScan S = Entry ? scanForDirective(RB, It, true, Want, Stop, Found)
                            : scanForDirective(std::next(It), RE, false, Want, Stop, Found);
    if (S != DirectiveScan::Continue)
      return const_cast<HLInst *>(Result(S));
    N = P;
  }
  return nullptr;
}

HLInst *HLLoop::getSIMDEntryIntrinsic() const { return findSIMDDirective(this, true); }
HLInst *HLLoop::getSIMDExitIntrinsic() const { return findSIMDDirective(this, false); }

bool HLLoop::isInSIMDRegion() const {
  // Enclosing loops count too, so an inner loop without a directive of its own is in the region of
  // its outer loop.
  for (const HLLoop *L = this; L; L = L->getParentLoop())
    if (L->getSIMDEntryIntrinsic())
      return true;
  return false;
}

void HLLoop::populateEarlyExits(SmallVectorImpl<HLGoto *> &Gotos) {
  if (NumExits == 1)
    return;
  HLNodeUtils::walkRange(this, ChildBegin, PostexitBegin, [&](HLNode *N) {
    // A goto leaves the loop if it has no target label, or if its label is numbered after the last
    // node of the loop. The answer is thus only as current as the top-sort numbers.
    if (auto *G = dyn_cast<HLGoto>(N))
      if (!G->getTargetLabel() || G->getTargetLabel()->getTopSortNum() > getMaxTopSortNum())
        Gotos.push_back(G);
    return true;
  });
}

void HLLoop::populateEarlyExits(SmallVectorImpl<const HLGoto *> &Gotos) const {
  SmallVector<HLGoto *, 4> Found;
  // The cast serves to share the walk, which changes no node; results are appended to what the
  // caller's vector already holds.
  const_cast<HLLoop *>(this)->populateEarlyExits(Found);
  Gotos.append(Found.begin(), Found.end());
}

void HLLoop::verify() const {
  assert(all_of(Children, [&](const HLNode &N) { return N.getParent() == this; }) &&
         "child names another parent");
  HLDDNode::verify();
  // Both directive searches and the early-exit walk must go through a
  // well-formed neighbourhood.
  (void)getSIMDEntryIntrinsic();
  (void)getSIMDExitIntrinsic();
  if (NumExits != 1) {
    SmallVector<const HLGoto *, 4> Exits;
    populateEarlyExits(Exits);
  }
}

void HLLoop::markLLVMLoopDoNotUnroll() {
  if (!OrigLoop)
    return;
  // Works on a local copy of the IR loop's ID, not on LoopMetadata. The setLoopID call at the end
  // is what makes the edits take effect.
  MDNode *ID = OrigLoop->getLoopID();
  addRemoveLoopMetadataImpl({}, "llvm.loop.unroll.enable", &ID);
  addRemoveLoopMetadataImpl({}, "llvm.loop.unroll.count", &ID);
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  // A non-empty list selects replacement, so a second call leaves one disable property, not two.
  addRemoveLoopMetadataImpl({MDNode::get(Ctx, MDString::get(Ctx, "llvm.loop.unroll.disable"))},
                            "", &ID);
  const_cast<Loop *>(OrigLoop)->setLoopID(ID);
}

void HLLoop::markDoNotBlock() {
  // Emplacing unconditionally discards earlier levels, factors and privates, leaving the single
  // entry of level 1 with factor 0.
  Blocking.emplace();
  RegDDRef *Zero =
      getDDRefUtils().createConstDDRef(Type::getInt32Ty(getHLNodeUtils().getContext()), 0);
  Blocking->LevelsAndFactors.push_back({1, Zero});
}

// Looks only at the first scope in a list. A scope with a non-null mapping is recorded as a new
// one-element list; others are skipped, and find keeps the map from gaining entries.
void HLLoop::addMappedNoAliasScopes(ArrayRef<MDNode *> ScopeLists,
                                    DenseMap<MDNode *, MDNode *> &ScopeMap) {
  LLVMContext &Ctx = getHLNodeUtils().getContext();
  for (MDNode *List : ScopeLists) {
    if (!List || List->getNumOperands() == 0)
      continue;
    auto *Scope = dyn_cast_or_null<MDNode>(List->getOperand(0).get());
    auto It = Scope ? ScopeMap.find(Scope) : ScopeMap.end();
    if (It != ScopeMap.end() && It->second)
      NoAliasScopeDecls.push_back(MDNode::get(Ctx, {It->second}));
  }
}

//===----------------------------------------------------------------------===//
// Report adaptation
//===----------------------------------------------------------------------===//

namespace {

/// Walks [First, Last) backwards and hands each loop to `Visit` until it
/// answers true, which ends the walk with that loop: ifs else branch first,
/// switches default case first, loops not entered (their preheader and
/// postexit hold instructions only).
HLLoop *findLoopBackward(HLNodeList::iterator First, HLNodeList::iterator Last,
                         function_ref<bool(HLLoop &)> Visit) {
  struct Range {
    HLNodeList::iterator B, E;
  };
  SmallVector<Range, 8> Stack{{First, Last}};
  while (!Stack.empty()) {
    // This reference is valid only until the next push, which may reallocate the stack. The end is
    // therefore stepped back before a branch is pushed, and the walk later resumes in front of N.
    Range &R = Stack.back();
    if (R.B == R.E) {
      Stack.pop_back();
      continue;
    }
    HLNode *N = &*--R.E;
    if (auto *Lp = dyn_cast<HLLoop>(N)) {
      if (Visit(*Lp))
        return Lp;
    } else if (auto *If = dyn_cast<HLIf>(N)) {
      // Pushed last is searched first.
      Stack.push_back({If->then_begin(), If->then_end()});
      Stack.push_back({If->else_begin(), If->else_end()});
    } else if (auto *Sw = dyn_cast<HLSwitch>(N)) {
      // With three cases the search order is default, 3, 2, 1, because the stack reverses the
      // order of pushing.
      for (unsigned K = 1, E = Sw->getNumCases(); K <= E; ++K)
        Stack.push_back({Sw->case_child_begin(K), Sw->case_child_end(K)});
      Stack.push_back({Sw->case_child_begin(0), Sw->case_child_end(0)});
    }
  }
  return nullptr;
}

/// The nearest loop before `L` in [First, Last).
HLLoop *findLoopBefore(HLNodeList::iterator First, HLNodeList::iterator Last, const HLLoop &L) {
  return findLoopBackward(First, Last, [&](HLLoop &Lp) {
    // The range may also hold L and loops behind it, so position in the walk is not enough; the
    // top-sort number decides.
    return &Lp != &L && Lp.getTopSortNum() < L.getTopSortNum();
  });
}

} // namespace

OptReport OptReportTraits<HLLoop>::getOrCreateParentOptReport(HLLoop &L,
                                                              const OptReportBuilder &B) {
  if (HLLoop *P = L.getParentLoop())
    return OptReportThunk<HLLoop>(*P, B).getOrCreateOptReport();
  HLRegion *Reg = L.getParentRegion();
  if (!Reg)
    return OptReport();
  // The region's report is shared by its outermost loops: the first request creates and stores it,
  // later ones find it here.
  if (OptReport R = Reg->getOptReport())
    return R;
  OptReport R = OptReport::createEmptyOptReport(B.getContext());
  R.setTitle("HIR");
  if (OptReportOptions::shouldUseMetadataTree())
    R.setName(StringRef());
  Reg->setOptReport(R);
  return R;
}

OptReport OptReportTraits<HLLoop>::getOrCreatePrevOptReport(HLLoop &L,
                                                            const OptReportBuilder &B) {
  HLLoop *P = L.getParentLoop();
  HLRegion *Reg = L.getParentRegion();
  if (!P && !Reg)
    return OptReport();
  HLNode *Holder = P ? static_cast<HLNode *>(P) : Reg;
  // The child of the holder that contains L.
  HLNode *Child = &L;
  // Climbs through ifs and switches until the node directly below the holder is reached.
  while (Child && Child->getParent() != Holder)
    Child = Child->getParent();
  if (!Child)
    return OptReport();
  HLNodeList::iterator First =
      P ? P->child_begin() : Reg->getChildren().begin();
  // The range includes Child itself, since an earlier loop may share an if with L. If that if
  // holds loops numbered 10, 20 (L) and 30, the walk passes over 30 and L and returns 10.
  HLLoop *Found = findLoopBefore(First, std::next(HLNodeList::iterator(Child)), L);
  return Found ? OptReportThunk<HLLoop>(*Found, B).getOrCreateOptReport() : OptReport();
}

void OptReportTraits<HLLoop>::traverseChildNodesBackward(HLLoop &L,
                                                         function_ref<void(HLLoop &)> Visit) {
  // Collected first: the visitor may move reports, not nodes.
  SmallVector<HLLoop *, 4> Loops;
  // Answering false keeps the walk going to the start, so loops are gathered last to first. Loops
  // nested in them are not gathered.
  findLoopBackward(L.child_begin(), L.child_end(), [&](HLLoop &Lp) {
    Loops.push_back(&Lp);
    return false;
  });
  for (HLLoop *Lp : Loops)
    Visit(*Lp);
}
