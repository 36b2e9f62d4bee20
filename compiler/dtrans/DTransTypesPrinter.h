//===- DTransTypesPrinter.h - Printing a module's DTrans types --*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSTYPESPRINTER_H
#define ZEMYX_DTRANS_DTRANSTYPESPRINTER_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace dtransOP {

/// print<dtrans-types>: the reader's verdict with its reason, every struct
/// with its flags and field types, the function table, the types of
/// described globals and instructions, and per call its allocation and
/// free kinds and library signature. The module is not changed.
class DTransTypesPrinterPass : public PassInfoMixin<DTransTypesPrinterPass> {
public:
  explicit DTransTypesPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

/// Runs the printer on M outside a pipeline, with analysis managers of its
/// own.
void printDTransTypes(Module &M, raw_ostream &OS);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPESPRINTER_H
