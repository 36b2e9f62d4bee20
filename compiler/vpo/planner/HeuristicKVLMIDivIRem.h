//===- HeuristicKVLMIDivIRem.h - Price cap of vector division ---*- C++ -*-===//
//
// Vector integer division and remainder of 32- and 64-bit elements are
// done by short-vector library routines, whose cost is a fixed multiple of
// the scalar operation's: the target's price is capped by that estimate.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICKVLMIDIVIREM_H
#define ZEMYX_VPO_PLANNER_HEURISTICKVLMIDIVIREM_H

#include "planner/CostModelHeuristics.h"

namespace llvm {
namespace vpo {

class VPInstruction;

namespace VPlanCostModelHeuristics {

class HeuristicKVLMIDivIRem : public HeuristicBase {
public:
  explicit HeuristicKVLMIDivIRem(VPlanTTICostModel &Model) : HeuristicBase(Model, "IDiv/IRem") {}
  /// Sets `Cost` to the smaller of `TTICost` and the library estimate.
  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPInstruction *I, raw_ostream *OS) const;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICKVLMIDIVIREM_H
