//===- VPInstructionUtils.cpp - Questions about single plan instructions --===//

#include "Vectorizer/VPlan/VPInstructionUtils.h"

#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Intrinsics.h"

namespace llvm {
namespace vpo {

// Answers small questions about one type, value or opcode, with no state kept between calls. The
// type test is also the last step of the load and store test; the two intrinsic lookups are plain
// switches that return not_intrinsic for opcodes they do not know.
bool isVectorizableTy(Type *Ty) {
  if (Ty->isVoidTy())
    return true;
  if (auto *VecTy = dyn_cast<VectorType>(Ty))
    return VecTy->getElementType()->isSingleValueType();
  return VectorType::isValidElementType(Ty);
}

bool isVectorizableLoadStore(const VPValue *V) {
  auto *Mem = dyn_cast<VPLoadStoreInst>(V);
  // Asks for the value type and not the instruction's own type: a store is itself void, and void
  // would pass isVectorizableTy whatever was stored.
  return Mem && Mem->isSimple() && isVectorizableTy(Mem->getValueType());
}

bool isDivisorSpeculationSafeForDivRem(unsigned Opcode, const VPValue *Divisor) {
  auto *C = dyn_cast<VPConstant>(Divisor);
  auto *CI = C ? dyn_cast<ConstantInt>(C->getConstant()) : nullptr;
  // A divisor that is not a known integer constant might be zero on a switched-off lane, so it is
  // refused along with zero itself.
  if (!CI || CI->isZero())
    return false;
  // The smallest signed value divided by -1 overflows: in i8, -128 / -1 would be 128. Unsigned
  // operations read the same bits as the largest value and are accepted.
  if ((Opcode == Instruction::SDiv || Opcode == Instruction::SRem) && CI->isMinusOne())
    return false;
  return true;
}

unsigned getVectorReduceIntrinsic(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::Add:
  // Each lane has already subtracted its share, so the partial results are added: lanes holding -3
  // and -4 fold to -7.
  case Instruction::Sub:
    return Intrinsic::vector_reduce_add;
  case Instruction::FAdd:
  case Instruction::FSub:
    return Intrinsic::vector_reduce_fadd;
  case Instruction::Mul:
    return Intrinsic::vector_reduce_mul;
  case Instruction::FMul:
  // Likewise for division, where lanes holding 1/2 and 1/4 fold to 1/8 by multiplication.
  case Instruction::FDiv:
    return Intrinsic::vector_reduce_fmul;
  case Instruction::And:
    return Intrinsic::vector_reduce_and;
  case Instruction::Or:
    return Intrinsic::vector_reduce_or;
  case Instruction::Xor:
    return Intrinsic::vector_reduce_xor;
  case VPInstruction::SMax:
    return Intrinsic::vector_reduce_smax;
  case VPInstruction::UMax:
    return Intrinsic::vector_reduce_umax;
  case VPInstruction::SMin:
    return Intrinsic::vector_reduce_smin;
  case VPInstruction::UMin:
    return Intrinsic::vector_reduce_umin;
  case VPInstruction::FMax:
    return Intrinsic::vector_reduce_fmax;
  case VPInstruction::FMin:
    return Intrinsic::vector_reduce_fmin;
  case VPInstruction::FMaximum:
    return Intrinsic::vector_reduce_fmaximum;
  case VPInstruction::FMinimum:
    return Intrinsic::vector_reduce_fminimum;
  default:
    return Intrinsic::not_intrinsic;
  }
}

unsigned getMinMaxIntrinsic(unsigned Opcode) {
  switch (Opcode) {
  case VPInstruction::SMax:
    return Intrinsic::smax;
  case VPInstruction::UMax:
    return Intrinsic::umax;
  // FMax and FMin map to maxnum and minnum, which prefer the number over a NaN, whereas FMaximum
  // and FMinimum map to the forms that propagate NaN. The two pairs are not interchangeable.
  case VPInstruction::FMax:
    return Intrinsic::maxnum;
  case VPInstruction::SMin:
    return Intrinsic::smin;
  case VPInstruction::UMin:
    return Intrinsic::umin;
  case VPInstruction::FMin:
    return Intrinsic::minnum;
  case VPInstruction::FMaximum:
    return Intrinsic::maximum;
  case VPInstruction::FMinimum:
    return Intrinsic::minimum;
  default:
    return Intrinsic::not_intrinsic;
  }
}

} // namespace vpo
} // namespace llvm
