//===- Planner.cpp - Per-loop planner of the explicit vectoriser ----------===//

#include "planner/Planner.h"

#include "OptReportDiag.h"
#include "planner/Evaluator.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace llvm {
namespace vpo {

bool LoopMassagingEnabled = true;
bool EnableAllLiveOuts = false;
unsigned VPlanForceUF = 0;

} // namespace vpo
} // namespace llvm

using namespace llvm::vpo;

// --- Selection and profitability thresholds -----------------------------------

static cl::opt<unsigned> VecThreshold(
    "vec-threshold", cl::init(100), cl::Hidden,
    cl::desc("Threshold on the probability of profitable execution of the vectorised loop"));
static cl::opt<unsigned> MaskedMainCostThreshold(
    "vplan-masked-main-cost-threshold", cl::init(54), cl::Hidden,
    cl::desc("Minimum gain of a masked main loop, in percent of the scalar remainder cost"));
static cl::opt<unsigned> BoolOpHeavyThreshold(
    "vplan-bool-op-heavy-threshold", cl::init(30),
    cl::desc("Percentage of boolean values above which a loop counts as boolean-heavy"));
static cl::opt<unsigned> MinBoolInstrCount(
    "vplan-min-bool-instr-count", cl::init(10),
    cl::desc("Minimum number of boolean values for the boolean-heavy test"));
static cl::opt<bool> SkipUnnecessaryRemEval(
    "vplan-skip-unnecessary-rem-eval", cl::init(true),
    cl::desc("Skip remainder evaluation once the cost exceeds the scalar loop cost"));
static cl::opt<bool> AdjustVFList(
    "vplan-adjust-vf-list", cl::init(true),
    cl::desc("Derive the default vector factors from the loop's data types; false uses "
             "widths 8 and 64"));

// --- Forced and target vector and unroll factors ------------------------------

static cl::opt<unsigned> VPlanForceVF("vplan-force-vf", cl::init(0), cl::Hidden,
                                      cl::desc("Vector factor forced for every loop; 0: none"));
static cl::opt<unsigned> VPlanTargetVF(
    "vplan-target-vf", cl::init(0), cl::Hidden,
    cl::desc("Vector factor used when no simdlen is given; 0: none"));
static cl::opt<unsigned> SearchLoopPtrEqForceVF(
    "vplan-search-lp-ptr-eq-force-vf", cl::init(4), cl::Hidden,
    cl::desc("Vector factor of search loops matching the pointer-equality idiom"));
static cl::opt<unsigned, true> VPlanForceUFOpt(
    "vplan-force-uf", cl::location(VPlanForceUF), cl::Hidden,
    cl::desc("Unroll factor forced for every loop; 0: none"));
static cl::opt<unsigned> VPlanMaximumUF(
    "vplan-maximum-uf", cl::init(8), cl::Hidden,
    cl::desc("Largest unroll factor considered; given explicitly, it overrides the "
             "target's maximum"));
static cl::opt<bool> EnableUnrollCostModel(
    "vplan-enable-unroll-cost-model", cl::init(true), cl::Hidden,
    cl::desc("Choose unroll factors with the cost model; false evaluates every power of two "
             "up to the maximum"));

// --- Transforms and accepted loops --------------------------------------------

static cl::opt<bool> EnableAllZeroBypassNonLoops(
    "vplan-enable-all-zero-bypass-non-loops", cl::init(true), cl::Hidden,
    cl::desc("Insert all-zero bypasses around non-loop regions"));
static cl::opt<bool> EnableAllZeroBypassLoops(
    "vplan-enable-all-zero-bypass-loops", cl::init(true), cl::Hidden,
    cl::desc("Insert all-zero bypasses around inner loops"));
static cl::opt<bool, true> EnableLoopMassaging(
    "vplan-enable-loop-massaging", cl::location(LoopMassagingEnabled), cl::Hidden,
    cl::desc("Canonicalise loops with several exits to a single exit"));
static cl::opt<bool, true> EnableAllLiveOutsOpt(
    "vplan-enable-all-liveouts", cl::location(EnableAllLiveOuts), cl::Hidden,
    cl::desc("Accept all live-outs, privates included"));
static cl::opt<bool> EnableDivergentBranches(
    "vplan-enable-divergent-branches", cl::init(true), cl::Hidden,
    cl::desc("Allow loops with divergent branches"));
static cl::opt<bool> AllowScalarStores(
    "vplan-allow-scalar-stores", cl::init(false), cl::Hidden,
    cl::desc("Allow scalar stores that no private, last-private or reduction clause covers "
             "(may produce incorrect code)"));
static cl::opt<unsigned> NumGathersThreshold(
    "vplan-num-gathers-threshold", cl::init(20), cl::Hidden,
    cl::desc("Number of gathers from which vectorisation is disabled together with conflict "
             "idioms"));
static cl::opt<unsigned> NumVConflictThreshold(
    "vplan-num-vconflict-threshold", cl::init(3), cl::Hidden,
    cl::desc("Number of conflict idioms from which vectorisation is disabled together with "
             "gathers"));
static cl::opt<bool> AvoidRevectorizingPastLegalMax(
    "vplan-avoid-revectorizing-past-legal-max", cl::init(true), cl::Hidden,
    cl::desc("Reject compiler-created SIMD loops already working at the legal maximum width"));

// --- Peeling and remainders -----------------------------------------------------

static cl::opt<bool> EnableGeneralPeelingCostModel(
    "vplan-enable-general-peeling-cost-model", cl::init(true), cl::Hidden,
    cl::desc("Use the general instead of the simple peeling cost model"));
static cl::opt<bool> PrintVecScenario("vplan-print-vec-scenario", cl::init(false), cl::Hidden,
                                      cl::desc("Print the vectorisation scenario"));
static cl::opt<unsigned> FavorAlignedToleranceNonDefaultTC(
    "vplan-favor-aligned-tolerance-non-default-tc", cl::init(2), cl::Hidden,
    cl::desc("Percentage by which an aligned variant is favoured when the trip-count "
             "estimate is not the default one"));
static cl::opt<unsigned> FavorAlignedDefaultTC(
    "vplan-favor-aligned-default-tc", cl::init(100), cl::Hidden,
    cl::desc("Percentage boosting the aligned gain when the trip count is the default "
             "estimate"));
static cl::opt<bool> OptimizeProfitablePeelCheck(
    "vplan-optimize-profitable-peel-check", cl::init(false), cl::Hidden,
    cl::desc("Use the minimum profitable peel trip count to drop the peel loop or its "
             "checks"));
static cl::opt<uint64_t> SkipDynamicPeelTC("vplan-skip-dynamic-peel-tc", cl::init(0),
                                           cl::Hidden,
                                           cl::desc("Trip count below which dynamic peeling "
                                                    "is skipped"));
static cl::opt<uint64_t> MaxProfitableDynPeelMultiplier(
    "vplan-max-profitable-dyn-peel-multiplier", cl::init(150), cl::Hidden,
    cl::desc("Upper threshold of the computed profitable trip count of dynamic peeling"));
static cl::opt<bool> EnableMaskedRemTCRuntimeCheck(
    "vplan-enable-masked-rem-tc-runtime-check", cl::init(true), cl::Hidden,
    cl::desc("Prefer a scalar remainder at run time when the vector remainder does not pay "
             "for the trip count"));
static cl::opt<uint64_t> MaskedRemTCThreshold(
    "vplan-masked-rem-tc-threshold", cl::init(5), cl::Hidden,
    cl::desc("Minimum trip count of the run-time switch to the scalar remainder"));
static cl::opt<bool> EnableMaskedMainLoop(
    "vplan-enable-masked-main-loop", cl::init(true), cl::Hidden,
    cl::desc("Allow a masked main loop for short trip counts"));
static cl::opt<unsigned> MinPeelTC("vplan-min-peel-tc", cl::init(8), cl::Hidden,
                                   cl::desc("Minimum trip count of a loop considered for "
                                            "peeling"));

// --- Per-loop lists --------------------------------------------------------------

static cl::list<VPlanLoopFactor, bool, VPlanLoopVFParser> ForceLoopVF(
    "vplan-force-loop-vf", cl::Hidden,
    cl::desc("Force the vector factor of the main vector loop of one loop (LoopID:VF)"));
static cl::list<VPlanLoopFactor, bool, VPlanLoopVFParser> ForceLoopUF(
    "vplan-force-loop-uf", cl::Hidden,
    cl::desc("Force the unroll factor of the main vector loop of one loop (LoopID:UF)"));
static cl::list<VPlanVecRange, bool, VPlanVecRangeParser> VecRange(
    "vplan-vec-range", cl::Hidden,
    cl::desc("Vectorise only loops whose number lies in a range ([~]Start[:End])"));

/// A decimal 32-bit signed number, with an optional sign.
static bool parseLoopNumber(StringRef Text, int32_t &Value) {
  if (Text.consume_front("+") && Text.starts_with("-"))
    return false;
  return !Text.empty() && !Text.getAsInteger(10, Value);
}

bool VPlanLoopVFParser::parse(cl::Option &O, StringRef, StringRef Arg, VPlanLoopFactor &Val) {
  auto [LoopText, FactorText] = Arg.split(':');
  if (!parseLoopNumber(LoopText, Val.first))
    return O.error("Cannot parse LoopID!");
  // "VF" without ":" leaves no factor text: the factor is missing.
  if (Arg.find(':') == StringRef::npos || FactorText.empty() ||
      FactorText.getAsInteger(10, Val.second))
    return O.error("Cannot parse VF!");
  return false;
}

bool VPlanVecRangeParser::parse(cl::Option &O, StringRef, StringRef Arg, VPlanVecRange &Val) {
  Val.Inverse = Arg.consume_front("~");
  auto [StartText, EndText] = Arg.split(':');
  int32_t Start = 0;
  if (!parseLoopNumber(StartText, Start))
    return O.error("Cannot parse Start for vplan range!");
  int32_t End = Start;
  if (!EndText.empty() && !parseLoopNumber(EndText, End))
    return O.error("Cannot parse End for vplan range!");
  Val.Start = std::min(Start, End);
  Val.End = std::max(Start, End);
  return false;
}

std::atomic<int32_t> VPlanner::VPlanOrderNumber{0};

unsigned VPlanner::getForcedUF() {
  int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed);
  for (const VPlanLoopFactor &Entry : ForceLoopUF)
    if (Entry.first == Loop)
      return Entry.second;
  return 0;
}

std::optional<unsigned> VPlanner::getForcedLoopVF() {
  int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed);
  for (const VPlanLoopFactor &Entry : ForceLoopVF)
    if (Entry.first == Loop)
      return Entry.second;
  return std::nullopt;
}

bool VPlanner::isLoopInVecRange() {
  if (VecRange.empty())
    return true;
  int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed);
  return std::any_of(VecRange.begin(), VecRange.end(),
                     [Loop](const VPlanVecRange &R) { return R.selects(Loop); });
}

void VPlanner::setForcedUF(std::optional<unsigned> PragmaUF) {
  ForcedUF = PragmaUF;
  if (VPlanForceUF != 0)
    ForcedUF = VPlanForceUF;
  else if (unsigned LoopUF = getForcedUF())
    ForcedUF = LoopUF;
}

void VPlanner::TypeWidths::updateMinMax(const VPInstruction *I) {
  const VPValue *V = I;
  if (I->getOpcode() == Instruction::Store)
    V = I->getOperand(0);
  Type *Ty = V->getType();
  if (!Ty || Ty->isVoidTy())
    return;
  auto *VecTy = dyn_cast<VectorType>(Ty);
  if (VecTy ? !VecTy->getElementType()->isSingleValueType()
            : !VectorType::isValidElementType(Ty))
    return;
  uint64_t Bits = Ty->getPrimitiveSizeInBits().getKnownMinValue();
  if (Bits == 0)
    return;
  ++NumTypedValues;
  if (Bits == 1) {
    ++NumBoolValues;
    return;
  }
  if (Bits < 5)
    return;
  uint32_t P = uint32_t(std::min<uint64_t>(PowerOf2Ceil(Bits), uint64_t(1) << 31));
  if (VecTy) {
    MaxVectorWidth = std::max(MaxVectorWidth, P);
    return;
  }
  MinWidth = std::min(MinWidth, P);
  MaxWidth = std::max(MaxWidth, P);
}

void VPlanner::extractVFsFromMetadata(uint64_t Limit) {
  if (!LoopVectorLengthMD)
    return;
  SmallVector<uint64_t, 8> Values;
  for (unsigned I = 1, E = LoopVectorLengthMD->getNumOperands(); I < E; ++I) {
    auto *C = mdconst::dyn_extract_or_null<ConstantInt>(LoopVectorLengthMD->getOperand(I));
    if (!C || C->getBitWidth() > 64)
      continue;
    uint64_t Value = C->getZExtValue();
    if (Value <= Limit)
      Values.push_back(Value);
  }
  llvm::sort(Values);
  Values.erase(std::unique(Values.begin(), Values.end()), Values.end());
  unsigned Skip = 0;
  if (Values.size() == 2 && Values[0] < 2)
    Skip = 1;
  else if (Values.size() >= 3)
    Skip = Values[1] < 2 ? 2 : Values[0] < 2 ? 1 : 0;
  for (unsigned I = Skip; I < Values.size(); ++I)
    VFs.push_back(unsigned(Values[I]));
}

/// The planner's largest factor, forced or default.
static constexpr uint64_t MaxSupportedVF = 64;

void VPlanner::setDefaultVectorFactors(const VPlanVector *Plan) {
  VFs.clear();
  uint64_t SafeLen = UINT32_MAX;
  if (WRLp && WRLp->getSafelen() > 0)
    SafeLen = uint64_t(WRLp->getSafelen());
  VPLoop *OuterLoop = nullptr;
  if (VPLoopInfo *VPLI = Plan->getVPLoopInfo(); VPLI && !VPLI->empty())
    OuterLoop = *VPLI->begin();

  // The forced factor: this loop's "vplan-force-loop-vf" entry (even 0),
  // else "vplan-force-vf", the simdlen, "vplan-target-vf".
  uint64_t Forced = 0;
  if (std::optional<unsigned> LoopVF = getForcedLoopVF())
    Forced = *LoopVF;
  else if (VPlanForceVF != 0)
    Forced = VPlanForceVF;
  else if (WRLp && WRLp->getSimdlen() != 0)
    Forced = uint64_t(uint32_t(WRLp->getSimdlen()));
  else if (VPlanTargetVF != 0)
    Forced = VPlanTargetVF;

  if (Forced != 0 && !isPowerOf2_64(Forced))
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux6);
  if (Forced == 1 || SafeLen == 1)
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux7);
  if (Forced > SafeLen)
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux8);
  if (Forced != 0) {
    // The default range stops at 64; a forced factor would otherwise reach
    // code generation at any width.
    if (Forced > MaxSupportedVF) {
      std::string Text = "vector factor ";
      Text += std::to_string(Forced);
      Text += " exceeds the largest supported factor ";
      Text += std::to_string(MaxSupportedVF);
      Text += ".";
      return rejectVFs(OptReportVerbosity::High, Text);
    }
    VFs.push_back(unsigned(Forced));
    return adjustTripCountForForcedUF(Plan);
  }

  if (LoopVectorLengthMD) {
    extractVFsFromMetadata(SafeLen);
    // Every pragma factor above the safelen leaves nothing to choose from.
    if (VFs.empty())
      return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux8);
    if (VFs.front() == 0) {
      Bailout.BailoutLevel = OptReportVerbosity::Medium;
      Bailout.BailoutRemark =
          OptRemark::get(Context, OptRemarkID::Remark15436, AuxRemarkID::Aux9);
    }
    return adjustTripCountForForcedUF(Plan);
  }

  TypeWidths Widths;
  for (const VPBasicBlock &BB : *Plan)
    for (const VPInstruction &I : BB)
      Widths.updateMinMax(&I);
  uint64_t MinWidth = 8, MaxWidth = 64;
  if (OuterLoop && OuterLoop->getUniqueExitBlock() && AdjustVFList &&
      Widths.MinWidth != UINT32_MAX) {
    bool BoolHeavy = Widths.NumBoolValues >= MinBoolInstrCount &&
                     uint64_t(Widths.NumBoolValues) * 100 >=
                         uint64_t(Widths.NumTypedValues) * BoolOpHeavyThreshold;
    MinWidth = Widths.MinWidth > 8 && !BoolHeavy ? Widths.MinWidth / 2 : Widths.MinWidth;
    MaxWidth = Widths.MaxWidth < 64 ? uint64_t(Widths.MaxWidth) * 2 : Widths.MaxWidth;
  }
  const uint64_t MinRegBits = TTI.getMinVectorRegisterBitWidth();
  const uint64_t RegBits = std::max<uint64_t>(
      TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue(),
      MinRegBits);
  if (AvoidRevectorizingPastLegalMax && WRLp && WRLp->getIsAutoVec() &&
      Widths.MaxVectorWidth >= RegBits)
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux22);
  uint64_t MaxVF = RegBits / MinWidth;
  uint64_t MinVF = MinRegBits < MaxWidth ? 1 : std::min<uint64_t>(MinRegBits / MaxWidth, 64);
  if (OuterLoop) {
    TripCountInfo TC = OuterLoop->getTripCountInfo();
    // Counts of 2^32 and above saturate: their low bits could be 0 or 1.
    if (!TC.IsEstimated && TC.TripCount >= 2)
      MinVF = std::min<uint64_t>(MinVF, llvm::bit_floor(std::min<uint64_t>(TC.TripCount, UINT32_MAX)));
  }
  const uint64_t SafePow2 = SafeLen == UINT32_MAX ? uint64_t(1) << 31 : llvm::bit_floor(SafeLen);
  MaxVF = std::min({MaxVF, SafePow2, MaxSupportedVF});
  MinVF = std::max<uint64_t>(std::min(SafePow2, MinVF), 1);
  if (MinVF > MaxVF) {
    std::string Text = std::to_string(MinVF);
    Text += " ";
    Text += std::to_string(MaxVF);
    Text += ".";
    return rejectVFs(OptReportVerbosity::High, Text);
  }
  for (uint64_t VF = MinVF; VF <= MaxVF; VF *= 2)
    VFs.push_back(unsigned(VF));
  adjustTripCountForForcedUF(Plan);
}

void VPlanner::adjustTripCountForForcedUF(const VPlanVector *Plan) {
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  if (!ForcedUF || VFs.empty() || !VPLI || VPLI->empty())
    return;
  VPLoop *OuterLoop = *VPLI->begin();
  TripCountInfo TC = OuterLoop->getTripCountInfo();
  if (!TC.UsedDefault)
    return;
  uint64_t MaxF = *std::max_element(VFs.begin(), VFs.end());
  uint64_t UF = *ForcedUF >= 2 ? *ForcedUF : 1;
  uint64_t Needed = MaxF * (UF + 1) - 1;
  if (MaxF == 0 || std::min<uint64_t>(TC.TripCount, UINT32_MAX) >= Needed)
    return;
  TC.TripCount = Needed;
  OuterLoop->updateTripCountInfo(TC);
}

bool VPlanner::checkInitialVPlan(const VPlanVector &Plan, bool IsLegal) {
  if (!IsLegal) {
    Bailout.BailoutLevel = OptReportVerbosity::High;
    Bailout.BailoutRemark = OptRemark::get(Context, OptRemarkID::Remark15436, "");
    return false;
  }
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (VFs.size() != 1 || EnableMaskedMainLoop || !VPLI || VPLI->empty())
    return true;
  TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
  if (TC.IsEstimated || TC.TripCount >= VFs.front())
    return true;
  Bailout.BailoutLevel = OptReportVerbosity::Medium;
  Bailout.BailoutRemark =
      OptRemark::get(Context, OptRemarkID::Remark15436, AuxRemarkID::Aux11);
  return false;
}

void VPlanner::populateVPlansMap(std::shared_ptr<VPlanVector> Plan) {
  if (VFs.empty())
    return;
  const bool VecRemainder =
      VecRemainderPragma ? *VecRemainderPragma : EnableNonMaskedVectorizedRemainder;
  const uint64_t Step = uint64_t(VFs.front()) * (VPlanForceUF ? VPlanForceUF : 1);
  bool AllPowersOfTwo = false;
  if (WRLp && VFs.size() == 1 && WRLp->getSimdlen() != 0 && VecRemainder) {
    VPLoopInfo *VPLI = Plan->getVPLoopInfo();
    if (VPLI && !VPLI->empty()) {
      TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
      AllPowersOfTwo = TC.IsEstimated || (DynAlignEnabled && TC.TripCount != Step) ||
                       (Step != 0 && TC.TripCount % Step != 0);
    }
  }
  if (AllPowersOfTwo) {
    for (uint64_t VF = 1; VFs.front() != 0 && VF <= VFs.front(); VF *= 2)
      VPlans[unsigned(VF)] = {Plan, nullptr};
  } else {
    for (unsigned VF : VFs)
      VPlans[VF] = {Plan, nullptr};
  }
  VPlanPair First = VPlans.lookup(VFs.front());
  VPlans[1] = First;
}
