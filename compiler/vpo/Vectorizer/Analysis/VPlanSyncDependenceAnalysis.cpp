//===- VPlanSyncDependenceAnalysis.cpp - Joins of divergent branches ------===//

#include "Vectorizer/Analysis/VPlanSyncDependenceAnalysis.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpo;

const ControlDivergenceDesc SyncDependenceAnalysisImpl::EmptyDivergenceDesc;

SyncDependenceAnalysisImpl::SyncDependenceAnalysisImpl(
    const VPDominatorTree &DT, const VPPostDominatorTree &PDT,
    const VPLoopInfo &LI)
    : DT(DT), PDT(PDT), LI(LI) {
  (void)this->PDT;
  const VPDomTreeNode *Root = DT.getRootNode();
  if (!Root || !Root->getBlock())
    return;
  // Room for every block of the plan at once: growing rehashes the whole
  // table, which on a large plan is a miss per entry.
  if (const VPlan *Plan = Root->getBlock()->getParent()) {
    StateIndex.reserve(Plan->size());
    States.reserve(Plan->size());
  }
  SmallVector<StackEntry, 32> Stack;
  Stack.emplace_back(Root->getBlock(), getStateIndex(Root->getBlock()));
  computeStackPO(Stack, nullptr);
}

SyncDependenceAnalysisImpl::~SyncDependenceAnalysisImpl() = default;

unsigned SyncDependenceAnalysisImpl::getStateIndex(const VPBasicBlock *BB) {
  auto [It, New] = StateIndex.try_emplace(BB, static_cast<unsigned>(States.size()));
  if (New) {
    States.emplace_back();
    States.back().Loop = LI.getLoopFor(BB);
  }
  return It->second;
}

int SyncDependenceAnalysisImpl::getPosition(const VPBasicBlock *BB) const {
  auto It = StateIndex.find(BB);
  return It == StateIndex.end() ? -1 : States[It->second].Position;
}

bool SyncDependenceAnalysisImpl::isNestedIn(const VPLoop *L, const VPLoop *Outer) {
  if (!Outer)
    return true;
  for (; L; L = L->getParentLoop())
    if (L == Outer)
      return true;
  return false;
}

void SyncDependenceAnalysisImpl::append(const VPBasicBlock *BB, const VPLoop *BBLoop) {
  getState(BB).Position = static_cast<int>(LoopPO.size());
  LoopPO.push_back(BB);
  LoopOfPosition.push_back(BBLoop);
}

void SyncDependenceAnalysisImpl::computeStackPO(SmallVectorImpl<StackEntry> &Stack,
                                                const VPLoop *Loop) {
  const VPBasicBlock *LoopHeader = Loop ? Loop->getHeader() : nullptr;
  // A block whose successors are being finished is not pushed again: only
  // a cycle that is no loop (an irreducible one) leads back to it, and
  // pushing it would never end. A block lies in `Loop` when its innermost
  // loop is `Loop` or nested in it.
  // The stack holds each block's state index beside it, so that a block
  // costs one probe when it is pushed and none when it is back on top.
  auto PushIfAdmissible = [&](const VPBasicBlock *BB) {
    if (BB == LoopHeader)
      return false;
    unsigned Index = getStateIndex(BB);
    const BlockState &State = States[Index];
    if (!isNestedIn(State.Loop, Loop) || State.Finished || State.InProgress)
      return false;
    Stack.emplace_back(BB, Index);
    return true;
  };
  // States are referred to by index across the pushes: making a state may
  // move the others.
  while (!Stack.empty()) {
    auto [N, NIndex] = Stack.back();
    // A block pushed by two predecessors is finished by the first visit.
    if (States[NIndex].Finished) {
      Stack.pop_back();
      continue;
    }
    const VPLoop *NestedLoop = States[NIndex].Loop;
    if (NestedLoop != Loop) {
      // The whole nested loop is one node: finish its exits first. Once
      // the exits pushed here are done, none is admissible any more (the
      // others were finished or below on the stack), so they are computed
      // once: each computation visits every block of the loop.
      if (!States[NIndex].ExitsPushed) {
        SmallVector<VPBasicBlock *, 4> Exits;
        NestedLoop->getUniqueExitBlocks(Exits);
        bool Pushed = false;
        for (const VPBasicBlock *X : Exits)
          Pushed |= PushIfAdmissible(X);
        if (Pushed) {
          States[NIndex].ExitsPushed = true;
          continue;
        }
      }
      Stack.pop_back();
      computeLoopPO(*NestedLoop);
      continue;
    }
    bool Pushed = false;
    States[NIndex].InProgress = true;
    for (const VPBasicBlock *S : N->successors())
      Pushed |= PushIfAdmissible(S);
    if (Pushed)
      continue;
    Stack.pop_back();
    BlockState &State = States[NIndex];
    State.InProgress = false;
    State.Finished = true;
    append(N, Loop);
  }
}

void SyncDependenceAnalysisImpl::computeLoopPO(const VPLoop &Loop) {
  const VPBasicBlock *Header = Loop.getHeader();
  getState(Header).Finished = true;
  append(Header, &Loop);
  SmallVector<StackEntry, 16> Stack;
  for (const VPBasicBlock *S : Header->successors()) {
    if (S == Header)
      continue;
    unsigned Index = getStateIndex(S);
    if (isNestedIn(States[Index].Loop, &Loop))
      Stack.emplace_back(S, Index);
  }
  computeStackPO(Stack, &Loop);
}

const ControlDivergenceDesc &
SyncDependenceAnalysisImpl::getJoinBlocks(const VPInstruction &Term) {
  const VPBasicBlock *D = Term.getParent();
  int DPosition = D ? getPosition(D) : -1;
  if (Term.getNumSuccessors() < 2 || DPosition < 0)
    return EmptyDivergenceDesc;
  auto Cached = CachedDesc.find(&Term);
  if (Cached != CachedDesc.end())
    return *Cached->second;

  auto Desc = std::make_unique<ControlDivergenceDesc>();
  const VPLoop *DL = LoopOfPosition[DPosition];
  // Sparse: a branch touches only the positions between its successors and
  // the floor, so a dense array per branch would make chains quadratic.
  DenseMap<unsigned, const VPBasicBlock *> Labels;
  int Floor = static_cast<int>(LoopPO.size()) - 1;
  int Top = 0;
  const VPBasicBlock *FloorLabel = nullptr;

  // A label meets `S` at position `P`: reports a join when a different
  // label is there.
  auto Join = [&](const VPBasicBlock *S, int P, const VPBasicBlock *L) {
    const VPBasicBlock *&Slot = Labels[std::max(P, 0)];
    if (!Slot || Slot == L) {
      Slot = L;
      return false;
    }
    Slot = S;
    return true;
  };

  for (const VPBasicBlock *S : D->successors()) {
    int P = getPosition(S);
    Labels[P] = S;
    Top = std::max(Top, P);
    Floor = std::min(Floor, P);
    if (DL && !isNestedIn(getState(S).Loop, DL))
      Desc->LoopDivBlocks.insert(S);
  }

  for (int I = Top; I >= Floor; --I) {
    const VPBasicBlock *L = Labels.lookup(I);
    if (!L)
      continue;
    const VPBasicBlock *B = LoopPO[I];
    const VPLoop *BL = LoopOfPosition[I];
    bool CausedJoin = false;
    int LocalFloor = Floor;
    if (BL && BL->getHeader() == B) {
      // Lanes that went round the back edge: propagate to the loop's exits.
      // Each exit once: a label that meets an exit twice changes nothing.
      SmallVector<VPBasicBlock *, 4> Exits;
      BL->getUniqueExitBlocks(Exits);
      bool IsParentLoop = isNestedIn(DL, BL);
      for (const VPBasicBlock *X : Exits) {
        int P = getPosition(X);
        bool Joined = Join(X, P, L);
        if (Joined) {
          if (IsParentLoop)
            Desc->LoopDivBlocks.insert(X);
          else
            Desc->JoinDivBlocks.insert(X);
        }
        CausedJoin |= Joined;
        LocalFloor = std::min(LocalFloor, P);
      }
    } else {
      for (const VPBasicBlock *S : B->successors()) {
        int P = getPosition(S);
        bool Joined = Join(S, P, L);
        if (Joined)
          Desc->JoinDivBlocks.insert(S);
        CausedJoin |= Joined;
        LocalFloor = std::min(LocalFloor, P);
      }
    }
    if (CausedJoin) {
      Floor = LocalFloor;
    } else if (L != FloorLabel) {
      Floor = LocalFloor;
      FloorLabel = L;
    }
  }

  const ControlDivergenceDesc &Result = *Desc;
  CachedDesc.try_emplace(&Term, std::move(Desc));
  return Result;
}
