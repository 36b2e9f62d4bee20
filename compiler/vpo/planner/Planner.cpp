//===- Planner.cpp - Per-loop planner of the explicit vectoriser ----------===//

#include "planner/Planner.h"

#include "Vectorizer/LaneWrapVersioning.h"
#include "OptReportDiag.h"
#include "Utils/VFABIDemangle.h"
#include "VecClone/VecCloneImpl.h"
#include "planner/Evaluator.h"
#include "planner/TransformAll.h"
#include "planner/UnrollFactorSelection.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlanAllZeroBypass.h"
#include "Vectorizer/VPlanConflictIdioms.h"
#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"
#include "Vectorizer/VPlan/VPlanCFG.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "Vectorizer/VPlanLoopUnroller.h"
#include "Vectorizer/VPlanTransformEarlyExitLoop.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PrintPasses.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <iterator>
#include <string>

using namespace llvm;

namespace llvm {
namespace vpo {

// Plain variables with external linkage, bound to the options below through cl::location. Those
// options have no cl::init, so the values here are their defaults.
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
// Applied in selectVecScenario when the trip count is below the vector factor and no factor above
// 1 is forced. At 54, a scalar loop cost of 100 needs a gain of at least 54. The value 0 turns the
// test off.
static cl::opt<unsigned> MaskedMainCostThreshold(
    "vplan-masked-main-cost-threshold", cl::init(54), cl::Hidden,
    cl::desc("Minimum gain of a masked main loop, in percent of the scalar remainder cost"));
static cl::opt<unsigned> BoolOpHeavyThreshold(
    "vplan-bool-op-heavy-threshold", cl::init(30),
    cl::desc("Percentage of boolean values above which a loop counts as boolean-heavy"));
// Works together with the percentage above: a loop is boolean-heavy when both the count and the
// share are reached, so a tiny loop with two compares does not qualify.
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
// Last in the order of precedence: a per-loop entry, the global forced factor and a simdlen are
// all looked at before it.
static cl::opt<unsigned> VPlanTargetVF(
    "vplan-target-vf", cl::init(0), cl::Hidden,
    cl::desc("Vector factor used when no simdlen is given; 0: none"));
static cl::opt<unsigned> SearchLoopPtrEqForceVF(
    "vplan-search-lp-ptr-eq-force-vf", cl::init(4), cl::Hidden,
    cl::desc("Vector factor of search loops matching the pointer-equality idiom"));
static cl::opt<unsigned, true> VPlanForceUFOpt(
    "vplan-force-uf", cl::location(VPlanForceUF), cl::Hidden,
    cl::desc("Unroll factor forced for every loop; 0: none"));
static cl::opt<bool> EnableSOAAnalysis(
    "vplan-enable-soa", cl::init(true), cl::Hidden,
    cl::desc("Lay out private arrays that do not escape as structures of arrays"));
// Besides limiting the factors the cost model proposes, this is the ceiling of a forced unroll
// factor, which findAllowableVFUFPairs cuts down to it.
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
// Both this threshold and the gather threshold have to be reached before
// performPerInstructionChecks drops the vector factors; one of them alone has no effect.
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
// One line per loop on the error stream, for benchmarks that set the
// cost of an iteration beside its measured time.
static cl::opt<bool> PrintCostSummary(
    "vplan-print-cost-summary", cl::init(false), cl::Hidden,
    cl::desc("Print the chosen plan's cost per scalar and per vector lane iteration"));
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
  // The integer parser takes a leading minus but no plus, so the plus is removed here. The second
  // test refuses "+-3", which would otherwise be read as -3 after the removal.
  if (Text.consume_front("+") && Text.starts_with("-"))
    return false;
  // getAsInteger returns true on failure, which includes trailing characters and values outside 32
  // bits, hence the negation.
  return !Text.empty() && !Text.getAsInteger(10, Value);
}

// Follows the option parser convention: true reports an error, false means that Val is filled.
// "7:16" gives loop 7 the factor 16, while "7" and "7:" are both refused.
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

// Reads an optional "~", a start and an optional end. A missing end selects the single loop Start,
// and reversed bounds are swapped: "~9:4" gives Inverse with Start 4 and End 9. Returns true on
// error, like the parser above.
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

// Shared by the planner objects of the whole process, hence atomic.
std::atomic<int32_t> VPlanner::VPlanOrderNumber{0};

// The first entry for the loop wins. 0 stands for no entry, so an explicit factor of 0 has the
// same effect as leaving the loop out of the list.
unsigned VPlanner::getForcedUF(int32_t Loop) {
  for (const VPlanLoopFactor &Entry : ForceLoopUF)
    if (Entry.first == Loop)
      return Entry.second;
  return 0;
}

std::optional<unsigned> VPlanner::getForcedLoopVF(int32_t Loop) {
  for (const VPlanLoopFactor &Entry : ForceLoopVF)
    if (Entry.first == Loop)
      return Entry.second;
  return std::nullopt;
}

// Without the option every loop is selected. With several ranges it is enough that one of them
// selects the loop.
bool VPlanner::isLoopInVecRange(int32_t Loop) {
  if (VecRange.empty())
    return true;
  return std::any_of(VecRange.begin(), VecRange.end(),
                     [Loop](const VPlanVecRange &R) { return R.selects(Loop); });
}

void VPlanner::setForcedUF(std::optional<unsigned> PragmaUF) {
  ForcedUF = PragmaUF;
  if (VPlanForceUF != 0)
    ForcedUF = VPlanForceUF;
  else if (unsigned LoopUF = getForcedUF(OrderNumber))
    ForcedUF = LoopUF;
}

// Gathers the data widths from which setDefaultVectorFactors derives its range. It counts typed
// and boolean values, keeps the smallest and largest scalar width, and keeps the widest vector
// type apart from them. A store is measured by the value it writes.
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
  // Pointers have no primitive size and leave here, so address arithmetic on pointer types does
  // not widen the range.
  if (Bits == 0)
    return;
  ++NumTypedValues;
  // Booleans count towards the boolean-heavy test but not towards the widths; a compare would
  // otherwise pull the smallest width down to 1 bit.
  if (Bits == 1) {
    ++NumBoolValues;
    return;
  }
  // Widths of 2 to 4 bits are left out, and 5 bits round up to 8, so a recorded width is at least
  // 8. The division by the smallest width in setDefaultVectorFactors relies on this.
  if (Bits < 5)
    return;
  // Rounded up to a power of two, so i24 counts as 32 bits, and limited to 2^31 so that the result
  // fits 32 bits.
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
  // UINT32_MAX stands for no safelen. It lets the comparisons below hold without a special case.
  uint64_t SafeLen = UINT32_MAX;
  if (WRLp && WRLp->getSafelen() > 0)
    SafeLen = uint64_t(WRLp->getSafelen());
  VPLoop *OuterLoop = nullptr;
  if (VPLoopInfo *VPLI = Plan->getVPLoopInfo(); VPLI && !VPLI->empty())
    OuterLoop = *VPLI->begin();

  // The forced factor: this loop's "vplan-force-loop-vf" entry (even 0),
  // else "vplan-force-vf", the simdlen, "vplan-target-vf".
  uint64_t Forced = 0;
  if (std::optional<unsigned> LoopVF = getForcedLoopVF(OrderNumber))
    Forced = *LoopVF;
  else if (VPlanForceVF != 0)
    Forced = VPlanForceVF;
  else if (WRLp && WRLp->getSimdlen() != 0)
    Forced = uint64_t(uint32_t(WRLp->getSimdlen()));
  else if (VPlanTargetVF != 0)
    Forced = VPlanTargetVF;

  // The later steps double factors and take them as powers of two, so a forced 6 is refused and
  // not rounded.
  if (Forced != 0 && !isPowerOf2_64(Forced))
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux6);
  if (Forced == 1 || SafeLen == 1)
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux7);
  // A safelen bounds the iterations that may run together. A forced factor above it is refused,
  // not lowered, because lowering would silently ignore the request.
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
    // A leading 0 means the list held nothing else. It stays in VFs with the remark set, and
    // buildInitialVPlanOrBailOut gives up when it sees it.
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
  // Widths assumed when the data types are not used: the option is off, the loop has no unique
  // exit block, or no scalar width was recorded.
  uint64_t MinWidth = 8, MaxWidth = 64;
  if (OuterLoop && OuterLoop->getUniqueExitBlock() && AdjustVFList &&
      Widths.MinWidth != UINT32_MAX) {
    // The percentage is compared by cross multiplication to avoid a division. With the defaults,
    // 12 booleans among 40 typed values qualify: 12 is at least 10, and 1200 is at least 40 * 30.
    bool BoolHeavy = Widths.NumBoolValues >= MinBoolInstrCount &&
                     uint64_t(Widths.NumBoolValues) * 100 >=
                         uint64_t(Widths.NumTypedValues) * BoolOpHeavyThreshold;
    // Widens the range by one step at both ends. Halving the smallest width allows a factor that
    // needs two registers for that type; boolean-heavy loops skip this step. For purely 32-bit
    // data the widths become 16 and 64.
    MinWidth = Widths.MinWidth > 8 && !BoolHeavy ? Widths.MinWidth / 2 : Widths.MinWidth;
    MaxWidth = Widths.MaxWidth < 64 ? uint64_t(Widths.MaxWidth) * 2 : Widths.MaxWidth;
  }
  const uint64_t MinRegBits = TTI.getMinVectorRegisterBitWidth();
  const uint64_t RegBits = std::max<uint64_t>(
      TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue(),
      MinRegBits);
  // A compiler-created SIMD loop whose values already fill a register would have vectors of
  // vectors after another round, so it is refused.
  if (AvoidRevectorizingPastLegalMax && WRLp && WRLp->getIsAutoVec() &&
      Widths.MaxVectorWidth >= RegBits)
    return rejectVFs(OptReportVerbosity::Medium, AuxRemarkID::Aux22);
  // With 256-bit registers, a 128-bit minimum and the widths 16 and 64 the range runs from 128 /
  // 64 = 2 to 256 / 16 = 16, giving the candidates 2, 4, 8 and 16.
  uint64_t MaxVF = RegBits / MinWidth;
  uint64_t MinVF = MinRegBits < MaxWidth ? 1 : std::min<uint64_t>(MinRegBits / MaxWidth, 64);
  if (OuterLoop) {
    TripCountInfo TC = OuterLoop->getTripCountInfo();
    // Counts of 2^32 and above saturate: their low bits could be 0 or 1.
    if (!TC.IsEstimated && TC.TripCount >= 2)
      MinVF = std::min<uint64_t>(MinVF, llvm::bit_floor(std::min<uint64_t>(TC.TripCount, UINT32_MAX)));
  }
  // A safelen need not be a power of two: 12 is lowered to 8. Without one, 2^31 keeps the value a
  // power of two and imposes no limit in practice.
  const uint64_t SafePow2 = SafeLen == UINT32_MAX ? uint64_t(1) << 31 : llvm::bit_floor(SafeLen);
  MaxVF = std::min({MaxVF, SafePow2, MaxSupportedVF});
  // The safelen limits the minimum too, and 1 is the floor, which keeps the doubling loop below
  // from starting at 0.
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

// Raises the default trip count estimate so that a forced unroll factor is not ruled out merely
// because the guess is small. The estimate is written back to the loop, where the later cost steps
// read it. Counts that do not come from the default are left alone.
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
  // One unrolled trip at the largest factor plus the longest remainder of a single vector step.
  // With factor 16 and unroll factor 4 this is 64 + 15 = 79 = 16 * 5 - 1.
  uint64_t Needed = MaxF * (UF + 1) - 1;
  if (MaxF == 0 || std::min<uint64_t>(TC.TripCount, UINT32_MAX) >= Needed)
    return;
  TC.TripCount = Needed;
  OuterLoop->updateTripCountInfo(TC);
}

// Last checks before any cost is computed: the caller's verdict on legality, and a loop too short
// for its only factor. Returning false leaves the remark in Bailout.
bool VPlanner::checkInitialVPlan(const VPlanVector &Plan, bool IsLegal) {
  if (!IsLegal) {
    Bailout.BailoutLevel = OptReportVerbosity::High;
    Bailout.BailoutRemark = OptRemark::get(Context, OptRemarkID::Remark15436, "");
    return false;
  }
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  // With several factors a smaller one may still fit, and a masked main loop can run fewer
  // iterations than the factor. The trip count matters only when neither way out exists.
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

// Enters the plan in VPlans under each candidate factor. The entries share one plan object, so a
// change made through one of them is seen at all factors; masked plans are added later by
// setMaskedModeVPlan.
void VPlanner::populateVPlansMap(std::shared_ptr<VPlanVector> Plan) {
  if (VFs.empty())
    return;
  const bool VecRemainder =
      VecRemainderPragma ? *VecRemainderPragma : EnableNonMaskedVectorizedRemainder;
  const uint64_t Step = uint64_t(VFs.front()) * (VPlanForceUF ? VPlanForceUF : 1);
  bool AllPowersOfTwo = false;
  // A simdlen leaves one factor, which gives a vectorised remainder nothing smaller to run at. The
  // smaller powers of two are then registered as well, unless the trip count is known to divide
  // evenly.
  if (WRLp && VFs.size() == 1 && WRLp->getSimdlen() != 0 && VecRemainder) {
    VPLoopInfo *VPLI = Plan->getVPLoopInfo();
    if (VPLI && !VPLI->empty()) {
      TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
      // A simdlen of 8 with 20 iterations leaves 20 % 8 = 4, so the plan is entered at 1, 2, 4 and
      // 8. With 24 iterations nothing is left over, and without dynamic alignment 8 alone is
      // entered beside the scalar entry.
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
  // Factor 1 is entered in all cases: selectBestPlan reads the trip count from that entry and
  // falls back to it when no vector plan wins.
  VPlanPair First = VPlans.lookup(VFs.front());
  VPlans[1] = First;
}

// --- The planner object -----------------------------------------------------------

VPlanner::VPlanner(const WRNVecLoopNode *WRLp, const TargetTransformInfo &TTI,
                   LLVMContext &Context, const TargetLibraryInfo *TLI)
    : WRLp(WRLp), TLI(TLI), TTI(TTI), Context(Context) {}

VPlanner::~VPlanner() {
  // Plans hold instructions of the unlinked list and values of the
  // externals: they go first.
  VPlans.clear();
}

// Built on first use and kept for the planner's lifetime. The result is null as long as there is
// no function, so callers test it unless they have already checked getFunction themselves, as
// checkZmmUsage does.
const VPOTargetQueries *VPlanner::targetQueries() const {
  if (!TargetQueries)
    if (const Function *F = getFunction())
      TargetQueries = std::make_unique<VPOTargetQueries>(*F, TTI, TLI);
  return TargetQueries.get();
}

// The value selects the kind of cost model in createCostModel. Type 0 also makes
// calcSearchLoopPreferredVF skip its preferred factor.
unsigned VPlanner::getPlannerType() const {
  const VPOTargetQueries *Queries = targetQueries();
  return Queries && Queries->isAdvancedOptEnabled(0) ? 2 : 0;
}

// The text parameter is not stored; the level, the remark and the auxiliary id are what reaches
// the bailout.
void VPlanner::bailoutWithDebug(OptReportVerbosity::Level Level, OptRemarkID Remark,
                                StringRef, AuxRemarkID Aux) {
  setBailout(Level, Remark, Aux);
}

// Records the generic remark and returns false, so that a check can end with "return refuse()".
// Callers that return a pointer call it for its effect alone.
bool VPlanner::refuse() {
  setBailout(OptReportVerbosity::High, OptRemarkID::Remark15436, "");
  return false;
}

/// The first top-level loop of `Plan`, or null.
static VPLoop *getOutermostLoop(const VPlanVector &Plan) {
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  return VPLI && !VPLI->empty() ? *VPLI->begin() : nullptr;
}

// Prepares the planner for one loop and builds its first plan. It returns null when the loop is
// outside the selected ranges, the plan cannot be built, it has no source analyses, no factor is
// left, or the initial checks fail. Name receives the suffix ".#" and the loop's number.
std::shared_ptr<VPlanVector> VPlanner::buildInitialVPlanOrBailOut(Module *M, std::string &Name,
                                                                  AssumptionCache &AC,
                                                                  ScalarEvolution *SE,
                                                                  bool IsLegal) {
  // Clears the remark of an earlier loop, which would otherwise be reported for this one.
  Bailout.BailoutRemark = OptRemark();
  if (!isLoopInVecRange(OrderNumber)) {
    std::string Debug = OptReportAuxDiag::getMsg(AuxRemarkID::Aux10);
    Debug += " (#";
    Debug += std::to_string(OrderNumber);
    Debug += ")";
    bailoutWithDebug(OptReportVerbosity::Medium, OptRemarkID::Remark15332, Debug,
                     AuxRemarkID::Aux3);
    return nullptr;
  }
  Name += ".#";
  Name += std::to_string(OrderNumber);
  // A new plan family: the plans of the last one go with it.
  VPlans.clear();
  // Replaced after the plans are cleared, because a plan still refers to instructions and values
  // that the old objects own.
  UnlinkedVPInsts = std::make_unique<VPUnlinkedInstructions>();
  Externals = std::make_unique<VPExternalValues>(M);
  std::shared_ptr<VPlanVector> Plan =
      buildInitialVPlan(*Externals, *UnlinkedVPInsts, Name, AC, SE);
  if (!Plan)
    return nullptr;
  // The plan's analyses are made from its analysis context.
  if (!Plan->getAnalysisManager().getSourceAnalyses()) {
    refuse();
    return nullptr;
  }
  // Works on the plan as first built, since the data types of its instructions decide the default
  // range.
  setDefaultVectorFactors(Plan.get());
  if (VFs.empty() || VFs.front() == 0)
    return nullptr;
  if (!checkInitialVPlan(*Plan, IsLegal))
    return nullptr;
  return Plan;
}

// Runs the steps that turn a loop into candidate plans: build, scalar cost, legality, early
// transforms, analyses and checks. The order matters, because the transforms need imported
// entities, the analyses have to describe the transformed plan, and the checks read those
// analyses. Several checks erase factors, so the map is filled last. On false the planner has no
// new entries in VPlans.
bool VPlanner::buildInitialVPlans(Module *M, StringRef Name, AssumptionCache &AC,
                                  VPAnalysesFactoryBase &Factory, ScalarEvolution *SE,
                                  bool IsLegal) {
  std::string PlanName = Name.str();
  std::shared_ptr<VPlanVector> Plan = buildInitialVPlanOrBailOut(M, PlanName, AC, SE, IsLegal);
  if (!Plan)
    return false;
  DL = &M->getDataLayout();
  // One scalar iteration's cost, which the selection weighs vector costs
  // against.
  ScalarCost = llvm::vpo::createCostModel(getPlannerType(), Plan.get(), 1, 1, &TTI, TLI,
                               &M->getDataLayout(), nullptr, VPInstructionCost::getInvalid())
                   ->getCost(false, nullptr, nullptr)
                   .first;
  Plan->clearSVA();
  VPLoopEntityList *Entities = nullptr;
  if (!importLoopEntitiesAndCheckLegality(Plan.get(), Entities))
    return false;
  // Depends on the entities just imported and needs no analysis, so unusable factors go before the
  // transforms are paid for.
  if (!checkVFsForCompressExpand(Entities))
    return false;
  if (!canonicalizationAndEarlyTransforms(Plan.get()))
    return false;
  // Has to follow the transforms, which change the blocks these results describe, and precede the
  // argument transform, which asks the divergence analysis about strides.
  computeRequiredAnalyses(Plan.get(), Factory);
  if (!EarlyTransforms::indirectArgumentTransform(*Plan))
    return refuse();
  if (!performPerInstructionChecks(Plan.get()))
    return false;
  populateVPlansMap(std::move(Plan));
  return true;
}

// Builds the analyses in the order they depend on one another: the factory's own ones first, then
// alignment, then both dominator trees, and divergence at the end. The switch for
// structure-of-arrays layout is set before computeDA so that it is in place when that runs.
void VPlanner::computeRequiredAnalyses(VPlanVector *Plan, VPAnalysesFactoryBase &Factory) {
  Factory.populateVPlanAnalyses(*Plan);
  VPlanAlignmentAnalysis::propagateAlignment(Plan, &TTI, 1, nullptr);
  // The last factor is the largest, since VFs is ascending, so the analysis is created for the
  // widest candidate.
  Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(VFs.empty() ? 0 : VFs.back()));
  Plan->computeDT();
  Plan->computePDT();
  Plan->setEnableSOAAnalysis(EnableSOAAnalysis);
  Plan->computeDA();
}

// Reads the plan's flags off the enclosing function. A name that demangles as a vector function
// variant marks the plan as such a variant, and a global predicate among its parameters makes it
// the masked one; an ordinary name leaves it as no variant.
void VPlanner::setVPlanFlagsFromFunction(VPlan *Plan, const Function *F, bool IsNested) {
  Plan->setPrintingEnabled(isFunctionInPrintList(F->getName()));
  VPlan::VectorVariantKind Kind = VPlan::NotVectorVariant;
  if (std::optional<VFInfo> Variant = CompilationUtils::demangleForVFABI(F->getName()))
    Kind = any_of(Variant->Shape.Parameters,
                  [](const VFParameter &P) { return P.ParamKind == VFParamKind::GlobalPredicate; })
               ? VPlan::MaskedVectorVariant
               : VPlan::UnmaskedVectorVariant;
  Plan->setVectorVariantKind(Kind);
  Plan->setIsNestedLoop(IsNested);
  Plan->setIdsMayWrapInStep(!stepsSplitAtIdWraps(*F));
}

// Follows the scenario: a scalar or unmasked main loop uses the ordinary plan of its factor, a
// masked one the masked plan. The result is null when that factor has no such plan.
VPlanVector *VPlanner::getBestVPlan() const {
  if (VecScenario.Main.Kind == AuxLoopDescr::Scalar ||
      VecScenario.Main.Kind == AuxLoopDescr::NonMasked) {
    auto It = VPlans.find(VecScenario.Main.VF);
    return It == VPlans.end() ? nullptr : It->second.MainPlan.get();
  }
  return getMaskedVPlanForVF(VecScenario.Main.VF);
}

VPlanVector *VPlanner::getMaskedVPlanForVF(unsigned VF) const {
  auto It = VPlans.find(VF);
  return It == VPlans.end() ? nullptr : It->second.MaskedModePlan.get();
}

bool VPlanner::hasVFOneInMetadata() const {
  if (!LoopVectorLengthMD)
    return false;
  for (unsigned I = 1, E = LoopVectorLengthMD->getNumOperands(); I < E; ++I)
    if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(LoopVectorLengthMD->getOperand(I)))
      if (C->isOne())
        return true;
  return false;
}

// Returns the peeling whose effect on alignment can be relied upon in the main loop. A null
// variant, or a scenario without a peel loop, counts as no peeling. A null result means that a
// dynamic peel was chosen but its alignment is not certain.
const VPlanPeelingVariant *VPlanner::getGuaranteedPeeling(const VPlanPeelingVariant *Variant,
                                                          OptRemarkID *Remark) const {
  if (!Variant)
    return &VPlanNoPeeling::LoopObject;
  // These two describe a property of the accesses and need no peel loop, so they hold whatever the
  // scenario says.
  if (Variant->getKind() == NoPeelingAligned || Variant->getKind() == NoPeelingUnaligned)
    return Variant;
  if (!VecScenario.hasPeel())
    return &VPlanNoPeeling::LoopObject;
  auto *Dynamic = dyn_cast<VPlanDynamicPeeling>(Variant);
  if (!Dynamic)
    return Variant;
  const VPLoadStoreInst *Memref = Dynamic->getMemref();
  bool LessAligned = Memref && Memref->getAlignment() < Dynamic->getTargetAlignment();
  // Two things make a dynamic peel uncertain: the reference is known to be less aligned than the
  // target, or a minimum trip count lets short loops bypass the peel at run time. A static peel is
  // not subject to either and is returned above.
  if (LessAligned || VecScenario.MinPeelTC != 0) {
    if (Remark)
      *Remark = OptRemarkID::Remark15605;
    return nullptr;
  }
  return Variant;
}

// --- Checks --------------------------------------------------------------------------

bool VPlanner::importLoopEntitiesAndCheckLegality(VPlanVector *Plan, VPLoopEntityList *&Out) {
  VPLoop *Loop = getOutermostLoop(*Plan);
  if (!Loop)
    return refuse();
  Out = Plan->getOrCreateLoopEntities(Loop);
  if (VPLoopEntityList::ImportError E = Out->getImportingError();
      E != VPLoopEntityList::None) {
    setBailout(OptReportVerbosity::High, OptRemarkID::Remark15436,
               VPLoopEntityList::getImportErrorStr(E));
    return false;
  }
  Out->analyzeImplicitLastPrivates();
  return canProcessVPlan(*Plan);
}

/// Values of `R` that leave the loop: linked instructions live out of it,
/// and its exit instruction when that is not one of them.
static unsigned countReductionLiveOuts(const VPReduction &R, const VPLoop &Loop) {
  unsigned Count = 0;
  for (VPValue *V : R.getLinkedVPValues())
    if (auto *I = dyn_cast<VPInstruction>(V); I && Loop.isLiveOut(I))
      ++Count;
  if (VPInstruction *Exit = R.getLoopExitInstr(); Exit && !Loop.isLiveOut(Exit))
    ++Count;
  return Count;
}

// Checks the reductions first, then that each header phi belongs to a known entity, and finally
// the loop body. The first failure ends the check with its remark recorded.
bool VPlanner::canProcessVPlan(const VPlanVector &Plan) {
  VPLoop *Loop = getOutermostLoop(Plan);
  VPLoopEntityList *Entities = Loop ? Plan.getLoopEntities(Loop) : nullptr;
  if (!Entities)
    return refuse();
  const DataLayout *DL = Plan.getDataLayout();
  for (const VPReduction &R : Entities->reductions()) {
    // These reductions are combined by code working on memory, so they need a start value, a
    // memory descriptor and no copy kept in a register.
    if (R.getRecurrenceKind() == RecurKind::UserDefined ||
        R.getID() == VPLoopEntity::InscanReductionID) {
      if (!R.getRecurrenceStartValue() || !Entities->getMemoryDescriptor(&R) ||
          !R.getIsMemOnly())
        return refuse();
      // A user-defined scan starts each phase from a fresh private copy, which takes an
      // initializer.
      if (auto *UDS = dyn_cast<VPUserDefinedReduction>(&R);
          UDS && R.getID() == VPLoopEntity::UserDefinedScanReductionID &&
          !UDS->getInitializer()) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux14);
        return false;
      }
    }
    if (R.isComplex()) {
      Type *T = R.getRecurrenceType();
      Type *E = T && !T->isSingleValueType() && T->getNumContainedTypes() > 0
                    ? T->getContainedType(0)
                    : nullptr;
      if (!DL || !E || !VectorType::isValidElementType(E))
        return refuse();
      // A complex value is handled as a vector of two elements, so both must have the same layout.
      // A pair of floats takes 8 bytes in either form. The size must also be a multiple of the
      // preferred alignment.
      TypeSize Size = DL->getTypeAllocSize(T);
      if (Size != DL->getTypeAllocSize(FixedVectorType::get(E, 2)) ||
          Size.getFixedValue() % DL->getPrefTypeAlign(T).value() != 0)
        return refuse();
    }
    // The final value is produced once per reduction. Two different values leaving the loop, such
    // as the phi and its update, cannot both be taken from it.
    if (countReductionLiveOuts(R, *Loop) >= 2) {
      setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux15);
      return false;
    }
    // A non-linear index is selected along with its minimum or maximum, so the value leaving the
    // loop has to come from a phi or a select.
    if (auto *Index = dyn_cast<VPIndexReduction>(&R); Index && !Index->isLinearIndex()) {
      VPInstruction *Exit = Index->getLoopExitInstr();
      if (!Exit || (Exit->getOpcode() != Instruction::PHI &&
                    Exit->getOpcode() != Instruction::Select))
        return refuse();
    }
  }
  // A header phi carries a value from one iteration to the next. One that no entity explains is an
  // unknown dependence between lanes, and the loop is refused.
  for (VPInstruction &Phi : Loop->getHeader()->phis()) {
    auto *P = dyn_cast<VPPHINode>(&Phi);
    if (Entities->getInduction(&Phi) || Entities->getReduction(&Phi) ||
        Entities->getPrivate(&Phi) || Entities->getCompressExpandIdiom(&Phi) ||
        (P && Entities->isReductionPhi(P)))
      continue;
    bailoutWithDebug(OptReportVerbosity::Medium, OptRemarkID::Remark15571, "",
                     AuxRemarkID::Aux3);
    return false;
  }
  return canProcessLoopBody(Plan, *Loop);
}

// Drops factors at which a compress or expand access would not fill a whole register. The loop is
// refused if none remains; without such accesses VFs is untouched.
bool VPlanner::checkVFsForCompressExpand(VPLoopEntityList *Entities) {
  SmallVector<uint64_t, 4> Widths;
  for (const VPCompressExpandIdiom &Idiom : Entities->compressExpandIdioms()) {
    // Idioms with a total stride of 1 set no limit here.
    if (Idiom.getTotalStride() == 1)
      continue;
    for (ArrayRef<VPLoadStoreInst *> Refs : {Idiom.getLoads(), Idiom.getStores()})
      for (const VPLoadStoreInst *I : Refs)
        Widths.push_back(I->getValueType()->getPrimitiveSizeInBits().getKnownMinValue());
  }
  if (Widths.empty())
    return true;
  // A factor has to suit each width found. For 32-bit elements 4, 8 and 16 pass, for 64-bit
  // elements 2, 4 and 8; a loop with both keeps 4 and 8.
  llvm::erase_if(VFs, [&](unsigned VF) {
    return any_of(Widths, [VF](uint64_t W) {
      uint64_t Bits = uint64_t(VF) * W;
      return Bits != 128 && Bits != 256 && Bits != 512;
    });
  });
  return VFs.empty() ? refuse() : true;
}

// Visits each instruction of the plan once, counting costly patterns and removing factors that
// some instruction rules out. It needs the divergence analysis for the stride and branch tests,
// and those tests are skipped without it. VFs may be shorter afterwards even on success.
bool VPlanner::performPerInstructionChecks(VPlanVector *Plan) {
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
  SmallVector<VPlanSCEV *, 8> LoadAddrs, StoreAddrs;
  const unsigned RegBits =
      TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue();
  unsigned Gathers = 0;
  unsigned Conflicts = 0;
  const VPOTargetQueries *Queries = targetQueries();
  const bool HasVLX = Queries && Queries->hasVLX();
  for (const VPBasicBlock &BB : *Plan) {
    for (const VPInstruction &I : BB) {
      if (auto *Br = dyn_cast<VPBranchInst>(&I);
          Br && Br->isConditional() && !EnableDivergentBranches && DA &&
          DA->isDivergent(*Br->getCondition())) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux20);
        return false;
      }
      // The address lists live across the whole walk, so a load and a store of one address are
      // matched in whichever order they come.
      if (!AllowScalarStores && bailOutForCertainUniformStores(DA, LoadAddrs, StoreAddrs, &I))
        return false;
      // Decided by stride alone: any load whose pointer does not advance by one element per lane
      // is counted.
      if (auto *Load = dyn_cast<VPLoadStoreInst>(&I);
          Load && Load->isLoadLike() && DA &&
          !DA->isUnitStridePtr(Load->getPointerOperand(), Load->getValueType()))
        ++Gathers;
      // This can only switch off the vector remainder; it does not refuse the loop.
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        checkCall(Call);
      // An idiom the target cannot lower leaves no factor.
      if (auto *Idiom = dyn_cast<VPGeneralMemOptConflict>(&I);
          Idiom && !checkVConflictRegion(*Plan, *Idiom, RegBits, HasVLX, Conflicts))
        return refuse();
    }
  }
  // Gathers and conflict idioms are each tolerable on their own. With the defaults, 20 gathers
  // together with 3 divergent conflict updates leave no factor.
  if (Gathers >= NumGathersThreshold && Conflicts >= NumVConflictThreshold)
    VFs.clear();
  return VFs.empty() ? refuse() : true;
}

// Removes the factors at which a conflict idiom cannot be lowered and increments Count when its
// update differs between lanes. False means the idiom is unsupported as such, and VFs is then
// empty. True may still leave VFs empty, which the caller tests at the end.
bool VPlanner::checkVConflictRegion(const VPlanVector &Plan,
                                    const VPGeneralMemOptConflict &Idiom, unsigned RegBits,
                                    bool HasVLX, unsigned &Count) {
  const VPInstruction *Update = isSupportedVConflictRegion(Idiom);
  const DataLayout *Layout = Plan.getDataLayout();
  if (!Update || !Layout) {
    VFs.clear();
    return false;
  }
  const uint64_t ElemBits = getPrimitiveSizeInBits(Idiom.getOperand(0)->getType(), *Layout);
  // Conflict detection works on whole registers of indexes; without the
  // vector-length extension only on 512-bit ones, and 64-bit registers of
  // two 32-bit indexes it has none for. Each lane's mask has one bit per
  // lane in an index's width (8 lanes for an i8 index).
  llvm::erase_if(VFs, [&](unsigned VF) {
    // With 512-bit registers and 32-bit indexes, factors 4, 8 and 16 pass when the extension is
    // present, and 16 alone without it. An index of unknown size removes all factors, and that
    // test comes first so that the division cannot be by zero.
    return ElemBits == 0 || VF > RegBits / ElemBits || VF > ElemBits ||
           (VF == 2 && ElemBits == 32) ||
           (!HasVLX && uint64_t(VF) * ElemBits != 512);
  });
  const VPValue *Op = getReductionUpdateOp(Idiom, *Update);
  const auto *DA = Plan.getVPlanDA();
  // When all lanes apply the same update, no permute loop is needed and the limits that follow do
  // not apply.
  if (DA && !DA->isDivergent(*Op))
    return true;
  // A divergent update is combined across lanes by permutes in a loop of
  // its own, nested in the idiom's loops.
  ++Count;
  const uint64_t OpBits = getPrimitiveSizeInBits(Op->getType(), *Layout);
  if (OpBits < 32) {
    VFs.clear();
    return false;
  }
  const VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  const unsigned Depth = VPLI ? VPLI->getLoopDepth(Idiom.getParent()) : 0;
  const uint64_t Level = Plan.getHIRNestingLevel();
  // The additional loop has to fit in the nest: level 7 with depth 2 passes, level 7 with depth 3
  // does not. A level of 0 skips the test.
  if (Level != 0 && Level + Depth > 9) {
    VFs.clear();
    return false;
  }
  // The permutes work on the update values, whose width may differ from the indexes'. For 64-bit
  // updates and 512-bit registers the factors 4 and 8 remain.
  llvm::erase_if(VFs, [&](unsigned VF) { return VF < 4 || VF > RegBits / OpBits; });
  return true;
}

void VPlanner::checkCall(const VPCallInstruction *Call) {
  if (!Call->getType()->isDoubleTy() || Call->getIntrinsicID() != Intrinsic::sqrt)
    return;
  const CallInst *IRCall = Call->getUnderlyingCallInst();
  if (!IRCall)
    return;
  Attribute Bits = IRCall->getFnAttr("zor-accuracy-bits-sqrt");
  unsigned Value = 0;
  if (!Bits.isStringAttribute() || Bits.getValueAsString().getAsInteger(10, Value) ||
      Value != 14)
    return;
  // Operand 1 of a division is the divisor. A root used as the numerator, or in anything but a
  // division, fails the test.
  bool AllDivisions = all_of(Call->users(), [Call](const VPUser *U) {
    auto *I = dyn_cast<VPInstruction>(U);
    return I && I->getOpcode() == Instruction::FDiv && I->getOperand(1) == Call;
  });
  // all_of holds for an empty list, so a root without users has to be excluded separately.
  if (AllDivisions && Call->getNumUsers() > 0)
    VecRemainderPragma = false;
}

/// The element type `Ptr` addresses: a GEP's source element type, a
/// subscript's last dimension's element type; null otherwise.
static Type *getAddressedElementType(const VPValue *Ptr) {
  if (auto *GEP = dyn_cast<VPGEPInstruction>(Ptr))
    return GEP->getSourceElementType();
  if (auto *Sub = dyn_cast<VPSubscriptInst>(Ptr))
    return Sub->getNumDimensions() > 0 ? Sub->dim(0).DimElementType : nullptr;
  return nullptr;
}

// Finds stores that write a value differing between lanes to one address shared by all lanes, and
// returns true with the remark set when the loop must be refused. It applies to loops the user
// marked; compiler-created loops pass. The two lists carry the addresses seen so far from one call
// to the next.
bool VPlanner::bailOutForCertainUniformStores(const DivergenceAnalysis *DA,
                                              SmallVectorImpl<VPlanSCEV *> &LoadAddrs,
                                              SmallVectorImpl<VPlanSCEV *> &StoreAddrs,
                                              const VPInstruction *I) {
  auto *Ref = dyn_cast<VPLoadStoreInst>(I);
  if (!DA || !Ref || !WRLp || WRLp->getIsAutoVec())
    return false;
  VPlanScalarEvolution *VPSE = I->getParent()->getParent()
                                   ? cast<VPlanVector>(I->getParent()->getParent())->getVPSE()
                                   : nullptr;
  // Compares addresses through scalar evolution where the plan has it, so equal expressions match
  // even if they are different objects; otherwise the pointers are compared.
  auto SameAddress = [VPSE](VPlanSCEV *A, ArrayRef<VPlanSCEV *> Others) {
    return any_of(Others, [&](VPlanSCEV *B) {
      return VPSE ? VPSE->areVPlanSCEVsEqual(A, B) : A == B;
    });
  };
  if (!Ref->isLoadLike()) {
    const VPValue *Stored = Ref->getOperand(0);
    // Leaves the stores of interest: the store is uniform and its value is a divergent
    // instruction. A uniform value is the same in all lanes, so it does not matter which lane
    // writes it.
    if (DA->isDivergent(*Ref) || !isa<VPInstruction>(Stored) || !DA->isDivergent(*Stored))
      return false;
    if (VPlanSCEV *Addr = Ref->getAddressSCEV()) {
      StoreAddrs.push_back(Addr);
      // The location is also read in the loop, so one iteration could need what the previous one
      // wrote. Lanes running together would read the old value.
      if (SameAddress(Addr, LoadAddrs)) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15316, AuxRemarkID::Aux4);
        return true;
      }
    }
    // A stored pointer is accepted when it moves by one element of the type it addresses per lane.
    // If that type cannot be told from a GEP or subscript, the store is refused.
    if (Stored->getType()->isPointerTy()) {
      Type *ElemTy = getAddressedElementType(Stored);
      if (!ElemTy || !DA->isUnitStridePtr(Stored, ElemTy)) {
        setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux21);
        return true;
      }
    }
    return false;
  }
  // The address is recorded whatever its divergence, because a uniform store met later may turn
  // out to use it. The comparison is made with the addresses of such stores alone.
  if (VPlanSCEV *Addr = Ref->getAddressSCEV()) {
    LoadAddrs.push_back(Addr);
    if (SameAddress(Addr, StoreAddrs)) {
      setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15316, AuxRemarkID::Aux4);
      return true;
    }
  }
  return false;
}

bool VPlanner::fencesFound(const VPlan *Plan) {
  for (const VPBasicBlock &BB : *Plan)
    for (const VPInstruction &I : BB)
      if (I.getOpcode() == Instruction::Fence)
        return true;
  return false;
}

// Asks for one factor whether code can be generated for all instructions, and sets the generic
// bailout at the first that fails. Unlike performPerInstructionChecks it changes no candidate
// list.
bool VPlanner::canLowerVPlan(const VPlanVector &Plan, unsigned VF) {
  const VPOTargetQueries *Queries = targetQueries();
  for (const VPBasicBlock &BB : Plan) {
    for (const VPInstruction &I : BB) {
      // An array private chosen for a structure-of-arrays layout needs code generation support for
      // that layout; a scalar private does not reach this test.
      if (auto *Priv = dyn_cast<VPAllocatePrivate>(&I);
          Priv && Priv->isSOASafe() && Priv->isSOAProfitable() &&
          Priv->getAllocatedType()->isArrayTy() && !isSOACodegenSupported())
        return refuse();
      // A library function that returns its results in another arrangement is accepted if its
      // users merely extract fields, since the fields can then be rearranged one by one. A user
      // taking the whole structure would see the wrong layout.
      if (auto *Call = dyn_cast<VPCallInstruction>(&I);
          Call && Call->getCalledFunction() &&
          Call->getVectorizationScenario() == VPCallInstruction::LibraryFunc && Queries &&
          Queries->doesVectorFuncNeedArgRepacking(
              Call->getVecProperties().VectorLibraryFn.value_or(StringRef())) &&
          !all_of(Call->users(), [](const VPUser *U) {
            auto *UI = dyn_cast<VPInstruction>(U);
            return UI && UI->getOpcode() == Instruction::ExtractValue;
          }))
        return refuse();
      if (!canCodeGenLower(I, VF))
        return refuse();
    }
  }
  return true;
}

// --- Early transforms ----------------------------------------------------------

/// The operator name of a reduction by its recurrence kind; empty for a
/// kind without one.
static StringRef getReductionOperatorName(vpo::RecurKind Kind) {
  // Indexed by the numeric value of the recurrence kind, so the order has to follow that
  // enumeration. Several kinds share a name because the report does not tell integer and
  // floating-point forms apart.
  static const char *const Names[] = {
      "",        "add",     "multiply", "OR",      "AND",     "XOR",     "signed minimum",
      "signed maximum", "unsigned minimum", "unsigned maximum", "add", "multiply", "minimum",
      "maximum", "minimum", "maximum",  "multiply-add", "user-defined", "select-compare",
      "select-compare"};
  unsigned K = static_cast<unsigned>(Kind);
  return K < std::size(Names) ? Names[K] : "";
}

/// A reduction value type as the report names it.
static void printReductionType(raw_ostream &OS, Type *Ty) {
  if (!Ty)
    OS << "unknown";
  else if (Ty->isFloatTy())
    OS << "float";
  else if (Ty->isDoubleTy())
    OS << "double";
  else if (Ty->isIntegerTy())
    OS << "int" << Ty->getIntegerBitWidth() << "_t";
  else if (auto *ST = dyn_cast<StructType>(Ty))
    OS << "structure of " << ST->getNumElements() << " elements";
  else if (auto *AT = dyn_cast<ArrayType>(Ty)) {
    // The element type is printed by recursion: an array of ten floats becomes "array of float (10
    // elements)", and nested arrays nest the text.
    OS << "array of ";
    printReductionType(OS, AT->getElementType());
    OS << " (" << AT->getNumElements() << " elements)";
  } else
    OS << "unknown";
}

/// Adds to `Loop`'s remarks that it has (SIMD) reductions, and one line per
/// reduction: operator, value type and where it is.
static void reportReductions(VPlanVector *Plan, VPLoop *Loop, VPLoopEntityList *Entities,
                             const WRNVecLoopNode *WRLp, LLVMContext *Context) {
  // The remarks are attached to the loop's statistics in the plan. The heading depends on whether
  // the user or the compiler made the region.
  OptReportStatsTracker &Stats = Plan->getOptRptStatsForLoop(Loop);
  bool UserRegion = WRLp && !WRLp->getIsAutoVec();
  Stats.ClosingRemarks.emplace_back(
      *Context, UserRegion ? OptRemarkID::Remark25588 : OptRemarkID::Remark25587,
      OptReportVerbosity::High);
  for (const VPReduction &R : Entities->reductions()) {
    std::string Kind;
    if (R.getID() == VPLoopEntity::InscanReductionID ||
        R.getID() == VPLoopEntity::UserDefinedScanReductionID)
      Kind = "inscan ";
    Kind += getReductionOperatorName(R.getRecurrenceKind());
    Type *Ty = R.getRecurrenceType();
    if (Ty && Ty->isArrayTy())
      Kind += " array or array-section";
    std::string TypeText;
    raw_string_ostream OS(TypeText);
    printReductionType(OS, Ty);
    // The location is taken from the instruction whose value leaves the loop. A reduction without
    // one, for example kept in memory, is reported without a place.
    if (const VPInstruction *Exit = R.getLoopExitInstr())
      if (const DebugLoc &Loc = Exit->getDebugLocation())
        OS << " [" << Loc->getFilename() << ':' << Loc.getLine() << ':' << Loc.getCol() << ']';
    Stats.ClosingRemarks.emplace_back(*Context, OptRemarkID::Remark15590,
                                     OptReportVerbosity::High, Kind, TypeText);
  }
}

// Lowers the loop entities to explicit instructions in the plan. This has to come first: the
// reductions are reported once lowering has succeeded, and clearWrapFlagsForReductions starts its
// walk from reduction init instructions. A refusal leaves the remark in Bailout.
bool VPlanner::runInitialVecSpecificTransforms(VPlanVector *Plan) {
  VPLoop *Loop = getOutermostLoop(*Plan);
  if (!Loop)
    return refuse();
  VPLoopEntityList *Entities = Plan->getOrCreateLoopEntities(Loop);
  VPBuilder Builder;
  // Entities whose lowering is not built yet keep the loop scalar.
  if (Entities->insertVPInstructions(Builder) != VPLoopEntityList::LoweringResult::Lowered)
    return refuse();
  if (Entities->hasReductions())
    reportReductions(Plan, Loop, Entities, WRLp, &Context);
  EarlyTransforms::clearWrapFlagsForReductions(Plan);
  emitVecSpecifics(Plan);
  return true;
}

// Brings the plan into the shape the later stages expect: explicit entities, recorded live-ins and
// live-outs, and loops left from their latch. Any loop that cannot be brought there is refused,
// even if an earlier step has already changed the plan.
bool VPlanner::canonicalizationAndEarlyTransforms(VPlanVector *Plan) {
  if (!runInitialVecSpecificTransforms(Plan))
    return false;
  // HasFences spares the scan for functions without fences. A fence orders memory accesses between
  // iterations, which lanes running together would not keep.
  if (HasFences && fencesFound(Plan)) {
    bool UserRegion = WRLp && !WRLp->getIsAutoVec();
    bailoutWithDebug(OptReportVerbosity::Medium, OptRemarkID::Remark15593, "",
                     UserRegion ? AuxRemarkID::Aux4 : AuxRemarkID::Aux3);
    return false;
  }
  // Done while the exits still have their original form, before massaging merges them.
  createLiveInOutLists(*Plan);
  EarlyTransforms::doLoopMassaging(Plan);
  // Predication takes inner loops left from their latch only: one that
  // massaging left in another shape (massaging off, or an exit block also
  // entered from outside the loop) keeps the loop scalar.
  VPLoop *Outer = getOutermostLoop(*Plan);
  if (Outer)
    for (VPLoop *Inner : Outer->getLoopsInPreorder())
      if (Inner != Outer &&
          (!Inner->getExitingBlock() || Inner->getExitingBlock() != Inner->getLoopLatch()))
        return refuse();
  // Nor does it take an outermost loop left from its body, unless massaging
  // gave an early-exit loop one latch exit and the exit's condition.
  if (Outer && (!Outer->getExitingBlock() || Outer->getExitingBlock() != Outer->getLoopLatch()))
    return refuse();
  // Runs last because it relies on the single latch exit tested above.
  if (Plan->isEarlyExitLoop())
    VPlanTransformEarlyExitLoop(*Plan).transform();
  return true;
}

// Rewrites loops with several exits so that they leave through one. Inner loops are treated
// whenever massaging is enabled, the outermost one under the additional condition below.
void VPlanner::EarlyTransforms::doLoopMassaging(VPlanVector *Plan) {
  if (!LoopMassagingEnabled)
    return;
  VPLoop *Outer = getOutermostLoop(*Plan);
  if (!Outer)
    return;
  SmallVector<VPBasicBlock *, 4> Exiting;
  Outer->getExitingBlocks(Exiting);
  // The outermost loop is touched when early exits are supported and it really has more than one
  // exiting block; otherwise it keeps its shape and the caller checks it.
  bool CanonOuter = EarlyExitLoopsEnabled && Exiting.size() > 1;
  // Inner loops before the loops holding them.
  SmallVector<VPLoop *, 8> Order;
  // The lambda receives itself as an argument because it cannot name itself inside its own body.
  // Pushing the loop after its subloops gives the inner-first order.
  auto PostOrder = [&](auto &Self, VPLoop *L) -> void {
    for (VPLoop *Sub : *L)
      Self(Self, Sub);
    Order.push_back(L);
  };
  PostOrder(PostOrder, Outer);
  for (VPLoop *L : Order) {
    if (L == Outer && !CanonOuter)
      continue;
    // Both steps run on one loop before the next is started, so an outer loop is merged with its
    // inner loops already canonical.
    singleExitWhileLoopCanonicalization(L);
    mergeLoopExits(L, true);
  }
}

/// `Ptr` is a private laid out as a structure of arrays, or an address
/// computed directly from one.
static bool addressesSOAPrivate(const VPValue *Ptr) {
  // The private needs both marks, legal and worthwhile; with one missing it keeps the ordinary
  // layout. Only one address step is looked through, so a GEP of a GEP is not recognised.
  auto IsSOAPrivate = [](const VPValue *V) {
    auto *Priv = dyn_cast<VPAllocatePrivate>(V);
    return Priv && Priv->isSOASafe() && Priv->isSOAProfitable();
  };
  if (IsSOAPrivate(Ptr))
    return true;
  if (auto *GEP = dyn_cast<VPGEPInstruction>(Ptr))
    return IsSOAPrivate(GEP->getPointerOperand());
  if (auto *Sub = dyn_cast<VPSubscriptInst>(Ptr))
    return IsSOAPrivate(Sub->getPointerOperand());
  return false;
}

// Some calls take pointers that become a pointer to a whole vector of results. Where the original
// addresses are not adjacent, the call is redirected to a private temporary, and its contents are
// then loaded and stored to the original addresses. Returning false refuses the loop.
bool VPlanner::EarlyTransforms::indirectArgumentTransform(VPlanVector &Plan) {
  // Strides are unknown without the divergence analysis, so nothing is rewritten.
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  if (!DA)
    return true;
  const DataLayout &DL = Plan.getModule()->getDataLayout();
  const unsigned PrivateAS = DL.getAllocaAddrSpace();
  // Every call and argument to copy is found before anything changes, so a
  // refused call leaves the plan as it was.
  struct Rewrite {
    VPCallInstruction *Call;
    Type *T;
    SmallVector<unsigned, 2> Args;
  };
  SmallVector<Rewrite, 2> Rewrites;
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  for (VPBasicBlock &BB : Plan) {
    // Calls outside the loops run once, for every lane.
    if (!VPLI || !VPLI->getLoopFor(&BB))
      continue;
    for (VPInstruction &I : BB) {
      auto *Call = dyn_cast<VPCallInstruction>(&I);
      const CallInst *IRCall = Call ? Call->getUnderlyingCallInst() : nullptr;
      if (!IRCall || !intrinsicWithArgWidenedAsPtrToVector(*IRCall))
        continue;
      if (Call->getNumArgOperands() == 0)
        return false;
      // Argument 0 supplies the element type of the data behind the pointer arguments. A type
      // other than floating point is not supported here.
      Type *T = Call->getArgOperand(0)->getType();
      if (!T->isFloatingPointTy())
        return false;
      Rewrite R{Call, T, {}};
      for (unsigned K = 1, E = Call->getNumArgOperands(); K != E; ++K) {
        const VPValue *Arg = Call->getArgOperand(K);
        // Adjacent addresses can be handed to the widened call directly, whether they come from a
        // unit stride or from the private's layout.
        if (!Arg->getType()->isPointerTy() || DA->isUnitStridePtr(Arg, T) ||
            addressesSOAPrivate(Arg))
          continue;
        // The temporary takes over the argument's pointer type, so that type must be in the
        // address space where private memory is allocated.
        if (Arg->getType()->getPointerAddressSpace() != PrivateAS)
          return false;
        R.Args.push_back(K);
      }
      if (!R.Args.empty())
        Rewrites.push_back(std::move(R));
    }
  }

  // The temporaries are placed in the entry block, which dominates all uses and is not executed
  // again for each iteration.
  VPBasicBlock &Entry = Plan.front();
  for (Rewrite &R : Rewrites) {
    VPCallInstruction *Call = R.Call;
    Align A = DL.getPrefTypeAlign(R.T);
    VPBuilder Builder;
    Builder.setCurrentDebugLocation(Call->getDebugLocation());
    // Directly behind the call, because the temporary holds results only after it has returned and
    // later users may read the original address at once. With two pointers the code becomes call,
    // load, store, load, store.
    Builder.setInsertPoint(Call->getParent(), std::next(Call->getIterator()));
    for (unsigned K : R.Args) {
      VPValue *Orig = Call->getArgOperand(K);
      auto *Priv = new VPAllocatePrivate(Orig->getType(), R.T, A, VPLoopEntity::PrivateID);
      Entry.insert(Entry.terminator(), Priv);
      Priv->setName("priv.arg");
      Priv->setDebugLocation(Call->getDebugLocation());
      // Both marks are needed to lay the lanes out next to each other, which is the reason the
      // temporary exists. addressesSOAPrivate would accept it for the same reason.
      Priv->setSOASafe();
      Priv->setSOAProfitable();
      // The load picks up all lanes from the temporary; the store then distributes them over the
      // original addresses, one per lane.
      VPLoadStoreInst *Load = Builder.createLoad(R.T, Priv, nullptr, "load");
      Load->setAlignment(A);
      VPLoadStoreInst *Store = Builder.createStore(Load, Orig, nullptr, "store");
      Store->setAlignment(A);
      // Replaces the operand after Orig has been read, since the store needs the original address.
      Call->setOperand(K, Priv);
      // The analysis was computed before this private existed, and later queries would not know
      // it.
      DA->updateDivergence(*Priv);
    }
  }
  return true;
}

// Removes the no-wrap flags from integer reduction chains. Vector lanes add in another order than
// the source, so a partial sum may overflow where the original never did. Adding 100, -100, 100,
// -100 in i8 stays in range, but a lane of a 2-wide loop computes 100 + 100 = 200. With the flag
// kept, that result would be poison.
void VPlanner::EarlyTransforms::clearWrapFlagsForReductions(VPlanVector *Plan) {
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  if (!VPLI)
    return;
  for (VPLoop *L : *VPLI) {
    VPBasicBlock *Preheader = L->getLoopPreheader();
    if (!Preheader)
      continue;
    SmallVector<VPInstruction *, 16> Work;
    SmallPtrSet<VPInstruction *, 16> Visited;
    SmallPtrSet<const VPValue *, 4> Privates;
    // The chains start at the reduction inits in the preheader; a loop without a preheader is
    // skipped above.
    for (VPInstruction &I : *Preheader)
      if (isa<VPReductionInit>(&I))
        Work.push_back(&I);
    while (!Work.empty()) {
      VPInstruction *I = Work.pop_back_val();
      for (VPUser *U : I->users()) {
        auto *UI = dyn_cast<VPInstruction>(U);
        // A reduction kept in private memory: the chain goes on at the
        // loop's loads of the private copy.
        if (auto *St = dyn_cast_or_null<VPLoadStoreInst>(UI);
            St && !St->isLoadLike() && St->getOperand(0) == I &&
            isa<VPAllocatePrivate>(St->getPointerOperand()) &&
            Privates.insert(St->getPointerOperand()).second)
          for (VPUser *PU : St->getPointerOperand()->users())
            if (auto *Ld = dyn_cast<VPLoadStoreInst>(PU);
                Ld && Ld->isLoadLike() && L->contains(Ld->getParent()) &&
                Visited.insert(Ld).second)
              Work.push_back(Ld);
        // Users outside the loop see the finished value and keep their flags. The visited test
        // ends the walk at the cycle through the phi.
        if (!UI || !L->contains(UI->getParent()) || !Visited.insert(UI).second)
          continue;
        if (UI->hasNoUnsignedWrap() || UI->hasNoSignedWrap()) {
          UI->setHasNoUnsignedWrap(false);
          UI->setHasNoSignedWrap(false);
        }
        Work.push_back(UI);
      }
    }
  }
}

// --- Code generation -------------------------------------------------------------

/// `V` is the integer constant `Value`, or an induction init of it.
static bool isConstantStart(const VPValue *V, int64_t Value) {
  // The wrapper inserted for an induction's start is looked through, so the test works before and
  // after the entities are lowered.
  if (auto *Init = dyn_cast<VPInductionInit>(V))
    V = Init->getOperand(0);
  auto *C = dyn_cast<VPConstant>(V);
  auto *CI = C ? dyn_cast<ConstantInt>(C->getConstant()) : nullptr;
  // The width is tested first because getSExtValue is defined for values that fit 64 bits.
  return CI && CI->getValue().getSignificantBits() <= 64 && CI->getSExtValue() == Value;
}

// Recognises a loop whose latch compares an increment by 1, counted from 0, with a bound that does
// not change in the loop. IsStrict tells the form of the continuing condition: true for inc <
// bound, false for inc <= bound. It has meaning when the result is true.
bool VPlanner::hasLoopNormalizedInduction(const VPLoop *L, bool &IsStrict) {
  IsStrict = true;
  VPBasicBlock *Latch = L->getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<VPCmpInst>(Br->getCondition()) : nullptr;
  // The compare may be rewritten along with the loop control, which is possible when the branch is
  // its only user.
  if (!Cmp || Cmp->getNumUsers() != 1)
    return false;
  auto IsInvariant = [L](const VPValue *V) {
    auto *I = dyn_cast<VPInstruction>(V);
    return !I || !L->contains(I->getParent());
  };
  auto IsUnitStep = [](const VPValue *V) {
    auto *Step = dyn_cast<VPInductionInitStep>(V);
    return Step && isConstantStart(Step->getOperand(0), 1);
  };
  const VPInstruction *Inc = nullptr;
  bool IncIsOperand0 = false;
  // Tries both operand orders, since the bound may stand on either side. IncIsOperand0 remembers
  // the side, because the predicates below read differently when swapped.
  for (unsigned Op = 0; Op < 2 && !Inc; ++Op) {
    auto *Add = dyn_cast<VPInstruction>(Cmp->getOperand(Op));
    if (Add && Add->getOpcode() == Instruction::Add && L->contains(Add->getParent()) &&
        IsInvariant(Cmp->getOperand(1 - Op)) &&
        (IsUnitStep(Add->getOperand(0)) || IsUnitStep(Add->getOperand(1)))) {
      Inc = Add;
      IncIsOperand0 = Op == 0;
    }
  }
  if (!Inc)
    return false;
  VPBasicBlock *Preheader = L->getLoopPreheader();
  // Apart from the compare, the increment may feed nothing but header phis that start at 0. A use
  // in the body, or a start of 5, makes the count differ from the trip number.
  for (const VPUser *U : Inc->users()) {
    if (U == Cmp)
      continue;
    auto *Phi = dyn_cast<VPPHINode>(U);
    if (!Phi || Phi->getParent() != L->getHeader() || !Preheader)
      return false;
    int Idx = Phi->getBlockIndex(Preheader);
    if (Idx < 0 || !isConstantStart(Phi->getIncomingValue(unsigned(Idx)), 0))
      return false;
  }
  // Tells whether a true condition continues the loop or leaves it.
  const bool HeaderFirst = Br->getSuccessor(0) == L->getHeader();
  switch (Cmp->getPredicate()) {
  // Equality works as an exit condition and inequality as a condition to continue; the opposite
  // arrangements do not count up to the bound.
  case CmpInst::ICMP_EQ:
    return !HeaderFirst;
  case CmpInst::ICMP_NE:
    return HeaderFirst;
  case CmpInst::ICMP_ULT:
  case CmpInst::ICMP_SLT:
    // inc < bound continues; bound < inc exits: continuing is inc <= bound.
    if (IncIsOperand0 == HeaderFirst) {
      IsStrict = IncIsOperand0;
      return true;
    }
    return false;
  case CmpInst::ICMP_UGT:
  case CmpInst::ICMP_SGT:
    // Mirror of the less-than case: inc > bound has to exit, which continues for inc <= bound, and
    // bound > inc has to continue, which is strict.
    if (IncIsOperand0 != HeaderFirst) {
      IsStrict = !IncIsOperand0;
      return true;
    }
    return false;
  case CmpInst::ICMP_UGE:
  case CmpInst::ICMP_SGE:
    // inc >= bound exits, so the loop continues for inc < bound and is strict; bound >= inc
    // continues and includes the bound.
    if (IncIsOperand0 != HeaderFirst) {
      IsStrict = IncIsOperand0;
      return true;
    }
    return false;
  case CmpInst::ICMP_ULE:
  case CmpInst::ICMP_SLE:
    // inc <= bound continues and includes the bound; bound <= inc exits, which leaves inc < bound
    // and is strict.
    if (IncIsOperand0 == HeaderFirst) {
      IsStrict = !IncIsOperand0;
      return true;
    }
    return false;
  default:
    return false;
  }
}

// Raises the function's "min-legal-vector-width" attribute to 512 when the plan contains a vector
// call that needs 512-bit registers. It runs for a single target mode and reads the factor in
// force from the push and pop instructions of the plan. The plan itself is not changed.
void VPlanner::checkZmmUsage(const VPlanVector &Plan) {
  Function *F = getFunction();
  if (!EmitMinLegalVectorWidth || !F || !TLI || Plan.empty())
    return;
  if (targetQueries()->getISASetForUVKFunctions() != "mainavx512zmmlow")
    return;
  unsigned Width = 0;
  // An attribute already at 512 or more needs no raise. A missing or unreadable one falls through
  // to the scan.
  if (Attribute A = F->getFnAttribute("min-legal-vector-width");
      A.isStringAttribute() && !A.getValueAsString().getAsInteger(0, Width) && Width >= 512)
    return;
  // The innermost pushed factor is at the back. Blocks are visited in reverse post-order, so a
  // push is seen before the code it governs.
  SmallVector<unsigned, 4> VFStack;
  ReversePostOrderTraversal<const VPBasicBlock *> RPOT(&Plan.front());
  for (const VPBasicBlock *BB : RPOT) {
    for (const VPInstruction &I : *BB) {
      if (auto *Push = dyn_cast<VPPushVF>(&I)) {
        VFStack.push_back(Push->getVF());
        continue;
      }
      if (I.getOpcode() == VPInstruction::PopVF) {
        if (!VFStack.empty())
          VFStack.pop_back();
        continue;
      }
      auto *Call = dyn_cast<VPCallInstruction>(&I);
      const CallInst *IRCall = Call ? Call->getUnderlyingCallInst() : nullptr;
      // Calls that map to an intrinsic are not library or variant calls and are left to ordinary
      // lowering.
      if (!IRCall || getIntrinsicForCallSite(*IRCall, TLI) != Intrinsic::not_intrinsic)
        continue;
      VPCallInstruction::CallVecScenariosTy Kind = Call->getVectorizationScenario();
      if (Kind != VPCallInstruction::LibraryFunc && Kind != VPCallInstruction::VectorVariant &&
          Kind != VPCallInstruction::UnmaskedVectorVariant)
        continue;
      unsigned NumParts = 0;
      if (isUnsupportedZmmCall(*Call, VFStack.empty() ? 0 : VFStack.back(), TTI, *TLI,
                               NumParts)) {
        // One such call settles the attribute for the whole function, so the scan stops.
        AttributeFuncs::updateMinLegalVectorWidthAttr(*F, 512);
        return;
      }
    }
  }
}

// --- Scenario ------------------------------------------------------------------------

void SingleLoopVecScenario::reset() {
  // The starting state is a complete scenario in itself: the scalar loop at factor 1 without peel
  // or remainder. If selection accepts nothing, this is what remains.
  Main = {AuxLoopDescr::Scalar, 1};
  Peel = {AuxLoopDescr::None, 0};
  Remainders.clear();
  MainUF = 1;
  MinPeelTC = 0;
  MaskedRemTCThreshold = 0;
}

bool SingleLoopVecScenario::hasScalarRemainder() const {
  return any_of(Remainders, [](const AuxLoopDescr &R) { return R.Kind == AuxLoopDescr::Scalar; });
}

static const char *getMainKindName(unsigned Kind) {
  switch (Kind) {
  case AuxLoopDescr::Scalar:
    return "scalar";
  case AuxLoopDescr::Masked:
    return "masked";
  case AuxLoopDescr::NonMasked:
    return "vector";
  default:
    return "none";
  }
}

// Has no name for an unmasked vector peel, because updateVecScenario sets a peel to none, scalar
// or masked.
static const char *getPeelKindName(unsigned Kind) {
  switch (Kind) {
  case AuxLoopDescr::Scalar:
    return "scalar";
  case AuxLoopDescr::Masked:
    return "masked";
  default:
    return "none";
  }
}

void SingleLoopVecScenario::print(raw_ostream &OS) const {
  OS << "Vectorization scenario:\n";
  OS << "  peel: " << getPeelKindName(Peel.Kind);
  if (hasPeel())
    OS << ", VF " << Peel.VF;
  OS << '\n';
  OS << "  main: " << getMainKindName(Main.Kind) << ", VF " << Main.VF << ", UF " << MainUF
     << '\n';
  if (Remainders.empty())
    OS << "  remainder: none\n";
  for (const AuxLoopDescr &R : Remainders)
    OS << "  remainder: " << getMainKindName(R.Kind) << ", VF " << R.VF << '\n';
  OS << "  min peel trip count: " << MinPeelTC
     << ", masked remainder trip count threshold: " << MaskedRemTCThreshold << '\n';
}

// The overhead is given in vector iterations: an outside cost of 30 and an iteration cost of 6
// give 5. An iteration cost of 0 is neither below nor above 0 and yields an invalid ratio, which
// recordCostSummaryForOptReport leaves out.
VPCostSummary::VPCostSummary(VPInstructionCost ScalarIter, VPInstructionCost VectorIter,
                             VPInstructionCost Speedup, VPInstructionCost Outside,
                             VPPeelSummary Peel)
    : ScalarIterCost(ScalarIter), VectorIterCost(VectorIter), Speedup(Speedup),
      NormalizedOverhead(VectorIter.isValid() &&
                                 (VPInstructionCost(0) < VectorIter || VectorIter < VPInstructionCost(0))
                             ? Outside / VectorIter
                             : VPInstructionCost::getInvalid()),
      PeelSummary(std::move(Peel)) {}

// --- Selection ---------------------------------------------------------------------------

static bool costEquals(const VPInstructionCost &A, const VPInstructionCost &B) {
  return !(A < B) && !(B < A);
}

/// `C` scaled by "vec-threshold" / 100 when the threshold lies in 1..99.
static VPInstructionCost applyVecThreshold(VPInstructionCost C) {
  // Values from 1 to 99 make vector code look cheaper: at 80 a cost of 200 counts as 160. 100 and
  // above compare as is, and 0 does not scale but forces vectorisation in
  // handleForcedVectorization.
  if (VecThreshold >= 1 && VecThreshold <= 99)
    return C * VPInstructionCost(unsigned(VecThreshold)) / VPInstructionCost(100);
  return C;
}

void VPlanner::transformSinCos() {
  TransformAll::VPlanMap Map(VPlans);
  if (TransformAll::transformSinCos(Map, TLI, &TTI))
    VecRemainderPragma = false;
}

// Applies the unroll factor that selection left in the scenario, so it belongs after
// selectBestPlan. The return value tells whether the plan was changed.
bool VPlanner::unroll(VPlanVector &Plan) {
  const unsigned UF = VecScenario.MainUF;
  if (UF <= 1)
    return false;
  LoopUnroller(Plan, UF).run();
  markLoopUnrolled(Plan);
  return true;
}

// Collects all regions before inserting anything, because each insertion changes the blocks that
// the collection walks over.
bool VPlanner::insertAllZeroBypasses(VPlanVector *Plan, unsigned VF) {
  VPlanAllZeroBypass::AllZeroBypassRegionsTy Regions;
  collectAllZeroBypasses(Plan, VF, Regions);
  if (Regions.empty())
    return false;
  VPlanAllZeroBypass(*Plan).insertAllZeroBypasses(Regions);
  return true;
}

// Gathers the regions worth skipping when their mask is zero in all lanes. Loops come first, and
// RegionsCollected passes what they took on to the search among other regions. A loop without a
// single exit block gets no bypass.
void VPlanner::collectAllZeroBypasses(
    VPlanVector *Plan, unsigned VF,
    SmallVector<std::pair<VPBasicBlock *, VPBasicBlock *>, 8> &Regions) {
  VPLoopInfo *LI = Plan->getVPLoopInfo();
  if (!LI || LI->empty() || !(*LI->begin())->getExitBlock())
    return;
  VPlanAllZeroBypass Bypass(*Plan);
  VPlanAllZeroBypass::RegionsCollectedTy RegionsCollected;
  if (EnableAllZeroBypassLoops)
    Bypass.collectAllZeroBypassLoopRegions(Regions, RegionsCollected);
  if (EnableAllZeroBypassNonLoops) {
    const VPOTargetQueries *Queries = targetQueries();
    // On targets without the advanced optimisations the search is restricted to enforced bypasses.
    // The cost model is built for the chosen vector factor without unrolling.
    bool OnlyEnforced = !(Queries && Queries->isAdvancedOptEnabled(0));
    std::unique_ptr<VPlanCostModelInterface> CM = createCostModel(Plan, VF, 1);
    Bypass.collectAllZeroBypassNonLoopRegions(Regions, RegionsCollected, OnlyEnforced, CM.get(),
                                              VF);
  }
}

std::unique_ptr<VPlanCostModelInterface> VPlanner::createCostModel(VPlanVector *Plan, unsigned VF,
                                                                   unsigned UF) {
  // Factors below 2 describe scalar code: they get no VLSA and an invalid scalar cost, as in the
  // model that computes ScalarCost itself.
  return llvm::vpo::createCostModel(getPlannerType(), Plan, VF, UF, &TTI, TLI, DL,
                                    VF < 2 ? nullptr : VLSA, VF < 2 ? VPInstructionCost::getInvalid() : ScalarCost);
}

// The counterpart with the same arguments, used for choosing unroll factors and, in
// selectVecScenario, when the vector factor or vectorisation as such is forced.
std::unique_ptr<VPlanCostModelInterface>
VPlanner::createNoSLPCostModel(VPlanVector *Plan, unsigned VF, unsigned UF) {
  return llvm::vpo::createNoSLPCostModel(getPlannerType(), Plan, VF, UF, &TTI, TLI, DL,
                                         VF < 2 ? nullptr : VLSA, VF < 2 ? VPInstructionCost::getInvalid() : ScalarCost);
}

// The model is built with unroll factor 1; the selection object derives the larger factors from it
// and from the scalar cost.
unsigned VPlanner::getBestUnrollFactorForVF(VPlanVector *Plan, unsigned VF) {
  std::unique_ptr<VPlanCostModelInterface> CM = createNoSLPCostModel(Plan, VF, 1);
  return UnrollFactorSelection(*CM, TTI, ScalarCost).getBestUnrollFactorForVF(VF);
}

// The planner takes ownership. The returned pointer stays valid when more plans are added, because
// the vector moves the owning pointers and not the plans.
VPlan *VPlanner::addAuxiliaryVPlan(std::unique_ptr<VPlan> Plan) {
  AuxVPlans.push_back(std::move(Plan));
  return AuxVPlans.back().get();
}

// Entries sharing one main plan share its masked form as well. Factor 1 is skipped, since a mask
// has no use with a single lane.
void VPlanner::setMaskedModeVPlan(const VPlanVector &Main, std::shared_ptr<VPlanVector> Masked) {
  for (auto &[VF, Pair] : VPlans)
    if (VF != 1 && Pair.MainPlan.get() == &Main)
      Pair.MaskedModePlan = Masked;
}

VPlanVector *VPlanner::getVPlanForVF(unsigned VF) const {
  auto It = VPlans.find(VF);
  return It == VPlans.end() ? nullptr : It->second.MainPlan.get();
}

/// The forced factor, in the precedence of the candidate factors.
static unsigned getForcedVFOf(int32_t OrderNumber, const WRNVecLoopNode *WRLp) {
  if (std::optional<unsigned> LoopVF = VPlanner::getForcedLoopVF(OrderNumber))
    return *LoopVF;
  if (VPlanForceVF != 0)
    return VPlanForceVF;
  if (WRLp && WRLp->getSimdlen() != 0)
    return unsigned(WRLp->getSimdlen());
  return VPlanTargetVF;
}

// Chooses the vector factor, the unroll factor and the surrounding loops, and returns the main
// factor with its plan. Peelings are chosen per factor first, then the allowed pairs are listed,
// filtered and priced, and the winner is stored in VecScenario. Plans the scenario does not use
// are erased, so this runs once per plan family. If a step gives up, the result is the scalar plan
// at factor 1.
std::pair<unsigned, VPlanVector *> VPlanner::selectBestPlan() {
  // Peeling and scenario selection price the plans at many factors and
  // change none of them.
  auto ScopeAllPlans = [this](VPlanUnchangedScope &Scope) {
    for (auto &Entry : VPlans) {
      if (VPlanVector *P = Entry.second.MainPlan.get())
        Scope.add(*P);
      if (VPlanVector *P = Entry.second.MaskedModePlan.get())
        Scope.add(*P);
    }
  };
  // One scope for both: peeling selection decides the calls at each VF
  // that scenario selection prices again.
  std::optional<VPlanUnchangedScope> Pricing(std::in_place);
  // The scopes cover main and masked plans alike. They have to end before any plan is erased or
  // changed.
  ScopeAllPlans(*Pricing);
  selectBestPeelingVariants();
  // Sets the scalar fallback, so the early returns below already describe a valid result.
  VecScenario.reset();
  VPlanVector *P1 = getVPlanForVF(1);
  if (!P1)
    return {1, getBestVPlan()};
  TripCountInfo TC;
  if (VPLoop *L = getOutermostLoop(*P1))
    TC = L->getTripCountInfo();
  // Counts are used in 32 bits from here on, and larger ones saturate at UINT32_MAX instead of
  // losing their upper half.
  const uint64_t TC32 = std::min<uint64_t>(TC.TripCount, UINT32_MAX);
  const unsigned ForcedVF = getForcedVFOf(OrderNumber, WRLp);
  SmallVector<VFUFPair, 8> Pairs;
  unsigned SearchKind = 0;
  unsigned UFRemark = 0;
  bool Rejected = true;
  if (findAllowableVFUFPairs(Pairs, P1, ForcedVF, TC, SearchKind, UFRemark)) {
    // selectVecScenario stops at the first factor above the trip count and breaks ties by
    // position, so it depends on this order.
    llvm::sort(Pairs);
    unsigned PreferredVF = 0;
    if (calcSearchLoopPreferredVF(PreferredVF, SearchKind, ForcedVF, TC32, Pairs)) {
      Rejected = false;
      VPInstructionCost ScalarLoopCost = ScalarCost * VPInstructionCost(TC32);
      // A separate copy for the best cost so far: forcing makes it invalid, which lets any priced
      // plan win, while ScalarLoopCost keeps its value for computing gains.
      VPInstructionCost ForcedCopy = ScalarLoopCost;
      bool IsForced = handleForcedVectorization(ForcedCopy, ForcedVF, 0, Pairs);
      VPCostSummary Summary;
      bool Recorded = false;
      selectVecScenario(Pairs, ScalarLoopCost, ForcedCopy, IsForced, TC, ForcedVF,
                        PreferredVF, Summary, Recorded);
      // Ended here because the code below destroys plans that the scope refers to.
      Pricing.reset();
      // Only the plans of the chosen loops stay.
      SmallVector<unsigned, 4> Used{VecScenario.Main.VF};
      if (VecScenario.hasPeel())
        Used.push_back(VecScenario.Peel.VF);
      for (const AuxLoopDescr &R : VecScenario.Remainders)
        if (R.Kind != AuxLoopDescr::None)
          Used.push_back(R.VF);
      // The factors are collected first, since erasing while iterating would invalidate the
      // iterator.
      SmallVector<unsigned, 8> Unused;
      for (const auto &Entry : VPlans)
        if (!is_contained(Used, Entry.first))
          Unused.push_back(Entry.first);
      for (unsigned VF : Unused)
        VPlans.erase(VF);
      // The scalar loop won. The remark tells a loop too short for the forced factor from one
      // where vectorisation did not pay.
      if (VecScenario.Main.VF == 1) {
        AuxRemarkID Aux =
            !WRLp || WRLp->getIsAutoVec() ? AuxRemarkID::Aux3 : AuxRemarkID::Aux4;
        bailoutWithDebug(OptReportVerbosity::Medium,
                         TC.TripCount < ForcedVF ? OptRemarkID::Remark15315
                                                 : OptRemarkID::Remark15335,
                         "", Aux);
      }
      if (Recorded)
        recordCostSummaryForOptReport(Summary, TC);
      if (Recorded && PrintCostSummary) {
        std::string Line;
        raw_string_ostream OS(Line);
        const Function *F = getFunction();
        OS << "Cost summary of '" << (F ? F->getName() : StringRef()) << "': VF "
           << VecScenario.Main.VF << " UF " << VecScenario.MainUF << ", scalar iteration "
           << Summary.ScalarIterCost << ", vector lane iteration " << Summary.VectorIterCost
           << ", speedup " << Summary.Speedup << '\n';
        // One write: builds on other threads print too.
        errs() << OS.str();
      }
    }
  }
  Pricing.reset();
  VPlanVector *BestPlan = getBestVPlan();
  unsigned BestVF = VecScenario.Main.VF;
  // Reports a forced unroll factor that was not honoured. The reason found by
  // findAllowableVFUFPairs takes precedence; otherwise the generic number is used when the chosen
  // factor differs from the request.
  if (!Rejected && BestVF != 1 && BestPlan && ForcedUF && int32_t(*ForcedUF) >= 2) {
    if (UFRemark != 0)
      BestPlan->setUnrollFactorRemarkID(UFRemark);
    else if (VecScenario.MainUF != *ForcedUF)
      BestPlan->setUnrollFactorRemarkID(15609);
  }
  if (PrintVecScenario)
    VecScenario.print(errs());
  return {BestVF, BestPlan};
}

// Lists the pairs of vector and unroll factor worth pricing. A forced unroll factor replaces the
// search, and some loops are not unrolled at all. UFRemark receives the reason when a requested
// unroll factor is changed or refused. The function returns false when a forced vector factor
// leaves no pair.
bool VPlanner::findAllowableVFUFPairs(SmallVectorImpl<VFUFPair> &Pairs, VPlanVector *Plan,
                                      unsigned ForcedVF, const TripCountInfo &TC,
                                      unsigned &SearchKind, unsigned &UFRemark) {
  auto AppendAll = [&](unsigned UF) {
    for (unsigned VF : VFs)
      Pairs.push_back({VF, UF});
  };
  // The search-loop idioms are not recognised yet: every loop reaching
  // selection has one exit.
  SearchKind = 0;
  const bool UFGiven = ForcedUF.has_value();
  // A request of 0 or 1, or one that is negative as a signed number, means no unrolling.
  unsigned U0 = UFGiven && int32_t(*ForcedUF) >= 2 ? *ForcedUF : 1;
  VPLoop *Outer = getOutermostLoop(*Plan);
  unsigned NoUnrollRemark = 0;
  // Three shapes stay at unroll factor 1: loops with an early exit, loops containing other loops,
  // and loops with a tree conflict. The number is passed on only if the user asked for unrolling,
  // since otherwise nothing was refused.
  if ((SearchKind >= 2 && SearchKind <= 5) || Plan->isEarlyExitLoop())
    NoUnrollRemark = 15610;
  else if (Outer && !Outer->getSubLoops().empty())
    NoUnrollRemark = 15611;
  else if (Plan->hasTreeConflict())
    NoUnrollRemark = 15612;
  if (NoUnrollRemark != 0) {
    AppendAll(1);
    if (UFGiven)
      UFRemark = NoUnrollRemark;
    return true;
  }
  unsigned MaxUF = VPlanMaximumUF;
  // The target's own maximum applies when the user set neither an unroll factor nor the option.
  // Without target queries it is 0, which leaves unroll factor 1 alone.
  if (!UFGiven && VPlanMaximumUF.getNumOccurrences() == 0) {
    unsigned TargetMax = 0;
    if (const VPOTargetQueries *Queries = targetQueries()) {
      VPOTargetQueries::VectorUnrollingPreferences Prefs;
      Queries->getVectorUnrollingPreferences(Prefs);
      TargetMax = Prefs.MaxUnrollFactor;
    }
    MaxUF = std::min(MaxUF, TargetMax);
  }
  const uint64_t TC32 = std::min<uint64_t>(TC.TripCount, UINT32_MAX);
  // A forced unroll factor is never above the maximum: the unroller copies
  // the body that many times.
  if (U0 > std::max(1u, unsigned(VPlanMaximumUF))) {
    U0 = std::max(1u, unsigned(VPlanMaximumUF));
    UFRemark = 15609;
  }
  // With a known trip count and a forced vector factor, the unroll factor is lowered until one
  // trip fits. For 20 iterations, factor 8 and unroll factor 4, a trip would take 32, so it
  // becomes 20 / 8 = 2. For 5 iterations it becomes 1.
  if (!TC.IsEstimated && ForcedVF != 0 && U0 >= 2) {
    if (TC.TripCount < uint64_t(U0) * ForcedVF) {
      U0 = TC.TripCount >= ForcedVF ? uint32_t(TC.TripCount) / ForcedVF : 1;
      UFRemark = 15609;
    }
    AppendAll(U0);
    return true;
  }
  if (UFGiven) {
    AppendAll(U0);
  } else if (!EnableUnrollCostModel) {
    AppendAll(1);
    // 64-bit, so doubling past a maximum of 2^31 or more ends the walk.
    for (uint64_t U = 2; U <= MaxUF; U *= 2)
      AppendAll(unsigned(U));
  } else {
    // Plain pairs are listed for all factors, and each vector factor gains at most one unrolled
    // pair. The final choice between them is left to selectVecScenario.
    AppendAll(1);
    for (unsigned VF : VFs) {
      if (VF == 1)
        continue;
      // The cost model's proposal may exceed the limit and is cut to it; a result below 2 adds
      // nothing to the plain pair.
      unsigned U = std::min(getBestUnrollFactorForVF(Plan, VF), MaxUF);
      if (U >= 2)
        Pairs.push_back({VF, U});
    }
  }
  if (ForcedVF != 0) {
    // Drops unrolled pairs that need more iterations than the loop has. Pairs with unroll factor 1
    // stay even then, because a masked main loop may still serve them.
    erase_if(Pairs, [&](const VFUFPair &P) {
      return P.UF != 1 && uint64_t(P.UF) * ForcedVF > TC32;
    });
    if (Pairs.empty()) {
      bailoutWithDebug(OptReportVerbosity::Medium, OptRemarkID::Remark15436, "",
                       AuxRemarkID::Aux12);
      return false;
    }
    // Records why the loop stays scalar but returns true, so that selection continues and settles
    // on factor 1 in the normal way.
    if (ForcedVF == 1) {
      setBailout(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux13);
      return true;
    }
  }
  return true;
}

// Narrows the pairs to a factor suited to a search loop idiom. A forced factor or planner type 0
// leaves them alone, and so does a search kind without a preference. False means the loop is to
// stay scalar, with the remark already set.
bool VPlanner::calcSearchLoopPreferredVF(unsigned &PreferredVF, unsigned SearchKind,
                                         unsigned ForcedVF, uint64_t TC32,
                                         SmallVectorImpl<VFUFPair> &Pairs) {
  if (ForcedVF != 0 || getPlannerType() == 0)
    return true;
  switch (SearchKind) {
  case 1:
    PreferredVF = 1;
    break;
  case 3:
    PreferredVF = 32;
    break;
  case 4:
    // Both decoder queries answer false on the supported targets, so the
    // option's value stands; it is never written during a build.
    PreferredVF = SearchLoopPtrEqVF ? SearchLoopPtrEqVF : unsigned(SearchLoopPtrEqForceVF);
    break;
  default:
    break;
  }
  // A preference without a plan is dropped and set back to 0, so that selectVecScenario does not
  // treat it as a factor it must accept.
  if (PreferredVF == 0 || !VPlans.count(PreferredVF)) {
    PreferredVF = 0;
    return true;
  }
  erase_if(Pairs, [&](const VFUFPair &P) { return P.VF != PreferredVF; });
  // Preferring factor 1 is a decision against vectorising this idiom, and the caller then keeps
  // the scalar scenario.
  if (PreferredVF == 1) {
    AuxRemarkID Aux = !WRLp || WRLp->getIsAutoVec() ? AuxRemarkID::Aux3 : AuxRemarkID::Aux4;
    bailoutWithDebug(OptReportVerbosity::Medium, OptRemarkID::Remark15520, "", Aux);
    return false;
  }
  // One unrolled trip has to fit in the trip count: factor 32 with unroll factor 2 needs at least
  // 64 iterations.
  erase_if(Pairs, [&](const VFUFPair &P) { return uint64_t(PreferredVF) * P.UF > TC32; });
  if (Pairs.empty()) {
    refuse();
    return false;
  }
  return true;
}

// Decides whether the loop is vectorised regardless of cost, and if so makes the cost to beat
// invalid so that the first priced plan is accepted. Forcing comes from the region or from a
// "vec-threshold" of 0.
bool VPlanner::handleForcedVectorization(VPInstructionCost &ScalarLoopCost, unsigned ForcedVF,
                                         unsigned, SmallVectorImpl<VFUFPair> &Pairs) {
  // The region forces it by an "always" clause, or by being written by the user and not derived
  // from a concurrent loop.
  bool ByRegion = WRLp && (WRLp->getHasVectorAlways() ||
                           (!WRLp->getIsAutoVec() && !WRLp->getIsDoConcurrent()));
  if (!ByRegion && VecThreshold != 0)
    return false;
  ScalarLoopCost = VPInstructionCost::getInvalid();
  const bool ByThreshold = !ByRegion;
  if (!ByThreshold && ForcedVF != 1 && !hasVFOneInMetadata())
    erase_if(Pairs, [](const VFUFPair &P) { return P.VF == 1; });
  return true;
}

void VPlanner::selectBestPeelingVariants() {
  DenseMap<VPlanVector *, std::unique_ptr<VPlanPeelingAnalysis>> Analyses;
  for (auto &Entry : VPlans) {
    unsigned VF = Entry.first;
    VPlanVector *P = Entry.second.MainPlan.get();
    if (VF == 1 || !P)
      continue;
    std::unique_ptr<VPlanPeelingVariant> Variant;
    if (VecAlignPragma) {
      Variant = *VecAlignPragma ? std::unique_ptr<VPlanPeelingVariant>(
                                      std::make_unique<VPlanNoPeelingAligned>())
                                : std::unique_ptr<VPlanPeelingVariant>(
                                      std::make_unique<VPlanNoPeelingUnaligned>());
    } else if ((EnableGeneralPeeling || DynAlignEnabled) && P->getVPSE() && P->getVPVT() && DL) {
      std::unique_ptr<VPlanPeelingAnalysis> &PA = Analyses[P];
      // Factors usually share one plan, so its memory references are collected once and reused for
      // the remaining factors.
      if (!PA) {
        PA = std::make_unique<VPlanPeelingAnalysis>(*P->getVPSE(), *P->getVPVT(), *DL);
        PA->collectMemrefs(*P);
      }
      if (EnableGeneralPeelingCostModel) {
        std::unique_ptr<VPlanCostModelInterface> CM = createCostModel(P, VF, 1);
        // The general model needs cost queries, which a cost model may not offer; the simple one
        // needs just the data layout.
        if (VPlanCostQueries *Queries = CM->getCostQueries()) {
          VPlanPeelingCostModelGeneral PCM(*Queries);
          Variant = PA->selectBestPeelingVariant(int(VF), PCM, DynAlignEnabled);
        } else {
          VPlanPeelingCostModelSimple PCM(*DL);
          Variant = PA->selectBestPeelingVariant(int(VF), PCM, DynAlignEnabled);
        }
      } else {
        VPlanPeelingCostModelSimple PCM(*DL);
        Variant = PA->selectBestPeelingVariant(int(VF), PCM, DynAlignEnabled);
      }
    } else {
      Variant = std::make_unique<VPlanNoPeeling>();
    }
    P->setPreferredPeeling(VF, std::move(Variant));
  }
}

// Prices each pair as peel + iterations * loop + outside + remainder, once with the preferred
// peeling and once without, and keeps the cheapest in VecScenario. BestCost starts as the scalar
// loop's cost, or invalid when vectorisation is forced, so an unforced pair has to beat the scalar
// loop. Summary and Recorded describe the pair last accepted. Forced and preferred factors are
// taken even when they are dearer or cannot be priced.
void VPlanner::selectVecScenario(SmallVectorImpl<VFUFPair> &Pairs,
                                 VPInstructionCost ScalarLoopCost, VPInstructionCost BestCost,
                                 bool IsForced, const TripCountInfo &TCInfo, unsigned ForcedVF,
                                 unsigned PreferredVF, VPCostSummary &Summary,
                                 bool &Recorded) {
  const uint64_t TC = TCInfo.TripCount;
  const uint64_t TC32 = std::min<uint64_t>(TC, UINT32_MAX);
  const bool IsEstimated = TCInfo.IsEstimated;
  const bool UseNoSLP = ForcedVF >= 2 || IsForced;
  auto MakeModel = [&](VPlanVector *Plan, unsigned VF, unsigned UF) {
    return UseNoSLP ? createNoSLPCostModel(Plan, VF, UF) : createCostModel(Plan, VF, UF);
  };
  for (const VFUFPair &Pair : Pairs) {
    const unsigned VF = Pair.VF;
    const unsigned UF = Pair.UF;
    const uint64_t Step = uint64_t(VF) * UF;
    if (Step == 0)
      continue;
    // Fewer iterations than one step can run in a masked main loop alone, which is not unrolled
    // and needs a masked plan at this factor.
    if (TC32 < Step && !(EnableMaskedMainLoop && UF == 1 && hasMaskedVPlanForVF(VF)))
      continue;
    // The masked plan is used when not even one full vector fits; with 5 iterations and factor 8
    // three lanes stay idle.
    VPlanVector *Plan = TC < VF ? getMaskedVPlanForVF(VF) : getVPlanForVF(VF);
    if (!Plan)
      continue;
    std::unique_ptr<VPlanCostModelInterface> CM = MakeModel(Plan, VF, UF);
    const VPlanPeelingVariant *V = nullptr;
    VPLoop *Outer = getOutermostLoop(*Plan);
    // Peeling shifts the start of the main loop, which is supported for a normalised induction. An
    // unknown answer counts as no.
    std::optional<bool> Normalized = Outer ? Outer->hasNormalizedInduction() : std::nullopt;
    if (!Normalized || !*Normalized)
      V = &VPlanNoPeeling::LoopObject;
    else
      V = Plan->getPreferredPeeling(VF);
    const bool NoPeel = !V || (V->getKind() != StaticPeeling && V->getKind() != DynamicPeeling);
    auto [LoopCost, Outside] = CM->getCost(false, V, nullptr);
    if (!LoopCost.isValid() || !Outside.isValid()) {
      // A factor the user or an idiom asked for is used without a price: no peel is planned, and a
      // scalar loop takes the iterations that are left. Other pairs are merely skipped.
      if (VF == ForcedVF || VF == PreferredVF) {
        VecScenario.Peel = {AuxLoopDescr::None, 0};
        VecScenario.Remainders.clear();
        VecScenario.MinPeelTC = 0;
        VecScenario.MaskedRemTCThreshold = 0;
        if (TC < VF) {
          VecScenario.Main = {AuxLoopDescr::Masked, VF};
          VecScenario.MainUF = 1;
        } else {
          VecScenario.Main = {AuxLoopDescr::NonMasked, VF};
          VecScenario.MainUF = UF;
          // The unrolled loop runs VF * UF iterations a trip: the rest is
          // left to the remainder.
          if (IsEstimated || TC32 % Step != 0)
            VecScenario.addScalarRemainder();
        }
      }
      continue;
    }
    PeelEvaluator PE(*this, ScalarCost, VF, V);
    PE.calculateBestVariant();
    const VPInstructionCost PeelCost = PE.getLoopCost();
    const uint64_t PeelCount = PE.getPeelCount();
    const bool IsDynamicPeel = V && V->getKind() == DynamicPeeling;
    // A peel count above the trip count leaves no vector iteration.
    uint64_t VecIters;
    // With 100 iterations, 3 of them peeled and a step of 32 this gives 97 / 32 = 3. When nothing
    // is peeled and the loop is shorter than a step, the masked loop still runs once.
    if (TC32 >= PeelCount && TC32 - PeelCount >= Step)
      VecIters = (TC32 - PeelCount) / Step;
    else
      VecIters = PeelCount == 0 ? 1 : 0;
    // The sum leaves out the remainder. If it is already above the scalar cost, pricing the
    // remainder can be saved. Forced loops are not cut short here, because they have to end up
    // with a choice.
    if (SkipUnnecessaryRemEval && !UseNoSLP) {
      VPInstructionCost Partial =
          applyVecThreshold(PeelCost + LoopCost * VPInstructionCost(VecIters) + Outside);
      if (Partial.isValid() && ScalarLoopCost < Partial)
        continue;
    }
    // The remainder depends on how many iterations the peel takes away, so it is evaluated
    // separately for the two variants.
    RemainderEvaluator REPeel(*this, ScalarCost, TC, IsEstimated, PeelCount, IsDynamicPeel, VF,
                              UF);
    VPInstructionCost TotalWithPeel =
        PeelCost + LoopCost * VPInstructionCost(VecIters) + Outside + REPeel.getLoopCost();
    std::optional<RemainderEvaluator> RENoPeelStore;
    VPInstructionCost LoopCost2 = LoopCost, Outside2 = Outside, TotalNoPeel = TotalWithPeel;
    // A real peel is compared with the same pair without one, which takes a new model, since the
    // loop body may cost more with unaligned accesses. If no peel is involved, both totals are the
    // same and this is skipped.
    if (!NoPeel) {
      RENoPeelStore.emplace(*this, ScalarCost, TC, IsEstimated, 0, false, VF, UF);
      std::unique_ptr<VPlanCostModelInterface> CM2 = MakeModel(Plan, VF, UF);
      std::tie(LoopCost2, Outside2) = CM2->getCost(false, nullptr, nullptr);
      if (LoopCost2.isUnknown() || Outside2.isUnknown())
        continue;
      uint64_t VecIters2 = TC < Step ? 1 : TC32 / Step;
      TotalNoPeel = LoopCost2 * VPInstructionCost(VecIters2) + Outside2 +
                    RENoPeelStore->getLoopCost();
    }
    const RemainderEvaluator &RENoPeel = RENoPeelStore ? *RENoPeelStore : REPeel;
    TotalWithPeel = applyVecThreshold(TotalWithPeel);
    TotalNoPeel = applyVecThreshold(TotalNoPeel);
    // Positive when the vector version is cheaper than the scalar loop; both may be negative for a
    // forced loop.
    VPInstructionCost GainWithPeel = ScalarLoopCost - TotalWithPeel;
    VPInstructionCost GainNoPeel = ScalarLoopCost - TotalNoPeel;
    PeelDecision D;
    // A peel that does not make the loop body cheaper only adds cost, so the full decision is
    // skipped.
    if (NoPeel || LoopCost2 < LoopCost) {
      D.Reason = "Peeling is disabled";
    } else {
      D = makePeelDecision(PE, GainWithPeel, GainNoPeel, ScalarLoopCost, TC32, IsDynamicPeel,
                           IsEstimated);
    }
    // The figures of the chosen variant; divisions by a zero cost are
    // invalid and then not reported.
    VPInstructionCost Gain = D.ShouldPeel ? GainWithPeel : GainNoPeel;
    // Scalar cost per iteration divided by vector cost per iteration. With a scalar cost of 10 and
    // a gain of 600 over 100 iterations this is 10 / (10 - 6) = 2.5.
    VPInstructionCost Speedup =
        ScalarCost / (ScalarCost - Gain / VPInstructionCost(TC32));
    // Cost per scalar iteration of the vector loop: a loop cost of 16 at factor 4 and unroll
    // factor 2 gives 2.
    VPInstructionCost VectorIterCost =
        (D.ShouldPeel ? LoopCost : LoopCost2) / VPInstructionCost(Step);
    VPInstructionCost SelectedOutside = D.ShouldPeel ? Outside : Outside2;
    uint64_t MinTC = 0;
    if (D.IsDynamic && D.ShouldPeel && IsEstimated && !NontemporalPragma && V &&
        V->shouldCalcMinProfitablePeelTC()) {
      MinTC = calcMinProfitablePeelTC(PE.getLoopCost(), LoopCost, LoopCost2,
                                      Outside + REPeel.getLoopCost(),
                                      Outside2 + RENoPeel.getLoopCost(), PE.getPeelCount(), VF,
                                      UF);
      if (OptimizeProfitablePeelCheck && MinTC != 0) {
        // If the loop can never reach the minimum, the peel is dropped. If it always exceeds it,
        // the run-time check is dropped and the peel stays.
        if (MinTC > TCInfo.MaxTripCount && TCInfo.MaxTripCount != 0)
          D.ShouldPeel = false;
        else if (MinTC < TCInfo.MinTripCount)
          MinTC = 0;
      }
    }
    if (!D.ShouldPeel) {
      // Clears the evaluator's choice so that updateVecScenario records no peel loop.
      PE.reset();
      TotalWithPeel = TotalNoPeel;
    }
    VPInstructionCost Total = TotalWithPeel;
    // A masked main loop for a short trip count has to earn a minimum gain. The invalid total
    // makes the pair lose without a special case further down.
    if (TC < VF && MaskedMainCostThreshold != 0 && ForcedVF <= 1 &&
        Gain < ScalarLoopCost * VPInstructionCost(float(unsigned(MaskedMainCostThreshold))) /
                   VPInstructionCost(100.0f))
      Total = VPInstructionCost::getInvalid();
    // An invalid total skips the pair without ending the walk.
    if (Total.isInvalid())
      continue;
    bool Accept = false;
    if (Total.isUnknown())
      Accept = BestCost.isInvalid();
    else
      Accept = !BestCost.isValid() || Total < BestCost ||
               (costEquals(Total, BestCost) && VecIters == 1);
    // Overrides the comparison for a requested factor, so it replaces the best pair even at a
    // higher cost.
    if (!Accept && (VF == ForcedVF || VF == PreferredVF))
      Accept = true;
    if (Accept) {
      VPPeelSummary PeelSummary{D.Reason,     D.Note,     D.ShouldPeel,
                                D.IsDynamic ? "dynamic" : "static", GainWithPeel, GainNoPeel};
      Summary = VPCostSummary(ScalarCost, VectorIterCost, Speedup, SelectedOutside,
                              std::move(PeelSummary));
      Recorded = true;
      BestCost = Total;
      updateVecScenario(PE, D.ShouldPeel ? REPeel : RENoPeel, VF, UF, isa<VPlanMasked>(Plan));
      // The minimum applies to a peel loop; without one it would have nothing to guard.
      VecScenario.MinPeelTC = VecScenario.hasPeel() ? MinTC : 0;
    }
    // The masked loop already covers all iterations at this factor, and wider ones would leave
    // more lanes idle.
    if (TC < VF)
      break;
  }
  // Vectorisation was forced, but no pair was accepted. The first pair's factor is used without
  // peel or unrolling, so that the request is still met.
  if (VecScenario.Main.VF == 1 && IsForced && !Pairs.empty()) {
    const unsigned VF0 = Pairs.front().VF;
    VecScenario.Peel = {AuxLoopDescr::None, 0};
    VecScenario.Remainders.clear();
    VecScenario.MinPeelTC = 0;
    VecScenario.MaskedRemTCThreshold = 0;
    VecScenario.MainUF = 1;
    if (IsEstimated) {
      VecScenario.Main = {AuxLoopDescr::NonMasked, VF0};
      VecScenario.addScalarRemainder();
    } else if (TC < VF0 && EnableMaskedMainLoop && hasMaskedVPlanForVF(VF0)) {
      VecScenario.Main = {AuxLoopDescr::Masked, VF0};
    } else {
      VecScenario.Main = {AuxLoopDescr::NonMasked, VF0};
      // With factor 8, 20 iterations leave 4 for a scalar remainder and 24 leave none. The test
      // against 0 protects the modulo.
      if (VF0 != 0 && TC32 % VF0 != 0)
        VecScenario.addScalarRemainder();
    }
  }
  // An estimated count may be wrong, so iterations can be left over whatever the evaluator found.
  // A masked main loop handles them itself.
  if (IsEstimated && VecScenario.Remainders.empty() && !VecScenario.isMainMasked())
    VecScenario.addScalarRemainder();
}

// Copies the evaluators' results for an accepted pair into the scenario. All fields are rewritten,
// since an earlier pair may have left a peel or remainders behind, with one exception: the caller
// sets MinPeelTC when a peel is present.
void VPlanner::updateVecScenario(const PeelEvaluator &PE, const RemainderEvaluator &RE,
                                 unsigned VF, unsigned UF, bool IsMasked) {
  switch (PE.getBestKind()) {
  case PeelEvaluator::None:
    VecScenario.Peel = {AuxLoopDescr::None, 0};
    VecScenario.MinPeelTC = 0;
    break;
  case PeelEvaluator::Scalar:
    VecScenario.Peel = {AuxLoopDescr::Scalar, 1};
    break;
  case PeelEvaluator::MaskedVector:
    VecScenario.Peel = {AuxLoopDescr::Masked, VF};
    break;
  }
  VecScenario.Remainders.clear();
  VecScenario.MaskedRemTCThreshold = 0;
  switch (RE.getBestKind()) {
  case RemainderEvaluator::None:
    break;
  case RemainderEvaluator::Scalar:
    VecScenario.addScalarRemainder();
    break;
  // The order of the two entries is the order in which they run: a narrower vector loop first,
  // then a scalar loop for what it leaves.
  case RemainderEvaluator::VectorScalar:
    VecScenario.Remainders.push_back({AuxLoopDescr::NonMasked, RE.getRemainderVF()});
    VecScenario.addScalarRemainder();
    break;
  case RemainderEvaluator::MaskedVector: {
    VecScenario.Remainders.push_back({AuxLoopDescr::Masked, VF});
    std::optional<bool> Pragma = getVecRemainderPragma();
    if (EnableMaskedRemTCRuntimeCheck && !(Pragma && *Pragma) &&
        RE.getMaskedRemMinTC() >= MaskedRemTCThreshold) {
      VecScenario.addScalarRemainder();
      VecScenario.MaskedRemTCThreshold = RE.getMaskedRemMinTC();
    }
    break;
  }
  }
  VecScenario.Main = {IsMasked ? AuxLoopDescr::Masked : AuxLoopDescr::NonMasked, VF};
  // A masked main loop is not unrolled, whatever the pair said.
  VecScenario.MainUF = IsMasked ? 1 : UF;
}

// Weighs the gains with and without peeling and gives the reason for the report. The more certain
// the trip count is, the plainer the comparison; estimates favour peeling by a tolerance. Where no
// comparison is made, ShouldPeel keeps its initial value.
PeelDecision VPlanner::makePeelDecision(const PeelEvaluator &PE, VPInstructionCost GainWithPeel,
                                        VPInstructionCost GainNoPeel,
                                        VPInstructionCost ScalarLoopCost, uint64_t TC,
                                        bool IsDynamicPeel, bool IsEstimated) {
  PeelDecision D;
  D.IsDynamic = IsDynamicPeel;
  if (PE.getBestKind() == PeelEvaluator::None) {
    D.Reason = "No peeling variants selected.";
    return D;
  }
  if (!IsEstimated) {
    // Applies to known counts: with so few iterations, the peel would take too large a part of the
    // loop.
    if (TC < MinPeelTC) {
      D.Reason = "Loop trip count is too low.";
      return D;
    }
    // Both numbers are known at compile time, so the gains are exact and compared without
    // tolerance. A dynamic peel with a known count goes on to the tests below.
    if (!IsDynamicPeel) {
      D.Reason = "Trip count is known; peel is static.";
      D.ShouldPeel = GainNoPeel < GainWithPeel;
      return D;
    }
  }
  const VPInstructionCost Zero = 0;
  // The tolerance is a share of the scalar loop cost. At 2 percent and a scalar cost of 1000,
  // peeling wins as long as its gain is less than 20 behind.
  if (TC != TripCountInfo::getDefaultTripCount()) {
    D.Reason = "Trip count != default trip count";
    D.ShouldPeel = GainNoPeel < GainWithPeel + ScalarLoopCost *
                                                   VPInstructionCost(unsigned(
                                                       FavorAlignedToleranceNonDefaultTC)) /
                                                   VPInstructionCost(100);
  } else if (Zero < GainWithPeel && Zero < GainNoPeel) {
    D.Reason = "Trip count == default trip count; aligned/unaligned gains are both positive.";
    // With the default of 100 the factor is 2, so a peeled gain of 60 beats an unpeeled gain of
    // 100. The trip count is a mere guess here, and aligned accesses are given the advantage.
    float Factor = 1.0f + float(unsigned(FavorAlignedDefaultTC)) / 100.0f;
    D.ShouldPeel = GainNoPeel < GainWithPeel * VPInstructionCost(Factor);
  } else {
    // A negative gain would turn the factor above into a penalty, so no comparison is attempted.
    D.Reason = "Trip count == default trip count; one of aligned/unaligned gains is negative.";
  }
  return D;
}

// Finds the trip count T at which peeling breaks even by setting both totals equal: D + (T -
// PeelCount) / S * LoopCostPeel = T / S * LoopCostNoPeel, where D is the additional fixed cost of
// peeling. Solved for T this is (S * D - PeelCount * LoopCostPeel) / (LoopCostNoPeel -
// LoopCostPeel). The result 0 means that no run-time check is needed.
uint64_t VPlanner::calcMinProfitablePeelTC(VPInstructionCost PeelCost,
                                           VPInstructionCost LoopCostPeel,
                                           VPInstructionCost LoopCostNoPeel,
                                           VPInstructionCost OutsidePeel,
                                           VPInstructionCost OutsideNoPeel, uint64_t PeelCount,
                                           unsigned VF, unsigned UF) {
  const uint64_t S = uint64_t(uint32_t(VF * UF));
  float D = PeelCost.getFloatValue() + OutsidePeel.getFloatValue() -
            OutsideNoPeel.getFloatValue();
  // Without additional fixed cost, peeling pays from the start. The negated form also catches a
  // NaN, here and in the tests that follow.
  if (!(D > 0))
    return 0;
  // With S = 8, D = 10, PeelCount = 3 and LoopCostPeel = 8 this is 80 - 24 = 56. If the loop costs
  // 12 without peeling, the difference is 4 and the result 14.
  float N = float(S) * D - float(PeelCount) * LoopCostPeel.getFloatValue();
  if (!(N > 0))
    return 0;
  float Diff = LoopCostNoPeel.getFloatValue() - LoopCostPeel.getFloatValue();
  if (!(Diff > 0))
    return 0;
  float T = N / Diff;
  if (!(T > 0))
    return 0;
  // Counts beyond 64 bits saturate.
  uint64_t TC = T >= 18446744073709551615.0f ? UINT64_MAX : uint64_t(T);
  // A break-even point within a single step would hardly ever be decisive, so no check is
  // requested.
  if (TC <= S)
    return 0;
  // Keeps a tiny difference in loop cost from producing an enormous threshold: with S = 8 and the
  // default multiplier the limit is 1200.
  return std::min<uint64_t>(TC, S * uint64_t(MaxProfitableDynPeelMultiplier));
}

// Adds the figures of the accepted pair to the loop's statistics in the best plan. It has to run
// after the scenario is final, because getBestVPlan depends on it, and it does nothing when there
// is no plan or loop.
void VPlanner::recordCostSummaryForOptReport(const VPCostSummary &Summary,
                                             const TripCountInfo &TC) {
  VPlanVector *Best = getBestVPlan();
  VPLoop *L = Best ? getOutermostLoop(*Best) : nullptr;
  if (!L)
    return;
  OptReportStatsTracker &Stats = Best->getOptRptStatsForLoop(L);
  // Costs are printed with six decimals. An invalid one, such as a ratio with divisor 0, produces
  // no remark instead of a misleading number.
  auto Add = [&](OptRemarkID ID, const VPInstructionCost &C) {
    if (!C.isValid())
      return;
    std::string Text;
    raw_string_ostream OS(Text);
    OS << format("%.6f", double(C.getFloatValue()));
    OS.flush();
    Stats.CostSummaryRemarks.emplace_back(Context, ID, OptReportVerbosity::Medium, Text);
  };
  Add(OptRemarkID::Remark15476, Summary.ScalarIterCost);
  Add(OptRemarkID::Remark15477, Summary.VectorIterCost);
  Add(OptRemarkID::Remark15478, Summary.Speedup);
  Add(OptRemarkID::Remark15309, Summary.NormalizedOverhead);
  // The trip count is reported when it is known; an estimate would look like a fact.
  if (!TC.IsEstimated)
    Stats.CostSummaryRemarks.emplace_back(Context, OptRemarkID::Remark15570,
                                          OptReportVerbosity::Medium,
                                          std::to_string(TC.TripCount));
}
