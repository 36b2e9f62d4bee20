//===- PtrTypeAnalyzerPrinter.h - Printing the pointer types of a module -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_PTRTYPEANALYZERPRINTER_H
#define ZEMYX_DTRANS_PTRTYPEANALYZERPRINTER_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace dtransOP {

/// print<dtrans-ptrtypes>: runs the pointer-type analysis with a type
/// manager, reader and analyzer of its own (whatever the reader's verdict)
/// and prints every record, the address tables, the allocation and free
/// kinds and the address-space flag. The module is not changed.
class PtrTypeAnalyzerPrinterPass : public PassInfoMixin<PtrTypeAnalyzerPrinterPass> {
public:
  explicit PtrTypeAnalyzerPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_PTRTYPEANALYZERPRINTER_H
