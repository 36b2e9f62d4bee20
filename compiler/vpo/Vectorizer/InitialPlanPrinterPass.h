//===- InitialPlanPrinterPass.h - Initial plans of SIMD loops -----*- C++ -*-===//
//
// Test pass: builds the initial plan of every legal SIMD loop of a function
// as the planner does and prints it with its loop data and entities, again
// after the planner's import check; a refused loop prints its remark.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_INITIALPLANPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_INITIALPLANPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class InitialPlanPrinterPass : public PassInfoMixin<InitialPlanPrinterPass> {
public:
  explicit InitialPlanPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_INITIALPLANPRINTERPASS_H
