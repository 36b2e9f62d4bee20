//===- ExpandComplex.h - Complex multiply and divide expansion ----*- C++ -*-===//
//
// "llvm.zemyx.complex.fmul" and "llvm.zemyx.complex.fdiv" take two complex
// numbers as two-lane vectors <real, imaginary> and return one. LLVM 22 has
// no such intrinsics, so they are matched by name. Each call becomes the
// textbook formula where attributes or fast-math flags allow it, else a
// call of the complex run-time routine ("__mulsc3", "__divdc3", ...) with
// the target's return convention for complex values.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_CODEGEN_EXPANDCOMPLEX_H
#define ZEMYX_SCALAR_CODEGEN_EXPANDCOMPLEX_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class FunctionPass;
class PassRegistry;
class TargetMachine;
class Triple;
class Type;

/// How a complex routine returns a pair of its element type.
enum class ComplexReturnKind {
  /// Through a caller-allocated structure whose pointer is the first
  /// argument; the routine returns void.
  InMemory = 0,
  /// As a two-lane vector.
  AsVector = 1,
  /// As a structure of two.
  AsStruct = 2,
  /// As an integer as wide as the two-lane vector.
  AsInteger = 3,
};

/// The return convention of `TT`'s complex routines for `ElementType`.
ComplexReturnKind getComplexReturnABI(const Triple &TT, Type *ElementType);

/// Whether instruction selection lowers a complex multiply of `VectorType`
/// itself: never, so every multiply is expanded here.
inline bool CustomLowerComplexMultiply(Type *) { return false; }

/// Expands every complex intrinsic call of `F`; true when any changed.
bool expandComplexIntrinsics(Function &F, const Triple &TT);

/// Expands one call; false when it was left (a routine-less element type
/// is reported as a build error).
bool expandComplexInstruction(CallInst *II, const Triple &TT);

class ExpandComplexPass : public PassInfoMixin<ExpandComplexPass> {
public:
  /// Without a machine, the module's triple decides the convention.
  explicit ExpandComplexPass(const TargetMachine *TM) : m_TM(TM) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
};

FunctionPass *createExpandComplexPass();
void initializeExpandComplexPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_CODEGEN_EXPANDCOMPLEX_H
