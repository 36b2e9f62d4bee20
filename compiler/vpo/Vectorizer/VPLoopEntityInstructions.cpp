//===- VPLoopEntityInstructions.cpp - Instructions of loop entities -------===//

#include "Vectorizer/VPLoopEntityInstructions.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"

namespace llvm {
namespace vpo {

VPInductionInit::VPInductionInit(VPValue *Start, VPValue *Step, VPValue *StartVal,
                                 VPValue *EndVal, unsigned BinOpcode)
    : VPInstruction(VPInstruction::InductionInit, Start->getType(), {Start, Step}),
      BinOpcode(BinOpcode), StartVal(StartVal), EndVal(EndVal) {}

VPInstruction *VPInductionInit::cloneImpl() const {
  auto *Copy = new VPInductionInit(getOperand(0), getOperand(1), StartVal, EndVal, BinOpcode);
  Copy->IsMainLoopIV = IsMainLoopIV;
  Copy->IsStartValPrivate = IsStartValPrivate;
  return Copy;
}

VPInductionInitStep::VPInductionInitStep(VPValue *Step, unsigned BinOpcode)
    : VPInstruction(VPInstruction::InductionInitStep, Step->getType(), {Step}),
      BinOpcode(BinOpcode) {}

VPInstruction *VPInductionInitStep::cloneImpl() const {
  auto *Copy = new VPInductionInitStep(getOperand(0), BinOpcode);
  Copy->IsMainLoopIV = IsMainLoopIV;
  return Copy;
}

VPInductionFinal::VPInductionFinal(ArrayRef<VPValue *> Ops, unsigned BinOpcode,
                                   bool FromExitValue)
    : VPInstruction(VPInstruction::InductionFinal, Ops[0]->getType(), Ops),
      BinOpcode(BinOpcode), FromExitValue(FromExitValue) {}

VPInductionFinal::VPInductionFinal(VPValue *ExitValue, unsigned BinOpcode)
    : VPInductionFinal(ArrayRef<VPValue *>{ExitValue}, BinOpcode, true) {}

VPInductionFinal::VPInductionFinal(VPValue *Start, VPValue *Step, unsigned BinOpcode)
    : VPInductionFinal(ArrayRef<VPValue *>{Start, Step}, BinOpcode, false) {}

VPInstruction *VPInductionFinal::cloneImpl() const {
  // Every operand goes along: a transform may have appended one to the
  // exit-value form. The pre-increment mark is the lowering's own.
  auto *Copy = new VPInductionFinal(operands(), BinOpcode, FromExitValue);
  Copy->IsMainLoopIV = IsMainLoopIV;
  Copy->Extract = Extract;
  return Copy;
}

void VPInductionFinal::setExtractOperands(VPValue *Value, VPValue *Lane) {
  removeAllOperands();
  addOperand(Value);
  addOperand(Lane);
  Extract = true;
}

VPReductionInit::VPReductionInit(VPValue *Identity, VPValue *Start, bool ForInscan,
                                 bool ReductionFlag)
    : VPInstruction(VPInstruction::ReductionInit, Identity->getType(), {Identity, Start}),
      UseStart(true), ForInscan(ForInscan), Complex(false), ReductionFlag(ReductionFlag) {}

VPReductionInit::VPReductionInit(VPValue *Identity, bool UseStart, bool ForInscan,
                                 bool Complex, bool ReductionFlag)
    : VPInstruction(VPInstruction::ReductionInit, Identity->getType(), {Identity}),
      UseStart(UseStart), ForInscan(ForInscan), Complex(Complex), ReductionFlag(ReductionFlag) {}

VPInstruction *VPReductionInit::cloneImpl() const {
  auto *Copy = getNumOperands() == 2
                   ? new VPReductionInit(getOperand(0), getOperand(1), ForInscan, false)
                   : new VPReductionInit(getOperand(0), UseStart, ForInscan, Complex,
                                         ReductionFlag);
  Copy->setIsPartialSumInit(PartialSum);
  return Copy;
}

VPReductionFinal::VPReductionFinal(unsigned Opcode, unsigned BinOpcode, ArrayRef<VPValue *> Ops,
                                   bool Signed)
    : VPInstruction(Opcode, Ops[0]->getType(), Ops), BinOpcode(BinOpcode), Signed(Signed) {}

VPReductionFinal::VPReductionFinal(unsigned BinOpcode, VPValue *Vector)
    : VPReductionFinal(VPInstruction::ReductionFinal, BinOpcode, {Vector}, false) {}

VPReductionFinal::VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start,
                                   bool Signed)
    : VPReductionFinal(VPInstruction::ReductionFinal, BinOpcode, {Vector, Start}, Signed) {}

VPReductionFinal::VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start,
                                   VPValue *Third, bool Signed)
    : VPReductionFinal(VPInstruction::ReductionFinal, BinOpcode, {Vector, Start, Third},
                       Signed) {}

VPReductionFinal::VPReductionFinal(unsigned BinOpcode, VPValue *Vector, VPValue *Start,
                                   VPValue *ParentVector, VPValue *ParentFinal, bool Signed)
    : VPReductionFinal(VPInstruction::ReductionFinal, BinOpcode,
                       {Vector, Start, ParentVector, ParentFinal}, Signed) {}

VPInstruction *VPReductionFinal::cloneImpl() const {
  if (getNumOperands() == 1)
    return new VPReductionFinal(getOpcode(), BinOpcode, {getOperand(0)}, false);
  bool AnyOf = BinOpcode == Instruction::ICmp || BinOpcode == Instruction::FCmp;
  ArrayRef<VPValue *> Ops = operands();
  auto *Copy = new VPReductionFinal(getOpcode(), BinOpcode,
                                    Ops.take_front(AnyOf ? 3 : Ops.size()), Signed);
  Copy->LinearIndex = LinearIndex;
  return Copy;
}

VPAllocatePrivate::VPAllocatePrivate(Type *ResultTy, Type *AllocatedTy, Align Alignment,
                                     unsigned char EntityKind)
    : VPInstruction(VPInstruction::AllocatePrivate, ResultTy, {}), AllocatedTy(AllocatedTy),
      Alignment(Alignment), EntityKind(EntityKind) {}

VPInstruction *VPAllocatePrivate::cloneImpl() const {
  auto *Copy = new VPAllocatePrivate(getType(), AllocatedTy, Alignment, EntityKind);
  Copy->SOASafe = SOASafe;
  Copy->SOAProfitable = SOAProfitable;
  return Copy;
}

bool takesPointers(const Function *F, unsigned N) {
  return F && !F->isVarArg() && F->getFunctionType()->getNumParams() == N &&
         all_of(F->getFunctionType()->params(), [](Type *T) { return T->isPointerTy(); });
}

} // namespace vpo
} // namespace llvm
