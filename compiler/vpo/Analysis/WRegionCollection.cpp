//===- WRegionCollection.cpp - The region graph of a function -------------===//
//
// The build visits only the blocks that begin with a directive call, in an
// order where each region's end block comes after everything reachable
// inside the region, and nests regions with a stack of open regions. It
// relies on every directive call starting a block of its own (CFG
// restructuring establishes that) and checks the rest: every begin has an
// end, and every end closes the innermost open region.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionCollection.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRStack.h"
#include "WRegionInfo/WRegion.h"
#include "WRegionInfo/WRegionUtils.h"

#include "framework/HIRFrameworkAnalysis.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IntrinsicInst.h"

#include <vector>

using namespace llvm;
using namespace llvm::vpo;

AnalysisKey WRegionCollectionAnalysis::Key;

WRegionCollection::WRegionCollection(Function *F, DominatorTree *DT, LoopInfo *LI,
                                     ScalarEvolution *SE, AAResults *AA,
                                     loopopt::HIRFramework *HIRF)
    : Func(F), DT(DT), LI(LI), SE(SE), AA(AA), HIRF(HIRF) {}

WRegionCollection::~WRegionCollection() { releaseGraph(); }

void WRegionCollection::releaseGraph() {
  if (!WRGraph)
    return;
  for (WRegionNode *W : *WRGraph)
    delete W;
  WRGraph.reset();
}

void WRegionCollection::buildWRGraph(int Kind) {
  releaseGraph();
  if (Kind == HIR) {
    if (HIRF) {
      WRGraph = WRegionUtils::buildWRGraphFromHIR(*HIRF);
      return;
    }
    WRGraph = std::make_unique<WRContainerImpl>();
    WRegionUtils::reportError(*Func, "region graph from HIR is not available: the HIR framework "
                                     "had not been computed when the region collection was made");
    return;
  }
  buildWRGraphImpl(*Func);
}

/// Emits into `Order` the blocks that begin with a directive call, each
/// region's end block after the blocks reachable inside the region; popping
/// `Order` yields them in emission order. False, with an error reported,
/// for a begin whose token has no user.
static bool topSortBasicBlocks(BasicBlock *Entry, WRStack<BasicBlock *> &Order) {
  // Block states by block number, and lists sized once for the function,
  // so that a build allocates a constant number of times beyond its nodes
  // and items.
  enum : uint8_t { Visited = 1, Deferred = 2 };
  const Function &F = *Entry->getParent();
  std::vector<uint8_t> State(F.getMaxBlockNumber(), 0);
  auto Has = [&State](const BasicBlock *B, uint8_t Bit) { return State[B->getNumber()] & Bit; };
  SmallVector<BasicBlock *, 32> Work{Entry};
  Work.reserve(F.size());
  SmallVector<BasicBlock *, 32> Emitted;
  Emitted.reserve(F.size());
  auto PushSuccessors = [&](BasicBlock *B) {
    if (Instruction *Term = B->getTerminator())
      for (BasicBlock *Succ : successors(Term))
        if (!Has(Succ, Deferred))
          Work.push_back(Succ);
  };
  while (!Work.empty()) {
    BasicBlock *B = Work.pop_back_val();
    uint8_t &S = State[B->getNumber()];
    if (S & Deferred) {
      S &= ~Deferred;
      Emitted.push_back(B);
      PushSuccessors(B);
      continue;
    }
    if (S & Visited)
      continue;
    S |= Visited;
    auto FirstIt = B->getFirstNonPHIIt();
    Instruction *First = FirstIt == B->end() ? nullptr : &*FirstIt;
    bool IsEntry = false;
    if (First && VPOAnalysisUtils::isRegionDirective(First, &IsEntry)) {
      Emitted.push_back(B);
      if (IsEntry) {
        Instruction *End = VPOAnalysisUtils::getEndRegionDir(First);
        if (!End) {
          WRegionUtils::reportError(First, Twine("the begin directive \"") +
                                               VPOAnalysisUtils::getDirectiveString(First) +
                                               "\" has no end directive");
          return false;
        }
        BasicBlock *X = End->getParent();
        // A region inside one block is read whole with the block.
        if (X != B) {
          State[X->getNumber()] |= Visited | Deferred;
          Work.push_back(X);
        }
      }
    }
    PushSuccessors(B);
  }
  Order.reserve(Emitted.size());
  for (BasicBlock *B : reverse(Emitted))
    Order.push(B);
  return true;
}

void WRegionCollection::buildWRGraphImpl(Function &F) {
  WRGraph = std::make_unique<WRContainerImpl>();
  if (F.empty())
    return;
  WRStack<BasicBlock *> Order;
  WRStack<WRegionNode *> Stack;
  auto Fail = [this] { WRegionUtils::clearGraph(*WRGraph); };
  if (!topSortBasicBlocks(&F.getEntryBlock(), Order)) {
    Fail();
    return;
  }
  // Every region begins in a block of the order.
  WRGraph->reserve(Order.size());
  while (!Order.empty()) {
    BasicBlock *BB = Order.top();
    Order.pop();
    for (Instruction &I : *BB)
      if (auto *Call = dyn_cast<IntrinsicInst>(&I))
        if (!WRegionUtils::updateWRGraph(Call, WRGraph.get(), Stack, LI, DT, BB, nullptr)) {
          Fail();
          return;
        }
  }
  if (!Stack.empty()) {
    WRegionUtils::reportUnclosedRegion(*Stack.top());
    Fail();
  }
}

bool WRegionCollection::invalidate(Function &F, const PreservedAnalyses &PA,
                                   FunctionAnalysisManager::Invalidator &Inv) {
  auto PAC = PA.getChecker<WRegionCollectionAnalysis>();
  if (!PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Function>>())
    return true;
  return Inv.invalidate<DominatorTreeAnalysis>(F, PA) || Inv.invalidate<LoopAnalysis>(F, PA) ||
         Inv.invalidate<ScalarEvolutionAnalysis>(F, PA) ||
         (HIRF && Inv.invalidate<loopopt::HIRFrameworkAnalysis>(F, PA)) ||
         Inv.invalidate<AAManager>(F, PA);
}

WRegionCollection WRegionCollectionAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  auto &AA = FAM.getResult<AAManager>(F);
  // A manager without the loop optimiser's analyses holds no framework.
  auto *HIR = FAM.isPassRegistered<loopopt::HIRFrameworkAnalysis>()
                  ? FAM.getCachedResult<loopopt::HIRFrameworkAnalysis>(F)
                  : nullptr;
  return WRegionCollection(&F, &DT, &LI, &SE, &AA, HIR ? &HIR->get() : nullptr);
}
