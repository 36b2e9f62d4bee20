//===- MathFuncSelectPass.h - Math built-ins chosen by accuracy -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_MATHFUNCSELECTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_MATHFUNCSELECTPASS_H

#include "OptimizationDiagInfo.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-math-func-select": a math built-in call whose
/// "fpbuiltin-max-error" attribute (of the call, else of the declaration)
/// states the error it accepts, in ulps, calls the variant of the built-in
/// that meets it: the full-precision function, its "native_" form when the
/// tolerance is loose enough, or the low-precision form the program named.
/// When no variant meets it the call takes the most precise one and a
/// warning is reported.
class MathFuncSelectPass : public PassInfoMixin<MathFuncSelectPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

/// The warning of a requirement no variant meets, or one that cannot be
/// judged: "FP builtin error requirement not met in function "<f>": <text>".
class RequiredAccuracyDiagInfo : public OptimizationMessageDiagInfo {
public:
  RequiredAccuracyDiagInfo(const Function &F, const Twine &Message);

  static int getKindID();
  static bool classof(const DiagnosticInfo *DI) {
    return DI->getKind() == getKindID();
  }
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_MATHFUNCSELECTPASS_H
