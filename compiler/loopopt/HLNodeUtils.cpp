//===- HLNodeUtils.cpp - Owner and mutator of the HIR node tree ------------===//

#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"

#include "DDRefUtils.h"
#include "HIRInvalidationUtils.h"
#include "OptReportOptions.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <llvm/ADT/STLExtras.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Metadata.h>
#include <llvm/Support/CommandLine.h>

#include <algorithm>
#include <limits>

using namespace llvm;
using namespace llvm::loopopt;

// Builds, links, numbers, clones, compares and cleans up HIR nodes, and owns them until it is
// destroyed. A container keeps its child ranges in one list, divided by separator iterators;
// insertImpl() and removeImpl() keep those separators, the Parent links and the innermost flags
// consistent, and moves and replacements are built from these two. Insertion into an attached tree
// also assigns nesting levels and, in a numbered region, top-sort numbers, falling back to
// renumbering when gaps run out. With tree-form reports on, it places reports too, using positions
// saved when a marker node took a subtree's place.
static cl::opt<unsigned>
    TopSortNumSpacing("hir-topsort-num-spacing", cl::init(2048), cl::Hidden,
                      cl::desc("gap between top sort number of two consecutive HLNodes"));
// Read by the redundant-node clean-up.
cl::opt<bool> llvm::loopopt::DisableAggressiveRedundantLoopRemoval(
    "disable-hir-aggressive-redundant-loop-removal", cl::init(false), cl::Hidden,
    cl::desc("Disable aggressive redundant loop removal."));
// Read by the value-range queries.
cl::opt<bool> llvm::loopopt::IgnoreWraparound("hir-ignore-wraparound", cl::init(false), cl::Hidden,
                                      cl::desc("Disables wraparound check."));

/// The spacing option; 0 is taken as 1.
static unsigned getSpacing() { return std::max(1u, unsigned(TopSortNumSpacing)); }

// Held in 64 bits, as are the sums compared with it, so that exceeding the 32-bit number range can
// be detected before a value is narrowed.
static constexpr uint64_t MaxNumber = std::numeric_limits<uint32_t>::max();

HLNodeUtils::HLNodeUtils(HIRFramework &FW) : FW(FW), DDRU(&FW.getDDRefUtils()) {
  initDummyBuilder(FW.getFunction());
}

// Children are unlinked across all registered nodes before the first delete, so deletion can
// follow the order of the set instead of the tree.
HLNodeUtils::~HLNodeUtils() {
  eraseDummies();
  // Unlink first: a node's destructor must not see a list whose other
  // members are already gone.
  for (const HLNode *N : Nodes)
    if (HLNodeList *L = getChildList(const_cast<HLNode *>(N)))
      L->clearAndDispose([](HLNode *) {});
  for (const HLNode *N : Nodes)
    delete N;
  Nodes.clear();
}

LLVMContext &HLNodeUtils::getContext() const { return FW.getContext(); }
Function &HLNodeUtils::getFunction() const { return FW.getFunction(); }
CanonExprUtils &HLNodeUtils::getCanonExprUtils() const { return DDRU->getCanonExprUtils(); }
BlobUtils &HLNodeUtils::getBlobUtils() const { return DDRU->getBlobUtils(); }

// DDRU is cleared, so getCanonExprUtils() and getBlobUtils(), which go through it, must not be
// called until it has been set again. The old marker is only forgotten; it stays registered and is
// deleted with the factory. Regions and Nodes are not touched.
void HLNodeUtils::reset(Function &F) {
  DDRU = nullptr;
  MarkerNode = nullptr;
  clearMarkerPlacement();
  eraseDummies();
  initDummyBuilder(F);
}

// Entry into Nodes is the transfer of ownership: a registered node lives until destroy() or the
// factory's destructor deletes it.
HLNode *HLNodeUtils::registerNode(HLNode *N) {
  Nodes.insert(N);
  return N;
}

// The index is taken before the region is appended, so the first region gets index 1.
HLRegion *HLNodeUtils::createHLRegion(IRRegion &IRReg) {
  auto *R = new HLRegion(*this, IRReg, Regions.size() + 1);
  Regions.push_back(R);
  return R;
}
HLLoop *HLNodeUtils::createHLLoop() { return new HLLoop(*this, false); }
HLLoop *HLNodeUtils::createUnknownHLLoop() { return new HLLoop(*this, true); }
HLLoop *HLNodeUtils::createHLLoop(const Loop *L) { return new HLLoop(*this, L); }
HLLoop *HLNodeUtils::createHLLoop(HLIf *Ztt, RegDDRef *Lower, RegDDRef *Upper,
                                  RegDDRef *Stride, unsigned NumExits) {
  return new HLLoop(*this, Ztt, Lower, Upper, Stride, NumExits);
}
HLIf *HLNodeUtils::createHLIf() { return new HLIf(*this, HLPredicate(), nullptr, nullptr); }
HLIf *HLNodeUtils::createHLIf(const HLPredicate &P, RegDDRef *LHS, RegDDRef *RHS) {
  return new HLIf(*this, P, LHS, RHS);
}
HLSwitch *HLNodeUtils::createHLSwitch(RegDDRef *Cond) {
  auto *S = new HLSwitch(*this, 0u);
  S->setConditionDDRef(Cond);
  return S;
}
HLSwitch *HLNodeUtils::createHLSwitch(unsigned NumCases) { return new HLSwitch(*this, NumCases); }
HLLabel *HLNodeUtils::createHLLabel(BasicBlock *SrcBB) { return new HLLabel(*this, SrcBB); }
HLLabel *HLNodeUtils::createHLLabel(const Twine &) { return new HLLabel(*this, nullptr); }
HLGoto *HLNodeUtils::createHLGoto(BasicBlock *SrcBB, BasicBlock *TargetBB) {
  return new HLGoto(*this, SrcBB, TargetBB);
}
HLGoto *HLNodeUtils::createHLGoto(HLLabel *Target) { return new HLGoto(*this, Target); }

// Deletes one node, not its subtree: children lose their parent and live on as detached nodes. The
// node must be detached first, otherwise its parent's list would keep a dangling link. The marker
// pointer and the region list are cleared of it for the same reason.
void HLNodeUtils::destroy(HLNode *N) {
  assert(!N->getParent() && "destroying an attached node");
  if (auto *R = dyn_cast<HLRegion>(N))
    llvm::erase(Regions, R);
  if (N == MarkerNode)
    MarkerNode = nullptr;
  // Children stay registered and are deleted with the factory.
  if (HLNodeList *L = getChildList(N))
    L->clearAndDispose([](HLNode *C) { C->Parent = nullptr; });
  Nodes.erase(N);
  delete N;
}

//===----------------------------------------------------------------------===//
// Lexical structure
//===----------------------------------------------------------------------===//

HLNodeList *HLNodeUtils::getChildList(HLNode *N) {
  // Null for instructions, labels and gotos, which callers use as the leaf test. The list spans
  // all ranges of a container, so walking it crosses from then to else or from preheader to body.
  switch (N->getHLNodeID()) {
  case HLNode::HLRegionVal:
    return &cast<HLRegion>(N)->getChildren();
  case HLNode::HLLoopVal:
    return &cast<HLLoop>(N)->getChildList();
  case HLNode::HLIfVal:
    return &cast<HLIf>(N)->getChildList();
  case HLNode::HLSwitchVal:
    return &cast<HLSwitch>(N)->getChildList();
  default:
    return nullptr;
  }
}

// A separator is the first position of a range. A loop's list is preheader up to ChildBegin, body
// up to PostexitBegin, then postexit; an if's is then up to ElseBegin, then else. Separators
// coincide when a range between them is empty, and they may equal the list's end.
bool HLNodeUtils::isRangeSeparator(HLNode *Parent, iterator It) {
  if (auto *L = dyn_cast<HLLoop>(Parent))
    return It == L->ChildBegin || It == L->PostexitBegin;
  if (auto *If = dyn_cast<HLIf>(Parent))
    return It == If->ElseBegin;
  if (auto *S = dyn_cast<HLSwitch>(Parent))
    return It == S->DefaultCaseBegin || is_contained(S->CaseBegins, It);
  return false;
}

// First within its own range, not within the list: the first else child qualifies even if then
// children precede it. A detached node qualifies as well.
bool HLNodeUtils::isLexicalFirstChildOfParent(const HLNode *N) {
  return !const_cast<HLNode *>(N)->getPrevNode();
}
bool HLNodeUtils::isLexicalLastChildOfParent(const HLNode *N) {
  return !const_cast<HLNode *>(N)->getNextNode();
}

// Takes a member of the range, not the container, and steps back to that range's first node. The
// cost is linear in the number of siblings passed.
HLNode *HLNodeUtils::getFirstLexicalChild(const HLNode *N) {
  auto *Cur = const_cast<HLNode *>(N);
  while (HLNode *P = Cur->getPrevNode())
    Cur = P;
  return Cur;
}

HLNode *HLNodeUtils::getLastLexicalChild(const HLNode *N) {
  auto *Cur = const_cast<HLNode *>(N);
  while (HLNode *Nx = Cur->getNextNode())
    Cur = Nx;
  return Cur;
}

// Strict: a node does not contain itself. Physical parents are followed, so preheader and postexit
// nodes count as contained in their loop.
bool HLNodeUtils::contains(const HLNode *Parent, const HLNode *N) {
  for (const HLNode *P = N->getParent(); P; P = P->getParent())
    if (P == Parent)
      return true;
  return false;
}

HLLoop *HLNodeUtils::getLowestCommonAncestorLoop(const HLNode *A, const HLNode *B) {
  auto LoopOf = [](const HLNode *N) {
    // A loop stands for itself, so for a loop and a node in its body the answer is that loop and
    // not its parent.
    return isa<HLLoop>(N) ? cast<HLLoop>(N) : N->getParentLoop();
  };
  return const_cast<HLLoop *>(getLowestCommonAncestorLoop(LoopOf(A), LoopOf(B)));
}

namespace {
/// One step of the lexical walk: a range still to walk, or a loop node to
/// visit between its preheader and its body.
struct WalkItem {
  // Either VisitLoop is set and the other members are unused, or it is null and [It, End) is the
  // part of Parent's list still to walk.
  HLNode *Parent;
  HLNodeList::iterator It, End;
  HLNode *VisitLoop;
};
} // namespace

/// Walks a stack of items until it is empty or `Visit` answers false.
static bool runWalk(SmallVectorImpl<WalkItem> &Stack, function_ref<bool(HLNode *)> Visit) {
  while (!Stack.empty()) {
    WalkItem &Top = Stack.back();
    if (Top.VisitLoop) {
      // Copied out first because popping ends the life of the item that Top refers to.
      HLNode *L = Top.VisitLoop;
      Stack.pop_back();
      if (!Visit(L))
        return false;
      continue;
    }
    if (Top.It == Top.End) {
      Stack.pop_back();
      continue;
    }
    HLNode *N = &*Top.It;
    // Advanced before anything is pushed or visited: a push may reallocate the stack and
    // invalidate Top, and the walk no longer depends on N's own links when Visit runs.
    ++Top.It;
    if (auto *L = dyn_cast<HLLoop>(N)) {
      // Pushed in reverse, since the last item is popped first: the preheader is walked, then the
      // loop is visited, then body and postexit are walked. This is the order in which numbers
      // rise.
      Stack.push_back({L, L->child_begin(), L->post_end(), nullptr});
      Stack.push_back({nullptr, {}, {}, L});
      Stack.push_back({L, L->pre_begin(), L->pre_end(), nullptr});
      continue;
    }
    if (!Visit(N))
      return false;
    // The child list is read after Visit returns, so the callback must not destroy the node it was
    // given; links it changes below N still show up in the walk.
    if (HLNodeList *List = HLNodeUtils::getChildList(N))
      Stack.push_back({N, List->begin(), List->end(), nullptr});
  }
  return true;
}

void HLNodeUtils::walkRange(HLNode *Parent, iterator First, iterator Last,
                            function_ref<bool(HLNode *)> Visit) {
  SmallVector<WalkItem, 32> Stack{{Parent, First, Last, nullptr}};
  runWalk(Stack, Visit);
}

bool HLNodeUtils::containsLoop(HLNode *Parent, iterator First, iterator Last) {
  bool Found = false;
  walkRange(Parent, First, Last, [&](HLNode *N) {
    // Overwriting is fine because the walk ends at the first loop found; the last value written is
    // the answer.
    Found = isa<HLLoop>(N);
    return !Found;
  });
  return Found;
}

//===----------------------------------------------------------------------===//
// Numbering
//===----------------------------------------------------------------------===//

/// Gives `N` number `X`; `Reset` starts its maximum afresh (a node numbered
/// with the inserted ones), else the maximum only grows.
static void setNumber(HLNode *N, unsigned X, bool Reset, unsigned &Top, unsigned &Max) {
  // The number fields arrive as references because they are private to HLNode and this free
  // function has no access to them.
  Top = X;
  if (Reset || Max < X)
    Max = X;
  (void)N;
}

void HLNodeUtils::renumberRegion(HLRegion *Reg) {
  // Starts at 1 to count the region itself, which the walk over its children does not visit.
  uint64_t Count = 1;
  walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(), [&](HLNode *) {
    ++Count;
    return true;
  });
  // The gap shrinks when the normal spacing would leave the 32-bit range. With spacing 2048 and
  // 3,000,000 nodes, 4294967295 / 3000000 gives 1431; a small region keeps 2048 and is numbered
  // 2048, 4096, 6144 and so on.
  uint64_t S = std::min<uint64_t>(getSpacing(), std::max<uint64_t>(1, MaxNumber / Count));
  uint64_t Next = 0;
  auto Number = [&](HLNode *N) {
    Next += S;
    setNumber(N, unsigned(Next), true, N->TopSortNum, N->MaxTopSortNum);
    // Raises ancestors' maxima to cover the new number. A loop's stale maximum may end this climb
    // early at one of its preheader nodes, but the loop is numbered right after its preheader with
    // a fresh maximum and continues the climb itself.
    for (HLNode *P = N->Parent; P && P->MaxTopSortNum < Next; P = P->Parent)
      P->MaxTopSortNum = unsigned(Next);
    return true;
  };
  // The region comes first, so its old maximum is replaced before its descendants raise it again.
  Number(Reg);
  walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(), Number);
}

void HLNodeUtils::initTopSortNum() {
  for (HLRegion *R : Regions)
    renumberRegion(R);
}

// Gives the largest number already used lexically before position It, the lower bound for nodes
// put there. At the start of a body that is the loop's own number; at the start of an if, switch
// or region it is the parent's number.
unsigned HLNodeUtils::numberBefore(HLNode *Parent, iterator It) const {
  auto *L = dyn_cast<HLLoop>(Parent);
  if (L && It == L->ChildBegin)
    return L->TopSortNum;
  if (It == getChildList(Parent)->begin()) {
    if (!L)
      return Parent->TopSortNum;
    // The front of a preheader: whatever lies lexically before the loop.
    return numberBefore(L->Parent, iterator(L));
  }
  // The previous sibling's maximum, not its own number, since its whole subtree precedes the
  // position.
  return std::prev(It)->MaxTopSortNum;
}

// Gives the smallest number that lexically follows position It, or 0 when nothing numbered
// follows. At ChildBegin the nodes in question end the preheader, so the loop's own number comes
// next.
unsigned HLNodeUtils::numberAfter(HLNode *Parent, iterator It) const {
  auto *L = dyn_cast<HLLoop>(Parent);
  if (L && It == L->ChildBegin)
    return L->TopSortNum;
  // An unnumbered sibling offers no bound; the search then goes on outwards. The sibling's minimum
  // is used because a loop's preheader comes before the loop's own number.
  if (It != getChildList(Parent)->end() && It->getMinTopSortNum() != 0)
    return It->getMinTopSortNum();
  // Climbs while the current node is the last of its list. A node that ends a preheader is
  // followed by its loop's own number, which is why ChildBegin is checked before the list's end.
  for (HLNode *N = Parent; !isa<HLRegion>(N);) {
    HLNode *P = N->Parent;
    auto Next = std::next(iterator(N));
    auto *PL = dyn_cast<HLLoop>(P);
    if (PL && Next == PL->ChildBegin)
      return PL->TopSortNum;
    if (Next == getChildList(P)->end()) {
      N = P;
      continue;
    }
    return Next->getMinTopSortNum();
  }
  return 0;
}

// A parent numbered 0 means that the region has not been numbered yet; nodes inserted then stay
// unnumbered until a full numbering. Both bounds are read after linking, so they come from the
// neighbours of the new range.
void HLNodeUtils::updateTopSortNum(HLNode *Parent, iterator First, iterator Last) {
  if (First == Last || isa<HLRegion>(*First) || Parent->TopSortNum == 0)
    return;
  distributeTopSortNum(Parent, First, Last, numberBefore(Parent, First),
                       numberAfter(Parent, Last));
}

void HLNodeUtils::distributeTopSortNum(HLNode *Parent, iterator First, iterator Last,
                                       unsigned Lower, unsigned Upper) {
  // Count covers the whole subtrees being inserted, because each descendant needs a number of its
  // own between the two bounds.
  uint64_t S = getSpacing();
  uint64_t Count = 0;
  walkRange(Parent, First, Last, [&](HLNode *) {
    ++Count;
    return true;
  });
  uint64_t Step;
  bool Room = true;
  // With no upper bound the normal spacing is used. If the gap has room, it is split evenly: three
  // nodes between 2048 and 4096 get step 2048 / 4 = 512 and numbers 2560, 3072 and 3584, leaving a
  // gap at both ends.
  if (Upper == 0) {
    Step = S;
  } else if (Count + 1 <= uint64_t(Upper) - Lower && Upper > Lower) {
    Step = (uint64_t(Upper) - Lower) / (Count + 1);
  } else {
    // The gap is too small, for example two nodes between 10 and 12. With spacing 2048 they get
    // step 1024, so 1034 and 2058, and the nodes after them must be pushed up in turn.
    Step = S >= 2 ? S / 2 : S;
    Room = false;
  }
  HLRegion *Reg = isa<HLRegion>(Parent) ? cast<HLRegion>(Parent) : Parent->getParentRegion();
  // Checked in 64 bits before any number is written; on overflow the whole region, new nodes
  // included, is numbered afresh.
  if (Lower + Count * Step > MaxNumber) {
    renumberRegion(Reg);
    return;
  }
  uint64_t Next = Lower;
  walkRange(Parent, First, Last, [&](HLNode *N) {
    Next += Step;
    setNumber(N, unsigned(Next), true, N->TopSortNum, N->MaxTopSortNum);
    // An ancestor's maximum has to cover its subtree, since range tests and lowest-common-ancestor
    // climbs rely on it.
    for (HLNode *P = N->Parent; P && P->MaxTopSortNum < Next; P = P->Parent)
      P->MaxTopSortNum = unsigned(Next);
    return true;
  });
  // Runs after the new nodes have their numbers and continues from the last number given, so later
  // nodes rise above them.
  if (!Room)
    renumberFollowing(&*std::prev(Last), Next, unsigned(Step));
}

void HLNodeUtils::renumberFollowing(HLNode *LastTop, uint64_t Next, unsigned Step) {
  // The walk continues after LastTop's subtree, level by level outwards.
  SmallVector<WalkItem, 16> Levels;
  // Collects, innermost level first, what lies lexically after the node at each level up to the
  // region.
  for (HLNode *N = LastTop; N->Parent; N = N->Parent) {
    HLNode *P = N->Parent;
    auto After = std::next(iterator(N));
    auto *L = dyn_cast<HLLoop>(P);
    bool InPreheader = false;
    if (L)
      for (auto It = L->pre_begin(), E = L->pre_end(); It != E && !InPreheader; ++It)
        InPreheader = &*It == N;
    // After a preheader node come the rest of the preheader, then the loop itself, then body and
    // postexit. For other nodes the rest of the list is enough, as the loop was numbered before
    // them.
    if (InPreheader) {
      Levels.push_back({L, After, L->ChildBegin, nullptr});
      Levels.push_back({nullptr, {}, {}, L});
      Levels.push_back({L, L->ChildBegin, L->getChildList().end(), nullptr});
    } else {
      Levels.push_back({P, After, getChildList(P)->end(), nullptr});
    }
  }
  // Reversed so that the innermost level is on top of the stack and is walked first.
  SmallVector<WalkItem, 32> Stack(Levels.rbegin(), Levels.rend());
  bool Wrapped = false;
  runWalk(Stack, [&](HLNode *N) {
    Next += Step;
    // The first node whose number is already higher ends the work: what follows it is higher
    // still. Shifting thus touches only as many nodes as the shortage requires.
    if (N->TopSortNum > Next)
      return false;
    if (Next > MaxNumber) {
      Wrapped = true;
      return false;
    }
    // Reset is false because the walk can stop inside this subtree; descendants not yet reached
    // may carry larger numbers that the maximum has to go on covering.
    setNumber(N, unsigned(Next), false, N->TopSortNum, N->MaxTopSortNum);
    for (HLNode *P = N->Parent; P && P->MaxTopSortNum < Next; P = P->Parent)
      P->MaxTopSortNum = unsigned(Next);
    return true;
  });
  // Numbers written before the limit was reached are discarded by renumbering the whole region.
  if (Wrapped)
    renumberRegion(LastTop->getParentRegion());
}

// Compares the nodes' own numbers, both ends included: a node inside the body of Last is past
// Last's number and is outside the range.
bool HLNodeUtils::isInTopSortNumRange(const HLNode *N, const HLNode *First,
                                      const HLNode *Last) {
  if (!First)
    return false;
  return First->getTopSortNum() <= N->getTopSortNum() &&
         N->getTopSortNum() <= Last->getTopSortNum();
}

// Covers whole subtrees, from the first preheader node of First to the last descendant of Last, so
// a node nested in Last is inside the range.
bool HLNodeUtils::isInTopSortNumMaxRange(const HLNode *N, const HLNode *First,
                                         const HLNode *Last) {
  if (!First)
    return false;
  return First->getMinTopSortNum() <= N->getTopSortNum() &&
         N->getTopSortNum() <= Last->getMaxTopSortNum();
}

// Equality of numbers stands for identity, so the nodes must come from one numbered region.
// Unnumbered nodes all carry 0 and would collapse into a single entry.
void HLNodeUtils::sortInTopOrderAndUniq(std::vector<HLNode *> &Nodes) {
  std::stable_sort(Nodes.begin(), Nodes.end(), [](const HLNode *A, const HLNode *B) {
    return A->getTopSortNum() < B->getTopSortNum();
  });
  Nodes.erase(std::unique(Nodes.begin(), Nodes.end(),
                          [](const HLNode *A, const HLNode *B) {
                            return A->getTopSortNum() == B->getTopSortNum();
                          }),
              Nodes.end());
}

//===----------------------------------------------------------------------===//
// Insertion and removal
//===----------------------------------------------------------------------===//

void HLNodeUtils::updateNesting(HLNode *Parent, iterator First, iterator Last) {
  // The walk visits a loop before the loops in its body, so a parent's level is final when its
  // children add 1 to it. A loop without a parent loop gets level 1.
  walkRange(Parent, First, Last, [](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N)) {
      HLLoop *PL = L->getParentLoop();
      L->NestingLevel = PL ? PL->NestingLevel + 1 : 1;
      if (PL)
        PL->IsInnermost = false;
    }
    return true;
  });
}

// Inserts either one node or a whole list before Pos. The flags matter when Pos is a separator:
// with UpdateSeparator the separator moves to the first new node, so the nodes join the range that
// begins there; without it they end the range before. In an if with Pos at ElseBegin, false
// extends the then branch and true starts the else branch.
void HLNodeUtils::insertImpl(HLNode *Parent, iterator Pos, HLNodeList *Src, HLNode *Single,
                             bool UpdateSeparator, bool UpdatePostexit, int CaseNum) {
  // An empty list changes nothing, which lets moves and replacements pass one without a check.
  if (Src && Src->empty())
    return;
  HLNodeList &List = *getChildList(Parent);
  // Done before linking, so the search for neighbouring reports sees only nodes that were already
  // in the tree.
  if ((isa<HLRegion>(Parent) || Parent->isAttached()) && treeFormReportsOn()) {
    SmallVector<OptReport, 4> Reports;
    if (Single)
      collectOptReports(Single, {}, {}, Reports);
    else
      collectOptReports(nullptr, Src->begin(), Src->end(), Reports);
    // The nodes take the marker's place, so the saved positions decide where reports go. They
    // serve one insertion and are then cleared.
    if (MarkerPlacementSaved) {
      moveMarkerOptReports(Reports);
      clearMarkerPlacement();
    } else {
      placeOptReports(Parent, Pos, Reports);
    }
  }
  iterator First;
  if (Single) {
    assert(!Single->Parent && "inserting an attached node");
    First = List.insert(Pos, *Single);
  } else {
    First = Src->begin();
    // Splicing empties the source list; the nodes between First and Pos are then exactly the
    // inserted ones.
    List.splice(Pos, *Src);
  }
  for (iterator It = First; It != Pos; ++It)
    It->Parent = Parent;

  if (UpdateSeparator) {
    if (auto *L = dyn_cast<HLLoop>(Parent)) {
      // With an empty body both separators can equal Pos. Moving ChildBegin alone puts the nodes
      // into the body; moving PostexitBegin as well leaves the body empty and puts them into the
      // postexit.
      if (L->ChildBegin == Pos)
        L->ChildBegin = First;
      if (UpdatePostexit && L->PostexitBegin == Pos)
        L->PostexitBegin = First;
    } else if (auto *If = dyn_cast<HLIf>(Parent)) {
      if (If->ElseBegin == Pos)
        If->ElseBegin = First;
    } else if (auto *S = dyn_cast<HLSwitch>(Parent)) {
      // For case k, only the separators of cases 1 to k that sit at Pos move. With three empty
      // cases and CaseNum 2, the first two separators move to the new node and the third stays
      // behind it, so the node falls into case 2. For 0 or -1 all separators at Pos move, the
      // default's included.
      unsigned Upto = CaseNum <= 0 ? S->getNumCases() : unsigned(CaseNum);
      for (unsigned K = 0; K < Upto && K < S->getNumCases(); ++K)
        if (S->CaseBegins[K] == Pos)
          S->CaseBegins[K] = First;
      if (CaseNum <= 0 && S->DefaultCaseBegin == Pos)
        S->DefaultCaseBegin = First;
    }
  }

  // A detached tree has no final position, so levels and numbers wait until its root is inserted
  // into an attached parent. Numbers go by the separators, which is why those are updated first.
  if (isa<HLRegion>(Parent) || Parent->isAttached()) {
    updateTopSortNum(Parent, First, Pos);
    updateNesting(Parent, First, Pos);
  }
}

//===----------------------------------------------------------------------===//
// Report placement
//===----------------------------------------------------------------------===//

namespace {

/// A lexical walk over node ranges with an explicit stack, forwards or
/// backwards. A loop is offered as a whole first (`Visit` answering true
/// ends the walk); `EnterBody` tells whether its body is walked.
class ReportWalk {
public:
  using iterator = HLNodeList::iterator;
  ReportWalk(bool Backward) : Backward(Backward) {}

  // Empty ranges are kept off the stack: run() takes a node from a range item without testing it
  // first.
  void push(iterator B, iterator E) {
    if (B != E)
      Stack.push_back({nullptr, B, E});
  }
  /// Walks `N` itself.
  void pushNode(HLNode *N) { expand(N); }
  /// Walks what was pushed; `OnLoop(L)` returns 0 to go on without the
  /// body, 1 to go on with the body, 2 to stop.
  template <typename Fn> void run(Fn OnLoop) {
    while (!Stack.empty()) {
      Item It = Stack.pop_back_val();
      if (It.Loop) {
        unsigned A = OnLoop(It.Loop);
        if (A == 2)
          return;
        if (A == 1)
          push(It.Loop->child_begin(), It.Loop->child_end());
        continue;
      }
      HLNode *N;
      if (Backward) {
        --It.E;
        N = &*It.E;
      } else {
        N = &*It.B;
        ++It.B;
      }
      // The rest of the range goes back before N is expanded, so N's own parts are popped ahead of
      // its siblings.
      if (It.B != It.E)
        Stack.push_back(It);
      expand(N);
    }
  }

private:
  struct Item {
    HLLoop *Loop;
    iterator B, E;
  };

  /// Pushes N's parts so that they pop in walk order.
  void expand(HLNode *N) {
    SmallVector<Item, 8> Parts;
    // The body is not among the parts; run() pushes it only if the callback asks for it, so a walk
    // can skip the inside of a loop.
    if (auto *L = dyn_cast<HLLoop>(N)) {
      Parts.push_back({nullptr, L->pre_begin(), L->pre_end()});
      Parts.push_back({L, {}, {}});
      Parts.push_back({nullptr, L->post_begin(), L->post_end()});
    } else if (auto *If = dyn_cast<HLIf>(N)) {
      Parts.push_back({nullptr, If->then_begin(), If->then_end()});
      Parts.push_back({nullptr, If->else_begin(), If->else_end()});
    } else if (auto *S = dyn_cast<HLSwitch>(N)) {
      // Case 0 denotes the default, which comes last in the switch's child list.
      for (unsigned K = 1, E = S->getNumCases(); K <= E; ++K)
        Parts.push_back({nullptr, S->case_child_begin(K), S->case_child_end(K)});
      Parts.push_back({nullptr, S->case_child_begin(0), S->case_child_end(0)});
    } else if (auto *R = dyn_cast<HLRegion>(N)) {
      Parts.push_back({nullptr, R->getChildren().begin(), R->getChildren().end()});
    }
    // The stack pops last-pushed first: forwards pushes the parts reversed.
    if (!Backward)
      std::reverse(Parts.begin(), Parts.end());
    for (Item &P : Parts)
      if (P.Loop || P.B != P.E)
        Stack.push_back(P);
  }

  bool Backward;
  SmallVector<Item, 16> Stack;
};

} // namespace

bool HLNodeUtils::treeFormReportsOn() {
  return OptReportOptions::shouldUseMetadataTree() &&
         OptReportOptions::getVerbosity() != OptReportVerbosity::None;
}

void HLNodeUtils::collectOptReports(HLNode *Single, iterator First, iterator Last,
                                    SmallVectorImpl<OptReport> &Reports) {
  ReportWalk W(false);
  if (Single)
    W.pushNode(Single);
  else
    W.push(First, Last);
  // The callback returns 0 throughout, so bodies are not entered: for a loop nest only the
  // outermost loop's report is collected, and one from an inner loop is not picked up separately.
  W.run([&](HLLoop *L) {
    if (OptReport R = L->getOptReport())
      Reports.push_back(R);
    return 0u;
  });
}

void HLNodeUtils::placeOptReports(HLNode *Parent, iterator Pos, ArrayRef<OptReport> Reports) {
  if (Reports.empty())
    return;
  // Positions are tried from most to least specific: below the enclosing report, after the
  // preceding one, before the following one. The plain insert is the last resort.
  OptReport::TreeInserter Inserter(Reports);

  // The report the new nodes hang below.
  HLNode *Holder = nullptr;
  OptReport HolderReport;
  auto ReportOf = [](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N))
      return L->getOptReport();
    if (auto *R = dyn_cast<HLRegion>(N))
      return R->getOptReport();
    return OptReport();
  };
  // The holder is the nearest enclosing node that has a report: the parent if it is a loop or
  // region, else an enclosing loop, else the region. It also limits how far the neighbour search
  // climbs.
  if (isa<HLLoop>(Parent) || isa<HLRegion>(Parent))
    if ((HolderReport = ReportOf(Parent)))
      Holder = Parent;
  for (HLLoop *L = Holder ? nullptr : Parent->getParentLoop(); L && !Holder;
       L = L->getParentLoop())
    if ((HolderReport = L->getOptReport()))
      Holder = L;
  if (!Holder)
    if (HLRegion *R = Parent->getParentRegion())
      if ((HolderReport = R->getOptReport()))
        Holder = R;
  if (Holder && Inserter.tryInsertionUsingAncestor(HolderReport))
    return;

  // The nearest report before (after) the position in lexical order, at
  // most up to the holder's level.
  auto Nearest = [&](bool Backward) {
    OptReport Found;
    HLNode *P = Parent;
    iterator It = Pos;
    while (P) {
      HLNodeList &List = *getChildList(P);
      ReportWalk W(Backward);
      auto *L = dyn_cast<HLLoop>(P);
      if (Backward) {
        iterator B = List.begin();
        // A position in the body or postexit looks back only to the body.
        if (L && It != List.begin()) {
          bool InPreheader = false;
          for (iterator I = L->pre_begin(); I != L->pre_end(); ++I)
            if (I == It)
              InPreheader = true;
          if (!InPreheader && It != L->ChildBegin)
            B = L->ChildBegin;
          else if (!InPreheader)
            B = It;
        }
        W.push(B, It);
      } else {
        // Looking forward from the preheader or body stops at PostexitBegin; only a position in
        // the postexit looks on to the end of the list.
        iterator E = List.end();
        if (L) {
          bool InPostexit = false;
          for (iterator I = L->post_begin(); I != L->post_end(); ++I)
            if (I == It)
              InPostexit = true;
          if (!InPostexit)
            E = It == L->PostexitBegin ? It : iterator(L->PostexitBegin);
        }
        W.push(It, E);
      }
      // Returning 1 enters the body of a loop without a report, so a report further inside can
      // still serve as the neighbour.
      W.run([&](HLLoop *Loop) {
        if ((Found = Loop->getOptReport()))
          return 2u;
        return 1u;
      });
      if (Found || P == Holder || isa<HLRegion>(P))
        break;
      // Continues one level out, next to the container just searched: before it when looking back,
      // after it when looking forward.
      It = iterator(P);
      if (!Backward)
        ++It;
      P = P->getParent();
    }
    return Found;
  };
  if (OptReport Pred = Nearest(true))
    if (Inserter.tryInsertionUsingPredReport(Pred))
      return;
  if (OptReport Succ = Nearest(false))
    if (Inserter.tryInsertionUsingSuccReport(Succ))
      return;
  Inserter.insert();
}

// Runs while the node that the marker replaces is still in the tree, and records where that
// subtree's reports hang: the common parent, the sibling before the first and the sibling after
// the last. A leaf holds no loops and leaves the saved state as it is.
void HLNodeUtils::saveMarkerOptReportPlacementInfo(HLNode *N) {
  if (!getChildList(N))
    return;
  SmallVector<OptReport, 4> Reports;
  collectOptReports(N, {}, {}, Reports);
  if (Reports.empty())
    return;
  OptReport First = Reports.front(), Last = Reports.back();
  OptReport P1 = First.parent(), P2 = Last.parent();
  // When the first and last report have different parents, their deepest common ancestor is the
  // place below which both fit.
  SavedAncestorReport = P1 == P2 ? P1 : First.deepestCommonAncestor(Last);
  SavedPredReport = P1 ? P1.childBefore(First) : OptReport();
  SavedSuccReport = P2 ? P2.childAfter(Last) : OptReport();
}

// Tries the saved ancestor, then the predecessor, then the successor. The live tree is not
// searched, since the positions were recorded before the original subtree left it.
void HLNodeUtils::moveMarkerOptReports(ArrayRef<OptReport> Reports) {
  if (Reports.empty())
    return;
  OptReport::TreeInserter Inserter(Reports);
  if (SavedAncestorReport && Inserter.tryInsertionUsingAncestor(SavedAncestorReport))
    return;
  if (SavedPredReport && Inserter.tryInsertionUsingPredReport(SavedPredReport))
    return;
  if (SavedSuccReport && Inserter.tryInsertionUsingSuccReport(SavedSuccReport))
    return;
  Inserter.insert();
}

void HLNodeUtils::clearMarkerPlacement() {
  MarkerPlacementSaved = false;
  SavedAncestorReport = SavedPredReport = SavedSuccReport = nullptr;
}

// For a loop this is the start of the body, not of the child list, so preheader nodes stay ahead
// of what is inserted here.
static HLNodeList::iterator regionOrLoopBegin(HLNode *N) {
  if (auto *R = dyn_cast<HLRegion>(N))
    return R->getChildren().begin();
  return cast<HLLoop>(N)->child_begin();
}
static HLNodeList::iterator regionOrLoopEnd(HLNode *N) {
  if (auto *R = dyn_cast<HLRegion>(N))
    return R->getChildren().end();
  return cast<HLLoop>(N)->child_end();
}

// The new node joins the range of Pos. If Pos starts a range, its separators move to the new node,
// which becomes the first one there.
void HLNodeUtils::insertBefore(HLNode *Pos, HLNode *N) {
  insertImpl(Pos->Parent, iterator(Pos), nullptr, N, true, true, -1);
}
void HLNodeUtils::insertBefore(HLNode *Pos, HLNodeList *L) {
  insertImpl(Pos->Parent, iterator(Pos), L, nullptr, true, true, -1);
}
// Separators stay put, so the new node joins the range of Pos even when the next position begins
// another one: after the last then child it is still a then child.
void HLNodeUtils::insertAfter(HLNode *Pos, HLNode *N) {
  insertImpl(Pos->Parent, std::next(iterator(Pos)), nullptr, N, false, false, -1);
}
void HLNodeUtils::insertAfter(HLNode *Pos, HLNodeList *L) {
  insertImpl(Pos->Parent, std::next(iterator(Pos)), L, nullptr, false, false, -1);
}
void HLNodeUtils::insertAsFirstChild(HLRegion *Reg, HLNode *N) {
  insertImpl(Reg, Reg->getChildren().begin(), nullptr, N, false, false, -1);
}
void HLNodeUtils::insertAsLastChild(HLRegion *Reg, HLNode *N) {
  insertImpl(Reg, Reg->getChildren().end(), nullptr, N, false, false, -1);
}
// Moves ChildBegin to the new node but leaves PostexitBegin alone, so the node lands in the body
// even if body and postexit are both empty.
void HLNodeUtils::insertAsFirstChild(HLNode *Loop, HLNode *N) {
  insertImpl(Loop, regionOrLoopBegin(Loop), nullptr, N, true, false, -1);
}
void HLNodeUtils::insertAsLastChild(HLNode *Loop, HLNode *N) {
  insertImpl(Loop, regionOrLoopEnd(Loop), nullptr, N, true, false, -1);
}
void HLNodeUtils::insertAsFirstChildren(HLNode *Loop, HLNodeList *L) {
  insertImpl(Loop, regionOrLoopBegin(Loop), L, nullptr, true, false, -1);
}
void HLNodeUtils::insertAsLastChildren(HLNode *Loop, HLNodeList *L) {
  insertImpl(Loop, regionOrLoopEnd(Loop), L, nullptr, true, false, -1);
}
// Inserts in front of ChildBegin without moving it, which is what makes the node part of the
// preheader.
void HLNodeUtils::insertAsLastPreheaderNode(HLLoop *Loop, HLNode *N) {
  insertImpl(Loop, Loop->ChildBegin, nullptr, N, false, false, -1);
}
void HLNodeUtils::insertAsLastPreheaderNodes(HLLoop *Loop, HLNodeList *L) {
  insertImpl(Loop, Loop->ChildBegin, L, nullptr, false, false, -1);
}
// Both separators may move. With an empty body ChildBegin equals PostexitBegin and has to follow
// it, or the node would be counted as body.
void HLNodeUtils::insertAsFirstPostexitNode(HLLoop *Loop, HLNode *N) {
  insertImpl(Loop, Loop->PostexitBegin, nullptr, N, true, true, -1);
}
void HLNodeUtils::insertAsFirstPostexitNodes(HLLoop *Loop, HLNodeList *L) {
  insertImpl(Loop, Loop->PostexitBegin, L, nullptr, true, true, -1);
}
// With an empty postexit, PostexitBegin equals the list's end and moves to the new node; otherwise
// no separator sits at this position.
void HLNodeUtils::insertAsLastPostexitNode(HLLoop *Loop, HLNode *N) {
  insertImpl(Loop, Loop->post_end(), nullptr, N, true, true, -1);
}
void HLNodeUtils::insertAsLastPostexitNodes(HLLoop *Loop, HLNodeList *L) {
  insertImpl(Loop, Loop->post_end(), L, nullptr, true, true, -1);
}
// Passing !IsThen as UpdateSeparator settles the shared position ElseBegin: it stays behind a new
// then child and moves to a new first else child.
void HLNodeUtils::insertAsFirstChild(HLIf *If, HLNode *N, bool IsThen) {
  insertImpl(If, IsThen ? If->then_begin() : If->else_begin(), nullptr, N, !IsThen, false, -1);
}
void HLNodeUtils::insertAsFirstChildren(HLIf *If, HLNodeList *L, bool IsThen) {
  insertImpl(If, IsThen ? If->then_begin() : If->else_begin(), L, nullptr, !IsThen, false, -1);
}
void HLNodeUtils::insertAsLastChild(HLIf *If, HLNode *N, bool IsThen) {
  insertImpl(If, IsThen ? If->then_end() : If->else_end(), nullptr, N, !IsThen, false, -1);
}
void HLNodeUtils::insertAsLastChildren(HLIf *If, HLNodeList *L, bool IsThen) {
  insertImpl(If, IsThen ? If->then_end() : If->else_end(), L, nullptr, !IsThen, false, -1);
}
// CaseNum counts from 1, and 0 selects the default. The number is passed on so that insertImpl()
// can place the node correctly when neighbouring cases are empty.
void HLNodeUtils::insertAsFirstChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum) {
  insertImpl(Switch, Switch->case_child_begin(CaseNum), nullptr, N, true, false, int(CaseNum));
}
void HLNodeUtils::insertAsLastChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum) {
  insertImpl(Switch, Switch->case_child_end(CaseNum), nullptr, N, true, false, int(CaseNum));
}
void HLNodeUtils::insertAsFirstDefaultChild(HLSwitch *Switch, HLNode *N) {
  insertAsFirstChild(Switch, N, 0);
}
void HLNodeUtils::insertAsLastDefaultChild(HLSwitch *Switch, HLNode *N) {
  insertAsLastChild(Switch, N, 0);
}

// Unlinks [First, Last), siblings under one parent, and appends them to Dest, leaves them
// detached, or destroys them when Erase is set without Dest. Top-sort numbers are left as they
// are: the remaining nodes keep their order with a wider gap, and the ancestors' maxima stay valid
// as upper bounds.
void HLNodeUtils::removeImpl(iterator First, iterator Last, HLNodeList *Dest, bool Erase) {
  if (First == Last)
    return;
  HLNode *Parent = First->Parent;
  assert(Parent && "removing a node that has no parent");
  HLNodeList &List = *getChildList(Parent);
  HLLoop *Enclosing = First->getParentLoop();
  // Asked before unlinking, because afterwards the range is no longer there to search.
  bool HadLoop = Enclosing && containsLoop(Parent, First, Last);

  // A separator that designates a removed node now designates the position
  // after the range.
  SmallPtrSet<const HLNode *, 8> Removed;
  for (iterator It = First; It != Last; ++It)
    Removed.insert(&*It);
  auto Fix = [&](iterator &Sep) {
    // The end position is tested first, as it designates no node and must not be dereferenced. If
    // the whole else branch is removed, ElseBegin becomes Last, the list's end, and the branch is
    // empty.
    if (Sep != List.end() && Removed.contains(&*Sep))
      Sep = Last;
  };
  if (auto *L = dyn_cast<HLLoop>(Parent)) {
    Fix(L->ChildBegin);
    Fix(L->PostexitBegin);
  } else if (auto *If = dyn_cast<HLIf>(Parent)) {
    Fix(If->ElseBegin);
  } else if (auto *S = dyn_cast<HLSwitch>(Parent)) {
    for (iterator &B : S->CaseBegins)
      Fix(B);
    Fix(S->DefaultCaseBegin);
  }

  if (Dest) {
    for (iterator It = First; It != Last; ++It)
      It->Parent = nullptr;
    Dest->splice(Dest->end(), List, First, Last);
  } else {
    for (iterator It = First; It != Last;) {
      // The iterator moves on before the node is unlinked or deleted. Parent is cleared ahead of
      // destroy(), which asserts a detached node.
      HLNode *N = &*It++;
      List.remove(*N);
      N->Parent = nullptr;
      if (Erase)
        destroy(N);
    }
  }

  // The loop becomes innermost again only if the removed range held a loop and no other loop is
  // left in its body.
  if (HadLoop && !containsLoop(Enclosing, Enclosing->child_begin(), Enclosing->child_end()))
    Enclosing->IsInnermost = true;
}

// The node stays registered and may be inserted again; erase() is the variant that deletes it.
void HLNodeUtils::remove(HLNode *N, bool RemoveReports) {
  remove(iterator(N), std::next(iterator(N)), RemoveReports);
}
// Here Last is the final node to remove, whereas the iterator form below excludes its Last.
void HLNodeUtils::remove(HLNode *First, HLNode *Last, bool RemoveReports) {
  remove(iterator(First), std::next(iterator(Last)), RemoveReports);
}
void HLNodeUtils::remove(iterator First, iterator Last, bool RemoveReports) {
  // Reports are collected while the nodes are still linked; removing each one deeply takes the
  // reports below it along.
  if (RemoveReports && First != Last && treeFormReportsOn()) {
    SmallVector<OptReport, 4> Reports;
    collectOptReports(nullptr, First, Last, Reports);
    for (OptReport R : Reports)
      R.removeDeep();
  }
  removeImpl(First, Last, nullptr, false);
}
void HLNodeUtils::remove(HLNodeList *Dest, HLNode *First, HLNode *Last) {
  removeImpl(iterator(First), std::next(iterator(Last)), Dest, false);
}
void HLNodeUtils::remove(HLNodeList *Dest, iterator First, iterator Last) {
  removeImpl(First, Last, Dest, false);
}
// Deletes the node, so pointers to it are dead afterwards. Its children are only detached and
// remain registered.
void HLNodeUtils::erase(HLNode *N) {
  removeImpl(iterator(N), std::next(iterator(N)), nullptr, true);
}

// The range passes through a temporary list, so the insertion sees the tree without the moved
// nodes and handles their separators, levels and numbers like any other insertion.
void HLNodeUtils::moveImpl(iterator First, iterator Last,
                           function_ref<void(HLNodeList *)> Insert) {
  HLNodeList Tmp;
  removeImpl(First, Last, &Tmp, false);
  Insert(&Tmp);
}

// A move's position is taken after the removal (inside the insertion
// callback): the position may have been a separator that designated a moved
// node.
void HLNodeUtils::moveBefore(HLNode *Pos, HLNode *N) {
  moveBefore(Pos, iterator(N), std::next(iterator(N)));
}
// Pos must lie outside the moved range, since its Parent is read after the removal and would be
// null otherwise.
void HLNodeUtils::moveBefore(HLNode *Pos, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertBefore(Pos, Tmp); });
}
void HLNodeUtils::moveAfter(HLNode *Pos, HLNode *N) {
  moveAfter(Pos, iterator(N), std::next(iterator(N)));
}
void HLNodeUtils::moveAfter(HLNode *Pos, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAfter(Pos, Tmp); });
}
void HLNodeUtils::moveAsFirstChild(HLNode *Loop, HLNode *N) {
  moveAsFirstChildren(Loop, iterator(N), std::next(iterator(N)));
}
void HLNodeUtils::moveAsLastChild(HLNode *Loop, HLNode *N) {
  moveAsLastChildren(Loop, iterator(N), std::next(iterator(N)));
}
void HLNodeUtils::moveAsFirstChildren(HLNode *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsFirstChildren(Loop, Tmp); });
}
void HLNodeUtils::moveAsLastChildren(HLNode *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsLastChildren(Loop, Tmp); });
}
void HLNodeUtils::moveAsFirstChild(HLIf *If, HLNode *N, bool IsThen) {
  moveAsFirstChildren(If, iterator(N), std::next(iterator(N)), IsThen);
}
void HLNodeUtils::moveAsLastChild(HLIf *If, HLNode *N, bool IsThen) {
  moveAsLastChildren(If, iterator(N), std::next(iterator(N)), IsThen);
}
void HLNodeUtils::moveAsFirstChildren(HLIf *If, iterator First, iterator Last, bool IsThen) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsFirstChildren(If, Tmp, IsThen); });
}
void HLNodeUtils::moveAsLastChildren(HLIf *If, iterator First, iterator Last, bool IsThen) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsLastChildren(If, Tmp, IsThen); });
}
void HLNodeUtils::moveAsFirstThenChildren(HLIf *If, iterator First, iterator Last) {
  moveAsFirstChildren(If, First, Last, true);
}
// Calls insertImpl() directly to pass a list with case number 0, so all separators at the
// default's position move and the nodes land in the default.
void HLNodeUtils::moveAsLastDefaultChild(HLSwitch *Switch, HLNode *N) {
  moveImpl(iterator(N), std::next(iterator(N)), [&](HLNodeList *Tmp) {
    insertImpl(Switch, Switch->case_child_end(0), Tmp, nullptr, true, false, 0);
  });
}
void HLNodeUtils::moveAsLastPreheaderNode(HLLoop *Loop, HLNode *N) {
  moveAsLastPreheaderNodes(Loop, iterator(N), std::next(iterator(N)));
}
void HLNodeUtils::moveAsLastPreheaderNodes(HLLoop *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsLastPreheaderNodes(Loop, Tmp); });
}
// With an empty preheader pre_begin() coincides with ChildBegin; leaving that separator in place
// makes the moved nodes the preheader.
void HLNodeUtils::moveAsFirstPreheaderNodes(HLLoop *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) {
    insertImpl(Loop, Loop->pre_begin(), Tmp, nullptr, false, false, -1);
  });
}
void HLNodeUtils::moveAsFirstPostexitNode(HLLoop *Loop, HLNode *N) {
  moveAsFirstPostexitNodes(Loop, iterator(N), std::next(iterator(N)));
}
void HLNodeUtils::moveAsFirstPostexitNodes(HLLoop *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsFirstPostexitNodes(Loop, Tmp); });
}
void HLNodeUtils::moveAsLastPostexitNodes(HLLoop *Loop, iterator First, iterator Last) {
  moveImpl(First, Last, [&](HLNodeList *Tmp) { insertAsLastPostexitNodes(Loop, Tmp); });
}

//===----------------------------------------------------------------------===//
// Replacement and cloning
//===----------------------------------------------------------------------===//

void HLNodeUtils::replace(HLNode *Old, HLNode *New, bool RemoveReports) {
  assert(Old->Parent && "replacing a detached node");
  if (treeFormReportsOn()) {
    // Must happen while Old is still attached, since its reports and their siblings are read from
    // the present tree. When Old is the marker, the flag tells insertImpl() to use the positions
    // saved earlier.
    if (New == MarkerNode)
      saveMarkerOptReportPlacementInfo(Old);
    MarkerPlacementSaved = Old == MarkerNode;
  }
  // In a numbered region Old is removed first, so its numbers are free for New. A neighbour from
  // the same range then marks the place, which keeps New in the right range.
  bool Numbered = Old->TopSortNum != 0 && Old->isAttached();
  if (Numbered) {
    if (HLNode *Next = Old->getNextNode()) {
      remove(Old, RemoveReports);
      insertBefore(Next, New);
      return;
    }
    if (HLNode *Prev = Old->getPrevNode()) {
      remove(Old, RemoveReports);
      insertAfter(Prev, New);
      return;
    }
  }
  // Without a neighbour in its range, Old is the only clue to which range New belongs, so New goes
  // in before Old leaves. An unnumbered tree takes this path too, as it has no numbers to reuse.
  insertBefore(Old, New);
  remove(Old, RemoveReports);
}

void HLNodeUtils::replace(HLNode *Old, iterator First, iterator Last, bool RemoveReports) {
  if (treeFormReportsOn() && Old == MarkerNode)
    MarkerPlacementSaved = true;
  HLNodeList Tmp;
  // A node without a parent is taken to belong to a free-standing list, for which removeImpl()
  // cannot be used because it looks up the parent's child list.
  if (First != Last) {
    if (First->Parent)
      removeImpl(First, Last, &Tmp, false);
    else
      // A free-standing list: splicing out of a simple_ilist links the nodes
      // alone and never reads the source list.
      Tmp.splice(Tmp.end(), Tmp, First, Last);
  }
  // An empty range makes the insertion a no-op, and the call then just removes Old.
  insertBefore(Old, &Tmp);
  remove(Old, RemoveReports);
}

// Puts the children [First, Last) in the place of their container and returns the range they
// occupy there, or an empty range at that place if there were none. The container is detached, not
// deleted, and keeps its other children, such as the branch that was not chosen.
std::pair<HLNodeUtils::iterator, HLNodeUtils::iterator>
HLNodeUtils::replaceBodyImpl(HLNode *Container, iterator First, iterator Last) {
  HLNodeList Body;
  removeImpl(First, Last, &Body, false);
  bool Empty = Body.empty();
  // The end nodes are remembered now because inserting Body empties the list, while the node
  // addresses stay valid for building the result.
  HLNode *BodyFirst = Empty ? nullptr : &Body.front();
  HLNode *BodyLast = Empty ? nullptr : &Body.back();
  HLNode *Parent = Container->Parent;
  iterator After;
  bool Numbered = Container->TopSortNum != 0 && Container->isAttached();
  // Follows replace(): in a numbered tree the container leaves first and a sibling of its range
  // marks the place; otherwise the body goes in next to the container before that is removed.
  HLNode *Next = Numbered ? Container->getNextNode() : nullptr;
  HLNode *Prev = Numbered && !Next ? Container->getPrevNode() : nullptr;
  if (Next) {
    remove(Container);
    insertBefore(Next, &Body);
    After = iterator(Next);
  } else if (Prev) {
    remove(Container);
    insertAfter(Prev, &Body);
    After = Empty ? std::next(iterator(Prev)) : std::next(iterator(BodyLast));
  } else {
    insertAfter(Container, &Body);
    After = Empty ? std::next(iterator(Container)) : std::next(iterator(BodyLast));
    remove(Container);
  }
  if (Empty)
    return {After, After};
  (void)Parent;
  return {iterator(BodyFirst), std::next(iterator(BodyLast))};
}

std::pair<HLNodeUtils::iterator, HLNodeUtils::iterator>
HLNodeUtils::replaceNodeWithBody(HLIf *If, bool ThenBody) {
  return ThenBody ? replaceBodyImpl(If, If->then_begin(), If->then_end())
                  : replaceBodyImpl(If, If->else_begin(), If->else_end());
}

std::pair<HLNodeUtils::iterator, HLNodeUtils::iterator>
HLNodeUtils::replaceNodeWithBody(HLSwitch *Switch, unsigned CaseNum) {
  // CaseNum 0 selects the default's nodes.
  return replaceBodyImpl(Switch, Switch->case_child_begin(CaseNum),
                         Switch->case_child_end(CaseNum));
}

// One label is created on first use and reused after that; destroy() and reset() clear the
// pointer, after which a new one is made.
HLNode *HLNodeUtils::getOrCreateMarkerNode() {
  if (!MarkerNode)
    MarkerNode = createHLLabel("marker");
  return MarkerNode;
}

// Copies the siblings First to Last, both included, to the end of Dest; a null Last means First
// alone. Last must be reachable from First, since the loop tests for it only after copying a node.
void HLNodeUtils::cloneSequenceImpl(HLNodeList *Dest, const HLNode *First, const HLNode *Last,
                                    HLNodeMapper *Mapper) {
  HLGotoList Gotos;
  HLLabelMap Labels;
  const HLNode *End = Last ? Last : First;
  for (auto It = HLNodeList::const_iterator(First);; ++It) {
    Dest->push_back(*HLNode::cloneBaseImpl(&*It, &Gotos, &Labels, Mapper));
    if (&*It == End)
      break;
  }
  // A second pass is needed because a goto may come before its label. Copied gotos whose label was
  // copied too now jump to the copy, and their block pointers, which describe the original jump,
  // are cleared. A label outside the sequence is not in the map, so such a goto goes on targeting
  // the original.
  for (HLGoto *G : Gotos) {
    auto L = Labels.find(G->getTargetLabel());
    if (L == Labels.end())
      continue;
    G->setTargetLabel(L->second);
    G->setSrcBBlock(nullptr);
    G->setTargetBBlock(nullptr);
  }
}

/// A copy of `N` without children.
static HLNode *shallowCopy(const HLNode *N, HLGotoList *GotoList, HLLabelMap *LabelMap) {
  switch (N->getHLNodeID()) {
  case HLNode::HLLoopVal:
    return cast<HLLoop>(N)->cloneEmpty();
  case HLNode::HLIfVal:
    return cast<HLIf>(N)->cloneEmpty();
  case HLNode::HLSwitchVal:
    return cast<HLSwitch>(N)->cloneEmpty();
  case HLNode::HLRegionVal:
    llvm_unreachable("regions are never cloned");
  default:
    // No mapper is passed because cloneTree() reports each child's pair itself.
    return N->cloneImpl(GotoList, LabelMap, nullptr);
  }
}

/// The child ranges of a container in lexical order of their lists.
static SmallVector<std::pair<HLNodeList::iterator, HLNodeList::iterator>, 4>
childRanges(HLNode *C) {
  // cloneTree() depends on this order: body and postexit have index 1 and 2, else has index 1,
  // case K has index K - 1, and the default comes last.
  SmallVector<std::pair<HLNodeList::iterator, HLNodeList::iterator>, 4> R;
  if (auto *L = dyn_cast<HLLoop>(C)) {
    R.push_back({L->pre_begin(), L->pre_end()});
    R.push_back({L->child_begin(), L->child_end()});
    R.push_back({L->post_begin(), L->post_end()});
  } else if (auto *If = dyn_cast<HLIf>(C)) {
    R.push_back({If->then_begin(), If->then_end()});
    R.push_back({If->else_begin(), If->else_end()});
  } else if (auto *S = dyn_cast<HLSwitch>(C)) {
    for (unsigned K = 1; K <= S->getNumCases(); ++K)
      R.push_back({S->case_child_begin(K), S->case_child_end(K)});
    R.push_back({S->case_child_begin(0), S->case_child_end(0)});
  }
  return R;
}

// Root must be a container, as its child list is used unchecked. A worklist replaces recursion, so
// deep trees do not use up the call stack. Copies get links and separators only; nesting levels
// and top-sort numbers follow when the clone is inserted.
HLNode *HLNodeUtils::cloneTree(const HLNode *Root, HLGotoList *GotoList, HLLabelMap *LabelMap,
                               HLNodeMapper *Mapper) {
  HLNode *RootClone = shallowCopy(Root, GotoList, LabelMap);
  SmallVector<std::pair<HLNode *, HLNode *>, 32> Work{{const_cast<HLNode *>(Root), RootClone}};
  while (!Work.empty()) {
    auto [Orig, Clone] = Work.pop_back_val();
    HLNodeList &List = *getChildList(Clone);
    SmallVector<iterator, 4> Firsts;
    for (auto [It, End] : childRanges(Orig)) {
      // The end position serves as the sign that a range has copied no node yet.
      iterator First = List.end();
      for (; It != End; ++It) {
        HLNode *C = shallowCopy(&*It, GotoList, LabelMap);
        C->Parent = Clone;
        List.push_back(*C);
        if (First == List.end())
          First = iterator(C);
        if (Mapper)
          Mapper->map(&*It, C);
        if (C->isContainer())
          Work.push_back({&*It, C});
      }
      Firsts.push_back(First);
    }
    // An empty range begins where the next non-empty one does.
    for (unsigned I = Firsts.size(); I-- > 1;)
      if (Firsts[I - 1] == List.end())
        Firsts[I - 1] = Firsts[I];
    if (auto *L = dyn_cast<HLLoop>(Clone)) {
      L->ChildBegin = Firsts[1];
      L->PostexitBegin = Firsts[2];
    } else if (auto *If = dyn_cast<HLIf>(Clone)) {
      If->ElseBegin = Firsts[1];
    } else if (auto *S = dyn_cast<HLSwitch>(Clone)) {
      for (unsigned K = 0; K < S->getNumCases(); ++K)
        S->CaseBegins[K] = Firsts[K];
      S->DefaultCaseBegin = Firsts.back();
    }
  }
  return RootClone;
}

/// Whether `Child`, a child of `L`, lies in its body.
static bool isBodyChild(HLLoop *L, const HLNode *Child) {
  return !L->isPreheaderOrPostexitNode(Child);
}

// Adds to Loop's live-outs each temp that is live into the source loop, is not live out of it, and
// is assigned in its body. Without SourceLoop, Loop serves as its own source.
void HLNodeUtils::addCloningInducedLiveouts(HLLoop *Loop, const HLLoop *SourceLoop) {
  auto *Src = const_cast<HLLoop *>(SourceLoop ? SourceLoop : Loop);
  // Filled completely before the walk, since live-outs are added during it and Loop may be the
  // source itself. The binary search below needs ascending symbases, so live_in() has to deliver
  // them in that order.
  SmallVector<unsigned, 8> Candidates;
  for (unsigned S : Src->live_in())
    if (!Src->isLiveOut(S))
      Candidates.push_back(S);
  if (Candidates.empty())
    return;
  walkRange(Src, Src->child_begin(), Src->child_end(), [&](HLNode *N) {
    if (auto *I = dyn_cast<HLInst>(N))
      if (const RegDDRef *L = I->getLvalDDRef(); L && L->isTerminalRef())
        if (std::binary_search(Candidates.begin(), Candidates.end(), L->getSymbase()))
          Loop->addLiveOutTemp(L->getSymbase());
    return true;
  });
}

// Recounts the exits of each loop in N's subtree, N included. Every loop starts at 1 for its
// normal exit and gains one for each goto in its body that leaves it. Needs valid top-sort
// numbers.
void HLNodeUtils::updateNumLoopExits(HLNode *N) {
  HLNodeList *Own = N->Parent ? getChildList(N->Parent) : nullptr;
  SmallVector<HLGoto *, 16> Gotos;
  auto Collect = [&](HLNode *X) {
    if (auto *L = dyn_cast<HLLoop>(X))
      L->NumExits = 1;
    else if (auto *G = dyn_cast<HLGoto>(X))
      Gotos.push_back(G);
    return true;
  };
  if (Own) {
    walkRange(N->Parent, iterator(N), std::next(iterator(N)), Collect);
  } else {
    // A detached node is in no list that could be walked, so it is visited by hand before its
    // children.
    Collect(N);
    if (HLNodeList *L = getChildList(N))
      walkRange(N, L->begin(), L->end(), Collect);
  }
  for (HLGoto *G : Gotos) {
    // Loops whose body holds the goto, innermost first, up to N.
    const HLNode *Child = G;
    // One goto can leave several loops. If its label follows both loops of a nest, each of them
    // gains an exit; if the label lies in the outer body after the inner loop, only the inner one
    // does. A goto without a label leaves every loop up to N.
    for (HLNode *P = G->Parent; P; Child = P, P = P->Parent) {
      auto *L = dyn_cast<HLLoop>(P);
      if (L && isBodyChild(L, Child)) {
        // A label inside the loop's own numbers keeps the goto in the loop;
        // one before the loop (its preheader or earlier) is left too.
        HLLabel *T = G->getTargetLabel();
        // Once a loop contains the target, the loops around it contain it too, so the climb can
        // end.
        if (T && T->TopSortNum > L->TopSortNum && T->TopSortNum <= L->MaxTopSortNum)
          break;
        ++L->NumExits;
      }
      if (P == N)
        break;
    }
  }
}

MDNode *HLNodeUtils::swapProfMetadata(LLVMContext &Ctx, MDNode *Prof) {
  // The weights are taken from the end, so an operand between tag and weights is dropped. Weights
  // 10 and 90 come back as 90 and 10 in a new three-operand node.
  unsigned N = Prof->getNumOperands();
  assert(N >= 3 && "branch weights need two weights to swap");
  Metadata *Ops[] = {Prof->getOperand(0), Prof->getOperand(N - 1), Prof->getOperand(N - 2)};
  return MDNode::get(Ctx, Ops);
}

//===----------------------------------------------------------------------===//
// Clean-up
//===----------------------------------------------------------------------===//

HIRAnalysisBase::~HIRAnalysisBase() = default;
HIRAnalysisProvider::~HIRAnalysisProvider() = default;

// Has to run before N is unlinked, as it reads N's parents. N may have been recorded itself when
// something inside it was removed; it is taken out so that only places still in the tree are
// invalidated later.
void HLNodeUtils::notifyWillRemoveNode(HLNode *N, ChangedPlaces &Changed) {
  Changed.remove(N);
  if (HLLoop *L = N->getParentLoop())
    Changed.insert(L);
  else if (HLRegion *R = N->getParentRegion())
    Changed.insert(R);
}

// Returns true only if N was removed. The enclosing place is recorded each time before unlinking,
// and a removed node is detached, not deleted.
bool HLNodeUtils::removeIfEmpty(HLNode *N, ChangedPlaces &Changed) {
  if (auto *If = dyn_cast<HLIf>(N)) {
    if (If->hasThenChildren())
      return false;
    if (If->hasElseChildren()) {
      // With one predicate the else nodes become the then nodes under the
      // inverted predicate; with several the if stays as it is.
      if (If->getNumPredicates() == 1) {
        // Moving the else nodes without inverting the predicate would run them under the opposite
        // condition, so the two steps belong together.
        moveAsFirstThenChildren(If, If->else_begin(), If->else_end());
        If->invertPredicate(If->pred_begin());
      }
      return false;
    }
    notifyWillRemoveNode(If, Changed);
    remove(If);
    return true;
  }
  if (auto *L = dyn_cast<HLLoop>(N)) {
    if (L->hasChildren())
      return false;
    notifyWillRemoveNode(L, Changed);
    // The zero-trip test guards the preheader and postexit too: extracting
    // them puts the test around them first.
    L->extractPreheader();
    L->extractPostexit();
    remove(L);
    return true;
  }
  if (auto *S = dyn_cast<HLSwitch>(N)) {
    if (!S->getChildList().empty())
      return false;
    notifyWillRemoveNode(S, Changed);
    remove(S);
    return true;
  }
  return false;
}

bool HLNodeUtils::removeEmptyNodesRange(iterator First, iterator Last, bool RemoveEmptyParents) {
  if (First == Last)
    return false;
  // Read before the loop below, because First may be among the nodes removed and lose its parent.
  HLNode *Parent = First->Parent;
  // Reverse pre-order puts every container after its descendants.
  std::vector<HLNode *> Containers;
  // Candidates are gathered first and removed afterwards, so that removals do not disturb the
  // walk.
  walkRange(Parent, First, Last, [&](HLNode *N) {
    if (isa<HLLoop, HLIf, HLSwitch>(N))
      Containers.push_back(N);
    return true;
  });
  bool Changed = false;
  ChangedPlaces Places;
  // Descendants are handled first, so an if that holds nothing but an empty loop is empty itself
  // by the time its turn comes. Nodes detached along the way are skipped.
  for (HLNode *N : reverse(Containers))
    if (N->Parent)
      Changed |= removeIfEmpty(N, Places);
  finishRemovalWalk(Parent, RemoveEmptyParents, Changed, Places);
  // Reports removals only; an if whose else nodes became its then nodes does not count.
  return Changed;
}

void HLNodeUtils::finishRemovalWalk(HLNode *Parent, bool RemoveEmptyParents, bool Changed,
                                    ChangedPlaces &Places) {
  if (RemoveEmptyParents && Changed)
    for (HLNode *P = Parent; P && !isa<HLRegion>(P);) {
      // Fetched before the removal, which clears P's parent link. The climb ends at the first
      // ancestor that is not empty, at the region, or at a detached root.
      HLNode *Up = P->Parent;
      if (!Up || !removeIfEmpty(P, Places))
        break;
      P = Up;
    }
  // Invalidation waits until all removals are done, so each affected loop or region is handled
  // once, in its final shape.
  for (HLNode *P : Places) {
    if (auto *L = dyn_cast<HLLoop>(P))
      HIRInvalidationUtils::invalidateBody(L);
    else
      HIRInvalidationUtils::invalidateNonLoopRegion(cast<HLRegion>(P));
  }
}

bool HLNodeUtils::removeEmptyNodes(HLNode *N, bool RemoveEmptyParents) {
  if (N->Parent)
    return removeEmptyNodesRange(iterator(N), std::next(iterator(N)), RemoveEmptyParents);
  // A root: its children, then the root itself is no one's to remove.
  HLNodeList *L = getChildList(N);
  return L && !L->empty() &&
         removeEmptyNodesRange(L->begin(), L->end(), RemoveEmptyParents);
}

HLNode *HLNodeUtils::getLexicalControlFlowSuccessor(HLNode *N) {
  for (HLNode *P = N->Parent; P; N = P, P = P->Parent) {
    HLNodeList &List = *getChildList(P);
    auto Next = std::next(iterator(N));
    if (isa<HLRegion>(P)) {
      if (Next != List.end())
        return &*Next;
      continue;
    }
    if (auto *L = dyn_cast<HLLoop>(P)) {
      if (Next != List.end())
        return &*Next;
      // After the body the back edge follows.
      if (L->isPreheaderOrPostexitNode(N))
        continue;
      return nullptr;
    }
    // The end of a branch or case does not fall into the next range of the list: control goes on
    // after the whole if or switch, so the search continues from that container.
    if (Next == List.end() || isRangeSeparator(P, Next))
      continue;
    return &*Next;
  }
  return nullptr;
}

void HLNodeUtils::eliminateRedundantGotos(
    const SmallVectorImpl<HLGoto *> &Gotos,
    std::set<HLLabel *, LabelNumberCompareLess> &RequiredLabels) {
  // Surviving gotos add their labels to RequiredLabels; deleted ones do not. The vector is left
  // unchanged, so after the call it can hold pointers to deleted gotos.
  for (HLGoto *G : Gotos) {
    HLRegion *Reg = G->getParentRegion();
    if (!Reg) {
      // A goto outside a region is dropped at once. Inside a detached subtree it must be unlinked
      // by erase(), while a lone one can be destroyed directly.
      if (G->Parent)
        erase(G);
      else
        destroy(G);
      continue;
    }
    HLLabel *Target = G->getTargetLabel();
    HLNode *S = getLexicalControlFlowSuccessor(G);
    // Labels do nothing when control passes them, so they are skipped until the target or a real
    // node turns up.
    while (S && isa<HLLabel>(S) && S != Target)
      S = getLexicalControlFlowSuccessor(S);
    bool Redundant;
    if (!S) {
      // With nothing left in the region, control falls through to its successor block, so a goto
      // to just that block has no effect.
      Redundant = !Target && G->getTargetBBlock() &&
                  G->getTargetBBlock() == Reg->getIRRegion().getSuccBBlock();
    } else if (S == Target) {
      Redundant = true;
    } else if (auto *Other = dyn_cast<HLGoto>(S)) {
      // The next node is another goto with the same destination, a label or a block, so dropping
      // this one leads to the same place.
      Redundant = Target ? Other->getTargetLabel() == Target
                         : !Other->getTargetLabel() &&
                               Other->getTargetBBlock() == G->getTargetBBlock();
    } else {
      Redundant = false;
    }
    if (Redundant) {
      erase(G);
      continue;
    }
    if (Target)
      RequiredLabels.insert(Target);
  }
}

//===----------------------------------------------------------------------===//
// Common ancestors and conditions
//===----------------------------------------------------------------------===//

const HLLoop *HLNodeUtils::getLowestCommonAncestorLoop(const HLLoop *L1, const HLLoop *L2) {
  if (!L1 || !L2)
    return nullptr;
  if (L1 == L2)
    return L1;
  // Lifts the deeper loop to the other's level first; the two then climb in step and meet at the
  // common loop, if there is one. Relies on nesting levels as kept by updateNesting().
  while (L1 && L1->getNestingLevel() > L2->getNestingLevel())
    L1 = L1->getParentLoop();
  while (L2 && L1 && L2->getNestingLevel() > L1->getNestingLevel())
    L2 = L2->getParentLoop();
  while (L1 && L2 && L1 != L2) {
    L1 = L1->getParentLoop();
    L2 = L2->getParentLoop();
  }
  return L1 == L2 ? L1 : nullptr;
}

/// Walks up from `Start` to the first node whose range reaches `Num`.
static HLNode *climbToRange(const HLNode *Start, unsigned Num) {
  auto *N = const_cast<HLNode *>(Start);
  while (N && N->getMaxTopSortNum() < Num)
    N = N->getParent();
  return N;
}

HLNode *HLNodeUtils::getLexicalLowestCommonAncestor(const HLNode *A, const HLNode *B) {
  // Starting at the node with the smaller number means only the upper bound has to be checked on
  // the way up. If that node contains the other, it is the result itself.
  const HLNode *Start = A->getTopSortNum() < B->getTopSortNum() ? A : B;
  return climbToRange(Start, std::max(A->getTopSortNum(), B->getTopSortNum()));
}

HLNode *HLNodeUtils::getLexicalLowestCommonAncestorParent(const HLNode *A, const HLNode *B) {
  // Lexical parents are used, so a preheader or postexit node counts as a child of whatever
  // surrounds its loop. Both nodes must have a lexical parent, since the result is tested
  // unchecked.
  HLNode *PA = A->getLexicalParent(), *PB = B->getLexicalParent();
  if (isa<HLRegion>(PA))
    return PA;
  if (isa<HLRegion>(PB))
    return PB;
  HLNode *Start = PA->getTopSortNum() >= PB->getTopSortNum() ? PB : PA;
  return climbToRange(Start, std::max(PA->getTopSortNum(), PB->getTopSortNum()));
}

bool HLNodeUtils::validPreheaderPostexitNodes(iterator First, iterator Last) {
  return std::all_of(First, Last, [](const HLNode &N) { return isa<HLInst>(N); });
}

static bool equalRefs(const RegDDRef *A, const RegDDRef *B) {
  // Two absent operands are equal; an absent one never equals a present one.
  if (!A || !B)
    return A == B;
  return DDRefUtils::areEqual(A, B, false);
}

/// Predicates of two conditions, each with its operand source.
template <typename GetA, typename GetB>
static bool equalPredicateLists(ArrayRef<HLPredicate> PA, GetA OpA, ArrayRef<HLPredicate> PB,
                                GetB OpB) {
  // Compares position by position, so the same predicates in another order count as different. Two
  // empty lists are equal.
  if (PA.size() != PB.size())
    return false;
  for (unsigned I = 0, E = PA.size(); I != E; ++I)
    if (PA[I].Kind != PB[I].Kind || !equalRefs(OpA(I, true), OpB(I, true)) ||
        !equalRefs(OpA(I, false), OpB(I, false)))
      return false;
  return true;
}

static auto ifOperands(const HLIf *If) {
  return [If](unsigned I, bool IsLHS) {
    return If->getPredicateOperandDDRef(If->pred_begin() + I, IsLHS);
  };
}
static auto zttOperands(const HLLoop *L) {
  return [L](unsigned I, bool IsLHS) {
    return L->getZttPredicateOperandDDRef(L->getZtt()->pred_begin() + I, IsLHS);
  };
}
static ArrayRef<HLPredicate> zttPredicates(const HLLoop *L) {
  // A loop without a zero-trip test yields an empty list. Two such loops compare equal, and the
  // operand accessors, which dereference the test, are not called for them.
  return L->hasZtt() ? L->getZtt()->predicates() : ArrayRef<HLPredicate>();
}

bool HLNodeUtils::areEqualConditions(const HLIf *A, const HLIf *B) {
  return equalPredicateLists(A->predicates(), ifOperands(A), B->predicates(), ifOperands(B));
}

bool HLNodeUtils::areEqualConditions(const HLSwitch *A, const HLSwitch *B) {
  return equalRefs(A->getConditionDDRef(), B->getConditionDDRef());
}

bool HLNodeUtils::areEqualConditions(const HLInst *A, const HLInst *B) {
  // Operand 0 is left out of the comparison; operands 1 and 2 are the two sides of the condition,
  // as the if-against-instruction form below shows.
  return A->getPredicate().Kind == B->getPredicate().Kind &&
         equalRefs(A->getOperandDDRef(1), B->getOperandDDRef(1)) &&
         equalRefs(A->getOperandDDRef(2), B->getOperandDDRef(2));
}

bool HLNodeUtils::areEqualConditions(const HLIf *A, const HLInst *B) {
  // An instruction carries a single predicate, so an if with several cannot match it.
  if (A->getNumPredicates() != 1)
    return false;
  auto P = A->pred_begin();
  return P->Kind == B->getPredicate().Kind &&
         equalRefs(A->getPredicateOperandDDRef(P, true), B->getOperandDDRef(1)) &&
         equalRefs(A->getPredicateOperandDDRef(P, false), B->getOperandDDRef(2));
}

bool HLNodeUtils::areEqualZttConditions(const HLLoop *A, const HLLoop *B) {
  return equalPredicateLists(zttPredicates(A), zttOperands(A), zttPredicates(B), zttOperands(B));
}

bool HLNodeUtils::areEqualZttAndIfConditions(const HLLoop *A, const HLIf *B) {
  return equalPredicateLists(zttPredicates(A), zttOperands(A), B->predicates(), ifOperands(B));
}

bool HLNodeUtils::areEqualConditionsAtPos(const HLIf *A, unsigned PosA, const HLIf *B,
                                          unsigned PosB) {
  // Both positions must be below the respective predicate count; they are not checked here.
  auto PA = A->pred_begin() + PosA, PB = B->pred_begin() + PosB;
  return PA->Kind == PB->Kind &&
         equalRefs(A->getPredicateOperandDDRef(PA, true), B->getPredicateOperandDDRef(PB, true)) &&
         equalRefs(A->getPredicateOperandDDRef(PA, false), B->getPredicateOperandDDRef(PB, false));
}
