//===- HeuristicGatherScatter.h - Penalty of gather-heavy loops -*- C++ -*-===//
//
// Raises the loop cost of a plan whose gathers and scatters make up too
// large a share of the loop (the target's prices of them are optimistic),
// and, for small loops whose single reduction chain reads through a
// gather, replaces the loop cost by the chain's latency.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICGATHERSCATTER_H
#define ZEMYX_VPO_PLANNER_HEURISTICGATHERSCATTER_H

#include "planner/CostModelHeuristics.h"

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPInstruction;

namespace VPlanCostModelHeuristics {

class HeuristicGatherScatter : public HeuristicBase {
public:
  struct Costs {
    /// Emulated gathers and scatters of 16-bit integers.
    VPInstructionCost SWGatherScatterI16 = VPInstructionCost(0);
    /// Every other gather and scatter.
    VPInstructionCost GatherScatter = VPInstructionCost(0);
    /// Over the other accesses: cost at their own alignment minus cost at
    /// the alignment the model assumes.
    VPInstructionCost AlignmentDelta = VPInstructionCost(0);
    /// A plain load on the model's single reduction chain is a gather.
    bool ReductionChainGather = false;

    Costs operator+(const Costs &Other) const;
  };

  explicit HeuristicGatherScatter(VPlanTTICostModel &Model)
      : HeuristicBase(Model, "Gather/Scatter") {}

  Costs operator()(const VPInstruction *I) const;
  /// Both sums are zero at VF 1.
  Costs operator()(const VPBasicBlock *BB) const;
  Costs operator()(const VPlanVector *Plan) const;

  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS) const;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICGATHERSCATTER_H
