//===- VPlanNoCostInstAnalysis.cpp - Instructions that emit no code -------===//

#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"

#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/IntrinsicInst.h"

namespace llvm {
namespace vpo {

// Records which plan instructions cost nothing, in one map from instruction to reason that later
// queries read. A worklist first walks backwards from the assume calls through their operands; for
// masked plans, a scan of the blocks then looks for arithmetic on the lower bound. The first
// reason stored stays, so an instruction found both ways remains an assumption.
std::optional<VPlanNoCostInstAnalysis::Scenario>
VPlanNoCostInstAnalysis::getScenario(const VPInstruction *I) const {
  auto It = Scenarios.find(I);
  if (It == Scenarios.end())
    return std::nullopt;
  return It->second;
}

void VPlanNoCostInstAnalysis::analyze(const VPlanVector &Plan) {
  analyzeAssumptions(Plan.getVPlanAssumptionCache());
  if (auto *Masked = dyn_cast<VPlanMasked>(&Plan))
    analyzeMaskedModeNormalizationInstructions(*Masked);
}

void VPlanNoCostInstAnalysis::analyzeAssumptions(const VPlanAssumptionCache *AC) {
  if (!AC)
    return;
  SmallVector<const VPInstruction *, 16> Stack;
  for (const VPlanAssumptionCache::ResultElem &E : AC->assumeHandles())
    if (auto *Call = dyn_cast_if_present<const VPCallInstruction *>(E.Assume))
      Stack.push_back(Call);

  SmallPtrSet<const VPInstruction *, 16> Visited;
  auto IsRecordedAssumption = [&](const VPUser *U) {
    auto *UI = dyn_cast<VPInstruction>(U);
    std::optional<Scenario> S = UI ? getScenario(UI) : std::nullopt;
    return S && *S == Assumption;
  };
  auto AllUsersVisited = [&](const VPInstruction *I) {
    return all_of(I->users(), [&](const VPUser *U) {
      auto *UI = dyn_cast<VPInstruction>(U);
      return UI && Visited.contains(UI);
    });
  };

  while (!Stack.empty()) {
    const VPInstruction *I = Stack.pop_back_val();
    if (!Visited.insert(I).second)
      continue;
    // An assume call without users passes this test trivially, which is what starts the walk.
    if (!all_of(I->users(), IsRecordedAssumption))
      continue;
    setScenario(I, Assumption);
    for (const VPValue *Op : I->operands()) {
      auto *OpI = dyn_cast<VPInstruction>(Op);
      // An operand is pushed only when all its users have been popped, so the check above sees
      // their final state. If a compare feeds two assumes, the first finds the second unvisited
      // and leaves it; the second pushes it.
      if (OpI && !OpI->mayHaveSideEffects() && AllUsersVisited(OpI))
        Stack.push_back(OpI);
    }
  }
}

void VPlanNoCostInstAnalysis::analyzeMaskedModeNormalizationInstructions(
    const VPlanMasked &Plan) {
  const VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI || LI->empty())
    return;
  const VPValue *LB = (*LI->begin())->getOrigLowerBound();
  if (!LB)
    return;
  // Operands match by identity and position: x + LB and x - LB are marked, LB - x is not.
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB)
      if ((I.getOpcode() == Instruction::Add || I.getOpcode() == Instruction::Sub) &&
          I.getNumOperands() == 2 && I.getOperand(1) == LB)
        setScenario(&I, MaskedModeNormalization);
}

} // namespace vpo
} // namespace llvm
