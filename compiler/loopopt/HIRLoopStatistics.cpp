//===- HIRLoopStatistics.cpp - Counts of control flow and calls in loops --===//

#include "HIRLoopStatistics.h"

#include "HLNodeUtils.h"

#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// A goto back to the header label of its unknown loop.
bool isBackEdge(const HLGoto *G) {
  const HLLabel *Target = G->getTargetLabel();
  return Target && Target->isUnknownLoopHeaderLabel();
}

void countNode(const HLNode *N, LoopStatistics &S) {
  if (isa<HLIf>(N)) {
    ++S.NumIfs;
  } else if (isa<HLSwitch>(N)) {
    ++S.NumSwitches;
  } else if (auto *L = dyn_cast<HLLabel>(N)) {
    if (!L->isUnknownLoopHeaderLabel())
      ++S.NumLabels;
  } else if (auto *G = dyn_cast<HLGoto>(N)) {
    if (!isBackEdge(G))
      S.Gotos.push_back(G);
  } else if (auto *I = dyn_cast<HLInst>(N)) {
    const Instruction *Inst = I->getLLVMInstruction();
    if (isa<ReturnInst, UnreachableInst>(Inst))
      S.ReturnsAndUnreachables.push_back(I);
    else if (!I->isCopyInst() && isa<CallInst>(Inst))
      ++(isa<IntrinsicInst>(Inst) ? S.NumIntrinsics : S.NumUserCalls);
  }
}

} // namespace

LoopStatistics HIRLoopStatistics::compute(const HLNode *Root, bool SelfOnly) {
  LoopStatistics S;
  auto *R = const_cast<HLNode *>(Root);
  // An explicit stack in lexical pre-order: deep trees cost no native stack.
  SmallVector<HLNode *, 32> Stack;
  auto PushRange = [&](HLNodeList::iterator First, HLNodeList::iterator Last) {
    SmallVector<HLNode *, 16> Range;
    for (auto It = First; It != Last; ++It)
      Range.push_back(&*It);
    Stack.append(Range.rbegin(), Range.rend());
  };
  if (auto *L = dyn_cast<HLLoop>(R))
    PushRange(L->child_begin(), L->child_end());
  else if (HLNodeList *List = HLNodeUtils::getChildList(R))
    PushRange(List->begin(), List->end());
  while (!Stack.empty()) {
    HLNode *N = Stack.pop_back_val();
    if (auto *L = dyn_cast<HLLoop>(N)) {
      ++S.NumChildLoops;
      if (!SelfOnly)
        PushRange(L->getChildList().begin(), L->getChildList().end());
      continue;
    }
    countNode(N, S);
    if (isa<HLIf, HLSwitch>(N))
      if (HLNodeList *List = HLNodeUtils::getChildList(N))
        PushRange(List->begin(), List->end());
  }
  return S;
}

const LoopStatistics &HIRLoopStatistics::getTotalStatisticsImpl(const HLNode *LoopOrRegion) {
  auto It = Total.find(LoopOrRegion);
  if (It == Total.end())
    It = Total.try_emplace(LoopOrRegion, compute(LoopOrRegion, false)).first;
  return It->second;
}

const LoopStatistics &HIRLoopStatistics::getSelfStatisticsImpl(const HLLoop *Lp) {
  auto It = Self.find(Lp);
  if (It == Self.end())
    It = Self.try_emplace(Lp, compute(Lp, true)).first;
  return It->second;
}

void HIRLoopStatistics::markLoopBodyModified(const HLLoop *Lp) {
  // The loop's own records and the totals of everything around it.
  Self.erase(Lp);
  for (const HLNode *N = Lp; N; N = N->getParent())
    Total.erase(N);
}

void HIRLoopStatistics::markNonLoopRegionModified(const HLRegion *) {
  // The region's total, and the self records of its outermost loops
  // (they count the loops directly below): dropped with everything else.
  Total.clear();
  Self.clear();
}
