//===- PlainCFGPrinterPass.h - Plans imported from SIMD loops ---*- C++ -*-===//
//
// Test pass: imports every legal SIMD loop of a function into a fresh plan
// and prints the plan; a refused loop prints its remark.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_PLAINCFGPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_PLAINCFGPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class PlainCFGPrinterPass : public PassInfoMixin<PlainCFGPrinterPass> {
public:
  explicit PlainCFGPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_PLAINCFGPRINTERPASS_H
