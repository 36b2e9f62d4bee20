//===- ZemyxMathLibrariesDeclaration.h - C math names for intrinsics -*- C++ -*-===//
//
// Declares the C math-library functions of the scalar math intrinsics a
// module uses, sincos and fmod where it uses both sine and cosine of one
// precision, and the support library's processor-feature initialisation,
// so that a link-time build can call them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_ZEMYXMATHLIBRARIESDECLARATION_H
#define ZEMYX_IPO_PASSES_ZEMYXMATHLIBRARIESDECLARATION_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class ZemyxMathLibrariesDeclarationPass
    : public PassInfoMixin<ZemyxMathLibrariesDeclarationPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_ZEMYXMATHLIBRARIESDECLARATION_H
