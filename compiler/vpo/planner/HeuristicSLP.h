//===- HeuristicSLP.h - Loops better left to straight-line code -*- C++ -*-===//
//
// A loop whose body stores neighbouring elements computed from neighbouring
// loads (or sums a few reductions of one shape) is better vectorised inside
// each iteration than across iterations: such a vector plan is priced as
// VF scalar iterations. In the scalar model of a plan from the loop
// optimiser's IR, the scalar cost is also lowered by the expected gain of
// vectorising each block straight-line.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICSLP_H
#define ZEMYX_VPO_PLANNER_HEURISTICSLP_H

#include "planner/CostModelHeuristics.h"

#include "llvm/ADT/SmallVector.h"

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPInstruction;
class VPLoadStoreInst;

namespace VPlanCostModelHeuristics {

class HeuristicSLP : public HeuristicBase {
public:
  using AccessList = SmallVector<const VPLoadStoreInst *, 16>;

  explicit HeuristicSLP(VPlanTTICostModel &Model) : HeuristicBase(Model, "SLP breaking") {}

  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS) const;

  /// Some window of 16 accesses of `Refs` holds `Width` adjacent accesses
  /// of one size.
  bool ProcessSLPMemrefs(const AccessList &Refs, unsigned Width) const;
  /// Searches one window; consumes `Refs`.
  bool findSLPPattern(AccessList &Refs, unsigned Width) const;
  /// The reduction sums x + l1 * uitofp(l2) of doubles, l1 read backwards
  /// with unit stride and l2 a member of a qualifying strided group.
  bool checkForSLPRedn(const VPInstruction *Final, const VPBasicBlock *Header) const;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICSLP_H
