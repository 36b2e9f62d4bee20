//===- InductionLoweringStandIn.cpp - Lane inductions of imported plans --===//

#include "Vectorizer/InductionLoweringStandIn.h"

#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

namespace llvm {
namespace vpo {

// Rewrites phi-and-add inductions in place, in the first loop that the plan's loop info lists. It
// looks up the latch compare's invariant operand, gives each matching phi an init and a step
// instruction in the preheader, and last swaps the compare's bound. With `i = phi(0, i + 1)` and
// `i + 1 < 100`, the phi starts from an init (start 0, step 1, end 100), the add takes the step
// instruction, and the compare reads a trip count computed from 100.
unsigned lowerInductionsStandIn(VPlanVector &Plan) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI || LI->empty())
    return 0;
  VPLoop *L = *LI->begin();
  VPBasicBlock *Preheader = L->getLoopPreheader();
  VPBasicBlock *Latch = L->getLoopLatch();
  if (!Preheader || !Latch)
    return 0;
  // The latch compare's invariant bound, when it is a constant, is the
  // inductions' end value.
  VPCmpInst *LatchCmp = nullptr;
  if (VPBranchInst *Br = Latch->getTerminator())
    LatchCmp = dyn_cast_or_null<VPCmpInst>(Br->getCondition());
  // If both operands are invariant, operand 1 wins because it is visited last.
  VPValue *Bound = nullptr;
  unsigned BoundIdx = 0;
  if (LatchCmp)
    for (unsigned Op = 0; Op < 2; ++Op)
      if (!isa<VPInstruction>(LatchCmp->getOperand(Op)) ||
          L->isDefOutside(LatchCmp->getOperand(Op))) {
        Bound = LatchCmp->getOperand(Op);
        BoundIdx = Op;
      }

  VPBuilder B(Preheader, Preheader->terminator());
  unsigned Lowered = 0;
  SmallVector<VPPHINode *, 4> Phis;
  for (VPInstruction &I : L->getHeader()->phis())
    if (auto *Phi = dyn_cast<VPPHINode>(&I))
      Phis.push_back(Phi);
  for (VPPHINode *Phi : Phis) {
    int PreIdx = Phi->getBlockIndex(Preheader), LatchIdx = Phi->getBlockIndex(Latch);
    if (Phi->getNumIncomingValues() != 2 || PreIdx < 0 || LatchIdx < 0 ||
        !Phi->getType()->isIntegerTy())
      continue;
    auto *Next = dyn_cast<VPInstruction>(Phi->getIncomingValue(LatchIdx));
    if (!Next || Next->getOpcode() != Instruction::Add)
      continue;
    // `C + i` matches as well as `i + C`. The check of the other operand rejects `x + C`, whose
    // step is constant but which does not advance this phi.
    unsigned StepIdx = Next->getOperand(0) == Phi ? 1 : 0;
    auto *Step = dyn_cast<VPConstantInt>(Next->getOperand(StepIdx));
    if (!Step || Next->getOperand(1 - StepIdx) != Phi)
      continue;
    VPValue *Start = Phi->getIncomingValue(PreIdx);
    // A bound known only at run time leaves the end value null, yet still gets a trip count below.
    VPValue *EndVal = Bound && isa<VPConstantInt>(Bound) ? Bound : nullptr;
    auto *Init = B.create<VPInductionInit>(Phi->getOrigName() + ".ind.init", Start, Step,
                                           isa<VPConstantInt>(Start) ? Start : nullptr,
                                           EndVal, Instruction::Add);
    // A compare that tests the phi itself, not the incremented value, does not mark the main
    // induction.
    Init->setIsMainLoopIV(LatchCmp && is_contained(LatchCmp->operands(), Next));
    VPInstruction *InitStep =
        B.createInstruction(VPInstruction::InductionInitStep, Step->getType(), {Step},
                            Phi->getOrigName() + ".ind.init.step");
    Phi->setIncomingValue(PreIdx, Init);
    Next->setOperand(StepIdx, InitStep);
    ++Lowered;
  }
  // A non-null bound implies a latch compare, so that pointer needs no test here.
  if (Lowered && Bound) {
    VPInstruction *VTC = B.createInstruction(VPInstruction::VectorTripCountCalculation,
                                             Bound->getType(), {Bound}, "vector.trip.count");
    LatchCmp->setOperand(BoundIdx, VTC);
  }
  return Lowered;
}

} // namespace vpo
} // namespace llvm
