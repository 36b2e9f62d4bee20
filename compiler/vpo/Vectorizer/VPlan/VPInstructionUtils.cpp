//===- VPInstructionUtils.cpp - Questions about single plan instructions --===//

#include "Vectorizer/VPlan/VPInstructionUtils.h"

#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

namespace llvm {
namespace vpo {

bool isVectorizableTy(Type *Ty) {
  if (Ty->isVoidTy())
    return true;
  if (auto *VecTy = dyn_cast<VectorType>(Ty))
    return VecTy->getElementType()->isSingleValueType();
  return VectorType::isValidElementType(Ty);
}

bool isVectorizableLoadStore(const VPValue *V) {
  auto *Mem = dyn_cast<VPLoadStoreInst>(V);
  return Mem && Mem->isSimple() && isVectorizableTy(Mem->getValueType());
}

bool isDivisorSpeculationSafeForDivRem(unsigned Opcode, const VPValue *Divisor) {
  auto *C = dyn_cast<VPConstant>(Divisor);
  auto *CI = C ? dyn_cast<ConstantInt>(C->getConstant()) : nullptr;
  if (!CI || CI->isZero())
    return false;
  if ((Opcode == Instruction::SDiv || Opcode == Instruction::SRem) && CI->isMinusOne())
    return false;
  return true;
}

} // namespace vpo
} // namespace llvm
