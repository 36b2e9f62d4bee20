//===- Evaluator.cpp - Peel and remainder evaluation ----------------------===//

#include "planner/Evaluator.h"

#include "planner/Planner.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"

#include <cmath>

namespace llvm {
namespace vpo {

bool EnableNonMaskedVectorizedRemainder = true;

} // namespace vpo
} // namespace llvm

using namespace llvm;
using namespace llvm::vpo;

// The option stores straight into the global above, so its default is that variable's initialiser
// and not a cl::init here.
static cl::opt<bool, true> EnableNonMaskedVectorizedRemainderOpt(
    "vplan-enable-non-masked-vectorized-remainder",
    cl::location(vpo::EnableNonMaskedVectorizedRemainder), cl::Hidden,
    cl::desc("Allow the non-masked vector remainder"));
static cl::opt<bool> EnableVectorizedPeel("vplan-enable-vectorized-peel", cl::init(false),
                                          cl::Hidden, cl::desc("Enable vectorized peel."));
static cl::opt<bool> EnableMaskedVectorizedRemainder(
    "vplan-enable-masked-vectorized-remainder", cl::init(true), cl::Hidden,
    cl::desc("Enable masked vectorized remainder."));
static cl::opt<bool> EnableEvaluatorsCostModelDumps(
    "vplan-enable-evaluators-cost-model-dumps", cl::init(false), cl::Hidden,
    cl::desc("Enable Cost Model dumps for loop peel & reminder for every VF tried."));
static cl::opt<int> MaskedGainThreshold(
    "vplan-masked-remainder-gain-threshold", cl::init(50), cl::Hidden,
    cl::desc("Minimum value of masked remainder gain, in percent of scalar remainder cost. "
             "Used only for unknown TC. The bigger value the bigger gain required for masked "
             "remainder to be choosen."));
static cl::opt<int> UnmaskedGainThreshold(
    "vplan-unmasked-remainder-gain-threshold", cl::init(50), cl::Hidden,
    cl::desc("Minimum value of unmasked remainder gain, in percent of scalar remainder cost. "
             "Used only for unknown TC. The bigger value the bigger gain required for "
             "unmasked remainder to be choosen."));
static cl::opt<int> MaskedGainThresholdHighVFUF(
    "vplan-masked-remainder-gain-threshold-high-vf-uf", cl::init(10), cl::Hidden,
    cl::desc("Version of MaskedGainThreshold to use for VF*UF >= 16. Used only for unknown "
             "TC. Increasing the value requires more gain for the masked remainder to be "
             "chosen."));
static cl::opt<int> UnmaskedGainThresholdHighVFUF(
    "vplan-unmasked-remainder-gain-threshold-high-vf-uf", cl::init(10), cl::Hidden,
    cl::desc("Version of UnmaskedGainThreshold to use for VF*UF >= 16. Used only for unknown "
             "TC. Increasing the value requires more gain for the unmasked remainder to be "
             "chosen."));

VPlanEvaluator::PlanCost VPlanEvaluator::calculatePlanCost(unsigned PlanVF, VPlanVector *Plan,
                                                           bool AddZTT,
                                                           bool FreeNormalization) const {
  if (!Plan)
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  std::unique_ptr<VPlanCostModelInterface> CM = Planner.createNoSLPCostModel(Plan, PlanVF, 1);
  PlanCost Cost = CM->getCost(FreeNormalization, nullptr,
                              EnableEvaluatorsCostModelDumps ? &errs() : nullptr);
  if (AddZTT)
    Cost.second += CM->getZTTCost(Type::getInt64Ty(Plan->getLLVMContext()));
  return Cost;
}

PeelEvaluator::PeelLoopKind PeelEvaluator::calculateBestVariant() {
  // Clears an earlier result first, so the early returns below report no peel at cost 0.
  reset();
  if (!Variant || !ScalarIterCost.isValid())
    return BestKind;
  uint64_t P = 0;
  bool Dynamic = false;
  if (auto *Static = dyn_cast<VPlanStaticPeeling>(Variant)) {
    P = uint64_t(std::max(Static->getPeelCount(), 0));
  } else if (isa<VPlanDynamicPeeling>(Variant)) {
    // The count is known only at run time, so the worst case is priced: 7 scalar iterations at VF
    // 8. At VF 1 it is 0 and the evaluation ends with no peel.
    P = VF - 1;
    Dynamic = true;
  } else {
    return BestKind;
  }
  if (P == 0)
    return BestKind;
  auto [A, B] = calculatePlanCost(VF, Planner.getMaskedVPlanForVF(VF), Dynamic,
                                  /*FreeNormalization=*/true);
  // A masked peel is one pass of the masked plan, set against P scalar iterations. With A = 12, B
  // = 4, a scalar iteration of 3 and P = 7 that is 16 against 21, so the masked form wins if its
  // switch, off by default, is set. A tie stays scalar.
  VPInstructionCost VectorPeel = A + B;
  VPInstructionCost ScalarPeel = ScalarIterCost * VPInstructionCost(P);
  BestKind = Scalar;
  LoopCost = ScalarPeel;
  if (EnableVectorizedPeel && VectorPeel.isValid() && VectorPeel < ScalarPeel) {
    BestKind = MaskedVector;
    LoopCost = VectorPeel;
  }
  PeelCount = P;
  return BestKind;
}

// Keeps Variant, which calculateBestVariant reads right after this call.
void PeelEvaluator::reset() {
  BestKind = None;
  LoopCost = 0;
  PeelCount = 0;
}

RemainderEvaluator::RemainderEvaluator(VPlanner &Planner, VPInstructionCost ScalarIterCost,
                                       uint64_t TC, bool IsEstimated, uint64_t PeelCount,
                                       bool IsDynamicPeel, unsigned VF, unsigned UF)
    : VPlanEvaluator(Planner, ScalarIterCost, VF), TC(TC), IsEstimated(IsEstimated),
      PeelCount(PeelCount), IsDynamicPeel(IsDynamicPeel), UF(UF),
      TCNotExact(IsEstimated || IsDynamicPeel) {
  // Widened before multiplying so that VF * UF cannot wrap at 32 bits. The remainder stays below
  // Step: TC 100 with peel 3, VF 8 and UF 2 leaves 97 % 16 = 1. A dynamic peel or a defaulted
  // estimate leaves it unknown, and the largest value, 15, is assumed.
  const uint64_t Step = uint64_t(VF) * UF;
  if (TC < VF || Step == 0)
    RemTC = 0;
  else if (IsDynamicPeel || (TC == TripCountInfo::getDefaultTripCount() && IsEstimated))
    RemTC = Step - 1;
  else
    // A peel count above the trip count leaves no iterations.
    RemTC = TC > PeelCount ? (TC - PeelCount) % Step : 0;
  // Has to come last: it reads RemTC and may rewrite it.
  calculateBestVariant();
}

VPInstructionCost RemainderEvaluator::gain(VPInstructionCost S, VPInstructionCost V,
                                           int Threshold) const {
  // For an inexact trip count the gain must reach the given share of the scalar cost. With S = 100
  // and a threshold of 50, V = 60 gains 40 and is rejected, while V = 40 gains 60 and passes. An
  // exact count skips the test, so a negative gain can come back valid and callers still compare
  // it with zero.
  VPInstructionCost G = S - V;
  if (G.isValid() && TCNotExact &&
      G < S * (VPInstructionCost(Threshold) / VPInstructionCost(100.0f)))
    return VPInstructionCost::getInvalid();
  return G;
}

void RemainderEvaluator::chooseVectorRemainder() {
  BestKind = VectorScalar;
  LoopCost = VecRemCost;
  // Taken before RemTC is overwritten, since both derive from the total. 13 iterations at a
  // remainder VF of 4 become 3 vector and 1 scalar; from here on RemTC counts vector iterations.
  ScalarRemTC = RemTC % RemainderVF;
  RemTC = RemTC / RemainderVF;
}

void RemainderEvaluator::calculateBestVariant() {
  if (RemTC == 0) {
    BestKind = None;
    LoopCost = 0;
    return;
  }
  VPlanVector *Masked = Planner.getMaskedVPlanForVF(VF);
  auto [A, B] = calculatePlanCost(VF, Masked, false, false);
  // Up to UF masked iterations may be needed, so the body is charged UF times: A = 10, B = 4 and
  // UF = 2 give 24. With a scalar iteration of 5, MaskedRemMinTC becomes ceil(24 / 5) = 5, the
  // smallest count at which the masked loop costs no more than the scalar one.
  VPInstructionCost MaskedCost = B + A * VPInstructionCost(UF);
  if (MaskedCost.isValid() && ScalarIterCost.isValid() && VPInstructionCost(0) < ScalarIterCost) {
    VPInstructionCost Ratio = MaskedCost / ScalarIterCost;
    if (Ratio.isValid()) {
      float F = std::ceil(Ratio.getFloatValue());
      MaskedRemMinTC = F > 0 ? uint64_t(F) : 0;
    }
  }
  // Added after MaskedRemMinTC is derived, so that minimum leaves the overhead out while the
  // choice below includes it.
  MaskedCost += calculatePumpingOverhead(Masked) * VPInstructionCost(UF);
  // Needs RemTC as a scalar count, so it runs before chooseVectorRemainder can divide it.
  calculateRemainderVFAndVectorCost();
  VPInstructionCost ScalarRemCost = ScalarIterCost * VPInstructionCost(RemTC);
  BestKind = Scalar;
  LoopCost = ScalarRemCost;
  if (!ScalarRemCost.isValid())
    return;
  // Three states: unset leaves the choice to switches and gains, false keeps the scalar remainder,
  // true demands a vector form whenever one has a valid cost.
  std::optional<bool> Pragma = Planner.getVecRemainderPragma();
  const bool Forced = Pragma && *Pragma;
  if (Pragma && !*Pragma)
    return;
  if (!Forced && !EnableMaskedVectorizedRemainder && !EnableNonMaskedVectorizedRemainder)
    return;
  bool MaskedEnabled = EnableMaskedVectorizedRemainder;
  if (!MaskedCost.isValid()) {
    if (!VecRemCost.isValid())
      return;
    if (Forced) {
      chooseVectorRemainder();
      return;
    }
    MaskedEnabled = false;
  } else if (Forced) {
    if (!VecRemCost.isValid() || MaskedCost < VecRemCost) {
      BestKind = MaskedVector;
      LoopCost = MaskedCost;
    } else {
      chooseVectorRemainder();
    }
    return;
  }
  const bool High = uint64_t(VF) * UF >= 16;
  VPInstructionCost MaskedGain =
      MaskedEnabled
          ? gain(ScalarRemCost, MaskedCost, High ? MaskedGainThresholdHighVFUF : MaskedGainThreshold)
          : VPInstructionCost::getInvalid();
  VPInstructionCost UnmaskedGain =
      VecRemCost.isValid() && EnableNonMaskedVectorizedRemainder
          ? gain(ScalarRemCost, VecRemCost,
                 High ? UnmaskedGainThresholdHighVFUF : UnmaskedGainThreshold)
          : VPInstructionCost::getInvalid();
  const VPInstructionCost Zero = 0;
  if (MaskedGain.isValid() && Zero < MaskedGain) {
    BestKind = MaskedVector;
    LoopCost = MaskedCost;
  }
  // The masked form yields only to a strictly larger gain, so a tie stays masked.
  if (UnmaskedGain.isValid() && Zero < UnmaskedGain &&
      (!MaskedGain.isValid() || MaskedGain < UnmaskedGain))
    chooseVectorRemainder();
}

void RemainderEvaluator::calculateRemainderVFAndVectorCost() {
  VecRemCost = VPInstructionCost::getInvalid();
  // With UF 1 fewer than VF iterations remain, so the search starts at half: VF 8 tries 4 and 2.
  // With UF 2 or more a loop of the full VF can still fit.
  unsigned R = UF >= 2 ? VF : VF / 2;
  for (; R >= 2; R /= 2) {
    VPlanVector *P = Planner.getVPlanForVF(R);
    if (!P || RemTC < R)
      continue;
    VPLoopInfo *VPLI = P->getVPLoopInfo();
    if (!VPLI || VPLI->empty())
      continue;
    std::optional<bool> Normalized = (*VPLI->begin())->hasNormalizedInduction();
    // The flag is set when the plan's vector specifics are emitted; a plan
    // without it has no vector trip count to run a remainder on.
    if (!Normalized || !*Normalized)
      continue;
    auto [A, B] = calculatePlanCost(R, P, TCNotExact, false);
    if (!A.isValid() || !B.isValid())
      continue;
    // For RemTC 13 and R 4: three vector iterations, one scalar one, and the outside cost once.
    // The strict comparison below keeps the wider factor on a tie.
    VPInstructionCost Cost = B + A * VPInstructionCost(RemTC / R) +
                             ScalarIterCost * VPInstructionCost(RemTC % R);
    if (Cost.isValid() && (!VecRemCost.isValid() || Cost < VecRemCost)) {
      VecRemCost = Cost;
      RemainderVF = R;
    }
  }
}

VPInstructionCost RemainderEvaluator::calculatePumpingOverhead(VPlanVector *M) const {
  VPInstructionCost Result = 0;
  if (!M)
    return Result;
  const uint64_t W = Planner.getTTI()
                         .getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector)
                         .getFixedValue();
  for (const VPBasicBlock &BB : *M) {
    if (!BB.getPredicate())
      continue;
    for (const VPInstruction &I : BB) {
      unsigned Op = I.getOpcode();
      if (Op == Instruction::GetElementPtr || Op == Instruction::PHI ||
          Op == VPInstruction::Subscript || Op == VPInstruction::Blend)
        continue;
      Type *Ty = I.getType();
      // Stores yield no value, so their width is that of the value operand.
      if ((Op == Instruction::Store || Op == VPInstruction::CompressStore ||
           Op == VPInstruction::CompressStoreNonu) &&
          I.getNumOperands() > 0)
        Ty = I.getOperand(0)->getType();
      if (!Ty || Ty->isVoidTy())
        continue;
      bool Qualifies = (Ty->isVectorTy() && cast<VectorType>(Ty)->getElementType()->isSingleValueType()) ||
                       VectorType::isValidElementType(Ty);
      if (!Qualifies)
        continue;
      // A 32-bit element at VF 16 is 512 bits; with 256-bit registers it adds 2. At VF 8 it just
      // fits and adds nothing.
      uint64_t Bits = Ty->getPrimitiveSizeInBits().getKnownMinValue() * VF;
      if (W != 0 && W < Bits)
        Result += VPInstructionCost(Bits / W);
    }
  }
  return Result;
}
