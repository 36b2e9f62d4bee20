//===- VPlanDependencyChainAnalysis.h - Reduction chains --------*- C++ -*-===//
//
// The longest-latency path of dependent instructions feeding each reduction
// of a vector plan: a reduction whose every iteration waits for such a chain
// is bound by its latency, not by throughput.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDEPENDENCYCHAINANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDEPENDENCYCHAINANALYSIS_H

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
namespace vpo {

class VPInstruction;
class VPReductionFinal;
class VPlanCostQueries;
class VPlanVector;

struct VPDependencyChain {
  /// From the instruction of the longest accumulated latency to the
  /// reduction's final instruction.
  SmallVector<const VPInstruction *, 16> Chain;
  VPInstructionCost Latency;
  /// Reciprocal throughput of the members inside the loop with a valid cost.
  VPInstructionCost Throughput;
};

class VPlanDependencyChainAnalysis {
public:
  /// Fills the chains; the analysis must be fresh. Latency and throughput
  /// come from `CM` at its vector factor.
  void analyze(const VPlanVector *Plan, VPlanCostQueries *CM);

  const DenseMap<const VPReductionFinal *, VPDependencyChain> &getChains() const {
    return Chains;
  }
  /// The chain when there is exactly one, else null.
  const VPDependencyChain *getSingleChain() const { return SingleChain; }

private:
  DenseMap<const VPReductionFinal *, VPDependencyChain> Chains;
  const VPDependencyChain *SingleChain = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDEPENDENCYCHAINANALYSIS_H
