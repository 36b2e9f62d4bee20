/*
 * Estimates how much cheaper a loop body becomes once it is unrolled, and lowers the body's cost
 * by that amount. PartialSumAnalysis::analyze walks the header phis of the outermost loop and
 * stores, for each reduction that can be split into partial sums, the cost of its chain and of the
 * chain plus what feeds it. HeuristicUnroll::apply runs that analysis on the model's plan, then
 * combines the stored entries and the latch condition into one saving scaled by the unroll factor.
 * The stored entries belong to the last plan analysed, so analyze has to run before they are read.
 */
#include "planner/HeuristicUnroll.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanLoopUnroller.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

static cl::opt<bool> CMUseUnrollHeuristics("vplan-cm-unroll", cl::init(true), cl::Hidden,
                                           cl::desc("Enable unrolling heuristic for VPlan cost model"));
static cl::opt<bool> CMUnrollPartialSumsOnly(
    "vplan-cm-unroll-partial-sums-only", cl::init(true), cl::Hidden,
    cl::desc("Limit unroll heuristics to partial sum candidate loops only"));
static cl::opt<float> CMUnrollILPScore(
    "vplan-cm-unroll-ilp-score", cl::init(1.0f), cl::Hidden,
    cl::desc("Override the target ILP score for partial sum reductions"));

namespace VPlanCostModelHeuristics {

namespace {

/// The throughput cost of `I`; costs that are not valid count as 0.
VPInstructionCost costOrZero(VPlanTTICostModel &Model, const VPInstruction *I) {
  VPInstructionCost C = Model.getTTICost(I, TargetTransformInfo::TCK_RecipThroughput);
  return C.isValid() ? C : VPInstructionCost(0);
}

const VPLoop *outermostLoop(const VPlanVector *Plan) {
  const VPLoopInfo *LI = Plan ? Plan->getVPLoopInfo() : nullptr;
  if (!LI || LI->empty())
    return nullptr;
  const VPLoop *L = *LI->begin();
  return L->getParentLoop() ? nullptr : L;
}

} // namespace

// Results are cached by plan pointer: a second call with the same plan returns at once and keeps
// the entries of the first. A null plan or one without loops leaves the entries empty.
void PartialSumAnalysis::analyze(VPlanTTICostModel &Model, const VPlanVector *Plan) {
  if (!CMUseUnrollHeuristics || Plan == LastPlan)
    return;
  LastPlan = Plan;
  Index.clear();
  Entries.clear();
  const VPLoop *L = outermostLoop(Plan);
  if (!L)
    return;
  for (const VPInstruction &I : *L->getHeader()) {
    const auto *Phi = dyn_cast<VPPHINode>(&I);
    if (!Phi)
      break;
    Type *T = Phi->getType();
    if (auto *VT = dyn_cast<VectorType>(T))
      T = VT->getElementType();
    if (!VectorType::isValidElementType(T))
      continue;
    const VPReductionFinal *Final = LoopUnroller::getPartialSumReducFinal(*L, *Phi);
    if (!Final)
      continue;

    // The chain: every instruction of the loop reached from the phi
    // through its users.
    SmallPtrSet<const VPValue *, 16> Visited;
    // Holds the chain's instructions as starting points for the search for feeders below.
    SmallVector<const VPInstruction *, 16> Stack;
    VPInstructionCost ChainCost(0), FeedCost(0);
    SmallVector<const VPValue *, 16> Walk{Phi};
    while (!Walk.empty()) {
      const VPValue *V = Walk.pop_back_val();
      // The chain is a cycle through the phi, so this test is also what ends the walk.
      if (!Visited.insert(V).second)
        continue;
      const auto *VI = dyn_cast<VPInstruction>(V);
      if (!VI || !L->contains(VI->getParent()))
        continue;
      ChainCost += costOrZero(Model, VI);
      Stack.push_back(VI);
      for (const VPUser *U : VI->users())
        if (isa<VPInstruction>(U))
          Walk.push_back(cast<VPInstruction>(U));
    }
    // The feeders: loop instructions whose every user is already counted.
    while (!Stack.empty()) {
      const VPInstruction *V = Stack.pop_back_val();
      for (const VPValue *Op : V->operands()) {
        const auto *O = dyn_cast<VPInstruction>(Op);
        if (!O || !L->contains(O->getParent()) || Visited.count(O))
          continue;
        // An operand refused here is looked at again when another of its users is popped, so a
        // value shared by two feeders is counted once the second of them has been.
        if (!all_of(O->users(), [&](const VPUser *U) {
              return !isa<VPInstruction>(U) || Visited.count(cast<VPInstruction>(U));
            }))
          continue;
        FeedCost += costOrZero(Model, O);
        Visited.insert(O);
        Stack.push_back(O);
      }
    }
    RedInfo Info{Final, FeedCost + ChainCost, ChainCost};
    auto [It, New] = Index.try_emplace(Phi, Entries.size());
    if (New)
      Entries.push_back({Phi, Info});
    else
      Entries[It->second].second = Info;
  }
}

bool isUnrollHeuristicEnabled() { return CMUseUnrollHeuristics; }

bool PartialSumAnalysis::isCandidate(const VPInstruction *ReductionFinal) const {
  return any_of(Entries, [&](const auto &E) { return E.second.Final == ReductionFinal; });
}

void HeuristicUnroll::apply(const VPInstructionCost &, VPInstructionCost &Cost,
                            VPInstructionCost &, const VPlanVector *, raw_ostream *) const {
  unsigned UF = Model.getUF();
  if (UF < 2 || !CMUseUnrollHeuristics || !Cost.isValid())
    return;
  PartialSumAnalysis &PS = Model.getPartialSums();
  PS.analyze(Model, Model.getPlan());
  if (CMUnrollPartialSumsOnly && PS.empty())
    return;

  VPInstructionCost Saving(0);
  // The part of the work that unrolling removes: 0.5 at factor 2, 0.75 at factor 4.
  const VPInstructionCost F(static_cast<float>(1.0 - 1.0 / double(UF)));
  // The target's own score is 1.0 on every tier.
  const float Score = CMUnrollILPScore.getNumOccurrences() ? float(CMUnrollILPScore) : 1.0f;
  const VPInstructionCost S(Score), One(1);
  for (const auto &[Phi, Info] : PS.entries()) {
    VPInstructionCost Ratio = (S * Info.TotalCost) / Cost;
    // A loop of cost 0 gives no ratio: no saving.
    if (!Ratio.isValid())
      continue;
    // Limits the share to the whole chain. With chain cost 4, total cost 6, body cost 12, score 1
    // and factor 4, the share is 0.5 and the saving 4 * 0.5 * 0.75 = 1.5.
    VPInstructionCost Share = One < Ratio ? One : Ratio;
    Saving += Info.ChainCost * Share * F;
  }
  // One loop control per unrolled trip.
  if (const VPLoop *L = outermostLoop(Model.getPlan()))
    if (const VPBasicBlock *Latch = L->getLoopLatch())
      if (const auto *Cond = dyn_cast_or_null<VPInstruction>(Latch->getCondBit());
          Cond && Cond->getNumUsers() == 1) {
        // A condition used by the latch alone is needed once per unrolled trip; one with further
        // users has to stay in each copy and saves nothing.
        VPInstructionCost C = Model.getTTICost(Cond, TargetTransformInfo::TCK_RecipThroughput);
        if (C.isValid())
          Saving += C * F;
      }
  Cost = Cost - Saving;
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
