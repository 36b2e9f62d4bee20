//===- VPlanLoopUnroller.cpp - Plan-level loop unrolling ------------------===//

#include "Vectorizer/VPlanLoopUnroller.h"

#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

static cl::opt<bool> EnablePartialSums("vplan-enable-partial-sums", cl::init(true), cl::Hidden,
                                       cl::desc("Enable partial sum optimization in loop "
                                                "unroller"));

bool LoopUnroller::isPartialSumReductionCandidate(const VPReductionFinal *RF) {
  if (!EnablePartialSums || !RF)
    return false;
  switch (RF->getBinOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    return true;
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul: {
    auto *Op = RF->getNumOperands() ? dyn_cast<VPInstruction>(RF->getOperand(0)) : nullptr;
    return Op && Op->hasFastMathFlags() && Op->getFastMathFlags().allowReassoc();
  }
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::FMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::FMin:
    if (any_of(RF->users(), [](const VPUser *U) { return isa<VPInstruction>(U); }))
      return false;
    return RF->getNumOperands() != 4 || RF->getOperand(2) == nullptr;
  default:
    return false;
  }
}
