//===- VPlanCostQueries.h - Instruction costs asked by analyses -*- C++ -*-===//
//
// The per-instruction costs that the peeling choice and the dependency-chain
// analysis ask of the planner's cost model (VPlanTTICostModel implements
// this interface).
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

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANCOSTQUERIES_H
