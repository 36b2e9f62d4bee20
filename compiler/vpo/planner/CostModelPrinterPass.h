//===- CostModelPrinterPass.h - Plan costs of SIMD loops --------*- C++ -*-===//
//
// Test pass "print<vplan-cost>": imports every legal SIMD loop of a function
// into a plan with its loop entities lowered and its divergence computed
// (and predicated with "vplan-cost-print-predicated"),
// prints the scalar cost (the loop cost at VF 1) and, for each vector factor
// of "vplan-cost-print-vf", the planner's cost model dump: every
// instruction's cost, the block and range sums and the (loop, outside)
// pair.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_COSTMODELPRINTERPASS_H
#define ZEMYX_VPO_PLANNER_COSTMODELPRINTERPASS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class TargetLibraryInfo;
class TargetTransformInfo;
class raw_ostream;

namespace vpo {

class VPlanVector;

/// Prints the scalar cost of `Plan` and its cost dump at each of `VFs`.
void printVPlanCosts(raw_ostream &OS, VPlanVector &Plan, ArrayRef<unsigned> VFs,
                     const TargetTransformInfo &TTI, const TargetLibraryInfo &TLI);

class CostModelPrinterPass : public PassInfoMixin<CostModelPrinterPass> {
public:
  explicit CostModelPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_COSTMODELPRINTERPASS_H
