//===- CodeGenLLVMVector.cpp - Widening of plan instructions ----------------===//
//
// The per-opcode dispatch of the code generator: plain instructions,
// memory accesses, calls, inductions and private memory; and the
// pre-flight walk that refuses, before any IR changes, every plan holding
// something the dispatch does not lower.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/CodeGenLLVM.h"

#include "AddFunctionAttrsPass.h"
#include "VecClone/VectorVariantSignature.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/IndirectCallCodeGenerator.h"
#include "Vectorizer/MaskedModeLoopCreator.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/ReductionOptimizer.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"
#include "Vectorizer/VPlanTransformLibraryCalls.h"
#include "Vectorizer/VPlanVLSTransform.h"
#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/IntrinsicsX86.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils/ScalarEvolutionExpander.h"

#include <limits>

namespace llvm {
namespace vpo {

extern cl::opt<bool> EnableBlendWithSafeValue;

/// Floating-point results of vector variants round as the variant's own
/// algorithm does, within the function's error bound as the scalar
/// function's are. Turned off, only the built-ins that are one exact or
/// correctly rounded operation per lane are called, and loops of the other
/// floating-point variant calls stay scalar.
static cl::opt<bool> VectorVariantFloatCalls(
    "vplan-cg-float-variant-calls", cl::init(true), cl::Hidden,
    cl::desc("Call vector variants that return floating-point values"));

/// With false, a sub-group collective of a value the same in every lane
/// calls its variant as any other does, for comparing the two.
static cl::opt<bool> UniformSubGroupFolds(
    "vplan-cg-uniform-sub-group-folds", cl::init(true), cl::Hidden,
    cl::desc("Compute sub-group collectives of uniform values without their variants"));

/// A masked store straight into a private's wide allocation is a load of
/// the lanes' copies, a blend and a full store: the memory belongs to this
/// loop's lanes alone, and a masked store costs many times a blend on some
/// processors.
cl::opt<bool> BlendMaskedPrivateStores(
    "vplan-blend-masked-private-stores", cl::init(true), cl::Hidden,
    cl::desc("Store to a private's lanes under a mask as load, blend and store"));

/// Unsigned compares of lanes sign-extended from a narrower integer with a
/// bound the same on every lane compare the narrow lanes (see
/// `narrowExtendedUniformCompare`): a 64-bit vector compare costs several
/// instructions per half on processors without one for unsigned lanes.
static cl::opt<bool> NarrowExtendedUniformCompares(
    "vplan-narrow-extended-uniform-compares", cl::init(true), cl::Hidden,
    cl::desc("Compare sign-extended lanes with a uniform bound at their own width"));

/// The compare `Lanes P Uniform`, where `Lanes` are sign-extended from the
/// narrow lanes `Narrow`, computed at the narrow width; null when `P` is not
/// unsigned or `Uniform` is not one value on every lane. Sign extension puts
/// the narrow values at the two ends of the wide unsigned range, [0, 2^(n-1))
/// and [2^w - 2^(n-1), 2^w), in the order they have as narrow unsigned
/// values. A bound in either end keeps that order as its truncation; a
/// bound between the ends splits the lanes by sign alone, as 2^(n-1) does
/// for < and >=, and 2^(n-1) - 1 for <= and >.
static Value *narrowExtendedUniformCompare(IRBuilderBase &B, CmpInst::Predicate P,
                                           Value *Narrow, Value *Uniform) {
  if (!ICmpInst::isUnsigned(P))
    return nullptr;
  Value *Scalar = getSplatValue(Uniform);
  if (!Scalar)
    return nullptr;
  auto *NarrowTy = cast<VectorType>(Narrow->getType());
  auto *ElementTy = cast<IntegerType>(NarrowTy->getElementType());
  const unsigned Bits = ElementTy->getBitWidth();
  Value *NarrowBound = nullptr;
  {
    // Where the wide bound is splat: out of the loop for a bound from
    // outside it, not once per vector iteration.
    IRBuilderBase::InsertPointGuard Guard(B);
    if (auto *At = dyn_cast<Instruction>(Uniform))
      B.SetInsertPoint(At->getParent(), std::next(At->getIterator()));
    Value *Truncated = B.CreateTrunc(Scalar, ElementTy, "narrow.bound.trunc");
    Value *Fits = B.CreateICmpEQ(B.CreateSExt(Truncated, Scalar->getType()), Scalar,
                                 "narrow.bound.fits");
    const bool BelowSplit = P == CmpInst::ICMP_ULT || P == CmpInst::ICMP_UGE;
    Constant *Split = ConstantInt::get(ElementTy, BelowSplit ? APInt::getSignedMinValue(Bits)
                                                             : APInt::getSignedMaxValue(Bits));
    Value *Bound = B.CreateSelect(Fits, Truncated, Split, "narrow.bound");
    NarrowBound = B.CreateVectorSplat(NarrowTy->getElementCount(), Bound);
  }
  return B.CreateICmp(P, Narrow, NarrowBound);
}

/// `L P R` on the widened operands, at the narrow width when one side is a
/// sign extension of lanes and the other the same value on every lane.
static Value *createWidenedICmp(IRBuilderBase &B, CmpInst::Predicate P, Value *L, Value *R) {
  if (NarrowExtendedUniformCompares && L->getType()->isVectorTy()) {
    using namespace PatternMatch;
    Value *Narrow = nullptr;
    if (match(L, m_SExt(m_Value(Narrow))))
      if (Value *C = narrowExtendedUniformCompare(B, P, Narrow, R))
        return C;
    if (match(R, m_SExt(m_Value(Narrow))))
      if (Value *C = narrowExtendedUniformCompare(B, ICmpInst::getSwappedPredicate(P), Narrow, L))
        return C;
  }
  return B.CreateICmp(P, L, R);
}

Type *getWidenedType(Type *T, unsigned VF) {
  if (auto *VT = dyn_cast<VectorType>(T))
    return FixedVectorType::get(VT->getElementType(),
                                VF * VT->getElementCount().getKnownMinValue());
  return FixedVectorType::get(T, VF);
}

Type *getSOALayoutType(Type *T, unsigned VF) {
  if (auto *AT = dyn_cast<ArrayType>(T))
    return ArrayType::get(getSOALayoutType(AT->getElementType(), VF), AT->getNumElements());
  return ArrayType::get(T, VF);
}

bool isSOALaidOutPrivate(const VPAllocatePrivate &P) {
  return P.isSOASafe() && P.isSOAProfitable() && P.getAllocatedType()->isArrayTy();
}

Type *getSOAElementType(Type *T) {
  while (auto *AT = dyn_cast<ArrayType>(T))
    T = AT->getElementType();
  return T;
}

Type *CodeGenLLVM::getGEPSourceElementType(const VPGEPInstruction *GEP) const {
  Type *Src = GEP->getSourceElementType();
  const auto *DA = dyn_cast<DivergenceAnalysis>(Plan->getVPlanDA());
  if (!DA || !DA->isSOAShape(GEP->getPointerOperand()) || isSOALaneAddress(*GEP, *DA))
    return Src;
  return getSOALayoutType(Src, VF);
}

bool isSOALaneAddress(const VPGEPInstruction &GEP, const DivergenceAnalysis &DA) {
  return DA.hasBeenSOAConverted(&GEP) ||
         (GEP.getNumOperands() == 3 && isa<VPConstStepVector>(GEP.getOperand(2)));
}

/// `V` with each element repeated `N` times in place.
static Value *replicateVectorElts(IRBuilderBase &B, Value *V, unsigned N, const Twine &Name) {
  if (N == 1)
    return V;
  unsigned Count = cast<FixedVectorType>(V->getType())->getNumElements();
  SmallVector<int, 32> Mask;
  for (unsigned E = 0; E < Count; ++E)
    for (unsigned K = 0; K < N; ++K)
      Mask.push_back(E);
  return B.CreateShuffleVector(V, Mask, Name);
}

/// `N` copies of `V`, one after another.
static Value *replicateVector(IRBuilderBase &B, Value *V, unsigned N) {
  if (N == 1)
    return V;
  unsigned Count = cast<FixedVectorType>(V->getType())->getNumElements();
  SmallVector<int, 32> Mask;
  for (unsigned K = 0; K < N; ++K)
    for (unsigned E = 0; E < Count; ++E)
      Mask.push_back(E);
  return B.CreateShuffleVector(V, Mask);
}

/// Whether `Ty` is a scalar, or a fixed vector of integers or floats, which
/// the generator widens to VF times as many elements (a lane's elements
/// next to each other).
static bool isLaneValueType(const Type *Ty) {
  if (const auto *VT = dyn_cast<FixedVectorType>(Ty))
    return VT->getElementType()->isIntegerTy() || VT->getElementType()->isFloatingPointTy();
  return !Ty->isVectorTy();
}

static void propagateAliasMetadata(Instruction *To, const VPLoadStoreInst *From) {
  if (MDNode *N = From->getMetadata(LLVMContext::MD_noalias))
    To->setMetadata(LLVMContext::MD_noalias, N);
  if (MDNode *N = From->getMetadata(LLVMContext::MD_alias_scope))
    To->setMetadata(LLVMContext::MD_alias_scope, N);
}

// --- The dispatch -----------------------------------------------------------

void CodeGenLLVM::generateVectorCode(VPInstruction *I) {
  unsigned Opcode = I->getOpcode();
  if (Instruction::isCast(Opcode)) {
    vectorizeCast(I);
    return;
  }
  switch (Opcode) {
  case Instruction::Br:
    return;
  case Instruction::FNeg:
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Sub:
  case Instruction::FSub:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    vectorizeBinary(I);
    return;
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::URem:
  case Instruction::SRem:
    vectorizeDivRem(I);
    return;
  case Instruction::Alloca:
  case Instruction::AtomicCmpXchg:
  case Instruction::AtomicRMW:
    serializeWithPredication(I);
    return;
  case Instruction::Load:
    vectorizeLoadInstruction(cast<VPLoadStoreInst>(I), true);
    return;
  case Instruction::Store:
    vectorizeStoreInstruction(cast<VPLoadStoreInst>(I), true);
    return;
  case VPInstruction::VLSLoad:
    vectorizeVLSLoad(cast<VPVLSLoad>(I));
    return;
  case VPInstruction::VLSStore:
    vectorizeVLSStore(cast<VPVLSStore>(I));
    return;
  case VPInstruction::VLSExtract:
    vectorizeVLSExtract(cast<VPVLSExtract>(I));
    return;
  case VPInstruction::VLSInsert:
    vectorizeVLSInsert(cast<VPVLSInsert>(I));
    return;
  case Instruction::ShuffleVector: {
    auto *Shuffle = cast<VPShuffleInst>(I);
    if (isDivergent(I)) {
      vectorizeShuffle(Shuffle);
      return;
    }
    // One shuffle for all lanes (the lane reversal of a negative-stride
    // group among them).
    setScalar(I, 0,
              Builder.CreateShuffleVector(getScalarValue(I->getOperand(0), 0),
                                          getScalarValue(I->getOperand(1), 0),
                                          Shuffle->getShuffleMask(), I->getName()));
    return;
  }
  case Instruction::ExtractElement:
    if (!isDivergent(I))
      serializeInstruction(I);
    else
      vectorizeExtractElement(I);
    return;
  case Instruction::InsertElement:
    if (!isDivergent(I))
      serializeInstruction(I);
    else
      vectorizeInsertElement(I);
    return;
  case Instruction::GetElementPtr:
    VPWidenMap[I] = vectorizeGEPInstruction(cast<VPGEPInstruction>(I));
    return;
  case Instruction::ICmp:
    vectorizeICmp(I);
    return;
  case Instruction::FCmp: {
    Value *C = Builder.CreateFCmp(cast<VPCmpInst>(I)->getPredicate(),
                                  getVectorValue(I->getOperand(0)),
                                  getVectorValue(I->getOperand(1)));
    if (auto *CI = dyn_cast<Instruction>(C))
      I->copyOperatorFlagsTo(CI);
    VPWidenMap[I] = C;
    return;
  }
  case Instruction::PHI:
    vectorizeVPPHINode(cast<VPPHINode>(I));
    return;
  case Instruction::Call:
  case VPInstruction::TransformLibraryCall:
    vectorizeCall(cast<VPCallInstruction>(I));
    return;
  case VPInstruction::AggregateExtract: {
    // One member of a widened aggregate result: the member's vector.
    const auto *Index = cast<VPConstantInt>(I->getOperand(1));
    VPWidenMap[I] = Builder.CreateExtractValue(getVectorValue(I->getOperand(0)),
                                               unsigned(Index->getZExtValue()), I->getName());
    return;
  }
  case Instruction::Select:
    vectorizeSelectInstruction(I);
    return;
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
    serializeInstruction(I);
    return;
  case Instruction::Freeze:
    // An aggregate has no vector form: it is frozen lane by lane.
    if (!isVectorizableTy(I->getType())) {
      serializeInstruction(I);
      return;
    }
    VPWidenMap[I] = Builder.CreateFreeze(getVectorValue(I->getOperand(0)));
    return;
  case VPInstruction::Not: {
    VPWidenMap[I] = Builder.CreateNot(getVectorValue(I->getOperand(0)));
    if (isa<VPInstruction>(I->getOperand(0)) &&
        (cast<VPInstruction>(I->getOperand(0))->getOpcode() == VPInstruction::InductionInit ||
         cast<VPInstruction>(I->getOperand(0))->getOpcode() == VPInstruction::InductionInitStep))
      setScalar(I, 0, Builder.CreateNot(getScalarValue(I->getOperand(0), 0)));
    return;
  }
  case VPInstruction::AllZeroCheck: {
    Value *V = getVectorValue(I->getOperand(0));
    if (MaskValue)
      V = Builder.CreateAnd(V, MaskValue);
    Value *Bits = Builder.CreateBitCast(V, Builder.getIntNTy(VF));
    Value *R = Builder.CreateICmpEQ(Bits, Builder.getIntN(VF, 0));
    setScalar(I, 0, R);
    if (const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA(); SVA && SVA->instNeedsBroadcast(I))
      VPWidenMap[I] = Builder.CreateVectorSplat(VF, R, "broadcast");
    return;
  }
  case VPInstruction::Pred:
    MaskValue = getVectorValue(I->getOperand(0));
    return;
  case VPInstruction::ConflictInsn:
    VPWidenMap[I] = createConflictMask(getVectorValue(I->getOperand(0)));
    return;
  case VPInstruction::Permute: {
    // Lane L takes lane Control[L] of the value; a control outside the
    // lanes (the -1 of a lane with nothing to take) reads some lane, which
    // the users select away.
    Value *V = getVectorValue(I->getOperand(0));
    Value *Control = getVectorValue(I->getOperand(1));
    auto *ControlTy = cast<FixedVectorType>(Control->getType());
    Value *Lanes = Builder.CreateAnd(
        Control, ConstantInt::get(ControlTy, APInt(ControlTy->getScalarSizeInBits(), VF - 1)));
    Value *R = PoisonValue::get(V->getType());
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      Value *From = Builder.CreateExtractElement(Lanes, Builder.getInt32(Lane));
      R = Builder.CreateInsertElement(R, Builder.CreateExtractElement(V, From),
                                      Builder.getInt32(Lane));
    }
    R->setName(I->getName());
    VPWidenMap[I] = R;
    return;
  }
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::FMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::FMin:
  case VPInstruction::FMaximum:
  case VPInstruction::FMinimum: {
    VPWidenMap[I] = generateMinMaxSequence(
        Opcode, getVectorValue(I->getOperand(0)), getVectorValue(I->getOperand(1)),
        I->getOperatorKind() == VPInstruction::FPMathOperatorKind ? I->getFastMathFlags()
                                                                  : FastMathFlags());
    return;
  }
  case VPInstruction::InductionInit:
    vectorizeInductionInit(cast<VPInductionInit>(I));
    return;
  case VPInstruction::InductionInitStep:
    vectorizeInductionInitStep(cast<VPInductionInitStep>(I));
    return;
  case VPInstruction::InductionFinal:
    setScalar(I, 0, generateInductionFinal(cast<VPInductionFinal>(I)));
    return;
  case VPInstruction::AllocatePrivate:
    vectorizeAllocatePrivate(cast<VPAllocatePrivate>(I));
    return;
  case VPInstruction::AllocateDVBuffer:
    allocateDVBufferMem(cast<VPAllocateDVBuffer>(I));
    return;
  case VPInstruction::Blend:
    vectorizeBlend(cast<VPBlendInst>(I));
    return;
  case VPInstruction::OrigTripCountCalculation: {
    // The count is made in the widest induction's type; a masked loop
    // counts it in its counter's.
    Value *TC = getOrCreateTripCount(Builder);
    if (TC->getType() != I->getType() && I->getType()->isIntegerTy())
      TC = Builder.CreateZExtOrTrunc(TC, I->getType());
    setScalar(I, 0, TC);
    return;
  }
  case VPInstruction::VectorTripCountCalculation: {
    Value *TC = getScalarValue(I->getOperand(0), 0);
    Value *Adjust = I->getNumOperands() > 1 ? getScalarValue(I->getOperand(1), 0) : nullptr;
    // The plan's unroller multiplied the count's factor by its own.
    unsigned Step = VF * cast<VPVectorTripCountCalculation>(I)->getUF();
    Value *VTC = calculateVectorTC(TC, Builder, Step, Adjust);
    // A merged plan copies the count into its checks; the main loop's own
    // is the one its finals count.
    if (Plan->isMergedCFG() && I->getParent() != TransformState->VectorTripCountBlock &&
        !OwnVectorTripCounts.count(I))
      VTC = clampVectorTCCopy(VTC);
    else
      VectorTripCount = VTC;
    setScalar(I, 0, VTC);
    return;
  }
  case VPInstruction::PushVF:
    // A merged plan's vector remainder runs at a factor of its own.
    enterVFRegion(*cast<VPPushVF>(I));
    return;
  case VPInstruction::PopVF:
    leaveVFRegion();
    return;
  case VPInstruction::ScalarRemainder:
    lowerScalarRemainder(cast<VPScalarRemainder>(I));
    return;
  case VPInstruction::ScalarPeel:
    lowerScalarPeel(cast<VPScalarPeel>(I));
    return;
  case VPInstruction::OrigLiveOutRemainder:
  case VPInstruction::OrigLiveOutPeel:
    lowerOrigLiveOut(I);
    return;
  case VPInstruction::InvSCEVWrapper: {
    // A loop-invariant address (the peel's base pointer), expanded where
    // the plan computes it.
    const SCEV *Expr = VPlanScalarEvolutionLLVM::toSCEV(cast<VPInvSCEVWrapper>(I)->getSCEV());
    SCEVExpander Expander(*PSE->getSE(), "peel");
    setScalar(I, 0, Expander.expandCodeFor(Expr, I->getType(), Builder.GetInsertPoint()));
    return;
  }
  case VPInstruction::ActiveLane: {
    Value *Bits = Builder.CreateBitCast(getVectorValue(I->getOperand(0)), Builder.getIntNTy(VF));
    setScalar(I, 0,
              Builder.CreateBinaryIntrinsic(Intrinsic::cttz, Bits, Builder.getFalse(), nullptr,
                                            "cttz"));
    return;
  }
  case VPInstruction::ActiveLaneExtract:
    setScalar(I, 0,
              Builder.CreateExtractElement(getVectorValue(I->getOperand(0)),
                                           getScalarValue(I->getOperand(1), 0)));
    return;
  case VPInstruction::ReductionInit:
    vectorizeReductionInit(cast<VPReductionInit>(I));
    return;
  case VPInstruction::ReductionFinal:
    vectorizeReductionFinal(cast<VPReductionFinal>(I));
    return;
  case VPInstruction::ReductionFinalPartial:
    vectorizeReductionFinalPartial(I);
    return;
  case VPInstruction::ReductionInitPartial:
    vectorizeReductionInitPartial(I);
    return;
  case VPInstruction::ReductionFinalInscan:
    setScalar(I, 0, getScalarValue(I->getOperand(0), 0));
    return;
  case VPInstruction::RunningInclusiveReduction:
    VPWidenMap[I] =
        vectorizeRunningReduction(I, cast<VPRunningInclusiveReduction>(I)->getBinOpcode());
    return;
  case VPInstruction::RunningExclusiveReduction:
    VPWidenMap[I] =
        vectorizeRunningReduction(I, cast<VPRunningExclusiveReduction>(I)->getBinOpcode());
    return;
  case VPInstruction::ExtractLastVectorLane:
    setScalar(I, 0, vectorizeExtractLastVectorLane(I));
    return;
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
    vectorizePrivateFinalUncond(I);
    return;
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem:
    vectorizePrivateFinalCond(I);
    return;
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
    vectorizePrivateFinalMasked(I);
    return;
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked:
    vectorizePrivateFinalArray(I);
    return;
  case VPInstruction::PrivateLastValueNonPOD:
  case VPInstruction::PrivateLastValueNonPODMasked:
    vectorizePrivateLastValueNonPOD(I);
    return;
  case VPInstruction::PrivateNonPODArrayCtor:
  case VPInstruction::PrivateNonPODArrayDtor:
    vectorizePrivateNonPODArrayCall(I);
    return;
  case VPInstruction::RunningInclusiveUDS:
  case VPInstruction::RunningExclusiveUDS:
    vectorizeRunningUDS(I);
    return;
  case VPInstruction::ReductionFinalUDR:
    if (cast<VPAllocatePrivate>(I->getOperand(0))->getAllocatedType()->isArrayTy())
      generateNonPODArrayReductionFinal(cast<VPReductionFinalUDR>(I));
    else
      vectorizeReductionFinalUDR(I);
    return;
  case VPInstruction::ReductionInitArray:
    // The user's form by its functions: an array of plain elements may
    // have a user-defined combiner too.
    if (cast<VPReductionInitArray>(I)->isUserDefined())
      generateNonPODArrayReductionInit(cast<VPReductionInitArray>(I));
    else
      generatePODArrayReductionInit(I);
    return;
  case VPInstruction::ReductionFinalCmplx:
    generateComplexReductionFinal(I);
    return;
  case VPInstruction::ReductionFinalArray:
    generatePODArrayReductionFinal(I);
    return;
  case VPInstruction::F90DVReductionInit:
    generateF90DVArrayReductionInit(I);
    return;
  case VPInstruction::ReductionFinalF90DV:
    generateF90DVArrayReductionFinal(I);
    return;
  case VPInstruction::F90DVPrivateFinal:
  case VPInstruction::F90DVPrivateFinalMasked:
    vectorizeF90DVPrivateFinal(I);
    return;
  case VPInstruction::PrivateLastValueNonPODArray:
  case VPInstruction::PrivateLastValueNonPODArrayMasked:
    vectorizePrivateLastValueNonPODArray(I);
    return;
  case VPInstruction::ConstStepVector: {
    auto *S = cast<VPConstStepVector>(I);
    SmallVector<Constant *, 16> Elts;
    Type *EltTy = I->getType()->getScalarType();
    for (int K = 0; K < S->getNumElements(); ++K)
      Elts.push_back(ConstantInt::get(EltTy, S->getStart() + K * S->getStep(), true));
    VPWidenMap[I] = ConstantVector::get(Elts);
    return;
  }
  default:
    // The pre-flight walk refuses plans holding any other opcode.
    failInstruction(I, Twine("plan opcode ") + I->getOpcodeName() +
                           " reached the code generator without a lowering");
  }
}

// --- Arithmetic, compares, casts, selects -----------------------------------

void CodeGenLLVM::vectorizeBinary(VPInstruction *I) {
  if (!isDivergent(I)) {
    serializeInstruction(I);
    return;
  }
  unsigned Opcode = I->getOpcode();
  Value *R;
  if (Opcode == Instruction::FNeg)
    R = Builder.CreateUnOp(Instruction::FNeg, getVectorValue(I->getOperand(0)));
  else
    R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Opcode),
                            getVectorValue(I->getOperand(0)), getVectorValue(I->getOperand(1)));
  if (auto *RI = dyn_cast<Instruction>(R))
    I->copyOperatorFlagsTo(RI);
  VPWidenMap[I] = R;
  if (isOrUsesVPInduction(I) && Opcode != Instruction::FNeg) {
    Value *S = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Opcode),
                                   getScalarValue(I->getOperand(0), 0),
                                   getScalarValue(I->getOperand(1), 0));
    if (auto *SI = dyn_cast<Instruction>(S))
      I->copyOperatorFlagsTo(SI);
    setScalar(I, 0, S);
  }
}

/// The division induction whose step of a vector iteration `Divisor` is.
static const VPInductionInitStep *getDivisionInductionStep(unsigned Opcode,
                                                           const VPValue *Divisor) {
  const auto *Step = dyn_cast<VPInductionInitStep>(Divisor);
  if (!Step || (Opcode != Instruction::UDiv && Opcode != Instruction::SDiv) ||
      Step->getBinOpcode() != Opcode)
    return nullptr;
  return Step;
}

void CodeGenLLVM::vectorizeDivRem(VPInstruction *I) {
  // A division induction's update divides by a step that is never 0: it
  // runs on every lane, under a mask or not.
  if (getDivisionInductionStep(I->getOpcode(), I->getOperand(1)) &&
      DivisionSteps.count(I->getOperand(1))) {
    vectorizeDivisionInductionUpdate(I);
    return;
  }
  bool Safe = isDivisorSpeculationSafeForDivRem(I->getOpcode(), I->getOperand(1));
  if (!MaskValue || Safe) {
    vectorizeBinary(I);
    return;
  }
  if (!isDivergent(I)) {
    serializePredicatedUniformInstruction(I);
    return;
  }
  if (EnableBlendWithSafeValue)
    vectorizeBinary(I);
  else
    serializeWithPredication(I);
}

void CodeGenLLVM::vectorizeCast(VPInstruction *I) {
  unsigned Opcode = I->getOpcode();
  if (Opcode == Instruction::BitCast) {
    auto It = PrivateWidenMap.find(I->getOperand(0));
    if (It != PrivateWidenMap.end() &&
        all_of(I->users(), [](const VPUser *U) {
          auto *C = dyn_cast<VPCallInstruction>(U);
          return C && C->isLifetimeStartOrEndIntrinsic();
        })) {
      setScalar(I, 0, Builder.CreateBitCast(It->second, I->getType()));
      return;
    }
  }
  VPWidenMap[I] = Builder.CreateCast(static_cast<Instruction::CastOps>(Opcode),
                                     getVectorValue(I->getOperand(0)),
                                     getWidenedType(I->getType(), VF));
}

void CodeGenLLVM::vectorizeICmp(VPInstruction *I) {
  CmpInst::Predicate P = cast<VPCmpInst>(I)->getPredicate();
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  if (!MaskValue && SVA) {
    if (SVA->instNeedsFirstScalarCode(I))
      setScalar(I, 0,
                Builder.CreateICmp(P, getScalarValue(I->getOperand(0), 0),
                                   getScalarValue(I->getOperand(1), 0)));
    if (!SVA->instNeedsVectorCode(I) && !SVA->instNeedsLastScalarCode(I) && VPScalarMap.count(I))
      return;
  }
  VPWidenMap[I] = createWidenedICmp(Builder, P, getVectorValue(I->getOperand(0)),
                                    getVectorValue(I->getOperand(1)));
}

void CodeGenLLVM::vectorizeSelectInstruction(VPInstruction *I) {
  if (!isVectorizableTy(I->getType())) {
    serializeWithPredication(I);
    return;
  }
  VPValue *Cond = I->getOperand(0);
  Value *T = getVectorValue(I->getOperand(1));
  Value *F = getVectorValue(I->getOperand(2));
  Value *C;
  if (isDivergent(Cond)) {
    C = getVectorValue(Cond);
    if (!Cond->getType()->isVectorTy())
      if (auto *VT = dyn_cast<FixedVectorType>(I->getType()))
        C = replicateVectorElts(Builder, C, VT->getNumElements(), "");
  } else {
    C = getScalarValue(Cond, 0);
    if (Cond->getType()->isVectorTy())
      C = replicateVector(Builder, C, VF);
  }
  VPWidenMap[I] = Builder.CreateSelect(C, T, F);
}

void CodeGenLLVM::vectorizeBlend(VPBlendInst *I) {
  unsigned N = I->getNumIncomingValues();
  if (N == 0)
    return;
  if (!isVectorizableTy(I->getType())) {
    // An aggregate has no vector form: each lane selects its own value.
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      Value *R = getScalarValue(I->getIncomingValue(0), Lane);
      for (unsigned K = 1; K < N; ++K)
        R = Builder.CreateSelect(getScalarValue(I->getIncomingPredicate(K), Lane),
                                 getScalarValue(I->getIncomingValue(K), Lane), R, "predblend");
      setScalar(I, Lane, R);
    }
    return;
  }
  Value *R = getVectorValue(I->getIncomingValue(0));
  for (unsigned K = 1; K < N; ++K) {
    Value *Mask = getVectorValue(I->getIncomingPredicate(K));
    if (auto *VT = dyn_cast<FixedVectorType>(I->getType()))
      Mask = replicateVectorElts(Builder, Mask, VT->getNumElements(), "");
    R = Builder.CreateSelect(Mask, getVectorValue(I->getIncomingValue(K)), R, "predblend");
  }
  VPWidenMap[I] = R;
}

// --- Values of vector type ---------------------------------------------------
//
// A value of N elements is widened to VF * N elements, lane L's elements at
// N * L to N * L + N - 1: the layout the library's vector variants take and
// give for vector-typed arguments and results.

void CodeGenLLVM::vectorizeExtractElement(VPInstruction *I) {
  const unsigned N = cast<FixedVectorType>(I->getOperand(0)->getType())->getNumElements();
  Value *Wide = getVectorValue(I->getOperand(0));
  if (const auto *Index = dyn_cast<VPConstantInt>(I->getOperand(1))) {
    // An index past the end gives poison in every lane, as the scalar
    // extract does.
    const uint64_t K = Index->getZExtValue();
    SmallVector<int, 16> Mask =
        K < N ? createStrideMask(unsigned(K), N, VF) : SmallVector<int, 16>(VF, -1);
    VPWidenMap[I] = Builder.CreateShuffleVector(Wide, Mask, "wide.extract");
    return;
  }
  // Each lane reads its own element: its index plus the lane's first one.
  // An index past the lane's elements gives poison, so the element of
  // another lane it may read instead is as good. A read traps on no index:
  // the lanes a condition leaves off read too, without a branch each.
  Value *Indices = getVectorValue(I->getOperand(1));
  Value *R = PoisonValue::get(getWidenedType(I->getType(), VF));
  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    Value *Own = Builder.CreateZExtOrTrunc(
        Builder.CreateExtractElement(Indices, Builder.getInt32(Lane)), Builder.getInt64Ty());
    Value *At = Builder.CreateAdd(Own, Builder.getInt64(uint64_t(Lane) * N));
    R = Builder.CreateInsertElement(R, Builder.CreateExtractElement(Wide, At),
                                    Builder.getInt32(Lane));
  }
  VPWidenMap[I] = R;
}

void CodeGenLLVM::vectorizeInsertElement(VPInstruction *I) {
  const unsigned N = cast<FixedVectorType>(I->getType())->getNumElements();
  const unsigned M = VF * N;
  VPValue *Source = I->getOperand(0);
  if (const auto *Index = dyn_cast<VPConstantInt>(I->getOperand(2))) {
    const uint64_t K = Index->getZExtValue();
    if (K >= N) {
      // The scalar insert gives poison.
      VPWidenMap[I] = PoisonValue::get(getWidenedType(I->getType(), VF));
      return;
    }
    Value *Scalars = getVectorValue(I->getOperand(1));
    const bool FromNothing =
        isa<VPConstant>(Source) && isa_and_nonnull<UndefValue>(Source->getUnderlyingValue());
    if (FromNothing) {
      SmallVector<int, 64> Mask(M, -1);
      for (unsigned Lane = 0; Lane < VF; ++Lane)
        Mask[Lane * N + K] = int(Lane);
      VPWidenMap[I] = Builder.CreateShuffleVector(Scalars, Mask, "wide.insert");
      return;
    }
    Value *Wide = getVectorValue(Source);
    Value *Extended = Scalars;
    if (VF != M)
      Extended = Builder.CreateShuffleVector(Scalars, createSequentialMask(0, VF, M - VF),
                                             "extended." + Scalars->getName());
    SmallVector<int, 64> Mask;
    for (unsigned E = 0; E < M; ++E)
      Mask.push_back(E % N == K ? int(M + E / N) : int(E));
    VPWidenMap[I] = Builder.CreateShuffleVector(Wide, Extended, Mask, "wide.insert");
    return;
  }
  // A variable index: each lane inserts into its own vector, so that an
  // index past the end makes only that lane's vector poison. No index
  // traps: the lanes a condition leaves off insert too, without a branch
  // each.
  serializeInstruction(I);
}

void CodeGenLLVM::vectorizeShuffle(VPShuffleInst *I) {
  SmallVector<int, 64> Mask;
  I->getWidenedShuffleMask(VF, Mask);
  VPWidenMap[I] = Builder.CreateShuffleVector(getVectorValue(I->getOperand(0)),
                                              getVectorValue(I->getOperand(1)), Mask,
                                              I->getName());
}

Value *CodeGenLLVM::vectorizeGEPInstruction(VPGEPInstruction *I) {
  unsigned W = 1;
  for (VPValue *Op : I->operands())
    if (auto *VT = dyn_cast<FixedVectorType>(Op->getType()))
      W = std::max(W, unsigned(VT->getNumElements()));
  auto Widen = [&](VPValue *Op) {
    Value *V = getVectorValue(Op);
    unsigned Own = 1;
    if (auto *VT = dyn_cast<FixedVectorType>(Op->getType()))
      Own = VT->getNumElements();
    return replicateVectorElts(Builder, V, W / Own, V->getName());
  };
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  Value *Base = (!SVA || SVA->operandNeedsVectorCode(I, 0))
                    ? Widen(I->getPointerOperand())
                    : getScalarValue(I->getPointerOperand(), 0);
  SmallVector<Value *, 4> Indices;
  for (unsigned K = 1, E = I->getNumOperands(); K < E; ++K)
    Indices.push_back(Widen(I->getOperand(K)));
  return Builder.CreateGEP(getGEPSourceElementType(I), Base, Indices, "mm_vectorGEP",
                           I->isInBounds() ? GEPNoWrapFlags::inBounds() : GEPNoWrapFlags::none());
}

// --- Memory -----------------------------------------------------------------

Value *CodeGenLLVM::reverseVector(Value *V, unsigned PartSize) {
  unsigned Count = cast<FixedVectorType>(V->getType())->getNumElements();
  SmallVector<int, 32> Mask;
  for (unsigned Piece = Count / PartSize; Piece-- > 0;)
    for (unsigned E = 0; E < PartSize; ++E)
      Mask.push_back(Piece * PartSize + E);
  return Builder.CreateShuffleVector(V, Mask, "reverse");
}

void CodeGenLLVM::attachPreferredAlignmentMetadata(Instruction *Access,
                                                   const VPLoadStoreInst *I) {
  // The work-group loops read it: they run the work-items before the first
  // vector iteration whose access lands on this many bytes.
  const auto *Peeling = dyn_cast_or_null<VPlanDynamicPeeling>(Plan->getPreferredPeeling(VF));
  if (!Peeling || Peeling->getMemref() != I)
    return;
  const uint64_t Bytes = Peeling->getTargetAlignment().value();
  if (!isUInt<32>(Bytes))
    return;
  LLVMContext &C = Access->getContext();
  Access->setMetadata("zemyx.preferred_alignment",
                      MDNode::get(C, ConstantAsMetadata::get(
                                         ConstantInt::get(Type::getInt32Ty(C), Bytes))));
}

Value *CodeGenLLVM::createWidenedBasePtrConsecutiveLoadStore(VPValue *Ptr, Type *ValueTy,
                                                             bool Reversed) {
  Value *Base;
  auto *PtrI = dyn_cast<VPInstruction>(Ptr);
  if (PtrI && PtrI->getOpcode() == VPInstruction::AllocatePrivate &&
      PrivateWidenMap.count(Ptr))
    Base = PrivateWidenMap.lookup(Ptr);
  else
    Base = getScalarValue(Ptr, 0);
  if (Reversed)
    Base = Builder.CreateGEP(ValueTy, Base, Builder.getInt32(1 - int(VF)));
  return Base;
}

void CodeGenLLVM::dropPoisonFlagsOfMaskedAddress(Value *Addr) {
  SmallVector<Value *, 8> Work{Addr};
  SmallPtrSet<Value *, 16> Seen;
  while (!Work.empty()) {
    auto *I = dyn_cast<Instruction>(Work.pop_back_val());
    if (!I || !Seen.insert(I).second || BlockOrder.lookup(I->getParent()) == 0 ||
        isa<PHINode>(I) || I->mayReadOrWriteMemory())
      continue;
    I->dropPoisonGeneratingFlags();
    append_range(Work, I->operands());
  }
}

Value *CodeGenLLVM::getWidenedAddressForScatterGather(VPValue *Ptr, Type *ValueTy) {
  Value *Ptrs = getVectorValue(Ptr);
  auto *VT = dyn_cast<FixedVectorType>(ValueTy);
  if (!VT)
    return Ptrs;
  unsigned N = VT->getNumElements();
  Value *Rep = replicateVectorElts(Builder, Ptrs, N, "vecBasePtr.");
  SmallVector<Constant *, 32> Offsets;
  for (unsigned K = 0; K < VF; ++K)
    for (unsigned E = 0; E < N; ++E)
      Offsets.push_back(Builder.getInt64(E));
  return Builder.CreateGEP(VT->getElementType(), Rep, ConstantVector::get(Offsets),
                           "elemBasePtr.");
}

/// The alignment of a gather or scatter: the access's, at most the
/// element's size for a vector-typed value.
static Align getAlignmentForGatherScatter(const VPLoadStoreInst *I, const DataLayout &DL) {
  Align A = I->getAlignment();
  if (auto *VT = dyn_cast<VectorType>(I->getValueType())) {
    uint64_t Size = DL.getTypeAllocSize(VT->getElementType());
    A = std::min(A, Align(llvm::bit_floor(std::max<uint64_t>(Size, 1))));
  }
  return A;
}

void CodeGenLLVM::vectorizeLoadInstruction(VPLoadStoreInst *I, bool) {
  auto *DA = cast<DivergenceAnalysis>(Plan->getVPlanDA());
  if (!isVectorizableLoadStore(I) || DA->isUniformLoadStoreForVF(I, VF)) {
    serializeWithPredication(I);
    return;
  }
  VPValue *Ptr = I->getPointerOperand();
  if (!DA->isDivergent(*Ptr)) {
    if (MaskValue)
      serializePredicatedUniformInstruction(I);
    else
      serializeInstruction(I);
    return;
  }
  Type *ValueTy = I->getValueType();
  unsigned N = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(ValueTy))
    N = VT->getNumElements();
  Type *WideTy = getWidenedType(ValueTy, VF);
  bool Reversed = false;
  Value *R;
  if (DA->isUnitStrideLoadStore(I, Reversed)) {
    Value *Addr = createWidenedBasePtrConsecutiveLoadStore(Ptr, ValueTy, Reversed);
    bool Private = getVPValuePrivateMemoryPtr(Ptr, false) != nullptr;
    Instruction *L;
    if (!MaskValue || Private) {
      L = Builder.CreateAlignedLoad(WideTy, Addr, I->getAlignment(), "wide.load");
    } else {
      Value *Mask = replicateVectorElts(Builder, MaskValue, N, "replicatedMaskElts.");
      if (Reversed)
        Mask = reverseVector(Mask, N);
      dropPoisonFlagsOfMaskedAddress(Addr);
      L = Builder.CreateMaskedLoad(WideTy, Addr, I->getAlignment(), Mask, nullptr,
                                   "wide.masked.load");
    }
    attachPreferredAlignmentMetadata(L, I);
    propagateAliasMetadata(L, I);
    R = Reversed ? reverseVector(L, N) : L;
  } else {
    Value *Mask = nullptr;
    if (MaskValue && !canPrivateBeUnmasked(*I))
      Mask = replicateVectorElts(Builder, MaskValue, N, "replicatedMaskElts.");
    Value *Addrs = getWidenedAddressForScatterGather(Ptr, ValueTy);
    const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
    Instruction *G = Builder.CreateMaskedGather(WideTy, Addrs, getAlignmentForGatherScatter(I, DL),
                                                Mask, nullptr, "wide.masked.gather");
    propagateAliasMetadata(G, I);
    R = G;
  }
  VPWidenMap[I] = R;
}

bool isComplexInitStore(const VPLoadStoreInst &S) {
  if (S.isLoadLike())
    return false;
  const auto *Init = dyn_cast<VPReductionInit>(S.getValueOperand());
  return Init && Init->isComplex() && isa<VPConstant>(Init->getOperand(0)) &&
         isa<VPAllocatePrivate>(S.getPointerOperand());
}

void CodeGenLLVM::vectorizeStoreInstruction(VPLoadStoreInst *I, bool) {
  if (isComplexInitStore(*I)) {
    // Each lane's pair starts as the identity.
    auto *Init = cast<VPReductionInit>(I->getValueOperand());
    Value *Pair = getScalarValue(Init->getOperand(0), 0);
    const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
    Align A = DL.getABITypeAlign(Pair->getType()->getScalarType());
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Builder.CreateAlignedStore(Pair, getScalarValue(I->getPointerOperand(), Lane), A);
    return;
  }
  auto *DA = cast<DivergenceAnalysis>(Plan->getVPlanDA());
  if (!isVectorizableLoadStore(I)) {
    serializeWithPredication(I);
    return;
  }
  VPValue *Ptr = I->getPointerOperand();
  VPValue *Val = I->getValueOperand();
  if (!DA->isDivergent(*Ptr) && !MaskValue) {
    StoreInst *S = Builder.CreateAlignedStore(getScalarValue(Val, VF - 1),
                                              getScalarValue(Ptr, 0), I->getAlignment());
    propagateAliasMetadata(S, I);
    return;
  }
  Type *ValueTy = I->getValueType();
  unsigned N = 1;
  if (auto *VT = dyn_cast<FixedVectorType>(ValueTy))
    N = VT->getNumElements();
  Value *Wide = getVectorValue(Val);
  bool Reversed = false;
  if (DA->isDivergent(*Ptr) && DA->isUnitStrideLoadStore(I, Reversed)) {
    Value *Addr = createWidenedBasePtrConsecutiveLoadStore(Ptr, ValueTy, Reversed);
    if (Reversed)
      Wide = reverseVector(Wide, N);
    Instruction *S;
    auto *Private = dyn_cast<VPAllocatePrivate>(Ptr);
    if (!MaskValue || canPrivateBeUnmasked(*I)) {
      S = Builder.CreateAlignedStore(Wide, Addr, I->getAlignment());
    } else if (BlendMaskedPrivateStores && Private && !Reversed &&
               PrivateWidenMap.count(Private) && Private->getAllocatedType() == ValueTy) {
      Value *Mask = replicateVectorElts(Builder, MaskValue, N, "replicatedMaskElts.");
      // The frozen lanes keep the code generator from folding the blend
      // back into a masked store, which is slow on the stack and keeps
      // the next iteration's load from taking the stored value directly.
      Value *Old = Builder.CreateFreeze(
          Builder.CreateAlignedLoad(Wide->getType(), Addr, I->getAlignment(), "priv.lanes"),
          "priv.lanes.fr");
      S = Builder.CreateAlignedStore(Builder.CreateSelect(Mask, Wide, Old, "priv.blend"), Addr,
                                     I->getAlignment());
    } else {
      Value *Mask = replicateVectorElts(Builder, MaskValue, N, "replicatedMaskElts.");
      if (Reversed)
        Mask = reverseVector(Mask, N);
      dropPoisonFlagsOfMaskedAddress(Addr);
      S = Builder.CreateMaskedStore(Wide, Addr, I->getAlignment(), Mask);
    }
    // A streaming store pays off only when each wide store fills whole
    // aligned units of its own size.
    const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
    if (MDNode *NT = I->getMetadata(LLVMContext::MD_nontemporal))
      if (DL.getTypeAllocSize(Wide->getType()) == I->getAlignment().value())
        S->setMetadata(LLVMContext::MD_nontemporal, NT);
    attachPreferredAlignmentMetadata(S, I);
    propagateAliasMetadata(S, I);
    return;
  }
  Value *Addrs = getWidenedAddressForScatterGather(Ptr, ValueTy);
  Value *Mask = nullptr;
  if (MaskValue && !canPrivateBeUnmasked(*I))
    Mask = replicateVectorElts(Builder, MaskValue, N, "replicatedMaskElts.");
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  Instruction *S =
      Builder.CreateMaskedScatter(Wide, Addrs, getAlignmentForGatherScatter(I, DL), Mask);
  propagateAliasMetadata(S, I);
}

// --- Grouped strided accesses ----------------------------------------------

Value *CodeGenLLVM::getVLSLoadStoreMask(FixedVectorType *GroupTy, unsigned GroupSize,
                                        unsigned Stride, const APInt &Members,
                                        unsigned &PrefixLength) {
  PrefixLength = 0;
  SmallVector<bool, 64> Flags;
  const bool HasFalse =
      vpo::getVLSLoadStoreMask(Flags, VF, GroupTy, GroupSize, Stride, Members);
  if (MaskValue) {
    // Lane k / Stride's bit at every used element, false elsewhere.
    Constant *Indexes = getVLSLoadStoreShuffleMask(Flags, Builder.getInt32(VF), Stride);
    SmallVector<int, 64> Mask;
    for (unsigned E = 0, N = GroupTy->getNumElements(); E < N; ++E)
      Mask.push_back(int(cast<ConstantInt>(Indexes->getAggregateElement(E))->getZExtValue()));
    return Builder.CreateShuffleVector(MaskValue,
                                       Constant::getNullValue(MaskValue->getType()), Mask,
                                       "vls.mask");
  }
  if (!HasFalse)
    return nullptr;
  const size_t Used = size_t(find(Flags, false) - Flags.begin());
  const bool Prefix = std::find(Flags.begin() + Used, Flags.end(), true) == Flags.end();
  if (Prefix && Used != 0)
    PrefixLength = unsigned(Used);
  SmallVector<Constant *, 64> Bits;
  for (bool Flag : Flags)
    Bits.push_back(Builder.getInt1(Flag));
  return ConstantVector::get(Bits);
}

/// Copies the group's recorded metadata (the kinds the grouping transform
/// merged from its members) onto its wide access.
static void attachVLSMetadata(Instruction *To, const VPVLSLoadStoreBase &From) {
  for (const auto &[Kind, Node] : From.getAllMetadata())
    if (Node)
      To->setMetadata(Kind, Node);
}

/// `Count` lanes of the vector `V` from lane `First` on.
static Value *takeLanes(IRBuilderBase &B, Value *V, unsigned First, unsigned Count,
                        const Twine &Name) {
  if (First == 0 && cast<FixedVectorType>(V->getType())->getNumElements() == Count)
    return V;
  return B.CreateShuffleVector(V, createSequentialMask(First, Count, 0), Name);
}

/// The vector `V` widened to `Lanes` lanes when it has fewer, the new ones
/// `Pad` (undefined when null).
static Value *padLanes(IRBuilderBase &B, Value *V, unsigned Lanes, Value *Pad,
                       const Twine &Name) {
  const unsigned Count = cast<FixedVectorType>(V->getType())->getNumElements();
  if (Count >= Lanes)
    return V;
  SmallVector<int, 32> Mask;
  for (unsigned K = 0; K < Lanes; ++K)
    Mask.push_back(K < Count ? int(K) : Pad ? int(Count) : -1);
  Value *Second = Pad ? B.CreateVectorSplat(Count, Pad) : PoisonValue::get(V->getType());
  return B.CreateShuffleVector(V, Second, Mask, Name);
}

/// The first `Length` elements of `V`.
static Value *leadingElements(IRBuilderBase &B, Value *V, unsigned Length) {
  return takeLanes(B, V, 0, Length, "vls.part");
}

/// `V` widened to `Length` elements, the new ones poison.
static Value *widenTo(IRBuilderBase &B, Value *V, unsigned Length) {
  return padLanes(B, V, Length, nullptr, "");
}

void CodeGenLLVM::vectorizeVLSLoad(VPVLSLoad *I) {
  auto *GroupTy = cast<FixedVectorType>(I->getType());
  const VPVLSLoadStoreBase::GroupGeometry &G = I->getGeometry();
  const Align Alignment(uint64_t(1) << G.AlignLog2);
  Value *Ptr = getScalarValue(I->getOperand(0), 0);
  unsigned Prefix = 0;
  Value *Mask =
      getVLSLoadStoreMask(GroupTy, G.GroupSize, G.DistanceMagnitude, G.LaneMask, Prefix);
  Instruction *Load;
  if (Prefix)
    // Only the leading elements are used: a plain load of those reads
    // exactly what the constant mask would.
    Load = Builder.CreateAlignedLoad(FixedVectorType::get(GroupTy->getElementType(), Prefix),
                                     Ptr, Alignment, "vls.load");
  else if (Mask)
    Load = Builder.CreateMaskedLoad(GroupTy, Ptr, Alignment, Mask, nullptr, "vls.load");
  else
    Load = Builder.CreateAlignedLoad(GroupTy, Ptr, Alignment, "vls.load");
  attachVLSMetadata(Load, *I);
  setScalar(I, 0, Prefix ? widenTo(Builder, Load, GroupTy->getNumElements()) : Load);
}

void CodeGenLLVM::vectorizeVLSStore(VPVLSStore *I) {
  Value *Group = getScalarValue(I->getOperand(0), 0);
  auto *GroupTy = cast<FixedVectorType>(Group->getType());
  const VPVLSLoadStoreBase::GroupGeometry &G = I->getGeometry();
  const Align Alignment(uint64_t(1) << G.AlignLog2);
  Value *Ptr = getScalarValue(I->getOperand(1), 0);
  unsigned Prefix = 0;
  Value *Mask =
      getVLSLoadStoreMask(GroupTy, G.GroupSize, G.DistanceMagnitude, G.LaneMask, Prefix);
  Instruction *Store;
  if (Prefix)
    Store = Builder.CreateAlignedStore(leadingElements(Builder, Group, Prefix), Ptr, Alignment);
  else if (Mask)
    Store = Builder.CreateMaskedStore(Group, Ptr, Alignment, Mask);
  else
    Store = Builder.CreateAlignedStore(Group, Ptr, Alignment);
  attachVLSMetadata(Store, *I);
}

void CodeGenLLVM::vectorizeVLSExtract(VPVLSExtract *I) {
  Value *Group = getScalarValue(I->getOperand(0), 0);
  const unsigned PerValue = std::max(1u, I->getNumGroupEltsPerValue().first);
  const unsigned Stride = I->getDistanceMagnitude();
  SmallVector<int, 64> Mask;
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    for (unsigned E = 0; E < PerValue; ++E)
      Mask.push_back(int(I->getOffset() + Lane * Stride + E));
  VPWidenMap[I] = Builder.CreateShuffleVector(Group, Mask, I->getName());
}

void CodeGenLLVM::vectorizeVLSInsert(VPVLSInsert *I) {
  Value *Group = getScalarValue(I->getOperand(0), 0);
  const unsigned Length = cast<FixedVectorType>(Group->getType())->getNumElements();
  const unsigned PerValue = std::max(1u, I->getNumGroupEltsPerValue().first);
  const unsigned Stride = I->getDistanceMagnitude();
  Value *Member = widenTo(Builder, getVectorValue(I->getOperand(1)), Length);
  SmallVector<int, 64> Mask = createSequentialMask(0, Length, 0);
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    for (unsigned E = 0; E < PerValue; ++E)
      Mask[I->getOffset() + Lane * Stride + E] = int(Length + Lane * PerValue + E);
  setScalar(I, 0, Builder.CreateShuffleVector(Group, Member, Mask, I->getName()));
}

// --- Calls ------------------------------------------------------------------

void CodeGenLLVM::vectorizeCall(VPCallInstruction *I) {
  if (I->isLifetimeStartOrEndIntrinsic() &&
      getVPValuePrivateMemoryPtr(I->getArgOperand(0), false)) {
    VPLoopInfo *VPLI = Plan->getVPLoopInfo();
    VPLoop *L = VPLI ? VPLI->getLoopFor(I->getParent()) : nullptr;
    if (!L || L->getLoopPreheader() == I->getParent() ||
        L->getUniqueExitBlock() == I->getParent())
      vectorizeLifetimeStartEndIntrinsic(I);
    return;
  }
  switch (I->getVectorizationScenario()) {
  case VPCallInstruction::TrivialVectorIntrinsic:
    vectorizeTrivialIntrinsic(I);
    return;
  case VPCallInstruction::Serialization:
    serializeWithPredication(I);
    return;
  case VPCallInstruction::DoNotWiden:
    if (MaskValue)
      serializePredicatedUniformInstruction(I);
    else
      serializeInstruction(I);
    return;
  case VPCallInstruction::VectorVariant:
    if (I->isZemyxIndirectCall())
      IndirectCallCodeGenerator(*this).vectorize(I);
    else if (!foldUniformSubGroupCall(I))
      vectorizeVectorVariantCall(I);
    return;
  case VPCallInstruction::LibraryFunc:
    vectorizeLibraryCall(I);
    return;
  case VPCallInstruction::UnmaskedVectorVariant:
    vectorizeUnmaskedVariantCall(I);
    return;
  default:
    // The pre-flight walk refuses calls of any other decision.
    failInstruction(I, "call reached the code generator without a lowering");
  }
}

/// Whether the mangled built-in `ScalarName` computes a half, float or
/// double lane with one exact or correctly rounded operation (an IEEE fused
/// multiply-add, square root, rounding, sign or comparison), in its scalar
/// and vector forms alike: its vector variant gives the scalar function's
/// bits on every lane. The half forms compute each lane in float and round
/// it once to half by the same steps at every width (mad: the float fused
/// multiply-add, which the half product fits exactly; fma: the correctly
/// rounded result, whichever of its float and double roads a lane takes).
static bool isLaneExactBuiltin(StringRef ScalarName, Type *ResultTy) {
  if (!ResultTy->isHalfTy() && !ResultTy->isFloatTy() && !ResultTy->isDoubleTy())
    return false;
  StringRef Rest = ScalarName;
  unsigned Length = 0;
  if (!Rest.consume_front("_Z") || Rest.consumeInteger(10, Length) || Length > Rest.size())
    return false;
  static const StringLiteral Exact[] = {"ceil", "copysign", "fabs", "fdim",  "floor",
                                        "fma",  "fmax",     "fmin", "mad",   "rint",
                                        "round", "sqrt",    "trunc"};
  return is_contained(Exact, Rest.take_front(Length));
}

/// Whether `ScalarName` is a 2D image read without a sampler or a 2D image
/// write whose vector variant takes the image as one uniform argument and
/// the lanes' coordinates and colours one after the other. Its variant
/// reaches only that image, at coordinates clamped to it, runs the same
/// format callbacks as the scalar built-in (so its floats are the scalar
/// ones), and a write stores nothing at a coordinate outside the image.
static bool isImageLanesBuiltin(StringRef ScalarName, const VFInfo &Variant) {
  return (ScalarName.starts_with("_Z11read_imagef14ocl_image2d_") ||
          ScalarName.starts_with("_Z12write_imagef14ocl_image2d_")) &&
         !Variant.Shape.Parameters.empty() &&
         Variant.Shape.Parameters[0].ParamKind == VFParamKind::OMP_Uniform;
}

/// Whether `ScalarName` is OpenCL C's `sub_group_ballot_bit_extract`, the
/// one sub-group built-in whose result reads no other lane: bit `index` of
/// the lane's own ballot.
static bool isBallotBitExtract(StringRef ScalarName) {
  return ScalarName == "_Z28sub_group_ballot_bit_extractDv4_jj";
}

/// The type of the mask argument a masked variant takes at `VF` lanes: the
/// call's characteristic type widened as the cloner widens a variant's mask.
static Type *getVariantMaskType(const VPCallInstruction &Call, const VFInfo &Variant,
                                unsigned VF) {
  Type *Characteristic = CallVecDecisions::calcCharacteristicType(Call, Variant);
  if (!Characteristic->isIntegerTy() && !Characteristic->isFloatingPointTy())
    return nullptr;
  return vpo::widenTypeForVariant(Characteristic, VF);
}

/// Whether the library's variant of `Name` takes the lanes its mask sets
/// as the whole sub-group (the prefix of lanes of a partial one): the lane
/// masks and the ballot's counts, scans and searches. Their results are
/// computed for every lane, so the mask they need is the sub-group's, not
/// the lanes a condition leaves on.
static bool takesSubGroupAsMask(StringRef Name) {
  return Name.contains("sub_group_ballot_") ||
         (CompilationUtils::isSubGroupLaneMaskOrElect(Name) && Name.ends_with("_maskv"));
}

/// The lanes of the sub-group in `F`, a vector kernel's clone: its mask
/// argument in the masked clone, else null (every lane). A helper's clone
/// does not know them: its lanes stand for them, which changes no bit but
/// those of the ge and gt masks above a partial sub-group.
static Argument *getSubGroupMaskArgument(Function &F, unsigned VF) {
  // The masked clone is the one with an argument more than its scalar
  // kernel: a kernel argument of the unmasked clone may be a vector named
  // "mask" too.
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI Metadata(&F);
  if (!Metadata.ScalarKernel.hasValue())
    return nullptr;
  const Function *Scalar = Metadata.ScalarKernel.get();
  if (!Scalar || F.arg_size() != Scalar->arg_size() + 1)
    return nullptr;
  Argument *Last = F.getArg(F.arg_size() - 1);
  auto *VT = dyn_cast<FixedVectorType>(Last->getType());
  if (!VT || VT->getNumElements() != VF || !VT->getElementType()->isIntegerTy())
    return nullptr;
  return Last;
}

/// The vector variant `Call` takes at `VF` and the type of its function,
/// when the generator can call it: a variant of exactly `VF` lanes whose
/// parameters are vectors or uniform scalars of the call's scalar
/// arguments, followed by the mask when the variant is masked. An unmasked
/// variant runs on every lane, the lanes a predicated block leaves off
/// included, so its function must neither touch memory nor trap (the
/// library's math and integer division helpers), unless it is the clone of
/// a function defined here, called in a block every lane runs. A masked
/// variant runs only the lanes its mask sets, which is what a sub-group
/// collective needs: one call for the lanes that reach it. A convergent
/// function is taken: the variant is one call for all the lanes, as
/// convergence asks.
/// A pointer argument is taken only when it is a lane's private copy of a
/// by-value argument, and then the function may touch the memory of its
/// arguments: each lane's own copy.
static FunctionType *getCallableVariantType(const VPCallInstruction &Call, unsigned VF) {
  const VPCallInstruction::CallVecProperties &Props = Call.getVecProperties();
  Function *Callee = Call.getCalledFunction();
  if (!Props.MatchedVecVariant || Props.VecFnVF != VF || !Callee)
    return nullptr;
  const VFInfo &Variant = *Props.MatchedVecVariant;
  const unsigned NumArgs = Call.getNumArgOperands();
  const bool Masked = Variant.isMasked();
  if (Variant.Shape.VF.isScalable() || Variant.Shape.VF.getFixedValue() != VF ||
      Variant.Shape.Parameters.size() != NumArgs + (Masked ? 1 : 0))
    return nullptr;
  // The mask follows the call's own arguments.
  if (Masked && Variant.getParamIndexForOptionalMask() != std::optional<unsigned>(NumArgs))
    return nullptr;
  StringRef Name = Variant.VectorName;
  // The vector-math library's entries take the tier's calling convention.
  if (Name.empty() || Name.starts_with("__kvlm_") || Name.starts_with("__ocl_kvlm_"))
    return nullptr;
  const StringRef CalleeName = Callee->getName();
  // A sub-group collective's masked variant is the very function the
  // emulated sub-groups call for the same lanes: its floating-point result
  // is the one the kernel computes without the vectoriser.
  const bool SubGroupCollective = Masked && (CompilationUtils::isSubGroupBuiltin(CalleeName) ||
                                             CompilationUtils::isSubGroupBroadcastFirst(CalleeName) ||
                                             CompilationUtils::isSubGroupLaneMaskOrElect(CalleeName));
  const bool ImageLanes = isImageLanesBuiltin(CalleeName, Variant);
  // The ballot's bit extract reads each lane's own ballot alone: its
  // unmasked variant takes the lanes' ballots one after the other, as the
  // masked one does.
  const bool BitExtractLanes = !Masked && isBallotBitExtract(CalleeName);
  bool CopiesOnly = false;
  for (unsigned K = ImageLanes ? 1 : 0, E = Call.getNumArgOperands(); K < E; ++K)
    if (Call.getArgOperand(K)->getType()->isPointerTy()) {
      // The block reads and writes of a sub-group take each lane's
      // address; they touch only the memory their active lanes name.
      if (SubGroupCollective &&
          (CompilationUtils::isZemyxSubGroupBlockReadWrite(CalleeName, "sub_group_block_read") ||
           CompilationUtils::isZemyxSubGroupBlockReadWrite(CalleeName, "sub_group_block_write")))
        continue;
      if (!isa<VPAllocatePrivate>(Call.getArgOperand(K)))
        return nullptr;
      CopiesOnly = true;
    }
  // A variant of a function defined here is the cloner's copy of its body:
  // where every lane runs the call, it does what the scalar calls would.
  // The library's variants of declarations keep the rule.
  const bool EveryLaneRuns = Call.getParent() && !Call.getParent()->getPredicate();
  const bool OnlyActiveLanes =
      Masked || ((!Callee->isDeclaration() || ImageLanes) && EveryLaneRuns);
  bool MemoryOK = OnlyActiveLanes || Callee->doesNotAccessMemory() ||
                  (CopiesOnly && Callee->onlyAccessesArgMemory());
  if (!MemoryOK || !Callee->doesNotThrow() || (!OnlyActiveLanes && !Callee->willReturn()))
    return nullptr;
  // Vector-typed arguments and results (a ballot's uint4, a float4
  // broadcast) take VF times their elements, lane by lane, as the library's
  // variants of the sub-group collectives do. So does the cloner's variant
  // of a function defined here: its buffers hold lane L's vector at
  // elements N*L to N*L+N-1.
  Type *RetTy = Call.getType();
  Type *RetElt = RetTy->getScalarType();
  const bool LaneVectors = SubGroupCollective || ImageLanes || BitExtractLanes;
  const Function *VariantFn = Callee->getParent()->getFunction(Name);
  const bool ClonedVariant =
      !Callee->isDeclaration() && VariantFn && !VariantFn->isDeclaration();
  const bool VectorLanes = LaneVectors || ClonedVariant;
  if (RetTy->isVectorTy() && (!isLaneValueType(RetTy) || !VectorLanes))
    return nullptr;
  if (!RetTy->isVoidTy() && !RetElt->isIntegerTy() &&
      !(RetElt->isFloatingPointTy() && (VectorVariantFloatCalls ||
                                        isLaneExactBuiltin(CalleeName, RetTy) || LaneVectors)))
    return nullptr;
  SmallVector<Type *, 4> Params;
  for (unsigned K = 0; K < NumArgs; ++K) {
    Type *T = Call.getArgOperand(K)->getType();
    if (T->isVectorTy() && (!isLaneValueType(T) || !VectorLanes))
      return nullptr;
    Type *Elt = T->getScalarType();
    if (!Elt->isIntegerTy() && !Elt->isFloatingPointTy() &&
        !(T->isPointerTy() && Variant.Shape.Parameters[K].ParamKind == VFParamKind::Vector) &&
        !(ImageLanes && K == 0))
      return nullptr;
    switch (Variant.Shape.Parameters[K].ParamKind) {
    case VFParamKind::Vector:
      // Booleans travel as bytes, as the cloner's variants take them.
      Params.push_back(vpo::widenTypeForVariant(T, VF));
      break;
    case VFParamKind::OMP_Uniform:
      Params.push_back(T);
      break;
    default:
      return nullptr;
    }
  }
  if (Masked) {
    Type *MaskTy = getVariantMaskType(Call, Variant, VF);
    if (!MaskTy)
      return nullptr;
    Params.push_back(MaskTy);
  }
  auto *FTy = FunctionType::get(RetTy->isVoidTy() ? RetTy : vpo::widenTypeForVariant(RetTy, VF),
                                Params, /*isVarArg=*/false);
  // A declaration already in the module must agree.
  if (Function *Existing = Callee->getParent()->getFunction(Name))
    if (Existing->getFunctionType() != FTy)
      return nullptr;
  return FTy;
}

/// Whether argument `ArgIdx` of `Name` is the condition of one of OpenCL
/// C's scalar `select` overloads, which select where it is not 0: their
/// vector overloads select where a lane's sign bit is set.
static bool isOpenCLSelectMask(StringRef Name, unsigned ArgIdx) {
  static const StringLiteral ScalarSelects[] = {
      "_Z6selectccc", "_Z6selectcch", "_Z6selecthhc", "_Z6selecthhh", "_Z6selectsss",
      "_Z6selectsst", "_Z6selecttts", "_Z6selectttt", "_Z6selectiii", "_Z6selectiij",
      "_Z6selectjji", "_Z6selectjjj", "_Z6selectlll", "_Z6selectllm", "_Z6selectmml",
      "_Z6selectmmm", "_Z6selectffi", "_Z6selectffj", "_Z6selectddl", "_Z6selectddm"};
  return ArgIdx == 2 && is_contained(ScalarSelects, Name);
}

Value *CodeGenLLVM::getOpenCLSelectVectorMask(VPValue *Cond) {
  Type *WideTy = getWidenedType(Cond->getType(), VF);
  // A condition extended from a boolean: its lanes' booleans, sign-extended.
  if (auto *Cast = dyn_cast<VPInstruction>(Cond))
    if (Cast->getOperand(0)->getType()->isIntegerTy(1)) {
      if (Cast->getOpcode() == Instruction::SExt)
        return getVectorValue(Cond);
      if (Cast->getOpcode() == Instruction::ZExt)
        return Builder.CreateSExt(getVectorValue(Cast->getOperand(0)), WideTy, "select.mask");
    }
  Value *Wide = getVectorValue(Cond);
  return Builder.CreateSExt(
      Builder.CreateICmpNE(Wide, Constant::getNullValue(Wide->getType()), "select.cond"), WideTy,
      "select.mask");
}

namespace {
/// What a sub-group collective of the library computes from a value that is
/// the same in every lane, in the terms of its masked variant (the active
/// lanes are those its mask sets; an inactive lane's result is read by no
/// one): a reduce, an inclusive or exclusive scan of an integer by add,
/// min, max, and or or, or a broadcast or one-source shuffle, which copy
/// the value whatever lane they read.
struct UniformSubGroupFold {
  enum KindTy { None, Reduce, InclusiveScan, ExclusiveScan, Copy } Kind = None;
  enum OpTy { Add, Min, Max, And, Or } Op = Add;
  bool Signed = false;
};
} // namespace

/// The fold of the sub-group built-in `Mangled` (any of the library's
/// spellings of one family), or kind None.
static UniformSubGroupFold getUniformSubGroupFold(StringRef Mangled) {
  UniformSubGroupFold Fold;
  StringRef Rest = Mangled;
  unsigned Length = 0;
  if (!Rest.consume_front("_Z") || Rest.consumeInteger(10, Length) || Length > Rest.size())
    return Fold;
  StringRef Name = Rest.take_front(Length), Params = Rest.drop_front(Length);
  // The two-source shuffles read a second value.
  if (Name == "zemyx_sub_group_shuffle_up" || Name == "zemyx_sub_group_shuffle_down")
    return Fold;
  Name.consume_front("zemyx_");
  if (!Name.consume_front("sub_group_"))
    return Fold;
  Name.consume_front("non_uniform_");
  static const StringLiteral Copies[] = {"broadcast",   "broadcast_first", "shuffle",
                                         "shuffle_xor", "shuffle_up",      "shuffle_down"};
  if (is_contained(Copies, Name)) {
    Fold.Kind = UniformSubGroupFold::Copy;
    return Fold;
  }
  UniformSubGroupFold::KindTy Kind;
  if (Name.consume_front("reduce_"))
    Kind = UniformSubGroupFold::Reduce;
  else if (Name.consume_front("scan_inclusive_"))
    Kind = UniformSubGroupFold::InclusiveScan;
  else if (Name.consume_front("scan_exclusive_"))
    Kind = UniformSubGroupFold::ExclusiveScan;
  else
    return Fold;
  Name.consume_front("bitwise_");
  if (Name == "add")
    Fold.Op = UniformSubGroupFold::Add;
  else if (Name == "min")
    Fold.Op = UniformSubGroupFold::Min;
  else if (Name == "max")
    Fold.Op = UniformSubGroupFold::Max;
  else if (Name == "and")
    Fold.Op = UniformSubGroupFold::And;
  else if (Name == "or")
    Fold.Op = UniformSubGroupFold::Or;
  else
    return Fold;
  // One integer parameter: floating-point folds go lane by lane in the
  // library, whose sums round at every step.
  if (Params.size() != 1 || !StringRef("cshtijlm").contains(Params[0]))
    return Fold;
  Fold.Signed = StringRef("csil").contains(Params[0]);
  Fold.Kind = Kind;
  return Fold;
}

/// The identity of the fold's operation in integer type `Ty`: what the
/// library's exclusive scan gives a lane with no active lane below it.
static Constant *getUniformFoldIdentity(const UniformSubGroupFold &Fold, IntegerType *Ty) {
  const unsigned Bits = Ty->getBitWidth();
  switch (Fold.Op) {
  case UniformSubGroupFold::Min:
    return ConstantInt::get(Ty, Fold.Signed ? APInt::getSignedMaxValue(Bits)
                                            : APInt::getAllOnes(Bits));
  case UniformSubGroupFold::Max:
    return ConstantInt::get(Ty, Fold.Signed ? APInt::getSignedMinValue(Bits) : APInt(Bits, 0));
  case UniformSubGroupFold::And:
    return ConstantInt::get(Ty, APInt::getAllOnes(Bits));
  default:
    return ConstantInt::get(Ty, 0);
  }
}

Value *CodeGenLLVM::getFirstActiveLaneValue(VPValue *V) {
  Value *Wide = getVectorValue(V);
  if (!MaskValue)
    return Builder.CreateExtractElement(Wide, Builder.getInt32(0), "first.lane");
  // The lowest set bit; with none, cttz gives VF, which the and takes to 0.
  IntegerType *BitsTy = Builder.getIntNTy(VF);
  Value *Bits = Builder.CreateBitCast(MaskValue, BitsTy, "first.lanes");
  Value *Lane = Builder.CreateBinaryIntrinsic(Intrinsic::cttz, Bits, Builder.getFalse());
  Lane = Builder.CreateAnd(Lane, ConstantInt::get(BitsTy, VF - 1));
  Lane = Builder.CreateZExtOrTrunc(Lane, Builder.getInt32Ty(), "first.active");
  return Builder.CreateExtractElement(Wide, Lane, "first.lane");
}

Value *CodeGenLLVM::getActiveLanesBelow(bool Inclusive, Type *Ty) {
  auto *VecTy = FixedVectorType::get(Ty, VF);
  if (!MaskValue) {
    SmallVector<Constant *, 64> Ranks;
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Ranks.push_back(ConstantInt::get(Ty, Lane + (Inclusive ? 1 : 0)));
    return ConstantVector::get(Ranks);
  }
  // Lane l counts the mask's bits below l (up to l when inclusive).
  IntegerType *BitsTy = Builder.getIntNTy(VF);
  Value *Bits = Builder.CreateBitCast(MaskValue, BitsTy, "sg.lanes");
  SmallVector<Constant *, 64> Below;
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    Below.push_back(ConstantInt::get(
        BitsTy, APInt::getLowBitsSet(VF, std::min(VF, Lane + (Inclusive ? 1 : 0)))));
  Value *Lanes = Builder.CreateAnd(Builder.CreateVectorSplat(VF, Bits), ConstantVector::get(Below),
                                   "sg.lanes.below");
  Value *Counts = Builder.CreateUnaryIntrinsic(Intrinsic::ctpop, Lanes);
  return Builder.CreateZExtOrTrunc(Counts, VecTy, "sg.rank");
}

bool CodeGenLLVM::foldUniformSubGroupCall(VPCallInstruction *I) {
  Function *Callee = I->getCalledFunction();
  const std::optional<VFInfo> &Variant = I->getVecProperties().MatchedVecVariant;
  if (!UniformSubGroupFolds || !Callee || !Callee->isDeclaration() || !Variant || !Variant->isMasked() ||
      I->getNumArgOperands() == 0 ||
      !(CompilationUtils::isSubGroupBuiltin(Callee->getName()) ||
        CompilationUtils::isSubGroupBroadcastFirst(Callee->getName())))
    return false;
  const UniformSubGroupFold Fold = getUniformSubGroupFold(Callee->getName());
  VPValue *Op = I->getArgOperand(0);
  Type *Ty = I->getType();
  if (Fold.Kind == UniformSubGroupFold::None || Op->getType() != Ty || isDivergent(Op) ||
      Ty->isIntOrIntVectorTy(1))
    return false;
  if (Fold.Kind == UniformSubGroupFold::Copy) {
    if (isDivergent(I))
      VPWidenMap[I] = getVectorValue(Op);
    else
      setScalar(I, 0, getScalarValue(Op, 0));
    return true;
  }
  auto *IntTy = dyn_cast<IntegerType>(Ty);
  if (!IntTy)
    return false;
  Value *S = getScalarValue(Op, 0);
  Value *Result = nullptr;
  if (Fold.Kind == UniformSubGroupFold::Reduce) {
    // Add: the value once per active lane, wrapping as the lanes' sum does.
    Result = S;
    if (Fold.Op == UniformSubGroupFold::Add) {
      Value *Count = ConstantInt::get(IntTy, VF);
      if (MaskValue) {
        Value *Bits = Builder.CreateBitCast(MaskValue, Builder.getIntNTy(VF), "sg.lanes");
        Count = Builder.CreateZExtOrTrunc(Builder.CreateUnaryIntrinsic(Intrinsic::ctpop, Bits),
                                          IntTy, "sg.count");
      }
      Result = Builder.CreateMul(S, Count, "sg.reduce");
    }
    if (isDivergent(I))
      VPWidenMap[I] = Builder.CreateVectorSplat(VF, Result);
    else
      setScalar(I, 0, Result);
    return true;
  }
  const bool Inclusive = Fold.Kind == UniformSubGroupFold::InclusiveScan;
  Value *Splat = getVectorValue(Op);
  if (Fold.Op == UniformSubGroupFold::Add) {
    // The value times the lane's rank among the active lanes.
    Result = Builder.CreateMul(Splat, getActiveLanesBelow(Inclusive, IntTy), "sg.scan");
  } else if (Inclusive) {
    Result = Splat;
  } else {
    // The identity where no active lane comes before.
    Value *First = Builder.CreateICmpEQ(getActiveLanesBelow(false, IntTy),
                                        Constant::getNullValue(FixedVectorType::get(IntTy, VF)));
    Constant *Identity =
        ConstantVector::getSplat(ElementCount::getFixed(VF), getUniformFoldIdentity(Fold, IntTy));
    Result = Builder.CreateSelect(First, Identity, Splat, "sg.scan");
  }
  VPWidenMap[I] = Result;
  return true;
}

CallInst *CodeGenLLVM::vectorizeVectorVariantCall(VPCallInstruction *I) {
  FunctionType *FTy = getCallableVariantType(*I, VF);
  assert(FTy && "the pre-flight walk admits only callable variants");
  const VFInfo &Variant = *I->getVecProperties().MatchedVecVariant;
  Function *Callee = I->getCalledFunction();
  Module *M = OrigHeader->getModule();
  FunctionCallee Decl = M->getOrInsertFunction(Variant.VectorName, FTy);
  if (auto *F = dyn_cast<Function>(Decl.getCallee()); F && F->empty()) {
    F->setMemoryEffects(Callee->getMemoryEffects());
    F->setDoesNotThrow();
    F->setWillReturn();
    F->setCallingConv(Callee->getCallingConv());
  }
  SmallVector<Value *, 4> Args;
  for (unsigned K = 0, E = I->getNumArgOperands(); K < E; ++K) {
    VPValue *Op = I->getArgOperand(K);
    // A broadcast's id, computed per lane, is the one of a lane that makes
    // the call.
    if (Variant.Shape.Parameters[K].ParamKind == VFParamKind::OMP_Uniform)
      Args.push_back(isDivergent(Op) ? getFirstActiveLaneValue(Op) : getScalarValue(Op, 0));
    else if (isOpenCLSelectMask(Callee->getName(), K))
      Args.push_back(getOpenCLSelectVectorMask(Op));
    else
      Args.push_back(getVectorValue(Op));
    // A vector of booleans goes as bytes of 0 and 1.
    Type *ParamTy = FTy->getParamType(K);
    if (Args.back()->getType() != ParamTy && Args.back()->getType()->isIntOrIntVectorTy(1))
      Args.back() = Builder.CreateZExt(Args.back(), ParamTy);
  }
  if (Variant.isMasked()) {
    // The lanes of the call's block, or all of them in a block every lane
    // runs.
    Value *Mask = MaskValue ? MaskValue
                            : ConstantInt::getTrue(getWidenedType(Builder.getInt1Ty(), VF));
    if (takesSubGroupAsMask(Callee->getName())) {
      Mask = ConstantInt::getTrue(getWidenedType(Builder.getInt1Ty(), VF));
      if (Argument *Lanes = getSubGroupMaskArgument(*OrigHeader->getParent(), VF))
        Mask = Builder.CreateICmpNE(Lanes, Constant::getNullValue(Lanes->getType()),
                                    "sub.group.lanes");
    }
    Type *Characteristic = CallVecDecisions::calcCharacteristicType(*I, Variant);
    Args.push_back(VectorizerUtils::createVectorMaskArg(Builder, Characteristic, Mask));
  }
  CallInst *C = Builder.CreateCall(Decl, Args);
  C->setCallingConv(Callee->getCallingConv());
  // The library takes its masks as 32-bit lanes: the mask's conversion
  // after vectorisation finds the calls that still need it by this mark.
  if (Variant.isMasked())
    if (const CallInst *Orig = I->getUnderlyingCallInst();
        Orig && Orig->hasFnAttr(KernelAttribute::HasVPlanMask))
      C->addFnAttr(Attribute::get(C->getContext(), KernelAttribute::HasVPlanMask));
  if (isa<FPMathOperator>(C))
    I->copyOperatorFlagsTo(C);
  if (C->getType()->isVoidTy())
    return C;
  // Boolean lanes come back as bytes: their low bits are the booleans.
  Value *Result = C;
  if (I->getType()->getScalarType()->isIntegerTy(1)) {
    const CallInst *Orig = I->getUnderlyingCallInst();
    C->setName(Orig && Orig->hasName() ? Orig->getName() : StringRef("call"));
    Result = Builder.CreateTrunc(C, getWidenedType(I->getType(), VF), C->getName() + ".trunc");
  }
  VPWidenMap[I] = Result;
  return C;
}

void CodeGenLLVM::vectorizeUnmaskedVariantCall(VPCallInstruction *I) {
  // The pre-flight walk admits such calls with a variant only.
  if (!I->getVecProperties().MatchedVecVariant) {
    failInstruction(I, "No matching vector variant for an unmasked call!");
    return;
  }
  if (!getCallableVariantType(*I, VF)) {
    serializeWithPredication(I);
    return;
  }
  // The test comes first: the branch around the call is placed before it.
  Value *Guard = MaskValue ? getMaskNotAllZero() : nullptr;
  CallInst *C = vectorizeVectorVariantCall(I);
  if (Guard)
    PredicatedInsts.push_back({C, Guard});
}

/// OpenCL C's full-profile bound in ulps of a scalar function of the
/// vector-math library ("sinf", "sincosf"), from the library's data file.
static std::optional<float> getOpenCLBound(StringRef Scalar) {
  static const StringMap<float> Bounds = [] {
    StringMap<float> Map;
#define ZEMYX_KVLM_VECTOR_FUNCTION(scalar, vector, lanes, masked, bits, prefix)
#define ZEMYX_KVLM_OPENCL_BOUND(scalar, ulps) Map[scalar] = ulps;
#include "KvlmVectorFunctions.inc"
#undef ZEMYX_KVLM_VECTOR_FUNCTION
#undef ZEMYX_KVLM_OPENCL_BOUND
    return Map;
  }();
  auto Found = Bounds.find(Scalar);
  if (Found == Bounds.end())
    return std::nullopt;
  return Found->second;
}

/// The function a library call names: its callee, also where a rewrite
/// gave the call a type of its own.
static const Function *getLibraryCallee(const VPCallInstruction &Call) {
  return dyn_cast_or_null<Function>(Call.getCallee()->getUnderlyingValue());
}

/// The library's name of `Callee`: OpenCL C's built-in sincos and the
/// sincos intrinsic stand for the C library's.
static StringRef getLibraryName(const Function &Callee) {
  StringRef Library = VPlanTransformLibraryCalls::getSincosLibraryName(Callee.getName());
  return Library.empty() ? Callee.getName() : Library;
}

/// The vector function a library call was decided for: the target
/// library's mapping of its callee, or a declared function of the call's
/// own vector-function ABI list.
struct LibraryFunction {
  StringRef Name;
  unsigned Lanes = 0;
  bool Masked = false;
  CallingConv::ID CC = CallingConv::C;
  /// The declaration a vector-function ABI mapping names; null for the
  /// target library's functions, which are declared here.
  const Function *Declared = nullptr;
};

/// The vector function `Call` was decided for, masked or not; none when
/// neither `TLI` nor the call's vector-function ABI list knows it.
static std::optional<LibraryFunction> findLibraryFunction(const VPCallInstruction &Call,
                                                          const TargetLibraryInfo *TLI) {
  const VPCallInstruction::CallVecProperties &Props = Call.getVecProperties();
  const Function *Callee = getLibraryCallee(Call);
  if (!Callee || !Props.VectorLibraryFn || Props.VecFnVF < 2)
    return std::nullopt;
  StringRef Name = getLibraryName(*Callee);
  if (TLI)
    for (bool Masked : {false, true})
      if (const VecDesc *D = TLI->getVectorMappingInfo(
              Name, ElementCount::getFixed(Props.VecFnVF), Masked);
          D && D->getVectorFnName() == *Props.VectorLibraryFn)
        return LibraryFunction{D->getVectorFnName(), Props.VecFnVF, D->isMasked(),
                               D->getCallingConv().value_or(CallingConv::C), nullptr};
  // A mapping of the call's list whose parameters are all vectors, the mask
  // last: the shape the decisions look such functions up by.
  const CallInst *CI = Call.getUnderlyingCallInst();
  if (!CI || !CI->hasFnAttr(VFABI::MappingsAttrName))
    return std::nullopt;
  for (const VFInfo &Info : VFDatabase::getMappings(*CI)) {
    if (Info.VectorName != *Props.VectorLibraryFn || Info.Shape.VF.isScalable() ||
        Info.Shape.VF.getFixedValue() != Props.VecFnVF)
      continue;
    const unsigned NumArgs = Call.getNumArgOperands();
    const bool Masked = Info.isMasked();
    if (Info.Shape.Parameters.size() != NumArgs + (Masked ? 1 : 0) ||
        (Masked && Info.getParamIndexForOptionalMask() != std::optional<unsigned>(NumArgs)))
      continue;
    if (!all_of(Info.Shape.Parameters, [](const VFParameter &P) {
          return P.ParamKind == VFParamKind::Vector || P.ParamKind == VFParamKind::GlobalPredicate;
        }))
      continue;
    const Function *F = CI->getModule()->getFunction(Info.VectorName);
    if (!F)
      continue;
    return LibraryFunction{F->getName(), Props.VecFnVF, Masked, F->getCallingConv(), F};
  }
  return std::nullopt;
}

/// The elements of each of `Call`'s arguments and of its result in one
/// lane: 1 when they are integer and floating-point scalars (a pair of
/// equal scalars for the result), N when they are all vectors of N integers
/// or floats; 0 for anything else.
static unsigned getLibraryCallElements(const VPCallInstruction &Call) {
  auto ElementsOf = [](const Type *T) -> unsigned {
    if (T->isIntegerTy() || T->isFloatingPointTy())
      return 1;
    const auto *VT = dyn_cast<FixedVectorType>(T);
    if (!VT || VT->getNumElements() < 2 || VT->getElementType()->isIntegerTy(1) ||
        !(VT->getElementType()->isIntegerTy() || VT->getElementType()->isFloatingPointTy()))
      return 0;
    return VT->getNumElements();
  };
  Type *RetTy = Call.getType();
  unsigned Elements = 1;
  if (!RetTy->isStructTy()) {
    Elements = ElementsOf(RetTy);
    if (Elements == 0)
      return 0;
  }
  for (unsigned K = 0, E = Call.getNumArgOperands(); K < E; ++K)
    if (ElementsOf(Call.getArgOperand(K)->getType()) != Elements)
      return 0;
  return Elements;
}

/// The type of the vector library function of `Call` when the generator
/// can call it at `VF`: a function of `Fn.Lanes` lanes whose arguments are
/// the widened scalar integers and floats of the call (and, for a masked
/// form, the lanes' mask: integers of the first argument's width for the
/// target library's functions, the declared mask type for a declared
/// function) and whose result is the widened result, a literal pair of
/// equal scalars member by member. `VF` may be a multiple of the
/// function's lanes (the call is made once per part of the lanes) or a
/// divisor of them (the lanes past `VF` are undefined, off in the mask,
/// and cut from the result).
static FunctionType *getCallableLibraryType(const VPCallInstruction &Call, unsigned VF,
                                            const TargetLibraryInfo *TLI,
                                            std::optional<LibraryFunction> *Found = nullptr) {
  std::optional<LibraryFunction> Fn = findLibraryFunction(Call, TLI);
  if (!Fn || Call.getNumArgOperands() == 0 || VF < 2)
    return nullptr;
  const unsigned Lanes = Fn->Lanes;
  if (Lanes < VF ? VF % Lanes != 0 : Lanes % VF != 0)
    return nullptr;
  // A declared function may take and give vectors of one length per lane
  // (the library's wider overload of a built-in on vectors), unmasked.
  const unsigned Elements = getLibraryCallElements(Call);
  if (Elements == 0 || (Elements > 1 && (!Fn->Declared || Fn->Masked)))
    return nullptr;
  SmallVector<Type *, 4> Params;
  for (unsigned K = 0, E = Call.getNumArgOperands(); K < E; ++K)
    Params.push_back(getWidenedType(Call.getArgOperand(K)->getType(), Lanes));
  if (Fn->Masked) {
    Type *MaskTy = nullptr;
    if (!Fn->Declared) {
      MaskTy = FixedVectorType::get(
          IntegerType::get(Call.getType()->getContext(),
                           Call.getArgOperand(0)->getType()->getScalarSizeInBits()),
          Lanes);
    } else {
      FunctionType *Declared = Fn->Declared->getFunctionType();
      auto *VT = Declared->getNumParams() == Params.size() + 1
                     ? dyn_cast<FixedVectorType>(Declared->getParamType(Params.size()))
                     : nullptr;
      if (!VT || VT->getNumElements() != Lanes || !VT->getElementType()->isIntegerTy())
        return nullptr;
      MaskTy = VT;
    }
    Params.push_back(MaskTy);
  }
  Type *RetTy = Call.getType();
  if (auto *ST = dyn_cast<StructType>(RetTy)) {
    if (!ST->isLiteral() || ST->getNumElements() != 2 ||
        ST->getElementType(0) != ST->getElementType(1) ||
        !ST->getElementType(0)->isFloatingPointTy())
      return nullptr;
    Type *Member = getWidenedType(ST->getElementType(0), Lanes);
    RetTy = StructType::get(Member, Member);
  } else if (RetTy->isIntOrIntVectorTy() || RetTy->isFPOrFPVectorTy()) {
    RetTy = getWidenedType(RetTy, Lanes);
  } else {
    return nullptr;
  }
  auto *FTy = FunctionType::get(RetTy, Params, /*isVarArg=*/false);
  // A declaration already in the module must agree.
  const Module *M = Call.getParent() ? Call.getParent()->getParent()->getModule() : nullptr;
  if (Fn->Declared)
    M = Fn->Declared->getParent();
  if (const Function *Existing = M ? M->getFunction(Fn->Name) : nullptr)
    if (Existing->getFunctionType() != FTy)
      return nullptr;
  if (Found)
    *Found = Fn;
  return FTy;
}


void CodeGenLLVM::vectorizeLibraryCall(VPCallInstruction *I) {
  std::optional<LibraryFunction> Fn;
  FunctionType *FTy = getCallableLibraryType(*I, VF, TLI, &Fn);
  assert(FTy && Fn && "the pre-flight walk admits only callable library functions");
  const unsigned Lanes = Fn->Lanes;
  // A function narrower than VF runs once per part of the lanes; a wider
  // one runs once, on the lanes padded to its width. A lane of vectors
  // takes that many elements of each widened value.
  const unsigned Parts = Lanes < VF ? VF / Lanes : 1;
  const unsigned PartLanes = std::min(Lanes, VF);
  const unsigned Elements = getLibraryCallElements(*I);
  Module *M = OrigHeader->getModule();
  FunctionCallee Decl = M->getOrInsertFunction(Fn->Name, FTy);
  if (auto *F = dyn_cast<Function>(Decl.getCallee()); F && F->empty() && !Fn->Declared) {
    F->setCallingConv(Fn->CC);
    F->setDoesNotAccessMemory();
    F->setDoesNotThrow();
    F->setWillReturn();
  }
  SmallVector<Value *, 4> Wide;
  for (unsigned K = 0, E = I->getNumArgOperands(); K < E; ++K)
    Wide.push_back(getVectorValue(I->getArgOperand(K)));
  Value *Mask = nullptr;
  if (Fn->Masked) {
    // Off lanes compute on a value the function takes; an unmasked call
    // made with a masked form runs every lane. Lanes past VF are off.
    Mask = MaskValue ? MaskValue : Builder.getAllOnesMask(ElementCount::getFixed(VF));
    Mask = padLanes(Builder, Mask, Lanes, Builder.getFalse(), "extended.mask");
  }
  std::optional<float> Bound = getOpenCLBound(getLibraryName(*getLibraryCallee(*I)));
  SmallVector<Value *, 4> Results;
  for (unsigned P = 0; P < Parts; ++P) {
    SmallVector<Value *, 4> Args;
    for (Value *W : Wide) {
      const StringRef Base = W->hasName() ? W->getName() : StringRef("arg");
      Value *Part = takeLanes(Builder, W, P * PartLanes * Elements, PartLanes * Elements,
                              Base + ".part");
      Args.push_back(padLanes(Builder, Part, Lanes * Elements, nullptr, "extended." + Base));
    }
    if (Mask) {
      Value *Part = takeLanes(Builder, Mask, P * Lanes, Lanes, "mask.part");
      Type *MaskTy = FTy->getParamType(FTy->getNumParams() - 1);
      Args.push_back(MaskTy == Part->getType() ? Part : Builder.CreateSExt(Part, MaskTy));
    }
    CallInst *C = Builder.CreateCall(Decl, Args);
    C->setCallingConv(Fn->CC);
    if (isa<FPMathOperator>(C))
      I->copyOperatorFlagsTo(C);
    // The accuracy OpenCL asks of the scalar function: without it the
    // vector-math mapping looks for a more accurate entry than the library
    // has, and splits the call into scalar ones.
    if (Bound) {
      std::string Text;
      raw_string_ostream(Text) << format("%g", *Bound);
      C->addFnAttr(Attribute::get(C->getContext(), "zor-max-error", Text));
      C->addFnAttr(Attribute::get(C->getContext(), "zor-use-kvlm", "true"));
    }
    Results.push_back(C);
  }
  // The parts' results side by side, or the first VF lanes of a wider
  // call's; a pair member by member.
  auto Combine = [&](ArrayRef<Value *> Pieces) -> Value * {
    Value *V = Pieces.size() == 1 ? Pieces[0] : concatenateVectors(Builder, Pieces);
    if (Pieces.size() > 1)
      V->setName("combined");
    return takeLanes(Builder, V, 0, VF * Elements, "cut.result");
  };
  Value *Result = nullptr;
  auto *ST = dyn_cast<StructType>(I->getType());
  if (!ST) {
    Result = Combine(Results);
  } else if (Parts == 1 && Lanes == VF) {
    Result = Results.back();
  } else {
    Type *Member = getWidenedType(ST->getElementType(0), VF);
    Result = PoisonValue::get(StructType::get(Member, Member));
    for (unsigned K = 0; K < 2; ++K) {
      SmallVector<Value *, 4> Pieces;
      for (Value *R : Results)
        Pieces.push_back(Builder.CreateExtractValue(R, K, "extract.result"));
      Result = Builder.CreateInsertValue(Result, Combine(Pieces), K, "insert.result");
    }
  }
  VPWidenMap[I] = Result;
}

void CodeGenLLVM::vectorizeTrivialIntrinsic(VPCallInstruction *I) {
  auto ID = static_cast<Intrinsic::ID>(I->getVecProperties().VectorIntrinsic);
  SmallVector<Value *, 4> Args;
  SmallVector<Type *, 4> Overloads;
  for (unsigned K = 0, E = I->getNumArgOperands(); K < E; ++K) {
    VPValue *Op = I->getArgOperand(K);
    Value *A = isVectorIntrinsicWithScalarOpAtArg(ID, K, TTI) ? getScalarValue(Op, 0)
                                                               : getVectorValue(Op);
    if (isVectorIntrinsicWithOverloadTypeAtArg(ID, int(K), TTI))
      Overloads.push_back(A->getType());
    Args.push_back(A);
  }
  Type *RetTy = getWidenedType(I->getType(), VF);
  if (isVectorIntrinsicWithOverloadTypeAtArg(ID, -1, TTI))
    Overloads.insert(Overloads.begin(), RetTy);
  Function *Decl = Intrinsic::getOrInsertDeclaration(OrigHeader->getModule(), ID, Overloads);
  CallInst *C = Builder.CreateCall(Decl, Args);
  if (isa<FPMathOperator>(C))
    I->copyOperatorFlagsTo(C);
  VPWidenMap[I] = C;
}

void CodeGenLLVM::vectorizeLifetimeStartEndIntrinsic(VPCallInstruction *I) {
  VPAllocatePrivate *P = getVPValuePrivateMemoryPtr(I->getArgOperand(0), false);
  Value *Wide = P ? PrivateWidenMap.lookup(P) : nullptr;
  auto *A = Wide ? dyn_cast<AllocaInst>(Wide->stripPointerCasts()) : nullptr;
  if (!A) {
    // Per-lane allocations: one marker on each lane's alloca, which the
    // marker must name itself.
    auto It = P ? LaneAllocas.find(P) : LaneAllocas.end();
    if (It == LaneAllocas.end()) {
      serializeWithPredication(I);
      return;
    }
    for (AllocaInst *Lane : It->second) {
      if (I->getIntrinsicID() == Intrinsic::lifetime_start)
        Builder.CreateLifetimeStart(Lane);
      else
        Builder.CreateLifetimeEnd(Lane);
    }
    return;
  }
  // One marker on the wide allocation, which must be the alloca itself.
  Intrinsic::ID ID = I->getIntrinsicID();
  CallInst *C = ID == Intrinsic::lifetime_start ? Builder.CreateLifetimeStart(A)
                                                : Builder.CreateLifetimeEnd(A);
  setScalar(I, 0, C);
}

// --- Inductions -------------------------------------------------------------

static bool isMulOrDiv(unsigned Op) {
  return Op == Instruction::Mul || Op == Instruction::FMul || Op == Instruction::UDiv ||
         Op == Instruction::SDiv || Op == Instruction::FDiv;
}

void CodeGenLLVM::vectorizeInductionInit(VPInductionInit *I) {
  Value *S = getScalarValue(I->getOperand(0), 0);
  Value *St = getScalarValue(I->getOperand(1), 0);
  unsigned Op = I->getBinOpcode();
  Type *Ty = I->getType();
  bool FP = Ty->isFloatingPointTy();
  Value *B = Builder.CreateVectorSplat(VF, S, "ind.start.bcast");
  Value *R;
  if (Op == Instruction::UDiv || Op == Instruction::SDiv) {
    // Lane k divides lane k-1 by the step: no power of the step is formed,
    // so none can wrap to a zero divisor.
    Value *Vec = PoisonValue::get(FixedVectorType::get(Ty, VF));
    Value *Lane = S;
    for (unsigned K = 0; K < VF; ++K) {
      if (K)
        Lane = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Op), Lane, St);
      Vec = Builder.CreateInsertElement(Vec, Lane, Builder.getInt64(K));
    }
    R = Vec;
  } else {
    Value *F;
    if (isMulOrDiv(Op)) {
      Value *P = FP ? ConstantFP::get(Ty, 1.0) : ConstantInt::get(St->getType(), 1);
      Value *Vec = Builder.CreateVectorSplat(VF, PoisonValue::get(P->getType()), "ind.step.vec");
      for (unsigned K = 0; K < VF; ++K) {
        Vec = Builder.CreateInsertElement(Vec, P, Builder.getInt64(K));
        if (K + 1 < VF) {
          P = FP ? Builder.CreateFMul(P, St) : Builder.CreateMul(P, St);
          if (auto *PI = dyn_cast<Instruction>(P); PI && FP)
            PI->setFastMathFlags(I->getFastMathFlags());
        }
      }
      F = Vec;
    } else {
      SmallVector<Constant *, 16> C;
      Type *CTy = FP ? Ty : St->getType();
      for (unsigned K = 0; K < VF; ++K)
        C.push_back(FP ? ConstantFP::get(CTy, double(K))
                       : ConstantInt::get(CTy, K, /*IsSigned=*/true));
      Value *StepVec = getVectorValue(I->getOperand(1));
      F = FP ? Builder.CreateFMul(StepVec, ConstantVector::get(C))
             : Builder.CreateMul(StepVec, ConstantVector::get(C));
      if (auto *FI = dyn_cast<Instruction>(F); FI && FP)
        FI->setFastMathFlags(I->getFastMathFlags());
    }
    if (Ty->isPointerTy() || Op == Instruction::GetElementPtr) {
      R = Builder.CreateInBoundsGEP(Builder.getInt8Ty(), B, F, "vector_gep");
    } else {
      R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Op), B, F);
      if (auto *RI = dyn_cast<Instruction>(R); RI && FP)
        RI->setFastMathFlags(I->getFastMathFlags());
    }
  }
  VPWidenMap[I] = R;
  setScalar(I, 0, S);
}

Value *CodeGenLLVM::generateMulVFForInductionInitStep(VPInductionInitStep *I) {
  Value *St = getScalarValue(I->getOperand(0), 0);
  unsigned Op = I->getBinOpcode();
  bool FP = St->getType()->isFloatingPointTy();
  if (!isMulOrDiv(Op)) {
    Value *R = FP ? Builder.CreateFMul(St, ConstantFP::get(St->getType(), double(VF)))
                  : Builder.CreateMul(St, ConstantInt::get(St->getType(), VF, true));
    if (auto *RI = dyn_cast<Instruction>(R); RI && FP)
      RI->setFastMathFlags(I->getFastMathFlags());
    return R;
  }
  if (Op == Instruction::UDiv || Op == Instruction::SDiv) {
    // St^VF wrapped would divide by a wrong factor, or by 0: the power is
    // 0 once a squaring overflows, as every quotient by the true power is.
    const Intrinsic::ID Mul =
        Op == Instruction::UDiv ? Intrinsic::umul_with_overflow : Intrinsic::smul_with_overflow;
    Value *R = St;
    Value *Wrapped = Builder.getFalse();
    for (unsigned Reached = 1; Reached < VF; Reached *= 2) {
      Value *Product = Builder.CreateBinaryIntrinsic(Mul, R, R);
      R = Builder.CreateExtractValue(Product, 0);
      Wrapped = Builder.CreateOr(Wrapped, Builder.CreateExtractValue(Product, 1));
    }
    return Builder.CreateSelect(Wrapped, Constant::getNullValue(St->getType()), R,
                                "ind.step.pow");
  }
  Value *R = St;
  for (unsigned Reached = 1; Reached < VF; Reached *= 2)
    R = FP ? Builder.CreateFMul(R, R) : Builder.CreateMul(R, R);
  return R;
}

void CodeGenLLVM::vectorizeInductionInitStep(VPInductionInitStep *I) {
  Value *S = generateMulVFForInductionInitStep(I);
  VPWidenMap[I] = Builder.CreateVectorSplat(VF, S, "ind.step.init");
  setScalar(I, 0, S);
  const unsigned Op = I->getBinOpcode();
  if (Op == Instruction::UDiv || Op == Instruction::SDiv) {
    // What the update divides by: 1 where the step of a vector iteration
    // is 0, whose quotients the update then sets to 0.
    Value *Wrapped = Builder.CreateICmpEQ(S, Constant::getNullValue(S->getType()),
                                          "ind.step.wrapped");
    Value *Divisor = Builder.CreateSelect(Wrapped, ConstantInt::get(S->getType(), 1), S,
                                          "ind.step.divisor");
    DivisionSteps[I] = {Wrapped, Divisor,
                        Builder.CreateVectorSplat(VF, Divisor, "ind.step.divisor.bcast")};
  }
}

void CodeGenLLVM::vectorizeDivisionInductionUpdate(VPInstruction *I) {
  const DivisionStep &Step = DivisionSteps.find(I->getOperand(1))->second;
  auto Op = static_cast<Instruction::BinaryOps>(I->getOpcode());
  auto Divide = [&](Value *Dividend, Value *Divisor, Value *Wrapped) {
    Value *Q = Builder.CreateBinOp(Op, Dividend, Divisor);
    if (auto *QI = dyn_cast<Instruction>(Q))
      I->copyOperatorFlagsTo(QI);
    return Builder.CreateSelect(Wrapped, Constant::getNullValue(Q->getType()), Q,
                                "ind.div.next");
  };
  VPWidenMap[I] = Divide(getVectorValue(I->getOperand(0)), Step.VectorDivisor, Step.Wrapped);
  setScalar(I, 0, Divide(getScalarValue(I->getOperand(0), 0), Step.Divisor, Step.Wrapped));
}

/// The masked loop whose exit `BB` is: the loop that the single-
/// predecessor chain up from `BB` reaches first, when it is masked.
static const VPLoop *getMaskedLoopLeftTo(const VPlanVector &Plan, const VPBasicBlock *BB) {
  VPLoopInfo *VPLI = const_cast<VPlanVector &>(Plan).getVPLoopInfo();
  SmallPtrSet<const VPBasicBlock *, 8> Seen;
  for (; VPLI && BB && Seen.insert(BB).second; BB = BB->getSinglePredecessor())
    if (const VPLoop *L = VPLI->getLoopFor(BB))
      return MaskedModeLoopCreator::getMaskedTripCount(*L) ? L : nullptr;
  return nullptr;
}

Value *CodeGenLLVM::generateInductionFinal(VPInductionFinal *I) {
  if (I->getNumOperands() < 2) {
    Value *V = getVectorValue(I->getOperand(0));
    return Builder.CreateExtractElement(V, Builder.getInt32(VF - 1));
  }
  Value *S = getScalarValue(I->getOperand(0), 0);
  Value *St = getScalarValue(I->getOperand(1), 0);
  // An unmasked loop ran its vector trip count (the whole count when
  // nothing follows it); a masked one ran every iteration from its start.
  Value *N = VectorTripCount ? VectorTripCount : getOrCreateTripCount(Builder);
  // It counts from its own start when the final does ("norm.ub"), else
  // from where the source loop starts, to the trip count.
  if (const VPLoop *Masked = getMaskedLoopLeftTo(*Plan, I->getParent())) {
    VPValue *Count = MaskedModeLoopCreator::getMaskedTripCount(*Masked);
    auto *NormUB = dyn_cast<VPInstruction>(Count);
    if (NormUB && NormUB->getOpcode() == Instruction::Sub &&
        NormUB->getOperand(1) != I->getOperand(0))
      Count = NormUB->getOperand(0);
    N = getScalarValue(Count, 0);
  }
  if (I->isLastValPreIncrement())
    N = Builder.CreateSub(N, ConstantInt::get(N->getType(), 1));
  // N is a count: a narrow one whose top bit is set extends to a positive
  // value.
  bool FP = St->getType()->isFloatingPointTy();
  Value *NC = FP ? Builder.CreateUIToFP(N, St->getType(), "cast.crd")
                 : Builder.CreateZExtOrTrunc(N, St->getType(), "cast.crd");
  Value *D = FP ? Builder.CreateFMul(St, NC) : Builder.CreateMul(St, NC);
  unsigned Op = I->getBinOpcode();
  if (S->getType()->isPointerTy() || Op == Instruction::GetElementPtr)
    return Builder.CreateInBoundsGEP(Builder.getInt8Ty(), S, D, "final_gep");
  return Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Op), S, D);
}

// --- Private memory ---------------------------------------------------------

void CodeGenLLVM::vectorizeAllocatePrivate(VPAllocatePrivate *P) {
  Type *T = P->getAllocatedType();
  if (isSOALaidOutPrivate(*P)) {
    allocateSOAPrivate(P);
    return;
  }
  Type *WideTy = (T->isStructTy() || T->isArrayTy()) ? static_cast<Type *>(ArrayType::get(T, VF))
                                                     : getWidenedType(T, VF);
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  Align R = P->getAlignment();
  Align A = DL.getPrefTypeAlign(WideTy);
  if (DL.getPrefTypeAlign(T) < R && DL.getTypeAllocSize(T) == R.value())
    A = R;
  IRBuilderBase::InsertPointGuard Guard(Builder);
  Function *F = OrigHeader->getParent();
  Builder.SetInsertPoint(F->getEntryBlock().getTerminator());
  // A wide allocation puts lane i at i times the size: only sizes that are
  // multiples of the alignment keep every lane aligned.
  if (A >= R && DL.getTypeAllocSize(T) % R.value() == 0) {
    std::string Name = P->getOrigName().str() + ".vec";
    AllocaInst *Alloca = Builder.CreateAlloca(WideTy, DL.getAllocaAddrSpace(), nullptr, Name);
    Alloca->setAlignment(A);
    Value *Mem = Alloca;
    unsigned AS = P->getType()->getScalarType()->getPointerAddressSpace();
    if (AS != Alloca->getAddressSpace())
      Mem = Builder.CreateAddrSpaceCast(Alloca, PointerType::get(Builder.getContext(), AS),
                                        Name + ".ascast");
    PrivateWidenMap[P] = Mem;
    VPWidenMap[P] = createVectorPrivatePtrs(P);
    return;
  }
  serializeAllocateMem(P);
}

void CodeGenLLVM::allocateSOAPrivate(VPAllocatePrivate *P) {
  Type *WideTy = getSOALayoutType(P->getAllocatedType(), VF);
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  Align A = std::max(P->getAlignment(), DL.getPrefTypeAlign(FixedVectorType::get(
                                            getSOAElementType(P->getAllocatedType()), VF)));
  Value *Mem;
  {
    IRBuilderBase::InsertPointGuard Guard(Builder);
    Builder.SetInsertPoint(OrigHeader->getParent()->getEntryBlock().getTerminator());
    std::string Name = P->getOrigName().str() + ".soa";
    AllocaInst *Alloca = Builder.CreateAlloca(WideTy, DL.getAllocaAddrSpace(), nullptr, Name);
    Alloca->setAlignment(A);
    Mem = Alloca;
    unsigned AS = P->getType()->getScalarType()->getPointerAddressSpace();
    if (AS != Alloca->getAddressSpace())
      Mem = Builder.CreateAddrSpaceCast(Alloca, PointerType::get(Builder.getContext(), AS),
                                        Name + ".ascast");
  }
  // Every lane's element K sits in row K: an address of this layout names
  // the row, the same for all lanes until a lane address adds the lane.
  PrivateWidenMap[P] = Mem;
  setScalar(P, 0, Mem);
  VPWidenMap[P] = Builder.CreateVectorSplat(VF, Mem, Mem->getName() + ".rows");
}

Value *CodeGenLLVM::createVectorPrivatePtrs(VPAllocatePrivate *P) {
  Value *Mem = PrivateWidenMap.lookup(P);
  SmallVector<Constant *, 16> Idx;
  for (unsigned K = 0; K < VF; ++K)
    Idx.push_back(Builder.getInt32(K));
  return Builder.CreateGEP(P->getAllocatedType(), Mem, ConstantVector::get(Idx),
                           Mem->getName() + ".base.addr");
}

void CodeGenLLVM::serializeAllocateMem(VPAllocatePrivate *P) {
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  Value *Vec = PoisonValue::get(getWidenedType(P->getType(), VF));
  std::string Name = P->getOrigName().str();
  for (unsigned K = 0; K < VF; ++K) {
    AllocaInst *A = Builder.CreateAlloca(P->getAllocatedType(), DL.getAllocaAddrSpace(), nullptr,
                                         Name + ".lane." + Twine(K));
    A->setAlignment(P->getAlignment());
    LaneAllocas[P].push_back(A);
    Value *Ptr = A;
    unsigned AS = P->getType()->getScalarType()->getPointerAddressSpace();
    if (AS != A->getAddressSpace())
      Ptr = Builder.CreateAddrSpaceCast(A, PointerType::get(Builder.getContext(), AS));
    Vec = Builder.CreateInsertElement(Vec, Ptr, Builder.getInt64(K), Name + ".insert." + Twine(K));
  }
  VPWidenMap[P] = Vec;
}

// --- Pre-flight -------------------------------------------------------------

static bool isScalarReductionType(const Type *Ty) {
  return Ty->isIntegerTy() || Ty->isFloatingPointTy();
}

/// The lanes of the accumulator `V` where a loop at `VF` uses it: a merge
/// phi's or a partial final's own factor, else the loop's.
static unsigned accumulatorWidth(const VPValue &V, unsigned VF) {
  if (const auto *Phi = dyn_cast<VPPHINode>(&V); Phi && Phi->getVF())
    return Phi->getVF();
  if (const auto *Partial = dyn_cast<VPReductionFinalPartial>(&V))
    return Partial->getTargetVF();
  return VF;
}

/// Whether two partial results of a reduction updated by `Opcode` combine
/// lane by lane.
static bool canCombinePartials(unsigned Opcode) {
  if (Intrinsic::ID(getMinMaxIntrinsic(Opcode)) != Intrinsic::not_intrinsic)
    return true;
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
    return true;
  default:
    return false;
  }
}

/// Whether an access of `Ty` has a widened form: a scalar, or a vector of
/// integers or floats of whole bytes each. A lane's elements then lie in
/// memory as they lie in the widened value, one after the other from the
/// lane's address, and element K of a lane is K elements past it; elements
/// narrower than a byte (a vector of booleans) are packed as bits instead.
static bool isLaneAccessType(const Type *Ty) {
  if (const auto *VT = dyn_cast<FixedVectorType>(Ty)) {
    const unsigned Bits = VT->getElementType()->getPrimitiveSizeInBits().getFixedValue();
    return isLaneValueType(VT) && Bits >= 8 && isPowerOf2_32(Bits);
  }
  return !Ty->isVectorTy() && !Ty->isAggregateType();
}

/// Whether `I`'s result and operands are all lane values.
static bool hasLaneValueTypes(const VPInstruction &I) {
  return isLaneValueType(I.getType()) &&
         all_of(I.operands(), [](const VPValue *Op) { return isLaneValueType(Op->getType()); });
}

/// Whether `Name` is OpenCL C's `sincos` of one half, float or double and a
/// pointer of any address space ("_Z6sincosfPf", "_Z6sincosdPU3AS1d" ...).
static bool isScalarOpenCLSinCos(StringRef Name) {
  if (!Name.consume_front("_Z6sincos"))
    return false;
  return Name.starts_with("fP") || Name.starts_with("dP") || Name.starts_with("DhP");
}

/// Whether the dispatch lowers `I` at `VF`.
static bool canLowerInstruction(const VPInstruction &I, const VPlanVector &Plan, unsigned VF,
                                const TargetLibraryInfo *TLI) {
  unsigned Opcode = I.getOpcode();
  if (Instruction::isBinaryOp(Opcode) || Opcode == Instruction::FNeg)
    return hasLaneValueTypes(I);
  if (Instruction::isCast(Opcode))
    return hasLaneValueTypes(I);
  switch (Opcode) {
  case Instruction::Br:
    return true;
  case Instruction::ICmp:
  case Instruction::FCmp:
  case Instruction::Select:
  case Instruction::Freeze:
    return hasLaneValueTypes(I);
  case Instruction::ExtractElement:
  case Instruction::InsertElement: {
    const Type *Source = I.getOperand(0)->getType();
    return isa<FixedVectorType>(Source) && hasLaneValueTypes(I);
  }
  case Instruction::PHI: {
    // A merge phi may hand an accumulator over at the factor of the loop
    // that continues it.
    const auto &Phi = cast<VPPHINode>(I);
    if (I.getType()->isVectorTy())
      return isLaneValueType(I.getType()) && Phi.getVF() == 0 && Phi.getMergeId() < 0;
    return Phi.getVF() == 0 || Phi.getVF() == VF ||
           (Phi.getMergeId() >= 0 && Phi.getVF() >= 2 && isPowerOf2_32(Phi.getVF()));
  }
  case Instruction::GetElementPtr:
    return all_of(I.operands(), [](const VPValue *Op) { return !Op->getType()->isVectorTy(); });
  case Instruction::Load:
  case Instruction::Store: {
    const auto &LS = cast<VPLoadStoreInst>(I);
    if (isComplexInitStore(LS))
      return true;
    return isLaneAccessType(LS.getValueType());
  }
  case VPInstruction::VLSLoad:
  case VPInstruction::VLSStore: {
    const auto &Group = cast<VPVLSLoadStoreBase>(I);
    const Type *GroupTy = isa<VPVLSLoad>(Group) ? I.getType() : I.getOperand(0)->getType();
    return isa<FixedVectorType>(GroupTy) && Group.getGeometry().GroupSize != 0 &&
           Group.getGeometry().DistanceMagnitude != 0;
  }
  case VPInstruction::VLSExtract:
  case VPInstruction::VLSInsert: {
    // Every lane's elements lie inside the group's vector.
    const auto &Member = cast<VPVLSMemberInst>(I);
    const auto *GroupTy = dyn_cast<FixedVectorType>(I.getOperand(0)->getType());
    const uint64_t PerValue = std::max(1u, Member.getNumGroupEltsPerValue().first);
    return GroupTy && Member.getNumGroupEltsPerValue().second == 0 &&
           Member.getOffset() + uint64_t(VF - 1) * Member.getDistanceMagnitude() + PerValue <=
               GroupTy->getNumElements();
  }
  case Instruction::ShuffleVector: {
    const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
    if (!DA || !isa<FixedVectorType>(I.getOperand(0)->getType()))
      return false;
    return !DA->isDivergent(I) || hasLaneValueTypes(I);
  }
  case Instruction::Alloca:
    return isa_and_nonnull<AllocaInst>(I.getUnderlyingValue());
  case Instruction::AtomicCmpXchg:
    return isa_and_nonnull<AtomicCmpXchgInst>(I.getUnderlyingValue());
  case Instruction::AtomicRMW:
    return isa_and_nonnull<AtomicRMWInst>(I.getUnderlyingValue());
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
    return true;
  case Instruction::Call: {
    const auto &Call = cast<VPCallInstruction>(I);
    if (Call.isLifetimeStartOrEndIntrinsic())
      return true;
    if (Call.isZemyxIndirectCall())
      return IndirectCallCodeGenerator::canVectorize(Call, VF, *Plan.getVPlanDA());
    if (Call.getCalledFunction() == nullptr)
      return false;
    if (!isa<Function>(Call.getCallee()->getUnderlyingValue()))
      return false;
    auto CanSerialize = [&] {
      // A convergent call (a work-group or sub-group collective) made lane
      // by lane is not the call the vector kernel must make once for all
      // its lanes. The pipes' group reservations and commits are such
      // collectives even where their declarations (from SPIR-V) do not say
      // convergent: one reservation per lane would take the sub-group's
      // packets VF times.
      CallInst *Orig = Call.getUnderlyingCallInst();
      const StringRef Name = Call.getCalledFunction()->getName();
      if (Name.starts_with("__sub_group_") || Name.starts_with("__work_group_"))
        return false;
      // A sincos the pairing made stands for its vector form: the scalar
      // function need not exist where the code runs.
      if (!Orig && VPlanTransformLibraryCalls::isSincosLikeLibFunc(Name))
        return false;
      // OpenCL C marks every call convergent; a math built-in's mark says
      // nothing about the lanes. The sincos that stores its cosine where a
      // lane's own pointer says (an element of an array, no private of its
      // own) is made once per lane, each with its lane's pointer.
      if (isScalarOpenCLSinCos(Name))
        return true;
      return !(Orig && Orig->isConvergent()) && !Call.getCalledFunction()->isConvergent();
    };
    switch (Call.getVectorizationScenario()) {
    case VPCallInstruction::TrivialVectorIntrinsic:
      // Element by element: on a vector of each lane's elements as on the
      // lanes' scalars.
      return Call.getVecProperties().VectorIntrinsic != 0 && !I.getType()->isStructTy() &&
             hasLaneValueTypes(I);
    case VPCallInstruction::Serialization:
      return CanSerialize();
    case VPCallInstruction::DoNotWiden: {
      // One call gives one value: a result that differs between lanes
      // would have none for the lanes after the first.
      const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
      return I.getType()->isVoidTy() || !DA || !DA->isDivergent(I);
    }
    case VPCallInstruction::VectorVariant:
      return getCallableVariantType(Call, VF) != nullptr;
    case VPCallInstruction::UnmaskedVectorVariant:
      // A variant the generator cannot call leaves the lanes to one call
      // each, as the decisions would have without it. A call marked
      // "unmasked" keeps its kind at a factor none of its variants has:
      // with no variant matched there is nothing to call unmasked.
      return Call.getVecProperties().MatchedVecVariant &&
             (getCallableVariantType(Call, VF) != nullptr || CanSerialize());
    case VPCallInstruction::LibraryFunc:
      return getCallableLibraryType(Call, VF, TLI) != nullptr;
    default:
      return false;
    }
  }
  case VPInstruction::TransformLibraryCall: {
    const auto &Call = cast<VPCallInstruction>(I);
    return Call.getVectorizationScenario() == VPCallInstruction::LibraryFunc &&
           getCallableLibraryType(Call, VF, TLI) != nullptr;
  }
  case VPInstruction::AggregateExtract: {
    // Members of a library call's pair (a rewritten call, or the sincos
    // intrinsic), which is lowered whole.
    const auto *Pair = dyn_cast<VPCallInstruction>(I.getOperand(0));
    const auto *Index = dyn_cast<VPConstantInt>(I.getOperand(1));
    return Pair && Pair->getVectorizationScenario() == VPCallInstruction::LibraryFunc &&
           Pair->getType()->isStructTy() && Index &&
           Index->getZExtValue() < Pair->getType()->getStructNumElements();
  }
  case VPInstruction::Not:
    return hasLaneValueTypes(I);
  case VPInstruction::AllZeroCheck:
  case VPInstruction::Pred:
  case VPInstruction::ActiveLane:
    return true;
  case VPInstruction::ConflictInsn:
    // One bit per lane in each lane's index.
    return I.getType()->isIntegerTy() && VF <= I.getType()->getIntegerBitWidth();
  case VPInstruction::Permute:
    return isPowerOf2_32(VF) && I.getOperand(1)->getType()->isIntegerTy() &&
           !I.getType()->isVectorTy() && !I.getType()->isAggregateType();
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::FMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::FMin:
  case VPInstruction::FMaximum:
  case VPInstruction::FMinimum:
    return !I.getType()->isVectorTy();
  case VPInstruction::InductionInit:
  case VPInstruction::InductionInitStep: {
    Type *Ty = I.getType();
    const unsigned Op = isa<VPInductionInit>(I) ? cast<VPInductionInit>(I).getBinOpcode()
                                                : cast<VPInductionInitStep>(I).getBinOpcode();
    // A division's power of the step wraps past the type's reach, where
    // every quotient is 0, only in types of 2^k bits: a signed power of
    // 2^(n-1) would leave INT_MIN a quotient of -1.
    if (Op == Instruction::UDiv || Op == Instruction::SDiv)
      return Ty->isIntegerTy() && Ty->getIntegerBitWidth() >= 8 &&
             isPowerOf2_32(Ty->getIntegerBitWidth());
    return Ty->isIntegerTy() || Ty->isFloatingPointTy() || Ty->isPointerTy();
  }
  case VPInstruction::InductionFinal: {
    // The closed form start op step * count holds for a sum only.
    const unsigned Op = cast<VPInductionFinal>(I).getBinOpcode();
    if (I.getNumOperands() >= 2 && isMulOrDiv(Op))
      return false;
    return I.getType()->isIntegerTy() || I.getType()->isFloatingPointTy() ||
           I.getType()->isPointerTy();
  }
  case VPInstruction::AllocateDVBuffer: {
    // One array of the lanes' data: a count of sized elements whose bytes
    // over all lanes fit the count's type.
    Type *E = cast<VPAllocateDVBuffer>(I).getElementType();
    return I.getNumOperands() == 1 && I.getOperand(0)->getType()->isIntegerTy() &&
           I.getType()->isPointerTy() && E->isSized() &&
           Plan.getDataLayout()->getTypeAllocSize(E).getFixedValue() > 0;
  }
  case VPInstruction::AllocatePrivate: {
    const auto &P = cast<VPAllocatePrivate>(I);
    if (!P.getAllocatedType()->isSized() || I.getType()->isVectorTy())
      return false;
    // The lanes' copies together: a size in bits that wraps would allocate
    // less than the lanes use.
    if (VF > 1 && Plan.getDataLayout()->getTypeAllocSizeInBits(P.getAllocatedType()) >
                      std::numeric_limits<uint64_t>::max() / VF)
      return false;
    // One lane's element per row: arrays, nested or not, of scalars. A
    // scalar private's lanes are one vector either way.
    if (isSOALaidOutPrivate(P))
      return getSOAElementType(P.getAllocatedType())->isSingleValueType() &&
             !getSOAElementType(P.getAllocatedType())->isVectorTy();
    return !(P.isSOASafe() && P.isSOAProfitable()) || !P.getAllocatedType()->isAggregateType();
  }
  case VPInstruction::Blend:
    return hasLaneValueTypes(I);
  case VPInstruction::OrigTripCountCalculation:
  case VPInstruction::VectorTripCountCalculation:
  case VPInstruction::ConstStepVector:
    return true;
  case VPInstruction::PushVF:
    // Another factor only in a merged plan, where the walk checks it.
    return cast<VPPushVF>(I).getVF() == VF || cast<VPPushVF>(I).getVF() == 1 ||
           Plan.isMergedCFG();
  case VPInstruction::PopVF:
  case VPInstruction::ScalarRemainder:
  case VPInstruction::OrigLiveOutRemainder:
  case VPInstruction::ScalarPeel:
  case VPInstruction::OrigLiveOutPeel:
    return true;
  case VPInstruction::InvSCEVWrapper:
    return cast<VPInvSCEVWrapper>(I).getSCEV() != nullptr;
  case VPInstruction::ActiveLaneExtract:
    return !I.getType()->isVectorTy();
  case VPInstruction::ReductionFinalPartial: {
    // To fewer lanes, by halves.
    const unsigned Target = cast<VPReductionFinalPartial>(I).getTargetVF();
    const unsigned Width = accumulatorWidth(*I.getOperand(0), VF);
    return isScalarReductionType(I.getType()) && Target >= 2 && isPowerOf2_32(Target) &&
           isPowerOf2_32(Width) && Width > Target &&
           canCombinePartials(cast<VPReductionFinalPartial>(I).getBinOpcode());
  }
  case VPInstruction::ReductionInitPartial: {
    const unsigned Width = accumulatorWidth(*I.getOperand(1), VF);
    return isScalarReductionType(I.getType()) && isPlanExternal(I.getOperand(0)) &&
           isPowerOf2_32(Width) && Width < VF && VF % Width == 0;
  }
  case VPInstruction::ReductionInit:
  case VPInstruction::ReductionFinal:
  case VPInstruction::ReductionFinalInscan:
  case VPInstruction::RunningInclusiveReduction:
  case VPInstruction::RunningExclusiveReduction:
  case VPInstruction::RunningInclusiveUDS:
  case VPInstruction::RunningExclusiveUDS:
  case VPInstruction::ExtractLastVectorLane:
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem:
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked:
  case VPInstruction::PrivateLastValueNonPOD:
  case VPInstruction::PrivateLastValueNonPODMasked:
  case VPInstruction::PrivateNonPODArrayCtor:
  case VPInstruction::PrivateNonPODArrayDtor:
  case VPInstruction::PrivateLastValueNonPODArray:
  case VPInstruction::PrivateLastValueNonPODArrayMasked:
  case VPInstruction::ReductionFinalUDR:
  case VPInstruction::ReductionInitArray:
  case VPInstruction::ReductionFinalArray:
  case VPInstruction::ReductionFinalCmplx:
  case VPInstruction::F90DVReductionInit:
  case VPInstruction::ReductionFinalF90DV:
  case VPInstruction::F90DVPrivateFinal:
  case VPInstruction::F90DVPrivateFinalMasked:
    return CodeGenLLVM::canLowerEntityInstruction(I);
  default:
    return false;
  }
}

/// Whether `U` takes the address `Op` of a structure-of-arrays layout only
/// as an address: to step from it, to access memory at it, or to choose
/// between addresses. A row address compared, stored or passed on would
/// not be the lane's address.
static bool usesSOAAddressAsAddress(const VPInstruction &U, const VPValue &Op) {
  switch (U.getOpcode()) {
  case Instruction::GetElementPtr:
    return U.getOperand(0) == &Op &&
           none_of(drop_begin(U.operands()), [&](const VPValue *V) { return V == &Op; });
  case Instruction::Load:
    return true;
  case Instruction::Store:
    return cast<VPLoadStoreInst>(U).getValueOperand() != &Op;
  case Instruction::PHI:
  case Instruction::BitCast:
  case Instruction::AddrSpaceCast:
  case VPInstruction::Blend:
    return true;
  case Instruction::Select:
    return U.getOperand(0) != &Op;
  case Instruction::Call:
    return cast<VPCallInstruction>(U).isLifetimeStartOrEndIntrinsic();
  // An array reduction's init and final, and an array's last value, walk
  // the rows themselves.
  case VPInstruction::ReductionInitArray:
    return U.getOperand(1) == &Op && isa<VPAllocatePrivate>(Op);
  case VPInstruction::ReductionFinalArray:
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked:
    return U.getOperand(0) == &Op && isa<VPAllocatePrivate>(Op);
  default:
    return false;
  }
}

Value *CodeGenLLVM::createConflictMask(Value *Index) {
  auto *VT = cast<FixedVectorType>(Index->getType());
  auto *ElemTy = cast<IntegerType>(VT->getElementType());
  const unsigned Bits = ElemTy->getBitWidth();
  const unsigned Width = VF * Bits;
  // Without the target queries the lanes compare their indexes.
  const VPOTargetQueries *Queries = TargetQueries;
  Intrinsic::ID ID = Intrinsic::not_intrinsic;
  if (Queries && Queries->hasCDI() &&
      (Width == 512 || (Queries->hasVLX() && (Width == 128 || Width == 256)))) {
    if (Bits == 32)
      ID = Width == 512   ? Intrinsic::x86_avx512_conflict_d_512
           : Width == 256 ? Intrinsic::x86_avx512_conflict_d_256
                          : Intrinsic::x86_avx512_conflict_d_128;
    else if (Bits == 64)
      ID = Width == 512   ? Intrinsic::x86_avx512_conflict_q_512
           : Width == 256 ? Intrinsic::x86_avx512_conflict_q_256
                          : Intrinsic::x86_avx512_conflict_q_128;
  }
  // The indexes of lanes that are off may be poison (a masked load's pass
  // through), which no later 'and' with the lane mask would take out of the
  // on lanes' masks: they are frozen first.
  if (MaskValue)
    Index = Builder.CreateFreeze(Index, "conflict.index");
  Value *Mask;
  if (ID != Intrinsic::not_intrinsic) {
    Mask = Builder.CreateIntrinsic(ID, {}, {Index}, nullptr, "vpconflict");
  } else {
    // Lane J's index against every lane above it.
    Constant *Zero = Constant::getNullValue(VT);
    Mask = Zero;
    for (unsigned J = 0; J + 1 < VF; ++J) {
      Value *Splat = Builder.CreateShuffleVector(Index, SmallVector<int, 16>(VF, int(J)));
      Value *Equal = Builder.CreateICmpEQ(Index, Splat);
      SmallVector<Constant *, 16> Bit;
      for (unsigned Lane = 0; Lane < VF; ++Lane)
        Bit.push_back(ConstantInt::get(ElemTy, Lane > J ? APInt::getOneBitSet(Bits, J)
                                                        : APInt::getZero(Bits)));
      Mask = Builder.CreateOr(Mask, Builder.CreateSelect(Equal, ConstantVector::get(Bit), Zero));
    }
  }
  // A lane that is off writes nothing: the lanes after it do not count it.
  if (MaskValue) {
    Value *On = Builder.CreateZExtOrTrunc(Builder.CreateBitCast(MaskValue, Builder.getIntNTy(VF)),
                                          ElemTy);
    Mask = Builder.CreateAnd(Mask, Builder.CreateVectorSplat(VF, On), "conflict.on.lanes");
  }
  return Mask;
}

bool CodeGenLLVM::canLayOutSOAPrivates(const VPlanVector &Plan) {
  const DataLayout &DL = *Plan.getDataLayout();
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      const auto *P = dyn_cast<VPAllocatePrivate>(&I);
      if (!P || !isSOALaidOutPrivate(*P))
        continue;
      Type *E = getSOAElementType(P->getAllocatedType());
      if (!E->isSingleValueType() || E->isVectorTy())
        return false;
      // Every address derived from the private, and what is done at it.
      SmallVector<const VPValue *, 16> Worklist{P};
      SmallPtrSet<const VPValue *, 16> Seen{P};
      while (!Worklist.empty()) {
        const VPValue *Cur = Worklist.pop_back_val();
        for (const VPUser *U : Cur->users()) {
          const auto *UI = dyn_cast<VPInstruction>(U);
          if (!UI || !usesSOAAddressAsAddress(*UI, *Cur))
            return false;
          if (const auto *Mem = dyn_cast<VPLoadStoreInst>(UI)) {
            Type *T = Mem->getValueType();
            if (T->isAggregateType() || T->isVectorTy() || !Mem->isSimple() ||
                DL.getTypeAllocSize(T) != DL.getTypeAllocSize(E))
              return false;
            continue;
          }
          if (!isa<VPCallInstruction>(UI) && Seen.insert(UI).second)
            Worklist.push_back(UI);
        }
      }
    }
  return true;
}

void CodeGenLLVM::dropSOALayout(VPlanVector &Plan) {
  Plan.setEnableSOAAnalysis(false);
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *P = dyn_cast<VPAllocatePrivate>(&I)) {
        P->setSOASafe(false);
        P->setSOAProfitable(false);
      }
}

/// Whether the accesses to structure-of-arrays privates are ones the
/// layout serves: a row the lanes share is read or written as one vector,
/// and every other access goes through lane addresses.
static bool canLowerSOAAccesses(const VPlanVector &Plan, unsigned VF) {
  const auto &DA = *cast<DivergenceAnalysis>(Plan.getVPlanDA());
  const DataLayout &DL = *Plan.getDataLayout();
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      for (const VPValue *Op : I.operands())
        if (isa<VPInstruction>(Op) && DA.isSOAShape(Op) && !usesSOAAddressAsAddress(I, *Op))
          return false;
      const auto *Mem = dyn_cast<VPLoadStoreInst>(&I);
      if (!Mem)
        continue;
      const VPValue *Ptr = Mem->getPointerOperand();
      VPVectorShape::ShapeKind Kind = DA.getVectorShape(*Ptr).getShapeKind();
      if (Kind == VPVectorShape::SOAStrided || Kind == VPVectorShape::SOARandom)
        return false;
      if (Kind != VPVectorShape::SOAUnitStride)
        continue;
      const VPAllocatePrivate *P = getVPValuePrivateMemoryPtr(Ptr, false);
      bool Reversed = false;
      if (!P || !isSOALaidOutPrivate(*P) || !isVectorizableLoadStore(Mem) ||
          Mem->getValueType()->isVectorTy() || !DA.isDivergent(*Ptr) ||
          DA.isUniformLoadStoreForVF(Mem, VF) || !DA.isUnitStrideLoadStore(Mem, Reversed) ||
          Reversed ||
          DL.getTypeAllocSize(Mem->getValueType()) !=
              DL.getTypeAllocSize(getSOAElementType(P->getAllocatedType())))
        return false;
    }
  return true;
}

bool CodeGenLLVM::canLowerCallsAt(const VPlanVector &Plan, unsigned VF,
                                  const TargetLibraryInfo *TLI) {
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB)
      if (I.getOpcode() == Instruction::Call && !canLowerInstruction(I, Plan, VF, TLI))
        return false;
  return true;
}

bool CodeGenLLVM::canGenerateCode(const VPlanVector &Plan, unsigned VF, const Loop &L,
                                  const TargetLibraryInfo *TLI) {
  if (VF < 2 || !L.getLoopPreheader() || !L.getLoopLatch() || !L.getUniqueExitBlock() ||
      !isa<BranchInst>(L.getLoopPreheader()->getTerminator()) ||
      L.getLoopPreheader()->getTerminator()->getNumSuccessors() != 1)
    return false;
  if (!isa_and_nonnull<DivergenceAnalysis>(Plan.getVPlanDA()) || !Plan.getVPlanSVA())
    return false;
  // One loop, or in a merged plan the main loop first and its vector
  // remainder.
  VPLoopInfo *VPLI = Plan.getVPLoopInfo();
  if (!VPLI || VPLI->empty() || (std::next(VPLI->begin()) != VPLI->end() && !Plan.isMergedCFG()))
    return false;
  // Values leaving the loop are handed over only as the values computed
  // after the vector loop.
  if (!canHandOverLiveOuts(Plan, L))
    return false;
  if (!canLowerSOAAccesses(Plan, VF))
    return false;
  // A branch is taken on lane 0's condition: every lane must agree, as
  // they do once the divergent exits of inner loops run on masks.
  const DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  for (const VPBasicBlock &BB : Plan)
    if (const VPBranchInst *Term = BB.getTerminator();
        Term && Term->isConditional() && DA.isDivergent(*Term->getCondition()))
      return false;
  // Each instruction at the factor of its region, in the walk's order.
  DenseMap<const VPInstruction *, unsigned> FactorOf;
  const bool Lowerable = VPBlockUtils::walkRegionFactors(
      const_cast<VPlanVector &>(Plan).getEntryBlock(), VF, [&](const VPInstruction &I, unsigned At) {
        if (const auto *Push = dyn_cast<VPPushVF>(&I);
            Push && Push->getVF() >= 2 && Push->getVF() != VF && !isPowerOf2_32(Push->getVF()))
          return false;
        if (!canLowerInstruction(I, Plan, At, TLI))
          return false;
        for (const VPValue *Op : I.operands())
          if (isa<VPLiveInValue>(Op) || isa<VPLiveOutValue>(Op) ||
              (!isa<VPInstruction>(Op) && !isa<VPBasicBlock>(Op) && !isPlanExternal(Op)))
            return false;
        FactorOf[&I] = At;
        return true;
      });
  if (!Lowerable)
    return false;
  // An accumulator handed between loops of other factors reaches each phi
  // at the phi's own width.
  auto WidthOf = [&](const VPValue &V) {
    const auto *VI = dyn_cast<VPInstruction>(&V);
    return VI ? accumulatorWidth(*VI, FactorOf.lookup(VI)) : 0u;
  };
  auto IsHandedOver = [](const VPValue *V) {
    const auto *Phi = dyn_cast<VPPHINode>(V);
    return (Phi && Phi->getVF()) || isa<VPReductionFinalPartial>(V);
  };
  for (const auto &[I, At] : FactorOf) {
    const auto *Phi = dyn_cast<VPPHINode>(I);
    if (!Phi || (!Phi->getVF() && none_of(Phi->operands(), IsHandedOver)))
      continue;
    const unsigned Width = WidthOf(*Phi);
    for (const VPValue *Op : Phi->operands())
      if (isa<VPInstruction>(Op) && WidthOf(*Op) != Width)
        return false;
  }
  return true;
}

} // namespace vpo
} // namespace llvm
