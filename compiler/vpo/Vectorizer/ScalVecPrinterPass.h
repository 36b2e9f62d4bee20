//===- ScalVecPrinterPass.h - Code forms of imported loops ------*- C++ -*-===//
//
// Test pass: imports every legal SIMD loop of a function into a plan as the
// divergence printer does, then for each VF of "vplan-sva-print-vf" makes
// the call decisions and runs the scalar/vector analysis, and prints per
// instruction its code forms, the serialised, broadcast and
// broadcast-induction sets, and every call's decision.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_SCALVECPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_SCALVECPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class ScalVecPrinterPass : public PassInfoMixin<ScalVecPrinterPass> {
public:
  explicit ScalVecPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_SCALVECPRINTERPASS_H
