//===- AddFastMathPass.cpp - Fast-math flags on floating point ------------===//

#include "AddFastMathPass.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

/// A floating-point scalar or vector, or an array of them (one level).
bool isFloatingPointResult(Type *T) {
  // A [2 x <4 x float>] qualifies; a [2 x [2 x float]] or a struct of floats does not.
  if (auto *array = dyn_cast<ArrayType>(T))
    T = array->getElementType();
  return T->isFPOrFPVectorTy();
}

bool takesFastMath(const Instruction &I) {
  switch (I.getOpcode()) {
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::FCmp:
    return true;
  // The result type decides, not the operands: a call that takes floats but returns i32 or void is
  // no floating-point operator.
  case Instruction::Call:
    return isFloatingPointResult(I.getType());
  default:
    return false;
  }
}

} // namespace

PreservedAnalyses AddFastMathPass::run(Function &F, FunctionAnalysisManager &) {
  return runImpl(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool AddFastMathPass::runImpl(Function &F) {
  bool changed = false;
  for (Instruction &I : instructions(F))
    if (takesFastMath(I)) {
      // LLVM allows this only on floating-point operators, which takesFastMath has to guarantee.
      I.setFast(true);
      changed = true;
    }
  return changed;
}
