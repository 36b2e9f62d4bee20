//===- CodeGenLLVM.cpp - Vector LLVM IR from a chosen plan ------------------===//
//
// The generator's state, the walk over plan blocks, the value maps,
// serialisation and the finishing of the loop.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/MaskedModeLoopCreator.h"

#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/LoopUtils.h"
#include "llvm/Transforms/Utils/ScalarEvolutionExpander.h"

namespace llvm {
namespace vpo {

// The preheader is read once here and later dereferenced without a check, so the source loop must
// already have one when the generator is built. Nothing is emitted yet; createEmptyLoop,
// generateCodeForVPlan and finalizeLoop follow in that order, each relying on what the one before
// recorded.
CodeGenLLVM::CodeGenLLVM(Loop *OrigLoop, LLVMContext &Context, PredicatedScalarEvolution &PSE,
                         LoopInfo *LI, DominatorTree *DT, const TargetLibraryInfo *TLI,
                         const TargetTransformInfo *TTI, unsigned VF, unsigned UF,
                         LegalityLLVM *Legal, const VPlanVector *Plan)
    : OrigLoop(OrigLoop), PSE(&PSE), LI(LI), DT(DT), TLI(TLI), TTI(TTI), Legal(Legal),
      Plan(Plan), VF(VF), UF(UF), Builder(Context), OrigPreheader(OrigLoop->getLoopPreheader()) {}

CodeGenLLVM::~CodeGenLLVM() = default;

// Without a divergence analysis every value counts as divergent, so code then keeps one value per
// lane instead of assuming that lane 0 stands for all.
bool CodeGenLLVM::isDivergent(const VPValue *V) const {
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  return !DA || DA->isDivergent(*V);
}

// --- Trip counts ------------------------------------------------------------

Value *CodeGenLLVM::getOrCreateTripCount(IRBuilderBase &B) {
  // The count is expanded once and then handed out for any builder, so the first call decides
  // where it lives. createEmptyLoop makes that call at the end of the source preheader, which puts
  // the value ahead of all the vector code.
  if (TripCount)
    return TripCount;
  ScalarEvolution *SE = PSE->getSE();
  const SCEV *BackedgeTaken = PSE->getBackedgeTakenCount();
  Type *IdxTy = Legal->getWidestInductionType();
  if (!IdxTy)
    IdxTy = BackedgeTaken->getType();
  const DataLayout &DL = OrigLoop->getHeader()->getModule()->getDataLayout();
  if (BackedgeTaken->getType()->isPointerTy())
    BackedgeTaken = SE->getPtrToIntExpr(BackedgeTaken, DL.getIntPtrType(BackedgeTaken->getType()));
  // After this step and the extension below, the count has exactly the index type. With a 32-bit
  // index, a 64-bit count is truncated and a 16-bit one is zero-extended, because a backedge count
  // is unsigned.
  if (SE->getTypeSizeInBits(BackedgeTaken->getType()) > IdxTy->getPrimitiveSizeInBits())
    BackedgeTaken = SE->getTruncateOrNoop(BackedgeTaken, IdxTy);
  BackedgeTaken = SE->getNoopOrZeroExtend(BackedgeTaken, IdxTy);
  // The body runs once more than the backedge is taken: 9 backedges mean 10 iterations. A backedge
  // count of all ones wraps to zero here.
  const SCEV *Count = SE->getAddExpr(BackedgeTaken, SE->getOne(BackedgeTaken->getType()));
  SCEVExpander Expander(*SE, "induction");
  Value *V = Expander.expandCodeFor(Count, Count->getType(), &*B.GetInsertPoint());
  if (V->getType()->isPointerTy())
    V = B.CreatePointerCast(V, IdxTy, "exitcount.ptrcnt.to.int");
  TripCount = V;
  return V;
}

/// The vector trip count: TC rounded down to a multiple of `Step`, counted
/// after `Adjust` peeled iterations when there is one.
Value *calculateVectorTC(Value *TC, IRBuilderBase &B, unsigned Step, Value *Adjust) {
  Type *Ty = TC->getType();
  // Masking with the negated step clears the low bits: for TC 23 and step 8, 23 & -8 is 16. This
  // works only for a power of two and only when no iterations were peeled off first; other cases
  // take the remainder below.
  if (isPowerOf2_32(Step) && !Adjust)
    return B.CreateAnd(TC, ConstantInt::get(Ty, -int64_t(Step), /*IsSigned=*/true));
  Value *X = TC;
  // The no-wrap flags make the result poison if Adjust exceeds TC, so callers must make sure that
  // at least that many iterations exist.
  if (Adjust)
    X = B.CreateSub(TC, Adjust, "n.adjst", /*HasNUW=*/true, /*HasNSW=*/true);
  // Only the remainder is taken from the adjusted count; it is then subtracted from TC itself, so
  // the result still includes the peeled iterations. With TC 23, Adjust 3 and Step 8: 20 mod 8 is
  // 4, and 23 - 4 = 19, which is 3 peeled iterations plus 16 vector ones.
  Value *R = B.CreateURem(X, ConstantInt::get(Ty, Step), "n.mod.vf");
  return B.CreateSub(TC, R, "n.vec", /*HasNUW=*/true, /*HasNSW=*/true);
}

// --- Value maps -------------------------------------------------------------

Instruction *CodeGenLLVM::getExternalInsertPoint() const {
  // Inside a switched region, outside values are widened at the region's factor, so they go where
  // that region starts and not where the main loop's copies are.
  if (RegionEntryBlock)
    return RegionEntryBlock->getTerminator();
  BasicBlock *BB = nullptr;
  // IRBlocks gets its entry only once a block is fully lowered. While the trip count block itself
  // is still being generated the lookup yields null, and the source preheader is used instead.
  if (TransformState && TransformState->VectorTripCountBlock)
    BB = TransformState->IRBlocks.lookup(TransformState->VectorTripCountBlock);
  if (!BB)
    BB = OrigPreheader;
  return BB->getTerminator();
}

// Places the builder at the earliest point where V can be used. Constants and arguments have no
// position, and an invoke ends its block so nothing can follow it there; both fall back to the
// external insert point.
void CodeGenLLVM::setInsertPointAfter(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  if (!I || isa<InvokeInst>(I)) {
    Builder.SetInsertPoint(getExternalInsertPoint());
    return;
  }
  // PHIs must stay together at the top of a block, so code that uses one goes after the whole
  // group and not directly behind it.
  if (isa<PHINode>(I)) {
    Builder.SetInsertPoint(I->getParent(), I->getParent()->getFirstInsertionPt());
    return;
  }
  Builder.SetInsertPoint(I->getParent(), std::next(I->getIterator()));
}

Value *CodeGenLLVM::getVectorValueForExternal(VPValue *V, unsigned Width) {
  Value *S = getScalarValue(V, 0);
  // Metadata cannot be an element of a vector, so it is passed on unwidened.
  if (isa<MetadataAsValue>(S))
    return S;
  // A value that is already a vector is repeated whole, since vectors cannot be nested. A
  // two-element value at width 4 gets the mask 0,1,0,1,0,1,0,1 and becomes eight elements.
  if (auto *VT = dyn_cast<FixedVectorType>(S->getType())) {
    SmallVector<int, 16> Mask;
    for (unsigned K = 0; K < Width; ++K)
      for (unsigned E = 0, N = VT->getNumElements(); E < N; ++E)
        Mask.push_back(E);
    return Builder.CreateShuffleVector(S, Mask, "replicatedVal." + S->getName());
  }
  return Builder.CreateVectorSplat(Width, S, "broadcast");
}

/// Whether `V` is used as it is by every lane: constants and values from
/// outside the plan.
bool isPlanExternal(const VPValue *V) {
  switch (V->getVPValueID()) {
  case VPValue::VPConstantSC:
  case VPValue::VPExternalDefSC:
  case VPValue::VPMetadataAsValueSC:
  case VPValue::VPInlineAsmSC:
    return true;
  default:
    return false;
  }
}

// Returns the vector form of V, making it on first request from what the scalar map holds: a
// broadcast for a uniform value, a join or a chain of insertions for a divergent one. The
// builder's position is restored on return, so callers may ask in the middle of emitting something
// else. The cached result belongs to the current VF, which is why a switched region starts with an
// empty map.
Value *CodeGenLLVM::getVectorValue(VPValue *V) {
  if (Value *W = VPWidenMap.lookup(V))
    return W;
  IRBuilderBase::InsertPointGuard Guard(Builder);
  // Marks V as in progress for getScalarValue. The two functions call each other when a form is
  // absent, and without the mark a lane that was never made would recurse without end. The scope
  // exit clears the mark on each return path.
  Widening.insert(V);
  scope_exit Done([&] { Widening.erase(V); });
  auto ScalarIt = VPScalarMap.find(V);
  // External values never enter the scalar map and are broadcast at the external insert point. A
  // plan instruction with neither form also arrives here; its lane read finds the mark set above,
  // records a lowering failure and yields poison.
  if (ScalarIt == VPScalarMap.end()) {
    Builder.SetInsertPoint(getExternalInsertPoint());
    Value *W = getVectorValueForExternal(V, VF);
    VPWidenMap[V] = W;
    return W;
  }
  bool UseFirst = false, UseLast = false;
  auto *VPI = dyn_cast<VPInstruction>(V);
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  if (VPI && SVA &&
      (VPI->getOpcode() == Instruction::GetElementPtr ||
       VPI->getOpcode() == Instruction::BitCast ||
       VPI->getOpcode() == Instruction::AddrSpaceCast)) {
    // For address computations the analysis can ask for one end lane only. If just the first or
    // just the last lane is wanted and no vector code, that single lane is broadcast and the other
    // lanes are not read. At VF 8 the last lane is lane 7.
    bool First = SVA->instNeedsFirstScalarCode(VPI), Last = SVA->instNeedsLastScalarCode(VPI),
         Vec = SVA->instNeedsVectorCode(VPI);
    UseFirst = First && !Last && !Vec;
    UseLast = Last && !First && !Vec;
  }
  Value *W = nullptr;
  if (!isDivergent(V) || UseFirst || UseLast) {
    Value *S = getScalarValue(V, UseLast ? VF - 1 : 0);
    setInsertPointAfter(S);
    if (auto *VT = dyn_cast<FixedVectorType>(S->getType())) {
      SmallVector<int, 16> Mask;
      for (unsigned K = 0; K < VF; ++K)
        for (unsigned E = 0, N = VT->getNumElements(); E < N; ++E)
          Mask.push_back(E);
      W = Builder.CreateShuffleVector(S, Mask, "replicatedVal." + S->getName());
    } else {
      W = Builder.CreateVectorSplat(VF, S, "broadcast");
    }
  } else {
    Type *Ty = V->getType();
    if (isa<FixedVectorType>(Ty)) {
      W = joinLaneVectors(V);
      VPWidenMap[V] = W;
      return W;
    }
    // Starts from poison and inserts one lane at a time; each insertion needs both the previous
    // vector and its own scalar to be defined already, which is what the choice of insertion point
    // below ensures.
    W = PoisonValue::get(FixedVectorType::get(Ty, VF));
    Instruction *Prev = nullptr;
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      Value *S = getScalarValue(V, Lane);
      // After the later of the lane's definition and the previous insertion.
      auto *Def = dyn_cast<Instruction>(S);
      if (Def && !isa<InvokeInst>(Def)) {
        // If the previous insertion comes later than this lane's scalar, the new one goes behind
        // that insertion, otherwise behind the scalar. Equality is tested separately because
        // isEmittedAfter is false for an instruction compared with itself.
        const bool AfterPrev = Prev && (Def == Prev || isEmittedAfter(Prev, Def));
        setInsertPointAfter(AfterPrev ? static_cast<Value *>(Prev) : S);
      } else if (Prev) {
        setInsertPointAfter(Prev);
      } else {
        Builder.SetInsertPoint(getExternalInsertPoint());
      }
      W = Builder.CreateInsertElement(W, S, Builder.getInt32(Lane));
      // Inserting a constant into a constant folds to a constant, which leaves Prev null. The next
      // lane may then choose its place freely, since a constant is available everywhere.
      Prev = dyn_cast<Instruction>(W);
    }
  }
  VPWidenMap[V] = W;
  return W;
}

// Within one block the instruction order decides; across blocks it is the number each block got
// when it was created. A block without a number reads as 0, the same as the source preheader.
bool CodeGenLLVM::isEmittedAfter(const Instruction *A, const Instruction *B) const {
  if (A->getParent() == B->getParent())
    return B->comesBefore(A);
  return BlockOrder.lookup(A->getParent()) > BlockOrder.lookup(B->getParent());
}

Value *CodeGenLLVM::joinLaneVectors(VPValue *V) {
  // The lanes' vectors one after the other, lane L at elements N*L to
  // N*L+N-1, put together after the latest lane's definition.
  SmallVector<Value *, 16> Lanes;
  Instruction *Latest = nullptr;
  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    Value *S = getScalarValue(V, Lane);
    Lanes.push_back(S);
    auto *Def = dyn_cast<Instruction>(S);
    // Constants, arguments and invokes do not push the insertion point down; if no lane has an
    // ordinary defining instruction, the join is placed at the external insert point.
    if (!Def || isa<InvokeInst>(Def))
      continue;
    if (!Latest || isEmittedAfter(Def, Latest))
      Latest = Def;
  }
  if (Latest)
    setInsertPointAfter(Latest);
  else
    Builder.SetInsertPoint(getExternalInsertPoint());
  // With VF 1 the one lane is already the whole result. This occurs when fixNonInductionVPPhis
  // narrows VF, for example for a four-element PHI fed by a plan value of type four elements.
  if (Lanes.size() == 1)
    return Lanes.front();
  return concatenateVectors(Builder, Lanes);
}

// Unlike getScalarValue, this lookup never creates the block; it returns null until something has
// asked for it. A non-null answer does not mean that the block has been filled yet.
BasicBlock *CodeGenLLVM::getEmittedBlock(VPBasicBlock *BB) const {
  auto It = VPScalarMap.find(BB);
  return It == VPScalarMap.end() ? nullptr : dyn_cast_or_null<BasicBlock>(It->second.lookup(0));
}

// Returns the IR value of V for one lane, and the IR block when V is a plan block. A recorded
// scalar wins; failing that, the lane is extracted from the vector form and recorded, so a second
// request reuses the same extract.
Value *CodeGenLLVM::getScalarValue(VPValue *V, unsigned Lane) {
  if (isPlanExternal(V))
    return V->getUnderlyingValue();
  auto It = VPScalarMap.find(V);
  if (It != VPScalarMap.end()) {
    // A uniform value has its only copy in slot 0, so a request for any lane is answered from
    // there.
    unsigned L = isDivergent(V) ? Lane : 0;
    if (Value *S = It->second.lookup(L))
      return S;
  }
  // Blocks are made on first request, because a branch may name a successor before the walk
  // reaches it. The new block is parked before the loop exit, and generateCode later moves it into
  // place. LoopExitBlock must be set by then, so createEmptyLoop has to run before the walk.
  if (auto *BB = dyn_cast<VPBasicBlock>(V)) {
    std::string Name = BB->getName().str();
    if (StringRef(Name).contains_insensitive("bb"))
      Name = "VPlannedBB";
    BasicBlock *IRBB = BasicBlock::Create(Builder.getContext(), Name, LoopExitBlock->getParent(),
                                          LoopExitBlock);
    // The size is read before the new entry is added, so each created block gets a higher number
    // than those before it. isEmittedAfter compares these numbers.
    BlockOrder[IRBB] = BlockOrder.size() + 1;
    setScalar(V, 0, IRBB);
    return IRBB;
  }
  if (!isDivergent(V))
    Lane = 0;
  // A lane read while the value's vector is being put together from its
  // lanes: the lane was never made, and widening again would only ask for
  // it again.
  if (Widening.contains(V))
    return failLowering("'" + V->getName() + "' has no code for lane " + Twine(Lane),
                        V->getType());
  Value *W = getVectorValue(V);
  IRBuilderBase::InsertPointGuard Guard(Builder);
  // The extract sits directly behind the vector's definition and not at the point of use, because
  // it is cached: a later user elsewhere must be dominated by it too.
  setInsertPointAfter(W);
  Value *S;
  if (auto *VT = dyn_cast<FixedVectorType>(V->getType())) {
    unsigned N = VT->getNumElements();
    SmallVector<int, 16> Mask;
    // Lane L of a joined vector occupies N consecutive elements from N * L. For two-element
    // values, lane 3 is made of elements 6 and 7.
    for (unsigned E = 0; E < N; ++E)
      Mask.push_back(N * Lane + E);
    S = Builder.CreateShuffleVector(W, Mask, "extractsubvec.");
  } else {
    S = Builder.CreateExtractElement(W, Builder.getInt32(Lane),
                                     W->getName() + ".extract." + Twine(Lane) + ".");
  }
  setScalar(V, Lane, S);
  return S;
}

// --- Serialisation ----------------------------------------------------------

Value *CodeGenLLVM::generateScalarInstruction(VPInstruction *I, ArrayRef<Value *> Ops) {
  unsigned Opcode = I->getOpcode();
  Value *R = nullptr;
  if (Opcode == Instruction::FNeg) {
    R = Builder.CreateUnOp(Instruction::FNeg, Ops[0]);
  } else if (Instruction::isBinaryOp(Opcode)) {
    R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Opcode), Ops[0], Ops[1]);
  } else if (Instruction::isCast(Opcode)) {
    R = Builder.CreateCast(static_cast<Instruction::CastOps>(Opcode), Ops[0], I->getType());
  } else {
    switch (Opcode) {
    case Instruction::ICmp:
    case Instruction::FCmp:
      R = Builder.CreateCmp(cast<VPCmpInst>(I)->getPredicate(), Ops[0], Ops[1]);
      break;
    case Instruction::Alloca: {
      // The allocated type, alignment and flags come from the source alloca, so the plan
      // instruction must still have it as its underlying value. The single operand is the element
      // count.
      auto *Orig = cast<AllocaInst>(I->getUnderlyingValue());
      AllocaInst *A = Builder.CreateAlloca(Orig->getAllocatedType(),
                                           Orig->getAddressSpace(), Ops[0]);
      A->setAlignment(Orig->getAlign());
      A->setUsedWithInAlloca(Orig->isUsedWithInAlloca());
      A->setSwiftError(Orig->isSwiftError());
      R = A;
      break;
    }
    case Instruction::Load: {
      auto *LS = cast<VPLoadStoreInst>(I);
      LoadInst *L = Builder.CreateAlignedLoad(I->getType(), Ops[0], LS->getAlignment(),
                                              LS->isVolatile());
      L->setAtomic(LS->getOrdering(), LS->getSyncScopeID());
      // Only the two alias-scope kinds are carried over; other metadata on the access is left
      // behind. The store case below does the same.
      for (const auto &[Kind, Node] : LS->getAllMetadata())
        if (Kind == LLVMContext::MD_noalias || Kind == LLVMContext::MD_alias_scope)
          L->setMetadata(Kind, Node);
      R = L;
      break;
    }
    case Instruction::Store: {
      auto *LS = cast<VPLoadStoreInst>(I);
      StoreInst *S = Builder.CreateAlignedStore(Ops[0], Ops[1], LS->getAlignment(),
                                                LS->isVolatile());
      S->setAtomic(LS->getOrdering(), LS->getSyncScopeID());
      for (const auto &[Kind, Node] : LS->getAllMetadata())
        if (Kind == LLVMContext::MD_noalias || Kind == LLVMContext::MD_alias_scope)
          S->setMetadata(Kind, Node);
      R = S;
      break;
    }
    case Instruction::GetElementPtr: {
      auto *GEP = cast<VPGEPInstruction>(I);
      R = Builder.CreateGEP(getGEPSourceElementType(GEP), Ops[0], Ops.drop_front(), "scalar.gep",
                            GEP->isInBounds() ? GEPNoWrapFlags::inBounds()
                                              : GEPNoWrapFlags::none());
      break;
    }
    case Instruction::AtomicCmpXchg: {
      auto *Orig = cast<AtomicCmpXchgInst>(I->getUnderlyingValue());
      AtomicCmpXchgInst *X = Builder.CreateAtomicCmpXchg(
          Ops[0], Ops[1], Ops[2], Orig->getAlign(), Orig->getSuccessOrdering(),
          Orig->getFailureOrdering(), Orig->getSyncScopeID());
      X->setWeak(Orig->isWeak());
      X->setVolatile(Orig->isVolatile());
      X->setName("serial.cmpxchg");
      R = X;
      break;
    }
    case Instruction::AtomicRMW: {
      auto *Orig = cast<AtomicRMWInst>(I->getUnderlyingValue());
      AtomicRMWInst *X = Builder.CreateAtomicRMW(Orig->getOperation(), Ops[0], Ops[1],
                                                 Orig->getAlign(), Orig->getOrdering(),
                                                 Orig->getSyncScopeID());
      X->setVolatile(Orig->isVolatile());
      R = X;
      break;
    }
    case Instruction::PHI:
      // The PHI is created without incoming values, since those on a back edge do not exist yet.
      // serializeInstruction enters it in PhisToFix, and fixNonInductionVPPhis fills it after the
      // walk.
      R = Builder.CreatePHI(I->getType(), cast<VPPHINode>(I)->getNumIncomingValues(),
                            "serial.phi");
      break;
    case Instruction::Call: {
      auto *Call = cast<VPCallInstruction>(I);
      // The callee is the last operand of a plan call and must be split off before the rest are
      // passed as arguments.
      Value *Callee = Ops.back();
      ArrayRef<Value *> Args = Ops.drop_back();
      CallInst *CI;
      if (auto *F = dyn_cast<Function>(Callee)) {
        CI = Builder.CreateCall(F->getFunctionType(), F, Args);
        CI->setCallingConv(Call->getOrigCallingConv());
      } else {
        CI = Builder.CreateCall(Call->getFunctionType(), Callee, Args);
      }
      if (CallInst *Orig = Call->getUnderlyingCallInst()) {
        CI->setAttributes(Orig->getAttributes());
        // A must-tail source call becomes a plain tail call. The strict form requires a return
        // right after the call, which copies inside a loop body cannot meet.
        if (Orig->isTailCall() || Orig->isMustTailCall())
          CI->setTailCall();
      }
      // Fast-math flags are copied here because the general flag copy at the end of the function
      // leaves calls out. Only calls that count as floating-point operations can carry them.
      if (isa<FPMathOperator>(CI))
        I->copyOperatorFlagsTo(CI);
      R = CI;
      break;
    }
    case Instruction::Select:
      R = Builder.CreateSelect(Ops[0], Ops[1], Ops[2]);
      break;
    case Instruction::ExtractElement:
      R = Builder.CreateExtractElement(Ops[0], Ops[1]);
      break;
    case Instruction::InsertElement:
      R = Builder.CreateInsertElement(Ops[0], Ops[1], Ops[2]);
      break;
    case Instruction::ShuffleVector:
      R = Builder.CreateShuffleVector(Ops[0], Ops[1], cast<VPShuffleInst>(I)->getShuffleMask());
      break;
    case Instruction::ExtractValue:
      R = Builder.CreateExtractValue(Ops[0],
                                     cast<VPInsertExtractValue>(I)->getIndices(),
                                     "serial.extractvalue");
      break;
    case Instruction::InsertValue:
      R = Builder.CreateInsertValue(Ops[0], Ops[1],
                                    cast<VPInsertExtractValue>(I)->getIndices(),
                                    "serial.insertvalue");
      break;
    case Instruction::Freeze:
      R = Builder.CreateFreeze(Ops[0]);
      break;
    default:
      // The pre-flight walk refuses plans holding any other opcode.
      return failLowering(Twine("Scalarization support for opcode ") + I->getOpcodeName() +
                              " is not implemented.",
                          I->getType());
    }
  }
  // Wrap, exact and fast-math flags exist only on instructions of these classes. A result folded
  // to a constant has nowhere to put them and is passed over.
  if (auto *RI = dyn_cast<Instruction>(R);
      RI && (isa<OverflowingBinaryOperator>(RI) || isa<PossiblyExactOperator>(RI) ||
             isa<FPMathOperator>(RI)) && Opcode != Instruction::Call)
    I->copyOperatorFlagsTo(RI);
  return R;
}

/// Whether `I` is an induction's initialisation or step, or reads one.
bool isOrUsesVPInduction(const VPInstruction *I) {
  auto IsInit = [](const VPValue *V) {
    auto *VI = dyn_cast<VPInstruction>(V);
    return VI && (VI->getOpcode() == VPInstruction::InductionInit ||
                  VI->getOpcode() == VPInstruction::InductionInitStep);
  };
  return IsInit(I) || any_of(I->operands(), IsInit);
}

// Records why lowering failed and returns a poison value, so the caller can carry on without a
// null check. Only the first reason is kept. Types that no ordinary value can have, such as void,
// get an i8 placeholder.
Value *CodeGenLLVM::failLowering(const Twine &Why, Type *Ty) {
  if (Failure.empty())
    Failure = Why.str();
  return PoisonValue::get(Ty->isVoidTy() || !Ty->isFirstClassType() ? Builder.getInt8Ty() : Ty);
}

void CodeGenLLVM::failInstruction(VPInstruction *I, const Twine &Why) {
  Value *Placeholder = failLowering(Why, I->getType());
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    setScalar(I, Lane, Placeholder);
}

void CodeGenLLVM::serializeInstruction(VPInstruction *I) {
  unsigned Lanes = VF;
  auto *Call = dyn_cast<VPCallInstruction>(I);
  // One copy is enough for a call marked as not to be widened, even if it has side effects, and
  // for a uniform instruction without side effects. A uniform store matches neither test, so at VF
  // 4 it is emitted four times.
  if (Call && Call->getVectorizationScenario() == VPCallInstruction::DoNotWiden)
    Lanes = 1;
  else if (!I->mayHaveSideEffects() && !isDivergent(I))
    Lanes = 1;
  for (unsigned Lane = 0; Lane < Lanes; ++Lane) {
    SmallVector<Value *, 4> Ops;
    // PHI operands are not read here: one may come around the back edge from code not generated
    // yet. PhisToFix remembers the lane so that they can be read later.
    if (I->getOpcode() != Instruction::PHI)
      for (VPValue *Op : I->operands())
        Ops.push_back(getScalarValue(Op, Lane));
    Value *S = generateScalarInstruction(I, Ops);
    setScalar(I, Lane, S);
    if (auto *Phi = dyn_cast<PHINode>(S))
      PhisToFix[Phi] = {cast<VPPHINode>(I), int(Lane)};
  }
}

// Emits a copy for each lane as if it were unconditional and pairs it with its mask bit. The
// branches are added by predicateInstructions at the end, so the current block stays in one piece
// during the walk. The bit is extracted before the copy, because the later split puts the branch
// directly ahead of the copy.
void CodeGenLLVM::serializeWithPredication(VPInstruction *I) {
  if (!MaskValue) {
    serializeInstruction(I);
    return;
  }
  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    Value *Bit = Builder.CreateExtractElement(MaskValue, Builder.getInt64(Lane), "Predicate");
    Value *Cond = Builder.CreateICmpEQ(Bit, ConstantInt::getTrue(Bit->getType()));
    SmallVector<Value *, 4> Ops;
    for (VPValue *Op : I->operands())
      Ops.push_back(getScalarValue(Op, Lane));
    Value *S = generateScalarInstruction(I, Ops);
    setScalar(I, Lane, S);
    // A copy that folded to a constant has nothing to execute conditionally and needs no branch.
    if (auto *SI = dyn_cast<Instruction>(S))
      PredicatedInsts.push_back({SI, Cond});
  }
}

void CodeGenLLVM::serializePredicatedUniformInstruction(VPInstruction *I) {
  SmallVector<Value *, 4> Ops;
  for (VPValue *Op : I->operands())
    Ops.push_back(getScalarValue(Op, 0));
  // One copy serves all lanes, so it must run if at least one lane is active. The guard is emitted
  // ahead of the instruction because the branch on it will be placed there. A mask must be set
  // when this function is called.
  Value *Guard = getMaskNotAllZero();
  Value *S = generateScalarInstruction(I, Ops);
  setScalar(I, 0, S);
  if (auto *SI = dyn_cast<Instruction>(S))
    PredicatedInsts.push_back({SI, Guard});
}

Value *CodeGenLLVM::getMaskNotAllZero() {
  // Reading the mask as a single integer of VF bits turns the question of whether any lane is
  // active into one comparison. At VF 4, a mask with only lane 2 set becomes a nonzero i4. The
  // mask must have exactly VF one-bit elements for the cast to be valid.
  Value *Bits = Builder.CreateBitCast(MaskValue, Builder.getIntNTy(VF));
  return Builder.CreateICmpNE(Bits, Builder.getIntN(VF, 0));
}

// --- PHIs -------------------------------------------------------------------

void CodeGenLLVM::vectorizeVPPHINode(VPPHINode *Phi) {
  // A merge PHI reached on one edge only is the value on that edge, which
  // the block before it has made.
  if (Phi->getMergeId() >= 0 && Phi->getNumIncomingValues() == 1) {
    // An accumulator handed to the next loop stays the vector it is.
    if (VPValue *In = Phi->getIncomingValue(0u); Phi->getVF())
      VPWidenMap[Phi] = isPlanExternal(In) ? getVectorValueForExternal(In, Phi->getVF())
                                           : getAccumulatorValue(In);
    else
      setScalar(Phi, 0, getScalarValue(Phi->getIncomingValue(0u), 0));
    return;
  }
  Type *Ty = Phi->getType();
  // Types that cannot be vector elements, such as structs, get one scalar PHI for each lane they
  // need. Values that are vectors already are let through, because they can be widened by joining.
  if (!VectorType::isValidElementType(Ty) && !isa<FixedVectorType>(Ty)) {
    serializeInstruction(Phi);
    return;
  }
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
  bool Divergent = isDivergent(Phi);
  bool SOAUnit = DA && DA->isSOAUnitStride(Phi);
  // A scalar PHI suffices for inductions, for uniform values outside a mask and for unit-stride
  // SOA addresses. Whether a vector PHI is made as well is settled by the tests that follow.
  if (isOrUsesVPInduction(Phi) || (!Divergent && !MaskValue) || SOAUnit) {
    PHINode *Uni = Builder.CreatePHI(Ty, Phi->getNumIncomingValues(), "uni.phi");
    setScalar(Phi, 0, Uni);
    PhisToFix[Uni] = {Phi, 0};
    if (!Divergent && !MaskValue)
      return;
  }
  if (const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
      SVA && SVA->instNeedsVectorCodeViaBcast(Phi) && VPScalarMap.count(Phi)) {
    // The vector form will be computed from the scalar PHI by an addition, which may not stand
    // between PHIs. It is put off until the last PHI of the block has been lowered.
    PhisNeedingBcastVec.insert(Phi);
    return;
  }
  if (SOAUnit)
    return;
  // A PHI may carry a width of its own that differs from the current VF; zero means that it has
  // none.
  unsigned Width = Phi->getVF() ? Phi->getVF() : VF;
  PHINode *Vec = Builder.CreatePHI(getWidenedType(Ty, Width), Phi->getNumIncomingValues(),
                                   "vec.phi");
  VPWidenMap[Phi] = Vec;
  // Lane -1 marks a whole-vector PHI, as opposed to the scalar PHI of a single lane.
  PhisToFix[Vec] = {Phi, -1};
}

// Derives the lanes from the scalar PHI as consecutive integers: if the PHI holds 8 at VF 4, the
// vector is 8, 9, 10, 11. This fits only values that grow by one per lane and have an integer
// type.
void CodeGenLLVM::handleBBPhisThatNeedVecViaBcast() {
  for (VPPHINode *Phi : PhisNeedingBcastVec) {
    Value *S = getScalarValue(Phi, 0);
    Value *Splat = Builder.CreateVectorSplat(VF, S);
    SmallVector<Constant *, 16> Steps;
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Steps.push_back(ConstantInt::get(S->getType(), Lane));
    VPWidenMap[Phi] = Builder.CreateAdd(Splat, ConstantVector::get(Steps));
  }
}

// Completes the PHIs once all blocks are lowered, when values from back edges exist too. It must
// run before predicateInstructions: the blocks recorded in IRBlocks are still the ones the edges
// leave from, and the later splits then update the finished PHIs.
void CodeGenLLVM::fixNonInductionVPPhis() {
  for (auto &[IRPhi, Entry] : PhisToFix) {
    auto [Phi, Lane] = Entry;
    for (unsigned K = 0, E = Phi->getNumIncomingValues(); K < E; ++K) {
      VPValue *V = Phi->getIncomingValue(K);
      BasicBlock *From = TransformState->IRBlocks.lookup(Phi->getIncomingBlock(K));
      Value *In;
      if (Lane == -1) {
        // Width is counted in lanes, not elements. An eight-element PHI fed by a plan value of
        // two-element type has 8 / 2 = 4 lanes.
        unsigned Width = cast<FixedVectorType>(IRPhi->getType())->getNumElements();
        if (auto *VT = dyn_cast<FixedVectorType>(V->getType()))
          Width /= VT->getNumElements();
        if (isPlanExternal(V)) {
          // A splat of an outside value is built at the end of the incoming block, where it is
          // sure to be available on that edge. It is not entered in the widening map, as it need
          // not dominate other users.
          IRBuilderBase::InsertPointGuard Guard(Builder);
          Builder.SetInsertPoint(From->getTerminator());
          In = getVectorValueForExternal(V, Width);
        } else {
          // getVectorValue works with the member VF, so it is set to this PHI's width for the one
          // call and restored. PHIs of regions with different factors are all completed here,
          // after those regions have been left.
          unsigned Saved = VF;
          VF = Width;
          In = getVectorValue(V);
          VF = Saved;
        }
      } else {
        In = getScalarValue(V, unsigned(Lane));
      }
      // The types can differ although the bits match. The cast has to go into the incoming block,
      // since nothing may precede the PHI in its own block.
      if (In->getType() != IRPhi->getType()) {
        IRBuilderBase::InsertPointGuard Guard(Builder);
        Builder.SetInsertPoint(From->getTerminator());
        In = Builder.CreateBitCast(In, IRPhi->getType());
      }
      IRPhi->addIncoming(In, From);
    }
  }
}

// --- The walk ---------------------------------------------------------------

void CodeGenLLVM::createEmptyLoop() {
  // No loop is built here. The source loop's header, ID and exit are recorded, and the trip count
  // is expanded in its preheader, before the walk starts to change the function.
  OrigHeader = OrigLoop->getHeader();
  OrigLoopID = OrigLoop->getLoopID();
  // A nested loop whose latch the plan remade has its properties on the
  // source loop only.
  if (VPLoopInfo *VPLI = Plan->getVPLoopInfo())
    for (VPLoop *Top : *VPLI)
      for (VPLoop *Sub : Top->getLoopsInPreorder()) {
        // The outermost loop's properties travel through OrigLoopID instead. For nested loops the
        // plan header is kept as the key, because the generated loop can only be looked up after
        // finalizeLoop has rebuilt the loop information.
        if (Sub == Top)
          continue;
        MDNode *ID = Sub->getLoopID();
        if (!ID)
          if (auto *Source = dyn_cast_if_present<Loop *>(Sub->getOrigLoop()))
            ID = Source->getLoopID();
        if (ID)
          NestedLoopIDs.emplace_back(Sub->getHeader(), ID);
      }
  LoopExitBlock = OrigLoop->getUniqueExitBlock();
  IRBuilder<>::InsertPointGuard Guard(Builder);
  Builder.SetInsertPoint(OrigPreheader->getTerminator());
  getOrCreateTripCount(Builder);
}

void CodeGenLLVM::generateCodeForVPlan(VPTransformState &State) {
  IRBuilderBase::InsertPointGuard Guard(Builder);
  // The state is kept by address until finalizeLoop clears the pointer, so the caller's object has
  // to live through both calls.
  TransformState = &State;
  State.OrigExitBlock = LoopExitBlock;
  State.PrevIRBlock = OrigPreheader;
  BlockOrder[OrigPreheader] = 0;
  auto *P = const_cast<VPlanVector *>(Plan);
  VPLoopInfo *VPLI = P->getVPLoopInfo();
  if (VPLI && !VPLI->empty()) {
    VPBasicBlock *BB = (*VPLI->begin())->getLoopPreheader();
    // Climbs from the first loop's preheader along a straight chain of blocks to the one that
    // computes the vector trip count. A merge or a branching predecessor ends the climb; the block
    // reached is then used even if it holds no such instruction.
    while (BB) {
      if (any_of(*BB, [](const VPInstruction &I) {
            return I.getOpcode() == VPInstruction::VectorTripCountCalculation;
          }))
        break;
      VPBasicBlock *Pred = BB->getSinglePredecessor();
      if (!Pred || Pred->getNumSuccessors() != 1)
        break;
      BB = Pred;
    }
    State.VectorTripCountBlock = BB;
    // A masked loop after the first runs in a region of its own even at
    // the main loop's factors: the values from outside it are widened
    // again where it starts, which the main loop's preheader may not
    // dominate.
    for (VPLoop *Other : make_range(std::next(VPLI->begin()), VPLI->end())) {
      if (!MaskedModeLoopCreator::getMaskedTripCount(*Other))
        continue;
      // Remembers visited blocks, so the climb through single predecessors ends even if they form
      // a cycle. Only the nearest push above the masked loop is recorded; enterVFRegion consults
      // this set and switches even when the factors match.
      SmallPtrSet<const VPBasicBlock *, 8> Seen;
      for (VPBasicBlock *Pre = Other->getLoopPreheader(); Pre && Seen.insert(Pre).second;
           Pre = Pre->getSinglePredecessor()) {
        auto It = find_if(*Pre, [](const VPInstruction &I) { return isa<VPPushVF>(&I); });
        if (It != Pre->end()) {
          MaskedRegionPushes.insert(cast<VPPushVF>(&*It));
          break;
        }
      }
    }
    // Each loop after the first (a vector remainder) counts with the trip
    // count its own preheader computes.
    for (VPLoop *Other : make_range(std::next(VPLI->begin()), VPLI->end()))
      for (VPBasicBlock *Pre = Other->getLoopPreheader(); Pre;
           Pre = Pre->getSinglePredecessor()) {
        auto It = find_if(*Pre, [](const VPInstruction &I) {
          return I.getOpcode() == VPInstruction::VectorTripCountCalculation;
        });
        if (It != Pre->end()) {
          OwnVectorTripCounts.insert(&*It);
          break;
        }
        // Stops below a branching predecessor, so a calculation made before a check is not taken
        // for this loop's own.
        if (Pre->getSinglePredecessor() && Pre->getSinglePredecessor()->getNumSuccessors() != 1)
          break;
      }
  }
  // In reverse post-order a block comes after its predecessors except along back edges, so
  // operands are lowered before their users. Only PHIs read values that come around a back edge,
  // and those are completed later.
  ReversePostOrderTraversal<VPBasicBlock *> RPOT(P->getEntryBlock());
  for (VPBasicBlock *BB : RPOT)
    generateCode(BB);
}

void CodeGenLLVM::generateCode(VPBasicBlock *Block) {
  auto *IRBB = cast<BasicBlock>(getScalarValue(Block, 0));
  // A block created early as a branch target sits near the exit; moving it behind the last one
  // emitted keeps the layout in walk order.
  IRBB->moveAfter(TransformState->PrevIRBlock);
  TransformState->PrevIRBlock = IRBB;
  const VPBranchInst *Term = Block->getTerminator();
  Builder.SetInsertPoint(IRBB);
  // The temporary terminator gives the block a valid end from the start, so code can be inserted
  // before it and helpers can ask for the terminator. It is replaced by the real branch at the
  // end.
  Instruction *Placeholder = Builder.CreateUnreachable();
  if (Term)
    Placeholder->setDebugLoc(Term->getDebugLocation());
  Builder.SetInsertPoint(Placeholder);
  BlockPlaceholder = Placeholder;
  TransformState->CurrentBlock = Block;
  // The block is credited to the innermost switched region only. leaveVFRegion uses this list to
  // decide which widened values survive the region.
  for (VFRegion &R : reverse(VFRegions))
    if (R.Switched) {
      R.Blocks.insert(Block);
      break;
    }
  LastPhiOfBlock = nullptr;
  for (VPInstruction &I : *Block) {
    if (I.getOpcode() != Instruction::PHI)
      break;
    LastPhiOfBlock = &I;
  }
  for (VPInstruction &I : make_early_inc_range(*Block))
    generateCode(&I);
  // A mask holds for the block that set it and must not reach the next one.
  MaskValue = nullptr;
  // Lowering an instruction may have split the block. Edges to successors leave from the last
  // piece, so that is the one recorded for PHI completion.
  BasicBlock *Last = TransformState->PrevIRBlock;
  TransformState->IRBlocks[Block] = Last;
  // Some lowering has already ended the block in its own way; adding a branch here would give it a
  // second ending.
  if (!BlockPlaceholder || Last->getTerminator() != Placeholder)
    return;
  BlockPlaceholder = nullptr;
  BranchInst *Br;
  if (Term && Term->isConditional()) {
    Value *Cond = getScalarValue(Term->getCondition(), 0);
    // The checks a merged plan places around its loops keep their names.
    VPLoopInfo *VPLI = const_cast<VPlanVector *>(Plan)->getVPLoopInfo();
    if (Plan->isMergedCFG() && isa<Instruction>(Cond) && !Cond->hasName() &&
        (!VPLI || !VPLI->getLoopFor(Block)))
    {
      StringRef Name = Term->getCondition()->getName();
      Name.consume_front("vp.");
      Cond->setName(Name);
    }
    Br = BranchInst::Create(cast<BasicBlock>(getScalarValue(Term->getSuccessor(0), 0)),
                            cast<BasicBlock>(getScalarValue(Term->getSuccessor(1), 0)), Cond);
  }
  else if (Block->getNumSuccessors() == 1)
    Br = BranchInst::Create(cast<BasicBlock>(getScalarValue(Block->getSuccessor(0), 0)));
  else
    Br = BranchInst::Create(LoopExitBlock);
  ReplaceInstWithInst(Placeholder, Br);
  if (Term)
    Br->setDebugLoc(Term->getDebugLocation());
  Builder.SetInsertPoint(Br);
}

void CodeGenLLVM::generateCode(VPInstruction *I) {
  // An unrolled plan holds its copies of the body: each instruction is
  // lowered once.
  processInstruction(I);
  // The first place where ordinary instructions are allowed is behind the last PHI. The set is
  // emptied so that the work is done once per block.
  if (!PhisNeedingBcastVec.empty() && I == LastPhiOfBlock) {
    handleBBPhisThatNeedVecViaBcast();
    PhisNeedingBcastVec.clear();
  }
}

/// Whether the instruction needs both end lanes but no vector code while
/// being divergent: the analysis-driven generator's case only.
static bool requiresUnsupportedSVAFeatures(const VPInstruction *I, const VPlanVector *Plan) {
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
  return SVA && DA && DA->isDivergent(*I) && !SVA->instNeedsVectorCode(I) &&
         SVA->instNeedsFirstScalarCode(I) && SVA->instNeedsLastScalarCode(I);
}

void CodeGenLLVM::processInstruction(VPInstruction *I) {
  Builder.SetCurrentDebugLocation(I->getDebugLocation());
  // Scalar code comes first, since the test below and the vector code may rely on the lanes
  // recorded here.
  generateScalarCode(I);
  unsigned Opcode = I->getOpcode();
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  // An address computation whose users need no vector form is finished once a lane of it is
  // recorded. The exception is a divergent one that needs both end lanes, which still gets vector
  // code.
  if ((Opcode == Instruction::GetElementPtr || Opcode == Instruction::BitCast ||
       Opcode == Instruction::AddrSpaceCast) &&
      SVA && !SVA->instNeedsVectorCode(I) && !requiresUnsupportedSVAFeatures(I, Plan) &&
      VPScalarMap.count(I))
    return;
  generateVectorCode(I);
}

void CodeGenLLVM::generateScalarCode(VPInstruction *I) {
  unsigned Opcode = I->getOpcode();
  if (Opcode != Instruction::GetElementPtr && Opcode != Instruction::BitCast &&
      Opcode != Instruction::AddrSpaceCast)
    return;
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  if (!SVA)
    return;
  // A bitcast of a private's memory is the widened allocation itself.
  if (Opcode == Instruction::BitCast && PrivateWidenMap.count(I->getOperand(0)))
    return;
  auto BuildLane = [&](unsigned Lane) {
    SmallVector<Value *, 4> Ops;
    for (VPValue *Op : I->operands())
      Ops.push_back(getScalarValue(Op, Lane));
    setScalar(I, Lane, generateScalarInstruction(I, Ops));
  };
  bool Divergent = isDivergent(I);
  if (SVA->instNeedsFirstScalarCode(I))
    BuildLane(0);
  // For a uniform value lane 0 already answers for every lane, and at VF 1 the last lane is lane
  // 0. At VF 8 a divergent address gets copies for lanes 0 and 7.
  if (SVA->instNeedsLastScalarCode(I) && Divergent && VF > 1)
    BuildLane(VF - 1);
}

// --- Regions of another factor ---------------------------------------------

void CodeGenLLVM::enterVFRegion(const VPPushVF &Push) {
  // A region of another loop: another factor, or the main loop's factor
  // unrolled differently (a vector remainder of the main VF).
  const unsigned CurUF = RegionUF ? RegionUF : UF;
  // A push with a factor below 2 leaves the state alone, as does one that repeats the current
  // factors unless it opens a masked region. RegionUF is zero outside any region, and the main UF
  // applies then.
  bool Switch = Push.getVF() >= 2 &&
                (Push.getVF() != VF || Push.getUF() != CurUF || MaskedRegionPushes.count(&Push));
  // An entry is pushed even if nothing switches, so that each leave finds its own enter. Switched
  // tells leaveVFRegion whether there is state to restore.
  VFRegion &R = VFRegions.emplace_back();
  R.VF = VF;
  R.UF = RegionUF;
  R.Switched = Switch;
  R.EntryBlock = RegionEntryBlock;
  R.VectorTripCount = VectorTripCount;
  if (!Switch)
    return;
  // Values from outside are widened again at this factor, where the region
  // starts.
  std::swap(R.WidenMap, VPWidenMap);
  VF = Push.getVF();
  RegionUF = Push.getUF();
  RegionEntryBlock = Builder.GetInsertBlock();
}

void CodeGenLLVM::leaveVFRegion() {
  if (VFRegions.empty())
    return;
  VFRegion R = std::move(VFRegions.back());
  VFRegions.pop_back();
  // A region that did not switch shared the surrounding maps and factors, so whatever it added or
  // set stays in force.
  if (!R.Switched)
    return;
  // What the region's own instructions widened stays known, for the PHIs
  // completed at the end; widened values from outside do not.
  for (auto &[K, V] : VPWidenMap)
    if (auto *KI = dyn_cast<VPInstruction>(K); KI && R.Blocks.count(KI->getParent()))
      R.WidenMap[K] = V;
  VPWidenMap = std::move(R.WidenMap);
  VF = R.VF;
  RegionUF = R.UF;
  RegionEntryBlock = R.EntryBlock;
  VectorTripCount = R.VectorTripCount;
}

// --- Finishing --------------------------------------------------------------

void CodeGenLLVM::unlinkOrigHeaderPhis() {
  // The PHIs are kept even if they end up without incoming values, because deleting one would
  // break the loop over them.
  for (PHINode &Phi : OrigHeader->phis())
    Phi.removeIncomingValue(OrigPreheader, /*DeletePHIIfEmpty=*/false);
}

void CodeGenLLVM::predicateInstructions() {
  for (auto &[I, Cond] : PredicatedInsts) {
    BasicBlock *H = I->getParent();
    BasicBlock *C = H->splitBasicBlock(std::next(I->getIterator()));
    Instruction *ThenTerm =
        SplitBlockAndInsertIfThen(Cond, I->getIterator(), /*Unreachable=*/false);
    BasicBlock *T = ThenTerm->getParent();
    BasicBlock *M = I->getParent();
    I->moveBefore(ThenTerm->getIterator());
    std::string Name = "pred.";
    Name += I->getOpcodeName();
    T->setName(Name);
    C->setName(Name + ".continue");
    if (I->getType()->isVoidTy())
      continue;
    Value *Merged = I, *Other = PoisonValue::get(I->getType());
    // If the only use is an insertion into a vector, that insertion moves along. The inactive path
    // then supplies the vector as it was before: with lane 2 off, the merge yields the vector
    // holding lanes 0 and 1. An insertion that is itself predicated stays where it is.
    if (I->hasOneUse())
      if (auto *Ins = dyn_cast<InsertElementInst>(*I->user_begin());
          Ins && Ins->getParent() != T &&
          none_of(PredicatedInsts, [&](const auto &P) { return P.first == Ins; })) {
        Ins->moveBefore(ThenTerm->getIterator());
        Merged = Ins;
        Other = Ins->getOperand(0);
      }
    PHINode *Phi = PHINode::Create(Merged->getType(), 2, "", M->begin());
    // Uses are redirected before the incoming values are added, so the PHI does not end up naming
    // itself in place of the merged value.
    Merged->replaceUsesWithIf(Phi, [&](Use &U) { return U.getUser() != Phi; });
    Phi->addIncoming(Other, H);
    Phi->addIncoming(Merged, T);
  }
}

/// The properties a loop keeps through vectorisation: all but the request
/// to vectorise and the unrolling requests other than a ban on unrolling.
static SmallVector<Metadata *, 4> keptLoopProperties(MDNode *LoopID) {
  SmallVector<Metadata *, 4> Kept;
  // Operand 0 of a loop ID is the ID itself, so the properties start at 1. Nodes that do not begin
  // with a name, such as debug locations, are kept.
  for (unsigned K = 1, E = LoopID->getNumOperands(); K < E; ++K) {
    auto *Node = dyn_cast<MDNode>(LoopID->getOperand(K));
    if (!Node)
      continue;
    if (Node->getNumOperands() > 0)
      if (auto *S = dyn_cast<MDString>(Node->getOperand(0))) {
        StringRef Name = S->getString();
        if (Name == "llvm.loop.vectorize.enable")
          continue;
        if (Name.starts_with("llvm.loop.unroll.") && Name != "llvm.loop.unroll.disable")
          continue;
      }
    Kept.push_back(Node);
  }
  return Kept;
}

MDNode *makeLoopID(LLVMContext &Ctx, ArrayRef<Metadata *> Properties) {
  // A loop ID must be distinct and must name itself in slot 0, which keeps loops with equal
  // properties apart. The slot is empty until the node exists and can be pointed at itself.
  SmallVector<Metadata *, 4> Ops{nullptr};
  Ops.append(Properties.begin(), Properties.end());
  MDNode *ID = MDNode::getDistinct(Ctx, Ops);
  ID->replaceOperandWith(0, ID);
  return ID;
}

void CodeGenLLVM::preserveLoopIDMDs() {
  LLVMContext &Ctx = Builder.getContext();
  // If no property is left to keep, the main loop gets no new ID at all.
  if (OrigLoopID && MainLoop) {
    SmallVector<Metadata *, 4> Kept = keptLoopProperties(OrigLoopID);
    if (!Kept.empty())
      MainLoop->setLoopID(makeLoopID(Ctx, Kept));
  }
  // The loops nested in the vector code: the generated loop whose header
  // is the plan loop's keeps its own properties and gains those kept.
  for (auto [Header, SourceID] : NestedLoopIDs) {
    SmallVector<Metadata *, 4> Kept = keptLoopProperties(SourceID);
    if (Kept.empty())
      continue;
    auto *H = dyn_cast_or_null<BasicBlock>(getScalarValue(Header, 0));
    Loop *L = H ? LI->getLoopFor(H) : nullptr;
    // The properties are applied only if the generated block really heads a loop. Code that no
    // longer loops, or a block that merely lies inside some other loop, is left alone.
    if (!L || L->getHeader() != H || L == MainLoop || L == OrigLoop)
      continue;
    SmallVector<Metadata *, 4> Properties;
    if (MDNode *Current = L->getLoopID())
      Properties.append(std::next(Current->op_begin()), Current->op_end());
    // Properties the generated loop already has as the same node are not added twice.
    for (Metadata *M : Kept)
      if (!is_contained(Properties, M))
        Properties.push_back(M);
    L->setLoopID(makeLoopID(Ctx, Properties));
  }
}

void CodeGenLLVM::finalizeLoop() {
  fixNonInductionVPPhis();
  // When the source loop does not serve as the remainder, it is cut off: its PHIs lose the
  // preheader edge and its latch branches back unconditionally. With the preheader redirected
  // below, nothing enters it from there any more.
  if (!OrigLoopReused) {
    unlinkOrigHeaderPhis();
    BasicBlock *Latch = OrigLoop->getLoopLatch();
    ReplaceInstWithInst(Latch->getTerminator(), BranchInst::Create(OrigHeader));
  }
  fixLiveOutValues();
  auto *P = const_cast<VPlanVector *>(Plan);
  // The preheader ends in an unconditional branch, whose operand 0 is its target. From here on
  // control enters the plan's first block instead of the source loop.
  OrigPreheader->getTerminator()->setOperand(
      0, cast<BasicBlock>(getScalarValue(P->getEntryBlock(), 0)));
  // A merged plan holds its checks and enters the source loop itself.
  if (OrigLoopReused && !P->isMergedCFG())
    emitScalarRemainder();
  predicateInstructions();
  if (VPLoopInfo *VPLI = P->getVPLoopInfo(); VPLI && !VPLI->empty()) {
    VectorBody = TransformState->IRBlocks.lookup((*VPLI->begin())->getHeader());
    if (VectorBody) {
      // The header's own IR block, which its code starts in.
      VectorBody = cast<BasicBlock>(getScalarValue((*VPLI->begin())->getHeader(), 0));
      VectorBody->setName("vector.body");
    }
  }
  Function &F = *OrigHeader->getParent();
  // None of the edits above kept the dominator tree up to date. It has to be rebuilt before the
  // loop information, which is computed from it.
  DT->recalculate(F);
  // The loop information is made anew, not emptied and analysed again in
  // place: emptying keeps the old loops' memory for the new loops, so a
  // stale `Loop *` would read some other live loop, and where the emptying
  // is compiled with AddressSanitizer it poisons that memory, which LLVM's
  // own analysis then fills without unpoisoning. The old loops' memory is
  // freed.
  *LI = LoopInfo(*DT);
  if (VPLoopInfo *VPLI = P->getVPLoopInfo())
    VPLI->invalidateUnderlyingLoops();
  // Loop pointers from before the rebuild are dead, so both loops are looked up again by block.
  // OrigLoop becomes null if the source loop is no longer reachable.
  MainLoop = VectorBody ? LI->getLoopFor(VectorBody) : nullptr;
  OrigLoop = LI->getLoopFor(OrigHeader);
  // A vector remainder is vector code already: it is neither vectorised
  // nor unrolled again.
  if (VPLoopInfo *VPLI = P->getVPLoopInfo(); VPLI && !VPLI->empty())
    for (VPLoop *Other : make_range(std::next(VPLI->begin()), VPLI->end()))
      if (BasicBlock *H = dyn_cast_or_null<BasicBlock>(getScalarValue(Other->getHeader(), 0)))
        if (Loop *RL = LI->getLoopFor(H); RL && RL != MainLoop && RL != OrigLoop) {
          addStringMetadataToLoop(RL, "llvm.loop.isvectorized", 1);
          addStringMetadataToLoop(RL, "llvm.loop.unroll.disable");
        }
  // Runs after the rebuild because it finds nested loops through the new loop information, and
  // after the marking above so that those marks are merged with the kept properties.
  preserveLoopIDMDs();
  TransformState = nullptr;
}

} // namespace vpo
} // namespace llvm
