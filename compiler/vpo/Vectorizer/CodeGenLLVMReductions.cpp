//===- CodeGenLLVMReductions.cpp - Reductions, last values, live-outs -----===//
//
// What the code generator emits around a SIMD loop for its reductions and
// last privates: the per-lane accumulators made before the loop, the
// horizontal fold of the lanes after it, the last lane of a private, and
// the hand-over of these values to the users after the loop.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/CodeGenLLVM.h"

#include "Vectorizer/ReductionOptimizer.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructionUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/bit.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>

namespace llvm {
namespace vpo {

static cl::opt<bool> BlockwiseRunningPrefix(
    "vplan-blockwise-running-prefix", cl::init(true), cl::Hidden,
    cl::desc("Build a running reduction's prefix within the vector from moves inside "
             "128-bit blocks and one move across blocks per doubling"));

/// The intrinsic of a plan min/max opcode; `not_intrinsic` for any other.
static Intrinsic::ID minMaxIntrinsicOf(unsigned Opcode) {
  return Intrinsic::ID(getMinMaxIntrinsic(Opcode));
}

/// The operation that combines two partial results of a reduction updated
/// by `Opcode`. Every lane starts at the identity and runs the loop's own
/// update, so a subtraction's lanes hold the negated partial sums and a
/// division's lanes the reciprocal partial products: they combine by
/// addition and by multiplication.
static unsigned getReductionCombineOpcode(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::Sub:
    return Instruction::Add;
  case Instruction::FSub:
    return Instruction::FAdd;
  case Instruction::FDiv:
    return Instruction::FMul;
  default:
    return Opcode;
  }
}

static void applyFMF(Value *V, FastMathFlags FMF) {
  if (auto *I = dyn_cast<Instruction>(V); I && isa<FPMathOperator>(I) && FMF.any())
    I->setFastMathFlags(FMF);
}

/// The flags a reduction instruction lends its FP results.
static FastMathFlags reductionFMF(const VPInstruction *I) {
  if (I->getOperatorKind() != VPInstruction::FPMathOperatorKind)
    return FastMathFlags();
  return I->getFastMathFlags();
}

Value *CodeGenLLVM::generateMinMaxSequence(unsigned Opcode, Value *A, Value *B,
                                           FastMathFlags FMF) {
  Intrinsic::ID ID = minMaxIntrinsicOf(Opcode);
  if (ID == Intrinsic::not_intrinsic)
    return failLowering("not a min/max opcode", A->getType());
  Value *R = Builder.CreateBinaryIntrinsic(ID, A, B);
  applyFMF(R, FMF);
  return R;
}

Value *CodeGenLLVM::createVectorReduce(unsigned IntrinsicID, Value *V, Value *Start,
                                       unsigned Opcode, FastMathFlags FMF) {
  Type *EltTy = cast<VectorType>(V->getType())->getElementType();
  Value *R;
  switch (IntrinsicID) {
  case Intrinsic::vector_reduce_fadd:
  case Intrinsic::vector_reduce_fmul: {
    // Ordered unless the flags allow reassociation; the start value is the
    // accumulator, so it is folded in already.
    bool Add = IntrinsicID == Intrinsic::vector_reduce_fadd;
    Value *Acc = Start ? Start
                 : Add ? ConstantFP::getNegativeZero(EltTy)
                       : ConstantFP::get(EltTy, 1.0);
    R = Add ? Builder.CreateFAddReduce(Acc, V) : Builder.CreateFMulReduce(Acc, V);
    applyFMF(R, FMF);
    return R;
  }
  case Intrinsic::vector_reduce_mul:
    R = Builder.CreateMulReduce(V);
    break;
  case Intrinsic::vector_reduce_and:
    R = Builder.CreateAndReduce(V);
    break;
  case Intrinsic::vector_reduce_or:
    R = Builder.CreateOrReduce(V);
    break;
  case Intrinsic::vector_reduce_xor:
    R = Builder.CreateXorReduce(V);
    break;
  case Intrinsic::vector_reduce_smax:
    R = Builder.CreateIntMaxReduce(V, /*IsSigned=*/true);
    break;
  case Intrinsic::vector_reduce_umax:
    R = Builder.CreateIntMaxReduce(V, /*IsSigned=*/false);
    break;
  case Intrinsic::vector_reduce_smin:
    R = Builder.CreateIntMinReduce(V, /*IsSigned=*/true);
    break;
  case Intrinsic::vector_reduce_umin:
    R = Builder.CreateIntMinReduce(V, /*IsSigned=*/false);
    break;
  case Intrinsic::vector_reduce_fmax:
    R = Builder.CreateFPMaxReduce(V);
    break;
  case Intrinsic::vector_reduce_fmin:
    R = Builder.CreateFPMinReduce(V);
    break;
  case Intrinsic::vector_reduce_fmaximum:
    R = Builder.CreateFPMaximumReduce(V);
    break;
  case Intrinsic::vector_reduce_fminimum:
    R = Builder.CreateFPMinimumReduce(V);
    break;
  default:
    R = Builder.CreateAddReduce(V);
    break;
  }
  applyFMF(R, FMF);
  if (!Start)
    return R;
  Value *Combined;
  if (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic) {
    Combined = generateMinMaxSequence(Opcode, Start, R, FMF);
    Combined->setName("final.red");
  } else {
    Combined = Builder.CreateBinOp(
        static_cast<Instruction::BinaryOps>(getReductionCombineOpcode(Opcode)), Start, R,
        "final.red");
    applyFMF(Combined, FMF);
  }
  return Combined;
}

void CodeGenLLVM::vectorizeReductionInit(VPReductionInit *I) {
  // A complex sum's pair goes straight into the lanes' copies.
  if (I->isComplex())
    return;
  // An in-scan reduction's init is the running value before the loop, the
  // same on every lane.
  if (I->isForInscan()) {
    setScalar(I, 0, getScalarValue(I->getOperand(I->getNumOperands() > 1 ? 1 : 0), 0));
    return;
  }
  // Lane 0 carries the start value, every other lane the identity.
  Value *V = getVectorValue(I->getOperand(0));
  if (I->getNumOperands() > 1)
    V = Builder.CreateInsertElement(V, getScalarValue(I->getOperand(1), 0), Builder.getInt32(0),
                                    "red.init.insert");
  VPWidenMap[I] = V;
}

void CodeGenLLVM::vectorizeReductionFinal(VPReductionFinal *I) {
  // A loop's final whose accumulator went on as a vector into the next
  // loop: only holders of the merged loops' own plans still name it, and
  // nothing of this plan reads it.
  if (I->getNumUsers() != 0 && all_of(I->users(), [&](const VPUser *U) {
        const auto *Out = dyn_cast<VPLiveOutValue>(U);
        return Out && Plan->getLiveOutValue(Out->getMergeId()) != Out;
      }))
    return;
  unsigned Opcode = I->getBinOpcode();
  if (Opcode == Instruction::ICmp || Opcode == Instruction::FCmp) {
    vectorizeSelectCmpReductionFinal(I);
    return;
  }
  if (I->getNumOperands() == 4) {
    vectorizeIndexReductionFinal(I);
    return;
  }
  Value *V = getVectorValue(I->getOperand(0));
  Value *Start = I->getNumOperands() >= 2 ? getScalarValue(I->getOperand(1), 0) : nullptr;
  setScalar(I, 0,
            createVectorReduce(getVectorReduceIntrinsic(Opcode), V, Start, Opcode,
                               reductionFMF(I)));
}

/// Per lane, whether `Lanes` holds `Scalar`. Floating-point lanes compare
/// by value: +0.0 and -0.0 are one minimum, as for the loop's own compare.
static Value *lanesEqualTo(IRBuilderBase &Builder, Value *Lanes, Value *Scalar) {
  auto *VecTy = cast<FixedVectorType>(Lanes->getType());
  Value *Splat = Builder.CreateVectorSplat(VecTy->getNumElements(), Scalar);
  return VecTy->getElementType()->isFloatingPointTy()
             ? Builder.CreateFCmpOEQ(Lanes, Splat, "idx.red.parent.eq")
             : Builder.CreateICmpEQ(Lanes, Splat, "idx.red.parent.eq");
}

Value *CodeGenLLVM::createIndexReductionFinal(IRBuilderBase &Builder, Value *Lanes, Value *Start,
                                              Value *ParentLanes, Value *ParentFinal,
                                              unsigned Opcode, bool Linear) {
  auto *VecTy = cast<FixedVectorType>(Lanes->getType());
  const unsigned Width = VecTy->getNumElements();
  Value *Kept = lanesEqualTo(Builder, ParentLanes, ParentFinal);
  if (Linear) {
    // A lane whose parent lost keeps the bound the index starts from: the
    // largest value where the first index is wanted, the smallest where
    // the last is.
    const Intrinsic::ID ID = minMaxIntrinsicOf(Opcode);
    const unsigned Bits = VecTy->getElementType()->getIntegerBitWidth();
    APInt Bound = ID == Intrinsic::smin   ? APInt::getSignedMaxValue(Bits)
                  : ID == Intrinsic::umin ? APInt::getMaxValue(Bits)
                  : ID == Intrinsic::smax ? APInt::getSignedMinValue(Bits)
                                          : APInt::getMinValue(Bits);
    Value *Restricted = Builder.CreateSelect(
        Kept, Lanes, ConstantVector::getSplat(VecTy->getElementCount(),
                                              ConstantInt::get(VecTy->getElementType(), Bound)),
        "idx.red.kept");
    return Builder.CreateIntrinsic(getVectorReduceIntrinsic(Opcode), {VecTy}, {Restricted},
                                   nullptr, "idx.red.final");
  }
  // The linear index's lanes hold distinct counters, or its bound where
  // the parent never moved: the first lane holding the final is the one
  // whose iteration made it.
  Value *Mask = Builder.CreateBitCast(Kept, Builder.getIntNTy(Width));
  Value *Lane = Builder.CreateBinaryIntrinsic(Intrinsic::cttz, Mask, Builder.getTrue(), nullptr,
                                              "idx.red.lane");
  Value *Extract = Builder.CreateExtractElement(Lanes, Lane, "idx.red.extract");
  Value *Any = Builder.CreateICmpNE(Mask, ConstantInt::get(Mask->getType(), 0));
  return Builder.CreateSelect(Any, Extract, Start, "idx.red.final");
}

void CodeGenLLVM::vectorizeIndexReductionFinal(VPReductionFinal *I) {
  setScalar(I, 0,
            createIndexReductionFinal(Builder, getVectorValue(I->getOperand(0)),
                                      getScalarValue(I->getOperand(1), 0),
                                      getVectorValue(I->getOperand(2)),
                                      getScalarValue(I->getOperand(3), 0), I->getBinOpcode(),
                                      I->isLinearIndex()));
}

Value *CodeGenLLVM::getAccumulatorValue(VPValue *V) {
  if (Value *W = VPWidenMap.lookup(V))
    return W;
  // Made before the region of another factor the walk is in.
  for (const VFRegion &R : reverse(VFRegions))
    if (Value *W = R.WidenMap.lookup(V))
      return W;
  return getVectorValue(V);
}

/// `A` and `B`, two partial results of a reduction updated by `Opcode`,
/// combined lane by lane.
static Value *combinePartials(IRBuilderBase &Builder, unsigned Opcode, Value *A, Value *B,
                              FastMathFlags FMF) {
  Value *R;
  if (Intrinsic::ID ID = minMaxIntrinsicOf(Opcode); ID != Intrinsic::not_intrinsic)
    R = Builder.CreateBinaryIntrinsic(ID, A, B);
  else
    R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(getReductionCombineOpcode(Opcode)),
                            A, B);
  applyFMF(R, FMF);
  return R;
}

void CodeGenLLVM::vectorizeReductionFinalPartial(VPInstruction *I) {
  auto *Partial = cast<VPReductionFinalPartial>(I);
  Value *V = getAccumulatorValue(I->getOperand(0));
  unsigned Width = cast<FixedVectorType>(V->getType())->getNumElements();
  const unsigned Target = Partial->getTargetVF();
  if (Target == 0 || Width % Target != 0) {
    VPWidenMap[I] = failLowering("a partial reduction final must divide its accumulator",
                                 V->getType());
    return;
  }
  // Halves folded onto each other until the target's lanes remain: lane K
  // then holds every lane congruent to K modulo the target.
  while (Width > Target) {
    Width /= 2;
    SmallVector<int, 32> Low, High;
    for (unsigned K = 0; K < Width; ++K) {
      Low.push_back(int(K));
      High.push_back(int(Width + K));
    }
    // One statement each: the halves come in this order whatever compiler
    // builds the generator.
    Value *LowHalf = Builder.CreateShuffleVector(V, Low);
    Value *HighHalf = Builder.CreateShuffleVector(V, High);
    V = combinePartials(Builder, Partial->getBinOpcode(), LowHalf, HighHalf, reductionFMF(I));
  }
  V->setName(I->getName());
  VPWidenMap[I] = V;
}

void CodeGenLLVM::vectorizeReductionInitPartial(VPInstruction *I) {
  // The narrower accumulator in the low lanes, the identity in the others.
  Value *Narrow = getAccumulatorValue(I->getOperand(1));
  unsigned Width = cast<FixedVectorType>(Narrow->getType())->getNumElements();
  if (Width >= VF || VF % Width != 0) {
    VPWidenMap[I] = failLowering("a partial reduction init must widen its accumulator",
                                 getWidenedType(I->getType(), VF));
    return;
  }
  Value *Identity = Builder.CreateVectorSplat(Width, getScalarValue(I->getOperand(0), 0));
  SmallVector<int, 32> Mask;
  for (unsigned K = 0; K < VF; ++K)
    Mask.push_back(K < Width ? int(K) : int(Width));
  VPWidenMap[I] = Builder.CreateShuffleVector(Narrow, Identity, Mask, I->getName());
}

void CodeGenLLVM::vectorizeSelectCmpReductionFinal(VPReductionFinal *I) {
  // Every lane started at the start value: a lane that differs from it
  // chose the alternative. Floating-point lanes are compared by their bits
  // (a NaN start stays itself, a -0.0 alternative differs from +0.0).
  Value *V = getVectorValue(I->getOperand(0));
  Value *Start = getScalarValue(I->getOperand(1), 0);
  Value *Alt = getScalarValue(I->getOperand(2), 0);
  Value *Splat = Builder.CreateVectorSplat(VF, Start);
  Type *EltTy = cast<VectorType>(V->getType())->getElementType();
  if (!EltTy->isIntegerTy()) {
    const DataLayout &DL = OrigLoop->getHeader()->getDataLayout();
    auto *BitsTy = FixedVectorType::get(
        Builder.getIntNTy(DL.getTypeSizeInBits(EltTy).getFixedValue()), VF);
    V = EltTy->isPointerTy() ? Builder.CreatePtrToInt(V, BitsTy) : Builder.CreateBitCast(V, BitsTy);
    Splat = EltTy->isPointerTy() ? Builder.CreatePtrToInt(Splat, BitsTy)
                                 : Builder.CreateBitCast(Splat, BitsTy);
  }
  Value *Any = Builder.CreateOrReduce(Builder.CreateICmpNE(V, Splat));
  setScalar(I, 0, Builder.CreateSelect(Any, Alt, Start, "rdx.select"));
}

Value *CodeGenLLVM::vectorizeRunningReduction(VPInstruction *I, unsigned Opcode) {
  bool Inclusive = I->getOpcode() == VPInstruction::RunningInclusiveReduction;
  FastMathFlags FMF = reductionFMF(I);
  auto Combine = [&](Value *A, Value *B) {
    if (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic)
      return generateMinMaxSequence(Opcode, A, B, FMF);
    Value *R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Opcode), A, B);
    applyFMF(R, FMF);
    return R;
  };
  Value *X = getVectorValue(I->getOperand(0));
  Value *Carried = getVectorValue(I->getOperand(1));
  Value *Identity = getVectorValue(I->getOperand(2));
  auto Round = [&](ArrayRef<int> Moves) {
    X = Combine(X, Builder.CreateShuffleVector(X, Identity, Moves));
  };
  SmallVector<int, 32> Moves(VF);
  if (!BlockwiseRunningPrefix) {
    // The prefix within the vector in log2(VF) rounds, shifting by 1,
    // VF/2, 2, VF/4, ...: each round moves the partial results up by its
    // shift (the identity fills the lanes it empties) and combines them
    // in. The shifts together are every power of two below VF once.
    unsigned Rounds = Log2_32(VF);
    unsigned Low = 1, High = VF / 2;
    for (unsigned R = 0; R < Rounds; ++R) {
      unsigned Shift;
      if (R % 2 == 0) {
        Shift = Low;
        Low *= 2;
      } else {
        Shift = High;
        High /= 2;
      }
      for (unsigned K = 0; K < VF; ++K)
        Moves[K] = K < Shift ? int(VF + K) : int(K - Shift);
      Round(Moves);
    }
  } else {
    // The same prefix from moves that stay within a 128-bit block, which
    // are one cheap instruction each, and one move across blocks per
    // doubling. First each block's own prefix: shifts by 1, 2, 4, ... lanes
    // inside the block (the identity fills the lanes a shift empties).
    // Then chunks of D = B, 2B, 4B, ... lanes, each already a prefix of its
    // own lanes, pair up: every lane of an odd chunk takes in the total of
    // the even chunk below it, that chunk's last lane.
    unsigned EltBits = X->getType()->getScalarSizeInBits();
    unsigned Block = EltBits && EltBits < 128 ? unsigned(llvm::bit_floor(128 / EltBits)) : 1u;
    Block = std::min(Block, VF);
    for (unsigned Shift = 1; Shift < Block; Shift *= 2) {
      for (unsigned K = 0; K < VF; ++K)
        Moves[K] = K % Block < Shift ? int(VF + K) : int(K - Shift);
      Round(Moves);
    }
    for (unsigned D = Block; D < VF; D *= 2) {
      for (unsigned K = 0; K < VF; ++K)
        Moves[K] = (K / D) % 2 ? int((K / D) * D - 1) : int(VF + K);
      Round(Moves);
    }
  }
  if (!Inclusive) {
    SmallVector<int, 32> Mask{int(VF)};
    for (unsigned K = 0; K + 1 < VF; ++K)
      Mask.push_back(int(K));
    X = Builder.CreateShuffleVector(X, Identity, Mask);
  }
  RunningBeforeCarry[I] = X;
  return Combine(X, Carried);
}

Value *CodeGenLLVM::createLastActiveLaneSequence(Value *Mask) {
  // The highest set bit of the mask. A mask without one gives lane 0,
  // never a poison index.
  Value *Bits = Builder.CreateBitCast(Mask, Builder.getIntNTy(VF));
  Value *Leading =
      Builder.CreateBinaryIntrinsic(Intrinsic::ctlz, Bits, Builder.getFalse(), nullptr, "ctlz");
  Value *Lane = Builder.CreateSub(ConstantInt::get(Bits->getType(), VF - 1), Leading);
  return Builder.CreateSelect(Builder.CreateICmpEQ(Bits, ConstantInt::get(Bits->getType(), 0)),
                              ConstantInt::get(Bits->getType(), 0), Lane);
}

Value *CodeGenLLVM::vectorizeExtractLastVectorLane(VPInstruction *I) {
  // The last lane of a running reduction whose carried value is uniform:
  // the carried value combined with the last lane before it, the same
  // operation on the same operands as in the vector. The carry into the
  // next vector iteration then waits for one scalar operation, not for an
  // extraction and a broadcast.
  auto *Running = dyn_cast<VPInstruction>(I->getOperand(0));
  if (Value *Before = RunningBeforeCarry.lookup(Running);
      Before && !MaskValue && !isDivergent(Running->getOperand(1))) {
    unsigned Opcode = Running->getOpcode() == VPInstruction::RunningInclusiveReduction
                          ? cast<VPRunningInclusiveReduction>(Running)->getBinOpcode()
                          : cast<VPRunningExclusiveReduction>(Running)->getBinOpcode();
    Value *Last = Builder.CreateExtractElement(Before, Builder.getInt32(VF - 1));
    Value *Carried = getScalarValue(Running->getOperand(1), 0);
    if (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic)
      return generateMinMaxSequence(Opcode, Last, Carried, reductionFMF(Running));
    Value *R = Builder.CreateBinOp(static_cast<Instruction::BinaryOps>(Opcode), Last, Carried);
    applyFMF(R, reductionFMF(Running));
    return R;
  }
  if (!MaskValue)
    return getScalarValue(I->getOperand(0), VF - 1);
  return Builder.CreateExtractElement(getVectorValue(I->getOperand(0)),
                                      createLastActiveLaneSequence(MaskValue), "last.active.lane");
}

void CodeGenLLVM::vectorizePrivateFinalUncond(VPInstruction *I) {
  // The value of the last iteration: the last lane's.
  setScalar(I, 0, getScalarValue(I->getOperand(0), VF - 1));
}

Value *CodeGenLLVM::createNoActiveLaneTest(Value *Mask) {
  Value *Bits = Builder.CreateBitCast(Mask, Builder.getIntNTy(VF));
  return Builder.CreateICmpEQ(Bits, ConstantInt::get(Bits->getType(), 0), "priv.no.lane");
}

/// Where the final `I` is stored to, when its only users are stores of it
/// to one address: the original variable of an in-memory private.
static VPValue *storedAddressOf(const VPInstruction &I) {
  VPValue *Addr = nullptr;
  for (const VPUser *U : I.users()) {
    const auto *St = dyn_cast<VPLoadStoreInst>(U);
    if (!St || St->getOpcode() != Instruction::Store || St->getValueOperand() != &I ||
        (Addr && Addr != St->getPointerOperand()))
      return nullptr;
    Addr = St->getPointerOperand();
  }
  return Addr;
}

void CodeGenLLVM::vectorizePrivateFinalMasked(VPInstruction *I) {
  // The last iteration of a masked loop ran on the highest lane its mask
  // kept. A mask with no lane (a loop that ran no iteration) leaves the
  // variable as it was: the value before the loop for a register private,
  // the original memory for one kept in memory.
  Value *Mask = getVectorValue(I->getOperand(1));
  Value *Last = Builder.CreateExtractElement(getVectorValue(I->getOperand(0)),
                                             createLastActiveLaneSequence(Mask), "priv.extract");
  Value *Before = nullptr;
  if (I->getOpcode() == VPInstruction::PrivateFinalMasked) {
    VPValue *Start = I->getNumOperands() > 2 ? I->getOperand(2) : nullptr;
    if (Start && !isa_and_nonnull<PoisonValue>(Start->getUnderlyingValue()))
      Before = getScalarValue(Start, 0);
  } else if (VPValue *Addr = storedAddressOf(*I)) {
    Before = Builder.CreateLoad(I->getType(), getScalarValue(Addr, 0), "priv.orig");
  }
  // A private with no value before the loop has nothing to keep.
  if (Before && !isa<UndefValue>(Before) && Before->getType() == Last->getType())
    Last = Builder.CreateSelect(createNoActiveLaneTest(Mask), Before, Last, "priv.masked.final");
  setScalar(I, 0, Last);
}

void CodeGenLLVM::emitForLastActiveLane(VPValue *MaskOp, function_ref<void(Value *Lane)> Emit) {
  // Nothing is copied when no lane ran: the original keeps its value.
  Value *Mask = getVectorValue(MaskOp);
  Value *None = createNoActiveLaneTest(Mask);
  Value *Lane = createLastActiveLaneSequence(Mask);
  BasicBlock *Orig = Builder.GetInsertBlock();
  Instruction *At = &*Builder.GetInsertPoint();
  BasicBlock *Done = Orig->splitBasicBlock(At->getIterator(), "priv.final.done");
  auto *Then = BasicBlock::Create(Builder.getContext(), "priv.final.lane", Orig->getParent(), Done);
  enterBlock(Then);
  enterBlock(Done);
  Orig->getTerminator()->eraseFromParent();
  Builder.SetInsertPoint(Orig);
  Builder.CreateCondBr(None, Done, Then);
  Builder.SetInsertPoint(Then);
  Builder.SetInsertPoint(Builder.CreateBr(Done));
  Emit(Lane);
  Builder.SetInsertPoint(At);
  TransformState->PrevIRBlock = Done;
}

void CodeGenLLVM::vectorizePrivateFinalCond(VPInstruction *I) {
  // Each lane holds the iteration of its latest assignment, -1 where it
  // made none; the lowest lane holding the largest index made the last.
  // Some lane holds the maximum, so the count of trailing zeros is defined.
  Value *Idx = getVectorValue(I->getOperand(1));
  Value *Max = Builder.CreateIntMaxReduce(Idx, /*IsSigned=*/true);
  Value *Splat = Builder.CreateVectorSplat(VF, Max, "broadcast");
  Value *Bits = Builder.CreateBitCast(Builder.CreateICmpEQ(Idx, Splat, "priv.idx.cmp"),
                                      Builder.getIntNTy(VF));
  Value *Lane = Builder.CreateBinaryIntrinsic(Intrinsic::cttz, Bits, Builder.getTrue(), nullptr,
                                              "cttz");
  Value *Last =
      Builder.CreateExtractElement(getVectorValue(I->getOperand(0)), Lane, "priv.extract");
  // No lane assigned the private: the variable keeps its value from before
  // the loop, read from the original memory in the form that passes it.
  Value *Before = getScalarValue(I->getOperand(2), 0);
  if (Before->getType() != I->getType())
    Before = Builder.CreateLoad(I->getType(), Before, "priv.orig");
  Value *None =
      Builder.CreateICmpEQ(Max, ConstantInt::getSigned(Max->getType(), -1), "priv.unassigned");
  setScalar(I, 0, Builder.CreateSelect(None, Before, Last, "priv.cond.final"));
}

/// Whether `Update`, an operation of the loop feeding a reduction, is one
/// the final's fold of the lanes undoes: the final is built from the
/// clause, and a clause that names another operation than the loop's
/// (a signed minimum over an unsigned one, a sum over a product) would
/// fold the lanes wrongly.
static bool isUpdateOf(unsigned FinalOpcode, const VPInstruction &Update) {
  if (const auto *Call = dyn_cast<VPCallInstruction>(&Update)) {
    Intrinsic::ID ID = minMaxIntrinsicOf(FinalOpcode);
    return ID != Intrinsic::not_intrinsic && Call->getIntrinsicID() == ID;
  }
  unsigned Op = Update.getOpcode();
  return Op == FinalOpcode || getReductionCombineOpcode(Op) == FinalOpcode;
}

/// Whether `I` lies outside every loop of its plan.
static bool isOutsideLoops(const VPInstruction &I) {
  const VPBasicBlock *BB = I.getParent();
  const auto *Plan = BB ? dyn_cast_or_null<VPlanVector>(BB->getParent()) : nullptr;
  const VPLoopInfo *VPLI = Plan ? Plan->getVPLoopInfo() : nullptr;
  return VPLI && !VPLI->getLoopFor(BB);
}

/// Whether `I`, after the loop, combines two partial results of a
/// reduction whose final folds with `FinalOpcode`: the unroller's pairwise
/// combination of the partial sums.
static bool isPartialCombine(unsigned FinalOpcode, const VPInstruction &I) {
  if (!isOutsideLoops(I))
    return false;
  if (const auto *Call = dyn_cast<VPCallInstruction>(&I)) {
    Intrinsic::ID ID = minMaxIntrinsicOf(FinalOpcode);
    return ID != Intrinsic::not_intrinsic && Call->getIntrinsicID() == ID &&
           Call->getNumArgOperands() == 2;
  }
  return I.getNumOperands() == 2 && I.getOpcode() == getReductionCombineOpcode(FinalOpcode);
}

/// Whether every operation on the cycles from the reduction's header PHIs
/// to `Exit`, the lanes the final folds, is the final's own update of the
/// running value. An unrolled loop may keep one running value per copy of
/// its body (partial sums), each with a header PHI of its own, combined
/// pairwise after the loop. A reduction kept in private memory (its lanes
/// loaded after the loop) has no such cycle.
static bool lanesComputedBy(unsigned FinalOpcode, const VPValue *Exit) {
  SmallVector<const VPInstruction *, 16> Work;
  SmallPtrSet<const VPInstruction *, 16> Backward;
  SmallVector<const VPInstruction *, 4> HeaderPhis;
  if (const auto *X = dyn_cast<VPInstruction>(Exit))
    Work.push_back(X);
  while (!Work.empty()) {
    const VPInstruction *I = Work.pop_back_val();
    if (!Backward.insert(I).second)
      continue;
    if (I->getOpcode() == Instruction::PHI &&
        any_of(I->operands(), [](const VPValue *Op) { return isa<VPReductionInit>(Op); })) {
      HeaderPhis.push_back(I);
      continue;
    }
    for (const VPValue *Op : I->operands())
      if (const auto *OpI = dyn_cast<VPInstruction>(Op))
        Work.push_back(OpI);
  }
  // A reduction kept in private memory is not followed through its loads
  // and stores, so its updates are unchecked: it stays scalar.
  if (HeaderPhis.empty())
    return false;
  // The identities the accumulators start from: an accumulator handed from
  // one loop of a merged plan to the next is the identity where a loop is
  // skipped, and a widened one has it in its new lanes.
  SmallPtrSet<const VPValue *, 2> Identities;
  for (const VPInstruction *Phi : HeaderPhis)
    for (const VPValue *Op : Phi->operands())
      if (const auto *Init = dyn_cast<VPReductionInit>(Op))
        Identities.insert(Init->getOperand(0));
  SmallPtrSet<const VPInstruction *, 16> Cycle;
  append_range(Work, HeaderPhis);
  while (!Work.empty()) {
    const VPInstruction *I = Work.pop_back_val();
    if (!Backward.count(I) || !Cycle.insert(I).second)
      continue;
    for (const VPUser *U : I->users())
      if (const auto *UI = dyn_cast<VPInstruction>(U))
        Work.push_back(UI);
  }
  auto OnCycle = [&](const VPValue *V) {
    const auto *VI = dyn_cast<VPInstruction>(V);
    return VI && Cycle.count(VI);
  };
  // A PHI, blend or select on the cycle only chooses between running
  // values: one that brings in another value (a reset, an overwrite) would
  // put it in one lane's partial result instead of the whole reduction.
  for (const VPInstruction *I : Cycle) {
    switch (I->getOpcode()) {
    case Instruction::PHI:
      if (!is_contained(HeaderPhis, I) &&
          !all_of(I->operands(), [&](const VPValue *Op) {
            return OnCycle(Op) ||
                   (cast<VPPHINode>(I)->getMergeId() >= 0 && Identities.count(Op));
          }))
        return false;
      continue;
    case VPInstruction::ReductionFinalPartial:
      continue;
    case VPInstruction::ReductionInitPartial:
      if (!OnCycle(I->getOperand(1)) || !Identities.count(I->getOperand(0)))
        return false;
      continue;
    case VPInstruction::Blend:
      // A blend's odd operands are the incoming predicates.
      for (unsigned K = 0, E = I->getNumOperands(); K < E; ++K)
        if (OnCycle(I->getOperand(K)) != (K % 2 == 0))
          return false;
      continue;
    case Instruction::Select:
      if (OnCycle(I->getOperand(0)) || !OnCycle(I->getOperand(1)) || !OnCycle(I->getOperand(2)))
        return false;
      continue;
    default:
      break;
    }
    unsigned OnCycleOps = count_if(I->operands(), OnCycle);
    // Two running values meet only after the loop, where the partial
    // results are combined; inside it one reduction would feed another.
    if (OnCycleOps == 2 && isPartialCombine(FinalOpcode, *I))
      continue;
    if (!isUpdateOf(FinalOpcode, *I))
      return false;
    // The running value is combined with one element; a subtraction or a
    // division has it on the left.
    if (OnCycleOps != 1)
      return false;
    unsigned Op = I->getOpcode();
    if ((Op == Instruction::Sub || Op == Instruction::FSub || Op == Instruction::FDiv) &&
        !OnCycle(I->getOperand(0)))
      return false;
  }
  return true;
}

/// The two values a merge of the running value chooses between: a PHI's
/// incoming values, or a blend's values (its operands are value, mask
/// pairs); none for anything else.
static SmallVector<const VPValue *, 2> mergedValues(const VPInstruction &I) {
  SmallVector<const VPValue *, 2> Values;
  if (const auto *Phi = dyn_cast<VPPHINode>(&I)) {
    for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K)
      Values.push_back(Phi->getIncomingValue(K));
  } else if (I.getOpcode() == VPInstruction::Blend && I.getNumOperands() % 2 == 0) {
    for (unsigned K = 0, E = I.getNumOperands(); K < E; K += 2)
      Values.push_back(I.getOperand(K));
  }
  return Values;
}

/// Whether `Exit`, the lanes an any-of final folds, is a select between
/// the reduction's header PHI and `Alt` whose result the PHI carries: then
/// a lane holds either the start value or `Alt`. A masked loop carries the
/// select through its new latch: a PHI, or once predicated a blend, of the
/// select and of the header PHI where the mask skipped the body.
static bool isAnyOfSelect(const VPValue &Exit, const VPValue &Alt) {
  const auto *Select = dyn_cast<VPInstruction>(&Exit);
  // Through the loop-closing PHIs after the loop.
  while (const auto *Closing = dyn_cast_or_null<VPPHINode>(Select)) {
    if (Closing->getNumIncomingValues() != 1 || !isOutsideLoops(*Closing))
      break;
    Select = dyn_cast<VPInstruction>(Closing->getIncomingValue(0u));
  }
  if (!Select)
    return false;
  const VPInstruction *Carried = Select;
  if (Select->getOpcode() != Instruction::Select) {
    SmallVector<const VPValue *, 2> Values = mergedValues(*Select);
    if (Values.size() != 2 || isOutsideLoops(*Select))
      return false;
    const auto *First = dyn_cast<VPInstruction>(Values[0]);
    const auto *Second = dyn_cast<VPInstruction>(Values[1]);
    Select = First && First->getOpcode() == Instruction::Select ? First : Second;
    const VPValue *Kept = Select == First ? Values[1] : Values[0];
    if (!Select || Select->getOpcode() != Instruction::Select ||
        !is_contained(Select->operands(), Kept) || !isa<VPPHINode>(Kept))
      return false;
  }
  for (unsigned K : {1u, 2u}) {
    const auto *Phi = dyn_cast<VPPHINode>(Select->getOperand(K));
    if (!Phi || Select->getOperand(3 - K) != &Alt || Phi->getNumIncomingValues() != 2)
      continue;
    // A merge in place of the select keeps the header PHI's own value.
    if (Carried != Select && !is_contained(mergedValues(*Carried), Phi))
      continue;
    const VPValue *In0 = Phi->getIncomingValue(0u), *In1 = Phi->getIncomingValue(1u);
    if ((isa<VPReductionInit>(In0) && In1 == Carried) ||
        (isa<VPReductionInit>(In1) && In0 == Carried))
      return true;
  }
  return false;
}

BasicBlock *CodeGenLLVM::processSOALayout(VPAllocatePrivate *P, Value *Orig, Type *T,
                                          Value *Lane) {
  // Row J holds element J of every lane: the lane's element of each row,
  // one at a time, to element J of the original. The rows of a nested
  // array follow one another as those of a flat one would.
  Type *E = getSOAElementType(T);
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  const uint64_t N =
      DL.getTypeAllocSize(T).getFixedValue() / DL.getTypeAllocSize(E).getFixedValue();
  if (N == 0)
    return Builder.GetInsertBlock();
  Type *Flat = ArrayType::get(E, N);
  Type *Rows = getSOALayoutType(Flat, VF);
  Value *Base = PrivateWidenMap.lookup(P);
  Lane = Builder.CreateZExtOrTrunc(Lane, Builder.getInt64Ty());
  emitCountedLoop("array.last.private.loop", N, 1, [&](Value *J) {
    Value *Zero = Builder.getInt64(0);
    Value *Elem = Builder.CreateLoad(E, Builder.CreateGEP(Rows, Base, {Zero, J, Lane}));
    Builder.CreateStore(Elem, Builder.CreateGEP(Flat, Orig, {Zero, J}));
  });
  return Builder.GetInsertBlock();
}

void CodeGenLLVM::vectorizePrivateFinalArray(VPInstruction *I) {
  // The last lane's elements, taken from the rows, or its whole object
  // copied to the original.
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  if (isSOALaidOutPrivate(*P)) {
    Value *Orig = getScalarValue(I->getOperand(1), 0);
    if (I->getOpcode() == VPInstruction::PrivateFinalArray) {
      processSOALayout(P, Orig, P->getAllocatedType(), Builder.getInt64(VF - 1));
      return;
    }
    emitForLastActiveLane(I->getOperand(2), [&](Value *Lane) {
      processSOALayout(P, Orig, P->getAllocatedType(), Lane);
    });
    return;
  }
  auto Copy = [&](Value *Src) {
    Value *Dst = getScalarValue(I->getOperand(1), 0);
    const DataLayout &DL = OrigLoop->getHeader()->getDataLayout();
    Type *T = P->getAllocatedType();
    // The original is only known as aligned as its pointer shows.
    Builder.CreateMemCpy(Dst, Dst->getPointerAlignment(DL), Src, P->getAlignment(),
                         DL.getTypeAllocSize(T).getFixedValue());
  };
  if (I->getOpcode() == VPInstruction::PrivateFinalArray)
    return Copy(getScalarValue(P, VF - 1));
  emitForLastActiveLane(I->getOperand(2), [&](Value *Lane) {
    Copy(Builder.CreateExtractElement(getVectorValue(P), Lane, "priv.extract"));
  });
}

void CodeGenLLVM::vectorizePrivateLastValueNonPOD(VPInstruction *I) {
  // The copy assignment, from the last lane's object to the original.
  auto Assign = [&](Function *Fn, Value *Src) {
    Builder.CreateCall(Fn->getFunctionType(), Fn, {getScalarValue(I->getOperand(1), 0), Src});
  };
  if (I->getOpcode() == VPInstruction::PrivateLastValueNonPOD)
    return Assign(
        cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPOD>>(I)->getFunction(),
        getScalarValue(I->getOperand(0), VF - 1));
  Function *Fn =
      cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODMasked>>(I)->getFunction();
  emitForLastActiveLane(I->getOperand(2), [&](Value *Lane) {
    Assign(Fn, Builder.CreateExtractElement(getVectorValue(I->getOperand(0)), Lane,
                                            "priv.extract"));
  });
}

void CodeGenLLVM::vectorizeReductionFinalUDR(VPInstruction *I) {
  auto *F = cast<VPReductionFinalUDR>(I);
  Value *Orig = getScalarValue(I->getOperand(1), 0);
  Function *Combiner = F->getCombiner();
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    Builder.CreateCall(Combiner->getFunctionType(), Combiner,
                       {Orig, getScalarValue(I->getOperand(0), Lane)});
  if (Function *Dtor = F->getDestructor())
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Builder.CreateCall(Dtor->getFunctionType(), Dtor, {getScalarValue(I->getOperand(0), Lane)});
}

void CodeGenLLVM::generateNonPODArrayReductionInit(VPReductionInitArray *I) {
  // Every element of every lane's copy: built, then set from the original
  // element.
  auto *P = cast<VPAllocatePrivate>(I->getOperand(1));
  Type *T = P->getAllocatedType();
  Value *Orig = getScalarValue(I->getOperand(0), 0);
  Function *Ctor = I->getCtor(), *Init = I->getInitializer();
  generateNestedLoopsForNonPODArray(P, [&](Value *J, Value *LanePtr) {
    Value *Zero = Builder.getInt64(0);
    Value *Elem = Builder.CreateGEP(T, LanePtr, {Zero, J}, "elem.ptr");
    if (Ctor)
      Builder.CreateCall(Ctor->getFunctionType(), Ctor, {Elem});
    if (Init)
      Builder.CreateCall(Init->getFunctionType(), Init,
                         {Elem, Builder.CreateGEP(T, Orig, {Zero, J}, "orig.elem.ptr")});
  });
}

void CodeGenLLVM::generateNonPODArrayReductionFinal(VPReductionFinalUDR *I) {
  // Lane by lane, every element combined into the original element, then
  // destroyed.
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  Type *T = P->getAllocatedType();
  Value *Orig = getScalarValue(I->getOperand(1), 0);
  Function *Combiner = I->getCombiner(), *Dtor = I->getDestructor();
  generateNestedLoopsForNonPODArray(P, [&](Value *J, Value *LanePtr) {
    Value *Zero = Builder.getInt64(0);
    Value *Elem = Builder.CreateGEP(T, LanePtr, {Zero, J}, "elem.ptr");
    Builder.CreateCall(Combiner->getFunctionType(), Combiner,
                       {Builder.CreateGEP(T, Orig, {Zero, J}, "orig.elem.ptr"), Elem});
    if (Dtor)
      Builder.CreateCall(Dtor->getFunctionType(), Dtor, {Elem});
  });
}

namespace {

/// The functions of a running user-defined scan of either form.
struct ScanFunctions {
  Function *Combiner, *Initializer, *Ctor, *Dtor;
};

template <typename UDS> ScanFunctions scanFunctionsOf(const UDS &I) {
  return {I.getCombiner(), I.getInitializer(), I.getCtor(), I.getDtor()};
}

ScanFunctions scanFunctionsOf(const VPInstruction &I) {
  if (I.getOpcode() == VPInstruction::RunningInclusiveUDS)
    return scanFunctionsOf(cast<VPRunningInclusiveUDS>(I));
  return scanFunctionsOf(cast<VPRunningExclusiveUDS>(I));
}

} // namespace

void CodeGenLLVM::vectorizeRunningUDS(VPInstruction *I) {
  // R, the original, carries the scan; P(L) is lane L's copy, which holds
  // the lane's element and receives the lane's running value.
  // Under a mask (a masked loop) only the lanes it keeps take part: the
  // others' copies were never built.
  const ScanFunctions Fns = scanFunctionsOf(*I);
  Value *LaneOn = nullptr;
  auto Call = [&](Function *F, ArrayRef<Value *> Args) {
    CallInst *C = Builder.CreateCall(F->getFunctionType(), F, Args);
    if (LaneOn)
      PredicatedInsts.push_back({C, LaneOn});
  };
  auto EnterLane = [&](unsigned Lane) {
    if (!MaskValue)
      return;
    Value *Bit = Builder.CreateExtractElement(MaskValue, Builder.getInt64(Lane), "Predicate");
    LaneOn = Builder.CreateICmpEQ(Bit, ConstantInt::getTrue(Bit->getType()));
  };
  Value *R = getScalarValue(I->getOperand(1), 0);
  if (I->getOpcode() == VPInstruction::RunningInclusiveUDS) {
    // R already includes the last lane when the lanes are done.
    for (unsigned Lane = 0; Lane < VF; ++Lane) {
      Value *P = getScalarValue(I->getOperand(0), Lane);
      EnterLane(Lane);
      Call(Fns.Combiner, {R, P});
      Call(Fns.Initializer, {P, R});
      Call(Fns.Combiner, {P, R});
    }
    return;
  }
  // T keeps the lane's element while its copy takes the value before it.
  Value *T = getScalarValue(I->getOperand(2), 0);
  if (Fns.Ctor)
    Call(Fns.Ctor, {T});
  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    Value *P = getScalarValue(I->getOperand(0), Lane);
    EnterLane(Lane);
    Call(Fns.Initializer, {T, R});
    Call(Fns.Combiner, {T, P});
    Call(Fns.Initializer, {P, R});
    Call(Fns.Combiner, {P, R});
    Call(Fns.Combiner, {R, T});
  }
  LaneOn = nullptr;
  if (Fns.Dtor)
    Call(Fns.Dtor, {T});
}

void CodeGenLLVM::emitCountedLoop(StringRef Name, uint64_t Count, uint64_t Step,
                                  function_ref<void(Value *J)> Body) {
  BasicBlock *Orig = Builder.GetInsertBlock();
  Instruction *At = &*Builder.GetInsertPoint();
  BasicBlock *Exit = Orig->splitBasicBlock(At->getIterator(), Name + ".exit");
  auto *Loop = BasicBlock::Create(Builder.getContext(), Name, Orig->getParent(), Exit);
  enterBlock(Loop);
  enterBlock(Exit);
  Orig->getTerminator()->setSuccessor(0, Loop);
  Builder.SetInsertPoint(Loop);
  PHINode *J = Builder.CreatePHI(Builder.getInt64Ty(), 2, Name + ".idx");
  J->addIncoming(Builder.getInt64(0), Orig);
  Body(J);
  Value *Next = Builder.CreateAdd(J, Builder.getInt64(Step), "next." + Name + ".idx");
  J->addIncoming(Next, Builder.GetInsertBlock());
  Builder.CreateCondBr(Builder.CreateICmpULT(Next, Builder.getInt64(Count), Name + ".cond"), Loop,
                       Exit);
  Builder.SetInsertPoint(At);
  TransformState->PrevIRBlock = Exit;
}

void CodeGenLLVM::generatePODArrayReductionInit(VPInstruction *I) {
  auto *P = cast<VPAllocatePrivate>(I->getOperand(1));
  auto *T = cast<ArrayType>(P->getAllocatedType());
  Type *E = T->getElementType();
  Value *Identity = getScalarValue(I->getOperand(0), 0);
  const uint64_t N = T->getNumElements();
  if (isSOALaidOutPrivate(*P)) {
    // Rows of VF elements, one row per element: VF * N elements in a row.
    Value *Base = PrivateWidenMap.lookup(P);
    emitCountedLoop("array.redn.init.loop", N * VF, 1, [&](Value *J) {
      Builder.CreateStore(Identity, Builder.CreateGEP(E, Base, J, "cur.elem.ptr"));
    });
    return;
  }
  // Each lane's array, wherever its copy is.
  emitCountedLoop("array.redn.init.loop", N, 1, [&](Value *J) {
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Builder.CreateStore(Identity, Builder.CreateGEP(T, getScalarValue(P, Lane),
                                                      {Builder.getInt64(0), J}, "cur.elem.ptr"));
  });
}

void CodeGenLLVM::generatePODArrayReductionFinal(VPInstruction *I) {
  auto *F = cast<VPReductionFinalArray>(I);
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  auto *T = cast<ArrayType>(P->getAllocatedType());
  Type *E = T->getElementType();
  const uint64_t N = T->getNumElements();
  const unsigned Opcode = F->getBinOpcode();
  const FastMathFlags FMF = reductionFMF(I);
  const bool MinMax = minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic;
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  const Align EltAlign = DL.getABITypeAlign(E);
  Value *Orig = getScalarValue(I->getOperand(1), 0);
  auto Combine = [&](Value *A, Value *B) { return combineReductionValues(Opcode, A, B, FMF); };
  if (isSOALaidOutPrivate(*P)) {
    // Row J holds element J of every lane: one horizontal reduction per
    // element, started from the original element.
    Value *Base = PrivateWidenMap.lookup(P);
    Type *SOATy = getSOALayoutType(T, VF);
    auto *LanesTy = FixedVectorType::get(E, VF);
    emitCountedLoop("soa.array.redn.final.loop", N, 1, [&](Value *J) {
      Value *Zero = Builder.getInt64(0);
      Value *Lanes = Builder.CreateAlignedLoad(
          LanesTy, Builder.CreateGEP(SOATy, Base, {Zero, J}), EltAlign, "priv.arr.lanes");
      Value *OrigPtr = Builder.CreateGEP(T, Orig, {Zero, J}, "orig.arr.gep");
      Value *OrigElt = Builder.CreateAlignedLoad(E, OrigPtr, EltAlign, "orig.arr.ld");
      Value *R = createVectorReduce(getVectorReduceIntrinsic(Opcode), Lanes,
                                    MinMax ? nullptr : OrigElt, Opcode, FMF);
      if (MinMax)
        R = generateMinMaxSequence(Opcode, OrigElt, R, FMF);
      Builder.CreateAlignedStore(R, OrigPtr, EltAlign);
    });
    return;
  }
  // Elements W at a time, W the widest power of two that fits a register
  // and the array; the last N mod W one at a time.
  uint64_t RegBits =
      TTI ? TTI->getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue()
          : 128;
  uint64_t EltBits = DL.getTypeSizeInBits(E).getFixedValue();
  uint64_t W = std::max<uint64_t>(
      1, std::min<uint64_t>({RegBits / EltBits, uint64_t(bit_floor(N)), uint64_t(32)}));
  const uint64_t Main = N - N % W;
  auto ElementLoop = [&](StringRef Name, Type *Ty, uint64_t From, uint64_t To, uint64_t Step) {
    emitCountedLoop(Name, To - From, Step, [&](Value *J0) {
      Value *J = From ? Builder.CreateAdd(J0, Builder.getInt64(From)) : J0;
      Value *Zero = Builder.getInt64(0);
      Value *OrigPtr = Builder.CreateGEP(T, Orig, {Zero, J}, "orig.arr.gep");
      Value *A = Builder.CreateAlignedLoad(Ty, OrigPtr, EltAlign, "orig.arr.ld");
      for (unsigned Lane = 0; Lane < VF; ++Lane) {
        Value *LanePtr =
            Builder.CreateGEP(T, getScalarValue(P, Lane), {Zero, J}, "priv.arr.gep.lane");
        A = Combine(A, Builder.CreateAlignedLoad(Ty, LanePtr, EltAlign, "priv.arr.ld.lane"));
      }
      Builder.CreateAlignedStore(A, OrigPtr, EltAlign);
    });
  };
  if (W > 1)
    ElementLoop("array.redn.final.main.loop", FixedVectorType::get(E, W), 0, Main, W);
  if (Main != N)
    ElementLoop(W > 1 ? "array.redn.final.rem.loop" : "array.redn.final.main.loop", E, Main, N, 1);
}

Value *CodeGenLLVM::combineReductionValues(unsigned Opcode, Value *A, Value *B,
                                           FastMathFlags FMF) {
  if (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic)
    return generateMinMaxSequence(Opcode, A, B, FMF);
  Value *R = Builder.CreateBinOp(
      static_cast<Instruction::BinaryOps>(getReductionCombineOpcode(Opcode)), A, B, "arr.fin.red");
  applyFMF(R, FMF);
  return R;
}

void CodeGenLLVM::emitCountedLoop(StringRef Name, Value *Count,
                                  function_ref<void(Value *J)> Body) {
  BasicBlock *Orig = Builder.GetInsertBlock();
  Instruction *At = &*Builder.GetInsertPoint();
  Value *N = Builder.CreateZExtOrTrunc(Count, Builder.getInt64Ty());
  Value *Any = Builder.CreateICmpUGT(N, Builder.getInt64(0), Name + ".guard");
  BasicBlock *Exit = Orig->splitBasicBlock(At->getIterator(), Name + ".exit");
  auto *Loop = BasicBlock::Create(Builder.getContext(), Name, Orig->getParent(), Exit);
  enterBlock(Loop);
  enterBlock(Exit);
  Orig->getTerminator()->eraseFromParent();
  Builder.SetInsertPoint(Orig);
  Builder.CreateCondBr(Any, Loop, Exit);
  Builder.SetInsertPoint(Loop);
  PHINode *J = Builder.CreatePHI(Builder.getInt64Ty(), 2, Name + ".idx");
  J->addIncoming(Builder.getInt64(0), Orig);
  Body(J);
  Value *Next = Builder.CreateAdd(J, Builder.getInt64(1), "next." + Name + ".idx");
  J->addIncoming(Next, Builder.GetInsertBlock());
  Builder.CreateCondBr(Builder.CreateICmpULT(Next, N, Name + ".cond"), Loop, Exit);
  Builder.SetInsertPoint(At);
  TransformState->PrevIRBlock = Exit;
}

void CodeGenLLVM::allocateDVBufferMem(VPAllocateDVBuffer *B) {
  // One array of VF times the count, lane L's data from element L times
  // the count.
  Type *E = B->getElementType();
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  const uint64_t EltSize = DL.getTypeAllocSize(E).getFixedValue();
  Value *N = getScalarValue(B->getOperand(0), 0);
  Value *Count = Builder.CreateMul(ConstantInt::get(N->getType(), VF), N);
  std::string Name = B->getOrigName().str() + ".vec";
  AllocaInst *Buffer = Builder.CreateAlloca(E, DL.getAllocaAddrSpace(), Count, Name);
  Buffer->setAlignment(Align(bit_floor(std::max<uint64_t>(1, VF * EltSize))));
  Value *Offsets = PoisonValue::get(FixedVectorType::get(N->getType(), VF));
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    Offsets = Builder.CreateInsertElement(
        Offsets, Builder.CreateMul(ConstantInt::get(N->getType(), Lane), N),
        Builder.getInt64(Lane), "ind.step.vec");
  Value *Data = Builder.CreatePointerBitCastOrAddrSpaceCast(Buffer, B->getType(), Name + ".bc");
  VPWidenMap[B] = Builder.CreateGEP(E, Data, Offsets, Name + ".base.addr");
}

void CodeGenLLVM::generateF90DVArrayReductionInit(VPInstruction *I) {
  // The lanes' data lie one after another in one buffer, from lane 0's.
  Type *E = cast<VPF90DVReductionInit>(I)->getElementType();
  Value *Identity = getScalarValue(I->getOperand(0), 0);
  Value *N = getScalarValue(I->getOperand(2), 0);
  Value *Count = Builder.CreateMul(N, ConstantInt::get(N->getType(), VF));
  Value *Data = Builder.CreateLoad(PointerType::get(Builder.getContext(), 0),
                                   getScalarValue(I->getOperand(1), 0));
  emitCountedLoop("array.redn.init.loop", Count, [&](Value *J) {
    Builder.CreateStore(Identity, Builder.CreateGEP(E, Data, J, "cur.ptr"));
  });
}

void CodeGenLLVM::generateF90DVArrayReductionFinal(VPInstruction *I) {
  auto *F = cast<VPReductionFinalF90DV>(I);
  Type *E = F->getElementType();
  const unsigned Opcode = F->getBinOpcode();
  const FastMathFlags FMF = reductionFMF(I);
  const Align EltAlign = OrigHeader->getModule()->getDataLayout().getABITypeAlign(E);
  Type *DataPtrTy = PointerType::get(Builder.getContext(), 0);
  Value *OrigData = Builder.CreateLoad(DataPtrTy, getScalarValue(I->getOperand(1), 0));
  SmallVector<Value *, 16> LaneData;
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    LaneData.push_back(Builder.CreateLoad(DataPtrTy, getScalarValue(I->getOperand(0), Lane)));
  emitCountedLoop("array.redn.final.rem.loop", getScalarValue(I->getOperand(2), 0),
                  [&](Value *J) {
                    Value *OrigPtr = Builder.CreateGEP(E, OrigData, J, "orig.arr.gep");
                    Value *A = Builder.CreateAlignedLoad(E, OrigPtr, EltAlign, "orig.arr.ld");
                    for (Value *Data : LaneData)
                      A = combineReductionValues(
                          Opcode, A,
                          Builder.CreateAlignedLoad(
                              E, Builder.CreateGEP(E, Data, J, "priv.arr.gep.lane"), EltAlign,
                              "priv.arr.ld.lane"),
                          FMF);
                    Builder.CreateAlignedStore(A, OrigPtr, EltAlign);
                  });
}

void CodeGenLLVM::vectorizeF90DVPrivateFinal(VPInstruction *I) {
  Type *E = I->getOpcode() == VPInstruction::F90DVPrivateFinal
                ? cast<VPF90DVPrivateFinal>(I)->getElementType()
                : cast<VPF90DVPrivateFinalMasked>(I)->getElementType();
  const Align A = OrigHeader->getModule()->getDataLayout().getPrefTypeAlign(E);
  Type *DataPtrTy = PointerType::get(Builder.getContext(), 0);
  Value *Dst = getScalarValue(I->getOperand(1), 0);
  Value *Bytes = getScalarValue(I->getOperand(2), 0);
  auto Copy = [&](Value *Src) {
    Value *SrcData = Builder.CreateLoad(DataPtrTy, Src);
    Value *DstData = Builder.CreateLoad(DataPtrTy, Dst);
    Builder.CreateMemCpy(DstData, A, SrcData, A, Bytes);
  };
  if (I->getOpcode() == VPInstruction::F90DVPrivateFinal)
    return Copy(getScalarValue(I->getOperand(0), VF - 1));
  emitForLastActiveLane(I->getOperand(3), [&](Value *Lane) {
    Copy(Builder.CreateExtractElement(getVectorValue(I->getOperand(0)), Lane, "priv.extract"));
  });
}

void CodeGenLLVM::generateComplexReductionFinal(VPInstruction *I) {
  auto *F = cast<VPReductionFinalCmplx>(I);
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  Type *E = P->getAllocatedType()->getContainedType(0);
  const DataLayout &DL = OrigHeader->getModule()->getDataLayout();
  const Align A = DL.getABITypeAlign(E);
  const FastMathFlags FMF = reductionFMF(I);
  auto *PairTy = FixedVectorType::get(E, 2);
  // The lanes' pairs side by side: real, imaginary, real, ...
  Value *V;
  if (Value *Base = PrivateWidenMap.lookup(P)) {
    V = Builder.CreateAlignedLoad(FixedVectorType::get(E, 2 * VF), Base, A, "cmplx.fin.vec");
  } else {
    SmallVector<Value *, 16> Pairs;
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Pairs.push_back(Builder.CreateAlignedLoad(PairTy, getScalarValue(P, Lane), A));
    V = concatenateVectors(Builder, Pairs);
  }
  auto BinOp = static_cast<Instruction::BinaryOps>(getReductionCombineOpcode(F->getBinOpcode()));
  // The last half of the pairs folds onto the first; of an odd count, the
  // middle pair is carried over as it is (a shuffle by elements would pair
  // a real part with an imaginary one).
  for (unsigned Pairs = VF; Pairs > 1;) {
    const unsigned Folded = Pairs / 2, Left = Pairs - Folded;
    SmallVector<int, 32> Mask(2 * VF, PoisonMaskElem);
    for (unsigned K = 0; K < 2 * Folded; ++K)
      Mask[K] = int(2 * Left + K);
    Value *Half = Builder.CreateShuffleVector(V, Mask, "cmplx.fin.second.half");
    Value *Sum = Builder.CreateBinOp(BinOp, V, Half, "cmplx.fin.redop");
    applyFMF(Sum, FMF);
    if (Left != Folded) {
      SmallVector<int, 32> Keep(2 * VF, PoisonMaskElem);
      for (unsigned K = 0; K < 2 * Folded; ++K)
        Keep[K] = int(K);
      Keep[2 * Folded] = int(2 * VF + 2 * Folded);
      Keep[2 * Folded + 1] = int(2 * VF + 2 * Folded + 1);
      Sum = Builder.CreateShuffleVector(Sum, V, Keep, "cmplx.fin.middle.pair");
    }
    V = Sum;
    Pairs = Left;
  }
  Value *Reduced = Builder.CreateShuffleVector(V, ArrayRef<int>{0, 1}, "cmplx.fin.vec.reduced");
  Value *Orig = getScalarValue(I->getOperand(1), 0);
  Value *OrigPair = Builder.CreateAlignedLoad(PairTy, Orig, A, "orig.cmplx");
  Value *Final = Builder.CreateBinOp(BinOp, OrigPair, Reduced, "cmplx.final");
  applyFMF(Final, FMF);
  Builder.CreateAlignedStore(Final, Orig, A);
}

void CodeGenLLVM::enterBlock(BasicBlock *BB) {
  BlockOrder[BB] = BlockOrder.size() + 1;
}

void CodeGenLLVM::generateNestedLoopsForNonPODArray(
    VPAllocatePrivate *P, function_ref<void(Value *Index, Value *LanePtr)> PerElement) {
  auto *T = cast<ArrayType>(P->getAllocatedType());
  if (T->getNumElements() == 0)
    return;
  Value *LanePtrs = getVectorValue(P);
  BasicBlock *Orig = Builder.GetInsertBlock();
  Instruction *At = &*Builder.GetInsertPoint();
  Function *F = Orig->getParent();
  LLVMContext &Ctx = Builder.getContext();
  BasicBlock *Exit = Orig->splitBasicBlock(At->getIterator(), "nonpod.array.loop.exit");
  auto *Outer = BasicBlock::Create(Ctx, "nonpod.array.outer.loop", F, Exit);
  auto *Inner = BasicBlock::Create(Ctx, "nonpod.array.inner.loop", F, Exit);
  auto *Inc = BasicBlock::Create(Ctx, "nonpod.array.outer.loop.inc", F, Exit);
  for (BasicBlock *BB : {Outer, Inner, Inc, Exit})
    enterBlock(BB);
  Orig->getTerminator()->setSuccessor(0, Outer);

  Builder.SetInsertPoint(Outer);
  PHINode *Lane = Builder.CreatePHI(Builder.getInt64Ty(), 2);
  Lane->addIncoming(Builder.getInt64(0), Orig);
  Value *LanePtr = Builder.CreateExtractElement(LanePtrs, Lane, "priv.extract");
  Builder.CreateBr(Inner);

  Builder.SetInsertPoint(Inner);
  PHINode *J = Builder.CreatePHI(Builder.getInt64Ty(), 2);
  J->addIncoming(Builder.getInt64(0), Outer);
  PerElement(J, LanePtr);
  Value *NextJ = Builder.CreateAdd(J, Builder.getInt64(1));
  J->addIncoming(NextJ, Builder.GetInsertBlock());
  Builder.CreateCondBr(Builder.CreateICmpULT(NextJ, Builder.getInt64(T->getNumElements())), Inner,
                       Inc);

  Builder.SetInsertPoint(Inc);
  Value *NextLane = Builder.CreateAdd(Lane, Builder.getInt64(1));
  Lane->addIncoming(NextLane, Inc);
  Builder.CreateCondBr(Builder.CreateICmpULT(NextLane, Builder.getInt64(VF)), Outer, Exit);

  Builder.SetInsertPoint(At);
  TransformState->PrevIRBlock = Exit;
}

void CodeGenLLVM::vectorizePrivateNonPODArrayCall(VPInstruction *I) {
  // A constructor or destructor for every element of every lane's array.
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  Type *T = P->getAllocatedType();
  Function *Fn =
      I->getOpcode() == VPInstruction::PrivateNonPODArrayCtor
          ? cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayCtor>>(I)->getFunction()
          : cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayDtor>>(I)->getFunction();
  generateNestedLoopsForNonPODArray(P, [&](Value *J, Value *LanePtr) {
    Value *Elem = Builder.CreateGEP(T, LanePtr, {Builder.getInt64(0), J});
    Builder.CreateCall(Fn->getFunctionType(), Fn, {Elem});
  });
}

void CodeGenLLVM::vectorizePrivateLastValueNonPODArray(VPInstruction *I) {
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  if (I->getOpcode() == VPInstruction::PrivateLastValueNonPODArray)
    return vectorizePrivateLastValueNonPODArray(
        I, cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODArray>>(I)
               ->getFunction(),
        getScalarValue(P, VF - 1));
  Function *Assign =
      cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODArrayMasked>>(I)
          ->getFunction();
  emitForLastActiveLane(I->getOperand(2), [&](Value *Lane) {
    vectorizePrivateLastValueNonPODArray(
        I, Assign, Builder.CreateExtractElement(getVectorValue(P), Lane, "priv.extract"));
  });
}

void CodeGenLLVM::vectorizePrivateLastValueNonPODArray(VPInstruction *I, Function *Assign,
                                                       Value *Src) {
  // The copy assignment of every element, from the chosen lane's array.
  auto *P = cast<VPAllocatePrivate>(I->getOperand(0));
  auto *T = cast<ArrayType>(P->getAllocatedType());
  if (T->getNumElements() == 0)
    return;
  Value *Dst = getScalarValue(I->getOperand(1), 0);
  emitCountedLoop("array.nonpod.last.private.loop", T->getNumElements(), 1, [&](Value *J) {
    Value *Zero = Builder.getInt64(0);
    Builder.CreateCall(Assign->getFunctionType(), Assign,
                       {Builder.CreateGEP(T, Dst, {Zero, J}), Builder.CreateGEP(T, Src, {Zero, J})});
  });
}

/// Whether `V` is a mask of one bit per lane.
static bool isLaneMask(const VPValue &V) { return V.getType()->isIntegerTy(1); }

/// Whether `Final`, an index reduction's four-operand final, follows a
/// parent the generator folds: a linear index (integer lanes) the final of
/// its min/max reduction, any other index the final of a linear index.
static bool isLowerableIndexFinal(const VPReductionFinal &Final) {
  const unsigned Opcode = Final.getBinOpcode();
  const Intrinsic::ID ID = minMaxIntrinsicOf(Opcode);
  if (ID != Intrinsic::smin && ID != Intrinsic::umin && ID != Intrinsic::smax &&
      ID != Intrinsic::umax)
    return false;
  Type *Ty = Final.getType();
  const auto *ParentFinal = dyn_cast<VPReductionFinal>(Final.getOperand(3));
  if (Final.getOperand(1)->getType() != Ty || !ParentFinal ||
      ParentFinal->getOpcode() != VPInstruction::ReductionFinal ||
      Final.getOperand(2)->getType() != ParentFinal->getType())
    return false;
  Type *ParentTy = ParentFinal->getType();
  if (Final.isLinearIndex())
    return Ty->isIntegerTy() && ParentFinal->getNumOperands() <= 2 &&
           !ParentFinal->isLinearIndex() &&
           (ParentTy->isIntegerTy() || ParentTy->isFloatingPointTy());
  return (Ty->isIntegerTy() || Ty->isFloatingPointTy() || Ty->isPointerTy()) &&
         ParentFinal->isLinearIndex() && ParentTy->isIntegerTy();
}

/// A non-POD array private laid out as one array per lane.
static bool isNonPODArrayPrivate(const VPValue *V) {
  const auto *P = dyn_cast<VPAllocatePrivate>(V);
  return P && !(P->isSOASafe() && P->isSOAProfitable()) && isa<ArrayType>(P->getAllocatedType());
}

bool CodeGenLLVM::canLowerEntityInstruction(const VPInstruction &I) {
  Type *Ty = I.getType();
  bool ScalarTy = Ty->isIntegerTy() || Ty->isFloatingPointTy();
  switch (I.getOpcode()) {
  case VPInstruction::ReductionInit: {
    const auto &Init = cast<VPReductionInit>(I);
    // A complex sum's pair is stored into each lane's copy and read from
    // nowhere else.
    if (Init.isComplex())
      return I.getNumOperands() == 1 && isa<VPConstant>(I.getOperand(0)) &&
             all_of(I.users(), [&](const VPUser *U) {
               const auto *S = dyn_cast<VPLoadStoreInst>(U);
               return S && isComplexInitStore(*S);
             });
    return ScalarTy && I.getNumOperands() <= 2;
  }
  case VPInstruction::ReductionFinalCmplx: {
    // Pairs of floating-point values, added.
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(0));
    Type *T = P ? P->getAllocatedType() : nullptr;
    return T && T->getNumContainedTypes() == 2 && T->getContainedType(0)->isFloatingPointTy() &&
           T->getContainedType(0) == T->getContainedType(1) &&
           I.getOperand(1)->getType()->isPointerTy() &&
           cast<VPReductionFinalCmplx>(I).getBinOpcode() == Instruction::FAdd;
  }
  case VPInstruction::ReductionFinalInscan:
    return ScalarTy;
  case VPInstruction::RunningInclusiveReduction:
  case VPInstruction::RunningExclusiveReduction: {
    unsigned Opcode = I.getOpcode() == VPInstruction::RunningInclusiveReduction
                          ? cast<VPRunningInclusiveReduction>(I).getBinOpcode()
                          : cast<VPRunningExclusiveReduction>(I).getBinOpcode();
    return ScalarTy && (Instruction::isBinaryOp(Opcode) ||
                        minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic);
  }
  case VPInstruction::ExtractLastVectorLane:
    return ScalarTy || Ty->isPointerTy();
  case VPInstruction::ReductionFinal: {
    const auto &Final = cast<VPReductionFinal>(I);
    if (Final.getBinOpcode() == Instruction::ICmp || Final.getBinOpcode() == Instruction::FCmp)
      return (ScalarTy || Ty->isPointerTy()) && I.getNumOperands() == 3 &&
             isAnyOfSelect(*I.getOperand(0), *I.getOperand(2));
    if (I.getNumOperands() == 4)
      return isLowerableIndexFinal(Final);
    return ScalarTy && !Final.isLinearIndex() && I.getNumOperands() <= 2 &&
           getVectorReduceIntrinsic(Final.getBinOpcode()) != Intrinsic::not_intrinsic &&
           lanesComputedBy(Final.getBinOpcode(), I.getOperand(0));
  }
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
    return ScalarTy || Ty->isPointerTy();
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem: {
    // The third operand is the value before the loop, or the original
    // memory it is loaded from.
    Type *BeforeTy = I.getOperand(2)->getType();
    return (ScalarTy || Ty->isPointerTy()) && I.getOperand(1)->getType()->isIntegerTy() &&
           (BeforeTy == Ty || BeforeTy->isPointerTy());
  }
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
    // The value, then the loop's mask; the register form also the value
    // before the loop.
    return (ScalarTy || Ty->isPointerTy()) && I.getNumOperands() >= 2 &&
           isLaneMask(*I.getOperand(1)) &&
           (I.getOpcode() == VPInstruction::PrivateFinalMaskedMem || I.getNumOperands() == 3);
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked: {
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(0));
    // Copied whole from the last lane's array, or from the rows of the
    // lanes' elements element by element.
    if (!P || !P->getAllocatedType()->isSized() ||
        (P->isSOASafe() && P->isSOAProfitable() && !isSOALaidOutPrivate(*P)))
      return false;
    return I.getOperand(1)->getType()->isPointerTy() &&
           (I.getOpcode() == VPInstruction::PrivateFinalArray ||
            (I.getNumOperands() == 3 && isLaneMask(*I.getOperand(2))));
  }
  case VPInstruction::PrivateLastValueNonPOD:
  case VPInstruction::PrivateLastValueNonPODMasked: {
    const Function *Assign =
        I.getOpcode() == VPInstruction::PrivateLastValueNonPOD
            ? cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPOD>>(I).getFunction()
            : cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODMasked>>(I)
                  .getFunction();
    // Called with (destination, source).
    return takesPointers(Assign, 2) && I.getOperand(0)->getType()->isPointerTy() &&
           I.getOperand(1)->getType()->isPointerTy() &&
           (I.getOpcode() == VPInstruction::PrivateLastValueNonPOD ||
            (I.getNumOperands() == 3 && isLaneMask(*I.getOperand(2))));
  }
  case VPInstruction::ReductionInitArray:
    if (const auto &Init = cast<VPReductionInitArray>(I); Init.isUserDefined())
      return isNonPODArrayPrivate(I.getOperand(1)) && I.getOperand(0)->getType()->isPointerTy() &&
             (!Init.getCtor() || takesPointers(Init.getCtor(), 1)) &&
             (!Init.getInitializer() || takesPointers(Init.getInitializer(), 2));
    [[fallthrough]];
  case VPInstruction::ReductionFinalArray: {
    // Plain elements, in an array of the private's own.
    const bool Init = I.getOpcode() == VPInstruction::ReductionInitArray;
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(Init ? 1 : 0));
    const auto *T = P ? dyn_cast<ArrayType>(P->getAllocatedType()) : nullptr;
    if (!T || T->getNumElements() == 0 ||
        !(T->getElementType()->isIntegerTy() || T->getElementType()->isFloatingPointTy()))
      return false;
    if (Init)
      return I.getOperand(0)->getType() == T->getElementType();
    const unsigned Opcode = cast<VPReductionFinalArray>(I).getBinOpcode();
    return I.getOperand(1)->getType()->isPointerTy() &&
           (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic ||
            (Instruction::isBinaryOp(Opcode) &&
             getVectorReduceIntrinsic(Opcode) != Intrinsic::not_intrinsic));
  }
  case VPInstruction::RunningInclusiveUDS:
  case VPInstruction::RunningExclusiveUDS: {
    // The lanes' copies of one object each (and the exclusive scan's
    // temporary), passed to the user's functions by address.
    const ScanFunctions Fns = scanFunctionsOf(I);
    const bool Exclusive = I.getOpcode() == VPInstruction::RunningExclusiveUDS;
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(0));
    return P && !P->getAllocatedType()->isArrayTy() && I.getOperand(1)->getType()->isPointerTy() &&
           (!Exclusive ||
            (I.getNumOperands() == 3 && isa<VPAllocatePrivate>(I.getOperand(2)))) &&
           takesPointers(Fns.Combiner, 2) && takesPointers(Fns.Initializer, 2) &&
           (!Fns.Ctor || takesPointers(Fns.Ctor, 1)) && (!Fns.Dtor || takesPointers(Fns.Dtor, 1));
  }
  case VPInstruction::ReductionFinalUDR: {
    // One object, or one array of objects, per lane, each object passed to
    // the user's functions by address: an array laid out as a structure of
    // arrays has no objects to pass.
    const auto &F = cast<VPReductionFinalUDR>(I);
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(0));
    return P && (!P->getAllocatedType()->isArrayTy() || isNonPODArrayPrivate(P)) &&
           I.getOperand(1)->getType()->isPointerTy() && takesPointers(F.getCombiner(), 2) &&
           (!F.getDestructor() || takesPointers(F.getDestructor(), 1));
  }
  case VPInstruction::PrivateNonPODArrayCtor:
    return isNonPODArrayPrivate(I.getOperand(0)) &&
           takesPointers(
               cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayCtor>>(I).getFunction(),
               1);
  case VPInstruction::PrivateNonPODArrayDtor:
    return isNonPODArrayPrivate(I.getOperand(0)) &&
           takesPointers(
               cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateNonPODArrayDtor>>(I).getFunction(),
               1);
  case VPInstruction::PrivateLastValueNonPODArray:
    return isNonPODArrayPrivate(I.getOperand(0)) && I.getOperand(1)->getType()->isPointerTy() &&
           takesPointers(cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODArray>>(I)
                             .getFunction(),
                         2);
  case VPInstruction::PrivateLastValueNonPODArrayMasked:
    return isNonPODArrayPrivate(I.getOperand(0)) && I.getOperand(1)->getType()->isPointerTy() &&
           I.getNumOperands() == 3 && isLaneMask(*I.getOperand(2)) &&
           takesPointers(
               cast<VPPrivateNonPODInstImpl<VPInstruction::PrivateLastValueNonPODArrayMasked>>(I)
                   .getFunction(),
               2);
  case VPInstruction::F90DVReductionInit:
  case VPInstruction::ReductionFinalF90DV:
  case VPInstruction::F90DVPrivateFinal:
  case VPInstruction::F90DVPrivateFinalMasked: {
    // Each lane's dope vector in a copy of its own, whose first field is
    // the data address; sizes and counts are integers.
    const unsigned Op = I.getOpcode();
    const unsigned DVOp = Op == VPInstruction::F90DVReductionInit;
    const auto *P = dyn_cast<VPAllocatePrivate>(I.getOperand(DVOp));
    if (!P || (P->isSOASafe() && P->isSOAProfitable()) || !P->getAllocatedType()->isStructTy())
      return false;
    auto IsInt = [&](unsigned K) { return I.getOperand(K)->getType()->isIntegerTy(); };
    switch (Op) {
    case VPInstruction::F90DVReductionInit:
      return I.getNumOperands() == 3 && IsInt(2) &&
             I.getOperand(0)->getType() == cast<VPF90DVReductionInit>(I).getElementType();
    case VPInstruction::ReductionFinalF90DV: {
      const unsigned Opcode = cast<VPReductionFinalF90DV>(I).getBinOpcode();
      return I.getNumOperands() == 3 && I.getOperand(1)->getType()->isPointerTy() && IsInt(2) &&
             (minMaxIntrinsicOf(Opcode) != Intrinsic::not_intrinsic ||
              (Instruction::isBinaryOp(Opcode) &&
               getVectorReduceIntrinsic(Opcode) != Intrinsic::not_intrinsic));
    }
    case VPInstruction::F90DVPrivateFinal:
      return I.getNumOperands() == 3 && I.getOperand(1)->getType()->isPointerTy() && IsInt(2);
    default:
      return I.getNumOperands() == 4 && I.getOperand(1)->getType()->isPointerTy() && IsInt(2) &&
             isLaneMask(*I.getOperand(3));
    }
  }
  default:
    return false;
  }
}

const VPValue *liveOutValueOf(const VPlanVector &Plan, const PHINode *ExitPhi) {
  const VPExternalValues &Ext = Plan.getExternals();
  for (const auto &U : Ext.externalUses())
    if (U && U->getUnderlyingValue() == ExitPhi)
      if (VPLiveOutValue *L = Plan.getLiveOutValue(U->getMergeId()))
        return L->getValue();
  return nullptr;
}

const VPValue *mergedLiveOutValueOf(const VPlanVector &Plan, const PHINode *ExitPhi) {
  for (const auto &U : Plan.getExternals().externalUses())
    if (U && U->getUnderlyingValue() == ExitPhi && U->getNumOperands() != 0)
      return U->getOperand(0);
  return nullptr;
}

/// Whether the generator leaves a lane-0 value for `V` that is the value
/// the loop's users see after it.
static bool hasHandOverValue(const VPValue *V) {
  auto *I = dyn_cast_or_null<VPInstruction>(V);
  if (!I)
    return false;
  switch (I->getOpcode()) {
  case VPInstruction::ReductionFinal:
  case VPInstruction::ReductionFinalInscan:
  case VPInstruction::InductionFinal:
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem:
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
    return true;
  default:
    return false;
  }
}

bool CodeGenLLVM::canHandOverLiveOuts(const VPlanVector &Plan, const Loop &L) {
  BasicBlock *Exit = L.getUniqueExitBlock();
  for (BasicBlock *BB : L.blocks())
    for (Instruction &I : *BB)
      for (User *U : I.users()) {
        auto *UI = cast<Instruction>(U);
        if (L.contains(UI))
          continue;
        auto *Phi = dyn_cast<PHINode>(UI);
        if (!Phi || Phi->getParent() != Exit)
          return false;
      }
  for (PHINode &Phi : Exit->phis()) {
    // Every edge into the exit comes from the loop: the phi is the loop's
    // value, replaced as a whole by the one computed after the vector loop.
    for (BasicBlock *In : Phi.blocks())
      if (!L.contains(In))
        return false;
    if (!hasHandOverValue(liveOutValueOf(Plan, &Phi)))
      return false;
  }
  return true;
}

void CodeGenLLVM::fixLiveOutValues() {
  SmallVector<BasicBlock *, 2> NewPreds;
  for (BasicBlock *Pred : predecessors(LoopExitBlock))
    if (!OrigLoop->contains(Pred) && !is_contained(NewPreds, Pred))
      NewPreds.push_back(Pred);
  const bool Merged = Plan->isMergedCFG();
  for (PHINode &Phi : make_early_inc_range(LoopExitBlock->phis())) {
    auto *V = const_cast<VPValue *>(Merged ? mergedLiveOutValueOf(*Plan, &Phi)
                                           : liveOutValueOf(*Plan, &Phi));
    Value *New = getScalarValue(V, 0);
    // A source loop kept as the remainder still brings its own value: the
    // one after its last iteration. In a merged plan that value meets the
    // vector loop's in the final merge.
    if (!OrigLoopReused || Merged)
      while (Phi.getNumIncomingValues())
        Phi.removeIncomingValue(Phi.getNumIncomingValues() - 1, /*DeletePHIIfEmpty=*/false);
    for (BasicBlock *Pred : NewPreds)
      Phi.addIncoming(New, Pred);
  }
}

} // namespace vpo
} // namespace llvm
