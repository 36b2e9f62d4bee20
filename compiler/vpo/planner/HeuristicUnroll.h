#ifndef ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H
#define ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H

// The plan-scope heuristic that prices the saving of unrolling: one loop
// control per unrolled trip, and reduction chains split into partial sums
// running side by side.

#include "Vectorizer/Analysis/VPInstructionCost.h"

namespace llvm {
class raw_ostream;
namespace vpo {

class VPlanTTICostModel;
class VPlanVector;

namespace VPlanCostModelHeuristics {

class HeuristicUnroll {
public:
  explicit HeuristicUnroll(VPlanTTICostModel &Model) : Model(Model) {}
  /// Lowers `Cost` (the loop body's cost) by the expected saving at the
  /// model's unroll factor; `TTICost` and `RefCost` are left alone.
  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS) const;

private:
  VPlanTTICostModel &Model;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H
