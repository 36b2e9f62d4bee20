//===- HeuristicKVLMIDivIRem.cpp - Price cap of vector division -----------===//

#include "planner/HeuristicKVLMIDivIRem.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/IR/Instruction.h"
#include "llvm/IR/Type.h"

namespace llvm {
namespace vpo {
namespace VPlanCostModelHeuristics {

void HeuristicKVLMIDivIRem::apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
                                  VPInstructionCost &, const VPInstruction *I,
                                  raw_ostream *) const {
  // An invalid target price stays invalid.
  if (VF <= 2 || !TTICost.isValid())
    return;
  switch (I->getOpcode()) {
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::URem:
  case Instruction::SRem:
    break;
  default:
    return;
  }
  Type *Ty = I->getType();
  unsigned Bits = Ty->isIntegerTy() ? Ty->getIntegerBitWidth() : 0;
  if (Bits != 32 && Bits != 64)
    return;
  VPInstructionCost Scalar = Model.getArithmeticInstructionCost(
      I->getOpcode(), I->getOperand(0), I->getOperand(1), Ty, 1,
      TargetTransformInfo::TCK_RecipThroughput);
  if (!Scalar.isValid())
    return;
  // The library routines: about two scalar operations per 64-bit lane; a
  // 32-bit lane pair shares one, with a fixed overhead at four lanes.
  VPInstructionCost Estimate =
      Bits == 64 ? Scalar * VPInstructionCost(VF) * VPInstructionCost(2)
                 : Scalar * VPInstructionCost(VF == 4 ? 3u : VF / 2);
  Cost = TTICost < Estimate ? TTICost : Estimate;
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
