//===- VPLoopEntityInstructions.cpp - Instructions of loop entities -------===//

#include "Vectorizer/VPLoopEntityInstructions.h"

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

} // namespace vpo
} // namespace llvm
