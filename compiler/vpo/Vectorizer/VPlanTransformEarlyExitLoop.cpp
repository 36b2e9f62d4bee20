//===- VPlanTransformEarlyExitLoop.cpp - Vector form of search loops ------===//

#include "Vectorizer/VPlanTransformEarlyExitLoop.h"

#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanLoopExitCanon.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace llvm::vpo;

static VPEarlyExitCond *findEarlyExitCond(VPlanVector &Plan) {
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPEarlyExitCond>(&I))
        return C;
  return nullptr;
}

/// The integer PHI of `Latch` whose incoming values are all constants: the
/// exit id of loop massaging.
static VPPHINode *findExitIdPhi(VPBasicBlock *Latch) {
  for (VPInstruction &I : Latch->phis()) {
    VPPHINode *Phi = VPBasicBlock::asVPPHINode(I);
    if (Phi->getType()->isIntegerTy(32) &&
        all_of(Phi->operands(), [](VPValue *V) {
          auto *C = dyn_cast<VPConstant>(V);
          return C && isa<ConstantInt>(C->getConstant());
        }))
      return Phi;
  }
  return nullptr;
}

void VPlanTransformEarlyExitLoop::transform() {
  VPEarlyExitCond *EEC = findEarlyExitCond(Plan);
  if (!EEC)
    return;
  // Divergence is computed after the planner's early transforms: a plan's
  // analysis from before loop massaging would not know its new blocks, so
  // the new instructions are not entered into it here.

  // The lanes that stay; the early-exiting branch stays in the loop while
  // the mask is set.
  Builder.setInsertPoint(EEC);
  Builder.setCurrentDebugLocation(EEC->getDebugLocation());
  auto *Mask =
      Builder.create<VPEarlyExitExecMask>("early.exit.exec.mask", EEC->getOperand(0));
  EEC->replaceAllUsesWith(Mask);
  EEC->getParent()->eraseInstruction(EEC);
  if (Mask->hasUsers())
    if (auto *Br = dyn_cast<VPBranchInst>(Mask->users().front()); Br && Br->isConditional())
      Br->swapSuccessors();

  // The latch goes on only while no lane leaves.
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  VPLoop *L = LI ? LI->getLoopFor(Mask->getParent()) : nullptr;
  VPBasicBlock *Latch = L ? L->getLoopLatch() : nullptr;
  VPBranchInst *T = Latch ? Latch->getTerminator() : nullptr;
  if (!T || !T->isConditional())
    return;
  VPBasicBlock *Header = L->getHeader();
  Builder.setInsertPoint(T);
  Builder.setCurrentDebugLocation(T->getDebugLocation());
  VPValue *C = T->getCondition();
  if (T->getSuccessor(0) == Header)
    C = Builder.createNot(C, "ee.latch.cond.canon");
  Latch->setCondBit(Builder.createAllZeroCheck(C, "ee.mask.is.zero"));
  if (T->getSuccessor(0) != Header)
    T->swapSuccessors();

  // After the loop: the first lane that left early, or the first and last
  // lanes when none did.
  VPBasicBlock *X = L->getExitBlock();
  if (!X)
    return;
  VPBranchInst *D = X->getTerminator();
  auto *Q = D ? dyn_cast_or_null<VPCmpInst>(D->getCondition()) : nullptr;
  VPValue *IdPhi = nullptr;
  if (Q)
    IdPhi = isa<VPConstant>(Q->getOperand(0)) ? Q->getOperand(1) : Q->getOperand(0);
  else
    IdPhi = findExitIdPhi(Latch);
  if (!IdPhi)
    return;
  if (Q)
    Builder.setInsertPoint(Q);
  else
    Builder.setInsertPointFirstNonPhi(X);
  Builder.setCurrentDebugLocation(DebugLoc());
  LLVMContext &Ctx = Plan.getLLVMContext();
  Type *LaneTy = Type::getInt32Ty(Ctx);
  VPCmpInst *Left = Builder.createCmpInst(
      CmpInst::ICMP_NE, IdPhi, Plan.getVPConstant(ConstantInt::get(IdPhi->getType(), 0)));
  auto *Lane = Builder.create<VPEarlyExitLane>("early.exit.lane", LaneTy, Left);
  VPCmpInst *Any = Builder.createCmpInst(CmpInst::ICMP_NE, Lane,
                                         Plan.getVPConstant(ConstantInt::getSigned(LaneTy, -1)));
  VPInstruction *First = Builder.create<VPSelectValOrLane>("ee.or.first.lane", Any, Lane, true);
  VPInstruction *Last = Builder.create<VPSelectValOrLane>("ee.or.last.lane", Any, Lane, false);

  // The finals of the normal exit's path read the chosen lane and are
  // computed before the dispatch.
  VPBasicBlock *N = X;
  if (Q) {
    auto *K = dyn_cast<VPConstant>(isa<VPConstant>(Q->getOperand(0)) ? Q->getOperand(0)
                                                                     : Q->getOperand(1));
    bool NonZero = K && !K->getConstant()->isNullValue();
    N = D->getSuccessor(NonZero ? 1 : 0);
  }
  VPPHINode *IndPhi = findInductionPHI(L);
  SmallVector<VPInstruction *, 4> Finals;
  for (VPInstruction &I : *N) {
    if (auto *IF = dyn_cast<VPInductionFinal>(&I)) {
      if (IndPhi)
        IF->setExtractOperands(IndPhi->getIncomingValue(Latch), First);
      Finals.push_back(IF);
    } else if (I.getOpcode() == VPInstruction::PrivateFinalUncond) {
      I.addOperand(Last);
      Finals.push_back(&I);
    }
  }
  if (N != X) {
    VPInstruction *After = Last;
    for (VPInstruction *I : Finals) {
      N->removeInstruction(I);
      X->addInstructionAfter(I, After);
      After = I;
    }
  }

  // The dispatch tests the exit of the chosen lane.
  if (Q) {
    Builder.setInsertPoint(Q);
    VPInstruction *Id = Builder.create<VPEarlyExitID>("early.exit.id", IdPhi, Last);
    Q->replaceUsesOfWith(IdPhi, Id);
  }

  Plan.getOptRptStatsForLoop(L).GeneralRemarks.emplace_back(
      Ctx, OptRemarkID::Remark15594, OptReportVerbosity::High);
}
