//===- VPlanNoCostInstAnalysis.h - Instructions that emit no code -*- C++ -*-===//
//
// Plan instructions that produce no code of their own in the vector loop:
// the expression trees that only feed assumptions, and, in a masked-mode
// plan, the additions and subtractions of the loop's lower bound from
// before vectorisation. Found once per plan; the cost model leaves them out.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANNOCOSTINSTANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANNOCOSTINSTANALYSIS_H

#include "llvm/ADT/DenseMap.h"

#include <optional>

namespace llvm {
namespace vpo {

class VPInstruction;
class VPlanAssumptionCache;
class VPlanMasked;
class VPlanVector;

class VPlanNoCostInstAnalysis {
public:
  enum Scenario : unsigned {
    /// The instruction only feeds assumptions.
    Assumption = 1,
    /// An Add or Sub of the lower bound from before vectorisation, in a
    /// masked-mode plan.
    MaskedModeNormalization = 2,
  };

  void analyze(const VPlanVector &Plan);
  void analyzeAssumptions(const VPlanAssumptionCache *AC);
  void analyzeMaskedModeNormalizationInstructions(const VPlanMasked &Plan);
  /// Keeps the first scenario recorded for `I`.
  void setScenario(const VPInstruction *I, Scenario S) { Scenarios.try_emplace(I, S); }

  /// The reason `I` costs nothing, or none when it costs.
  std::optional<Scenario> getScenario(const VPInstruction *I) const;

private:
  DenseMap<const VPInstruction *, Scenario> Scenarios;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANNOCOSTINSTANALYSIS_H
