//===- FPBuiltinFnSelection.h - Implementations of fpbuiltin calls -*- C++ -*-===//
//
// Replaces every call of an "llvm.fpbuiltin.*" function, an operation whose
// required accuracy travels in the call's "fpbuiltin-max-error" attribute
// (in ulps), by plain IR (arithmetic instructions, llvm.ldexp, llvm.sqrt)
// or by an alternative math-library function. LLVM 22 has no such
// intrinsics: the calls are recognised by name. A call that cannot be
// implemented at its accuracy fails the build with an error naming it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_FPBUILTINFNSELECTION_H
#define ZEMYX_SCALAR_MATHLIB_FPBUILTINFNSELECTION_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;
class TargetLibraryInfo;
class TargetTransformInfo;

class FPBuiltinFnSelectionPass : public PassInfoMixin<FPBuiltinFnSelectionPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

  /// Whether any call was replaced.
  static bool runImpl(const TargetLibraryInfo &TLI, const TargetTransformInfo &TTI, Function &F);
};

FunctionPass *createFPBuiltinFnSelectionPass();
void initializeFPBuiltinFnSelectionLegacyPassPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_FPBUILTINFNSELECTION_H
