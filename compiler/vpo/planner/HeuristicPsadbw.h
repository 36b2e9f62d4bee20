//===- HeuristicPsadbw.h - Sums of absolute byte differences ----*- C++ -*-===//
//
// A scalar loop summing absolute differences of bytes is done by the
// target's packed sum-of-absolute-differences instruction once the scalar
// code is optimised, so the scalar baseline that vector plans are compared
// with gets cheaper. Patterns are searched only in the model of VF 1;
// models of other factors are never changed.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICPSADBW_H
#define ZEMYX_VPO_PLANNER_HEURISTICPSADBW_H

#include "planner/CostModelHeuristics.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"

namespace llvm {
namespace vpo {

class VPInstruction;
class VPPHINode;

namespace VPlanCostModelHeuristics {

class HeuristicPsadbw : public HeuristicBase {
public:
  using PatternSet = SmallPtrSet<const VPInstruction *, 32>;

  explicit HeuristicPsadbw(VPlanTTICostModel &Model) : HeuristicBase(Model, "psadbw pattern") {}

  /// Rebuilds the patterns of the outermost loop's header PHIs (VF 1 only).
  void initForVPlan();
  /// `I` is abs(zext(a) - zext(b)) of 8-bit a and b (or the form with an
  /// add of a product by -1); on a match its instructions join `Set`.
  static bool checkPsadwbPattern(const VPInstruction *I, PatternSet &Set);
  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS) const;

  const MapVector<const VPPHINode *, PatternSet> &getPatternSets() const { return PatternSets; }

private:
  MapVector<const VPPHINode *, PatternSet> PatternSets;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICPSADBW_H
