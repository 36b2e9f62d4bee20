//===- VPlanDependencyChainAnalysis.cpp - Reduction chains ----------------===//

#include "Vectorizer/Analysis/VPlanDependencyChainAnalysis.h"

#include "Vectorizer/Analysis/VPlanCostQueries.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Finds, for each reduction final of a plan, the path of dependent instructions with the largest
// summed latency inside the loop. A backwards walk over operands orders the instructions so that
// users come before their operands, cycles aside; distances to the final are then accumulated in
// that order, and the path is read back through the recorded successors. Latency selects the path,
// while throughput is only summed along it.
static cl::opt<unsigned> MaxDependencyChainDepth(
    "vplan-max-dependency-chain-depth", cl::init(100), cl::Hidden,
    cl::desc("The maximum depth for which a dependency chain will be computed. If a "
             "dependency chain is longer than this, dependency chain analysis will bailout."));

using CostKind = TargetTransformInfo::TargetCostKind;

/// The instructions reachable backwards from `R` through operands, in
/// reverse post-order of a depth-first walk rooted at `R`.
static SmallVector<const VPInstruction *, 32> operandsInReversePostOrder(const VPInstruction *R) {
  SmallVector<const VPInstruction *, 32> PostOrder;
  SmallPtrSet<const VPInstruction *, 32> Seen{R};
  SmallVector<std::pair<const VPInstruction *, unsigned>, 32> Stack{{R, 0}};
  while (!Stack.empty()) {
    auto &[I, Next] = Stack.back();
    if (Next == I->getNumOperands()) {
      PostOrder.push_back(I);
      Stack.pop_back();
      continue;
    }
    // Next is advanced before the push, which may reallocate the stack and leave both references
    // dangling.
    auto *Op = dyn_cast<VPInstruction>(I->getOperand(Next++));
    if (Op && Seen.insert(Op).second)
      Stack.push_back({Op, 0});
  }
  std::reverse(PostOrder.begin(), PostOrder.end());
  return PostOrder;
}

void VPlanDependencyChainAnalysis::analyze(const VPlanVector *Plan, VPlanCostQueries *CM) {
  assert(Chains.empty() && !SingleChain && "the analysis runs once");
  SmallVector<const VPReductionFinal *, 6> Finals;
  for (const VPBasicBlock &BB : *Plan)
    for (const VPInstruction &I : BB)
      if (auto *R = dyn_cast<VPReductionFinal>(&I))
        Finals.push_back(R);
  if (Finals.empty() || !CM)
    return;
  for (const VPReductionFinal *R : Finals) {
    auto *Reduced = dyn_cast<VPInstruction>(R->getOperand(0));
    // The final reads the reduced value through the exit's loop-closed
    // phi, which has no cost of its own.
    if (const auto *Phi = dyn_cast_or_null<VPPHINode>(Reduced);
        Phi && Phi->getNumIncomingValues() == 1)
      Reduced = dyn_cast<VPInstruction>(Phi->getIncomingValue(0u));
    // One reduced value without a valid latency, or one that is no instruction, ends the analysis
    // for all reductions before a chain is stored.
    if (!Reduced || !CM->getTTICost(Reduced, TargetTransformInfo::TCK_Latency).isValid())
      return;
  }
  const VPLoopInfo *LI = Plan->getVPLoopInfo();
  const VPLoop *L = LI && !LI->empty() ? *LI->begin() : nullptr;
  auto InLoop = [L](const VPInstruction *I) {
    return L && I->getParent() && L->contains(I->getParent());
  };

  for (const VPReductionFinal *R : Finals) {
    DenseMap<const VPInstruction *, VPInstructionCost> Dist;
    DenseMap<const VPInstruction *, const VPInstruction *> Pred;
    const VPInstruction *Max = nullptr;
    auto DistOf = [&](const VPInstruction *I) { return I ? Dist[I] : VPInstructionCost(0); };
    for (const VPInstruction *X : operandsInReversePostOrder(R)) {
      VPInstructionCost Best = 0;
      const VPInstruction *Succ = nullptr;
      if (X != R) {
        // Starting below zero lets a user at distance 0, such as the final itself, still win the
        // strict comparison. Users without a distance yet, as on a loop's back edge, are ignored,
        // which cuts cycles.
        Best = -1;
        for (const VPUser *U : X->users()) {
          auto *UI = dyn_cast<VPInstruction>(U);
          if (!UI)
            continue;
          auto It = Dist.find(UI);
          if (It != Dist.end() && Best < It->second) {
            Best = It->second;
            Succ = UI;
          }
        }
      }
      Pred[X] = Succ;
      VPInstructionCost C = CM->getTTICost(X, TargetTransformInfo::TCK_Latency);
      if (InLoop(X) && C.isValid())
        Best += C;
      Dist[X] = Best;
      // Ties move to the later instruction, so members that add no latency still extend the path:
      // distances 0, 4, 4 select the third.
      if (!(Dist[X] < DistOf(Max)))
        Max = X;
    }

    VPDependencyChain Chain;
    bool Finished = false;
    const VPInstruction *Cur = Max;
    // A chain of exactly the limit's length still finishes, because its last member has no
    // successor. A longer one returns early: chains already stored remain, but the single chain
    // stays null.
    for (unsigned Depth = 0; Cur && Depth != MaxDependencyChainDepth; ++Depth) {
      Chain.Chain.push_back(Cur);
      if (InLoop(Cur)) {
        VPInstructionCost T = CM->getTTICost(Cur, TargetTransformInfo::TCK_RecipThroughput);
        if (T.isValid())
          Chain.Throughput += T;
      }
      const VPInstruction *Next = Pred.lookup(Cur);
      if (!Next) {
        Chain.Latency = DistOf(Max);
        Finished = true;
        break;
      }
      Cur = Next;
    }
    // Longer than the limit: no more chains.
    if (!Finished)
      return;
    // Without a loop no latency is ever added, so such plans store no chain.
    if (VPInstructionCost(0) < Chain.Latency)
      Chains[R] = std::move(Chain);
  }
  // Taken only after the last insertion, since a growing DenseMap moves its entries and would
  // invalidate the pointer.
  if (Chains.size() == 1)
    SingleChain = &Chains.begin()->second;
}
