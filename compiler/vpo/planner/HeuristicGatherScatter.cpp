//===- HeuristicGatherScatter.cpp - Penalty of gather-heavy loops ---------===//

#include "planner/HeuristicGatherScatter.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Raises a plan's loop cost when gathers and scatters dominate it. The instruction-level call
// operator sorts a memory access into a plain one, which contributes only an alignment difference,
// or a gather or scatter, which contributes its full cost to one of two buckets; the block and
// plan overloads add these up. apply compares each bucket with a percentage of the loop cost and
// adds a penalty, then may substitute the latency of the single reduction chain for a small loop.
static cl::opt<unsigned> CMGatherScatterThreshold(
    "vplan-cm-gather-scatter-threshold", cl::init(50), cl::Hidden,
    cl::desc("If HW gather/scatter cost is more than CMGatherScatterThreshold percent of whole "
             "loop price the price of gather/scatter is doubled to make it harder to choose in "
             "favor of loop with gathers/scatters."));
static cl::opt<unsigned> CMSWGatherScatterThreshold(
    "vplan-cm-sw-gather-scatter-threshold", cl::init(60), cl::Hidden,
    cl::desc("If SW gather/scatter cost is more than CMGatherScatterThreshold percent of whole "
             "loop price the price of gather/scatter is doubled to make it harder to choose in "
             "favor of loop with gathers/scatters."));
static cl::opt<unsigned> CMGatherScatterPenaltyFactor(
    "vplan-cm-gather-scatter-penalty-factor", cl::init(2), cl::Hidden,
    cl::desc("The factor which G/S cost multiplies by if G/S accumulated cost exceeds "
             "CMGatherScatterThreshold."));
static cl::opt<unsigned> CMGatherLatencyPenaltyFactor(
    "vplan-cm-gather-latency-penalty-factor", cl::init(2), cl::Hidden,
    cl::desc("The factor which latency of gather reduction chains is multiplied by, if the "
             "reduction chain's latency is greater than the estimated plan cost."));
static cl::opt<bool> CMUseGatherLatencyForSmallLoopsWithReductions(
    "vplan-cm-use-gather-latency-for-small-loops-with-reductions", cl::init(true), cl::Hidden,
    cl::desc("Allows CM to factor in gather latency when estimating the cost of gathers in small "
             "loops with reductions."));
static cl::opt<unsigned> CMSmallScalarLoopThroughput(
    "vplan-cm-gather-small-scalar-loop-throughput", cl::init(20), cl::Hidden,
    cl::desc("The TTI throughput threshold used by the CM to determine whether a loop is small "
             "enough to require factoring in latency effects when estimating the cost of "
             "gathers. If the scalar loop's throughput is less than this value, the loop is "
             "considered small."));

namespace VPlanCostModelHeuristics {

namespace {

constexpr TargetTransformInfo::TargetCostKind Throughput = TargetTransformInfo::TCK_RecipThroughput;

/// The alignment the access states itself, before any peeling assumption.
Align ownAlignment(const VPLoadStoreInst *LSI, const DataLayout &DL) {
  // The IR instruction's alignment comes first, then the one recorded on the VPlan instruction,
  // then the ABI alignment of the value type.
  if (Value *V = LSI->getUnderlyingValue()) {
    if (auto *Load = dyn_cast<LoadInst>(V))
      return Load->getAlign();
    if (auto *Store = dyn_cast<StoreInst>(V))
      return Store->getAlign();
  }
  if (LSI->getAlignmentLog2() != 0)
    return LSI->getAlignment();
  return DL.getABITypeAlign(LSI->getValueType());
}

unsigned vectorRegisterBits(const TargetTransformInfo &TTI) {
  return unsigned(
      TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue());
}

} // namespace

HeuristicGatherScatter::Costs
HeuristicGatherScatter::Costs::operator+(const Costs &Other) const {
  Costs Sum;
  Sum.SWGatherScatterI16 = SWGatherScatterI16 + Other.SWGatherScatterI16;
  Sum.GatherScatter = GatherScatter + Other.GatherScatter;
  Sum.AlignmentDelta = AlignmentDelta + Other.AlignmentDelta;
  Sum.ReductionChainGather = ReductionChainGather || Other.ReductionChainGather;
  return Sum;
}

// At most one of the three costs is set, and none for anything but a load or store. An access that
// is uniform, unit-stride, in a profitable group or optimizable leaves through NonGather; what
// remains is priced as a gather or scatter.
HeuristicGatherScatter::Costs HeuristicGatherScatter::operator()(const VPInstruction *I) const {
  Costs Result;
  const auto *LSI = dyn_cast<VPLoadStoreInst>(I);
  if (!LSI)
    return Result;
  const DataLayout &DL = Model.getDataLayout();
  auto NonGather = [&](unsigned AtVF) {
    const Align Own = ownAlignment(LSI, DL);
    // At the model's own factor and alignment the difference is 0.
    if (AtVF == VF && Own == Model.getMemInstAlignment(LSI))
      return Result;
    // Positive when the assumed alignment makes the access look cheaper: 3 at its own alignment
    // against 2 as modelled gives 1. apply adds the sum back to judge the loop without that
    // assumption.
    Result.AlignmentDelta = Model.getLoadStoreCost(LSI, Own, AtVF, false, Throughput) -
                            Model.getLoadStoreCost(LSI, VF, false, Throughput);
    return Result;
  };
  if (VF == 1)
    return NonGather(1);
  bool Reversed = false;
  if (Model.isUniformLoadStore(LSI) || Model.isUnitStrideLoadStore(LSI, Reversed))
    return NonGather(VF);
  if (VPlanVLSAnalysis *VLSA = Model.getVLSAnalysis())
    if (const OptVLS::OVLSGroup *Group = VLSA->getGroupsFor(*Plan, *LSI);
        Group && Model.isProfitableVLSGroup(*Group))
      return NonGather(VF);

  const TargetTransformInfo &TTI = Model.getTTI();
  Type *T = LSI->getValueType();
  // Emulation is the default, so a type that cannot be widened or an access that is not simple
  // counts as software; only a legal masked operation that the target does not force to scalar
  // clears it.
  bool Software = true;
  if (isWidenableCostType(T) && LSI->isSimple()) {
    const Align A = Model.getMemInstAlignment(LSI);
    Type *W = widenedCostType(T, VF);
    if (Model.isOptimizableGather(LSI, A, W))
      return NonGather(VF);
    if (LSI->getOpcode() == Instruction::Load)
      Software = !TTI.isLegalMaskedGather(W, A) || TTI.forceScalarizeMaskedGather(
                                                       cast<VectorType>(W), A);
    else
      Software = !TTI.isLegalMaskedScatter(W, A) || TTI.forceScalarizeMaskedScatter(
                                                        cast<VectorType>(W), A);
  }
  VPInstructionCost C = Model.getLoadStoreCost(LSI, VF, true, Throughput);
  if (Software && T->getScalarType()->isIntegerTy(16))
    Result.SWGatherScatterI16 = C;
  else
    Result.GatherScatter = C;
  // Only loads that reach this point can set the flag; those that left through NonGather keep it
  // clear.
  if (LSI->getOpcode() == Instruction::Load)
    if (const VPDependencyChain *Chain = Model.getDependencyChains().getSingleChain())
      Result.ReductionChainGather = is_contained(Chain->Chain, I);
  return Result;
}

HeuristicGatherScatter::Costs HeuristicGatherScatter::operator()(const VPBasicBlock *BB) const {
  Costs Sum;
  if (VF == 1)
    return Sum;
  for (const VPInstruction &I : *BB)
    Sum = Sum + (*this)(&I);
  return Sum;
}

HeuristicGatherScatter::Costs HeuristicGatherScatter::operator()(const VPlanVector *P) const {
  Costs Sum;
  if (VF == 1 || P->empty())
    return Sum;
  // Visits the blocks reachable from the entry, each once.
  for (const VPBasicBlock *BB : depth_first(&P->front()))
    Sum = Sum + (*this)(BB);
  return Sum;
}

void HeuristicGatherScatter::apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
                                   VPInstructionCost &RefCost, const VPlanVector *P,
                                   raw_ostream *) const {
  if (!TTICost.isValid() || !Cost.isValid() || !RefCost.isValid())
    return;
  const Costs G = (*this)(P);
  const VPInstructionCost Zero(0);
  auto IsZero = [&](const VPInstructionCost &C) {
    return C.isValid() && !(C < Zero) && !(Zero < C);
  };
  // Without gathers or scatters the latency step is skipped as well.
  if (IsZero(G.SWGatherScatterI16) && IsZero(G.GatherScatter))
    return;
  const VPInstructionCost Whole = TTICost + G.AlignmentDelta;
  const unsigned RegisterBits = vectorRegisterBits(Model.getTTI());
  unsigned HW = CMGatherScatterThreshold;
  // Chosen before HW may be raised, so the 70 does not carry over. With default options the
  // software limit is 60 percent for a VF of 3 or more and a cost below 100, else 50.
  unsigned SW = VF < 3 ? HW : (Cost < VPInstructionCost(100) ? unsigned(CMSWGatherScatterThreshold) : HW);
  // An explicitly given threshold wins over the raise for wide registers.
  if (CMGatherScatterThreshold.getNumOccurrences() == 0 && RegisterBits >= 512)
    HW = 70;
  const VPInstructionCost Hundred(100), Penalty{unsigned(CMGatherScatterPenaltyFactor)};
  // Cross-multiplied so no division is needed. With Whole 100 and a limit of 50, a gather cost of
  // 60 gives 5000 < 6000, and Cost grows by 2 * 60 = 120 at the default factor; a gather cost of
  // exactly 50 adds nothing. Both buckets are measured against the same Whole, so the first
  // penalty does not sway the second test.
  if (Whole * VPInstructionCost(HW) < G.GatherScatter * Hundred)
    Cost += Penalty * G.GatherScatter;
  if (Whole * VPInstructionCost(SW) < G.SWGatherScatterI16 * Hundred)
    Cost += Penalty * G.SWGatherScatterI16;

  const VPInstructionCost &Reference = Model.getScalarCost();
  // The latency step needs a gather on the chain and a valid scalar loop cost of at most 20 by
  // default.
  if (!CMUseGatherLatencyForSmallLoopsWithReductions || !G.ReductionChainGather ||
      !Reference.isValid() || VPInstructionCost(unsigned(CMSmallScalarLoopThroughput)) < Reference)
    return;
  const VPDependencyChain *Chain = Model.getDependencyChains().getSingleChain();
  if (!Chain || !Chain->Latency.isValid() || !Cost.isValid())
    return;
  unsigned L = CMGatherLatencyPenaltyFactor + (VF >= 16 && RegisterBits >= 512 ? 1 : 0);
  // Replaces the cost, penalties included, when the chain takes longer than the loop's price. At
  // latency 40, factor 2 and delta 5, a cost of 30 gives 35 < 40 and becomes 80 - 5 = 75.
  // Subtracting the delta returns to the alignment basis Cost uses.
  if (Cost + G.AlignmentDelta < Chain->Latency)
    Cost = VPInstructionCost(L) * Chain->Latency - G.AlignmentDelta;
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
