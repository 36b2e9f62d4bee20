//===- UnrollFactorSelection.h - Cost-model unroll factor ---------*- C++ -*-===//
//
// The unroll factor that hides the latency of a loop's one floating-point
// reduction chain: enough unrolled copies, each with its own partial sum,
// to keep the reduction operation busy.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_UNROLLFACTORSELECTION_H
#define ZEMYX_VPO_PLANNER_UNROLLFACTORSELECTION_H

#include "Vectorizer/Analysis/VPInstructionCost.h"

namespace llvm {

class TargetTransformInfo;

namespace vpo {

class VPlanCostModelInterface;

class UnrollFactorSelection {
public:
  UnrollFactorSelection(VPlanCostModelInterface &CM, const TargetTransformInfo &TTI,
                        VPInstructionCost ScalarCostAtVF1)
      : CM(CM), TTI(TTI), ScalarCostAtVF1(ScalarCostAtVF1) {}

  /// 1: no unrolling. The caller clamps the factor to the maximum.
  unsigned getBestUnrollFactorForVF(unsigned VF) const;

private:
  VPlanCostModelInterface &CM;
  const TargetTransformInfo &TTI;
  VPInstructionCost ScalarCostAtVF1;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_UNROLLFACTORSELECTION_H
