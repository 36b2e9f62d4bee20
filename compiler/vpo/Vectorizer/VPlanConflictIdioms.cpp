//===- VPlanConflictIdioms.cpp - Memory updates whose lanes may meet ------===//

#include "Vectorizer/VPlanConflictIdioms.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "OptReportStatsTracker.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

#include <string>

namespace llvm {
namespace vpo {

const VPInstruction *isSupportedVConflictRegion(const VPGeneralMemOptConflict &Conflict) {
  const VPRegion *Region = Conflict.getRegion();
  // Operands: the index, the region, then one value per live-in. The old
  // value flows in first, and the region must read it: an update that
  // ignores it is no combination of lanes' updates.
  if (!Region || Region->getNumLiveIns() == 0 ||
      Conflict.getNumOperands() != 2 + Region->getNumLiveIns() || Region->blocks().size() != 1)
    return nullptr;
  const VPBasicBlock &BB = *Region->blocks().front();
  if (BB.size() != 1)
    return nullptr;
  const VPInstruction &I = BB.front();
  if (I.getNumOperands() != 2)
    return nullptr;
  // The old value once, beside an update of its own: old + old is no sum
  // of lanes' updates (two lanes would quadruple the element, not triple it).
  const VPValue *Old = Region->getLiveIn(0);
  if ((I.getOperand(0) == Old) == (I.getOperand(1) == Old))
    return nullptr;
  switch (I.getOpcode()) {
  case Instruction::Add:
    return &I;
  case Instruction::Sub:
    return I.getOperand(1) != Old ? &I : nullptr;
  case Instruction::FAdd:
    return I.hasFastMathFlags() ? &I : nullptr;
  case Instruction::FSub:
    return I.getOperand(1) != Old && I.hasFastMathFlags() ? &I : nullptr;
  default:
    return nullptr;
  }
}

VPValue *getReductionUpdateOp(const VPGeneralMemOptConflict &Conflict, const VPInstruction &I) {
  if (Conflict.getNumOperands() > 3)
    return Conflict.getOperand(3);
  const VPRegion *Region = Conflict.getRegion();
  return I.getOperand(0) == Region->getLiveIn(0) ? I.getOperand(1) : I.getOperand(0);
}

namespace {

/// Whether two of the values the recurrence `AR` takes in one vector (at
/// most 64 consecutive iterations) may be equal: it is not affine; its step
/// is known only at run time, where it may be zero (every lane on one
/// element) or, when it may wrap, a multiple of a large power of two; or
/// it may wrap around its type and its constant step times some d below 64
/// is a multiple of 2^width (an i16 index stepping by 8192 meets itself
/// every 8 iterations). A recurrence that cannot wrap and whose step is a
/// constant, or known not to be zero, is a strided access, as without
/// conflict detection.
bool mayRepeatAcrossLanes(const SCEVAddRecExpr &AR, ScalarEvolution &SE) {
  if (!AR.isAffine())
    return true;
  const bool NoWrap = AR.hasNoUnsignedWrap() || AR.hasNoSignedWrap();
  const auto *Step = dyn_cast<SCEVConstant>(AR.getOperand(1));
  if (!Step)
    return !NoWrap || !SE.isKnownNonZero(AR.getOperand(1));
  if (NoWrap)
    return false;
  // d * Step = 0 modulo 2^width needs d to supply the missing factors of
  // two; d < 64 supplies at most 5.
  const APInt &S = Step->getAPInt();
  return S.isZero() || S.countr_zero() + 5 >= S.getBitWidth();
}

/// The per-lane index of `Ptr` when it is a base from outside the loop (and
/// outside the function's frame) indexed by one value of `L` whose scalar
/// evolution is neither a recurrence of `L` nor invariant in it: lanes may
/// then meet at one element. A sign or zero
/// extension of a value of at least 32 bits is looked through (equal
/// extensions are of equal values), so that the lanes compare the narrower
/// value. Null otherwise.
VPValue *getConflictIndex(const VPValue *Ptr, const VPLoop &VPL, const Loop &L,
                          ScalarEvolution &SE) {
  const auto *GEP = dyn_cast<VPGEPInstruction>(Ptr);
  if (!GEP || GEP->getNumIndices() == 0)
    return nullptr;
  auto DefinedInLoop = [&](const VPValue *V) {
    const auto *I = dyn_cast<VPInstruction>(V);
    return I && I->getParent() && VPL.contains(I->getParent());
  };
  for (unsigned Op = 0; Op + 1 < GEP->getNumOperands(); ++Op) {
    const VPValue *V = GEP->getOperand(Op);
    if (V->getVPValueID() != VPValue::VPExternalDefSC && V->getVPValueID() != VPValue::VPConstantSC)
      return nullptr;
  }
  // Memory of the function's own frame may be each lane's private copy,
  // where equal indexes of two lanes are two elements.
  const Value *Base = GEP->getPointerOperand()->getUnderlyingValue();
  if (!Base || isa<AllocaInst>(getUnderlyingObject(Base, 0)))
    return nullptr;
  VPValue *Index = GEP->getOperand(GEP->getNumOperands() - 1);
  Value *IR = Index->getUnderlyingValue();
  if (!DefinedInLoop(Index) || !IR || !IR->getType()->isIntegerTy() ||
      !SE.isSCEVable(IR->getType()))
    return nullptr;
  const SCEV *S = SE.getSCEV(IR);
  if (SE.isLoopInvariant(S, &L))
    return nullptr;
  if (const auto *AR = dyn_cast<SCEVAddRecExpr>(S);
      AR && AR->getLoop() == &L && !mayRepeatAcrossLanes(*AR, SE))
    return nullptr;
  if (auto *Ext = dyn_cast<VPInstruction>(Index);
      Ext && (Ext->getOpcode() == Instruction::SExt || Ext->getOpcode() == Instruction::ZExt) &&
      Ext->getOperand(0)->getType()->isIntegerTy() &&
      Ext->getOperand(0)->getType()->getIntegerBitWidth() >= 32)
    return Ext->getOperand(0);
  return Index;
}

/// `A` and `B` compute one value: the same value, or the same cast or
/// address computation of operands that compute one value.
bool computeOneValue(const VPValue *A, const VPValue *B, unsigned Depth = 0) {
  if (A == B)
    return true;
  const auto *IA = dyn_cast<VPInstruction>(A);
  const auto *IB = dyn_cast<VPInstruction>(B);
  if (!IA || !IB || Depth > 2 || IA->getOpcode() != IB->getOpcode() ||
      IA->getType() != IB->getType() || IA->getNumOperands() != IB->getNumOperands())
    return false;
  if (const auto *GA = dyn_cast<VPGEPInstruction>(IA)) {
    if (GA->getSourceElementType() != cast<VPGEPInstruction>(IB)->getSourceElementType())
      return false;
  } else if (!Instruction::isCast(IA->getOpcode())) {
    return false;
  }
  for (unsigned Op = 0; Op < IA->getNumOperands(); ++Op)
    if (!computeOneValue(IA->getOperand(Op), IB->getOperand(Op), Depth + 1))
      return false;
  return true;
}

/// Whether `Access`, through an address `Addr` made from the base of the
/// update `Store` (a GEP over other elements, or the base itself), may
/// reach the element the update writes: the distance between the two
/// addresses, in bytes, is not a constant that keeps the bytes `Access`
/// reads or writes out of the element. Without scalar evolution for both
/// addresses it may.
bool mayOverlap(const VPLoadStoreInst &Access, const VPValue &Addr,
                const VPLoadStoreInst &Store, ScalarEvolution &SE) {
  Value *A = Addr.getUnderlyingValue();
  auto *B = dyn_cast_or_null<Instruction>(Store.getPointerOperand()->getUnderlyingValue());
  if (!A || !B || A->getType() != B->getType() || !SE.isSCEVable(A->getType()))
    return true;
  const auto *Distance = dyn_cast<SCEVConstant>(SE.getMinusSCEV(SE.getSCEV(A), SE.getSCEV(B)));
  if (!Distance)
    return true;
  const DataLayout &DL = B->getDataLayout();
  const TypeSize Element = DL.getTypeStoreSize(Store.getValueType());
  const TypeSize Bytes = DL.getTypeStoreSize(Access.getValueType());
  if (Element.isScalable() || Bytes.isScalable())
    return true;
  // [D, D + Bytes) and [0, Element) are apart.
  const APInt &D = Distance->getAPInt();
  if (D.getBitWidth() > 64)
    return true;
  const int64_t Offset = D.getSExtValue();
  return !(Offset >= int64_t(Element.getFixedValue()) ||
           (Offset < 0 && uint64_t(-(Offset + 1)) + 1 >= Bytes.getFixedValue()));
}

/// Whether the only accesses to the address `Ptr` computes, through `Ptr`
/// or any other address computed alike from its base, are `Load` and
/// `Store`, and no other access of the loop `VPL` through the base, at an
/// address not computed alike (bytes from it, the base itself), may reach
/// that element. A GEP over the same element type with another index is
/// another element.
bool isOnlyUpdated(const VPGEPInstruction &Ptr, const VPLoadStoreInst &Load,
                   const VPLoadStoreInst &Store, const VPLoop &VPL, ScalarEvolution &SE) {
  const VPValue *Base = Ptr.getPointerOperand();
  for (const VPUser *U : Base->users()) {
    // The base, defined outside the loop, may have users in other plans.
    const auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI || !UI->getParent() ||
        UI->getParent()->getParent() != Ptr.getParent()->getParent())
      continue;
    const auto *Other = dyn_cast<VPGEPInstruction>(UI);
    if (Other && computeOneValue(Other, &Ptr)) {
      for (const VPUser *Access : Other->users())
        if (Access != &Load && Access != &Store)
          return false;
      continue;
    }
    if (!VPL.contains(UI->getParent()) ||
        (Other && Other->getSourceElementType() == Ptr.getSourceElementType()))
      continue;
    // An address of its own, bytes from the base or the base itself: a
    // load or store through it must keep off the element, and anything
    // else done with it may read it.
    const VPValue &Addr = Other ? static_cast<const VPValue &>(*Other) : *Base;
    auto Harmless = [&](const VPUser *Access) {
      const auto *LS = dyn_cast<VPLoadStoreInst>(Access);
      return LS && LS->getPointerOperand() == &Addr && !mayOverlap(*LS, Addr, Store, SE);
    };
    if (Other ? !all_of(Other->users(), Harmless) : !Harmless(UI))
      return false;
  }
  return true;
}

/// The conflict idiom of store `S` in block `BB`, whose instructions are
/// numbered by `Position`: the load of the same address before `S`, and
/// the instructions between them computing the stored value from it.
struct ConflictCandidate {
  VPLoadStoreInst *Store = nullptr;
  VPLoadStoreInst *Load = nullptr;
  VPValue *Index = nullptr;
  SmallVector<VPInstruction *, 4> Pattern;
};

bool collectPattern(ConflictCandidate &C,
                    const DenseMap<const VPInstruction *, unsigned> &Position) {
  const unsigned From = Position.lookup(C.Load), To = Position.lookup(C.Store);
  // Nothing between the load and the store may write memory or have any
  // other effect: the old value must still be the element's when stored.
  for (auto It = std::next(C.Load->getIterator()); &*It != C.Store; ++It)
    if (It->mayHaveSideEffects())
      return false;
  SmallPtrSet<const VPInstruction *, 8> InPattern;
  SmallVector<VPInstruction *, 8> Worklist{C.Load};
  while (!Worklist.empty()) {
    VPInstruction *Cur = Worklist.pop_back_val();
    for (VPUser *U : Cur->users()) {
      auto *UI = dyn_cast<VPInstruction>(U);
      if (UI == C.Store)
        continue;
      if (!UI || UI->getParent() != C.Store->getParent())
        return false;
      auto It = Position.find(UI);
      if (It == Position.end() || It->second <= From || It->second >= To ||
          UI->mayHaveSideEffects() || isa<VPPHINode>(UI))
        return false;
      if (InPattern.insert(UI).second)
        Worklist.push_back(UI);
    }
  }
  // Only the stored value leaves the pattern, through the store's value.
  VPValue *Stored = C.Store->getOperand(0);
  if (!InPattern.count(dyn_cast<VPInstruction>(Stored)))
    return false;
  for (const VPInstruction *P : InPattern)
    for (const VPUser *U : P->users())
      if (U != C.Store && !InPattern.count(dyn_cast<VPInstruction>(U)))
        return false;
  for (VPInstruction &I : *C.Store->getParent())
    if (InPattern.count(&I))
      C.Pattern.push_back(&I);
  return true;
}

void emitConflict(ConflictCandidate &C) {
  LLVMContext &Ctx = C.Store->getType()->getContext();
  auto Region = std::make_unique<VPRegion>(Ctx);
  auto Block = std::make_unique<VPBasicBlock>("VConflictBB", &Ctx);
  VPBasicBlock *RegionBB = Block.get();
  Region->addBlock(std::move(Block));
  SmallPtrSet<const VPValue *, 8> InPattern(C.Pattern.begin(), C.Pattern.end());
  SmallSetVector<VPValue *, 4> LiveIns;
  LiveIns.insert(C.Load);
  for (VPInstruction *P : C.Pattern)
    for (VPValue *Op : P->operands())
      if (Op->getVPValueID() != VPValue::VPConstantSC &&
          Op->getVPValueID() != VPValue::VPExternalDefSC && !InPattern.count(Op))
        LiveIns.insert(Op);
  for (VPInstruction *P : C.Pattern) {
    P->getParent()->removeInstruction(P);
    RegionBB->insert(RegionBB->end(), P);
  }
  for (VPValue *In : LiveIns) {
    VPValue *Placeholder = Region->addLiveIn(In->getType());
    Placeholder->setName("live.in" + Twine(Region->getNumLiveIns() - 1));
    In->replaceAllUsesWithInRegion(Placeholder, {RegionBB}, true);
  }
  VPValue *Stored = C.Store->getOperand(0);
  auto *Conflict = new VPGeneralMemOptConflict(Stored->getType(), C.Index, std::move(Region),
                                               LiveIns.getArrayRef());
  Conflict->setName("vp.general.mem.opt.conflict");
  C.Store->getParent()->insert(C.Store->getIterator(), Conflict);
  C.Store->setOperand(0, Conflict);
}

} // namespace

unsigned emitVConflictIdioms(VPlanVector &Plan, const Loop &L, ScalarEvolution &SE) {
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return 0;
  const VPLoop &VPL = **VPLI->begin();
  SmallVector<ConflictCandidate, 2> Candidates;
  for (VPBasicBlock *BB : VPL.blocks()) {
    // The lanes of an inner loop would each run their own iterations.
    if (VPLI->getLoopFor(BB) != &VPL)
      continue;
    DenseMap<const VPInstruction *, unsigned> Position;
    unsigned N = 0;
    for (VPInstruction &I : *BB)
      Position[&I] = N++;
    for (VPInstruction &I : *BB) {
      auto *S = dyn_cast<VPLoadStoreInst>(&I);
      if (!S || S->getOpcode() != Instruction::Store || !S->isSimple())
        continue;
      VPValue *Index = getConflictIndex(S->getPointerOperand(), VPL, L, SE);
      if (!Index)
        continue;
      // The nearest load of the same address before the store.
      VPLoadStoreInst *Load = nullptr;
      for (auto It = S->getIterator(); It != BB->begin() && !Load;)
        if (auto *LI = dyn_cast<VPLoadStoreInst>(&*--It);
            LI && LI->getOpcode() == Instruction::Load && LI->isSimple() &&
            LI->getPointerOperand() == S->getPointerOperand() &&
            LI->getType() == S->getOperand(0)->getType())
          Load = LI;
      // A lane reading the element again, after the store, would read the
      // sum of all lanes rather than its own step of it.
      if (!Load ||
          !isOnlyUpdated(*cast<VPGEPInstruction>(S->getPointerOperand()), *Load, *S, VPL, SE))
        continue;
      ConflictCandidate C;
      C.Store = S;
      C.Load = Load;
      C.Index = Index;
      if (collectPattern(C, Position))
        Candidates.push_back(std::move(C));
    }
  }
  for (ConflictCandidate &C : Candidates)
    emitConflict(C);
  return Candidates.size();
}

VPTreeConflict *tryReplaceWithTreeConflict(VPGeneralMemOptConflict *Conflict) {
  const VPInstruction *I = isSupportedVConflictRegion(*Conflict);
  if (!I)
    return nullptr;
  VPValue *Update = getReductionUpdateOp(*Conflict, *I);
  auto *Tree = new VPTreeConflict(Conflict->getOperand(0), Conflict->getOperand(2), Update,
                                  I->getOpcode());
  Tree->setName("vp.tree.conflict");
  Conflict->getParent()->insert(Conflict->getIterator(), Tree);
  if (I->hasFastMathFlags())
    Tree->setFastMathFlags(I->getFastMathFlags());
  Conflict->replaceAllUsesWith(Tree);
  if (VPlan *Plan = Conflict->getParent()->getParent())
    if (DivergenceAnalysisBase *DA = Plan->getVPlanDA())
      DA->markDivergent(*Tree);
  Conflict->getParent()->eraseInstruction(Conflict);
  return Tree;
}

bool processVConflictIdiom(VPlanVector &Plan, Function &F) {
  SmallVector<VPGeneralMemOptConflict *, 2> Conflicts;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPGeneralMemOptConflict>(&I))
        Conflicts.push_back(C);
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  unsigned Histograms = 0;
  for (VPGeneralMemOptConflict *C : Conflicts) {
    VPTreeConflict *Tree = tryReplaceWithTreeConflict(C);
    if (!Tree)
      return false;
    if (!DA || DA->isDivergent(*Tree->getOperand(2))) {
      Plan.setHasTreeConflict();
      continue;
    }
    lowerHistogram(Tree, F);
    ++Histograms;
  }
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (Histograms != 0 && VPLI && !VPLI->empty())
    Plan.getOptRptStatsForLoop(*VPLI->begin())
        .GeneralRemarks.emplace_back(F.getContext(), OptRemarkID::Remark15499,
                                     OptReportVerbosity::High, std::to_string(Histograms));
  return true;
}

void lowerHistogram(VPTreeConflict *Tree, Function &F) {
  VPBasicBlock *BB = Tree->getParent();
  VPlan *Plan = BB->getParent();
  DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  auto Divergent = [&](VPValue *V) {
    if (DA)
      DA->markDivergent(*V);
    return V;
  };
  VPValue *X = Tree->getOperand(0);
  VPValue *M = Tree->getOperand(1);
  VPValue *U = Tree->getOperand(2);
  const unsigned Op = Tree->getReductionOpcode();
  const bool IsFP = Op == Instruction::FAdd || Op == Instruction::FSub;
  VPBuilder B(BB, Tree->getIterator());
  // Histograms are lowered before the plan is predicated; the code
  // generator leaves the lanes that are off out of the conflict mask.
  VPValue *C = Divergent(B.create<VPConflictInsn>("vpconflict.intrinsic", X->getType(), X));
  Function *PopCount =
      Intrinsic::getOrInsertDeclaration(F.getParent(), Intrinsic::ctpop, {C->getType()});
  VPCallInstruction *N = B.createCall(PopCount, {C});
  N->setName("vp.pop.count");
  if (DA)
    DA->markUniform(*N->getCallee());
  N->setVectorizeWithIntrinsic(Intrinsic::ctpop);
  VPValue *Count = Divergent(N);
  Type *UTy = U->getType();
  if (UTy->isFloatingPointTy())
    Count = Divergent(B.createNaryOp(Instruction::SIToFP, UTy, {Count}));
  else
    Count = Divergent(B.createZExtOrTrunc(Count, UTy));
  VPValue *One = Plan->getVPConstant(IsFP ? ConstantFP::get(UTy, 1.0) : ConstantInt::get(UTy, 1));
  Count = Divergent(B.createNaryOp(IsFP ? Instruction::FAdd : Instruction::Add, UTy, {Count, One}));
  VPInstruction *Product = B.createNaryOp(IsFP ? Instruction::FMul : Instruction::Mul, UTy,
                                          {Count, U});
  VPInstruction *New = B.createNaryOp(Op, UTy, {M, Product});
  if (IsFP) {
    Product->setFastMathFlags(Tree->getFastMathFlags());
    New->setFastMathFlags(Tree->getFastMathFlags());
  }
  Divergent(Product);
  Divergent(New);
  Tree->replaceAllUsesWith(New);
  BB->eraseInstruction(Tree);
}

VPValue *createPermuteIntrinsic(const Twine &Name, Type *Ty, VPValue *V, VPValue *Control,
                                VPBuilder &B, LLVMContext &Ctx, unsigned VF,
                                DivergenceAnalysisBase *DA) {
  auto Divergent = [&](VPValue *X) {
    if (DA)
      DA->markDivergent(*X);
    return X;
  };
  if (Ty->isIntegerTy(32) && VF == 4) {
    Type *FloatTy = Type::getFloatTy(Ctx);
    VPValue *AsFloat = Divergent(B.createNaryOp(Instruction::BitCast, FloatTy, {V}));
    VPValue *Permuted = Divergent(B.create<VPPermute>(Name, AsFloat, Control));
    return Divergent(B.createNaryOp(Instruction::BitCast, Ty, {Permuted}));
  }
  return Divergent(B.create<VPPermute>(Name, V, Control));
}

/// Lowers `T` (in block B, under B's predicate when it has one) into a loop
/// of its own, L: each lane adds the running sum of the nearest lower lane
/// with its index, and follows that lane's link, until no lane has one
/// left; the highest lane of an index then holds the sum of all of them.
static void lowerTreeConflict(VPlanVector &Plan, VPTreeConflict *T, unsigned VF, Function &F) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  LLVMContext &Ctx = F.getContext();
  auto Divergent = [&](VPValue *V) {
    if (DA)
      DA->markDivergent(*V);
    return V;
  };
  auto Uniform = [&](VPValue *V) {
    if (DA)
      DA->markUniform(*V);
    return V;
  };
  VPValue *X = T->getOperand(0);
  VPValue *M = T->getOperand(1);
  VPValue *U = T->getOperand(2);
  Type *UT = U->getType();
  const unsigned Op = T->getReductionOpcode();
  const bool IsFP = UT->isFloatingPointTy();
  VPBasicBlock *B = T->getParent();
  VPInstruction *P = B->getBlockPredicate();
  VPValue *Mask = P ? P->getOperand(0) : nullptr;
  VPBasicBlock *S = VPBlockUtils::splitBlock(B, T->getIterator(), LI);
  VPBasicBlock *J = VPBlockUtils::splitBlock(S, std::next(T->getIterator()), LI);
  VPBasicBlock *L = VPBlockUtils::splitBlockEnd(S, LI);
  VPBasicBlock *E = VPBlockUtils::splitBlockEnd(L, LI);
  if (VPLoop *Outer = LI->getLoopFor(B)) {
    VPLoop *New = LI->AllocateLoop();
    Outer->addChildLoop(New);
    New->addBlockEntry(L);
    LI->changeLoopFor(L, New);
    New->setTripCountInfo({0, VF, 0, true, false});
  }

  // B: each lane's link to the nearest lower lane with its index (-1 for
  // none), and whether any lane has one.
  VPBuilder BB(B, B->terminator());
  Type *XTy = X->getType();
  const unsigned XBits = XTy->getIntegerBitWidth();
  VPValue *C = Divergent(BB.create<VPConflictInsn>("vpconflict.intrinsic", XTy, X));
  Function *Ctlz = Intrinsic::getOrInsertDeclaration(F.getParent(), Intrinsic::ctlz, {XTy});
  VPCallInstruction *Z = BB.createCall(Ctlz, {C, Plan.getVPConstant(ConstantInt::getFalse(Ctx))});
  Z->setName("vp.ctlz");
  Uniform(Z->getCallee());
  Z->setVectorizeWithIntrinsic(Intrinsic::ctlz);
  Divergent(Z);
  VPValue *Pos = Divergent(BB.createNaryOp(
      Instruction::Sub, XTy, {Plan.getVPConstant(ConstantInt::get(XTy, XBits - 1)), Z}));
  Type *CtrlTy = IntegerType::get(Ctx, UT->getScalarSizeInBits());
  VPValue *Ctrl = Divergent(BB.createIntCast(Pos, CtrlTy));
  VPValue *None = Plan.getVPConstant(ConstantInt::getSigned(CtrlTy, -1));
  VPValue *Todo = Divergent(BB.createCmpInst(CmpInst::ICMP_NE, Ctrl, None, "mask.todo"));
  if (Mask)
    Todo = Divergent(BB.createNaryOp(Instruction::And, Todo->getType(), {Todo, Mask}));
  VPValue *Top = Uniform(BB.createAllZeroCheck(Todo, "conflict.top.test"));
  B->setTerminator(J, S, Top);

  // L: one step of every pending lane.
  VPBuilder LB(L, L->begin());
  VPPHINode *CtrlPhi = LB.createPhiInstruction(CtrlTy, "curr.vperm.control");
  VPPHINode *ResPhi = LB.createPhiInstruction(UT, "curr.vres");
  VPPHINode *TodoPhi = LB.createPhiInstruction(Todo->getType(), "curr.mask.todo");
  for (VPValue *Phi : {static_cast<VPValue *>(CtrlPhi), static_cast<VPValue *>(ResPhi),
                       static_cast<VPValue *>(TodoPhi)})
    Divergent(Phi);
  CtrlPhi->addIncoming(Ctrl, S);
  ResPhi->addIncoming(U, S);
  TodoPhi->addIncoming(Todo, S);
  LB.setInsertPoint(L, L->terminator());
  VPValue *Tmp = createPermuteIntrinsic("vtmp", UT, ResPhi, CtrlPhi, LB, Ctx, VF, DA);
  // The lanes still pending take this step.
  VPValue *Dc = TodoPhi;
  VPValue *Sel = Divergent(
      LB.createSelect(Dc, Tmp, Plan.getVPConstant(Constant::getNullValue(UT)), "vtmp.select"));
  VPInstruction *Sum = LB.createNaryOp(IsFP ? Instruction::FAdd : Instruction::Add, UT,
                                       {Sel, ResPhi});
  if (IsFP)
    Sum->setFastMathFlags(T->getFastMathFlags());
  Divergent(Sum);
  VPValue *Next = Divergent(LB.createSelect(Dc, Sum, ResPhi, "vres.next"));
  ResPhi->addIncoming(Next, L);
  VPValue *CtrlNext =
      createPermuteIntrinsic("vperm.control.next", CtrlTy, CtrlPhi, CtrlPhi, LB, Ctx, VF, DA);
  VPValue *CtrlSel = Divergent(LB.createSelect(Dc, CtrlNext, CtrlPhi, "vperm.control.select"));
  CtrlPhi->addIncoming(CtrlSel, L);
  VPValue *TodoNext = Divergent(LB.createCmpInst(CmpInst::ICMP_NE, CtrlSel, None, "mask.todo.next"));
  // A lane that is off may link to an on lane of its index; it never becomes
  // pending, so that the loop runs only as long as the on lanes' links.
  if (Mask)
    TodoNext = Divergent(LB.createNaryOp(Instruction::And, TodoNext->getType(), {TodoNext, Mask}));
  TodoPhi->addIncoming(TodoNext, L);
  VPValue *Latch = Uniform(LB.createAllZeroCheck(TodoNext, "latch.cond"));
  VPValue *Pending = Uniform(LB.createNot(Latch, "latch.cond.not"));
  L->setTerminator(L, E, Pending);

  // J: the lanes' sums, then the update of the old value.
  VPBuilder JB(J, J->begin());
  VPPHINode *Final = JB.createPhiInstruction(UT, "final.result");
  Divergent(Final);
  Final->addIncoming(U, B);
  Final->addIncoming(Next, E);
  if (Mask) {
    VPInstruction *JPred = JB.createPred(Mask);
    Divergent(JPred);
    J->setBlockPredicate(JPred);
  }
  VPInstruction *R = JB.createNaryOp(Op, UT, {M, Final});
  if (IsFP)
    R->setFastMathFlags(T->getFastMathFlags());
  Divergent(R);
  T->replaceAllUsesWith(R);
  S->eraseInstruction(T);
}

bool lowerTreeConflictsToDoublePermuteTreeReduction(VPlanVector &Plan, unsigned VF, Function &F) {
  SmallVector<VPTreeConflict *, 2> Trees;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *T = dyn_cast<VPTreeConflict>(&I))
        Trees.push_back(T);
  for (VPTreeConflict *T : Trees)
    lowerTreeConflict(Plan, T, VF, F);
  if (!Trees.empty()) {
    Plan.computeDT();
    Plan.computePDT();
  }
  // A plan with tree conflicts is not unrolled: each is one of the source.
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!Trees.empty() && VPLI && !VPLI->empty())
    Plan.getOptRptStatsForLoop(*VPLI->begin())
        .GeneralRemarks.emplace_back(F.getContext(), OptRemarkID::Remark15616,
                                     OptReportVerbosity::High, std::to_string(Trees.size()));
  return !Trees.empty();
}

uint64_t getPrimitiveSizeInBits(Type *Ty, const DataLayout &DL) {
  if (Ty->isPointerTy())
    return DL.getPointerSizeInBits(Ty->getPointerAddressSpace());
  TypeSize Size = Ty->getPrimitiveSizeInBits();
  return Size.isScalable() ? 0 : Size.getFixedValue();
}

} // namespace vpo
} // namespace llvm
