//===- UnrollFactorSelection.cpp - Cost-model unroll factor ---------------===//

#include "planner/UnrollFactorSelection.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanDependencyChainAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanLoopUnroller.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/CommandLine.h"

#include <cmath>

using namespace llvm;
using namespace llvm::vpo;

// Derives an unroll factor from the costs of a loop's single dependency chain, which must end in a
// floating-point partial-sum reduction. Each test that fails yields 1, so the arithmetic at the
// end runs only on valid costs and a positive divisor. The result depends on how many parts the
// target splits the vector into.
static cl::opt<unsigned> MaxScalarIterationCostForUnroll(
    "vplan-max-scalar-iteration-cost-for-unroll", cl::init(20), cl::Hidden,
    cl::desc("The maximum scalar cost for which VPlan will attempt to automatically unroll a "
             "loop. If the loop's scalar cost exceeds this threshold, it will not be "
             "automatically unrolled by VPlan."));
static cl::opt<float> MaxUnrollLatencyRatio(
    "vplan-max-unroll-latency-ratio", cl::init(4.0f), cl::Hidden,
    cl::desc("The maximum allowed ratio of chain latency cost to reduction operation latency "
             "when unrolling a dependency chain. If the ratio of the chain's latency over the "
             "reduction op's latency exceeds this value, the loop will not be unrolled."));

unsigned UnrollFactorSelection::getBestUnrollFactorForVF(unsigned VF) const {
  // Only a cost strictly below the limit goes on: at the default of 20, a loop costing 20 gets 1.
  if (!(ScalarCostAtVF1 < VPInstructionCost(unsigned(MaxScalarIterationCostForUnroll))))
    return 1;
  const VPDependencyChain *C = CM.getSingleDependencyChain();
  if (!C || C->Chain.empty())
    return 1;
  const auto *RF = dyn_cast<VPReductionFinal>(C->Chain.back());
  if (!RF || !LoopUnroller::isPartialSumReductionCandidate(RF) || RF->getNumOperands() == 0)
    return 1;
  Type *T = RF->getOperand(0)->getType();
  if (!T || !T->getScalarType()->isFloatingPointTy())
    return 1;
  Type *Scalar = T->getScalarType();
  // A type the target cannot split counts as one part.
  unsigned Parts = TTI.getNumberOfParts(FixedVectorType::get(Scalar, VF));
  if (Parts == 0)
    Parts = 1;
  // The operation is priced at the lanes of one part, at least one: VF 16 in 2 parts asks for 8.
  auto [Throughput, Latency] = CM.getReductionOpCosts(RF, std::max(VF / Parts, 1u));
  VPInstructionCost PartsCost(Parts);
  VPInstructionCost Divisor = PartsCost * Throughput;
  // A zero or unknown throughput gives no factor.
  if (!Divisor.isValid() || !Latency.isValid() || !(VPInstructionCost(0) < Divisor))
    return 1;
  float F;
  // With latency 4, throughput 0.5 and one part, the divisor is 0.5 and the factor is ceil(4 /
  // 0.5) = 8. A chain latency above 4 * 4 * 1 = 16 takes the first branch instead and gives
  // trunc(1 / 0.5) = 2.
  if (VPInstructionCost(float(MaxUnrollLatencyRatio)) * Latency * PartsCost < C->Latency)
    F = std::trunc(1.0f / Divisor.getFloatValue());
  else
    F = std::ceil(Latency.getFloatValue() / Divisor.getFloatValue());
  // 2^32 itself (what 4294967295.0f rounds to) does not fit in 32 bits.
  if (!(F >= 2.0f) || F >= 4294967296.0f)
    return 1;
  // The negated comparison above also turns away NaN, so F is a whole number that fits.
  return unsigned(F);
}
