//===- ZemyxInlineParams.cpp - Inline parameters and master options -------===//

#include "ZemyxInlineParams.h"

#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Holds the command-line options of the inlining rules and turns them into parameters. The options
// are static to the file, so other code reads them through small getters that return the value
// current at the time of the call. Both getZemyxInlineParams overloads take LLVM's parameters and
// pass them through withSizeThreshold. An inliner's parameters go through extendInlineParams,
// which wraps them unchanged and fills our own fields from its arguments and the options.
static cl::opt<bool> InlineForKelto("inline-for-kelto", cl::init(true), cl::Hidden,
                                    cl::desc("Kelto customization of inlining"));
static cl::opt<bool> ZemyxInlineAdvisor("zemyx-inline-advisor", cl::init(true), cl::Hidden,
                                        cl::desc("Decide inlining with the system's advisor"));
static cl::opt<bool> PreLTOInlineCost("pre-lto-inline-cost", cl::init(false), cl::Hidden,
                                      cl::desc("Enable pre-LTO inline cost"));
static cl::opt<bool> LTOInlineCost("lto-inline-cost", cl::init(false), cl::Hidden,
                                   cl::desc("Enable LTO inline cost"));
static cl::opt<bool> DTransInlineHeuristics(
    "dtrans-inline-heuristics", cl::init(false), cl::Hidden,
    cl::desc("inlining heuristics controlled by the data-layout transformation level"));
static cl::opt<bool> SYCLOptimizationModeOption("sycl-optimization-mode", cl::init(false),
                                                cl::Hidden,
                                                cl::desc("Enable SYCL Optimization Mode"));
static cl::opt<bool> InlineReasonDetails("inline-reason-details", cl::init(false), cl::Hidden,
                                         cl::desc("Inline Reason Details"));
static cl::opt<unsigned> ForcedInlineOptLevel("forced-inline-opt-level", cl::init(0),
                                              cl::ReallyHidden,
                                              cl::desc("Forced inlining opt level"));
static cl::opt<unsigned> NewShortRecursiveFuncExtraCost(
    "inline-new-short-recursive-func-extra-cost", cl::init(225), cl::ReallyHidden,
    cl::desc("Extra cost added for inlining that may create uninlinable recursive functions. 0 "
             "means no extra cost would be applied."));
// Works with the per-instruction cost option below: at the defaults, 45 instructions cost 45 * 5 =
// 225, exactly this threshold.
static cl::opt<unsigned> InlinabilityPredictionThreshold(
    "inline-inlinability-prediction-threshold", cl::init(225), cl::ReallyHidden,
    cl::desc("Threshold used for predict whether a function would be inlined during inlining "
             "decision of another function."));
static cl::opt<unsigned> InlinabilityPredictionInstrCost(
    "inline-inlinablility-prediction-instr-cost", cl::init(5), cl::ReallyHidden,
    cl::desc("Cost of a single instruction for computing cost of a function to predict whether "
             "it would be inlined during inlining decision of another function."));
static cl::opt<bool> SYCLHost("sycl-host", cl::init(false), cl::Hidden,
                              cl::desc("Indicates this is a SYCL host compilation"));
// LLVM 22 has no option for the optimise-for-size threshold.
static cl::opt<int> InlineOptSizeThreshold(
    "inlineoptsize-threshold", cl::init(InlineConstants::OptSizeThreshold), cl::Hidden,
    cl::desc("Threshold for inlining functions with -Os"));
// Has no getter; it leaves the file through extendInlineParams, which copies it into
// DoubleCallSiteHintThreshold.
static cl::opt<int> DoubleCallSiteInlineHintThreshold(
    "double-callsite-inlinehint-threshold", cl::init(675), cl::Hidden,
    cl::desc("Threshold for inlining double callsite fxns with inline hint"));

bool llvm::isInlineForKeltoOn() { return InlineForKelto; }
bool llvm::isZemyxInlineAdvisorOn() { return ZemyxInlineAdvisor; }
bool llvm::isDTransInlineHeuristicsOn() { return DTransInlineHeuristics; }
bool llvm::isSYCLHost() { return SYCLHost; }
int llvm::getInlineOptSizeThreshold() { return InlineOptSizeThreshold; }
unsigned llvm::getForcedInlineOptLevel() { return ForcedInlineOptLevel; }
unsigned llvm::getNewShortRecursiveFuncExtraCost() { return NewShortRecursiveFuncExtraCost; }
unsigned llvm::getInlinabilityPredictionThreshold() { return InlinabilityPredictionThreshold; }
unsigned llvm::getInlinabilityPredictionInstrCost() { return InlinabilityPredictionInstrCost; }

// Replaces the -Os threshold when LLVM has set one and leaves it empty otherwise, so an explicit
// "inline-threshold" keeps its effect. With "inline-for-kelto" off, LLVM's constant is written and
// "inlineoptsize-threshold" is ignored here. At the default settings both branches give the same
// number. The other thresholds pass through as they came.
static InlineParams withSizeThreshold(InlineParams Params) {
  // LLVM sets the size thresholds only when "inline-threshold" is not given.
  if (Params.OptSizeThreshold)
    Params.OptSizeThreshold =
        InlineForKelto ? int(InlineOptSizeThreshold) : InlineConstants::OptSizeThreshold;
  return Params;
}

InlineParams llvm::getZemyxInlineParams() { return withSizeThreshold(getInlineParams()); }

InlineParams llvm::getZemyxInlineParams(unsigned OptLevel, unsigned SizeOptLevel) {
  return withSizeThreshold(getInlineParams(OptLevel, SizeOptLevel));
}

// Each boolean argument is joined with its option by OR, so an option can switch a mode on but
// cannot switch off what the caller asked for. Every optional field gets a value here: with
// default arguments and options both LTO flags are false, InlineOptLevel is 2 and
// DoubleCallSiteHintThreshold is 675.
ZemyxInlineParams llvm::extendInlineParams(const InlineParams &Params, bool PrepareForLTO,
                                           bool LinkForLTO, unsigned OptLevel,
                                           bool SYCLOptimizationMode) {
  ZemyxInlineParams Result;
  Result.Base = Params;
  // Giving "pre-lto-inline-cost" makes isPreLTO() true in any build, and the refusal hook then
  // applies its pre-link tests.
  Result.PrepareForLTO = PrepareForLTO || PreLTOInlineCost;
  Result.LinkForLTO = LinkForLTO || LTOInlineCost;
  Result.InlineOptLevel = OptLevel;
  Result.SYCLOptimizationMode = SYCLOptimizationMode || SYCLOptimizationModeOption;
  Result.DoubleCallSiteHintThreshold = int(DoubleCallSiteInlineHintThreshold);
  (void)InlineReasonDetails;
  return Result;
}
