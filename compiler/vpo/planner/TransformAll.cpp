//===- TransformAll.cpp - Plan rewrites over every per-factor plan --------===//

#include "planner/TransformAll.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanLCSSA.h"
#include "Vectorizer/VPlanLoopCFU.h"
#include "Vectorizer/VPlanPredicator.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Applies the rewrites around predication to the per-factor plans of a map. The map-level methods
// pass through transformAllVPlans, which hands each distinct plan to the overload that works on a
// single plan. The peephole and the blending step share the divergence analysis attached to the
// plan: they add instructions to it and must keep it up to date, because later steps ask it about
// those values.
extern cl::opt<bool> EnableBlendWithSafeValue;

static cl::opt<bool> DisableVPlanPredicator("disable-vplan-predicator", cl::init(false),
                                            cl::Hidden, cl::desc("Disable VPlan predicator."));

static cl::opt<bool> EnableBoolCmpPeephole(
    "vplan-enable-bool-cmp-peephole", cl::init(true), cl::Hidden,
    cl::desc("Enable peephole optimization on comparisons of boolean values"));

/// The plan's outermost loop has exactly one exiting edge.
static bool hasSingleExitOutermostLoop(const VPlanVector &Plan) {
  // Only the first top-level loop is looked at. A plan without loop info or without loops gives
  // false.
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  return LI && !LI->empty() && (*LI->begin())->getExitBlock();
}

/// `To` takes the shape the analysis holds for `From`.
static void copyShape(DivergenceAnalysisBase &DA, VPValue &From, VPValue &To) {
  // The full analysis records a shape for a value, while the other kind only tells divergent from
  // uniform. The shape is copied and not recomputed, so To must compute the same lanes as From or,
  // for a negated boolean, vary in the same way.
  if (auto *VecDA = dyn_cast<DivergenceAnalysis>(&DA))
    VecDA->updateVectorShape(&To, VecDA->getVectorShape(From));
  else if (DA.isDivergent(From))
    DA.markDivergent(To);
  else
    DA.markUniform(To);
}

// Factors often share a plan, and a second visit would predicate it twice. With keys 1, 2 and 4 on
// one plan, key 1 is skipped, key 2 runs Fn and key 4 finds the plan already visited. A plan held
// only under key 1 is never touched, and empty slots are skipped.
void TransformAll::transformAllVPlans(VPlanMap &Plans, function_ref<void(VPlanVector &)> Fn) {
  SmallPtrSet<VPlanVector *, 2> Visited;
  for (auto &[VF, Pair] : Plans) {
    if (VF == 1)
      continue;
    if (Pair.MainPlan && Visited.insert(Pair.MainPlan.get()).second)
      Fn(*Pair.MainPlan);
    if (Pair.MaskedModePlan && Visited.insert(Pair.MaskedModePlan.get()).second)
      Fn(*Pair.MaskedModePlan);
  }
}

// The order matters: the peephole simplifies conditions before the predicator uses them, and the
// blending reads the block predicates that exist only after predication.
void TransformAll::predicationTransforms(VPlanMap &Plans) {
  runPeepholeBeforePredicator(Plans);
  predicate(Plans);
  blendWithSafeValue(Plans);
  disableNegOneStrideOptInMaskedModeVPlans(Plans);
}

void TransformAll::predicate(VPlanMap &Plans) {
  // Switches off predication alone; the other steps of predicationTransforms still run.
  if (DisableVPlanPredicator)
    return;
  transformAllVPlans(Plans, [](VPlanVector &Plan) { predicate(Plan); });
}

void TransformAll::predicate(VPlanVector &Plan) {
  // These two steps need the single exit, and the loop-closed form has to be there before the loop
  // rewrite runs. The predicator below runs for plans of either shape.
  if (hasSingleExitOutermostLoop(Plan)) {
    formLCSSA(Plan, /*SkipOutermost=*/false);
    VPlanLoopCFU(Plan).run();
  }
  VPlanPredicator(Plan).predicate();
}

void TransformAll::blendWithSafeValue(VPlanMap &Plans) {
  if (!EnableBlendWithSafeValue)
    return;
  transformAllVPlans(Plans, [](VPlanVector &Plan) { blendWithSafeValue(Plan); });
}

/// The constrained floating-point intrinsic a plan call stands for, or null.
static const ConstrainedFPIntrinsic *getConstrainedFPIntrin(const VPInstruction &I) {
  // A call already rewritten as a library call still stands for the same source call, so both
  // opcodes are accepted. The underlying call may be absent, which gives null.
  if (I.getOpcode() != Instruction::Call &&
      I.getOpcode() != VPInstruction::TransformLibraryCall)
    return nullptr;
  auto *Call = dyn_cast<VPCallInstruction>(&I);
  if (!Call)
    return nullptr;
  return dyn_cast_or_null<ConstrainedFPIntrinsic>(Call->getUnderlyingCallInst());
}

void TransformAll::blendWithSafeValue(VPlanVector &Plan) {
  // Without divergence information the unsafe divisions cannot be told apart, so the plan is left
  // as it is.
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  if (!DA)
    return;
  auto IsUnsafeDivRem = [&](VPInstruction &I) {
    switch (I.getOpcode()) {
    case Instruction::UDiv:
    case Instruction::SDiv:
    case Instruction::URem:
    case Instruction::SRem:
      // In a masked block the vector division still runs on inactive lanes, where a zero divisor
      // would trap. Uniform divisions, and those whose divisor is known not to trap, are left
      // alone.
      return I.getParent()->getBlockPredicate() && DA->isDivergent(I) &&
             !isDivisorSpeculationSafeForDivRem(I.getOpcode(), I.getOperand(1));
    default:
      return false;
    }
  };
  auto IsTrappingFPCall = [&](VPInstruction &I) {
    const ConstrainedFPIntrinsic *FP = getConstrainedFPIntrin(I);
    if (!FP || !I.getParent()->getBlockPredicate())
      return false;
    // A call without a recorded exception behaviour, or one that ignores exceptions, needs no
    // blending.
    std::optional<fp::ExceptionBehavior> EB = FP->getExceptionBehavior();
    return EB && *EB != fp::ebIgnore;
  };
  // Candidates are gathered first, so that no select is inserted into a block while it is being
  // walked.
  SmallVector<VPInstruction *, 8> DivRems, FPCalls;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB) {
      if (IsUnsafeDivRem(I))
        DivRems.push_back(&I);
      else if (IsTrappingFPCall(I))
        FPCalls.push_back(&I);
    }

  VPBuilder Builder;
  for (VPInstruction *I : DivRems) {
    Builder.setInsertPoint(I);
    VPValue *Divisor = I->getOperand(1);
    // Dividing by 1 cannot trap for any dividend. With divisors 0, 3, 5, 0 and only the middle two
    // lanes active, the division sees 1, 3, 5, 1.
    VPValue *One = Plan.getVPConstant(ConstantInt::get(Divisor->getType(), 1));
    VPInstruction *Safe = Builder.createSelect(I->getParent()->getPredicate(), Divisor, One);
    // The select is new to the analysis, so its shape must be computed before anything asks for
    // it.
    DA->updateDivergence(*Safe);
    I->replaceUsesOfWith(Divisor, Safe);
  }
  // Masked-off lanes compute on 1.0 alone. A constant or a value from
  // outside the loop is blended too: a uniform zero divisor would raise
  // division by zero with no lane active, and any constant but 1.0 may make
  // a lane inexact.
  auto IsOne = [](VPValue *V) {
    auto *C = dyn_cast<VPConstant>(V);
    auto *FP = C ? dyn_cast<ConstantFP>(C->getConstant()) : nullptr;
    return FP && FP->isExactlyValue(1.0);
  };
  for (VPInstruction *I : FPCalls) {
    Builder.setInsertPoint(I);
    VPValue *Mask = I->getParent()->getPredicate();
    // Remembers the selects made for this call. When a value is passed twice, the first
    // replacement changes both operands, and the second would otherwise be blended again.
    SmallPtrSet<VPValue *, 4> Created;
    // The last operand is left out. Writing the bound as Op + 1 avoids the unsigned wrap that
    // subtracting 1 from a count of 0 would give.
    for (unsigned Op = 0; Op + 1 < I->getNumOperands(); ++Op) {
      VPValue *V = I->getOperand(Op);
      if (Created.contains(V) || !V->getType()->isFloatingPointTy() || IsOne(V))
        continue;
      VPValue *One = Plan.getVPConstant(ConstantFP::get(V->getType(), 1.0));
      VPInstruction *Safe = Builder.createSelect(Mask, V, One);
      DA->updateDivergence(*Safe);
      I->replaceUsesOfWith(V, Safe);
      Created.insert(Safe);
    }
  }
}

void TransformAll::runPeepholeBeforePredicator(VPlanMap &Plans) {
  transformAllVPlans(Plans, [](VPlanVector &Plan) { runPeepholeBeforePredicator(Plan); });
}

void TransformAll::runPeepholeBeforePredicator(VPlanVector &Plan) {
  // Plans whose outermost loop has several exits or is missing are not simplified.
  if (!hasSingleExitOutermostLoop(Plan))
    return;
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  SmallVector<VPInstruction *, 8> ToErase;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB) {
      if (I.getOpcode() == Instruction::ZExt) {
        auto *Trunc = dyn_cast<VPInstruction>(I.getOperand(0));
        // The truncation is erased along with the extension, so the extension must be its only
        // user.
        if (!Trunc || Trunc->getOpcode() != Instruction::Trunc || Trunc->getNumUsers() != 1)
          continue;
        auto *X = dyn_cast<VPInstruction>(Trunc->getOperand(0));
        if (!X || X->getType() != I.getType())
          continue;
        unsigned Bits = Trunc->getType()->getScalarSizeInBits();
        unsigned XBits = X->getType()->getScalarSizeInBits();
        // Keeps just the bits that survive the truncation: from 32 bits to 8 and back, the mask is
        // 255, so 300 becomes 44 either way.
        VPValue *Mask = Plan.getVPConstant(APInt::getAllOnes(Bits).zext(XBits));
        VPBuilder Builder(&BB, I.getIterator());
        VPInstruction *And = Builder.createNaryOp(Instruction::And, X->getType(), {X, Mask});
        And->setDebugLocation(I.getDebugLocation());
        I.replaceAllUsesWith(And);
        if (DA)
          copyShape(*DA, I, *And);
        // Erasing is put off until the walk is over, to keep its iterators valid. The extension is
        // queued before the truncation, so the user goes before the value it uses.
        ToErase.push_back(&I);
        ToErase.push_back(Trunc);
        continue;
      }
      auto *Cmp = dyn_cast<VPCmpInst>(&I);
      if (!Cmp || !EnableBoolCmpPeephole)
        continue;
      VPValue *Op0 = Cmp->getOperand(0), *Op1 = Cmp->getOperand(1);
      CmpInst::Predicate Pred = Cmp->getPredicate();
      // The constant may stand on either side. Equality and inequality read the same both ways, so
      // swapping the predicate does not change which of them is matched.
      VPConstantInt *C = dyn_cast<VPConstantInt>(Op0);
      VPValue *B = Op1;
      if (!C) {
        C = dyn_cast<VPConstantInt>(Op1);
        B = Op0;
        Pred = Cmp->getSwappedPredicate();
      }
      if (!C || !B->getType()->isIntegerTy(1) ||
          (Pred != CmpInst::ICMP_EQ && Pred != CmpInst::ICMP_NE))
        continue;
      bool IsZero = C->getConstantInt()->isZero();
      // For a boolean b, "b != 0" and "b == 1" are b itself, while "b == 0" and "b != 1" are its
      // negation and need a new instruction.
      if ((IsZero && Pred == CmpInst::ICMP_NE) || (!IsZero && Pred == CmpInst::ICMP_EQ)) {
        Cmp->replaceAllUsesWith(B);
      } else {
        VPBuilder Builder(&BB, Cmp->getIterator());
        VPInstruction *Not = Builder.createNot(B);
        Cmp->replaceAllUsesWith(Not);
        if (DA)
          copyShape(*DA, *Cmp, *Not);
      }
      ToErase.push_back(Cmp);
    }
  for (VPInstruction *I : ToErase)
    I->getParent()->eraseInstruction(I);
}

void TransformAll::disableNegOneStrideOptInMaskedModeVPlans(VPlanMap &Plans) {
  transformAllVPlans(Plans, [](VPlanVector &Plan) {
    disableNegOneStrideOptInMaskedModeVPlans(Plan);
  });
}

void TransformAll::disableNegOneStrideOptInMaskedModeVPlans(VPlanVector &Plan) {
  if (Plan.getVPlanKind() != VPlan::MaskedKind)
    return;
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  // Reverse accesses are turned off only when the trip count of the first top-level loop is not an
  // estimate; otherwise the masked plan keeps its settings.
  if (!LI || LI->empty() || (*LI->begin())->getTripCountInfo().IsEstimated)
    return;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I))
        Mem->setReverseAccessAllowed(false);
}

} // namespace vpo
} // namespace llvm
