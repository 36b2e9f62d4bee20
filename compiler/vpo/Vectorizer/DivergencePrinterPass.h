//===- DivergencePrinterPass.h - Vector shapes of imported loops -*- C++ -*-===//
//
// Test pass: imports every legal SIMD loop of a function into a fresh plan,
// gives its inductions their vector form, runs its divergence analysis with
// the largest vector factor of "vplan-da-print-largest-vf" and prints every
// value's shape.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_DIVERGENCEPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_DIVERGENCEPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class DivergencePrinterPass : public PassInfoMixin<DivergencePrinterPass> {
public:
  explicit DivergencePrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_DIVERGENCEPRINTERPASS_H
