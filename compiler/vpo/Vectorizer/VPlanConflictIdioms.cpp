//===- VPlanConflictIdioms.cpp - Memory updates whose lanes may meet ------===//

#include "Vectorizer/VPlanConflictIdioms.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instruction.h"

namespace llvm {
namespace vpo {

const VPInstruction *isSupportedVConflictRegion(const VPGeneralMemOptConflict &Conflict) {
  const VPRegion *Region = Conflict.getRegion();
  // Operands: the index, the region, then one value per live-in. The old
  // value flows in first, and the region must read it: an update that
  // ignores it is no combination of lanes' updates.
  if (!Region || Region->getNumLiveIns() == 0 ||
      Conflict.getNumOperands() != 2 + Region->getNumLiveIns() || Region->blocks().size() != 1)
    return nullptr;
  const VPBasicBlock &BB = *Region->blocks().front();
  if (BB.size() != 1)
    return nullptr;
  const VPInstruction &I = BB.front();
  if (I.getNumOperands() != 2)
    return nullptr;
  const VPValue *Old = Region->getLiveIn(0);
  if (I.getOperand(0) != Old && I.getOperand(1) != Old)
    return nullptr;
  switch (I.getOpcode()) {
  case Instruction::Add:
    return &I;
  case Instruction::Sub:
    return I.getOperand(1) != Old ? &I : nullptr;
  case Instruction::FAdd:
    return I.hasFastMathFlags() ? &I : nullptr;
  case Instruction::FSub:
    return I.getOperand(1) != Old && I.hasFastMathFlags() ? &I : nullptr;
  default:
    return nullptr;
  }
}

VPValue *getReductionUpdateOp(const VPGeneralMemOptConflict &Conflict, const VPInstruction &I) {
  if (Conflict.getNumOperands() > 3)
    return Conflict.getOperand(3);
  if (I.getOperand(0) == I.getOperand(1))
    return Conflict.getOperand(2);
  const VPRegion *Region = Conflict.getRegion();
  return I.getOperand(0) == Region->getLiveIn(0) ? I.getOperand(1) : I.getOperand(0);
}

uint64_t getPrimitiveSizeInBits(Type *Ty, const DataLayout &DL) {
  if (Ty->isPointerTy())
    return DL.getPointerSizeInBits(Ty->getPointerAddressSpace());
  TypeSize Size = Ty->getPrimitiveSizeInBits();
  return Size.isScalable() ? 0 : Size.getFixedValue();
}

} // namespace vpo
} // namespace llvm
