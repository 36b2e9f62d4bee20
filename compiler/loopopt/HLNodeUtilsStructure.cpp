//===- HLNodeUtilsStructure.cpp - Dominance and loop-nest shapes ----------===//
//
// Dominance on the tree: top-sort order, the zero-trip tests that guard one
// node and not the other, the branches of the lowest common container, and
// the gotos and returns that may jump past a node.
//
//===----------------------------------------------------------------------===//

#include "CanonExprUtils.h"
#include "HIRLoopStatistics.h"
#include "HLGoto.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/IR/IntrinsicInst.h>

#include <optional>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// N's top-sort number lies in the subtree of [First, Last].
bool inRange(const HLNode *N, const HLNode *First, const HLNode *Last) {
  // A null node or end gives false, so an empty branch matches nothing. The bounds are the
  // smallest number under First and the largest under Last, so a node nested deep inside either
  // end still counts.
  return N && First && Last && First->getMinTopSortNum() <= N->getTopSortNum() &&
         N->getTopSortNum() <= Last->getMaxTopSortNum();
}

/// The statistics the framework's provider has cached, or a record
/// computed for this query alone.
struct StatisticsFor {
  // Holds the record when nothing is cached. Stats then points into this member, so the object has
  // to stay where it was built.
  std::optional<LoopStatistics> Own;
  const LoopStatistics *Stats = nullptr;
  explicit StatisticsFor(const HLNode *Root) {
    HIRLoopStatistics *Cached = nullptr;
    // Looks just at analyses that are already cached, so a dominance query does not add one to the
    // provider.
    if (const HIRAnalysisProvider *P =
            Root->getHLNodeUtils().getHIRFramework().getAnalysisProvider())
      P->forEachCached([&](HIRAnalysisBase &A) {
        if (HIRLoopStatistics::classof(&A))
          Cached = static_cast<HIRLoopStatistics *>(&A);
      });
    if (Cached) {
      Stats = &Cached->getTotalStatisticsImpl(Root);
    } else {
      Own = HIRLoopStatistics::compute(Root, false);
      Stats = &*Own;
    }
  }
};

/// Whether `Z`'s zero-trip test has the same value wherever it is
/// evaluated below a loop of level `CommonLevel`: no IV of a deeper loop
/// and no temp that changes inside the region. Otherwise an equal-looking
/// test of another loop may see other values (a temp redefined in between).
bool hasStableZtt(const HLLoop *Z, unsigned CommonLevel) {
  const HLRegion *Reg = Z->getParentRegion();
  // Invariance is judged against the region, so a loop outside one gets the cautious answer.
  if (!Reg)
    return false;
  // The zero-trip test's operands start at index 3; the ones before it have no say in whether the
  // test is stable.
  for (unsigned I = 3, E = Z->getNumOperands(); I < E; ++I) {
    const RegDDRef *R = Z->getDDRef(I);
    if (!R)
      continue;
    // With CommonLevel 1, a test on the level 1 IV passes, since both nodes see the same iteration
    // of that loop. One on the level 2 IV fails, because its value differs between iterations
    // below the common loop.
    for (unsigned Level = CommonLevel + 1; Level <= MaxLoopNestLevel; ++Level)
      if (R->hasIV(Level))
        return false;
    SmallVector<unsigned, 4> Temps;
    R->collectTempBlobIndices(Temps);
    for (unsigned T : Temps)
      if (!HLNodeUtils::isRegionInvariant(Reg, Z->getBlobUtils(), T))
        return false;
  }
  return true;
}

} // namespace

// Climbs from A to the nearest container in which A and B can be compared: the first parent that
// is not a loop, or a loop whose children on the proper side of A hold B. LastParentA becomes the
// child of that container that holds A. For A in the body of a loop and B after that loop in the
// region, the result is the region and LastParentA is the loop.
const HLNode *HLNodeUtils::getOutermostSafeParent(const HLNode *A, const HLNode *B, bool PostDom,
                                                  HIRLoopStatistics *,
                                                  const HLNode **LastParentA,
                                                  SmallVectorImpl<const HLLoop *> &ZttLoops) {
  const HLNode *Last = A;
  // Last trails C by one step, so inside the loop it is the direct child of C on the path to A.
  for (const HLNode *C = A->getParent(); C; Last = C, C = C->getParent()) {
    *LastParentA = Last;
    auto *L = dyn_cast<HLLoop>(C);
    if (!L)
      return C;
    const HLNodeList &List = L->getChildList();
    if (!List.empty()) {
      // A dominator needs B at or after its own branch of the list, a post-dominator at or before
      // it.
      bool Holds = PostDom ? inRange(B, &List.front(), Last) : inRange(B, Last, &List.back());
      if (Holds)
        return C;
    }
    // Leaving this loop means B can run although the body did not. The caller must find the same
    // test on B's side or give up.
    if (L->hasZtt())
      ZttLoops.push_back(L);
  }
  return nullptr;
}

// True means proven; false can also mean that the proof was not found. A is the candidate
// dominator, or with PostDom the candidate post-dominator, of B.
bool HLNodeUtils::dominatesImpl(const HLNode *A, const HLNode *B, bool PostDom, bool Strict) {
  if (A == B)
    return !Strict;
  // Order and jumps are compared within one region, so nodes of different regions, or of none, are
  // not related here.
  if (!A || !B || A->getParentRegion() != B->getParentRegion() || !A->getParentRegion())
    return false;
  // A dominator cannot come after B in top-sort order, nor a post-dominator before it. This cheap
  // test settles many queries before any climb or statistics.
  if (PostDom ? A->getTopSortNum() < B->getTopSortNum() : A->getTopSortNum() > B->getTopSortNum())
    return false;

  const HLNode *LastParentA = A;
  SmallVector<const HLLoop *, 4> ZttLoops;
  const HLNode *Safe = getOutermostSafeParent(A, B, PostDom, nullptr, &LastParentA, ZttLoops);
  if (!Safe)
    return false;

  // B's side: the Ztts B shares with A no longer separate them.
  const HLNode *LastParentB = nullptr;
  const HLNode *N;
  // A simple node, or any B when testing dominance, starts from its parent. For post-dominance a
  // container starts from itself, so that its own zero-trip test can cancel one of A's.
  // LastParentB then stays null if B already is the safe parent.
  if (!PostDom || isa<HLInst, HLLabel, HLGoto>(B)) {
    LastParentB = B;
    N = B->getParent();
  } else {
    // A lies in one branch of B, so B can run and take another one.
    if (B == Safe && isa<HLIf, HLSwitch>(B))
      return false;
    N = B;
  }
  const HLLoop *SafeLoop = isa<HLLoop>(Safe) ? cast<HLLoop>(Safe) : Safe->getParentLoop();
  // Level 0 means no common loop, in which case a zero-trip test that uses any IV is not stable.
  const unsigned CommonLevel = SafeLoop ? SafeLoop->getNestingLevel() : 0;
  // Reaching B through a guarded loop proves that loop's test true. If a loop around A has the
  // same stable test, its body ran as well and the test no longer stands between them. Two sibling
  // loops both guarded by n > 0, with A in the first and B in the second, are such a case.
  for (; N && N != Safe; LastParentB = N, N = N->getParent())
    if (auto *L = dyn_cast<HLLoop>(N); L && L->hasZtt())
      llvm::erase_if(ZttLoops, [&](const HLLoop *Z) {
        return areEqualZttConditions(Z, L) && hasStableZtt(Z, CommonLevel);
      });
  // N ends up null when B is not below the safe parent, as with A inside an if and B after it. A
  // test left in ZttLoops may let B run without A.
  if (N != Safe || !ZttLoops.empty())
    return false;

  // Jumps past A (dominance) or out of the range between B and A.
  const HLNode *Scope = isa<HLLoop>(Safe) ? Safe : static_cast<const HLNode *>(Safe->getParentLoop());
  // Without an enclosing loop, jumps have to be looked for in the whole region.
  if (!Scope)
    Scope = A->getParentRegion();
  StatisticsFor Stats(Scope);
  unsigned NA = A->getTopSortNum(), NB = B->getTopSortNum();
  if (!PostDom) {
    // With no label in the scope, no goto can land between A and B.
    if (Stats.Stats->hasLabels())
      for (const HLGoto *G : Stats.Stats->Gotos) {
        // The early exit relies on Gotos being in top-sort order; a goto after A cannot skip it on
        // the way forward.
        if (G->getTopSortNum() > NA)
          break;
        const HLLabel *T = G->getTargetLabel();
        // With A at 10 and B at 20, a goto at 5 to a label at 15 reaches B without A. One to a
        // label at 25 jumps over both and does no harm here.
        if (T && T->getTopSortNum() > NA && T->getTopSortNum() <= NB)
          return false;
      }
  } else {
    // Here B comes first. With B at 10 and A at 20, a goto at 15 to a label at 18 still reaches A,
    // while one to a label at 25 misses it. Gotos before B are skipped.
    for (const HLGoto *G : Stats.Stats->Gotos) {
      if (G->getTopSortNum() >= NA)
        break;
      if (G->getTopSortNum() < NB)
        continue;
      const HLLabel *T = G->getTargetLabel();
      // A goto without a target label is taken to leave for good, so it counts as missing A.
      if (!T || T->getTopSortNum() > NA)
        return false;
    }
    // A return or unreachable from B up to A ends the run before A is reached. This list too must
    // be in top-sort order for the break to hold.
    for (const HLInst *X : Stats.Stats->ReturnsAndUnreachables) {
      if (X->getTopSortNum() >= NA)
        break;
      if (X->getTopSortNum() >= NB)
        return false;
    }
  }

  // The branches of the safe parent.
  if (auto *If = dyn_cast<HLIf>(Safe)) {
    // The child accessors used here are not const; nothing is changed through the cast.
    auto *MIf = const_cast<HLIf *>(If);
    auto InThen = [&](const HLNode *X) {
      return MIf->hasThenChildren() && inRange(X, MIf->getFirstThenChild(), MIf->getLastThenChild());
    };
    // Both must lie in the then branch or both outside it, since one run takes one branch. A null
    // LastParentB means that B is the if itself, which a node in one branch cannot cover.
    return LastParentB && InThen(LastParentA) == InThen(LastParentB);
  }
  if (auto *Sw = dyn_cast<HLSwitch>(Safe)) {
    auto *MSw = const_cast<HLSwitch *>(Sw);
    if (!LastParentB)
      return false;
    // Case 0, the default, is left out of the search. If no numbered case holds either node, both
    // are in the default and the final return accepts them.
    for (unsigned I = 1, E = Sw->getNumCases(); I <= E; ++I) {
      if (!MSw->hasCaseChildrenInternal(I))
        continue;
      HLNode *First = MSw->getFirstCaseChildInternal(I), *Last = MSw->getLastCaseChildInternal(I);
      bool InA = inRange(LastParentA, First, Last), InB = inRange(LastParentB, First, Last);
      if (InA != InB)
        return false;
      if (InA)
        return true;
    }
  }
  // In a loop or region the children run in order, so with zero-trip tests and jumps ruled out,
  // the order checked at the start is proof enough.
  return true;
}

bool HLNodeUtils::dominates(const HLNode *A, const HLNode *B) {
  return dominatesImpl(A, B, false, false);
}
bool HLNodeUtils::strictlyDominates(const HLNode *A, const HLNode *B) {
  return dominatesImpl(A, B, false, true);
}
bool HLNodeUtils::postDominates(const HLNode *A, const HLNode *B) {
  return dominatesImpl(A, B, true, false);
}
bool HLNodeUtils::strictlyPostDominates(const HLNode *A, const HLNode *B) {
  return dominatesImpl(A, B, true, true);
}

// Asks that whenever one of the two runs the other runs too, in either order. Nodes outside any
// loop are refused, and so are nodes whose direct parents differ.
bool HLNodeUtils::canAccessTogether(const HLNode *A, const HLNode *B) {
  const HLLoop *L = A->getParentLoop();
  if (!L || L != B->getParentLoop() || A->getParent() != B->getParent())
    return false;
  return (dominates(B, A) && postDominates(A, B)) || (dominates(A, B) && postDominates(B, A));
}

// Both ends count and A and B may come in either order. The numbers alone decide, so a node nested
// in something between them is included.
bool HLNodeUtils::isBetweenNodes(const HLNode *N, const HLNode *A, const HLNode *B) {
  unsigned Lo = std::min(A->getTopSortNum(), B->getTopSortNum());
  unsigned Hi = std::max(A->getTopSortNum(), B->getTopSortNum());
  return Lo <= N->getTopSortNum() && N->getTopSortNum() <= Hi;
}

// Looks at the first 50 body children at most, and each has to be a lifetime start. A body with 49
// of them, or with another node among the first 50, gives false.
bool HLNodeUtils::hasManyLifeTimeIntrinsics(const HLLoop *L) {
  constexpr unsigned Many = 50;
  auto *ML = const_cast<HLLoop *>(L);
  unsigned Seen = 0;
  for (auto It = ML->child_begin(), E = ML->child_end(); It != E && Seen < Many; ++It, ++Seen) {
    auto *I = dyn_cast<HLInst>(&*It);
    unsigned ID;
    if (!I || !I->isIntrinCall(ID) || ID != Intrinsic::lifetime_start)
      return false;
  }
  return Seen == Many;
}

// Follows the single inner loop down level by level. The result is true for a strictly perfect
// nest only; a near-perfect one returns false and is told apart through IsNearPerfectLoop. Both
// outputs are written just when the walk reaches the innermost loop, so callers must not read them
// after an early failure. A loop with no loop inside is not a nest and gives false.
bool HLNodeUtils::isPerfectLoopNest(const HLLoop *L, const HLLoop **InnermostLoop,
                                    bool AllowTriangularLoop, bool *IsNearPerfectLoop) {
  if (!L || L->getNumExits() > 1 || L->isUnknown())
    return false;
  // A caller that asks about near-perfect nests allows six children per level: the inner loop and
  // up to five instructions.
  const unsigned MaxNodes = IsNearPerfectLoop ? 6 : 1;
  const HLLoop *Cur = L;
  bool NearPerfect = false;
  while (true) {
    auto *MCur = const_cast<HLLoop *>(Cur);
    const HLLoop *Inner = nullptr;
    unsigned Count = 0;
    for (auto It = MCur->child_begin(), E = MCur->child_end(); It != E; ++It) {
      if (++Count > MaxNodes)
        return false;
      if (auto *Lp = dyn_cast<HLLoop>(&*It)) {
        if (Inner)
          return false;
        Inner = Lp;
      } else if (!isa<HLInst>(&*It)) {
        return false;
      }
    }
    if (!Inner)
      return false;
    // Instructions beside the inner loop are tolerated just around the innermost loop. In a nest
    // of three, they may stand in the middle loop's body but not in the outermost one's.
    if (Count > 1) {
      if (!Inner->isInnermost())
        return false;
      NearPerfect = true;
    }
    if (Inner->getNumExits() > 1 || Inner->isUnknown())
      return false;
    // Code in the inner loop's preheader or postexit also runs between the two loop levels, so it
    // gets the same limit as instructions beside the loop.
    if (Inner->hasPreheader() || Inner->hasPostexit()) {
      if (!Inner->isInnermost() || !IsNearPerfectLoop)
        return false;
      NearPerfect = true;
    }
    if (!AllowTriangularLoop && Inner->isTriangularLoop())
      return false;
    if (!Inner->isInnermost()) {
      Cur = Inner;
      continue;
    }
    if (InnermostLoop)
      *InnermostLoop = Inner;
    if (IsNearPerfectLoop)
      *IsNearPerfectLoop = NearPerfect;
    return !NearPerfect;
  }
}

// Stops at the first ancestor that does not head a perfect nest, even if one further out would.
// The result is null when the direct parent already fails.
const HLLoop *HLNodeUtils::getHighestAncestorForPerfectLoopNest(const HLLoop *L) {
  const HLLoop *Highest = nullptr;
  for (const HLLoop *P = L->getParentLoop(); P && isPerfectLoopNest(P); P = P->getParentLoop())
    Highest = P;
  return Highest;
}

bool HLNodeUtils::hasNonUnitStrideRefs(const HLLoop *L) {
  unsigned Level = L->getNestingLevel();
  bool Found = false;
  // Returning false ends the whole walk and leaves Found as it was. That happens at a written
  // memref with a non-linear index, lower bound or stride.
  auto Check = [&](const HLDDNode *N) {
    for (const RegDDRef *R : N->op_ddrefs()) {
      if (!R || !R->isMemRef())
        continue;
      if (R->isLval() && !R->isAddressOf())
        for (unsigned D = 1, E = R->getNumDimensions(); D <= E; ++D)
          if (R->getDimensionIndex(D)->isNonLinear() || R->getDimensionLower(D)->isNonLinear() ||
              R->getDimensionStride(D)->isNonLinear())
            return false;
      // Dimension 1 should move with L's own IV alone. For L at level 2, an index of i2 passes,
      // while i1 or i1 + i2 has a level 1 coefficient and sets Found.
      const CanonExpr *Fast = R->getDimensionIndex(1);
      for (unsigned K = 1; K <= MaxLoopNestLevel && !Found; ++K)
        if (K != Level && Fast->getIVConstCoeff(K) != 0)
          Found = true;
    }
    return true;
  };
  auto *ML = const_cast<HLLoop *>(L);
  // The loop's own operands are not part of its child range, so they are checked separately,
  // before the walk.
  if (!Check(L))
    return Found;
  walkRange(ML, ML->getChildList().begin(), ML->getChildList().end(), [&](HLNode *N) {
    auto *DD = dyn_cast<HLDDNode>(N);
    return !DD || Check(DD);
  });
  return Found;
}

// Climbs while each parent loop merely carries the reduction temp through, and returns the last
// loop that passed. L itself is not tested and is the smallest answer.
const HLLoop *HLNodeUtils::getOutermostLoopForLoopnestReduction(const RegDDRef *Ref,
                                                                const HLLoop *L) {
  unsigned Symbase = Ref->getSymbase();
  unsigned Temp = L->getBlobUtils().findTempBlobIndex(Symbase);
  if (Temp == 0)
    return L;
  const HLLoop *Result = L;
  for (const HLLoop *Cur = L->getParentLoop(); Cur; Cur = Cur->getParentLoop()) {
    // The value has to enter and leave the loop, and the loop's own operands must not read it, or
    // its partial results would be visible at this level.
    if (Cur->getNumExits() > 1 || Cur->isUnknown() || !Cur->isLiveIn(Symbase) ||
        !Cur->isLiveOut(Symbase) || Cur->usesTempBlob(Temp))
      break;
    // A branch, a jump or a second child loop at this level could make the update conditional or
    // give the temp another user.
    LoopStatistics Self = HIRLoopStatistics::compute(Cur, true);
    if (Self.NumChildLoops > 1 || Self.NumIfs || Self.NumSwitches || Self.hasGotos() ||
        Self.hasLabels())
      break;
    // Uses outside the nested loops' bodies.
    bool Used = false;
    // Bodies of nested loops are not pushed, since the uses there belong to levels already
    // accepted. Their bounds, preheaders and postexits are still checked, because those run at the
    // level of Cur.
    SmallVector<HLNode *, 16> Stack;
    auto *MCur = const_cast<HLLoop *>(Cur);
    for (auto It = MCur->child_begin(), E = MCur->child_end(); It != E; ++It)
      Stack.push_back(&*It);
    while (!Stack.empty() && !Used) {
      HLNode *N = Stack.pop_back_val();
      if (auto *DD = dyn_cast<HLDDNode>(N))
        Used = DD->usesTempBlob(Temp);
      if (auto *Lp = dyn_cast<HLLoop>(N)) {
        for (auto It = Lp->pre_begin(), E = Lp->pre_end(); It != E; ++It)
          Stack.push_back(&*It);
        for (auto It = Lp->post_begin(), E = Lp->post_end(); It != E; ++It)
          Stack.push_back(&*It);
      } else if (isa<HLIf, HLSwitch>(N)) {
        for (HLNode &C : *getChildList(N))
          Stack.push_back(&C);
      }
    }
    if (Used)
      break;
    Result = Cur;
  }
  return Result;
}

//===----------------------------------------------------------------------===//
// Containment, branches and the identity-matrix idiom
//===----------------------------------------------------------------------===//

bool HLNodeUtils::contains(const HLNode *Parent, const HLNode *N, bool IncludePrePostHdr,
                           bool ByParentWalk) {
  if (!Parent || !N)
    return false;
  // Without IncludePrePostHdr, an instruction in a preheader or postexit is treated as if it stood
  // where its loop stands. Its loop then does not contain it, while the loop's parent does.
  if (!IncludePrePostHdr)
    if (const auto *I = dyn_cast<HLInst>(N))
      if (const auto *L = dyn_cast_or_null<HLLoop>(I->getParent());
          L && L->isPreheaderOrPostexitNode(I))
        N = L->getParent();
  if (!N)
    return false;
  // Number 0 marks a node without a top-sort number, and then the parent chain has to answer.
  // Callers that cannot rely on current numbers ask for that walk with ByParentWalk.
  if (!ByParentWalk && N->getTopSortNum() != 0)
    return Parent->getMinTopSortNum() <= N->getTopSortNum() &&
           N->getTopSortNum() <= Parent->getMaxTopSortNum();
  // Starts at N itself, so a node contains itself.
  for (const HLNode *P = N; P; P = P->getParent())
    if (P == Parent)
      return true;
  return false;
}

bool HLNodeUtils::areUnderSameParentAndCase(const HLNode *A, const HLNode *B) {
  const HLNode *P = A->getParent();
  if (P != B->getParent())
    return false;
  if (const auto *If = dyn_cast_or_null<HLIf>(P))
    return If->isThenChild(A) == If->isThenChild(B);
  if (const auto *Sw = dyn_cast_or_null<HLSwitch>(P))
    return Sw->getChildCaseNum(A) == Sw->getChildCaseNum(B);
  if (const auto *L = dyn_cast_or_null<HLLoop>(P)) {
    // Only instructions are tested for a place in the preheader or postexit; two nodes of other
    // kinds both count as body.
    const auto *IA = dyn_cast<HLInst>(A), *IB = dyn_cast<HLInst>(B);
    if (!IA && !IB)
      return true;
    auto Side = [&](const HLInst *I, bool Pre) {
      return I && (Pre ? I->isInPreheader(L) : I->isInPostexit(L));
    };
    // Body nodes are false on both sides. An instruction in the preheader therefore matches
    // neither a body node nor one in the postexit.
    return Side(IA, true) == Side(IB, true) && Side(IA, false) == Side(IB, false);
  }
  return true;
}

bool HLNodeUtils::hasGotoOnAllBranches(const HLNode *N) {
  // Ends of branches still to check; nested ifs and switches add theirs.
  SmallVector<const HLNode *, 8> Work{N};
  // Set for N itself, so a bare goto gives false: the question is about the branches of an if or
  // switch.
  bool First = true;
  while (!Work.empty()) {
    const HLNode *Cur = Work.pop_back_val();
    // An empty branch has no last node and falls through, so an if without an else fails.
    if (!Cur)
      return false;
    // This branch ends in a jump; the others still on the list have to pass too.
    if (isa<HLGoto>(Cur) && !First)
      continue;
    First = false;
    if (auto *If = dyn_cast<HLIf>(Cur)) {
      auto *M = const_cast<HLIf *>(If);
      Work.push_back(M->getLastThenChild());
      Work.push_back(M->getLastElseChild());
    } else if (auto *Sw = dyn_cast<HLSwitch>(Cur)) {
      auto *M = const_cast<HLSwitch *>(Sw);
      // Starts at 0 to include the default, which would otherwise be a way out without a goto.
      for (unsigned K = 0, E = M->getNumCases(); K <= E; ++K)
        Work.push_back(M->getLastCaseChildInternal(K));
    } else {
      return false;
    }
  }
  return true;
}

namespace {

/// A store destination whose dimensions 1 and 2 run over `N` elements with
/// plain IVs (levels to `Level1`, `Level2`) and whose higher dimensions are
/// IVs, the highest possibly 0.
bool isMatrixLikeAccess(const RegDDRef *R, uint64_t N, unsigned &Level1, unsigned &Level2) {
  unsigned Dims = R->getNumDimensions();
  if (Dims < 2)
    return false;
  // The highest dimension is left to the next check, which also accepts 0. With four dimensions,
  // dimension 3 must be an IV and dimension 4 an IV or 0.
  for (unsigned D = 3; D < Dims; ++D)
    if (!R->getDimensionIndex(D)->isStandAloneIV(true))
      return false;
  if (Dims >= 3 && !R->getDimensionIndex(Dims)->isStandAloneIV(true) &&
      !R->getDimensionIndex(Dims)->isZero())
    return false;
  for (unsigned D = 1; D <= 2; ++D)
    if (R->getNumDimensionElements(D) != N)
      return false;
  // Level1 may be filled although dimension 2 then fails, so both levels count just when the
  // result is true.
  return R->getDimensionIndex(1)->isStandAloneIV(false, &Level1) &&
         R->getDimensionIndex(2)->isStandAloneIV(false, &Level2);
}

/// The store destination of `N`: a memref written by an instruction.
const RegDDRef *storeDest(const HLNode &N) {
  const auto *I = dyn_cast<HLInst>(&N);
  if (!I)
    return nullptr;
  // An address computation has a memref form too but writes nothing, so it is not a store.
  const RegDDRef *L = I->getLvalDDRef();
  return L && L->isMemRef() && !L->isAddressOf() ? L : nullptr;
}

bool isConstantOne(const RegDDRef *R) {
  int64_t V;
  return R && R->isTerminalRef() && R->getSingleCanonExpr()->isIntConstant(&V) && V == 1;
}

} // namespace

// Looks for an outer loop whose inner loop zeroes one row or column and which then sets the
// diagonal element to one, as in A[i1][i2] = 0 followed by A[i1][i1] = 1. The diagonal references
// go to IdentityRefs, which is cleared first and so stays empty on any failure.
void HLNodeUtils::findInner2DIdentityMatrix(HIRLoopStatistics *LS, const HLLoop *InnerLoop,
                                            SmallVectorImpl<const RegDDRef *> &IdentityRefs) {
  IdentityRefs.clear();
  const HLLoop *Outer = InnerLoop ? InnerLoop->getParentLoop() : nullptr;
  if (!Outer)
    return;
  uint64_t N = 0, NOuter = 0;
  for (const HLLoop *L : {InnerLoop, Outer})
    if (L->getNumExits() > 1 || L->isUnknown() || !L->isNormalized() || L->hasPreheader() ||
        L->hasPostexit())
      return;
  // Both loops have to cover the same constant count, which later must also equal the extent of
  // dimensions 1 and 2; otherwise part of the matrix would stay unset.
  if (!InnerLoop->isConstTripLoop(&N) || !Outer->isConstTripLoop(&NOuter) || N != NOuter)
    return;
  std::optional<LoopStatistics> Own;
  const LoopStatistics *Stats;
  if (LS) {
    Stats = &LS->getTotalStatisticsImpl(Outer);
  } else {
    Own = HIRLoopStatistics::compute(Outer, false);
    Stats = &*Own;
  }
  // Branches could skip a store and calls could write the array unseen, so either ends the search.
  if (Stats->NumIfs || Stats->NumSwitches || Stats->hasCalls() || Stats->hasLabels())
    return;

  const unsigned OuterLevel = Outer->getNestingLevel();
  const unsigned InnerLevel = InnerLoop->getNestingLevel();
  // Bad collects the symbases that had a store outside the pattern. One such store rules out every
  // reference with that symbase.
  SmallDenseSet<unsigned, 4> Bad, SeenDiag, SeenZero;
  SmallVector<const RegDDRef *, 2> Diag, Zero;
  auto *MOuter = const_cast<HLLoop *>(Outer);
  bool BeforeInner = false;
  // Walks backwards, so the stores after the inner loop come first and BeforeInner turns true once
  // that loop is met.
  for (auto It = MOuter->child_end(), B = MOuter->child_begin(); It != B;) {
    const HLNode &Node = *--It;
    if (const auto *L = dyn_cast<HLLoop>(&Node)) {
      if (L != InnerLoop)
        return;
      BeforeInner = true;
      continue;
    }
    if (!isa<HLInst>(&Node))
      return;
    const RegDDRef *Dest = storeDest(Node);
    if (!Dest)
      continue;
    unsigned S = Dest->getSymbase();
    // A store ahead of the zeroing does not fit the pattern, even if it writes a one on the
    // diagonal.
    if (BeforeInner) {
      Bad.insert(S);
      continue;
    }
    if (Bad.count(S))
      continue;
    unsigned L1 = 0, L2 = 0;
    // Both dimensions must use the outer IV, as in A[i1][i1]. A second diagonal store with the
    // same symbase fails the insert and disqualifies it.
    if (!isConstantOne(cast<HLInst>(Node).getRvalDDRef()) ||
        !isMatrixLikeAccess(Dest, N, L1, L2) || L1 != OuterLevel || L2 != OuterLevel ||
        !SeenDiag.insert(S).second) {
      Bad.insert(S);
      continue;
    }
    Diag.push_back(Dest);
  }
  // A store met later in the backward walk can spoil a symbase whose diagonal was already
  // accepted, so the list is filtered again.
  erase_if(Diag, [&](const RegDDRef *R) { return Bad.count(R->getSymbase()); });
  if (Diag.empty())
    return;

  auto *MInner = const_cast<HLLoop *>(InnerLoop);
  for (auto It = MInner->child_end(), B = MInner->child_begin(); It != B;) {
    const RegDDRef *Dest = storeDest(*--It);
    if (!Dest || Bad.count(Dest->getSymbase()))
      continue;
    unsigned S = Dest->getSymbase(), L1 = 0, L2 = 0;
    const RegDDRef *Rval = cast<HLInst>(*It).getRvalDDRef();
    // With outer level 1 and inner level 2, the levels may be 2 and 1 or 1 and 2, for rows or
    // columns. Levels 2 and 2 would clear just a diagonal and are refused.
    if (!Rval || !Rval->isZero() || !isMatrixLikeAccess(Dest, N, L1, L2) ||
        !((L1 == InnerLevel && L2 == OuterLevel) || (L1 == OuterLevel && L2 == InnerLevel)) ||
        !SeenZero.insert(S).second) {
      Bad.insert(S);
      continue;
    }
    Zero.push_back(Dest);
  }
  // Bad may have grown during the inner walk, so each diagonal is checked once more before it is
  // paired with its zero store.
  for (const RegDDRef *D : Diag) {
    if (Bad.count(D->getSymbase()))
      continue;
    bool HasZero = false, AllSameBase = true;
    for (const RegDDRef *Z : Zero)
      if (Z->getSymbase() == D->getSymbase()) {
        HasZero = true;
        // An equal symbase alone is not enough; the two stores must also start from the same base
        // to describe one matrix.
        AllSameBase &= CanonExprUtils::areEqual(Z->getBaseCE(), D->getBaseCE(), false, false);
      }
    if (HasZero && AllSameBase)
      IdentityRefs.push_back(D);
  }
}
