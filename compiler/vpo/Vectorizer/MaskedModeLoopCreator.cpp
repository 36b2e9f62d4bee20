#include "Vectorizer/MaskedModeLoopCreator.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// The IR path's switch, "vplan-enable-masked-variant", is the driver's.
static cl::opt<bool> EnableMaskedVariantHIR("vplan-enable-masked-variant-hir", cl::init(true),
                                            cl::Hidden,
                                            cl::desc("Enable masked variant for HIR vectorizer"));

namespace {

/// The first user of `V` that is a PHI of `Header`.
VPPHINode *findHeaderPhiUser(const VPValue &V, const VPBasicBlock *Header) {
  for (VPUser *U : V.users())
    if (auto *Phi = dyn_cast<VPPHINode>(U); Phi && Phi->getParent() == Header)
      return Phi;
  return nullptr;
}

bool isOutside(const VPUser *U, const VPLoop &L) {
  auto *I = dyn_cast<VPInstruction>(U);
  return I && !L.contains(I->getParent());
}

/// The masked counterpart of an exit-block private final, or null for an
/// instruction that has none.
VPInstruction *createMaskedFinal(VPInstruction &F, VPValue *HM, VPValue *Init,
                                 VPBuilder &Builder) {
  LLVMContext &Ctx = F.getType()->getContext();
  switch (F.getOpcode()) {
  case VPInstruction::PrivateFinalUncond:
    return Builder.createNaryOp(VPInstruction::PrivateFinalMasked, F.getType(),
                                {F.getOperand(0), HM, Init});
  case VPInstruction::PrivateFinalUncondMem:
    return Builder.createNaryOp(VPInstruction::PrivateFinalMaskedMem, F.getType(),
                                {F.getOperand(0), HM});
  case VPInstruction::PrivateFinalArray:
    return Builder.createNaryOp(VPInstruction::PrivateFinalArrayMasked, F.getType(),
                                {F.getOperand(0), F.getOperand(1), HM});
  case VPInstruction::PrivateLastValueNonPOD: {
    auto &NonPOD = cast<VPPrivateLastValueNonPODTemplInst<133u>>(F);
    return Builder.insert(new VPPrivateLastValueNonPODTemplInst<147u>(
        Ctx, {F.getOperand(0), F.getOperand(1), HM}, NonPOD.getFunction()));
  }
  case VPInstruction::PrivateLastValueNonPODArray: {
    auto &NonPOD = cast<VPPrivateNonPODInstImpl<136u>>(F);
    return Builder.insert(new VPPrivateNonPODInstImpl<137u>(
        Ctx, {F.getOperand(0), F.getOperand(1), HM}, NonPOD.getFunction()));
  }
  case VPInstruction::F90DVPrivateFinal:
    return Builder.insert(new VPF90DVPrivateFinalMasked(
        cast<VPF90DVPrivateFinal>(F).getElementType(),
        {F.getOperand(0), F.getOperand(1), F.getOperand(2), HM}));
  default:
    return nullptr;
  }
}

/// Whether `L` has the shape the masked form is made from: a preheader with
/// one successor, one exit block, a latch that branches to the header or
/// the exit on a compare of the induction's increment against the vector
/// trip count, read by that branch alone, and a header PHI of the induction
/// that starts from its initialisation. A loop of any other shape has no
/// masked form here.
bool hasMaskedForm(VPLoop &L) {
  VPBasicBlock *H = L.getHeader();
  VPBasicBlock *Preheader = L.getLoopPreheader();
  VPBasicBlock *Exit = L.getExitBlock();
  VPBasicBlock *Latch = L.getLoopLatch();
  if (!H || !Preheader || Preheader->getNumSuccessors() != 1 || !Preheader->getTerminator() ||
      !Exit || !Latch)
    return false;
  VPBranchInst *LatchBr = Latch->getTerminator();
  if (!LatchBr || !LatchBr->isConditional())
    return false;
  VPBasicBlock *Succ0 = LatchBr->getSuccessor(0), *Succ1 = LatchBr->getSuccessor(1);
  if (!((Succ0 == H && Succ1 == Exit) || (Succ0 == Exit && Succ1 == H)))
    return false;
  auto *Cond = dyn_cast_or_null<VPCmpInst>(LatchBr->getCondition());
  if (!Cond || Cond->getNumUsers() != 1 ||
      (!isa<VPVectorTripCountCalculation>(Cond->getOperand(1)) &&
       !isa<VPVectorTripCountCalculation>(Cond->getOperand(0))))
    return false;
  VPInstruction *IVNext = MaskedModeLoopCreator::getInductionVariable(&L);
  if (!IVNext)
    return false;
  VPPHINode *IVPhi = findHeaderPhiUser(*IVNext, H);
  if (IVPhi->getNumIncomingValues() != 2)
    return false;
  VPValue *Start = IVPhi->getIncomingValue(0u) == IVNext ? IVPhi->getIncomingValue(1u)
                                                         : IVPhi->getIncomingValue(0u);
  return isa<VPInductionInit>(Start);
}

/// The source loop of the loop `L` of `M` (copied from `SourceL`) when it
/// runs one iteration more than the bound `UB` says for `UB` = 0, else
/// null. `Cond`, the latch test, compares with the vector trip count of
/// `UB`. The IR planner counts the vector loop of a normalised induction,
/// which starts at 0, by the bound of an exclusive latch even where the
/// loop is entered unguarded, its trip count being `umax(UB, 1)`. A latch
/// that includes its bound, an equality test (its bound 0 stands for the
/// counter's whole range), a nonzero constant bound, a bound that is the
/// trip count or is known nonzero on entry, and a loop scalar evolution
/// cannot count are counted by the bound.
Loop *getLoopCountedPastBound(VPlanVector &M, const VPLoop &SourceL, const VPLoop &L,
                              const VPCmpInst &Cond, const VPValue &UB) {
  if (!SourceL.hasNormalizedInduction().value_or(false) ||
      !(L.hasExclusiveUpperBound() || !L.includesUpperBound()) ||
      CmpInst::isEquality(Cond.getPredicate()) || isa<VPOrigTripCountCalculation>(UB))
    return nullptr;
  if (auto *C = dyn_cast<VPConstantInt>(&UB); C && !C->getConstantInt()->isZero())
    return nullptr;
  const auto &Source = M.getAnalysisManager().getSourceAnalyses();
  Loop *IRLoop = Source ? dyn_cast_if_present<Loop *>(Source->SourceLoop) : nullptr;
  ScalarEvolution *SE = Source ? Source->SE : nullptr;
  Value *IR = isa<VPConstant>(UB) ? cast<VPConstant>(UB).getConstant() : UB.getUnderlyingValue();
  if (!IRLoop || !SE || !IR || !SE->isSCEVable(IR->getType()))
    return nullptr;
  const SCEV *BTC = SE->getBackedgeTakenCount(IRLoop);
  if (isa<SCEVCouldNotCompute>(BTC))
    return nullptr;
  const SCEV *Bound = SE->getSCEV(IR);
  if (SE->getTypeSizeInBits(BTC->getType()) == SE->getTypeSizeInBits(Bound->getType()) &&
      SE->getAddExpr(BTC, SE->getOne(BTC->getType())) == Bound)
    return nullptr;
  if (SE->isKnownNonZero(Bound) ||
      SE->isLoopEntryGuardedByCond(IRLoop, CmpInst::ICMP_NE, Bound, SE->getZero(Bound->getType())))
    return nullptr;
  return IRLoop;
}

} // namespace

VPInstruction *MaskedModeLoopCreator::getInductionVariable(VPLoop *L) {
  VPBasicBlock *Latch = L->getLoopLatch();
  auto *Cond = Latch ? dyn_cast_or_null<VPInstruction>(Latch->getCondBit()) : nullptr;
  if (!Cond)
    return nullptr;
  for (VPValue *Op : Cond->operands()) {
    auto *Add = dyn_cast<VPInstruction>(Op);
    if (!Add || Add->getOpcode() != Instruction::Add)
      continue;
    if (!isa<VPInductionInitStep>(Add->getOperand(1)) &&
        !isa<VPInductionInitStep>(Add->getOperand(0)))
      continue;
    if (findHeaderPhiUser(*Add, L->getHeader()))
      return Add;
  }
  return nullptr;
}

VPValue *MaskedModeLoopCreator::getMaskedTripCount(const VPLoop &L) {
  VPBasicBlock *Latch = L.getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  auto *AZ = Br && Br->isConditional() ? dyn_cast<VPInstruction>(Br->getCondition()) : nullptr;
  if (!AZ || AZ->getOpcode() != VPInstruction::AllZeroCheck)
    return nullptr;
  auto *Cmp = dyn_cast<VPCmpInst>(AZ->getOperand(0));
  if (!Cmp || Cmp->getPredicate() != CmpInst::ICMP_ULT)
    return nullptr;
  return Cmp->getOperand(1);
}

std::shared_ptr<VPlanMasked> MaskedModeLoopCreator::createMaskedModeLoop() {
  // A loop of another shape gets no masked plan; its copy would be the same
  // shape.
  VPLoopInfo *SourceLI = Plan.getVPLoopInfo();
  if (!SourceLI || SourceLI->empty() || !hasMaskedForm(**SourceLI->begin()))
    return nullptr;

  // 1. The copy; its divergence is made again at the end.
  std::shared_ptr<VPlanMasked> M = Plan.cloneMasked(Factory, VPlanVector::NoDA);
  VPLoopInfo *LI = M->getVPLoopInfo();
  VPLoop *L = *LI->begin();
  VPBasicBlock *H = L->getHeader();
  assert(hasMaskedForm(*L) && "the copy has the source loop's shape");

  // 2. The induction.
  VPInstruction *IVNext = getInductionVariable(L);
  VPPHINode *IVPhi = findHeaderPhiUser(*IVNext, H);
  VPValue *Start = IVPhi->getIncomingValue(0u) == IVNext ? IVPhi->getIncomingValue(1u)
                                                         : IVPhi->getIncomingValue(0u);
  auto *StartInit = cast<VPInductionInit>(Start);
  VPValue *S0 = StartInit->getOperand(0);

  // 3. Values carried around the latch or used after the loop, in block
  // order.
  SmallVector<std::pair<VPPHINode *, VPInstruction *>, 8> Records;
  for (VPBasicBlock *BB : L->blocks())
    for (VPInstruction &I : *BB) {
      VPPHINode *Phi = findHeaderPhiUser(I, H);
      if (Phi && &I != IVNext)
        Records.push_back({Phi, &I});
      else if (!Phi && L->isLiveOut(&I))
        Records.push_back({nullptr, &I});
    }

  // 4. The bound, counted from the induction's start.
  VPBasicBlock *Latch = L->getLoopLatch();
  VPBranchInst *LatchBr = Latch->getTerminator();
  auto *Cond = cast<VPCmpInst>(LatchBr->getCondition());
  VPValue *VTC = isa<VPVectorTripCountCalculation>(Cond->getOperand(1)) ? Cond->getOperand(1)
                                                                        : Cond->getOperand(0);
  VPValue *UB = cast<VPInstruction>(VTC)->getOperand(0);
  VPBasicBlock *Preheader = L->getLoopPreheader();
  VPBuilder Builder(Preheader, Preheader->terminator());
  // A bottom-tested loop runs once when its exclusive bound is 0: the
  // masked loop counts to the source loop's trip count, which counts that
  // iteration too.
  if (Loop *Counted = getLoopCountedPastBound(*M, **SourceLI->begin(), *L, *Cond, *UB))
    UB = Builder.create<VPOrigTripCountCalculation>("orig.trip.count", UB->getType(), Counted,
                                                    L);
  VPInstruction *NormUB = Builder.createSub(UB, S0, "norm.ub");
  NormUB->setHasNoUnsignedWrap(true);
  NormUB->setHasNoSignedWrap(true);

  // 5. The vector induction counts from zero.
  StartInit->setOperand(0, M->getVPConstant(Constant::getNullValue(S0->getType())));

  // 6. The loop goes on while any lane is inside the bound, or at it for
  // a latch that includes its bound.
  bool Strict = L->hasExclusiveUpperBound() || !L->includesUpperBound();
  CmpInst::Predicate Pred = Strict ? CmpInst::ICMP_ULT : CmpInst::ICMP_ULE;
  Builder.setInsertPoint(Latch, LatchBr->getIterator());
  VPCmpInst *NewCmp = Builder.createCmpInst(Pred, IVNext, NormUB);
  VPInstruction *AZ = Builder.createAllZeroCheck(NewCmp);
  VPBasicBlock *Exit = L->getExitBlock();
  Latch->setTerminator(Exit, H, AZ);

  // 7. The old test and count go.
  VPInstruction *BeforeCond =
      Cond->getIterator() == Latch->begin() ? nullptr : &*std::prev(Cond->getIterator());
  if (!(BeforeCond == IVNext && IVNext->getParent() == Latch))
    IVNext->moveBefore(*NewCmp);
  Latch->eraseInstruction(Cond);
  if (auto *VTCInst = dyn_cast<VPInstruction>(VTC); VTCInst && VTCInst->getNumUsers() == 0)
    VTCInst->getParent()->eraseInstruction(VTCInst);

  // 8. The new latch holds the increment, the tests and the branch; the
  // body starts after the header's PHIs.
  VPBasicBlock *NewLatch = VPBlockUtils::splitBlock(Latch, IVNext->getIterator(), LI);
  NewLatch->setName("new_latch");
  VPBasicBlock *Body = VPBlockUtils::splitBlock(H, H->firstNonPhi(), LI);

  // 9. The body sees the induction at its source value.
  Builder.setInsertPoint(H, H->terminator());
  VPInstruction *NewInd = Builder.createAdd(IVPhi, S0, "new.ind");
  NewInd->setHasNoUnsignedWrap(true);
  NewInd->setHasNoSignedWrap(true);
  IVPhi->replaceUsesWithIf(NewInd, [&](VPUser *U) {
    return U != NewCmp && U != IVNext && U != NewInd;
  });

  // 10. The lane test in the header: lanes past the bound skip the body,
  // and so does an iteration with none inside it.
  VPInstruction *HM = NewCmp->clone();
  HM->replaceUsesOfWith(IVNext, IVPhi);
  H->addInstruction(HM, H->getTerminator());
  H->setTerminator(Body, NewLatch, HM);

  // 11. An inscan reduction's private memory is initialised whatever the
  // mask.
  if (VPLoopEntityList *Entities = M->getLoopEntities(L)) {
    SmallPtrSet<const VPValue *, 4> Moved;
    SmallVector<VPInstruction *, 4> Stores;
    for (VPInstruction &I : *Body) {
      auto *Store = dyn_cast<VPLoadStoreInst>(&I);
      if (!Store || Store->getOpcode() != Instruction::Store)
        continue;
      auto *Alloc = dyn_cast<VPAllocatePrivate>(Store->getPointerOperand());
      const VPReduction *R = Alloc ? Entities->getReduction(Alloc) : nullptr;
      if (R && isa<VPInscanReduction>(R) && Moved.insert(Alloc).second)
        Stores.push_back(Store);
    }
    for (VPInstruction *Store : Stores)
      Store->moveBefore(*HM);
  }

  // 12. Values reach the new latch from the body, or keep their value
  // when the body is skipped.
  VPBasicBlock *BodyPred = nullptr;
  for (VPBasicBlock *Pred : NewLatch->predecessors())
    if (Pred != H) {
      BodyPred = Pred;
      break;
    }
  DenseMap<VPInstruction *, VPValue *> PrivateStarts;
  Builder.setInsertPoint(NewLatch, NewLatch->begin());
  for (auto [P, V] : Records) {
    VPPHINode *NP = Builder.createPhiInstruction(V->getType());
    NP->addIncoming(V, BodyPred);
    NP->setDebugLocation(V->getDebugLocation());
    SmallVector<VPUser *, 4> Outside;
    for (VPUser *U : V->users())
      if (isOutside(U, *L) && U != NP)
        Outside.push_back(U);
    if (P) {
      P->setIncomingValue(unsigned(P->getBlockIndex(NewLatch)), NP);
      NP->addIncoming(P, H);
    } else {
      VPValue *Init = nullptr;
      auto *U = Outside.empty() ? nullptr : cast<VPInstruction>(Outside.front());
      if (U && U->getOpcode() == VPInstruction::PrivateFinalUncond) {
        for (VPUser *FU : U->users()) {
          unsigned Id;
          if (auto *Ext = dyn_cast<VPExternalUse>(FU))
            Id = Ext->getMergeId();
          else if (auto *Out = dyn_cast<VPLiveOutValue>(FU))
            Id = Out->getMergeId();
          else
            continue;
          Init = M->getLiveInValue(Id);
          break;
        }
      }
      // A value no lane has set is any value of its type.
      if (!Init)
        Init = M->getVPConstant(PoisonValue::get(V->getType()));
      if (U)
        PrivateStarts[U] = Init;
      NP->addIncoming(Init, H);
    }
    for (VPUser *U : Outside)
      U->replaceUsesOfWith(V, NP);
  }

  // 13. Finals of privates in the exit block take the lanes the mask kept.
  SmallVector<VPInstruction *, 4> Finals;
  for (VPInstruction &I : *Exit)
    switch (I.getOpcode()) {
    case VPInstruction::PrivateFinalUncond:
    case VPInstruction::PrivateFinalUncondMem:
    case VPInstruction::PrivateFinalArray:
    case VPInstruction::PrivateLastValueNonPOD:
    case VPInstruction::PrivateLastValueNonPODArray:
    case VPInstruction::F90DVPrivateFinal:
      Finals.push_back(&I);
      break;
    default:
      break;
    }
  for (VPInstruction *F : Finals) {
    Builder.setInsertPoint(F);
    VPValue *Init = PrivateStarts.lookup(F);
    if (!Init)
      Init = M->getVPConstant(PoisonValue::get(F->getType()->isVoidTy()
                                                   ? Type::getInt8Ty(F->getType()->getContext())
                                                   : F->getType()));
    VPInstruction *R = createMaskedFinal(*F, HM, Init, Builder);
    R->setName(F->getName());
    R->setDebugLocation(F->getDebugLocation());
    F->replaceAllUsesWith(R);
    Exit->eraseInstruction(F);
  }

  // 14. The analyses of the changed loop.
  M->computeDT();
  M->computePDT();
  unsigned LargestVF = 0;
  if (auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA()))
    LargestVF = DA->getLargestVF();
  M->setVPlanDA(std::make_unique<DivergenceAnalysis>(LargestVF));
  M->computeDA();
  return M;
}

} // namespace vpo
} // namespace llvm
