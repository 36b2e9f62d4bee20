//===- PlannerTestPass.h - The planner's steps on SIMD loops ------*- C++ -*-===//
//
// Test pass "vplan-planner-test": for every legal SIMD loop of a function,
// in order, takes the next loop order number, builds the initial plan and
// runs the planner on it up to "vplan-planner-test-stop", printing the plan
// ("initial"), the candidate vector factors ("vfs"), the loop's trip count
// and the bail-out record.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_PLANNERTESTPASS_H
#define ZEMYX_VPO_PLANNER_PLANNERTESTPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class PlannerTestPass : public PassInfoMixin<PlannerTestPass> {
public:
  explicit PlannerTestPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_PLANNERTESTPASS_H
