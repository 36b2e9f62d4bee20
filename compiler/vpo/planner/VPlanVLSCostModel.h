//===- VPlanVLSCostModel.h - Target costs for strided groups ----*- C++ -*-===//
//
// The cost questions the strided-access grouping library asks while it
// builds a group's sequence of wide accesses and shuffles, answered by the
// target at one vector factor.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_VPLANVLSCOSTMODEL_H
#define ZEMYX_VPO_PLANNER_VPLANVLSCOSTMODEL_H

#include "OptVLS/OptVLS.h"

namespace llvm {
namespace vpo {

class VPlanVLSCostModel final : public OptVLS::OVLSCostModel {
public:
  VPlanVLSCostModel(const TargetTransformInfo &TTI, LLVMContext &Context, unsigned VF,
                    bool TargetSpecificMasks)
      : OVLSCostModel(TTI, Context, TargetSpecificMasks), VF(VF) {}
  ~VPlanVLSCostModel() override = default;

  /// Wide loads and stores of `VF` elements of the instruction's width at
  /// alignment 1; shuffles by their mask. 0 when the target has no price.
  int64_t getInstructionCost(const OptVLS::OVLSInstruction &I) const override;
  /// One member done alone, as a wide access of its value at `VF`.
  int64_t getGatherScatterOpCost(const OptVLS::OVLSMemref &Memref) const override;

private:
  unsigned VF;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_VPLANVLSCOSTMODEL_H
