//===- HLNodeUtilsStructure.cpp - Dominance and loop-nest shapes ----------===//
//
// Dominance on the tree: top-sort order, the zero-trip tests that guard one
// node and not the other, the branches of the lowest common container, and
// the gotos and returns that may jump past a node.
//
//===----------------------------------------------------------------------===//

#include "HIRLoopStatistics.h"
#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"

#include <llvm/IR/IntrinsicInst.h>

#include <optional>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// N's top-sort number lies in the subtree of [First, Last].
bool inRange(const HLNode *N, const HLNode *First, const HLNode *Last) {
  return N && First && Last && First->getMinTopSortNum() <= N->getTopSortNum() &&
         N->getTopSortNum() <= Last->getMaxTopSortNum();
}

/// The statistics the framework's provider has cached, or a record
/// computed for this query alone.
struct StatisticsFor {
  std::optional<LoopStatistics> Own;
  const LoopStatistics *Stats = nullptr;
  explicit StatisticsFor(const HLNode *Root) {
    HIRLoopStatistics *Cached = nullptr;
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

} // namespace

const HLNode *HLNodeUtils::getOutermostSafeParent(const HLNode *A, const HLNode *B, bool PostDom,
                                                  HIRLoopStatistics *,
                                                  const HLNode **LastParentA,
                                                  SmallVectorImpl<const HLLoop *> &ZttLoops) {
  const HLNode *Last = A;
  for (const HLNode *C = A->getParent(); C; Last = C, C = C->getParent()) {
    *LastParentA = Last;
    auto *L = dyn_cast<HLLoop>(C);
    if (!L)
      return C;
    const HLNodeList &List = L->getChildList();
    if (!List.empty()) {
      bool Holds = PostDom ? inRange(B, &List.front(), Last) : inRange(B, Last, &List.back());
      if (Holds)
        return C;
    }
    if (L->hasZtt())
      ZttLoops.push_back(L);
  }
  return nullptr;
}

bool HLNodeUtils::dominatesImpl(const HLNode *A, const HLNode *B, bool PostDom, bool Strict) {
  if (A == B)
    return !Strict;
  if (!A || !B || A->getParentRegion() != B->getParentRegion() || !A->getParentRegion())
    return false;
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
  if (!PostDom || isa<HLInst, HLLabel, HLGoto>(B)) {
    LastParentB = B;
    N = B->getParent();
  } else {
    if (B == Safe && isa<HLIf, HLSwitch>(B))
      return false;
    N = B;
  }
  for (; N && N != Safe; LastParentB = N, N = N->getParent())
    if (auto *L = dyn_cast<HLLoop>(N); L && L->hasZtt())
      llvm::erase_if(ZttLoops, [&](const HLLoop *Z) { return areEqualZttConditions(Z, L); });
  if (N != Safe || !ZttLoops.empty())
    return false;

  // Jumps past A (dominance) or out of the range between B and A.
  const HLNode *Scope = isa<HLLoop>(Safe) ? Safe : static_cast<const HLNode *>(Safe->getParentLoop());
  if (!Scope)
    Scope = A->getParentRegion();
  StatisticsFor Stats(Scope);
  unsigned NA = A->getTopSortNum(), NB = B->getTopSortNum();
  if (!PostDom) {
    if (Stats.Stats->hasLabels())
      for (const HLGoto *G : Stats.Stats->Gotos) {
        if (G->getTopSortNum() > NA)
          break;
        const HLLabel *T = G->getTargetLabel();
        if (T && T->getTopSortNum() > NA && T->getTopSortNum() <= NB)
          return false;
      }
  } else {
    for (const HLGoto *G : Stats.Stats->Gotos) {
      if (G->getTopSortNum() >= NA)
        break;
      if (G->getTopSortNum() < NB)
        continue;
      const HLLabel *T = G->getTargetLabel();
      if (!T || T->getTopSortNum() > NA)
        return false;
    }
    for (const HLInst *X : Stats.Stats->ReturnsAndUnreachables) {
      if (X->getTopSortNum() >= NA)
        break;
      if (X->getTopSortNum() >= NB)
        return false;
    }
  }

  // The branches of the safe parent.
  if (auto *If = dyn_cast<HLIf>(Safe)) {
    auto *MIf = const_cast<HLIf *>(If);
    auto InThen = [&](const HLNode *X) {
      return MIf->hasThenChildren() && inRange(X, MIf->getFirstThenChild(), MIf->getLastThenChild());
    };
    return LastParentB && InThen(LastParentA) == InThen(LastParentB);
  }
  if (auto *Sw = dyn_cast<HLSwitch>(Safe)) {
    auto *MSw = const_cast<HLSwitch *>(Sw);
    if (!LastParentB)
      return false;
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

bool HLNodeUtils::canAccessTogether(const HLNode *A, const HLNode *B) {
  const HLLoop *L = A->getParentLoop();
  if (!L || L != B->getParentLoop() || A->getParent() != B->getParent())
    return false;
  return (dominates(B, A) && postDominates(A, B)) || (dominates(A, B) && postDominates(B, A));
}

bool HLNodeUtils::isBetweenNodes(const HLNode *N, const HLNode *A, const HLNode *B) {
  unsigned Lo = std::min(A->getTopSortNum(), B->getTopSortNum());
  unsigned Hi = std::max(A->getTopSortNum(), B->getTopSortNum());
  return Lo <= N->getTopSortNum() && N->getTopSortNum() <= Hi;
}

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

bool HLNodeUtils::isPerfectLoopNest(const HLLoop *L, const HLLoop **InnermostLoop,
                                    bool AllowTriangularLoop, bool *IsNearPerfectLoop) {
  if (!L || L->getNumExits() > 1 || L->isUnknown())
    return false;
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
    if (Count > 1) {
      if (!Inner->isInnermost())
        return false;
      NearPerfect = true;
    }
    if (Inner->getNumExits() > 1 || Inner->isUnknown())
      return false;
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

const HLLoop *HLNodeUtils::getHighestAncestorForPerfectLoopNest(const HLLoop *L) {
  const HLLoop *Highest = nullptr;
  for (const HLLoop *P = L->getParentLoop(); P && isPerfectLoopNest(P); P = P->getParentLoop())
    Highest = P;
  return Highest;
}

bool HLNodeUtils::hasNonUnitStrideRefs(const HLLoop *L) {
  unsigned Level = L->getNestingLevel();
  bool Found = false;
  auto Check = [&](const HLDDNode *N) {
    for (const RegDDRef *R : N->op_ddrefs()) {
      if (!R || !R->isMemRef())
        continue;
      if (R->isLval() && !R->isAddressOf())
        for (unsigned D = 1, E = R->getNumDimensions(); D <= E; ++D)
          if (R->getDimensionIndex(D)->isNonLinear() || R->getDimensionLower(D)->isNonLinear() ||
              R->getDimensionStride(D)->isNonLinear())
            return false;
      const CanonExpr *Fast = R->getDimensionIndex(1);
      for (unsigned K = 1; K <= MaxLoopNestLevel && !Found; ++K)
        if (K != Level && Fast->getIVConstCoeff(K) != 0)
          Found = true;
    }
    return true;
  };
  auto *ML = const_cast<HLLoop *>(L);
  if (!Check(L))
    return Found;
  walkRange(ML, ML->getChildList().begin(), ML->getChildList().end(), [&](HLNode *N) {
    auto *DD = dyn_cast<HLDDNode>(N);
    return !DD || Check(DD);
  });
  return Found;
}

const HLLoop *HLNodeUtils::getOutermostLoopForLoopnestReduction(const RegDDRef *Ref,
                                                                const HLLoop *L) {
  unsigned Symbase = Ref->getSymbase();
  unsigned Temp = L->getBlobUtils().findTempBlobIndex(Symbase);
  if (Temp == 0)
    return L;
  const HLLoop *Result = L;
  for (const HLLoop *Cur = L->getParentLoop(); Cur; Cur = Cur->getParentLoop()) {
    if (Cur->getNumExits() > 1 || Cur->isUnknown() || !Cur->isLiveIn(Symbase) ||
        !Cur->isLiveOut(Symbase) || Cur->usesTempBlob(Temp))
      break;
    LoopStatistics Self = HIRLoopStatistics::compute(Cur, true);
    if (Self.NumChildLoops > 1 || Self.NumIfs || Self.NumSwitches || Self.hasGotos() ||
        Self.hasLabels())
      break;
    // Uses outside the nested loops' bodies.
    bool Used = false;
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
