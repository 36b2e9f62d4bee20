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
  const VPlan *Plan = Root->getBlock()->getParent();
  if (!Plan)
    return;
  // Every table is sized once: the walk keeps pointers to states.
  States.resize(Plan->getMaxBlockNumber());
  ExitSeenFor.resize(Plan->getMaxBlockNumber());
  CachedDesc.resize(Plan->getMaxBlockNumber());
  LoopPO.reserve(Plan->size());
  LoopOfPosition.reserve(Plan->size());
  Positions.reserve(Plan->size());
  // Every block of a loop learns its innermost loop from the loops' block
  // lists, outer loops first so that inner ones overwrite them: one read of
  // each list instead of one hashed look-up per block. Blocks in no loop
  // ask the loop info when the walk meets them.
  SmallVector<const VPLoop *, 16> Loops(LI.begin(), LI.end());
  while (!Loops.empty()) {
    const VPLoop *L = Loops.pop_back_val();
    for (const VPBasicBlock *BB : L->blocks()) {
      if (BB->getNumber() >= States.size())
        continue;
      BlockState &State = States[BB->getNumber()];
      State.Loop = L;
      State.LoopKnown = true;
    }
    Loops.append(L->begin(), L->end());
  }
  SmallVector<StackEntry, 32> Stack;
  Stack.emplace_back(Root->getBlock(), &getState(Root->getBlock()));
  computeStackPO(Stack, nullptr);
  Labels.resize(LoopPO.size());
}

SyncDependenceAnalysisImpl::~SyncDependenceAnalysisImpl() = default;

SyncDependenceAnalysisImpl::BlockState &
SyncDependenceAnalysisImpl::getState(const VPBasicBlock *BB) {
  assert(blockNumber(BB) < States.size() && "a block the walk cannot know");
  BlockState &State = States[BB->getNumber()];
  if (!State.LoopKnown) {
    State.Loop = LI.getLoopFor(BB);
    State.LoopKnown = true;
  }
  return State;
}

const VPLoop *SyncDependenceAnalysisImpl::getLoopFor(const VPBasicBlock *BB) {
  if (BB->getNumber() < States.size())
    return getState(BB).Loop;
  return LI.getLoopFor(BB);
}

int SyncDependenceAnalysisImpl::getPosition(const VPBasicBlock *BB) const {
  unsigned Number = BB->getNumber();
  return Number < States.size() ? States[Number].Position : -1;
}

ArrayRef<const VPBasicBlock *>
SyncDependenceAnalysisImpl::getExits(const VPLoop &L) {
  BlockState &HeaderState = getState(L.getHeader());
  if (HeaderState.ExitsIndex != ~0u)
    return LoopExits[HeaderState.ExitsIndex];
  HeaderState.ExitsIndex = static_cast<unsigned>(LoopExits.size());
  SmallVector<const VPBasicBlock *, 2> &Exits = LoopExits.emplace_back();
  // LLVM's order: the loop's blocks in order, each one's successors in
  // order, every exit once.
  for (const VPBasicBlock *BB : L.blocks())
    for (const VPBasicBlock *S : BB->successors()) {
      if (isNestedIn(getLoopFor(S), &L))
        continue;
      unsigned Number = S->getNumber();
      if (Number < ExitSeenFor.size()) {
        if (ExitSeenFor[Number] == &L)
          continue;
        ExitSeenFor[Number] = &L;
      } else if (is_contained(Exits, S)) {
        continue;
      }
      Exits.push_back(S);
    }
  return Exits;
}

bool SyncDependenceAnalysisImpl::isNestedIn(const VPLoop *L, const VPLoop *Outer) {
  if (!Outer)
    return true;
  for (; L; L = L->getParentLoop())
    if (L == Outer)
      return true;
  return false;
}

void SyncDependenceAnalysisImpl::append(const VPBasicBlock *BB, const VPLoop *BBLoop,
                                        bool IsHeader) {
  getState(BB).Position = static_cast<int>(LoopPO.size());
  LoopPO.push_back(BB);
  LoopOfPosition.push_back(BBLoop);
  Positions.emplace_back().IsHeader = IsHeader;
}

const SyncDependenceAnalysisImpl::PositionInfo &
SyncDependenceAnalysisImpl::getPositionInfo(unsigned Position) {
  PositionInfo &Info = Positions[Position];
  if (Info.SuccessorsKnown)
    return Info;
  unsigned K = 0;
  for (const VPBasicBlock *S : LoopPO[Position]->successors()) {
    Info.Succ[K] = S;
    Info.SuccPosition[K] = getPosition(S);
    ++K;
  }
  Info.NumSuccessors = static_cast<unsigned char>(K);
  Info.SuccessorsKnown = true;
  return Info;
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
    BlockState &State = getState(BB);
    if (!isNestedIn(State.Loop, Loop) || State.Finished || State.InProgress)
      return false;
    Stack.emplace_back(BB, &State);
    return true;
  };
  while (!Stack.empty()) {
    auto [N, NState] = Stack.back();
    // A block pushed by two predecessors is finished by the first visit.
    if (NState->Finished) {
      Stack.pop_back();
      continue;
    }
    const VPLoop *NestedLoop = NState->Loop;
    if (NestedLoop != Loop) {
      // The whole nested loop is one node: finish its exits first. Once
      // the exits pushed here are done, none is admissible any more (the
      // others were finished or below on the stack), so they are computed
      // once: each computation visits every block of the loop.
      if (!NState->ExitsPushed) {
        bool Pushed = false;
        for (const VPBasicBlock *X : getExits(*NestedLoop))
          Pushed |= PushIfAdmissible(X);
        if (Pushed) {
          NState->ExitsPushed = true;
          continue;
        }
      }
      Stack.pop_back();
      computeLoopPO(*NestedLoop);
      continue;
    }
    bool Pushed = false;
    NState->InProgress = true;
    for (const VPBasicBlock *S : N->successors())
      Pushed |= PushIfAdmissible(S);
    if (Pushed)
      continue;
    Stack.pop_back();
    NState->InProgress = false;
    NState->Finished = true;
    append(N, Loop, /*IsHeader=*/false);
  }
}

void SyncDependenceAnalysisImpl::computeLoopPO(const VPLoop &Loop) {
  const VPBasicBlock *Header = Loop.getHeader();
  getState(Header).Finished = true;
  append(Header, &Loop, /*IsHeader=*/true);
  SmallVector<StackEntry, 16> Stack;
  for (const VPBasicBlock *S : Header->successors()) {
    if (S == Header)
      continue;
    BlockState &State = getState(S);
    if (isNestedIn(State.Loop, &Loop))
      Stack.emplace_back(S, &State);
  }
  computeStackPO(Stack, &Loop);
}

const ControlDivergenceDesc &
SyncDependenceAnalysisImpl::getJoinBlocks(const VPInstruction &Term) {
  const VPBasicBlock *D = Term.getParent();
  int DPosition = D ? getPosition(D) : -1;
  if (Term.getNumSuccessors() < 2 || DPosition < 0)
    return EmptyDivergenceDesc;
  // A reachable block has a number below the table's size.
  auto &Cached = CachedDesc[D->getNumber()];
  if (Cached.first == &Term)
    return *Cached.second;

  auto Desc = std::make_unique<ControlDivergenceDesc>();
  const VPLoop *DL = LoopOfPosition[DPosition];
  // One label slot per position, shared by every branch: a branch sets only
  // the positions between its successors and the floor and clears those
  // afterwards, so chains stay linear.
  int Floor = static_cast<int>(LoopPO.size()) - 1;
  int Top = 0;
  const VPBasicBlock *FloorLabel = nullptr;
  auto SetLabel = [&](int P, const VPBasicBlock *L) -> const VPBasicBlock *& {
    unsigned Slot = static_cast<unsigned>(std::max(P, 0));
    const VPBasicBlock *&Label = Labels[Slot];
    if (!Label)
      LabelledPositions.push_back(Slot);
    Label = L;
    return Label;
  };

  // A label meets `S` at position `P`: reports a join when a different
  // label is there.
  auto Join = [&](const VPBasicBlock *S, int P, const VPBasicBlock *L) {
    const VPBasicBlock *Slot = Labels[std::max(P, 0)];
    if (!Slot || Slot == L) {
      SetLabel(P, L);
      return false;
    }
    SetLabel(P, S);
    return true;
  };

  for (const VPBasicBlock *S : D->successors()) {
    int P = getPosition(S);
    SetLabel(P, S);
    Top = std::max(Top, P);
    Floor = std::min(Floor, P);
    if (DL && !isNestedIn(getLoopFor(S), DL))
      Desc->LoopDivBlocks.insert(S);
  }

  for (int I = Top; I >= Floor; --I) {
    const VPBasicBlock *L = Labels[I];
    if (!L)
      continue;
    const VPLoop *BL = LoopOfPosition[I];
    const PositionInfo &Info = getPositionInfo(I);
    bool CausedJoin = false;
    int LocalFloor = Floor;
    if (Info.IsHeader) {
      // Lanes that went round the back edge: propagate to the loop's exits.
      // Each exit once: a label that meets an exit twice changes nothing.
      bool IsParentLoop = isNestedIn(DL, BL);
      for (const VPBasicBlock *X : getExits(*BL)) {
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
      for (unsigned K = 0; K != Info.NumSuccessors; ++K) {
        const VPBasicBlock *S = Info.Succ[K];
        int P = Info.SuccPosition[K];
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
  for (unsigned Slot : LabelledPositions)
    Labels[Slot] = nullptr;
  LabelledPositions.clear();

  // A block whose terminator was replaced keeps the old answer alive: it
  // was handed out for the analysis' lifetime.
  if (Cached.second)
    Replaced.push_back(std::move(Cached.second));
  Cached = {&Term, std::move(Desc)};
  return *Cached.second;
}
