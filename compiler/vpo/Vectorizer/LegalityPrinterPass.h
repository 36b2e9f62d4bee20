//===- LegalityPrinterPass.h - Legality answers of SIMD loops ---*- C++ -*-===//
//
// Test pass: runs the legality check on every loop of a function, with the
// SIMD region the loop belongs to (none for other loops), and prints the
// lists of an accepted loop or the remark of a refused one.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_LEGALITYPRINTERPASS_H
#define ZEMYX_VPO_VECTORIZER_LEGALITYPRINTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace vpo {

class LegalityLLVM;

class LegalityPrinterPass : public PassInfoMixin<LegalityPrinterPass> {
public:
  explicit LegalityPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

/// The lists of an accepted loop, one line each, in insertion order.
void printLegalityLists(raw_ostream &OS, const LegalityLLVM &Legal);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_LEGALITYPRINTERPASS_H
