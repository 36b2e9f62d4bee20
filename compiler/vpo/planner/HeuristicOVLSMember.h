//===- HeuristicOVLSMember.h - Members of profitable groups -----*- C++ -*-===//
//
// Prices the members of a profitable strided-access group as the one wide
// access that serves them: the group's leading member carries the group's
// cost, the other members cost nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICOVLSMEMBER_H
#define ZEMYX_VPO_PLANNER_HEURISTICOVLSMEMBER_H

#include "planner/CostModelHeuristics.h"

#include "llvm/ADT/DenseMap.h"

namespace OptVLS {
class OVLSGroup;
} // namespace OptVLS

namespace llvm {
namespace vpo {

class VPInstruction;

namespace VPlanCostModelHeuristics {

class HeuristicOVLSMember : public HeuristicBase {
public:
  explicit HeuristicOVLSMember(VPlanTTICostModel &Model) : HeuristicBase(Model, "OVLS") {}

  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPInstruction *I, raw_ostream *OS);

private:
  /// The cost of each group asked about; invalid for an unprofitable one.
  /// A model prices one plan at one factor, so entries never go stale.
  DenseMap<const OptVLS::OVLSGroup *, VPInstructionCost> GroupCosts;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICOVLSMEMBER_H
