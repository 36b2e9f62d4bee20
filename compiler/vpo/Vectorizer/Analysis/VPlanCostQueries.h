//===- VPlanCostQueries.h - Instruction costs asked by analyses -*- C++ -*-===//
//
// The per-instruction costs that the peeling choice and the dependency-chain
// analysis ask of the planner's cost model. The cost model implements this
// interface; until it exists, VPlanCostQueriesStandIn answers every question
// with an unknown cost, which makes the analyses decide nothing: no peeling
// benefit and no dependency chain.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANCOSTQUERIES_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANCOSTQUERIES_H

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Support/Alignment.h"

namespace llvm {
namespace vpo {

class VPInstruction;
class VPLoadStoreInst;

class VPlanCostQueries {
public:
  virtual ~VPlanCostQueries();
  /// The cost of `I` of kind `Kind` at the model's vector factor.
  virtual VPInstructionCost getTTICost(const VPInstruction *I,
                                       TargetTransformInfo::TargetCostKind Kind) = 0;
  /// The cost of the widened access `M` at `VF` when its address is known
  /// to have `Alignment`.
  virtual VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *M, Align Alignment,
                                             unsigned VF) = 0;
};

/// Unknown for every question.
class VPlanCostQueriesStandIn final : public VPlanCostQueries {
public:
  VPInstructionCost getTTICost(const VPInstruction *,
                               TargetTransformInfo::TargetCostKind) override {
    return VPInstructionCost::getUnknown();
  }
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override {
    return VPInstructionCost::getUnknown();
  }
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANCOSTQUERIES_H
