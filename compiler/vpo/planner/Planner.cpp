//===- Planner.cpp - Per-loop planner of the explicit vectoriser ----------===//

#include "planner/Planner.h"

#include "llvm/Support/CommandLine.h"

#include <algorithm>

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
