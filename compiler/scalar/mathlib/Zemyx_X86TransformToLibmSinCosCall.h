//===- Zemyx_X86TransformToLibmSinCosCall.h - GNU sincos to libm --*- C++ -*-===//
//
// Rewrites calls of the GNU "sincos" and "sincosf", which return sine and
// cosine through two pointers, into calls of the math library's
// register-returning "__libm_sse2_sincos(f)", or renames them to the
// bitwise-reproducible "__bwr_sincos(f)" when the call asks for
// arch-consistency. Acts only where approximate functions and the support
// library are both allowed (ZemyxCodeGenOptions), on 64-bit x86 with SSE2.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_ZEMYX_X86TRANSFORMTOLIBMSINCOSCALL_H
#define ZEMYX_SCALAR_MATHLIB_ZEMYX_X86TRANSFORMTOLIBMSINCOSCALL_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class FunctionPass;
class PassRegistry;
class TargetMachine;

class X86TransformToLibmSinCosCallImpl {
public:
  explicit X86TransformToLibmSinCosCallImpl(const TargetMachine &TM) : m_TM(TM) {}
  bool runImpl(Function &F);
  bool ProcessSinCosCall(CallInst *CI);

private:
  const TargetMachine &m_TM;
};

class X86TransformToLibmSinCosCallPass : public PassInfoMixin<X86TransformToLibmSinCosCallPass> {
public:
  /// Without a machine the pass does nothing.
  explicit X86TransformToLibmSinCosCallPass(const TargetMachine *TM) : m_TM(TM) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
};

FunctionPass *createX86TransformToLibmSinCosCallLegacy();
void initializeX86TransformToLibmSinCosCallLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_ZEMYX_X86TRANSFORMTOLIBMSINCOSCALL_H
