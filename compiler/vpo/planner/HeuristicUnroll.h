#ifndef ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H
#define ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H

// The plan-scope heuristic that prices the saving of unrolling: one loop
// control per unrolled trip, and reduction chains split into partial sums
// running side by side.

#include "planner/CostModelHeuristics.h"

namespace llvm {
class raw_ostream;
namespace vpo {

class VPlanTTICostModel;
class VPlanVector;

namespace VPlanCostModelHeuristics {

/// The "vplan-cm-unroll" option: unrolled partial sums are priced (and
/// hold UF registers each).
bool isUnrollHeuristicEnabled();

class HeuristicUnroll : public HeuristicBase {
public:
  explicit HeuristicUnroll(VPlanTTICostModel &Model) : HeuristicBase(Model, "Unroll") {}
  /// Lowers `Cost` (the loop body's cost) by the expected saving at the
  /// model's unroll factor; `TTICost` and `RefCost` are left alone.
  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS) const;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICUNROLL_H
