//===- HIRFusionSpans.cpp - Sibling nests that share one region -----------===//
//
// Loop fusion only combines loops of one region: runs of adjacent sibling
// nests with nearly equal trip counts become one region, with the
// straight-line blocks between them.
//
//===----------------------------------------------------------------------===//

#include "CallAliasing.h"
#include "HIRGenerability.h"
#include "HIRRegionIdentification.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

#include <optional>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

bool isDirectiveLoop(const Loop &L, const LoopInfo &LI) {
  Instruction *Begin = getBeginLoopDirective(L, LI);
  return Begin && Begin->getParent();
}

/// The loop just after each loop among its siblings, in control-flow order,
/// found once for the whole function (a search per question would make
/// functions of many sibling loops quadratic).
class NextSiblings {
public:
  explicit NextSiblings(const LoopInfo &LI) {
    // Top-level loops are kept in reverse order.
    const auto &Top = LI.getTopLevelLoops();
    for (size_t K = 1; K < Top.size(); ++K)
      Next[Top[K]] = Top[K - 1];
    for (const Loop *Outer : Top)
      for (const Loop *L : Outer->getLoopsInPreorder()) {
        const auto &Subs = L->getSubLoops();
        for (size_t K = 0; K + 1 < Subs.size(); ++K)
          Next[Subs[K]] = Subs[K + 1];
      }
  }
  const Loop *after(const Loop *L) const { return Next.lookup(L); }

private:
  DenseMap<const Loop *, const Loop *> Next;
};

bool absAtMost(const APInt &V, uint64_t Limit) {
  return V.abs().ule(Limit);
}

} // namespace

void HIRRegionIdentification::computeLoopSpansForFusion(const SmallVectorImpl<const Loop *> &Loops,
                                                        SmallVectorImpl<LoopSpan> &Spans) const {
  const unsigned N = Loops.size();
  std::optional<NextSiblings> Siblings;
  for (unsigned I = 0; I < N;) {
    const Loop *L = Loops[I];
    LoopSpan Span;
    Span.first.push_back(L);
    unsigned Count = 1;
    BasicBlock *Exit = L->getExitBlock();
    auto countOf = [&](const Loop *X) {
      const SCEV *C = GenerableLoopCounts.lookup(X);
      return C ? C : ScopedSE->getUnscopedSE().getBackedgeTakenCount(X);
    };
    const SCEV *BTC1 = Exit && !isDirectiveLoop(*L, *LI) ? countOf(L) : nullptr;
    if (BTC1 && !isa<SCEVCouldNotCompute>(BTC1) && I + 1 < N) {
      for (unsigned J = I + 1; J < N; ++J) {
        const Loop *L2 = Loops[J];
        if (L2->getParentLoop() != L->getParentLoop() || !L2->getExitBlock())
          break;
        if (!Siblings)
          Siblings.emplace(*LI);
        if (Siblings->after(Span.first.back()) != L2 || isDirectiveLoop(*L2, *LI))
          break;
        if (!DT->dominates(Exit, L2->getHeader()) || !PDT->dominates(L2->getHeader(), Exit))
          break;
        const SCEV *BTC2 = countOf(L2);
        if (isa<SCEVCouldNotCompute>(BTC2) || BTC2->getType() != BTC1->getType())
          break;
        if (const auto *C = dyn_cast<SCEVConstant>(BTC1))
          if (C->getAPInt().abs().ult(MinFusionTripCount))
            break;
        if (const auto *C = dyn_cast<SCEVConstant>(BTC2))
          if (C->getAPInt().abs().ult(MinFusionTripCount))
            break;
        const auto *Diff = dyn_cast<SCEVConstant>(
            ScopedSE->getUnscopedSE().getMinusSCEV(BTC1, BTC2));
        if (!Diff || !absAtMost(Diff->getAPInt(), MaxFusionTripCountDiff))
          break;
        SmallPtrSet<const BasicBlock *, 4> IBBs;
        if (!collectIntermediateBBs(Span.first.back(), L2, IBBs))
          break;
        Span.first.push_back(L2);
        Span.second.insert(IBBs.begin(), IBBs.end());
        ++Count;
      }
    }
    Spans.push_back(std::move(Span));
    I += Count;
  }
}

bool HIRRegionIdentification::collectIntermediateBBs(
    const Loop *First, const Loop *Second, SmallPtrSetImpl<const BasicBlock *> &BBs) const {
  const BasicBlock *Start = First->getExitBlock();
  const BasicBlock *Target = Second->getHeader();
  if (!Start)
    return false;
  // A depth-first walk over successor edges. Collected blocks may be met
  // again on other paths; any other block met twice, or a block on the
  // current path, fails the span.
  SmallPtrSet<const BasicBlock *, 8> Visited;
  struct Frame {
    const BasicBlock *BB;
    const_succ_iterator Next, End;
  };
  SmallVector<Frame, 16> Path;
  auto enter = [&](const BasicBlock *BB) -> bool {
    if (BBs.contains(BB) || BB == Target) {
      for (const Frame &F : Path)
        BBs.insert(F.BB);
      return true;
    }
    if (!Visited.insert(BB).second)
      return false;
    Path.push_back({BB, succ_begin(BB), succ_end(BB)});
    return true;
  };
  if (!enter(Start))
    return false;
  while (!Path.empty()) {
    Frame &F = Path.back();
    if (F.Next == F.End) {
      const BasicBlock *Done = F.BB;
      Path.pop_back();
      if (BBs.contains(Done))
        Visited.erase(Done);
      continue;
    }
    const BasicBlock *Succ = *F.Next++;
    if (!enter(Succ))
      return false;
    if (BBs.size() > MaxIntermediateBBs)
      return false;
  }
  if (BBs.size() > MaxIntermediateBBs)
    return false;
  for (const BasicBlock *BB : BBs) {
    if (!isGenerable(BB, nullptr))
      return false;
    for (const Instruction &I : *BB)
      if (const auto *Call = dyn_cast<CallInst>(&I))
        if (hasUnknownAliasing(Call))
          return false;
  }
  return true;
}
