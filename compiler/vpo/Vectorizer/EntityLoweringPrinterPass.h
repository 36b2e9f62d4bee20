//===- EntityLoweringPrinterPass.h - Lowered loop entities -----*- C++ -*-===//
//
// Test pass: builds the initial plan of every legal SIMD loop of a function
// as the planner does, runs the import check, lowers the loop entities,
// makes the live-ins and live-outs and closes the inner loops, then prints
// the plan and the fields of the instructions lowering made.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ENTITYLOWERINGPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_ENTITYLOWERINGPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class EntityLoweringPrinterPass : public PassInfoMixin<EntityLoweringPrinterPass> {
public:
  explicit EntityLoweringPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ENTITYLOWERINGPRINTERPASS_H
