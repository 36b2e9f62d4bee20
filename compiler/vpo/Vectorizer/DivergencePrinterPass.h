//===- DivergencePrinterPass.h - Vector shapes of imported loops -*- C++ -*-===//
//
// Test pass: imports every legal SIMD loop of a function into a fresh plan,
// gives its inductions their vector form, runs its divergence analysis with
// the largest vector factor of "vplan-da-print-largest-vf" and prints every
// value's shape. The structure-of-arrays form also runs the layout analysis
// of private memory and prints the safety and profitability of each private.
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
  DivergencePrinterPass(raw_ostream &OS, bool WithSOA = false) : OS(OS), WithSOA(WithSOA) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
  bool WithSOA;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_DIVERGENCEPRINTERPASS_H
