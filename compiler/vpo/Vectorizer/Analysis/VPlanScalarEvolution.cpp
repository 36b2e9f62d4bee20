//===- VPlanScalarEvolution.cpp - Address expressions of plans ------------===//

#include "Vectorizer/Analysis/VPlanScalarEvolution.h"

#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/DataLayout.h"

using namespace llvm;
using namespace llvm::vpo;

// Turns the pointer operands of plan loads and stores into LLVM SCEVs behind opaque handles, then
// subtracts such handles or splits them into a start and a constant step. Null flows through: a
// failed computeAddressSCEV or getMinusExpr result can go straight into the other queries, which
// then report no answer.
VPlanScalarEvolution::~VPlanScalarEvolution() = default;

bool VPlanScalarEvolution::maybePointerToPrivateMemory(const VPValue &V) {
  const VPValue *Cur = &V;
  // Bounded by the instructions of the plan: every step goes to operand 0.
  while (auto *I = dyn_cast<VPInstruction>(Cur)) {
    unsigned Op = I->getOpcode();
    // A PHI, a load or an allocation ends the walk with true, the cautious answer, because only
    // casts and address computations are followed.
    if (!Instruction::isCast(Op) && Op != Instruction::GetElementPtr &&
        Op != VPInstruction::Subscript)
      return true;
    Cur = I->getOperand(0);
  }
  return !isa<VPConstant>(Cur) && !isa<VPExternalDef>(Cur);
}

VPlanSCEV *VPlanScalarEvolutionLLVM::computeAddressSCEV(const VPLoadStoreInst &M) {
  const VPValue *Ptr = M.getPointerOperand();
  Value *UV = Ptr->getUnderlyingValue();
  // ScalarEvolution analyses the IR value, not the plan, so the IR must still describe this
  // pointer.
  if (!UV || !Ptr->isUnderlyingIRValid() || maybePointerToPrivateMemory(*Ptr))
    return nullptr;
  return toVPlanSCEV(SE->getSCEV(UV));
}

VPlanSCEV *VPlanScalarEvolutionLLVM::getMinusExpr(VPlanSCEV *A, VPlanSCEV *B) {
  if (!A || !B)
    return nullptr;
  // Both sides are brought to one integer type because getMinusSCEV needs operands of equal type;
  // a pointer and an integer can then be mixed.
  Type *IntPtr = DL->getIntPtrType(*Context, 0);
  auto AsInt = [&](const SCEV *S) -> const SCEV * {
    if (!S->getType()->isPointerTy())
      return SE->getTruncateOrSignExtend(S, IntPtr);
    const SCEV *I = SE->getPtrToIntExpr(S, IntPtr);
    return isa<SCEVCouldNotCompute>(I) ? nullptr : I;
  };
  const SCEV *IA = AsInt(toSCEV(A)), *IB = AsInt(toSCEV(B));
  if (!IA || !IB)
    return nullptr;
  const SCEV *D = SE->getMinusSCEV(IA, IB);
  return isa<SCEVCouldNotCompute>(D) ? nullptr : toVPlanSCEV(D);
}

bool VPlanScalarEvolutionLLVM::isIntConstant(VPlanSCEV *S, int64_t &Val) {
  auto *C = dyn_cast_or_null<SCEVConstant>(toSCEV(S));
  if (!C)
    return false;
  const APInt &V = C->getAPInt();
  Val = V.getBitWidth() <= 64 ? V.getSExtValue()
                              : static_cast<int64_t>(V.extractBitsAsZExtValue(64, 0));
  return true;
}

std::optional<VPConstStepInduction>
VPlanScalarEvolutionLLVM::asConstStepInduction(VPlanSCEV *S) const {
  auto *AR = dyn_cast_or_null<SCEVAddRecExpr>(toSCEV(S));
  if (!AR || AR->getLoop() != MainLoop || !AR->isAffine())
    return std::nullopt;
  auto *Step = dyn_cast<SCEVConstant>(AR->getStepRecurrence(*SE));
  // getSExtValue needs a step that fits in 64 signed bits. An address {p,+,16} over MainLoop gives
  // Invariant p and Step 16.
  if (!Step || !Step->getAPInt().isSignedIntN(64))
    return std::nullopt;
  return VPConstStepInduction{toVPlanSCEV(AR->getStart()),
                              Step->getAPInt().getSExtValue()};
}

std::optional<VPConstStepLinear>
VPlanScalarEvolutionLLVM::asConstStepLinear(VPlanSCEV *S) const {
  std::optional<VPConstStepInduction> Ind = asConstStepInduction(S);
  if (!Ind)
    return std::nullopt;
  return VPConstStepLinear{Ind->Invariant, Ind->Step};
}
