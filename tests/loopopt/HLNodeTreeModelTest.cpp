// Random edits of HIR node trees checked after every step against a plain
// reference model of the same tree: ranges and parents, pre-order numbers,
// subtree maxima, nesting levels, innermost flags and the lexical queries.

#include "LoopOptTestSupport.h"

#include "HLNodeUtils.h"
#include "OptReportOptions.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Keeps a plain model of a HIR tree, a map from each container to vectors of children, next to the
// real tree and changes both by the same random edit. A step picks an operation, updates the model
// and calls the matching HLNodeUtils operation; the check then walks the model and compares
// ranges, links, numbers, levels and flags with what the nodes report. Detached subtrees wait in a
// pool, from which later steps insert them again. Range indexes mean the same thing wherever they
// are used, so the functions that count, read and link ranges must be changed together. The random
// generator is seeded by the test, and a failure is traced by seed and step.
const char *Fixture = "define void @f() {\nentry:\n  ret void\n}\n";

using Ranges = std::vector<std::vector<HLNode *>>;

// Fixes the index order the model uses: a loop has preheader 0, body 1 and postexit 2, an if has
// then 0 and else 1, and a switch has its cases first and the default last.
unsigned numRanges(HLNode *C) {
  if (isa<HLRegion>(C))
    return 1;
  if (isa<HLLoop>(C))
    return 3;
  if (isa<HLIf>(C))
    return 2;
  return cast<HLSwitch>(C)->getNumCases() + 1;
}

/// The HIR's own ranges of a container, read through its separators.
Ranges hirRanges(HLNode *C) {
  Ranges R;
  // The empty vector is added before the copy, so an empty range still takes its place in the
  // result. Without it the comparison with the model would shift all later ranges.
  auto Add = [&](HLNodeList::iterator B, HLNodeList::iterator E) {
    R.emplace_back();
    for (; B != E; ++B)
      R.back().push_back(&*B);
  };
  if (auto *Reg = dyn_cast<HLRegion>(C)) {
    Add(Reg->getChildren().begin(), Reg->getChildren().end());
  } else if (auto *L = dyn_cast<HLLoop>(C)) {
    Add(L->pre_begin(), L->pre_end());
    Add(L->child_begin(), L->child_end());
    Add(L->post_begin(), L->post_end());
  } else if (auto *If = dyn_cast<HLIf>(C)) {
    Add(If->then_begin(), If->then_end());
    Add(If->else_begin(), If->else_end());
  } else {
    auto *S = cast<HLSwitch>(C);
    // HIR numbers the default as case 0, but here it comes last. With three cases, ranges 0, 1 and
    // 2 are cases 1, 2 and 3, and range 3 is the default.
    for (unsigned K = 1; K <= S->getNumCases(); ++K)
      Add(S->case_child_begin(K), S->case_child_end(K));
    Add(S->case_child_begin(0), S->case_child_end(0));
  }
  return R;
}

class ModelCheck {
public:
  // ReportsOn is declared ahead of the other members and has its own initialiser, so its value is
  // set before this body reads it.
  explicit ModelCheck(unsigned Seed) : AM(Fixture), Rng(Seed) {
    Function &F = AM.fn("f");
    FW = std::make_unique<HIRFramework>(F, AM.get<ScalarEvolutionAnalysis>("f"));
    IRReg = std::make_unique<IRRegion>(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
    // One empty range, as numRanges gives for a region. Without this entry preorder would take the
    // region for a leaf and find nothing below it.
    Model[Reg] = Ranges(1);
    if (ReportsOn)
      Reg->setOptReport(OptReport::createEmptyOptReport(FW->getContext()));
  }

  /// With tree-form reports every loop carries a report, and every loop
  /// outside all loops keeps its report in the region's report tree.
  const bool ReportsOn = OptReportOptions::shouldUseMetadataTree() &&
                         OptReportOptions::getVerbosity() != OptReportVerbosity::None;

  // N must be at least 1, since N - 1 is unsigned and wraps at zero. Callers add one or test for
  // emptiness first.
  unsigned pick(unsigned N) { return std::uniform_int_distribution<unsigned>(0, N - 1)(Rng); }

  // Out of six equally likely values two give a label and one each a goto, loop, if or switch. The
  // result is detached, and the caller must link it or put it in Pool.
  HLNode *fresh(bool LeafOnly) {
    unsigned K = LeafOnly ? 0 : pick(6);
    HLNode *N;
    switch (K) {
    case 0:
    case 1:
      N = HNU->createHLLabel("l");
      break;
    case 2:
      N = HNU->createHLGoto(nullptr, nullptr);
      break;
    case 3:
      N = HNU->createHLLoop();
      if (ReportsOn)
        cast<HLLoop>(N)->setOptReport(OptReport::createEmptyOptReport(FW->getContext()));
      break;
    case 4:
      N = HNU->createHLIf();
      break;
    default:
      // One to three cases, so random edits do not produce a switch without cases.
      N = HNU->createHLSwitch(1 + pick(3));
      break;
    }
    // Only containers get an entry. The other methods tell a leaf by its absence from Model, so a
    // container left out here would have its children ignored.
    if (N->isContainer())
      Model[N] = Ranges(numRanges(N));
    return N;
  }

  /// Every node under `Root` in pre-order by the model (a loop after its
  /// preheader), `Root` included unless it is the region.
  void preorder(HLNode *Root, std::vector<HLNode *> &Out) {
    // The lookup uses find because indexing would create an entry and so turn a leaf into a
    // container without ranges.
    auto It = Model.find(Root);
    if (It == Model.end()) {
      Out.push_back(Root);
      return;
    }
    Ranges &R = It->second;
    if (isa<HLLoop>(Root)) {
      for (HLNode *C : R[0])
        preorder(C, Out);
      Out.push_back(Root);
      for (unsigned I = 1; I < R.size(); ++I)
        for (HLNode *C : R[I])
          preorder(C, Out);
      return;
    }
    // The region takes this path too and comes out first, which is why attached drops the first
    // element.
    Out.push_back(Root);
    for (auto &Range : R)
      for (HLNode *C : Range)
        preorder(C, Out);
  }

  struct Place {
    HLNode *Parent = nullptr;
    unsigned Range = 0, Index = 0;
  };
  // The map is rebuilt from Model at each call, so indexes cannot go stale after an edit. The
  // second else node of an if gets that if, range 1, index 1. The region and the pool roots get no
  // entry, and callers that may meet one test with count first.
  std::map<HLNode *, Place> places() {
    std::map<HLNode *, Place> P;
    std::vector<HLNode *> All;
    preorder(Reg, All);
    for (HLNode *Root : Pool)
      preorder(Root, All);
    for (HLNode *N : All) {
      auto It = Model.find(N);
      if (It == Model.end())
        continue;
      for (unsigned R = 0; R < It->second.size(); ++R)
        for (unsigned I = 0; I < It->second[R].size(); ++I)
          P[It->second[R][I]] = {N, R, I};
    }
    return P;
  }

  // A node counts as part of its own subtree. The count test ends the climb at a root without
  // inserting an empty Place for it.
  bool inSubtree(HLNode *N, HLNode *Root, std::map<HLNode *, Place> &P) {
    for (HLNode *X = N; X; X = P.count(X) ? P[X].Parent : nullptr)
      if (X == Root)
        return true;
    return false;
  }

  // True for a loop's preheader and postexit. The steps put only leaves there, and the lexical
  // check and the empty-node walk below rely on it.
  bool isLoopEdgeRange(HLNode *C, unsigned R) { return isa<HLLoop>(C) && R != 1; }

  /// Links `N` (detached) at `Index` of range `R` of container `C`, choosing
  /// among the operations that put it there.
  void link(HLNode *N, HLNode *C, unsigned R, unsigned Index, bool Move) {
    // The model must not contain N at this point, although with Move the HIR still has it linked
    // at its old place. Index is counted in the range without N and may equal Size, which means
    // the end.
    std::vector<HLNode *> &Range = Model[C][R];
    unsigned Size = Range.size();
    bool ViaNeighbour = Size > 0 && pick(2) == 0;
    if (ViaNeighbour) {
      // Index 0 has no predecessor and Index equal to Size has no successor, so each of these
      // leaves one choice. For Index 1 of three nodes the coin decides between before node 1 and
      // after node 0.
      if (Index < Size && (Index == 0 || pick(2)))
        Move ? HNU->moveBefore(Range[Index], N) : HNU->insertBefore(Range[Index], N);
      else
        Move ? HNU->moveAfter(Range[Index - 1], N) : HNU->insertAfter(Range[Index - 1], N);
    } else {
      // In an empty range first and last are the same place, so a coin picks which of the two
      // operations is tried.
      bool Last = Size == 0 ? pick(2) : Index == Size;
      if (!Last && Index != 0) {
        Move ? HNU->moveBefore(Range[Index], N) : HNU->insertBefore(Range[Index], N);
      } else {
        Index = Last ? Size : 0;
      }
      // A middle position was linked just above, and this empty branch keeps the chain below from
      // linking N a second time.
      if (!Last && Index != 0) {
      } else if (auto *Rg = dyn_cast<HLRegion>(C)) {
        if (Move)
          Last ? HNU->moveAsLastChild(Rg, N) : HNU->moveAsFirstChild(Rg, N);
        else
          Last ? HNU->insertAsLastChild(Rg, N) : HNU->insertAsFirstChild(Rg, N);
      } else if (auto *L = dyn_cast<HLLoop>(C)) {
        if (R == 0) {
          if (Last) {
            Move ? HNU->moveAsLastPreheaderNode(L, N) : HNU->insertAsLastPreheaderNode(L, N);
          } else {
            // An iterator built from the node and its successor form a half-open range of one
            // node, the form the range operations take.
            HLNodeList::iterator It(N);
            if (Move) {
              HNU->moveAsFirstPreheaderNodes(L, It, std::next(It));
            } else if (Size) {
              HNU->insertBefore(Range[0], N);
            } else {
              HNU->insertAsLastPreheaderNode(L, N);
            }
          }
        } else if (R == 1) {
          // The insertions cast the loop to HLNode, so they resolve to the overload for a general
          // node, while the moves pass the loop itself.
          if (Move)
            Last ? HNU->moveAsLastChild(L, N) : HNU->moveAsFirstChild(L, N);
          else
            Last ? HNU->insertAsLastChild(static_cast<HLNode *>(L), N)
                 : HNU->insertAsFirstChild(static_cast<HLNode *>(L), N);
        } else {
          HLNodeList::iterator It(N);
          if (Move)
            Last ? HNU->moveAsLastPostexitNodes(L, It, std::next(It))
                 : HNU->moveAsFirstPostexitNode(L, N);
          else
            Last ? HNU->insertAsLastPostexitNode(L, N) : HNU->insertAsFirstPostexitNode(L, N);
        }
      } else if (auto *If = dyn_cast<HLIf>(C)) {
        if (Move)
          Last ? HNU->moveAsLastChild(If, N, R == 0) : HNU->moveAsFirstChild(If, N, R == 0);
        else
          Last ? HNU->insertAsLastChild(If, N, R == 0) : HNU->insertAsFirstChild(If, N, R == 0);
      } else {
        auto *S = cast<HLSwitch>(C);
        // Turns the model's range index back into a case number, the reverse of the order in
        // hirRanges. With two cases, R of 0, 1 and 2 gives cases 1, 2 and 0.
        unsigned Case = R == S->getNumCases() ? 0 : R + 1;
        // Only a move to the end of the default uses a single call. Other moves into a switch are
        // a removal followed by an insertion.
        if (Move && Last && Case == 0)
          HNU->moveAsLastDefaultChild(S, N);
        else {
          if (Move)
            HNU->remove(N);
          Last ? HNU->insertAsLastChild(S, N, Case) : HNU->insertAsFirstChild(S, N, Case);
        }
      }
    }
    // The model changes last because the calls above take their neighbours from Range. Had N been
    // inserted first, Range[Index] would be N itself.
    Range.insert(Range.begin() + Index, N);
  }

  /// A random position (container, range, index) in the region tree that
  /// may hold `N`, outside `N`'s own subtree.
  bool position(HLNode *N, HLNode *&C, unsigned &R, unsigned &Index) {
    // N's own subtree is excluded because linking N below itself would make a cycle. The region is
    // not inside N, so there is at least one container to pick from.
    auto P = places();
    std::vector<HLNode *> All;
    preorder(Reg, All);
    std::vector<HLNode *> Containers;
    for (HLNode *X : All)
      if (Model.count(X) && !inSubtree(X, N, P))
        Containers.push_back(X);
    // A container may draw a loop's preheader or postexit, so the draw is repeated up to eight
    // times. After that the caller gets false and must leave the tree as it is.
    for (int Try = 0; Try < 8; ++Try) {
      C = Containers[pick(Containers.size())];
      R = pick(numRanges(C));
      if (isLoopEdgeRange(C, R) && N->isContainer())
        continue;
      std::vector<HLNode *> &Range = Model[C][R];
      Index = pick(Range.size() + 1);
      return true;
    }
    return false;
  }

  // N must have a parent in the model. Its own entry stays, so the subtree below it remains whole
  // and can go into the pool.
  void detachInModel(HLNode *N) {
    auto P = places();
    Place Pl = P[N];
    auto &Range = Model[Pl.Parent][Pl.Range];
    Range.erase(Range.begin() + Pl.Index);
  }

  std::vector<HLNode *> attached() {
    std::vector<HLNode *> All;
    preorder(Reg, All);
    All.erase(All.begin());
    return All;
  }

  void step() {
    std::vector<HLNode *> Att = attached();
    // With nothing attached only the two insertion cases are possible, since the others pick from
    // Att. Otherwise insertion has two chances in ten and each other operation one.
    unsigned Op = pick(Att.empty() ? 2 : 10);
    switch (Op) {
    case 0:
    case 1: { // insert a fresh node or a kept subtree
      HLNode *N;
      bool FromPool = !Pool.empty() && pick(3) == 0;
      if (FromPool) {
        unsigned I = pick(Pool.size());
        N = Pool[I];
        Pool.erase(Pool.begin() + I);
      } else {
        N = fresh(false);
      }
      HLNode *C;
      unsigned R, Index;
      // A node that finds no place goes to the pool and not out of sight, so check still covers
      // its subtree.
      if (!position(N, C, R, Index) || (isLoopEdgeRange(C, R) && N->isContainer())) {
        Pool.push_back(N);
        return;
      }
      link(N, C, R, Index, false);
      return;
    }
    case 2: { // remove into the pool
      HLNode *N = Att[pick(Att.size())];
      detachInModel(N);
      HNU->remove(N);
      Pool.push_back(N);
      return;
    }
    case 3: { // erase
      HLNode *N = Att[pick(Att.size())];
      // The model is changed before the HIR because places reads the kind of each node it visits,
      // and N may not be read after erase.
      detachInModel(N);
      // Model is keyed by address, so a kept entry could later be taken for that of a new node at
      // the same address. The children of N are not put in Pool and are no longer visited.
      Model.erase(N);
      HNU->erase(N);
      return;
    }
    case 4: { // move
      HLNode *N = Att[pick(Att.size())];
      HLNode *C;
      unsigned R, Index;
      if (!position(N, C, R, Index))
        return;
      // Index was drawn while N was still in its range. Moving A in [A, B, C] to index 3 becomes
      // index 2 after the removal and gives [B, C, A]. An index just behind N falls back to its
      // old place, so moves that change nothing are tried too.
      auto P = places();
      Place Old = P[N];
      // The model position is counted after the removal.
      if (Old.Parent == C && Old.Range == R && Old.Index < Index)
        --Index;
      Model[Old.Parent][Old.Range].erase(Model[Old.Parent][Old.Range].begin() + Old.Index);
      link(N, C, R, Index, true);
      return;
    }
    case 5: { // replace
      HLNode *Old = Att[pick(Att.size())];
      auto P = places();
      Place Pl = P[Old];
      // The new node must suit the place of the old one, so a preheader or postexit gets a leaf.
      // Old keeps its children and takes them into the pool.
      HLNode *New = fresh(isLoopEdgeRange(Pl.Parent, Pl.Range));
      Model[Pl.Parent][Pl.Range][Pl.Index] = New;
      HNU->replace(Old, New);
      Pool.push_back(Old);
      return;
    }
    case 6: { // replace an if or switch by one body
      std::vector<HLNode *> Branches;
      for (HLNode *X : Att)
        if (isa<HLIf, HLSwitch>(X))
          Branches.push_back(X);
      if (Branches.empty())
        return;
      HLNode *X = Branches[pick(Branches.size())];
      auto P = places();
      Place Pl = P[X];
      unsigned R = pick(numRanges(X));
      // A copy, because the range is cleared below before the same nodes are inserted into the
      // parent.
      std::vector<HLNode *> Body = Model[X][R];
      // Containers may not land in a loop's preheader or postexit.
      if (isLoopEdgeRange(Pl.Parent, Pl.Range))
        for (HLNode *B : Body)
          if (B->isContainer())
            return;
      std::pair<HLNodeList::iterator, HLNodeList::iterator> Moved;
      if (auto *If = dyn_cast<HLIf>(X))
        Moved = HNU->replaceNodeWithBody(If, R == 0);
      else {
        auto *S = cast<HLSwitch>(X);
        Moved = HNU->replaceNodeWithBody(S, R == S->getNumCases() ? 0 : R + 1);
      }
      // The returned half-open range must list exactly the chosen body in its old order.
      std::vector<HLNode *> Got;
      for (auto It = Moved.first; It != Moved.second; ++It)
        Got.push_back(&*It);
      EXPECT_EQ(Got, Body);
      Model[X][R].clear();
      auto &Range = Model[Pl.Parent][Pl.Range];
      Range.erase(Range.begin() + Pl.Index);
      // The body takes the container's index: [A, X, B] with body [C, D] becomes [A, C, D, B]. The
      // ranges not chosen stay with X in the pool.
      Range.insert(Range.begin() + Pl.Index, Body.begin(), Body.end());
      Pool.push_back(X);
      return;
    }
    case 7: { // clone into the pool
      HLNode *N = Att[pick(Att.size())];
      // Collects each pair of original and copy that clone reports, which is all that is needed to
      // build the model of the copy.
      struct Recorder : HLNodeMapper {
        std::map<const HLNode *, HLNode *> Map;
        const HLNode *getMappedImpl(const HLNode *O) const override {
          auto It = Map.find(O);
          return It == Map.end() ? nullptr : It->second;
        }
        void map(const HLNode *O, HLNode *C) override { Map[O] = C; }
      } Rec;
      HLNode *C = N->clone(&Rec);
      EXPECT_EQ(C->getParent(), nullptr);
      EXPECT_EQ(C->getTopSortNum(), 0u);
      for (auto &[O, Cl] : Rec.Map) {
        auto It = Model.find(const_cast<HLNode *>(O));
        if (It == Model.end())
          continue;
        // The ranges are copied and each child is exchanged for its clone, so the original's entry
        // stays as it was. The lookup with at throws if clone did not report a descendant.
        Ranges R = It->second;
        for (auto &Range : R)
          for (HLNode *&X : Range)
            X = Rec.Map.at(X);
        Model[Cl] = R;
      }
      Pool.push_back(C);
      return;
    }
    case 8: { // the empty-node walk over the region or one node
      HLNode *Root = pick(3) ? Reg : Att[pick(Att.size())];
      bool Parents = pick(2);
      // The order is taken before anything is removed and serves as a fixed work list.
      std::vector<HLNode *> Order;
      if (Root == Reg)
        preorder(Reg, Order);
      else
        preorder(Root, Order);
      auto P = places();
      HLNode *TopParent = Root == Reg ? nullptr : P[Root].Parent;
      bool Expected = false;
      // Predicts the walk's decision for one node, applies it to the model and returns whether the
      // node is removed.
      auto Apply = [&](HLNode *C) {
        auto It = Model.find(C);
        if (It == Model.end() || isa<HLRegion>(C))
          return false;
        Ranges &R = It->second;
        // An if of one predicate with only else nodes takes them as its
        // then nodes (inverting the predicate); that is no change.
        if (auto *If = dyn_cast<HLIf>(C);
            If && R[0].empty() && !R[1].empty() && If->getNumPredicates() == 1) {
          R[0].swap(R[1]);
          return false;
        }
        bool Empty;
        // A loop is empty when its body is, whatever its preheader and postexit hold. Other
        // containers need all their ranges empty.
        if (isa<HLLoop>(C))
          Empty = R[1].empty();
        else
          Empty = std::all_of(R.begin(), R.end(), [](auto &X) { return X.empty(); });
        if (!Empty)
          return false;
        // Places are computed afresh because earlier removals in this walk may have shifted the
        // indexes.
        auto Pl = places()[C];
        auto &Range = Model[Pl.Parent][Pl.Range];
        auto At = Range.erase(Range.begin() + Pl.Index);
        if (isa<HLLoop>(C)) {
          // Preheader and postexit nodes outlive the loop in its place: [A, L, B] with preheader P
          // and postexit Q becomes [A, P, Q, B].
          std::vector<HLNode *> Around = R[0];
          Around.insert(Around.end(), R[2].begin(), R[2].end());
          Range.insert(At, Around.begin(), Around.end());
          R[0].clear();
          R[2].clear();
        }
        Pool.push_back(C);
        return true;
      };
      // In reverse pre-order nested containers come before the one that holds them, so an if whose
      // only child is an empty if is found empty in the same pass.
      for (auto It = Order.rbegin(); It != Order.rend(); ++It)
        Expected |= Apply(*It);
      if (Parents && Expected && TopParent)
        for (HLNode *X = TopParent; X && !isa<HLRegion>(X);) {
          // The next parent is read before Apply, which unlinks X. The climb stops at the first
          // ancestor that stays.
          auto PP = places();
          HLNode *Up = PP.count(X) ? PP[X].Parent : nullptr;
          if (!Up || !Apply(X))
            break;
          X = Up;
        }
      EXPECT_EQ(HNU->removeEmptyNodes(Root, Parents), Expected);
      return;
    }
    default: { // several edits at one spot, to exhaust the gaps
      HLNode *N = Att[pick(Att.size())];
      auto P = places();
      Place Pl = P[N];
      // Each label lands directly before N and so behind the previous one. With N at index 2 the
      // labels take 2 to 5 and N ends at 6.
      for (int I = 0; I < 4; ++I) {
        HLNode *X = fresh(true);
        HNU->insertBefore(N, X);
        auto &Range = Model[Pl.Parent][Pl.Range];
        Range.insert(Range.begin() + Pl.Index + I, X);
      }
      return;
    }
    }
  }

  // Must run after each step, while model and tree describe the same state. Pool subtrees take
  // part in the range and link checks, but numbers, levels and flags are checked for the region
  // tree alone.
  void check() {
    auto P = places();
    std::vector<HLNode *> All;
    preorder(Reg, All);
    if (ReportsOn) {
      for (HLNode *N : All) {
        auto *L = dyn_cast<HLLoop>(N);
        if (L && !L->getParentLoop()) {
          EXPECT_TRUE(L->getOptReport().isDescendantOf(Reg->getOptReport()))
              << "loop " << L->getNumber();
        }
      }
    }
    for (HLNode *Root : Pool) {
      EXPECT_EQ(Root->getParent(), nullptr);
      preorder(Root, All);
    }
    for (HLNode *N : All) {
      auto It = Model.find(N);
      if (It == Model.end())
        continue;
      // A mismatch ends the check at once, because what follows assumes that the model describes
      // the real tree.
      ASSERT_EQ(hirRanges(N), It->second) << "ranges of node " << N->getNumber();
      for (auto &Range : It->second)
        for (unsigned I = 0; I < Range.size(); ++I) {
          HLNode *X = Range[I];
          ASSERT_EQ(X->getParent(), N);
          // Sibling links must end at the range borders: the last then node has no next node even
          // when else nodes exist.
          EXPECT_EQ(X->getPrevNode(), I ? Range[I - 1] : nullptr);
          EXPECT_EQ(X->getNextNode(), I + 1 < Range.size() ? Range[I + 1] : nullptr);
        }
    }
    // Numbers of the region tree in pre-order, subtree maxima, levels.
    std::vector<HLNode *> Tree;
    preorder(Reg, Tree);
    std::map<HLNode *, unsigned> Pos;
    for (unsigned I = 0; I < Tree.size(); ++I)
      Pos[Tree[I]] = I;
    for (unsigned I = 1; I < Tree.size(); ++I)
      ASSERT_LT(Tree[I - 1]->getTopSortNum(), Tree[I]->getTopSortNum())
          << "pre-order position " << I;
    for (HLNode *N : Tree) {
      // The subtree is the contiguous pre-order run that starts at its
      // minimum node and holds every descendant.
      unsigned Max = N->getTopSortNum();
      unsigned MinPos = Pos[N], MaxPos = Pos[N];
      for (HLNode *X : Tree)
        if (X != N && inSubtree(X, N, P)) {
          Max = std::max(Max, X->getTopSortNum());
          MinPos = std::min(MinPos, Pos[X]);
          MaxPos = std::max(MaxPos, Pos[X]);
        }
      // The stored maximum may lie above the greatest number in the subtree, but it must stay
      // below the node that follows the subtree.
      EXPECT_GE(N->getMaxTopSortNum(), Max);
      if (MaxPos + 1 < Tree.size()) {
        EXPECT_LT(N->getMaxTopSortNum(), Tree[MaxPos + 1]->getTopSortNum());
      }
      // For a loop with a preheader the minimum belongs to the first preheader node, not to the
      // loop.
      EXPECT_EQ(N->getMinTopSortNum(), Tree[MinPos]->getTopSortNum());
      // Loops: the model's ancestor loops and body contents.
      unsigned Depth = 0;
      HLLoop *ParentLoop = nullptr, *LexicalLoop = nullptr;
      HLNode *Child = N;
      for (HLNode *A = P.count(N) ? P[N].Parent : nullptr; A;
           Child = A, A = P.count(A) ? P[A].Parent : nullptr)
        if (auto *L = dyn_cast<HLLoop>(A)) {
          ++Depth;
          if (!ParentLoop)
            ParentLoop = L;
          // A loop is not the lexical parent of a node that sits directly in its preheader or
          // postexit. Testing N alone is enough, since containers are kept out of those ranges.
          if (!LexicalLoop && !(Child == N && P[N].Range != 1))
            LexicalLoop = L;
        }
      EXPECT_EQ(N->getParentLoop(), ParentLoop);
      if (!isa<HLLoop>(N)) {
        EXPECT_EQ(N->getLexicalParentLoop(), LexicalLoop);
      }
      if (auto *L = dyn_cast<HLLoop>(N)) {
        EXPECT_EQ(L->getNestingLevel(), Depth + 1);
        // Only the body is searched, as the edits put no loop into a preheader or postexit.
        bool InnerLoop = false;
        std::vector<HLNode *> Body;
        for (HLNode *B : Model[L][1])
          preorder(B, Body);
        for (HLNode *B : Body)
          InnerLoop |= isa<HLLoop>(B);
        EXPECT_EQ(L->isInnermost(), !InnerLoop) << "loop " << L->getNumber();
      }
    }
  }

  zemyx_test::AnalysedModule AM;
  std::mt19937 Rng;
  // Members are destroyed in reverse order, so the node factory goes before the region and
  // framework it was built on, and the module goes after them.
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg;
  // Holds the ranges of the containers in the region and in the pool; a node without an entry is a
  // leaf.
  std::map<HLNode *, Ranges> Model;
  // Roots of detached subtrees, whose descendants are reached through Model.
  std::vector<HLNode *> Pool;
};

TEST(HLNodeTreeModel, RandomEditsKeepTheTreeConsistent) {
  unsigned Steps = 300;
  // The variable replaces the default step count. Text that does not start with a number is read
  // as 0 and runs no steps.
  if (const char *S = std::getenv("ZEMYX_HIR_MODEL_STEPS"))
    Steps = std::strtoul(S, nullptr, 10);
  for (unsigned Seed = 1; Seed <= 12; ++Seed) {
    SCOPED_TRACE(Seed);
    ModelCheck M(Seed);
    // The region is numbered before the first edit, as the check expects rising numbers from the
    // first step on.
    M.HNU->initTopSortNum();
    for (unsigned I = 0; I < Steps; ++I) {
      SCOPED_TRACE(I);
      M.step();
      M.check();
      // A fatal failure only leaves check, so the test must stop here; further steps would edit a
      // tree that no longer matches its model.
      if (testing::Test::HasFatalFailure())
        return;
    }
  }
}

} // namespace
