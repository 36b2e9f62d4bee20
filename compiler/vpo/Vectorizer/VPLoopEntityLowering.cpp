//===- VPLoopEntityLowering.cpp - Loop entities as plan instructions ------===//
//
// Lowering turns the entity records of a loop into plan instructions: each
// entity's private memory and initial value at the preheader, its value
// after the loop before the exit block's branch. Afterwards nothing needs
// the records to know how an entity starts or ends.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/VPEntityImportDescr.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

#include <deque>
#include <limits>

namespace llvm {
namespace vpo {

bool EarlyExitLoopsEnabled = false;

static cl::opt<bool, true> EnableEarlyExitLoops(
    "vplan-enable-early-exit-loops", cl::location(EarlyExitLoopsEnabled), cl::Hidden,
    cl::desc("Vectorise loops with more than one exit"));

namespace {

const AllocaInst *getUnderlyingAlloca(const VPValue *Mem) {
  return Mem ? dyn_cast_or_null<AllocaInst>(Mem->getUnderlyingValue()) : nullptr;
}

/// Users outside `L` and external uses.
bool isOutsideUser(const VPLoop &L, const VPUser *U) {
  if (isa<VPExternalUse>(U))
    return true;
  auto *I = dyn_cast<VPInstruction>(U);
  return I && I->getParent() && !L.contains(I->getParent());
}

bool isInLoop(const VPLoop &L, const VPUser *U) {
  auto *I = dyn_cast<VPInstruction>(U);
  return I && I->getParent() && L.contains(I->getParent());
}

bool isFloatingPointType(const Type *Ty) { return Ty->isFloatingPointTy(); }

/// Points the loop's and the preheader's uses of an entity's original
/// memory at its private copy.
void useCopyInLoop(const VPLoop &L, const VPBasicBlock *Preheader, VPValue *OrigMem,
                   VPAllocatePrivate *PrivateMem) {
  OrigMem->replaceUsesWithIf(PrivateMem, [&](VPUser *U) {
    auto *I = dyn_cast<VPInstruction>(U);
    return I && I != PrivateMem && (I->getParent() == Preheader || isInLoop(L, I));
  });
}

std::optional<llvm::RecurKind> getLLVMRecurKind(RecurKind K) {
  switch (K) {
  case RecurKind::Add:
    return llvm::RecurKind::Add;
  case RecurKind::Mul:
    return llvm::RecurKind::Mul;
  case RecurKind::Or:
    return llvm::RecurKind::Or;
  case RecurKind::And:
    return llvm::RecurKind::And;
  case RecurKind::Xor:
    return llvm::RecurKind::Xor;
  case RecurKind::FAdd:
    return llvm::RecurKind::FAdd;
  case RecurKind::FMul:
    return llvm::RecurKind::FMul;
  case RecurKind::FMulAdd:
    return llvm::RecurKind::FMulAdd;
  default:
    return std::nullopt;
  }
}

/// The value an any-of reduction takes when some iteration chooses it: the
/// operand of its select beside the header PHI, invariant in the loop.
VPValue *getAnyOfAlternative(const VPLoopEntityList &List, const VPLoop &L, const VPReduction &R) {
  VPInstruction *Select = R.getLoopExitInstr();
  VPPHINode *Phi = List.getRecurrentVPHINode(R);
  if (!Select || !Phi || Select->getOpcode() != Instruction::Select)
    return nullptr;
  VPValue *T = Select->getOperand(1), *F = Select->getOperand(2);
  VPValue *Alt = T == Phi ? F : F == Phi ? T : nullptr;
  auto *AltI = dyn_cast_or_null<VPInstruction>(Alt);
  if (!Alt || Alt == Phi || (AltI && AltI->getParent() && L.contains(AltI->getParent())))
    return nullptr;
  return Alt;
}

bool takesStartAfterReduction(RecurKind K) {
  return K == RecurKind::FAdd || K == RecurKind::FMul || K == RecurKind::FMulAdd;
}

} // namespace

/// The identity every element of an element-wise reduction `R` over
/// elements of `E` starts from; null for kinds that have none.
static VPConstant *getElementwiseReductionIdentity(VPlanVector &Plan, const VPReduction &R,
                                                   Type *E);
/// The identity of the data elements of the dope-vector reduction `R`.
static VPConstant *getF90DVReductionIdentity(VPlanVector &Plan, const VPF90DVReduction &R);

//===----------------------------------------------------------------------===//
// Order and shared helpers
//===----------------------------------------------------------------------===//

const VPLoopEntity *VPLoopEntityList::findUnsupportedEntity() const {
  for (const VPReduction &R : reductions()) {
    if (R.getID() == VPLoopEntity::InscanReductionID) {
      if (!canLowerInscanReduction(R))
        return &R;
      continue;
    }
    if (R.getID() == VPLoopEntity::UserDefinedScanReductionID) {
      if (!canLowerUserDefinedScan(cast<VPUserDefinedScanReduction>(R)))
        return &R;
      continue;
    }
    if (R.getID() == VPLoopEntity::UserDefinedReductionID) {
      if (!canLowerUserDefinedReduction(cast<VPUserDefinedReduction>(R)))
        return &R;
      continue;
    }
    if (R.getID() == VPLoopEntity::ReductionID && !R.isComplex() &&
        R.getRecurrenceType()->isArrayTy()) {
      if (!getArrayReductionIdentity(R) || !isArrayReductionUpdatedByItsOperation(R))
        return &R;
      continue;
    }
    if (R.getID() == VPLoopEntity::ReductionID && R.isComplex()) {
      if (!canLowerComplexReduction(R))
        return &R;
      continue;
    }
    if (auto *Index = dyn_cast<VPIndexReduction>(&R)) {
      if (!canLowerIndexReduction(*Index))
        return &R;
      continue;
    }
    if (auto *DV = dyn_cast<VPF90DVReduction>(&R)) {
      if (!canLowerF90DVEntity(R, DV->getDopeVectorElementType()) ||
          !getF90DVReductionIdentity(Plan, *DV) || !isF90DVReductionUpdatedByItsOperation(*DV))
        return &R;
      continue;
    }
    if (R.getID() != VPLoopEntity::ReductionID || R.getRecurrenceKind() == RecurKind::None ||
        R.getRecurrenceKind() == RecurKind::UserDefined)
      return &R;
    // An any-of reduction is one select between the running value and an
    // invariant, started from a start value the final compares with.
    if (R.getRecurrenceKind() == RecurKind::AnyOf &&
        (R.getIsMemOnly() || !R.getRecurrenceStartValue() ||
         !getAnyOfAlternative(*this, Loop, R)))
      return &R;
    // A floating-point reduction combines its start after the horizontal
    // reduction; only these kinds know how.
    if (isFloatingPointType(R.getRecurrenceType()) && !R.isMinMax() &&
        !takesStartAfterReduction(R.getRecurrenceKind()))
      return &R;
    // The final folds the lanes into the value after the last update. A
    // loop that reads the header PHI after it (the value before the last
    // update, which no fold of the lanes gives) or that leaves no value to
    // fold stays scalar.
    if (!R.getIsMemOnly()) {
      VPPHINode *Phi = getRecurrentVPHINode(R);
      if (!R.getLoopExitInstr() || (Phi && Loop.isLiveOut(Phi)))
        return &R;
    }
  }
  for (const VPPrivate &P : privates())
    if (auto *DV = dyn_cast<VPPrivateF90DV>(&P)) {
      if (!canLowerF90DVEntity(P, DV->getDopeVectorElementType()))
        return &P;
    } else if (P.isConditional() && !canLowerConditionalLastPrivate(P)) {
      return &P;
    }
  if (!CompressExpandIdioms.empty())
    return CompressExpandIdioms.front().get();
  return nullptr;
}

VPLoopEntityList::LoweringResult
VPLoopEntityList::insertVPInstructions(VPBuilder &Builder, const VPLoopEntity **Unsupported) {
  if (Unsupported)
    *Unsupported = nullptr;
  SmallVector<VPBasicBlock *, 4> Exits;
  Loop.getExitBlocks(Exits);
  if (!EarlyExitLoopsEnabled && !Loop.getUniqueExitBlock())
    return LoweringResult::NoUniqueExit;
  if (const VPLoopEntity *E = findUnsupportedEntity()) {
    if (Unsupported)
      *Unsupported = E;
    return LoweringResult::UnsupportedEntity;
  }
  VPBasicBlock *Latch = Loop.getLoopLatch();
  VPBasicBlock *ExitBlock = nullptr;
  for (VPBasicBlock *BB : Exits)
    if (BB->getSinglePredecessor() == Latch)
      ExitBlock = BB;
  VPBasicBlock *Preheader = Loop.getLoopPreheader();
  if (!ExitBlock || !Preheader)
    return LoweringResult::NoUniqueExit;

  VPBuilder::InsertPointGuard Guard(Builder);
  identifyMinMaxLinearIdxs();
  insertReductionVPInstructions(Builder, Preheader, ExitBlock);
  insertInductionVPInstructions(Builder, Preheader, ExitBlock);
  insertPrivateVPInstructions(Builder, Preheader, ExitBlock);
  if (needsStackSaveRestore())
    insertStackSaveRestore(Builder, Preheader, ExitBlock);
  return LoweringResult::Lowered;
}

VPAllocatePrivate *VPLoopEntityList::createPrivateMemory(VPLoopEntity &E, VPBuilder &Builder,
                                                        VPValue *&OrigMem,
                                                        VPBasicBlock *Block) {
  OrigMem = nullptr;
  VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&E);
  if (!Desc || Desc->NoPrivateMemory || !Desc->Memory)
    return nullptr;
  Builder.setInsertPoint(Block, Block->begin());
  OrigMem = Desc->Memory;
  const DataLayout &DL = *Plan.getDataLayout();
  Align Alignment(1);
  Value *Under = OrigMem->getUnderlyingValue();
  if (auto *AI = dyn_cast_or_null<AllocaInst>(Under))
    Alignment = AI->getAlign();
  else if (auto *GV = dyn_cast_or_null<GlobalVariable>(Under))
    if (MaybeAlign A = GV->getAlign())
      Alignment = *A;
  if (Alignment == Align(1))
    Alignment = DL.getPrefTypeAlign(E.getAllocatedType());
  auto *Alloc = new VPAllocatePrivate(OrigMem->getType(), E.getAllocatedType(), Alignment,
                                      E.getID());
  Alloc->setName(OrigMem->getOrigName());
  // Before the first instruction: allocations gather at the top of the
  // block, each followed by its start marker, and the builder stays after
  // both.
  Builder.setInsertPoint(Block, Block->begin());
  Block->insert(Builder.getInsertPoint(), Alloc);
  linkValue(&E, Alloc);
  createLifetimeMarker(Builder, Plan, Block, Alloc, getUnderlyingAlloca(OrigMem),
                       Intrinsic::lifetime_start);
  return Alloc;
}

void VPLoopEntityList::processInitValue(VPLoopEntity &E, VPValue *OrigMem, VPValue *PrivateMem,
                                        VPBuilder &Builder, VPInstruction &Init, VPValue *Start,
                                        bool SkipStore) {
  if (PrivateMem) {
    if (!SkipStore)
      linkValue(&E, Builder.createStore(&Init, PrivateMem));
    if (OrigMem)
      OrigMem->replaceAllUsesWithInLoop(PrivateMem, Loop);
  }
  if (!E.getIsMemOnly()) {
    SmallVector<VPPHINode *, 2> Phis;
    for (VPValue *V : E.getLinkedVPValues())
      if (auto *Phi = dyn_cast<VPPHINode>(V))
        if (Phi->getParent() == Loop.getHeader())
          Phis.push_back(Phi);
    for (VPPHINode *Phi : Phis) {
      for (unsigned Op = 0, N = Phi->getNumOperands(); Op != N; ++Op)
        if (Phi->getOperand(Op) == Start)
          Phi->setOperand(Op, &Init);
      Phi->invalidateUnderlyingIR();
    }
  }
  linkValue(&E, &Init);
}

void VPLoopEntityList::processFinalValue(VPLoopEntity &E, VPValue *OrigMem, VPBuilder &Builder,
                                         VPInstruction &Final, VPValue *ExitValue) {
  if (OrigMem)
    linkValue(&E, Builder.createStore(&Final, OrigMem));
  if (ExitValue && !E.getIsMemOnly())
    ExitValue->replaceUsesWithIf(&Final, [&](VPUser *U) {
      return U != &Final && isOutsideUser(Loop, U);
    });
  linkValue(&E, &Final);
}

void VPLoopEntityList::insertEntityMemoryAliases(VPLoopEntity &E, VPBasicBlock *Preheader,
                                                 SmallPtrSetImpl<Instruction *> &Placed,
                                                 VPBuilder &Builder) {
  // The copies were made from the original memory; placed, they address
  // the private copy, or the loop would reach the shared original through
  // them.
  VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&E);
  VPValue *OrigMem = Desc ? Desc->Memory : nullptr;
  VPValue *PrivateMem = nullptr;
  for (VPValue *V : E.getLinkedVPValues())
    if (isa<VPAllocatePrivate>(V))
      PrivateMem = V;
  auto Retarget = [&](VPInstruction &I) {
    if (OrigMem && PrivateMem)
      I.replaceUsesOfWith(OrigMem, PrivateMem);
  };
  for (auto &Entry : E.aliases()) {
    VPValue *Orig = Entry.first;
    VPInstruction *Copy = Entry.second.first;
    if (!Copy || !Placed.insert(Entry.second.second).second)
      continue;
    VPBasicBlock::iterator Pos = Builder.getInsertPoint();
    VPBasicBlock *Block = Builder.getInsertBlock();
    for (VPInstruction &I : *Preheader)
      if (!isa<VPReductionInit>(I) && is_contained(I.operands(), Orig)) {
        Block = Preheader;
        Pos = I.getIterator();
        break;
      }
    if (VPBasicBlock *Detached = Copy->getParent()) {
      // A chain of copies the import left in a block of no plan: all but
      // its terminator move, in order.
      SmallVector<VPInstruction *, 4> Chain;
      for (VPInstruction &I : *Detached)
        if (&I != Detached->getTerminator())
          Chain.push_back(&I);
      for (VPInstruction *I : Chain) {
        I->moveBefore(*Block, Pos);
        Retarget(*I);
      }
      continue;
    }
    Block->insert(Pos, Copy);
    Retarget(*Copy);
  }
}

void VPLoopEntityList::replaceUsesOfExtDefWithMemoryAliases(
    VPLoopEntity &E, VPBasicBlock *Preheader, const SmallPtrSetImpl<Instruction *> &Placed) {
  for (auto &Entry : E.aliases()) {
    VPInstruction *Copy = Entry.second.first;
    if (!Copy || !Placed.contains(Entry.second.second))
      continue;
    Entry.first->replaceUsesWithIf(Copy, [&](VPUser *U) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I || I == Copy)
        return false;
      if (I->getParent() == Preheader)
        return !isa<VPReductionInit>(I);
      return isInLoop(Loop, U);
    });
  }
}

//===----------------------------------------------------------------------===//
// Reductions
//===----------------------------------------------------------------------===//

VPValue *VPLoopEntityList::getReductionIdentity(const VPReduction &R) const {
  // A complex sum: a pair of the sum's identity, negative zeros unless
  // signed zeros do not matter, so that a sum of negative zeros stays one.
  if (R.isComplex()) {
    Type *E = R.getRecurrenceType()->getContainedType(0);
    Constant *Zero = R.getFastMathFlags().noSignedZeros() ? ConstantFP::getZero(E)
                                                          : ConstantFP::getNegativeZero(E);
    return Plan.getVPConstant(ConstantVector::getSplat(ElementCount::getFixed(2), Zero));
  }
  if (std::optional<llvm::RecurKind> K = getLLVMRecurKind(R.getRecurrenceKind()))
    return Plan.getVPConstant(cast<Constant>(
        getRecurrenceIdentity(*K, R.getRecurrenceType(), R.getFastMathFlags())));
  return R.getRecurrenceStartValue();
}

void VPLoopEntityList::insertReductionVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                                     VPBasicBlock *ExitBlock) {
  SmallVector<VPReduction *, 2> Scans;
  SmallPtrSet<const VPReduction *, 8> Processed;
  auto Lower = [&](VPReduction *R) {
    // A user-defined scan has no init or final: the scan itself makes the
    // lanes' copies and carries the variable.
    if (isa<VPUserDefinedScanReduction>(*R)) {
      Scans.push_back(R);
      return;
    }
    if (auto *UDR = dyn_cast<VPUserDefinedReduction>(R)) {
      insertUDRVPInstructions(*UDR, Builder, ExitBlock, Preheader);
      return;
    }
    if (auto *DV = dyn_cast<VPF90DVReduction>(R)) {
      insertF90DVRedVPInstructions(*DV, Builder, ExitBlock, Preheader);
      return;
    }
    if (R->getID() == VPLoopEntity::ReductionID && !R->isComplex() &&
        R->getRecurrenceType()->isArrayTy()) {
      insertArrayRedVPInstructions(*R, Builder, ExitBlock, Preheader);
      return;
    }
    insertOneReductionVPInstructions(*R, Builder, ExitBlock, Preheader);
    if (isa<VPInscanReduction>(*R))
      Scans.push_back(R);
  };
  for (std::unique_ptr<VPReduction> &First : Reductions) {
    // An index reduction's final reads its parent's: parents first, the
    // min/max value, then its linear index, then the other indexes.
    SmallVector<VPReduction *, 4> Chain;
    for (VPReduction *R = First.get(); R && Processed.insert(R).second;) {
      Chain.push_back(R);
      auto *Index = dyn_cast<VPIndexReduction>(R);
      R = Index ? const_cast<VPReduction *>(Index->getParentReduction()) : nullptr;
    }
    for (VPReduction *R : reverse(Chain))
      Lower(R);
  }
  insertRunningInscanReductionInstrs(Scans, Builder);
}

void VPLoopEntityList::insertOneReductionVPInstructions(VPReduction &R, VPBuilder &Builder,
                                                        VPBasicBlock *ExitBlock,
                                                        VPBasicBlock *Preheader) {
  VPBuilder::InsertPointGuard Guard(Builder);
  Builder.setInsertPoint(Preheader->getTerminator());
  Builder.setCurrentDebugLocation(Preheader->getTerminator()->getDebugLocation());
  VPValue *Identity = getReductionIdentity(R);
  VPValue *OrigMem = nullptr;
  VPAllocatePrivate *PrivateMem = createPrivateMemory(R, Builder, OrigMem, Preheader);
  Builder.setInsertPoint(Preheader->getTerminator());
  SmallPtrSet<Instruction *, 4> Placed;
  if (PrivateMem)
    insertEntityMemoryAliases(R, Preheader, Placed, Builder);
  Type *RecTy = R.getRecurrenceType();
  if (R.getIsMemOnly() && !isa<VPConstant>(Identity) && OrigMem)
    Identity = Builder.createLoad(RecTy, OrigMem);

  RecurKind Kind = R.getRecurrenceKind();
  bool IsMinMax = R.isMinMax();
  bool IsInscan = isa<VPInscanReduction>(R);
  bool StartInInit =
      !R.isComplex() && (IsInscan || (!isFloatingPointType(RecTy) && !IsMinMax));
  VPValue *Start = R.getRecurrenceStartValue();
  VPValue *InitStart = nullptr;
  bool UseStart = IsMinMax;
  if (StartInInit && Start) {
    UseStart = true;
    InitStart = Start;
    if (R.getIsMemOnly() && Start->getType() != RecTy)
      InitStart = Builder.createLoad(RecTy, Start);
  }
  StringRef BaseName;
  if (OrigMem)
    BaseName = OrigMem->getOrigName();
  else if (VPPHINode *Phi = getRecurrentVPHINode(R))
    BaseName = Phi->getOrigName();
  std::string Base = (BaseName + R.getNameSuffix()).str();
  VPReductionInit *Init =
      InitStart ? Builder.create<VPReductionInit>(Base + ".init", Identity, InitStart, IsInscan,
                                                  R.getFurtherFlag())
                : Builder.create<VPReductionInit>(Base + ".init", Identity, UseStart, IsInscan,
                                                  R.isComplex(), R.getFurtherFlag());
  processInitValue(R, OrigMem, PrivateMem, Builder, *Init, Start, /*SkipStore=*/IsInscan);

  Builder.setInsertPoint(ExitBlock->getTerminator());
  VPInstruction *ExitInst = R.getLoopExitInstr();
  Builder.setCurrentDebugLocation(ExitInst ? ExitInst->getDebugLocation()
                                           : ExitBlock->getTerminator()->getDebugLocation());
  VPValue *ExitValue = ExitInst;
  if ((R.getIsMemOnly() || !ExitInst) && PrivateMem && !R.isComplex())
    ExitValue = Builder.createLoad(RecTy, PrivateMem);
  unsigned BinOpcode = VPReduction::getReductionOpcode(Kind);
  if (R.isComplex()) {
    // The final adds the lanes' pairs into the original itself.
    auto *Final = Builder.create<VPReductionFinalCmplx>("red.final.cmplx", RecTy, PrivateMem,
                                                        OrigMem, BinOpcode);
    if (R.getFastMathFlags().any())
      Final->setFastMathFlags(R.getFastMathFlags());
    linkValue(&R, Final);
    createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                         Intrinsic::lifetime_end);
    replaceUsesOfExtDefWithMemoryAliases(R, Preheader, Placed);
    return;
  }
  VPReductionFinal *Final;
  if (IsInscan) {
    Final = Builder.create<VPReductionFinalInscan>(Base + ".final", BinOpcode, ExitValue);
  } else if (auto *Index = dyn_cast<VPIndexReduction>(&R)) {
    // The parent was lowered first: its final and the lanes it folds.
    VPReductionFinal *ParentFinal = nullptr;
    for (VPValue *V : Index->getParentReduction()->getLinkedVPValues())
      if ((ParentFinal = dyn_cast<VPReductionFinal>(V)))
        break;
    assert(ParentFinal && "an index reduction's parent is lowered before it");
    Final = Builder.create<VPReductionFinal>(Base + ".final", BinOpcode, ExitValue, Start,
                                             ParentFinal->getOperand(0), ParentFinal,
                                             R.isSigned());
    Final->setIsLinearIndex(Index->isLinearIndex());
  } else if (Kind == RecurKind::AnyOf) {
    // Every lane starts at the start value; a lane that differs from it
    // chose the alternative.
    Final = Builder.create<VPReductionFinal>(Base + ".final", BinOpcode, ExitValue, Start,
                                             getAnyOfAlternative(*this, Loop, R), R.isSigned());
  } else if (StartInInit || IsMinMax || !Start) {
    Final = Builder.create<VPReductionFinal>(Base + ".final", BinOpcode, ExitValue);
  } else {
    VPValue *FinalStart = Start;
    if (Start->getType() != RecTy)
      FinalStart = Builder.createLoad(RecTy, Start);
    Final = Builder.create<VPReductionFinal>(Base + ".final", BinOpcode, ExitValue, FinalStart,
                                             R.isSigned());
  }
  if (R.getFastMathFlags().any() && Final->getOperatorKind() == VPInstruction::FPMathOperatorKind)
    Final->setFastMathFlags(R.getFastMathFlags());
  processFinalValue(R, OrigMem, Builder, *Final, ExitValue);
  if (PrivateMem) {
    createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                         Intrinsic::lifetime_end);
    replaceUsesOfExtDefWithMemoryAliases(R, Preheader, Placed);
  }
}

//===----------------------------------------------------------------------===//
// Min/max reductions with index
//===----------------------------------------------------------------------===//

namespace {

/// The operand of the select `S` beside the header PHI `Phi`, by slot: 1
/// or 2 when `Phi` is the other one, 0 when neither is `Phi`.
unsigned selectSlotOf(const VPInstruction &S, const VPValue *Phi) {
  if (S.getOperand(1) == Phi)
    return 1;
  return S.getOperand(2) == Phi ? 2 : 0;
}

/// From the exit PHI `E` of a predicated update, the select that makes the
/// value: the last operand that is not `Phi`, through PHIs. Null when the
/// walk meets anything else or goes round.
VPInstruction *findUpdateSelect(VPInstruction *E, const VPValue *Phi) {
  SmallPtrSet<VPInstruction *, 8> Seen;
  for (VPInstruction *I = E; I && Seen.insert(I).second;) {
    if (I->getOpcode() == Instruction::Select)
      return I;
    if (I->getOpcode() != Instruction::PHI)
      return nullptr;
    VPInstruction *Next = nullptr;
    for (VPValue *Op : reverse(I->operands()))
      if (Op != Phi) {
        Next = dyn_cast<VPInstruction>(Op);
        break;
      }
    I = Next;
  }
  return nullptr;
}

} // namespace

bool VPLoopEntityList::canLowerIndexReduction(const VPIndexReduction &R) const {
  // The index follows a min/max value the loop keeps in registers, and is
  // an integer kept there too.
  const VPReduction *Parent = R.getParentReduction();
  if (!Parent || R.getIsMemOnly() || Parent->getIsMemOnly() || !R.getRecurrenceStartValue() ||
      !R.getRecurrenceType()->isIntegerTy() || !getRecurrentVPHINode(R) || !R.getLoopExitInstr())
    return false;
  if (auto *PI = dyn_cast<VPIndexReduction>(Parent)) {
    // A chain through a linear index to its min/max.
    if (!PI->isLinearIndex() || !PI->getParentReduction() ||
        !PI->getParentReduction()->isMinMax() || !canLowerIndexReduction(*PI))
      return false;
  } else if (!Parent->isMinMax() || isa<VPInscanReduction>(Parent) ||
             !Parent->getLoopExitInstr() || Loop.isLiveOut(getRecurrentVPHINode(*Parent))) {
    return false;
  }
  if (R.isLinearIndex() || getLinearIndex(Parent))
    return true;
  // The linear index is built from the main induction's PHI and the
  // update's select.
  const VPInduction *Main = getLoopInduction();
  VPPHINode *P = Main ? getRecurrentVPHINode(*Main) : nullptr;
  const VPDominatorTree *DT = Plan.getDT();
  if (!P || !P->getType()->isIntegerTy() || !DT || !Loop.getLoopLatch())
    return false;
  VPInstruction *E = R.getLoopExitInstr();
  VPPHINode *Phi = getRecurrentVPHINode(R);
  if (E->getOpcode() == Instruction::Select)
    return selectSlotOf(*E, Phi) != 0;
  VPInstruction *S = E->getOpcode() == Instruction::PHI ? findUpdateSelect(E, Phi) : nullptr;
  if (!S || !S->getParent() || !Loop.contains(S->getParent()) || !selectSlotOf(*S, Phi))
    return false;
  // The PHIs after the select reach a block that dominates the latch.
  SmallVector<const VPInstruction *, 8> Work{S};
  SmallPtrSet<const VPInstruction *, 8> Seen{S};
  while (!Work.empty()) {
    const VPInstruction *I = Work.pop_back_val();
    for (const VPUser *U : I->users()) {
      const auto *O = dyn_cast<VPPHINode>(U);
      if (!O || !O->getParent() || !Loop.contains(O->getParent()) || !Seen.insert(O).second)
        continue;
      if (DT->dominates(O->getParent(), Loop.getLoopLatch()))
        return true;
      Work.push_back(O);
    }
  }
  return false;
}

void VPLoopEntityList::identifyMinMaxLinearIdxs() {
  SmallVector<VPIndexReduction *, 4> NonLinear;
  for (std::unique_ptr<VPReduction> &R : Reductions)
    if (auto *Index = dyn_cast<VPIndexReduction>(R.get()); Index && !Index->isLinearIndex())
      NonLinear.push_back(Index);
  if (NonLinear.empty())
    return;
  Plan.computeDT();
  const VPDominatorTree &DT = *Plan.getDT();
  for (VPIndexReduction *R : NonLinear) {
    const VPReduction *Parent = R->getParentReduction();
    // Already re-parented to a linear index.
    if (auto *PI = dyn_cast<VPIndexReduction>(Parent); PI && PI->isLinearIndex())
      continue;
    const VPIndexReduction *Linear = getLinearIndex(Parent);
    if (!Linear)
      Linear = createLinearIndexReduction(*R, DT);
    R->setParentReduction(Linear);
  }
}

VPIndexReduction *VPLoopEntityList::createLinearIndexReduction(VPIndexReduction &R,
                                                               const VPDominatorTree &DT) {
  VPPHINode *P = getRecurrentVPHINode(*getLoopInduction());
  auto *Ty = cast<IntegerType>(P->getType());
  // The counter's signedness is the latch comparison's; the linear index
  // compares positions under it.
  VPCmpInst *LatchCmp = Loop.getLatchComparison();
  const bool Signed = LatchCmp && CmpInst::isSigned(LatchCmp->getPredicate());
  // The largest value when the first position is wanted (a min over the
  // positions), the smallest when the last, under that signedness.
  RecurKind K = R.getRecurrenceKind();
  const bool Max = K == RecurKind::SMin || K == RecurKind::UMin;
  const unsigned Bits = Ty->getBitWidth();
  APInt StartValue = Max ? (Signed ? APInt::getSignedMaxValue(Bits) : APInt::getMaxValue(Bits))
                         : (Signed ? APInt::getSignedMinValue(Bits) : APInt::getMinValue(Bits));
  VPConstant *Start = Plan.getVPConstant(StartValue);
  VPBasicBlock *Header = Loop.getHeader();
  VPBuilder Builder;
  Builder.setInsertPointFirstNonPhi(Header);
  VPPHINode *N = Builder.createPhiInstruction(Ty);
  N->addIncoming(Start, Loop.getLoopPreheader());
  VPInstruction *E = R.getLoopExitInstr();
  VPPHINode *Phi = getRecurrentVPHINode(R);
  VPValue *L;
  if (E->getOpcode() == Instruction::PHI) {
    L = createMaskedLinearIndexReduction(R, DT, N, P, E);
  } else {
    // The select keeps the running index where it keeps the running value.
    Builder.setInsertPoint(E);
    L = selectSlotOf(*E, Phi) == 1 ? Builder.createSelect(E->getOperand(0), N, P)
                                   : Builder.createSelect(E->getOperand(0), P, N);
  }
  N->addIncoming(L, Loop.getLoopLatch());
  VPIndexReduction *Linear = addIndexReduction(
      N, R.getParentReduction(), Start, cast<VPInstruction>(L), Ty, Signed, {},
      /*ForLast=*/K == RecurKind::SMax || K == RecurKind::UMax, /*IsLinearIndex=*/true,
      std::nullopt, nullptr, false);
  LinearIndices[R.getParentReduction()] = Linear;
  return Linear;
}

VPPHINode *VPLoopEntityList::createMaskedLinearIndexReduction(VPIndexReduction &R,
                                                              const VPDominatorTree &DT,
                                                              VPPHINode *N, VPPHINode *P,
                                                              VPInstruction *E) {
  VPPHINode *Phi = getRecurrentVPHINode(R);
  VPInstruction *S = findUpdateSelect(E, Phi);
  VPBuilder Builder;
  Builder.setInsertPoint(S);
  VPInstruction *T = selectSlotOf(*S, Phi) == 1 ? Builder.createSelect(S->getOperand(0), N, P)
                                                : Builder.createSelect(S->getOperand(0), P, N);
  // Each PHI after the select gets a twin that carries the index: the
  // select's value on the paths that made it, the running index on the
  // others. A path is one that made it when its value is the select or a
  // PHI already twinned, not merely a value of the same block (the header
  // PHI, when the select sits in the header).
  DenseMap<const VPValue *, VPValue *> Twin{{S, T}};
  SmallVector<VPPHINode *, 8> Work;
  SmallPtrSet<VPPHINode *, 8> Seen;
  for (VPUser *U : S->users())
    if (auto *O = dyn_cast<VPPHINode>(U); O && Seen.insert(O).second)
      Work.push_back(O);
  // Every twin is made before any is filled: a PHI may read both the
  // select and a PHI the walk reaches after it.
  SmallVector<std::pair<VPPHINode *, VPPHINode *>, 8> Twins;
  VPPHINode *Result = nullptr;
  while (!Work.empty()) {
    VPPHINode *O = Work.pop_back_val();
    Builder.setInsertPoint(O);
    VPPHINode *C = Builder.createPhiInstruction(P->getType());
    Twin[O] = C;
    Twins.push_back({O, C});
    if (DT.dominates(C->getParent(), Loop.getLoopLatch())) {
      Result = C;
      continue;
    }
    for (VPUser *U : O->users())
      if (auto *Next = dyn_cast<VPPHINode>(U); Next && Seen.insert(Next).second)
        Work.push_back(Next);
  }
  for (auto [O, C] : Twins)
    for (unsigned K = 0, E = O->getNumIncomingValues(); K < E; ++K) {
      VPValue *V = Twin.lookup(O->getIncomingValue(K));
      C->addIncoming(V ? V : N, O->getIncomingBlock(K));
    }
  return Result;
}

//===----------------------------------------------------------------------===//
// Array reductions
//===----------------------------------------------------------------------===//

VPConstant *VPLoopEntityList::getArrayReductionIdentity(const VPReduction &R) const {
  auto *AT = dyn_cast<ArrayType>(R.getRecurrenceType());
  if (!AT || AT->getNumElements() == 0)
    return nullptr;
  Type *E = AT->getElementType();
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  if (!Desc || !Desc->Memory || Desc->NoPrivateMemory || !Desc->Memory->getType()->isPointerTy())
    return nullptr;
  return getElementwiseReductionIdentity(Plan, R, E);
}

static VPConstant *getElementwiseReductionIdentity(VPlanVector &Plan, const VPReduction &R,
                                                   Type *E) {
  RecurKind K = R.getRecurrenceKind();
  auto *IntTy = dyn_cast<IntegerType>(E);
  if (IntTy && (K == RecurKind::SMax || K == RecurKind::SMin || K == RecurKind::UMax ||
                K == RecurKind::UMin)) {
    unsigned Bits = IntTy->getBitWidth();
    APInt V = K == RecurKind::SMax   ? APInt::getSignedMinValue(Bits)
              : K == RecurKind::SMin ? APInt::getSignedMaxValue(Bits)
              : K == RecurKind::UMax ? APInt::getMinValue(Bits)
                                     : APInt::getMaxValue(Bits);
    return Plan.getVPConstant(ConstantInt::get(E, V));
  }
  if (E->isFloatingPointTy()) {
    // A quiet NaN is what maxnum and minnum ignore: an element no lane
    // changed leaves the original as it is, NaN or not. Where no NaNs are
    // promised a NaN operand is poison, and the infinities serve, as they
    // do for maximum and minimum, which keep NaNs; where no infinities are
    // promised either, the largest finite values.
    if ((K == RecurKind::FMax || K == RecurKind::FMin) && !R.getFastMathFlags().noNaNs())
      return Plan.getVPConstant(ConstantFP::getQNaN(E));
    if (K == RecurKind::FMax || K == RecurKind::FMin || K == RecurKind::FMaximum ||
        K == RecurKind::FMinimum) {
      const bool Negative = K == RecurKind::FMax || K == RecurKind::FMaximum;
      return Plan.getVPConstant(
          R.getFastMathFlags().noInfs()
              ? ConstantFP::get(E, APFloat::getLargest(E->getFltSemantics(), Negative))
              : ConstantFP::getInfinity(E, Negative));
    }
  }
  std::optional<llvm::RecurKind> LK = getLLVMRecurKind(K);
  if (!LK || K == RecurKind::FMulAdd)
    return nullptr;
  bool FPKind = K == RecurKind::FAdd || K == RecurKind::FMul;
  if (FPKind != E->isFloatingPointTy() || (!FPKind && !IntTy))
    return nullptr;
  return Plan.getVPConstant(cast<Constant>(getRecurrenceIdentity(*LK, E, R.getFastMathFlags())));
}

namespace {

/// Whether `I` is the update of an array reduction of kind `K`: the
/// reduction's operation of `L`, a load of the element, and a value that
/// is not that load, the loaded element first where the operation does
/// not commute.
bool isArrayElementUpdate(const VPInstruction &I, const VPInstruction &L, RecurKind K) {
  unsigned Op = I.getOpcode();
  SmallVector<const VPValue *, 2> Args;
  if (auto *Call = dyn_cast<VPCallInstruction>(&I)) {
    Intrinsic::ID ID = Call->getIntrinsicID();
    static constexpr std::pair<Intrinsic::ID, RecurKind> MinMax[] = {
        {Intrinsic::smax, RecurKind::SMax},      {Intrinsic::smin, RecurKind::SMin},
        {Intrinsic::umax, RecurKind::UMax},      {Intrinsic::umin, RecurKind::UMin},
        {Intrinsic::maxnum, RecurKind::FMax},    {Intrinsic::minnum, RecurKind::FMin},
        {Intrinsic::maximum, RecurKind::FMaximum}, {Intrinsic::minimum, RecurKind::FMinimum}};
    const auto *It = find_if(MinMax, [&](const auto &E) { return E.first == ID; });
    if (It == std::end(MinMax) || It->second != K || Call->getNumArgOperands() != 2)
      return false;
    Args = {Call->getArgOperand(0), Call->getArgOperand(1)};
  } else {
    unsigned Want = VPReduction::getReductionOpcode(K);
    bool LoadedFirst = (K == RecurKind::Add && Op == Instruction::Sub) ||
                       (K == RecurKind::FAdd && Op == Instruction::FSub);
    if (Op != Want && !LoadedFirst)
      return false;
    if (I.getNumOperands() != 2 || (LoadedFirst && I.getOperand(0) != &L))
      return false;
    Args = {I.getOperand(0), I.getOperand(1)};
  }
  return (Args[0] == &L) != (Args[1] == &L);
}

} // namespace

bool VPLoopEntityList::canLowerComplexReduction(const VPReduction &R) const {
  // A pair of floating-point values in memory, added to by the loop.
  auto *T = dyn_cast_or_null<StructType>(R.getRecurrenceType());
  if (!R.getIsMemOnly() || R.getRecurrenceKind() != RecurKind::FAdd || !T ||
      T->getNumElements() != 2 || T->getContainedType(0) != T->getContainedType(1) ||
      !T->getContainedType(0)->isFloatingPointTy())
    return false;
  const DataLayout &DL = *Plan.getDataLayout();
  Type *E = T->getContainedType(0);
  if (DL.getTypeAllocSize(T) != 2 * DL.getTypeAllocSize(E))
    return false;
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  return Desc && Desc->Memory && !Desc->NoPrivateMemory &&
         Desc->Memory->getType()->isPointerTy() && isArrayReductionUpdatedByItsOperation(R);
}

bool VPLoopEntityList::isArrayReductionUpdatedByItsOperation(const VPReduction &R) const {
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  if (!Desc || !Desc->Memory || !R.aliases().empty())
    return false;
  return areElementsUpdatedByOperation({Desc->Memory}, R.getRecurrenceKind());
}

bool VPLoopEntityList::isF90DVReductionUpdatedByItsOperation(const VPF90DVReduction &R) const {
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  if (!Desc || !Desc->Memory || !R.aliases().empty())
    return false;
  // The loop only reads the dope vector: its data address, whose elements
  // are then checked as an array's, and its other fields.
  // A field is addressed by the dope vector or by a GEP of constant
  // indices from it; the data address is the pointer at offset 0.
  SmallVector<VPValue *, 4> Data;
  SmallVector<std::pair<VPValue *, bool>, 4> Work{{Desc->Memory, true}};
  while (!Work.empty()) {
    auto [Addr, AtData] = Work.pop_back_val();
    for (VPUser *U : Addr->users()) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I || !isInLoop(Loop, I))
        continue;
      if (I->getOpcode() == Instruction::GetElementPtr && I->getOperand(0) == Addr &&
          all_of(drop_begin(I->operands()), [](VPValue *V) {
            auto *C = dyn_cast<VPConstantInt>(V);
            return C && C->getConstantInt()->isZero();
          })) {
        Work.push_back({I, AtData});
        continue;
      }
      if (I->getOpcode() == Instruction::GetElementPtr && I->getOperand(0) == Addr &&
          all_of(drop_begin(I->operands()), [](VPValue *V) { return isa<VPConstantInt>(V); })) {
        Work.push_back({I, false});
        continue;
      }
      auto *LS = dyn_cast<VPLoadStoreInst>(I);
      if (!LS || !LS->isLoadLike() || !LS->isSimple() || LS->getPointerOperand() != Addr)
        return false;
      if (AtData && LS->getType()->isPointerTy())
        Data.push_back(LS);
    }
  }
  return areElementsUpdatedByOperation(Data, R.getRecurrenceKind());
}

bool VPLoopEntityList::areElementsUpdatedByOperation(ArrayRef<VPValue *> Roots,
                                                      RecurKind K) const {
  // Addresses of the elements in the loop: the roots and GEPs of them.
  SmallVector<VPValue *, 8> Work(Roots.begin(), Roots.end());
  SmallPtrSet<VPValue *, 8> Seen(Roots.begin(), Roots.end());
  SmallVector<VPLoadStoreInst *, 8> Accesses;
  while (!Work.empty()) {
    VPValue *Addr = Work.pop_back_val();
    for (VPUser *U : Addr->users()) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I || !isInLoop(Loop, I))
        continue;
      if (I->getOpcode() == Instruction::GetElementPtr && I->getOperand(0) == Addr &&
          none_of(drop_begin(I->operands()), [&](VPValue *V) { return Seen.contains(V); })) {
        if (Seen.insert(I).second)
          Work.push_back(I);
        continue;
      }
      auto *LS = dyn_cast<VPLoadStoreInst>(I);
      if (!LS || !LS->isSimple() || LS->getPointerOperand() != Addr ||
          (!LS->isLoadLike() && Seen.contains(LS->getValueOperand())))
        return false;
      Accesses.push_back(LS);
    }
  }
  // Each store writes the update of a load of its own address, and each
  // load feeds only such updates: no lane reads its partial value.
  for (VPLoadStoreInst *LS : Accesses) {
    if (LS->isLoadLike()) {
      for (VPUser *U : LS->users()) {
        auto *Upd = dyn_cast<VPInstruction>(U);
        if (!Upd || !isArrayElementUpdate(*Upd, *LS, K) ||
            none_of(Upd->users(), [&](VPUser *S) {
              auto *St = dyn_cast<VPLoadStoreInst>(S);
              return St && !St->isLoadLike() && St->getValueOperand() == Upd &&
                     St->getPointerOperand() == LS->getPointerOperand();
            }))
          return false;
      }
      continue;
    }
    auto *Upd = dyn_cast<VPInstruction>(LS->getValueOperand());
    if (!Upd || Upd->getNumUsers() != 1 ||
        none_of(Upd->operands(), [&](VPValue *V) {
          auto *L = dyn_cast<VPLoadStoreInst>(V);
          return L && L->isLoadLike() && L->getPointerOperand() == LS->getPointerOperand() &&
                 isArrayElementUpdate(*Upd, *L, K);
        }))
      return false;
  }
  return true;
}

void VPLoopEntityList::insertArrayRedVPInstructions(VPReduction &R, VPBuilder &Builder,
                                                    VPBasicBlock *ExitBlock,
                                                    VPBasicBlock *Preheader) {
  VPBuilder::InsertPointGuard Guard(Builder);
  Builder.setInsertPoint(Preheader->getTerminator());
  Builder.setCurrentDebugLocation(Preheader->getTerminator()->getDebugLocation());
  VPConstant *Identity = getArrayReductionIdentity(R);
  VPValue *OrigMem = nullptr;
  VPAllocatePrivate *PrivateMem = createPrivateMemory(R, Builder, OrigMem, Preheader);
  assert(Identity && PrivateMem && OrigMem && "an array reduction lowering refuses");
  Builder.setInsertPoint(Preheader->getTerminator());
  SmallPtrSet<Instruction *, 4> Placed;
  insertEntityMemoryAliases(R, Preheader, Placed, Builder);
  useCopyInLoop(Loop, Preheader, OrigMem, PrivateMem);
  linkValue(&R, Builder.create<VPReductionInitArray>("red.init.arr", Identity, PrivateMem));

  Builder.setInsertPoint(ExitBlock->getTerminator());
  Builder.setCurrentDebugLocation(ExitBlock->getTerminator()->getDebugLocation());
  auto *Final = Builder.create<VPReductionFinalArray>(
      "red.final.arr", R.getRecurrenceType(), PrivateMem, OrigMem,
      VPReduction::getReductionOpcode(R.getRecurrenceKind()));
  if (R.getFastMathFlags().any() && Final->getOperatorKind() == VPInstruction::FPMathOperatorKind)
    Final->setFastMathFlags(R.getFastMathFlags());
  linkValue(&R, Final);
  createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                       Intrinsic::lifetime_end);
  replaceUsesOfExtDefWithMemoryAliases(R, Preheader, Placed);
}

//===----------------------------------------------------------------------===//
// Dope vectors
//===----------------------------------------------------------------------===//

static VPConstant *getF90DVReductionIdentity(VPlanVector &Plan, const VPF90DVReduction &R) {
  Type *E = R.getDopeVectorElementType();
  if (!E || R.isComplex() || R.getRecurrenceKind() == RecurKind::AnyOf)
    return nullptr;
  return getElementwiseReductionIdentity(Plan, R, E);
}

bool VPLoopEntityList::canLowerF90DVEntity(const VPLoopEntity &E, Type *ElementType) const {
  // The data is addressed element by element and copied by its size.
  if (!ElementType || !ElementType->isSized() || !ElementType->isSingleValueType() ||
      Plan.getDataLayout()->getTypeAllocSize(ElementType).getFixedValue() == 0)
    return false;
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&E);
  return Desc && Desc->Memory && !Desc->NoPrivateMemory &&
         Desc->Memory->getType()->isPointerTy() && E.getAllocatedType()->isStructTy();
}

VPValue *VPLoopEntityList::insertF90DVPrivateInit(VPBuilder &Builder, VPValue *PrivateDV,
                                                  VPValue *OrigDV, Type *ElementType) {
  // The run-time copies the original's shape into the lane's copy and
  // answers the size of the data it describes; the copy's own data
  // buffer is requested from that size.
  LLVMContext &Ctx = Plan.getLLVMContext();
  Type *Ptr = PointerType::get(Ctx, 0);
  FunctionCallee Init = Plan.getModule()->getOrInsertFunction(
      "_f90_dope_vector_init2", FunctionType::get(Type::getInt64Ty(Ctx), {Ptr, Ptr}, false));
  VPCallInstruction *Size = Builder.createCall(cast<Function>(Init.getCallee()),
                                               {PrivateDV, OrigDV});
  Builder.create<VPF90DVPrivateInit>(".priv_f90_init", ElementType,
                                     ArrayRef<VPValue *>{Size, PrivateDV});
  return Size;
}

void VPLoopEntityList::insertStackSaveRestore(VPBuilder &Builder, VPBasicBlock *Preheader,
                                              VPBasicBlock *ExitBlock) {
  VPBuilder::InsertPointGuard Guard(Builder);
  Module &M = *Plan.getModule();
  Type *Ptr = PointerType::get(Plan.getLLVMContext(), M.getDataLayout().getAllocaAddrSpace());
  Function *Save = Intrinsic::getOrInsertDeclaration(&M, Intrinsic::stacksave, {Ptr});
  Function *Restore = Intrinsic::getOrInsertDeclaration(&M, Intrinsic::stackrestore, {Ptr});
  Builder.setInsertPoint(Preheader, Preheader->begin());
  VPCallInstruction *Saved = Builder.createCall(Save, {});
  Builder.setInsertPoint(ExitBlock->getTerminator());
  Builder.createCall(Restore, {Saved});
}

void VPLoopEntityList::insertF90DVRedVPInstructions(VPF90DVReduction &R, VPBuilder &Builder,
                                                    VPBasicBlock *ExitBlock,
                                                    VPBasicBlock *Preheader) {
  setNeedsStackSaveRestore();
  VPBuilder::InsertPointGuard Guard(Builder);
  Builder.setInsertPoint(Preheader->getTerminator());
  Builder.setCurrentDebugLocation(Preheader->getTerminator()->getDebugLocation());
  VPValue *OrigDV = nullptr;
  VPAllocatePrivate *PrivateDV = createPrivateMemory(R, Builder, OrigDV, Preheader);
  VPConstant *Identity = getF90DVReductionIdentity(Plan, R);
  assert(PrivateDV && OrigDV && Identity && "a dope-vector reduction lowering refuses");
  Builder.setInsertPoint(Preheader->getTerminator());
  SmallPtrSet<Instruction *, 4> Placed;
  insertEntityMemoryAliases(R, Preheader, Placed, Builder);
  useCopyInLoop(Loop, Preheader, OrigDV, PrivateDV);
  Type *E = R.getDopeVectorElementType();
  VPValue *Size = insertF90DVPrivateInit(Builder, PrivateDV, OrigDV, E);
  VPValue *Count = Builder.createNaryOp(
      Instruction::UDiv, Size->getType(),
      {Size, Plan.getVPConstant(ConstantInt::get(
                 Size->getType(), Plan.getDataLayout()->getTypeAllocSize(E).getFixedValue()))});
  linkValue(&R, Builder.create<VPF90DVReductionInit>("red.init.f90dv", E,
                                                     ArrayRef<VPValue *>{Identity, PrivateDV,
                                                                         Count}));

  Builder.setInsertPoint(ExitBlock->getTerminator());
  Builder.setCurrentDebugLocation(ExitBlock->getTerminator()->getDebugLocation());
  linkValue(&R, Builder.create<VPReductionFinalF90DV>(
                    "red.final.f90dv", E, PrivateDV, OrigDV, Count,
                    VPReduction::getReductionOpcode(R.getRecurrenceKind())));
  createLifetimeMarker(Builder, Plan, ExitBlock, PrivateDV, getUnderlyingAlloca(OrigDV),
                       Intrinsic::lifetime_end);
  replaceUsesOfExtDefWithMemoryAliases(R, Preheader, Placed);
}

//===----------------------------------------------------------------------===//
// User-defined reductions
//===----------------------------------------------------------------------===//

bool VPLoopEntityList::canLowerUserDefinedReduction(const VPUserDefinedReduction &R) const {
  // Each lane's copy is made by the constructor and the initializer, and
  // folded into the original by the combiner, all called with pointers.
  // Without either of the first two the copies would start undefined.
  if (!takesPointers(R.getCombiner(), 2) || (!R.getInitializer() && !R.getCtor()))
    return false;
  if ((R.getInitializer() && !takesPointers(R.getInitializer(), 2)) ||
      (R.getCtor() && !takesPointers(R.getCtor(), 1)) ||
      (R.getDtor() && !takesPointers(R.getDtor(), 1)))
    return false;
  // An array is made, initialised and combined element by element, each
  // element by its own address.
  Type *T = R.getRecurrenceType();
  if (!T || !T->isSized())
    return false;
  if (auto *AT = dyn_cast<ArrayType>(T);
      AT && (AT->getNumElements() == 0 || !AT->getElementType()->isSized()))
    return false;
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  return Desc && Desc->Memory && !Desc->NoPrivateMemory &&
         Desc->Memory->getType()->isPointerTy();
}

void VPLoopEntityList::insertUDRVPInstructions(VPUserDefinedReduction &R, VPBuilder &Builder,
                                               VPBasicBlock *ExitBlock, VPBasicBlock *Preheader) {
  VPBuilder::InsertPointGuard Guard(Builder);
  Builder.setInsertPoint(Preheader->getTerminator());
  Builder.setCurrentDebugLocation(Preheader->getTerminator()->getDebugLocation());
  VPValue *OrigMem = nullptr;
  VPAllocatePrivate *PrivateMem = createPrivateMemory(R, Builder, OrigMem, Preheader);
  assert(PrivateMem && OrigMem && "a user-defined reduction without memory was refused");
  Builder.setInsertPoint(Preheader->getTerminator());
  SmallPtrSet<Instruction *, 4> Placed;
  insertEntityMemoryAliases(R, Preheader, Placed, Builder);
  replaceUsesOfExtDefWithMemoryAliases(R, Preheader, Placed);
  // The loop, and what the preheader computes for it, work on the lane's
  // copy; the calls below are the only readers of the original.
  useCopyInLoop(Loop, Preheader, OrigMem, PrivateMem);
  if (R.getRecurrenceType()->isArrayTy()) {
    linkValue(&R, Builder.create<VPReductionInitArray>("red.init.arr", OrigMem, PrivateMem,
                                                       R.getCtor(), R.getInitializer()));
  } else {
    if (Function *Ctor = R.getCtor())
      linkValue(&R, Builder.createCall(Ctor, {PrivateMem}));
    if (Function *Init = R.getInitializer())
      linkValue(&R, Builder.createCall(Init, {PrivateMem, OrigMem}));
  }

  Builder.setInsertPoint(ExitBlock->getTerminator());
  Builder.setCurrentDebugLocation(ExitBlock->getTerminator()->getDebugLocation());
  auto *Final = Builder.create<VPReductionFinalUDR>(
      (OrigMem->getOrigName() + ".red.final.udr").str(), PrivateMem, OrigMem, R.getCombiner(),
      R.getDtor());
  linkValue(&R, Final);
  // The final reads the copies: their lifetime ends after it.
  createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                       Intrinsic::lifetime_end);
}

//===----------------------------------------------------------------------===//
// Scan reductions
//===----------------------------------------------------------------------===//

namespace {

/// The separator of a loop's input and scan phases: the entry and exit
/// calls of a "DIR.OMP.SCAN" region.
struct ScanSeparator {
  VPCallInstruction *Entry = nullptr;
  VPCallInstruction *Exit = nullptr;
  /// The scan regions of the loop.
  unsigned Regions = 0;
};

bool isScanRegionEntry(const VPInstruction &I) {
  const auto *Call = dyn_cast<VPCallInstruction>(&I);
  const Function *F = Call ? Call->getCalledFunction() : nullptr;
  if (!F || F->getName() != "llvm.directive.region.entry")
    return false;
  const CallInst *IR = Call->getUnderlyingCallInst();
  return IR && IR->getNumOperandBundles() &&
         IR->getOperandBundleAt(0).getTagName() == "DIR.OMP.SCAN";
}

bool isRegionExitOf(const VPInstruction &I, const VPInstruction *Entry) {
  const auto *Call = dyn_cast<VPCallInstruction>(&I);
  const Function *F = Call ? Call->getCalledFunction() : nullptr;
  return F && F->getName() == "llvm.directive.region.exit" &&
         Call->getNumArgOperands() == 1 && Call->getArgOperand(0) == Entry;
}

/// The loop's first scan region in plan order.
ScanSeparator findScanSeparator(const VPlanVector &Plan, const VPLoop &L) {
  ScanSeparator S;
  for (const VPBasicBlock &BB : Plan) {
    if (!L.contains(&BB))
      continue;
    for (const VPInstruction &I : BB) {
      if (isScanRegionEntry(I)) {
        if (!S.Regions++)
          S.Entry = const_cast<VPCallInstruction *>(cast<VPCallInstruction>(&I));
        continue;
      }
      if (S.Entry && !S.Exit && isRegionExitOf(I, S.Entry))
        S.Exit = const_cast<VPCallInstruction *>(cast<VPCallInstruction>(&I));
    }
  }
  return S;
}

/// Whether `A` runs before `B` in every iteration that runs `B`.
bool runsBefore(const VPDominatorTree &DT, const VPInstruction &A, const VPInstruction &B) {
  return &A != &B && DT.dominates(&A, &B);
}

/// Whether `S` is the loop's one scan region, whole, in `L` itself (not in
/// an inner loop) and passed in every iteration of it.
bool isOneSeparatorOfEveryIteration(const ScanSeparator &S, const VPLoop &L,
                                    const VPDominatorTree &DT, const VPLoopInfo &VPLI) {
  return S.Regions == 1 && S.Exit && runsBefore(DT, *S.Entry, *S.Exit) &&
         VPLI.getLoopFor(S.Exit->getParent()) == &L &&
         DT.dominates(S.Exit->getParent(), L.getLoopLatch());
}

/// Whether `I` is the update `Opcode` of a reduction: the running value,
/// `Running`, combined with one other value.
bool isScanUpdate(const VPInstruction &I, unsigned Opcode, const VPValue *Running) {
  if (const auto *Call = dyn_cast<VPCallInstruction>(&I)) {
    Intrinsic::ID ID = Intrinsic::ID(getMinMaxIntrinsic(Opcode));
    return ID != Intrinsic::not_intrinsic && Call->getIntrinsicID() == ID &&
           Call->getNumArgOperands() == 2 &&
           (Call->getArgOperand(0) == Running) != (Call->getArgOperand(1) == Running);
  }
  return I.getOpcode() == Opcode && I.getNumOperands() == 2 &&
         (I.getOperand(0) == Running) != (I.getOperand(1) == Running);
}

} // namespace

bool VPLoopEntityList::canLowerInscanReduction(const VPReduction &R) const {
  Type *Ty = R.getRecurrenceType();
  if (R.isComplex() || !R.getIsMemOnly() || !R.aliases().empty())
    return false;
  // The running values are combined in a tree, not in iteration order:
  // floating-point sums and products only when they may be reassociated.
  switch (R.getRecurrenceKind()) {
  case RecurKind::Add:
  case RecurKind::Mul:
  case RecurKind::And:
  case RecurKind::Or:
  case RecurKind::Xor:
  case RecurKind::SMin:
  case RecurKind::SMax:
  case RecurKind::UMin:
  case RecurKind::UMax:
    if (!Ty->isIntegerTy())
      return false;
    break;
  case RecurKind::FAdd:
  case RecurKind::FMul:
    if (!Ty->isFloatingPointTy() || !R.getFastMathFlags().allowReassoc())
      return false;
    break;
  default:
    return false;
  }
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  const VPDominatorTree *DT = Plan.getDT();
  const VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!Desc || Desc->NoPrivateMemory || !Desc->Memory || !DT || !VPLI)
    return false;
  // One separator, passed in every iteration of this loop (not of an
  // inner one).
  ScanSeparator Sep = findScanSeparator(Plan, Loop);
  if (!isOneSeparatorOfEveryIteration(Sep, Loop, *DT, *VPLI))
    return false;
  // In the loop the variable is only loaded and stored. The input phase
  // stores its own update of the variable, whose load serves that update
  // alone; the scan phase only reads it.
  unsigned Opcode = VPReduction::getReductionOpcode(R.getRecurrenceKind());
  const VPValue *Mem = Desc->Memory;
  for (const VPUser *U : Mem->users()) {
    const auto *I = dyn_cast<VPInstruction>(U);
    // The separator names the variable; lowering removes it.
    if (!I || !isInLoop(Loop, U) || I == Sep.Entry)
      continue;
    const auto *LS = dyn_cast<VPLoadStoreInst>(I);
    if (!LS || !LS->isSimple() || LS->getPointerOperand() != Mem)
      return false;
    if (LS->getOpcode() == Instruction::Load) {
      if (LS->getType() != Ty)
        return false;
      if (runsBefore(*DT, *LS, *Sep.Exit)) {
        if (!runsBefore(*DT, *LS, *Sep.Entry))
          return false;
        for (const VPUser *LU : LS->users()) {
          const auto *Update = dyn_cast<VPInstruction>(LU);
          if (!Update || !isScanUpdate(*Update, Opcode, LS))
            return false;
        }
      } else if (!runsBefore(*DT, *Sep.Exit, *LS)) {
        return false;
      }
      continue;
    }
    const auto *Stored = dyn_cast<VPInstruction>(LS->getOperand(0));
    if (LS->getOperand(0) == Mem || !Stored || !runsBefore(*DT, *LS, *Sep.Entry) ||
        !any_of(Stored->operands(), [&](const VPValue *Op) {
          const auto *Load = dyn_cast<VPLoadStoreInst>(Op);
          return Load && Load->getOpcode() == Instruction::Load &&
                 Load->getPointerOperand() == Mem && isScanUpdate(*Stored, Opcode, Load);
        }))
      return false;
  }
  return true;
}

bool VPLoopEntityList::canLowerUserDefinedScan(const VPUserDefinedScanReduction &R) const {
  // The running scan calls the user's functions on whole objects by
  // address; an array is combined element by element, a form not built.
  Type *Ty = R.getRecurrenceType();
  if (!Ty || !Ty->isSized() || Ty->isArrayTy() || !R.getIsMemOnly() || !R.aliases().empty() ||
      !R.getInscanKind() || !takesPointers(R.getCombiner(), 2) ||
      !takesPointers(R.getInitializer(), 2) || (R.getCtor() && !takesPointers(R.getCtor(), 1)) ||
      (R.getDtor() && !takesPointers(R.getDtor(), 1)))
    return false;
  const VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&R);
  const VPDominatorTree *DT = Plan.getDT();
  const VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!Desc || Desc->NoPrivateMemory || !Desc->Memory ||
      !Desc->Memory->getType()->isPointerTy() || !DT || !VPLI || !Loop.getLoopPreheader() ||
      !Loop.getUniqueExitBlock())
    return false;
  ScanSeparator Sep = findScanSeparator(Plan, Loop);
  if (!isOneSeparatorOfEveryIteration(Sep, Loop, *DT, *VPLI))
    return false;
  // In the loop the object is reached by address only, in one phase: the
  // input phase works on the lane's copy by loads, stores and calls; the
  // scan phase only loads the running value from it.
  SmallVector<const VPValue *, 8> Work{Desc->Memory};
  SmallPtrSet<const VPValue *, 8> Seen{Desc->Memory};
  while (!Work.empty()) {
    const VPValue *Addr = Work.pop_back_val();
    for (const VPUser *U : Addr->users()) {
      const auto *I = dyn_cast<VPInstruction>(U);
      if (!I || !isInLoop(Loop, U) || I == Sep.Entry)
        continue;
      const bool Input = runsBefore(*DT, *I, *Sep.Entry);
      if (!Input && !runsBefore(*DT, *Sep.Exit, *I))
        return false;
      if (const auto *LS = dyn_cast<VPLoadStoreInst>(I)) {
        if (!LS->isSimple() || LS->getPointerOperand() != Addr ||
            (LS->getOpcode() == Instruction::Store && (!Input || LS->getOperand(0) == Addr)))
          return false;
        continue;
      }
      if (I->getOpcode() == Instruction::GetElementPtr) {
        if (Seen.insert(I).second)
          Work.push_back(I);
        continue;
      }
      if (!Input || !isa<VPCallInstruction>(I))
        return false;
    }
  }
  return true;
}

void VPLoopEntityList::processRunningUDS(VPUserDefinedScanReduction &R, VPBuilder &Builder) {
  VPBasicBlock *Preheader = Loop.getLoopPreheader();
  VPBasicBlock *Header = Loop.getHeader();
  VPBasicBlock *Latch = Loop.getLoopLatch();
  VPBasicBlock *ExitBlock = Loop.getUniqueExitBlock();
  const bool Inclusive = R.getInscanKind() == InscanReductionKind::Inclusive;
  VPValue *O = nullptr, *QOrig = nullptr;
  VPAllocatePrivate *P, *Q = nullptr;
  {
    VPBuilder::InsertPointGuard Guard(Builder);
    Builder.setInsertPoint(Preheader->getTerminator());
    Builder.setCurrentDebugLocation(Preheader->getTerminator()->getDebugLocation());
    P = createPrivateMemory(R, Builder, O, Preheader);
    assert(P && O && "a user-defined scan without memory was refused");
    O->replaceAllUsesWithInLoop(P, Loop);
    // The exclusive scan holds a lane's element there while the lane's
    // copy takes the running value before it.
    if (!Inclusive)
      Q = createPrivateMemory(R, Builder, QOrig, Preheader);
    // Every iteration's lanes start from a fresh copy.
    Builder.setInsertPointFirstNonPhi(Header);
    Builder.setCurrentDebugLocation(Header->getTerminator()->getDebugLocation());
    if (Function *Ctor = R.getCtor())
      linkValue(&R, Builder.createCall(Ctor, {P}));
    linkValue(&R, Builder.createCall(R.getInitializer(), {P, O}));
    if (Function *Dtor = R.getDtor()) {
      Builder.setInsertPoint(Latch->getTerminator());
      Builder.setCurrentDebugLocation(Latch->getTerminator()->getDebugLocation());
      linkValue(&R, Builder.createCall(Dtor, {P}));
    }
    const AllocaInst *Under = getUnderlyingAlloca(O);
    if (Q)
      createLifetimeMarker(Builder, Plan, ExitBlock, Q, Under, Intrinsic::lifetime_end);
    createLifetimeMarker(Builder, Plan, ExitBlock, P, Under, Intrinsic::lifetime_end);
  }
  std::string Name = O->getOrigName().str();
  VPInstruction *Running =
      Inclusive ? static_cast<VPInstruction *>(Builder.create<VPRunningInclusiveUDS>(
                      Name + ".running.incl.uds", ArrayRef<VPValue *>{P, O}, R.getCombiner(),
                      R.getInitializer(), R.getCtor(), R.getDtor()))
                : Builder.create<VPRunningExclusiveUDS>(
                      Name + ".running.excl.uds", ArrayRef<VPValue *>{P, O, Q}, R.getCombiner(),
                      R.getInitializer(), R.getCtor(), R.getDtor());
  linkValue(&R, Running);
}

void VPLoopEntityList::insertRunningInscanReductionInstrs(ArrayRef<VPReduction *> Scans,
                                                          VPBuilder &Builder) {
  if (Scans.empty())
    return;
  ScanSeparator Sep = findScanSeparator(Plan, Loop);
  if (!Sep.Entry || !Sep.Exit)
    return;
  // The scan phase's first block: past the blocks that only branch on.
  VPBasicBlock *S = Sep.Entry->getParent();
  while (VPBasicBlock *Next = S->getSingleSuccessor()) {
    S = Next;
    if (S->size() != 1)
      break;
  }
  for (VPInstruction &I : *S)
    if (I.getOpcode() == Instruction::Fence) {
      S->eraseInstruction(&I);
      break;
    }
  // The running values are made where the input phase ends, so the scan
  // phase reads them from its first instruction on.
  VPBuilder::InsertPointGuard Guard(Builder);
  Builder.setInsertPoint(Sep.Exit);
  Builder.setCurrentDebugLocation(Sep.Exit->getDebugLocation());
  for (VPReduction *R : Scans) {
    if (auto *UDS = dyn_cast<VPUserDefinedScanReduction>(R))
      processRunningUDS(*UDS, Builder);
    else
      processRunningInscanReduction(*cast<VPInscanReduction>(R), Builder);
  }
  Sep.Exit->getParent()->eraseInstruction(Sep.Exit);
  Sep.Entry->getParent()->eraseInstruction(Sep.Entry);
}

void VPLoopEntityList::processRunningInscanReduction(VPInscanReduction &R, VPBuilder &Builder) {
  VPAllocatePrivate *M = nullptr;
  VPReductionInit *Init = nullptr;
  VPReductionFinalInscan *Final = nullptr;
  for (VPValue *V : R.getLinkedVPValues()) {
    if (auto *P = dyn_cast<VPAllocatePrivate>(V); P && !M)
      M = P;
    else if (auto *I = dyn_cast<VPReductionInit>(V); I && !Init)
      Init = I;
    else if (auto *F = dyn_cast<VPReductionFinalInscan>(V); F && !Final)
      Final = F;
  }
  assert(M && Init && Final && "an in-scan reduction is lowered with memory, init and final");
  Type *Ty = R.getRecurrenceType();
  VPValue *Identity = Init->getOperand(0);
  unsigned Opcode = VPReduction::getReductionOpcode(R.getRecurrenceKind());
  FastMathFlags FMF = R.getFastMathFlags();
  auto SetFlags = [&](VPInstruction *I) {
    if (FMF.any() && I->getOperatorKind() == VPInstruction::FPMathOperatorKind)
      I->setFastMathFlags(FMF);
  };
  auto Combine = [&](VPValue *A, VPValue *B) -> VPInstruction * {
    VPInstruction *C = Builder.createInstruction(Opcode, Ty, {A, B});
    SetFlags(C);
    return C;
  };
  VPBasicBlock *Header = Loop.getHeader();
  VPBasicBlock *Preheader = Loop.getLoopPreheader();
  DebugLoc HeaderLoc = Header->getTerminator()->getDebugLocation();
  DebugLoc ScanLoc = Builder.getCurrentDebugLocation();
  VPPHINode *Accum;
  {
    // Every iteration's input phase starts from the identity; the running
    // value before the iteration is carried by the header's PHI.
    VPBuilder::InsertPointGuard Guard(Builder);
    Builder.setInsertPointFirstNonPhi(Header);
    Builder.setCurrentDebugLocation(HeaderLoc);
    linkValue(&R, Builder.createStore(Identity, M));
    Builder.setInsertPoint(Header, Header->begin());
    Accum = Builder.createPhiInstruction(Ty, "inscan.accum");
    Accum->addIncoming(Init, Preheader);
  }
  Builder.setCurrentDebugLocation(ScanLoc);
  VPLoadStoreInst *X = Builder.createLoad(Ty, M);
  bool Inclusive = R.getInscanKind() == InscanReductionKind::Inclusive;
  VPInstruction *Running;
  if (Inclusive)
    Running = Builder.create<VPRunningInclusiveReduction>("incl.scan", Opcode, X, Accum, Identity);
  else
    Running = Builder.create<VPRunningExclusiveReduction>("excl.scan", Opcode, X, Accum, Identity);
  SetFlags(Running);
  Builder.createStore(Running, M);
  VPInstruction *Carry =
      Builder.createInstruction(VPInstruction::ExtractLastVectorLane, Ty, {Running});
  if (!Inclusive)
    Carry = Combine(Carry,
                    Builder.createInstruction(VPInstruction::ExtractLastVectorLane, Ty, {X}));
  Carry->setName("inscan.carry");
  VPValue *Old = Final->getOperand(0);
  Final->setOperand(0, Carry);
  if (auto *OldI = dyn_cast<VPInstruction>(Old); OldI && !OldI->getNumUsers() && OldI->getParent())
    OldI->getParent()->eraseInstruction(OldI);
  Accum->addIncoming(Carry, Loop.getLoopLatch());
}

//===----------------------------------------------------------------------===//
// Inductions
//===----------------------------------------------------------------------===//

VPInstruction *VPLoopEntityList::findInductionStartPhi(const VPInduction &I) const {
  VPInstruction *U = I.getInductionBinOp();
  if (!U)
    return nullptr;
  for (VPUser *User : U->users())
    if (auto *Phi = dyn_cast<VPPHINode>(User))
      if (isInLoop(Loop, Phi) && getLiveInOrConstOperand(*Phi, Loop))
        return Phi;
  return nullptr;
}

VPInstruction *VPLoopEntityList::getInductionLoopExitInstr(const VPInduction &I) const {
  VPInstruction *U = I.getInductionBinOp();
  if (U && Loop.isLiveOut(U))
    return U;
  for (VPValue *V : I.getLinkedVPValues())
    if (auto *Inst = dyn_cast<VPInstruction>(V))
      if (Loop.isLiveOut(Inst))
        return Inst;
  return nullptr;
}

void VPLoopEntityList::assignDebugLocToInductionPhis(const VPInduction &I) {
  VPInstruction *U = I.getInductionBinOp();
  if (!U)
    return;
  VPInstruction *Source = U;
  SmallVector<VPPHINode *, 4> Visited;
  if (auto *UPhi = dyn_cast<VPPHINode>(U)) {
    Source = nullptr;
    SmallPtrSet<VPInstruction *, 8> Seen{U};
    std::deque<VPInstruction *> Queue{U};
    while (!Queue.empty()) {
      VPInstruction *Cur = Queue.front();
      Queue.pop_front();
      auto *Phi = dyn_cast<VPPHINode>(Cur);
      if (!Phi) {
        Source = Cur;
        continue;
      }
      Visited.push_back(Phi);
      for (VPValue *Op : Phi->operands())
        if (auto *OpI = dyn_cast<VPInstruction>(Op))
          if (isInLoop(Loop, OpI) && Seen.insert(OpI).second)
            Queue.push_back(OpI);
    }
    (void)UPhi;
    if (!Source)
      return;
  }
  if (VPPHINode *Header = getRecurrentVPHINode(I))
    Header->setDebugLocation(Source->getDebugLocation());
  for (VPPHINode *Phi : Visited)
    Phi->setDebugLocation(Source->getDebugLocation());
}

void VPLoopEntityList::createInductionCloseForm(VPInduction &Ind, VPBuilder &Builder,
                                                VPInstruction &Init, VPInstruction &InitStep,
                                                VPValue *PrivateMem) {
  VPBuilder::InsertPointGuard Guard(Builder);
  Type *IndTy = Ind.getStartValue()->getType();
  unsigned Opcode = Ind.getInductionOpcode();
  VPInstruction *U = Ind.getInductionBinOp();
  if (!Opcode && U)
    Opcode = U->getOpcode();
  auto VectorUpdate = [&](VPValue *Base) -> VPInstruction * {
    if (IndTy->isPointerTy()) {
      VPGEPInstruction *GEP = Builder.createGEP(Type::getInt8Ty(IndTy->getContext()),
                                                Type::getInt8Ty(IndTy->getContext()), Base,
                                                {&InitStep});
      GEP->setIsInBounds(true);
      return GEP;
    }
    return Builder.createInstruction(Opcode, IndTy, {Base, &InitStep});
  };
  VPBasicBlock *Latch = Loop.getLoopLatch();
  VPBranchInst *LatchBr = Latch->getTerminator();
  auto *Cond = dyn_cast_or_null<VPInstruction>(
      LatchBr && LatchBr->getNumOperands() ? LatchBr->getOperand(LatchBr->getNumOperands() - 1)
                                           : nullptr);
  if (U) {
    VPInstruction *P = findInductionStartPhi(Ind);
    if (isa<VPPHINode>(U))
      Builder.setInsertPointFirstNonPhi(U->getParent());
    else
      Builder.setInsertPoint(U);
    Builder.setCurrentDebugLocation(U->getDebugLocation());
    VPInstruction *N = VectorUpdate(P ? static_cast<VPValue *>(P) : U);
    if (U->getOperatorKind() == VPInstruction::OverflowingBinaryOperatorKind &&
        N->getOperatorKind() == VPInstruction::OverflowingBinaryOperatorKind) {
      N->setHasNoUnsignedWrap(U->hasNoUnsignedWrap());
      N->setHasNoSignedWrap(U->hasNoSignedWrap());
    }
    if (P)
      P->replaceUsesOfWith(U, N);
    if (Cond && is_contained(Cond->operands(), U)) {
      if (Cond->getNumUsers() > 1) {
        VPInstruction *Clone = Cond->clone();
        Latch->insert(Cond->getIterator(), Clone);
        LatchBr->replaceUsesOfWith(Cond, Clone);
        Cond = Clone;
      }
      Cond->replaceUsesOfWith(U, N);
    }
    if (U == getInductionLoopExitInstr(Ind))
      U->replaceUsesWithIf(N, [&](VPUser *User) {
        return User != N && isOutsideUser(Loop, User);
      });
    linkValue(&Ind, N);
    Ind.setInductionBinOp(N);
    return;
  }
  // Only in memory: a fresh PHI carries the induction through the loop.
  VPBasicBlock *Header = Loop.getHeader();
  Builder.setInsertPointFirstNonPhi(Header);
  VPPHINode *P = Builder.createPhiInstruction(IndTy);
  if (PrivateMem)
    Builder.createStore(P, PrivateMem);
  if (Cond && Cond->getParent() == Latch)
    Builder.setInsertPoint(Cond);
  else
    Builder.setInsertPoint(LatchBr);
  VPInstruction *N = VectorUpdate(P);
  P->addIncoming(&Init, Loop.getLoopPreheader());
  P->addIncoming(N, Latch);
  linkValue(&Ind, P);
  linkValue(&Ind, N);
}

void VPLoopEntityList::insertInductionVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                                     VPBasicBlock *ExitBlock) {
  const VPInduction *Main = getLoopInduction();
  for (std::unique_ptr<VPInduction> &IndPtr : Inductions) {
    VPInduction &Ind = *IndPtr;
    VPBuilder::InsertPointGuard Guard(Builder);
    VPBranchInst *PreTerm = Preheader->getTerminator();
    VPValue *OrigMem = nullptr;
    VPAllocatePrivate *PrivateMem = createPrivateMemory(Ind, Builder, OrigMem, Preheader);
    Builder.setInsertPoint(PreTerm);
    Builder.setCurrentDebugLocation(PreTerm->getDebugLocation());
    VPValue *Start = Ind.getStartValue();
    if (Ind.getIsMemOnly() && OrigMem)
      Start = Builder.createLoad(Start->getType(), OrigMem);
    SmallPtrSet<Instruction *, 4> Placed;
    if (PrivateMem)
      insertEntityMemoryAliases(Ind, Preheader, Placed, Builder);
    assignDebugLocToInductionPhis(Ind);
    StringRef BaseName;
    if (OrigMem)
      BaseName = OrigMem->getOrigName();
    else if (VPPHINode *Phi = getRecurrentVPHINode(Ind))
      BaseName = Phi->getOrigName();
    std::string Base = BaseName.str();

    Type *IndTy = Start->getType();
    VPValue *Step = Ind.getStep();
    if (!Step) {
      Step = Builder.create<VPInvSCEVWrapper>(
          "vplan.step.scev", Ind.getStepType(),
          reinterpret_cast<VPlanSCEV *>(const_cast<SCEV *>(Ind.getStepSCEV())));
    } else if (!isa<VPConstant>(Step) && Ind.getStepMultiplier() != 1) {
      VPValue *Mult = Plan.getVPConstant(
          ConstantInt::get(Step->getType(), Ind.getStepMultiplier(), /*IsSigned=*/true));
      Step = Builder.createInstruction(Instruction::Mul, Step->getType(), {Step, Mult});
    }
    if (!IndTy->isPointerTy() && IndTy != Step->getType()) {
      if (IndTy->isIntegerTy())
        Step = Builder.createIntCast(Step, IndTy);
      else if (IndTy->isFloatingPointTy() && Step->getType()->isIntegerTy())
        // A float linear value stepping by a variable integer.
        Step = Builder.createInstruction(Instruction::SIToFP, IndTy, {Step});
      else if (IndTy->isFloatingPointTy())
        Step = Builder.createFPCast(Step, IndTy);
    }
    unsigned Opcode = Ind.getInductionOpcode();
    VPInstruction *U = Ind.getInductionBinOp();
    if (!Opcode && U)
      Opcode = U->getOpcode();
    auto *Init = Builder.create<VPInductionInit>(Base + ".ind.init", Start, Step,
                                                 Ind.getStartConst(), Ind.getEndConst(), Opcode);
    processInitValue(Ind, OrigMem, PrivateMem, Builder, *Init, Start);
    auto *InitStep = Builder.create<VPInductionInitStep>(Base + ".ind.init.step", Step, Opcode);
    linkValue(&Ind, InitStep);
    if (Ind.needCloseForm()) {
      createInductionCloseForm(Ind, Builder, *Init, *InitStep, PrivateMem);
    } else if (U) {
      bool Replaced = false;
      for (unsigned Op = 0, N = U->getNumOperands(); Op != N; ++Op)
        if (U->getOperand(Op) == Ind.getStep() || U->getOperand(Op) == Step) {
          U->setOperand(Op, InitStep);
          Replaced = true;
        }
      // A step recorded in another type than the update's operand (an i64
      // step of an i32 induction) matches no operand; the update must still
      // advance by the vector step, so its operand beside the header phi is
      // the step.
      VPPHINode *HeaderPhi = getRecurrentVPHINode(Ind);
      if (!Replaced && HeaderPhi && U->getNumOperands() == 2) {
        unsigned PhiOp = U->getOperand(0) == HeaderPhi ? 0 : 1;
        if (U->getOperand(PhiOp) == HeaderPhi && U->getOperand(1 - PhiOp) != HeaderPhi &&
            U->getOperand(1 - PhiOp)->getType() == InitStep->getType())
          U->setOperand(1 - PhiOp, InitStep);
      }
      U->invalidateUnderlyingIR();
    }

    VPInstruction *ExitInst = getInductionLoopExitInstr(Ind);
    Builder.setInsertPoint(ExitBlock->getTerminator());
    Builder.setCurrentDebugLocation(ExitInst ? ExitInst->getDebugLocation()
                                             : ExitBlock->getTerminator()->getDebugLocation());
    VPValue *ExitValue = ExitInst;
    if (Ind.getIsMemOnly() && PrivateMem)
      ExitValue = Builder.createLoad(IndTy, PrivateMem);
    VPInductionFinal *Final;
    if (Opcode != Instruction::GetElementPtr && Opcode != Instruction::Add &&
        Opcode != Instruction::FAdd && ExitValue)
      Final = Builder.create<VPInductionFinal>(Base + ".ind.final", ExitValue, Opcode);
    else
      Final = Builder.create<VPInductionFinal>(Base + ".ind.final", Start, Step, Opcode);
    if (!Ind.getIsMemOnly()) {
      VPInstruction *Live = U && Loop.isLiveOut(U) ? U : nullptr;
      if (!Live)
        for (VPValue *V : Ind.getLinkedVPValues())
          if (auto *Inst = dyn_cast<VPInstruction>(V); Inst && Loop.isLiveOut(Inst)) {
            Live = Inst;
            break;
          }
      Final->setLastValPreIncrement(Live && Live != U && isa<VPPHINode>(Live) &&
                                    Live->getParent() == Loop.getHeader());
    }
    processFinalValue(Ind, Ind.getIsMemOnly() ? OrigMem : nullptr, Builder, *Final, ExitValue);
    if (U && U->getOperatorKind() == VPInstruction::FPMathOperatorKind &&
        U->getFastMathFlags().any()) {
      FastMathFlags FMF = U->getFastMathFlags();
      for (VPInstruction *I : {static_cast<VPInstruction *>(Final),
                               static_cast<VPInstruction *>(Init),
                               static_cast<VPInstruction *>(InitStep)})
        if (I->getOperatorKind() == VPInstruction::FPMathOperatorKind)
          I->setFastMathFlags(FMF);
    }
    if (&Ind == Main) {
      Init->setIsMainLoopIV(true);
      InitStep->setIsMainLoopIV(true);
      Final->setIsMainLoopIV(true);
    }
    if (PrivateMem) {
      createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                           Intrinsic::lifetime_end);
      replaceUsesOfExtDefWithMemoryAliases(Ind, Preheader, Placed);
    }
  }
}

//===----------------------------------------------------------------------===//
// Privates
//===----------------------------------------------------------------------===//

void VPLoopEntityList::insertPrivateVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                                   VPBasicBlock *ExitBlock) {
  VPBuilder::InsertPointGuard Guard(Builder);
  SmallPtrSet<Instruction *, 8> Placed;
  for (std::unique_ptr<VPPrivate> &PrivPtr : Privates) {
    VPPrivate &Priv = *PrivPtr;
    VPValue *OrigMem = nullptr;
    // Constructor calls come right after the allocation and its marker.
    Builder.setInsertPoint(Preheader, Preheader->begin());
    VPAllocatePrivate *PrivateMem = createPrivateMemory(Priv, Builder, OrigMem, Preheader);
    insertEntityMemoryAliases(Priv, Preheader, Placed, Builder);
    if (PrivateMem && OrigMem)
      useCopyInLoop(Loop, Preheader, OrigMem, PrivateMem);
    bool EndLifetime = PrivateMem != nullptr;
    Type *AllocTy = Priv.getAllocatedType();
    if (auto *DV = dyn_cast<VPPrivateF90DV>(&Priv)) {
      assert(PrivateMem && OrigMem && "a dope-vector private lowering refuses");
      setNeedsStackSaveRestore();
      Type *E = DV->getDopeVectorElementType();
      VPValue *Size = insertF90DVPrivateInit(Builder, PrivateMem, OrigMem, E);
      linkValue(&Priv, Size);
      if (Priv.isLast()) {
        Builder.setInsertPoint(ExitBlock->getTerminator());
        linkValue(&Priv, Builder.create<VPF90DVPrivateFinal>(
                             ".priv_f90_final", E,
                             ArrayRef<VPValue *>{PrivateMem, OrigMem, Size}));
      }
    } else if (auto *NonPOD = dyn_cast<VPPrivateNonPOD>(&Priv); NonPOD && PrivateMem) {
      if (Function *Ctor = NonPOD->getCtor()) {
        if (AllocTy->isArrayTy()) {
          auto *I = Builder.create<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayCtor>>(
              ".priv.nonpod.array", AllocTy->getContext(), ArrayRef<VPValue *>{PrivateMem}, Ctor);
          linkValue(&Priv, I);
        } else if (NonPOD->isF90() && OrigMem) {
          linkValue(&Priv, Builder.createCall(Ctor, {PrivateMem, OrigMem}));
        } else {
          linkValue(&Priv, Builder.createCall(Ctor, {PrivateMem}));
        }
      }
      Builder.setInsertPoint(ExitBlock->getTerminator());
      if (Priv.isLast() && OrigMem) {
        VPValue *Ops[] = {PrivateMem, OrigMem};
        if (AllocTy->isArrayTy())
          linkValue(&Priv,
                    Builder.create<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODArray>>(
                        ".priv.nonpod.array", AllocTy->getContext(), Ops,
                        NonPOD->getCopyAssign()));
        else
          linkValue(&Priv,
                    Builder.create<VPPrivateLastValueNonPODTemplInst<VPInstruction::PrivateLastValueNonPOD>>(
                        ".priv.lastval.nonpod", AllocTy->getContext(), Ops,
                        NonPOD->getCopyAssign()));
      }
      if (Function *Dtor = NonPOD->getDtor()) {
        if (AllocTy->isArrayTy())
          linkValue(&Priv,
                    Builder.create<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayDtor>>(
                        ".priv.nonpod.array", AllocTy->getContext(),
                        ArrayRef<VPValue *>{PrivateMem}, Dtor));
        else
          linkValue(&Priv, Builder.createCall(Dtor, {PrivateMem}));
      }
    } else if (Priv.isLast()) {
      Builder.setInsertPoint(ExitBlock->getTerminator());
      std::optional<VPPrivate::PrivateTag> Tag = Priv.getTag();
      if (Tag && *Tag == VPPrivate::PrivateTag::PTInMemory && PrivateMem &&
          !VPEntityImportDescr::hasRealUserInLoop(PrivateMem, &Loop, Priv.aliases())) {
        EndLifetime = false;
      } else if (Priv.isConditional() && !(Tag && *Tag == VPPrivate::PrivateTag::PTArray)) {
        insertConditionalLastPrivateInst(Priv, Builder, Preheader, ExitBlock, PrivateMem, OrigMem);
        EndLifetime = false;
      } else if (Tag && *Tag == VPPrivate::PrivateTag::PTArray) {
        if (PrivateMem && OrigMem)
          linkValue(&Priv, Builder.createInstruction(VPInstruction::PrivateFinalArray,
                                                     Type::getVoidTy(AllocTy->getContext()),
                                                     {PrivateMem, OrigMem}));
        EndLifetime = false;
      } else {
        VPInstruction *Exit = Priv.getExitInst();
        VPValue *V = Exit;
        if (Priv.getIsMemOnly() && PrivateMem)
          V = Builder.createLoad(AllocTy, PrivateMem);
        if (V) {
          std::string Name = Exit ? Exit->getOrigName().str() : std::string("loaded");
          Name += ".priv.final";
          VPInstruction *Final = Builder.createInstruction(
              Priv.getIsMemOnly() ? VPInstruction::PrivateFinalUncondMem
                                  : VPInstruction::PrivateFinalUncond,
              V->getType(), {V}, Name);
          processFinalValue(Priv, Priv.getIsMemOnly() ? OrigMem : nullptr, Builder, *Final, V);
        }
      }
    }
    if (EndLifetime)
      createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                           Intrinsic::lifetime_end);
  }
  for (std::unique_ptr<VPPrivate> &Priv : Privates)
    replaceUsesOfExtDefWithMemoryAliases(*Priv, Preheader, Placed);
}

//===----------------------------------------------------------------------===//
// Conditional last privates
//===----------------------------------------------------------------------===//

namespace {

/// The header PHI of the loop's main induction.
VPPHINode *getMainInductionPhi(const VPLoopEntityList &List) {
  const VPInduction *Main = List.getLoopInduction();
  return Main ? List.getRecurrentVPHINode(*Main) : nullptr;
}

/// Whether the in-loop users of `Mem` only load from it or store to it:
/// then every assignment of the private is one of those stores.
bool isOnlyLoadedAndStored(const VPValue *Mem, const VPLoop &L) {
  for (const VPUser *U : Mem->users()) {
    if (!isInLoop(L, U))
      continue;
    const auto *I = cast<VPInstruction>(U);
    if (I->getOpcode() == Instruction::Load)
      continue;
    if (I->getOpcode() == Instruction::Store && I->getOperand(1) == Mem &&
        I->getOperand(0) != Mem)
      continue;
    return false;
  }
  return true;
}

} // namespace

/// Whether every value the main induction `Ind` takes in the loop is a
/// non-negative signed integer: -1 then stands for no assignment, and a
/// larger index for a later iteration.
static bool takesNonNegativeValues(const VPInduction &Ind, const VPLoop &L) {
  auto ConstantOf = [](const VPValue *V) -> const ConstantInt * {
    auto *C = dyn_cast_or_null<VPConstant>(V);
    return C ? dyn_cast<ConstantInt>(C->getConstant()) : nullptr;
  };
  const ConstantInt *Start = ConstantOf(Ind.getStartValue());
  const ConstantInt *Step = ConstantOf(Ind.getStep());
  // Without an opcode of its own the induction steps by its update.
  unsigned Opcode = Ind.getInductionOpcode();
  if (!Opcode && Ind.getInductionBinOp())
    Opcode = Ind.getInductionBinOp()->getOpcode();
  if (!Start || !Step || Opcode != Instruction::Add)
    return false;
  const APInt &S = Start->getValue();
  const APInt &D = Step->getValue();
  if (S.isNegative() || !D.isStrictlyPositive())
    return false;
  unsigned Bits = S.getBitWidth();
  // A 64-bit counter does not reach its sign bit; a narrower one must be
  // shown not to by the loop's largest trip count.
  if (Bits >= 64)
    return true;
  uint64_t MaxTC = L.getTripCountInfo().MaxTripCount;
  if (MaxTC == 0)
    return false;
  APInt Limit = APInt::getSignedMaxValue(Bits).zext(128);
  APInt Last = S.zext(128) + D.zext(128) * APInt(128, MaxTC);
  return Last.ule(Limit);
}

bool VPLoopEntityList::canLowerConditionalLastPrivate(const VPPrivate &Priv) const {
  // The index is the main induction's value: an integer in its header.
  const VPInduction *Main = getLoopInduction();
  VPPHINode *IndPhi = getMainInductionPhi(*this);
  if (!Main || !IndPhi || !IndPhi->getType()->isIntegerTy() || !Loop.getLoopLatch() ||
      !Loop.getLoopPreheader() || !takesNonNegativeValues(*Main, Loop))
    return false;
  if (isa<VPPrivateNonPOD>(Priv) || Priv.getID() != VPLoopEntity::PrivateID)
    return false;
  if (VPInstruction *Exit = Priv.getExitInst()) {
    // The value flows from the header PHI, through merges, back into it.
    VPPHINode *Q = getRecurrentVPHINode(Priv);
    return Q && Q->getNumIncomingValues() == 2 &&
           Q->getBlockIndex(Loop.getLoopPreheader()) >= 0 &&
           Q->getIncomingValue(Loop.getLoopLatch()) == Exit && Exit->getType() == Q->getType() &&
           !Exit->getType()->isVectorTy();
  }
  // In memory: each assignment is a store to the private's memory, which
  // nothing else in the loop addresses.
  std::optional<VPPrivate::PrivateTag> Tag = Priv.getTag();
  VPLoopEntityMemoryDescriptor *Desc = getMemoryDescriptor(&Priv);
  Type *Ty = Priv.getAllocatedType();
  return Tag && *Tag == VPPrivate::PrivateTag::PTInMemory && Desc && Desc->Memory &&
         !Desc->NoPrivateMemory && Priv.aliases().empty() && Ty && Ty->isSingleValueType() &&
         !Ty->isVectorTy() && isOnlyLoadedAndStored(Desc->Memory, Loop);
}

/// The value whose lanes order the loop's iterations for a conditional last
/// private: the main induction, or, when the loop's exact count fits in 32
/// bits and the induction is wider, a 32-bit count of the iterations from
/// zero. The narrow index halves the per-lane indices the loop selects and
/// advances.
static VPValue *iterationOrderIndex(VPlanVector &Plan, const VPLoop &Loop, VPPHINode *IndPhi,
                                    VPBuilder &Builder) {
  TripCountInfo TC = Loop.getTripCountInfo();
  VPBasicBlock *Preheader = Loop.getLoopPreheader(), *Latch = Loop.getLoopLatch();
  auto *Wide = dyn_cast<IntegerType>(IndPhi->getType());
  if (!Wide || Wide->getBitWidth() <= 32 || TC.IsEstimated ||
      TC.TripCount >= uint64_t(std::numeric_limits<int32_t>::max()) || !Preheader || !Latch)
    return IndPhi;
  Type *I32 = Type::getInt32Ty(Wide->getContext());
  VPValue *Zero = Plan.getVPConstant(ConstantInt::get(I32, 0));
  VPValue *One = Plan.getVPConstant(ConstantInt::get(I32, 1));
  VPValue *Count = Plan.getVPConstant(ConstantInt::get(I32, TC.TripCount));
  Builder.setInsertPoint(Preheader->getTerminator());
  auto *Init = Builder.create<VPInductionInit>("priv.iter.ind.init", Zero, One, Zero, Count,
                                               Instruction::Add);
  auto *Step = Builder.create<VPInductionInitStep>("priv.iter.ind.init.step", One, Instruction::Add);
  Builder.setInsertPoint(IndPhi);
  VPPHINode *Iter = Builder.createPhiInstruction(I32, "priv.iter");
  // Ahead of the latch's own work: the latch test stays right before its
  // branch, where the masked-mode rewrite looks for it.
  Builder.setInsertPoint(Latch->getFirstNonPhi());
  // No wrap flags: the lanes' counts after the last vector iteration may
  // pass the 32-bit range; no final reads them.
  VPInstruction *Next = Builder.createAdd(Iter, Step, "priv.iter.next");
  Iter->addIncoming(Init, Preheader);
  Iter->addIncoming(Next, Latch);
  return Iter;
}

void VPLoopEntityList::insertConditionalLastPrivateInst(VPPrivate &Priv, VPBuilder &Builder,
                                                        VPBasicBlock *Preheader,
                                                        VPBasicBlock *ExitBlock,
                                                        VPAllocatePrivate *PrivateMem,
                                                        VPValue *OrigMem) {
  VPPHINode *MainPhi = getMainInductionPhi(*this);
  VPValue *IndPhi = iterationOrderIndex(Plan, Loop, MainPhi, Builder);
  Type *IdxTy = IndPhi->getType();
  VPValue *None = Plan.getVPConstant(ConstantInt::getSigned(IdxTy, -1));
  Type *AllocTy = Priv.getAllocatedType();

  if (VPInstruction *Exit = Priv.getExitInst()) {
    VPPHINode *Q = getRecurrentVPHINode(Priv);
    Builder.setInsertPoint(MainPhi);
    VPPHINode *HeaderIdx = Builder.createPhiInstruction(IdxTy, "priv.idx.hdr");
    HeaderIdx->addIncoming(None, Preheader);
    // The index of each value on the private's chain, made once per value
    // even where the chain joins: first an index beside every PHI and
    // select the exit value reaches through PHIs and selects, then their
    // operands. A value off the chain is an assignment of this iteration.
    DenseMap<VPValue *, VPInstruction *> Index;
    Index[Q] = HeaderIdx;
    auto OnChain = [&](VPValue *X) -> VPInstruction * {
      auto *XI = dyn_cast<VPInstruction>(X);
      if (!XI || !XI->getParent() || !Loop.contains(XI->getParent()) ||
          (!isa<VPPHINode>(XI) && XI->getOpcode() != Instruction::Select))
        return nullptr;
      return XI;
    };
    SmallVector<VPInstruction *, 16> Work, Made;
    if (VPInstruction *E = OnChain(Exit); E && E != Q)
      Work.push_back(E);
    while (!Work.empty()) {
      VPInstruction *X = Work.pop_back_val();
      if (Index.count(X))
        continue;
      std::string Name = ("priv.idx." + X->getParent()->getName()).str();
      Builder.setInsertPoint(X);
      if (isa<VPPHINode>(X))
        Index[X] = Builder.createPhiInstruction(IdxTy, Name);
      else
        Index[X] = Builder.createSelect(X->getOperand(0), IndPhi, IndPhi, Name);
      Made.push_back(X);
      for (unsigned K = isa<VPPHINode>(X) ? 0 : 1, E = X->getNumOperands(); K != E; ++K)
        if (VPInstruction *Op = OnChain(X->getOperand(K)); Op && !Index.count(Op))
          Work.push_back(Op);
    }
    auto IndexOf = [&](VPValue *X) -> VPValue * {
      VPInstruction *Known = Index.lookup(X);
      return Known ? static_cast<VPValue *>(Known) : IndPhi;
    };
    for (VPInstruction *X : Made) {
      if (auto *Phi = dyn_cast<VPPHINode>(X)) {
        auto *IdxPhi = cast<VPPHINode>(Index[X]);
        for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K)
          IdxPhi->addIncoming(IndexOf(Phi->getIncomingValue(K)), Phi->getIncomingBlock(K));
      } else {
        Index[X]->setOperand(1, IndexOf(X->getOperand(1)));
        Index[X]->setOperand(2, IndexOf(X->getOperand(2)));
      }
    }
    HeaderIdx->addIncoming(IndexOf(Exit), Loop.getLoopLatch());

    Builder.setInsertPoint(ExitBlock->getTerminator());
    Builder.setCurrentDebugLocation(Exit->getDebugLocation());
    VPValue *V = Exit;
    if (Priv.getIsMemOnly() && PrivateMem)
      V = Builder.createLoad(AllocTy, PrivateMem, nullptr, "loaded.priv");
    VPValue *Before = Q->getIncomingValue(Preheader);
    std::string Name = (Exit->getOrigName() + ".priv.final").str();
    VPInstruction *Final;
    if (Priv.getIsMemOnly())
      Final = Builder.create<VPPrivateFinalC<VPInstruction::PrivateFinalCondMem>>(
          Name, V, IndexOf(Exit), Before);
    else
      Final = Builder.create<VPPrivateFinalC<VPInstruction::PrivateFinalCond>>(
          Name, V, IndexOf(Exit), Before);
    processFinalValue(Priv, Priv.getIsMemOnly() ? OrigMem : nullptr, Builder, *Final, V);
  } else {
    // Every store to the private records the iteration beside it.
    Builder.setInsertPoint(Preheader->getTerminator());
    const DataLayout &DL = *Plan.getDataLayout();
    auto *IdxMem = new VPAllocatePrivate(PrivateMem->getType(), IdxTy, DL.getPrefTypeAlign(IdxTy),
                                         Priv.getID());
    IdxMem->setName("priv.idx.mem");
    Preheader->insert(Builder.getInsertPoint(), IdxMem);
    linkValue(&Priv, Builder.createStore(None, IdxMem));
    SmallVector<VPInstruction *, 8> Stores;
    SmallVector<VPValue *, 4> Work{PrivateMem};
    SmallPtrSet<VPValue *, 4> Seen{PrivateMem};
    while (!Work.empty()) {
      VPValue *Mem = Work.pop_back_val();
      for (VPUser *U : Mem->users()) {
        auto *I = dyn_cast<VPInstruction>(U);
        if (!I || !isInLoop(Loop, I))
          continue;
        switch (I->getOpcode()) {
        case Instruction::Store:
        case VPInstruction::CompressStore:
        case VPInstruction::CompressStoreNonu:
        case VPInstruction::ExpandLoad:
        case VPInstruction::ExpandLoadNonu:
          Stores.push_back(I);
          break;
        case VPInstruction::Subscript:
          if (cast<VPSubscriptInst>(I)->getNumDimensions() == 0 && Seen.insert(I).second)
            Work.push_back(I);
          break;
        default:
          break;
        }
      }
    }
    for (VPInstruction *Store : Stores) {
      Builder.setInsertPoint(Store);
      Builder.setCurrentDebugLocation(Store->getDebugLocation());
      linkValue(&Priv, Builder.createStore(IndPhi, IdxMem));
    }
    Builder.setInsertPoint(ExitBlock->getTerminator());
    Builder.setCurrentDebugLocation(ExitBlock->getTerminator()->getDebugLocation());
    VPLoadStoreInst *Value = Builder.createLoad(AllocTy, PrivateMem, nullptr, "loaded.priv");
    VPLoadStoreInst *Idx = Builder.createLoad(IdxTy, IdxMem, nullptr, "loaded.priv.idx");
    auto *Final = Builder.create<VPPrivateFinalC<VPInstruction::PrivateFinalCondMem>>(
        ".priv.final", Value, Idx, OrigMem);
    processFinalValue(Priv, OrigMem, Builder, *Final, Value);
  }
  if (PrivateMem)
    createLifetimeMarker(Builder, Plan, ExitBlock, PrivateMem, getUnderlyingAlloca(OrigMem),
                         Intrinsic::lifetime_end);
}

} // namespace vpo
} // namespace llvm
