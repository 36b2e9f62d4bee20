//===- ZemyxInlineParams.h - Inline parameters and master options -*- C++ -*-===//
//
// The inline parameters of our inliners and the fields LLVM's InlineParams
// lacks, kept beside it, with the master options of the inlining rules.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEPARAMS_H
#define ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEPARAMS_H

#include "llvm/Analysis/InlineCost.h"

#include <optional>

namespace llvm {

/// LLVM's parameters plus our own fields.
struct ZemyxInlineParams {
  InlineParams Base;
  std::optional<bool> PrepareForLTO;
  std::optional<bool> LinkForLTO;
  std::optional<unsigned> InlineOptLevel;
  std::optional<bool> SYCLOptimizationMode;
  /// For hinted link-once-ODR callees called from exactly two call sites.
  std::optional<int> DoubleCallSiteHintThreshold;

  bool isPreLTO() const { return PrepareForLTO.value_or(false); }
  bool isLTO() const { return LinkForLTO.value_or(false); }
};

/// LLVM's `getInlineParams()` with our size threshold.
InlineParams getZemyxInlineParams();
/// LLVM's `getInlineParams(OptLevel, SizeOptLevel)` with our size threshold.
InlineParams getZemyxInlineParams(unsigned OptLevel, unsigned SizeOptLevel);
/// Our fields around the parameters an inliner gave, filled from the
/// options and the flags of the build.
ZemyxInlineParams extendInlineParams(const InlineParams &Params, bool PrepareForLTO = false,
                                     bool LinkForLTO = false, unsigned OptLevel = 2,
                                     bool SYCLOptimizationMode = false);

/// "inline-for-kelto": the system's rules decide with LLVM's analysis.
bool isInlineForKeltoOn();
/// "zemyx-inline-advisor": our advisor answers the inliners.
bool isZemyxInlineAdvisorOn();
/// "dtrans-inline-heuristics".
bool isDTransInlineHeuristicsOn();
/// "sycl-host".
bool isSYCLHost();
/// "inlineoptsize-threshold".
int getInlineOptSizeThreshold();
/// "forced-inline-opt-level".
unsigned getForcedInlineOptLevel();
/// "inline-new-short-recursive-func-extra-cost".
unsigned getNewShortRecursiveFuncExtraCost();
/// "inline-inlinability-prediction-threshold".
unsigned getInlinabilityPredictionThreshold();
/// "inline-inlinablility-prediction-instr-cost".
unsigned getInlinabilityPredictionInstrCost();

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEPARAMS_H
