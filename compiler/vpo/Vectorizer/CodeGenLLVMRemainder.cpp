//===- CodeGenLLVMRemainder.cpp - The source loop as scalar remainder -------===//
//
// When the vector factor does not divide the trip count, or the count is
// only known at run time, the vector loop runs the vector trip count and
// the source loop, left in place, runs the iterations after it:
//
//   preheader:    vec.tc.check = TC < VF * UF  -> scalar.ph | vector code
//   vector code:  ... -> remtc.check
//   remtc.check:  TC == vector TC              -> exit | scalar.ph
//   scalar.ph:    each header PHI's start: its own start from the
//                 preheader; from remtc.check start + step * vector TC
//                 for an induction, the vector loop's final for a
//                 reduction
//   exit:         each PHI: the remainder's value from its latch, the
//                 vector loop's final from remtc.check
//
// The source loop is marked vectorised, and not to be unrolled again
// after an unrolled vector loop.
//
// A merged plan says all of this itself: its checks, the merge blocks
// whose PHIs carry each crossing value from loop to loop, and the scalar
// remainder instruction, whose live-in operands replace the header PHIs'
// starts and whose exit label replaces the latch's exit. The source loop
// then runs between the remainder's merge block and the plan's exit block
// of the remainder.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/MaskedModeLoopCreator.h"
#include "Vectorizer/VPLoopEntityInstructions.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

namespace llvm {
namespace vpo {

/// The constant step of `Phi`, an affine recurrence of `L`; null when it
/// is anything else.
static const SCEVConstant *getConstantStep(PHINode &Phi, const Loop &L, ScalarEvolution &SE) {
  if (!SE.isSCEVable(Phi.getType()))
    return nullptr;
  auto *AR = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(&Phi));
  if (!AR || AR->getLoop() != &L || !AR->isAffine())
    return nullptr;
  return dyn_cast<SCEVConstant>(AR->getStepRecurrence(SE));
}

/// The plan's final of the reduction `Phi`, a header PHI of `L`, runs:
/// the value an exit-block PHI takes from the update `Phi` carries around
/// the latch, when the plan finalises it as a reduction (or, with
/// `ConditionalPrivate`, as a conditional last private). Null otherwise.
static const VPValue *getReductionFinalOf(const VPlanVector &Plan, const Loop &L, PHINode &Phi,
                                          bool ConditionalPrivate = false) {
  BasicBlock *Latch = L.getLoopLatch(), *Exit = L.getUniqueExitBlock();
  if (!Latch || !Exit || Phi.getBasicBlockIndex(Latch) < 0)
    return nullptr;
  Value *Update = Phi.getIncomingValueForBlock(Latch);
  for (PHINode &ExitPhi : Exit->phis())
    if (ExitPhi.getBasicBlockIndex(Latch) >= 0 &&
        ExitPhi.getIncomingValueForBlock(Latch) == Update)
      if (const VPValue *Final = liveOutValueOf(Plan, &ExitPhi);
          ConditionalPrivate ? isa_and_nonnull<VPInstruction>(Final) &&
                                   cast<VPInstruction>(Final)->getOpcode() ==
                                       VPInstruction::PrivateFinalCond
                             : isa_and_nonnull<VPReductionFinal>(Final))
        return Final;
  return nullptr;
}

bool CodeGenLLVM::canEmitScalarRemainder(const VPlanVector &Plan, const Loop &L,
                                         PredicatedScalarEvolution &PSE) {
  ScalarEvolution &SE = *PSE.getSE();
  // The vector loop's count is read from the backedge-taken count: one that
  // holds only under run-time assumptions would need checks nothing emits.
  if (isa<SCEVCouldNotCompute>(SE.getBackedgeTakenCount(&L)) ||
      isa<SCEVCouldNotCompute>(PSE.getBackedgeTakenCount()) ||
      !PSE.getPredicate().isAlwaysTrue())
    return false;
  BasicBlock *Preheader = L.getLoopPreheader();
  BasicBlock *Exit = L.getUniqueExitBlock();
  if (!Preheader || !Exit || !L.getLoopLatch() || L.getExitingBlock() != L.getLoopLatch())
    return false;
  // The remainder resumes an induction where the vector loop stopped, and
  // a reduction or a conditional last private kept in registers at the
  // vector loop's final; any other recurrence would need a value no final
  // gives.
  for (PHINode &Phi : L.getHeader()->phis())
    if (Phi.getBasicBlockIndex(Preheader) < 0 ||
        (!getConstantStep(Phi, L, SE) && !getReductionFinalOf(Plan, L, Phi) &&
         !getReductionFinalOf(Plan, L, Phi, /*ConditionalPrivate=*/true)))
      return false;
  // A value used after the loop meets the remainder's at the exit: it must
  // reach its users through an exit PHI standing for one of the plan's
  // finals computed from registers.
  for (BasicBlock *BB : L.blocks())
    for (Instruction &I : *BB)
      for (User *U : I.users()) {
        auto *UI = dyn_cast<Instruction>(U);
        if (!UI)
          return false;
        if (L.contains(UI->getParent()))
          continue;
        auto *Phi = dyn_cast<PHINode>(UI);
        const auto *Final = Phi && Phi->getParent() == Exit
                                ? dyn_cast_or_null<VPInstruction>(liveOutValueOf(Plan, Phi))
                                : nullptr;
        if (!Final || (Final->getOpcode() != VPInstruction::ReductionFinal &&
                       Final->getOpcode() != VPInstruction::InductionFinal &&
                       Final->getOpcode() != VPInstruction::PrivateFinalUncond &&
                       Final->getOpcode() != VPInstruction::PrivateFinalCond))
          return false;
      }
  // Privates kept in memory need nothing of the remainder: every loop
  // finalises its own lanes into the original after the loop before it
  // (the source loop, a remainder or a peel, writes the original itself),
  // and a loop that is skipped writes nothing. What the last loop to
  // write leaves there is the private's value after the loop.
  bool HasVectorTripCount = false;
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB)
      if (I.getOpcode() == VPInstruction::VectorTripCountCalculation)
        HasVectorTripCount = true;
  return HasVectorTripCount;
}

bool CodeGenLLVM::canMergeScalarRemainder(const VPlanVector &Plan, const Loop &L) {
  const ScalarInOutList *InOuts = Plan.getExternals().getScalarLoopInOuts(&L);
  BasicBlock *Latch = L.getLoopLatch();
  if (!InOuts || !Latch)
    return false;
  for (PHINode &Phi : L.getHeader()->phis()) {
    const ScalarInOutDescr *Found = nullptr;
    for (const auto &Entry : *InOuts)
      if (Entry.second->Phi == &Phi && Entry.second->StartOpNum >= 0) {
        if (Found)
          return false;
        Found = Entry.second.get();
      }
    // The remainder starts the PHI at what the main loop leaves for the
    // next iteration: the value the PHI takes around the latch.
    if (!Found || Phi.getBasicBlockIndex(Latch) < 0 ||
        Found->LiveOut != Phi.getIncomingValueForBlock(Latch) ||
        !Plan.getLiveOutValue(Found->MergeId))
      return false;
  }
  return true;
}

/// Whether `Call` is an intrinsic that touches no memory (a minimum, a
/// maximum, an absolute value): widened at whatever factor the loop that
/// holds it runs, like any operation, or made lane by lane where it has no
/// vector form, and harmless on the lanes a mask leaves off.
static bool isCallOfAnyFactor(const VPInstruction &Call) {
  const Function *Callee = cast<VPCallInstruction>(Call).getCalledFunction();
  return Callee && Callee->isIntrinsic() && Callee->doesNotAccessMemory();
}

bool CodeGenLLVM::canRunAtAnotherFactor(const VPlanVector &Plan) {
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB)
      switch (I.getOpcode()) {
      case VPInstruction::InvSCEVWrapper:
        return false;
      default:
        break;
      }
  return true;
}

/// Whether `Call` is a non-POD private's constructor or destructor: a
/// call on the private's memory.
static bool isPrivateHelperCall(const VPCallInstruction &Call) {
  return any_of(Call.operands(), [](const VPValue *Op) { return isa<VPAllocatePrivate>(Op); });
}

bool CodeGenLLVM::canRunMasked(const VPlanVector &Masked) {
  VPLoopInfo *VPLI = const_cast<VPlanVector &>(Masked).getVPLoopInfo();
  if (Masked.getVPlanKind() != VPlan::MaskedKind || !VPLI || VPLI->empty() ||
      std::next(VPLI->begin()) != VPLI->end())
    return false;
  const VPLoop &L = **VPLI->begin();
  if (!L.getSubLoops().empty() || !MaskedModeLoopCreator::getMaskedTripCount(L))
    return false;
  for (const VPBasicBlock &BB : Masked)
    for (const VPInstruction &I : BB) {
      // A last value counted from the final lane would read a lane past
      // the bound.
      if (auto *Final = dyn_cast<VPInductionFinal>(&I); Final && Final->getNumOperands() < 2)
        return false;
      switch (I.getOpcode()) {
      case Instruction::Call: {
        // Its lanes past the bound are discarded. A private's lifetime
        // markers and its constructor and destructor calls lie outside the
        // loop, over every lane's copy.
        const auto &Call = cast<VPCallInstruction>(I);
        if (Call.isLifetimeStartOrEndIntrinsic() ||
            (!L.contains(I.getParent()) && isPrivateHelperCall(Call)))
          break;
        // One marked to run every lane unmasked would run those too.
        if (Call.getVectorizationScenario() == VPCallInstruction::UnmaskedVectorVariant &&
            !isSafeToRunOnEveryLane(Call))
          return false;
        break;
      }
      case VPInstruction::InvSCEVWrapper:
        return false;
      // The last value of a private comes from the highest lane the
      // last iteration's mask kept, never from the final lane: the
      // masked forms only.
      case VPInstruction::PrivateFinalUncond:
      case VPInstruction::PrivateFinalUncondMem:
      case VPInstruction::PrivateFinalArray:
      case VPInstruction::PrivateLastValueNonPOD:
      case VPInstruction::PrivateLastValueNonPODArray:
      case VPInstruction::F90DVPrivateFinal:
        return false;
      default:
        break;
      }
    }
  return true;
}

bool CodeGenLLVM::canCallUnderMask(const VPlanVector &Masked, unsigned VF,
                                   const TargetLibraryInfo *TLI) {
  VPLoopInfo *VPLI = const_cast<VPlanVector &>(Masked).getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return false;
  const VPLoop &L = **VPLI->begin();
  for (const VPBasicBlock &BB : Masked)
    for (const VPInstruction &I : BB) {
      const auto *Call = dyn_cast<VPCallInstruction>(&I);
      if (!Call || I.getOpcode() != Instruction::Call || !L.contains(&BB) ||
          Call->isLifetimeStartOrEndIntrinsic() || isCallOfAnyFactor(I))
        continue;
      // The lanes past the bound are off only in blocks under the mask.
      if (!BB.getPredicate())
        return false;
      switch (Call->getVectorizationScenario()) {
      case VPCallInstruction::Serialization:
      case VPCallInstruction::DoNotWiden:
      case VPCallInstruction::LibraryFunc:
      case VPCallInstruction::TrivialVectorIntrinsic:
        break;
      case VPCallInstruction::VectorVariant: {
        const std::optional<VFInfo> &Variant = Call->getVecProperties().MatchedVecVariant;
        if (!Variant || !Variant->isMasked())
          return false;
        break;
      }
      case VPCallInstruction::UnmaskedVectorVariant:
        if (!isSafeToRunOnEveryLane(*Call))
          return false;
        break;
      default:
        return false;
      }
    }
  return canLowerCallsAt(Masked, VF, TLI);
}

bool CodeGenLLVM::canEmitScalarPeel(const Loop &L) {
  BasicBlock *Latch = L.getLoopLatch();
  auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
  if (!Cmp || !Cmp->getOperand(0)->getType()->isIntegerTy() || L.getExitingBlock() != Latch)
    return false;
  // Exactly one side is the bound; the other is what a header PHI takes
  // around the latch, so that the peel's count bounds its iterations.
  bool Inv0 = L.isLoopInvariant(Cmp->getOperand(0));
  if (Inv0 == L.isLoopInvariant(Cmp->getOperand(1)))
    return false;
  Value *Moving = Cmp->getOperand(Inv0 ? 1 : 0);
  return any_of(L.getHeader()->phis(), [&](PHINode &Phi) {
    return Phi.getBasicBlockIndex(Latch) >= 0 && Phi.getIncomingValueForBlock(Latch) == Moving;
  });
}

void CodeGenLLVM::lowerScalarRemainder(VPScalarRemainder *R) {
  assert(R->getLoop() == OrigLoop && "the remainder is the source loop");
  assert(BlockPlaceholder && "the remainder's block has no branch yet");
  BasicBlock *Entry = Builder.GetInsertBlock();
  for (unsigned K = 0, N = R->getNumOperands(); K != N; ++K) {
    Use *U = R->getOrigUse(K);
    Value *V = getScalarValue(R->getOperand(K), 0);
    if (auto *Phi = dyn_cast<PHINode>(U->getUser())) {
      unsigned Idx = U->getOperandNo();
      Phi->setIncomingValue(Idx, V);
      Phi->setIncomingBlock(Idx, Entry);
      continue;
    }
    U->set(V);
  }
  Instruction *Br = BranchInst::Create(OrigHeader);
  ReplaceInstWithInst(BlockPlaceholder, Br);
  BlockPlaceholder = nullptr;
  Builder.SetInsertPoint(Br);
  OrigLoopReused = true;
  // The remainder of an unrolled vector loop is not unrolled again: the
  // planner marked the source loop when it unrolled the plan.
  addStringMetadataToLoop(OrigLoop, "llvm.loop.isvectorized", 1);
}

void CodeGenLLVM::lowerScalarPeel(VPScalarPeel *P) {
  assert(P->getLoop() == OrigLoop && "the peel copies the source loop");
  assert(BlockPlaceholder && "the peel's block has no branch yet");
  assert(PeelClones.empty() && "a plan has one peel");
  BasicBlock *Entry = Builder.GetInsertBlock();
  Function *F = OrigHeader->getParent();
  // The copy is made before the remainder, which is the source loop
  // itself, changes its header PHIs. Where the plan says the source loop
  // serves a second scalar loop (the remainder), the copy is that loop's
  // clone and is named so.
  const char *Suffix = P->getNeedCloneOrigLoop() ? ".sl.clone" : ".peel";
  ValueToValueMapTy VMap;
  SmallVector<BasicBlock *, 8> Blocks;
  BasicBlock *After = Entry;
  for (BasicBlock *BB : OrigLoop->blocks()) {
    BasicBlock *Copy = CloneBasicBlock(BB, VMap, Suffix, F);
    Copy->moveAfter(After);
    After = Copy;
    BlockOrder[Copy] = BlockOrder.size() + 1;
    VMap[BB] = Copy;
    Blocks.push_back(Copy);
  }
  remapInstructionsInBlocks(Blocks, VMap);
  for (const auto &[From, To] : VMap)
    PeelClones[From] = To;
  // The copy starts where the source loop starts.
  auto *Header = cast<BasicBlock>(VMap[OrigHeader]);
  for (PHINode &Phi : Header->phis())
    if (int Idx = Phi.getBasicBlockIndex(OrigPreheader); Idx >= 0)
      Phi.setIncomingBlock(unsigned(Idx), Entry);
  // The operands replace the copy's uses of the exit label and the bound.
  for (unsigned K = 0, N = P->getNumOperands(); K != N; ++K) {
    Use *U = P->getOrigUse(K);
    auto *User = cast<Instruction>(VMap[U->getUser()]);
    Value *V = getScalarValue(P->getOperand(K), 0);
    Type *Ty = U->get()->getType();
    if (V->getType() != Ty) {
      IRBuilderBase::InsertPointGuard Guard(Builder);
      Builder.SetInsertPoint(BlockPlaceholder);
      V = Builder.CreateZExtOrTrunc(V, Ty, "peel.ub");
    }
    User->setOperand(U->getOperandNo(), V);
  }
  // The copy is counted in the peel's own loop: no further vectorisation
  // or unrolling of its few iterations.
  LLVMContext &Ctx = Builder.getContext();
  auto *Latch = cast<BasicBlock>(VMap[OrigLoop->getLoopLatch()]);
  Metadata *Marks[] = {
      nullptr,
      MDNode::get(Ctx, {MDString::get(Ctx, "llvm.loop.isvectorized"),
                        ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), 1))}),
      MDNode::get(Ctx, {MDString::get(Ctx, "llvm.loop.unroll.disable")})};
  MDNode *LoopID = MDNode::getDistinct(Ctx, Marks);
  LoopID->replaceOperandWith(0, LoopID);
  Latch->getTerminator()->setMetadata(LLVMContext::MD_loop, LoopID);
  Instruction *Br = BranchInst::Create(Header);
  ReplaceInstWithInst(BlockPlaceholder, Br);
  BlockPlaceholder = nullptr;
  Builder.SetInsertPoint(Br);
}

void CodeGenLLVM::lowerOrigLiveOut(VPInstruction *I) {
  const VPScalarLoopBase *ScalarLoop;
  const Value *Out;
  if (auto *Peel = dyn_cast<VPOrigLiveOutPeel>(I)) {
    ScalarLoop = Peel->getScalarLoop();
    Out = Peel->getLiveOutVal();
  } else {
    auto *Rem = cast<VPOrigLiveOutRemainder>(I);
    ScalarLoop = Rem->getScalarLoop();
    Out = Rem->getLiveOutVal();
  }
  auto *V = const_cast<Value *>(Out);
  auto *Def = dyn_cast<Instruction>(V);
  if (!Def || !OrigLoop->contains(Def)) {
    setScalar(I, 0, V);
    return;
  }
  BasicBlock *Latch = OrigLoop->getLoopLatch();
  if (isa<VPOrigLiveOutPeel>(I)) {
    V = PeelClones.lookup(V);
    Latch = cast_or_null<BasicBlock>(PeelClones.lookup(Latch));
    assert(V && Latch && "the peel's copy holds the value");
  }
  // The loop leaves through its latch only; the value reaches the blocks
  // after it through a PHI of the exit.
  BasicBlock *Exit = nullptr;
  for (const VPValue *Op : ScalarLoop->operands())
    if (const auto *BB = dyn_cast<VPBasicBlock>(Op))
      Exit = cast<BasicBlock>(getScalarValue(const_cast<VPBasicBlock *>(BB), 0));
  assert(Exit && "the scalar loop names its exit");
  PHINode *Phi = PHINode::Create(V->getType(), 1, V->getName() + ".lcssa");
  Phi->insertInto(Exit, Exit->getFirstNonPHIIt());
  Phi->addIncoming(V, Latch);
  setScalar(I, 0, Phi);
}

Value *CodeGenLLVM::clampVectorTCCopy(Value *VTC) {
  // The vector loop's latch may compare as signed in a type narrower than
  // the trip count's: a count beyond its reach runs no vector iteration.
  Type *TCTy = TripCount->getType(), *VecTy = VTC->getType();
  unsigned TCBits = TCTy->getIntegerBitWidth(), VecBits = VecTy->getIntegerBitWidth();
  if (VecBits > TCBits)
    return VTC;
  APInt Reach = APInt::getSignedMaxValue(VecBits).zext(TCBits);
  Value *High = Builder.CreateICmpUGT(TripCount, ConstantInt::get(TCTy, Reach), "vec.tc.reach");
  return Builder.CreateSelect(High, ConstantInt::get(VecTy, 0), VTC);
}

void CodeGenLLVM::emitScalarRemainder() {
  LLVMContext &Ctx = Builder.getContext();
  Function *F = OrigHeader->getParent();
  ScalarEvolution &SE = *PSE->getSE();
  // The steps and the reductions' finals are read while the source loop
  // is still whole.
  struct HeaderPhi {
    PHINode *Phi;
    const SCEVConstant *Step;
    Value *Final;
  };
  SmallVector<HeaderPhi, 4> Phis;
  for (PHINode &Phi : OrigHeader->phis()) {
    const SCEVConstant *Step = getConstantStep(Phi, *OrigLoop, SE);
    Value *Final = nullptr;
    if (!Step) {
      const VPValue *Of = getReductionFinalOf(*Plan, *OrigLoop, Phi);
      if (!Of)
        Of = getReductionFinalOf(*Plan, *OrigLoop, Phi, /*ConditionalPrivate=*/true);
      assert(Of && "the remainder resumes every recurrence from a final");
      Final = getScalarValue(const_cast<VPValue *>(Of), 0);
    }
    Phis.push_back({&Phi, Step, Final});
  }

  // Every edge of the vector code to the exit now goes through the check
  // after the vector loop.
  auto *RemCheck = BasicBlock::Create(Ctx, "remtc.check", F, LoopExitBlock);
  SmallVector<BasicBlock *, 2> VectorExits;
  for (BasicBlock *Pred : predecessors(LoopExitBlock))
    if (!OrigLoop->contains(Pred) && Pred != RemCheck)
      VectorExits.push_back(Pred);
  for (BasicBlock *Pred : VectorExits)
    Pred->getTerminator()->replaceSuccessorWith(LoopExitBlock, RemCheck);
  // The exit's PHIs take the vector loop's finals through the check.
  for (PHINode &Phi : LoopExitBlock->phis()) {
    Value *FromVector = nullptr;
    for (BasicBlock *Pred : VectorExits)
      if (int Idx = Phi.getBasicBlockIndex(Pred); Idx >= 0) {
        FromVector = Phi.getIncomingValue(unsigned(Idx));
        Phi.removeIncomingValue(unsigned(Idx), /*DeletePHIIfEmpty=*/false);
      }
    if (FromVector)
      Phi.addIncoming(FromVector, RemCheck);
  }
  auto *ScalarPH = BasicBlock::Create(Ctx, "scalar.ph", F, OrigHeader);

  // The vector loop may count in a narrower type than the trip count: the
  // two are compared in the wider one.
  IRBuilder<> B(RemCheck);
  Value *VecTC = VectorTripCount;
  Type *TCTy = TripCount->getType(), *VecTy = VecTC->getType();
  Type *WideTy = TCTy->getIntegerBitWidth() >= VecTy->getIntegerBitWidth() ? TCTy : VecTy;
  Value *AllDone = B.CreateICmpEQ(B.CreateZExtOrTrunc(TripCount, WideTy),
                                  B.CreateZExtOrTrunc(VecTC, WideTy), "remtc.cmp");
  SmallVector<Value *, 4> Resume;
  for (auto &[Phi, Step, Final] : Phis) {
    if (!Step) {
      Resume.push_back(Final);
      continue;
    }
    Value *Start = Phi->getIncomingValueForBlock(OrigPreheader);
    Type *StepTy = Step->getType();
    Value *Offset = B.CreateMul(B.CreateZExtOrTrunc(VecTC, StepTy, "vec.tc.cast"),
                                ConstantInt::get(StepTy, Step->getAPInt()), "ind.offset");
    if (Phi->getType()->isPointerTy())
      Resume.push_back(B.CreateGEP(B.getInt8Ty(), Start, Offset, "ind.resume"));
    else
      Resume.push_back(B.CreateAdd(Start, Offset, "ind.resume"));
  }
  B.CreateCondBr(AllDone, LoopExitBlock, ScalarPH);

  B.SetInsertPoint(ScalarPH);
  for (auto [K, Entry] : enumerate(Phis)) {
    PHINode *Phi = Entry.Phi;
    int Idx = Phi->getBasicBlockIndex(OrigPreheader);
    PHINode *Start = B.CreatePHI(Phi->getType(), 2, Phi->getName() + ".resume");
    Start->addIncoming(Phi->getIncomingValue(Idx), OrigPreheader);
    Start->addIncoming(Resume[K], RemCheck);
    Phi->setIncomingBlock(Idx, ScalarPH);
    Phi->setIncomingValue(Idx, Start);
  }
  B.CreateBr(OrigHeader);

  // The vector code runs only when one vector iteration fits.
  Instruction *Term = OrigPreheader->getTerminator();
  BasicBlock *VectorEntry = Term->getSuccessor(0);
  B.SetInsertPoint(Term);
  // So does a count the vector loop's own counter cannot reach: its latch
  // may compare as signed in a type narrower than the count's.
  unsigned TCBits = TCTy->getIntegerBitWidth(), VecBits = VecTy->getIntegerBitWidth();
  Value *TooFew;
  if (VecBits <= TCBits) {
    APInt Reach = APInt::getSignedMaxValue(VecBits).zext(TCBits);
    Value *Low = B.CreateICmpULT(TripCount, ConstantInt::get(TCTy, VF * UF));
    Value *High = B.CreateICmpUGT(TripCount, ConstantInt::get(TCTy, Reach));
    TooFew = B.CreateOr(Low, High, "vec.tc.check");
  } else {
    TooFew = B.CreateICmpULT(TripCount, ConstantInt::get(TCTy, VF * UF), "vec.tc.check");
  }
  B.CreateCondBr(TooFew, ScalarPH, VectorEntry);
  Term->eraseFromParent();
  // The remainder of an unrolled vector loop is not unrolled again: the
  // planner marked the source loop when it unrolled the plan.
  addStringMetadataToLoop(OrigLoop, "llvm.loop.isvectorized", 1);
}

} // namespace vpo
} // namespace llvm
