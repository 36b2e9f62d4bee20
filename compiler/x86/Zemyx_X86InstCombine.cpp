//===- Zemyx_X86InstCombine.cpp - Instruction combine for X86 -------------===//

#include "Zemyx_X86InstCombine.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/SimplifyQuery.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/Analysis/VectorUtils.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

// Rewrites IR patterns into forms that suit X86 better, for both the new and the legacy pass
// manager. performX86InstCombine makes up to four sweeps over a function: gather intrinsics,
// joined roundings to half, masked accesses with a constant run, and, at the aggressive level,
// remainders, ors, float classification tests and logarithms. Most rewrites build the new value in
// front of the matched instruction and move its uses and name over. The old instruction stays
// behind without uses, and a closing simplification of each block erases what is trivially dead.
static cl::opt<bool> LinkMSVCCppRuntimeLib("link-msvc-cpp-runtime-lib", cl::init(false), cl::Hidden,
                                           cl::desc("Indicate if you'll link with MSVC's C++ runtime library."));
// While set, replaceX86GatherToGather turns the AVX2 gathers into the generic masked gather; the
// code here emits no scalar loads for them itself. Clearing it leaves those intrinsics as they
// are.
static cl::opt<bool> ScalarizeAVX2GatherIntrinsic("scalarize-avx2-gather-intrinsic", cl::init(true), cl::Hidden,
                                                  cl::desc("Indicate if scalarize avx2 gather intrinsic."));
static cl::opt<bool> ScalarizeAVX512GatherIntrinsic("scalarize-avx512-gather-intrinsic", cl::init(true),
                                                    cl::Hidden,
                                                    cl::desc("Indicate if scalarize avx512 gather intrinsic."));

// Takes effect only for a subtarget with F16C and above optimisation level None.
static cl::opt<bool> SplitJoinedHalfRoundings(
    "x86-split-joined-half-roundings", cl::init(true), cl::Hidden,
    cl::desc("Round floats to half in the 128-bit parts they were computed in"));

static cl::opt<bool> NarrowMaskedRuns(
    "x86-narrow-masked-runs", cl::init(true), cl::Hidden,
    cl::desc("A masked load or store whose constant mask sets one run of a power of two lanes "
             "accesses that run alone, unmasked"));

namespace {

// The families differ in their mask operand: AVX2 marks a lane by the sign bit of a full-width
// element, while the AVX-512 forms already carry one bit per lane. Only the AVX2 mask goes through
// signBitMask.
enum class GatherFamily { None, AVX2, AVX512 };

GatherFamily gatherFamilyOf(StringRef Name) {
  return StringSwitch<GatherFamily>(Name)
      .Cases({"llvm.x86.avx2.gather.d.d", "llvm.x86.avx2.gather.d.d.256", "llvm.x86.avx2.gather.d.pd",
              "llvm.x86.avx2.gather.d.pd.256", "llvm.x86.avx2.gather.d.ps", "llvm.x86.avx2.gather.d.ps.256",
              "llvm.x86.avx2.gather.d.q", "llvm.x86.avx2.gather.d.q.256"},
             GatherFamily::AVX2)
      .Cases({"llvm.x86.avx2.gather.q.d", "llvm.x86.avx2.gather.q.d.256", "llvm.x86.avx2.gather.q.pd",
              "llvm.x86.avx2.gather.q.pd.256", "llvm.x86.avx2.gather.q.ps", "llvm.x86.avx2.gather.q.ps.256",
              "llvm.x86.avx2.gather.q.q", "llvm.x86.avx2.gather.q.q.256"},
             GatherFamily::AVX2)
      .Cases({"llvm.x86.avx512.mask.gather.dpd.512", "llvm.x86.avx512.mask.gather.dpi.512",
              "llvm.x86.avx512.mask.gather.dpq.512", "llvm.x86.avx512.mask.gather.dps.512",
              "llvm.x86.avx512.mask.gather.qpd.512", "llvm.x86.avx512.mask.gather.qpi.512",
              "llvm.x86.avx512.mask.gather.qpq.512", "llvm.x86.avx512.mask.gather.qps.512"},
             GatherFamily::AVX512)
      .Cases({"llvm.x86.avx512.mask.gather3div2.df", "llvm.x86.avx512.mask.gather3div2.di",
              "llvm.x86.avx512.mask.gather3div4.df", "llvm.x86.avx512.mask.gather3div4.di",
              "llvm.x86.avx512.mask.gather3div4.sf", "llvm.x86.avx512.mask.gather3div4.si",
              "llvm.x86.avx512.mask.gather3div8.sf", "llvm.x86.avx512.mask.gather3div8.si"},
             GatherFamily::AVX512)
      .Cases({"llvm.x86.avx512.mask.gather3siv2.df", "llvm.x86.avx512.mask.gather3siv2.di",
              "llvm.x86.avx512.mask.gather3siv4.df", "llvm.x86.avx512.mask.gather3siv4.di",
              "llvm.x86.avx512.mask.gather3siv4.sf", "llvm.x86.avx512.mask.gather3siv4.si",
              "llvm.x86.avx512.mask.gather3siv8.sf", "llvm.x86.avx512.mask.gather3siv8.si"},
             GatherFamily::AVX512)
      .Default(GatherFamily::None);
}

/// The first `Count` lanes of `V`.
Value *leadingLanes(IRBuilder<> &Builder, Value *V, unsigned Count) {
  SmallVector<int, 16> Mask;
  for (unsigned I = 0; I < Count; ++I)
    Mask.push_back(static_cast<int>(I));
  return Builder.CreateShuffleVector(V, Mask);
}

/// An AVX2 gather mask as one bit per lane: each element's sign bit.
Value *signBitMask(IRBuilder<> &Builder, Value *Mask) {
  auto *MaskType = cast<FixedVectorType>(Mask->getType());
  const unsigned Lanes = MaskType->getNumElements();
  const unsigned Width = MaskType->getScalarSizeInBits();
  // A constant mask is folded lane by lane, so that later code sees constant bits: <-1, 0, -1, 0>
  // becomes <1, 0, 1, 0>. Float elements are read through their bit pattern, which makes -0.0 a
  // set lane.
  if (auto *C = dyn_cast<Constant>(Mask)) {
    SmallVector<Constant *, 16> Bits;
    for (unsigned I = 0; I < Lanes; ++I) {
      Constant *Element = C->getAggregateElement(I);
      std::optional<bool> Bit;
      if (auto *CI = dyn_cast_or_null<ConstantInt>(Element))
        Bit = CI->getValue().isSignBitSet();
      else if (auto *CF = dyn_cast_or_null<ConstantFP>(Element))
        Bit = CF->getValueAPF().bitcastToAPInt().isSignBitSet();
      // An element that is neither an integer nor a float constant, such as undef, gives up the
      // folding. The emptied list is the signal to fall through to the instructions below.
      if (!Bit) {
        Bits.clear();
        break;
      }
      Bits.push_back(Builder.getInt1(*Bit));
    }
    if (!Bits.empty())
      return ConstantVector::get(Bits);
  }
  // The bitcast lets float masks be shifted too. Truncation keeps the lowest bit, so the sign has
  // to be moved there first: for 32-bit lanes, 0x80000000 >> 31 is 1, while 0x7fffffff gives 0.
  Value *Integers = Builder.CreateBitCast(Mask, FixedVectorType::get(Builder.getIntNTy(Width), Lanes));
  Value *Shifted = Builder.CreateLShr(Integers, ConstantInt::get(Integers->getType(), Width - 1));
  return Builder.CreateTrunc(Shifted, FixedVectorType::get(Builder.getInt1Ty(), Lanes));
}

} // namespace

// Builds a generic masked gather in front of `II` and returns it, or returns null, with nothing
// inserted, when the call does not qualify. `II` itself is left untouched: moving its uses is up
// to the caller.
Value *llvm::replaceX86GatherToGather(IntrinsicInst *II) {
  const Function *Callee = II->getCalledFunction();
  const GatherFamily Family = Callee ? gatherFamilyOf(Callee->getName()) : GatherFamily::None;
  if (Family == GatherFamily::None || (Family == GatherFamily::AVX2 && !ScalarizeAVX2GatherIntrinsic) ||
      (Family == GatherFamily::AVX512 && !ScalarizeAVX512GatherIntrinsic) || II->arg_size() != 5)
    return nullptr;
  Value *PassThrough = II->getArgOperand(0);
  Value *Base = II->getArgOperand(1);
  Value *Index = II->getArgOperand(2);
  Value *Mask = II->getArgOperand(3);
  auto *Scale = dyn_cast<ConstantInt>(II->getArgOperand(4));
  auto *IndexType = dyn_cast<FixedVectorType>(Index->getType());
  auto *ResultType = dyn_cast<FixedVectorType>(II->getType());
  if (!Scale || !IndexType || !ResultType || !isa<FixedVectorType>(Mask->getType()))
    return nullptr;
  // The scale becomes an integer type of 8 * ScaleBytes bits below, so zero would ask for a type
  // with no bits. getLimitedValue saturates, so an oversized constant fails the upper bound
  // instead of wrapping into range.
  const uint64_t ScaleBytes = Scale->getLimitedValue();
  if (ScaleBytes == 0 || ScaleBytes > 8)
    return nullptr;
  // Index and result can differ in lane count, and the smaller count is what gets gathered.
  // llvm.x86.avx2.gather.d.pd has four indices for two doubles; llvm.x86.avx2.gather.q.ps has two
  // indices for four floats.
  const unsigned N = IndexType->getNumElements();
  const unsigned R = ResultType->getNumElements();
  // Every lane gathered needs its mask bit.
  if (cast<FixedVectorType>(Mask->getType())->getNumElements() < std::min(N, R))
    return nullptr;

  IRBuilder<> Builder(II);
  if (Family == GatherFamily::AVX2)
    Mask = signBitMask(Builder, Mask);
  // The masked gather needs addresses, mask, pass-through and result of equal lane count. Surplus
  // indices are dropped when R < N; when N < R the gather is made N lanes wide and padded
  // afterwards.
  FixedVectorType *GatherType = ResultType;
  if (R < N) {
    Index = leadingLanes(Builder, Index, R);
  } else if (N < R) {
    GatherType = FixedVectorType::get(ResultType->getElementType(), N);
    Mask = leadingLanes(Builder, Mask, N);
    PassThrough = leadingLanes(Builder, PassThrough, N);
  }
  // The element type supplies the scale: with a scale of 4 the step is an i32, so index 3
  // addresses Base + 12 bytes. Align(1) on the gather claims nothing about the addresses, since
  // the intrinsic promises nothing.
  Value *Addresses = Builder.CreateInBoundsGEP(Builder.getIntNTy(8 * ScaleBytes), Base, Index);
  Value *Gather = Builder.CreateMaskedGather(GatherType, Addresses, Align(1), Mask, PassThrough);
  if (N < R) {
    // Lane N of the shuffle is the first lane of the zero vector, so the lanes beyond the gathered
    // ones become zero, not pass-through. With N = 2 and R = 4 the shuffle mask is <0, 1, 2, 2>.
    SmallVector<int, 16> Widen;
    for (unsigned I = 0; I < R; ++I)
      Widen.push_back(static_cast<int>(I < N ? I : N));
    Gather = Builder.CreateShuffleVector(Gather, Constant::getNullValue(GatherType), Widen);
  }
  return Gather;
}

// Computes the remainder as X - trunc(X / Y) * Y. For 7.5 and 2 the quotient 3.75 truncates to 3
// and leaves 1.5; for -7.5 it truncates to -3 and leaves -1.5, so the sign follows the dividend as
// frem requires. A rounded quotient makes this inexact in general, hence the demand for the full
// set of fast-math flags.
bool X86InstCombineImpl::replaceFRem(Instruction &I) {
  if (I.getOpcode() != Instruction::FRem || !I.isFast())
    return false;
  Type *Element = I.getType()->getScalarType();
  if (!Element->isFloatTy() && !Element->isDoubleTy())
    return false;
  IRBuilder<> Builder(&I);
  Builder.setFastMathFlags(I.getFastMathFlags());
  Value *X = I.getOperand(0), *Y = I.getOperand(1);
  // Floats are computed in double: a 24-bit significand times a truncated quotient of up to 29
  // bits fits the 53 bits of a double, so that product is exact. The element count is kept as it
  // is, which covers scalable vectors as well.
  if (Element->isFloatTy()) {
    Type *Wide = Builder.getDoubleTy();
    if (auto *VT = dyn_cast<VectorType>(I.getType()))
      Wide = VectorType::get(Wide, VT->getElementCount());
    X = Builder.CreateFPExt(X, Wide);
    Y = Builder.CreateFPExt(Y, Wide);
  }
  Value *Quotient = Builder.CreateFDiv(X, Y);
  Value *Truncated = Builder.CreateUnaryIntrinsic(Intrinsic::trunc, Quotient, &I);
  Value *Remainder = Builder.CreateFSub(X, Builder.CreateFMul(Truncated, Y));
  if (Element->isFloatTy())
    Remainder = Builder.CreateFPCast(Remainder, I.getType());
  Remainder->takeName(&I);
  I.replaceAllUsesWith(Remainder);
  return true;
}

// Turns an or into an add when no bit can be set in both operands, since then no carry arises: 8 |
// 5 and 8 + 5 are both 13. An operand such as x << 3 has three known zero bits, so or-ing in 5
// qualifies, and a shift plus an add fits x86 address arithmetic.
bool X86InstCombineImpl::replaceOrToAdd(Instruction &I) {
  if (I.getOpcode() != Instruction::Or)
    return false;
  auto IsBitwise = [](const Value *V) {
    const auto *BO = dyn_cast<BinaryOperator>(V);
    return BO && (BO->getOpcode() == Instruction::And || BO->getOpcode() == Instruction::Or ||
                  BO->getOpcode() == Instruction::Xor);
  };
  // AVX-512 folds bitwise chains of vectors into one ternary-logic
  // instruction; an add would break the chain.
  if (m_Subtarget && m_Subtarget->checkFeatures("+avx512f") && I.getType()->isVectorTy() &&
      (any_of(I.users(), IsBitwise) || IsBitwise(I.getOperand(0)) || IsBitwise(I.getOperand(1))))
    return false;
  // Passing `I` as the context lets the bit analysis use assumptions and dominating conditions
  // that hold at this point of the function.
  const SimplifyQuery Query(I.getDataLayout(), &m_DT, &m_AC, &I);
  if (!haveNoCommonBitsSet(I.getOperand(0), I.getOperand(1), Query))
    return false;
  IRBuilder<> Builder(&I);
  Value *Sum = Builder.CreateAdd(I.getOperand(0), I.getOperand(1));
  Sum->takeName(&I);
  I.replaceAllUsesWith(Sum);
  return true;
}

/// The two operands of `V` when it is a shuffle that joins two vectors of
/// half its lanes end to end.
static bool isJoin(Value *V, Value *&Low, Value *&High) {
  auto *Shuf = dyn_cast<ShuffleVectorInst>(V);
  if (!Shuf || !Shuf->isConcat())
    return false;
  Low = Shuf->getOperand(0);
  High = Shuf->getOperand(1);
  return true;
}

/// The floats `Part` rounded to half: a join of parts wider than four
/// lanes part by part, the halves joined again.
static Value *roundPartsToHalf(IRBuilder<> &Builder, Value *Part) {
  const unsigned Lanes = cast<FixedVectorType>(Part->getType())->getNumElements();
  Value *Low = nullptr, *High = nullptr;
  // The recursion ends at four lanes or at a value that is not a join. Sixteen floats joined from
  // four parts of four give four roundings, while an eight-lane half that is no join is rounded
  // whole. Each level halves the lane count.
  if (Lanes <= 4 || !isJoin(Part, Low, High))
    return Builder.CreateFPTrunc(Part, FixedVectorType::get(Builder.getHalfTy(), Lanes));
  Value *RoundedLow = roundPartsToHalf(Builder, Low);
  Value *RoundedHigh = roundPartsToHalf(Builder, High);
  return Builder.CreateShuffleVector(RoundedLow, RoundedHigh, createSequentialMask(0, Lanes, 0));
}

bool X86InstCombineImpl::splitJoinedHalfRounding(Instruction &I) {
  // A chain of half operations computed in parts of four floats waits on
  // each rounding to half, and the 128-bit conversions take less time than
  // the 256-bit and 512-bit ones (AVX-512 too: four roundings of four finish
  // before one of sixteen). The optimiser joins the parts'
  // roundings into one (a cast of the joined floats); here each part is
  // rounded on its own again, so that a part's next conversion back to
  // float reads it without the join. Every lane's value stays the same.
  auto *Trunc = dyn_cast<FPTruncInst>(&I);
  if (!Trunc)
    return false;
  auto *VT = dyn_cast<FixedVectorType>(I.getType());
  Value *Low = nullptr, *High = nullptr;
  // Requiring a join here matters for the return value: without one, roundPartsToHalf would emit
  // the same single rounding again and the function would count as changed.
  if (!VT || VT->getNumElements() <= 4 || !VT->getElementType()->isHalfTy() ||
      !Trunc->getSrcTy()->getScalarType()->isFloatTy() ||
      !isJoin(Trunc->getOperand(0), Low, High))
    return false;
  IRBuilder<> Builder(&I);
  Value *Rounded = roundPartsToHalf(Builder, Trunc->getOperand(0));
  Rounded->takeName(&I);
  I.replaceAllUsesWith(Rounded);
  return true;
}

// Recognises a call to the MSVC runtime's `_fdtest`, which classifies the float behind a pointer.
// It holds only if the option promises that this runtime is linked and the target is Windows with
// an MSVC or unspecified environment, since elsewhere the name could belong to another function.
bool llvm::isFDTest(const CallInst *CI) {
  if (!LinkMSVCCppRuntimeLib || !CI)
    return false;
  const Triple &TT = CI->getModule()->getTargetTriple();
  if (!TT.isOSWindows() ||
      (TT.getEnvironment() != Triple::MSVC && TT.getEnvironment() != Triple::UnknownEnvironment))
    return false;
  // The name alone is not enough; the signature must match too, because replaceFDTest loads
  // through the argument and compares the result as 16 bits.
  return CI->getCalledOperand()->getName() == "_fdtest" && CI->arg_size() == 1 &&
         CI->getArgOperand(0)->getType()->isPointerTy() && CI->getType()->isIntegerTy(16);
}

// Replaces a comparison of an `_fdtest` result with integer tests on the bits of the float, then
// removes the call.
bool X86InstCombineImpl::replaceFDTest(Instruction &I) {
  auto *Compare = dyn_cast<ICmpInst>(&I);
  if (!Compare)
    return false;
  auto *Call = dyn_cast<CallInst>(Compare->getOperand(0));
  auto *K = dyn_cast<ConstantInt>(Compare->getOperand(1));
  // The comparison must be the only user of the call, as the call is erased below and another
  // reader would lose its value.
  if (!Call || !K || !Call->hasOneUse() || !isFDTest(Call))
    return false;
  const CmpInst::Predicate P = Compare->getPredicate();
  const uint64_t Value16 = K->getValue().getZExtValue();
  const bool EqualityTest = P == CmpInst::ICMP_EQ || P == CmpInst::ICMP_NE;
  enum class Test { None, Finite, Normal, NaN, Infinite } Kind = Test::None;
  bool Negate = false;
  // Infinity and NaN are the results from 1 upwards, so `< 1` means finite and `>= 1` is its
  // negation. The equality tests pick a single class; a result of -1 appears as 0xffff because the
  // 16-bit constant is zero-extended. Any other comparison is left alone.
  if ((P == CmpInst::ICMP_SGE || P == CmpInst::ICMP_SLT) && Value16 == 1) {
    Kind = Test::Finite;
    Negate = P == CmpInst::ICMP_SGE;
  } else if (EqualityTest && (Value16 == 0xffff || Value16 == 2 || Value16 == 1)) {
    Kind = Value16 == 0xffff ? Test::Normal : Value16 == 2 ? Test::NaN : Test::Infinite;
    Negate = P == CmpInst::ICMP_NE;
  }
  if (Kind == Test::None)
    return false;

  IRBuilder<> Builder(&I);
  Value *Bits = Builder.CreateLoad(Builder.getInt32Ty(), Call->getArgOperand(0));
  Value *Exponent = Builder.CreateAnd(Bits, 0x7f800000);
  Value *Result = nullptr;
  switch (Kind) {
  case Test::Finite:
    Result = Builder.CreateICmpNE(Exponent, Builder.getInt32(0x7f800000));
    break;
  // A normal number has an exponent field that is neither all ones nor zero, which rules out zero
  // as well as subnormals. 1.0f is 0x3f800000 and passes both tests.
  case Test::Normal: {
    Value *Finite = Builder.CreateICmpNE(Exponent, Builder.getInt32(0x7f800000));
    Value *NotSubnormal = Builder.CreateICmpNE(Exponent, Builder.getInt32(0));
    Result = Builder.CreateAnd(Finite, NotSubnormal);
    break;
  }
  // All exponent bits set mean infinity or NaN, and a nonzero fraction tells them apart:
  // 0x7fc00000 has the fraction 0x400000 and is a NaN.
  case Test::NaN: {
    Value *AllOnesExponent = Builder.CreateICmpEQ(Exponent, Builder.getInt32(0x7f800000));
    Value *Fraction = Builder.CreateICmpNE(Builder.CreateAnd(Bits, 0x7fffff), Builder.getInt32(0));
    Result = Builder.CreateAnd(AllOnesExponent, Fraction);
    break;
  }
  // Only the sign is masked off, so both infinities match: 0xff800000 & 0x7fffffff is 0x7f800000.
  case Test::Infinite:
    Result = Builder.CreateICmpEQ(Builder.CreateAnd(Bits, 0x7fffffff), Builder.getInt32(0x7f800000));
    break;
  case Test::None:
    break;
  }
  if (Negate)
    Result = Builder.CreateNot(Result);
  Result->takeName(&I);
  I.replaceAllUsesWith(Result);
  // The old comparison still refers to the call, so that operand is replaced before the call can
  // be erased. Nothing reads the comparison any more.
  Call->replaceAllUsesWith(UndefValue::get(Call->getType()));
  Call->eraseFromParent();
  return true;
}

// Does not replace the call but marks it: a fast log2 or log10 intrinsic gets the "zor-use-kvlm"
// attribute. A call already marked returns false, so a second run reports no change.
bool X86InstCombineImpl::replaceLibmToKVLM(Instruction &I) {
  auto *II = dyn_cast<IntrinsicInst>(&I);
  if (!II || (II->getIntrinsicID() != Intrinsic::log10 && II->getIntrinsicID() != Intrinsic::log2) ||
      !II->isFast())
    return false;
  if (II->getFnAttr("zor-use-kvlm").getValueAsString() == "true")
    return false;
  II->addFnAttr(Attribute::get(II->getContext(), "zor-use-kvlm", "true"));
  return true;
}

/// The one run [First, First + Count) of set lanes of a constant mask, where
/// Count is a power of two; false for a mask of any other shape.
static bool constantMaskRun(Value *Mask, unsigned &First, unsigned &Count) {
  auto *C = dyn_cast<Constant>(Mask);
  auto *Type = dyn_cast<FixedVectorType>(Mask->getType());
  if (!C || !Type)
    return false;
  First = Count = 0;
  // For <0, 0, 1, 1, 1, 1, 0, 0> this ends with First = 2 and Count = 4. In <1, 0, 1, 0> lane 2 is
  // set where First + Count is 1, so the gap is found and the mask refused. An undef lane is
  // refused too, as it is no ConstantInt.
  for (unsigned I = 0, E = Type->getNumElements(); I < E; ++I) {
    auto *Lane = dyn_cast_or_null<ConstantInt>(C->getAggregateElement(I));
    if (!Lane)
      return false;
    if (Lane->isZero())
      continue;
    if (Count == 0)
      First = I;
    else if (First + Count != I)
      return false;
    ++Count;
  }
  // A mask without set lanes leaves Count at zero and is refused as well.
  return Count != 0 && isPowerOf2_32(Count);
}

// True when a lane's size, store size and allocation size all agree and are whole bytes, so that
// lane L starts at L times the element's bytes. i1 fails as it is no whole byte, and x86_fp80 on
// 64-bit targets because 80 bits of value occupy 128 bits of storage.
bool llvm::hasLanesAtByteSteps(const FixedVectorType *VectorType, const DataLayout &DL) {
  Type *Element = VectorType->getElementType();
  const TypeSize ElementBits = DL.getTypeSizeInBits(Element);
  return !ElementBits.isScalable() && ElementBits.getFixedValue() % 8 == 0 &&
         DL.getTypeStoreSizeInBits(Element) == ElementBits && DL.getTypeAllocSizeInBits(Element) == ElementBits;
}

// Replaces a masked load or store by a plain access to the lanes its constant mask sets. Unlike
// the instruction-replacing members above, it erases `I` itself, so a caller walking the function
// must have advanced its iterator beforehand.
bool llvm::narrowMaskedRun(Instruction &I) {
  auto *II = dyn_cast<IntrinsicInst>(&I);
  if (!II)
    return false;
  const bool IsLoad = II->getIntrinsicID() == Intrinsic::masked_load;
  if (!IsLoad && II->getIntrinsicID() != Intrinsic::masked_store)
    return false;
  Value *Data = IsLoad ? II : II->getArgOperand(0);
  // A load takes pointer, mask and pass-through; a store takes value, pointer and mask. The mask
  // follows the pointer in both, hence PointerIndex + 1.
  const unsigned PointerIndex = IsLoad ? 0 : 1;
  Value *Pointer = II->getArgOperand(PointerIndex);
  unsigned First = 0, Count = 0;
  auto *VectorType = dyn_cast<FixedVectorType>(Data->getType());
  const DataLayout &DL = I.getModule()->getDataLayout();
  // Lanes at byte steps only: the run starts at a byte offset.
  if (!VectorType || !constantMaskRun(II->getArgOperand(PointerIndex + 1), First, Count) ||
      !hasLanesAtByteSteps(VectorType, DL))
    return false;
  Type *Element = VectorType->getElementType();
  const TypeSize ElementBits = DL.getTypeSizeInBits(Element);
  // The alignment known for the base may not hold at the run. For eight floats aligned to 32 bytes
  // with lanes 4 to 7 set, the offset is 16 and the access may claim 16 bytes only. A missing
  // alignment attribute counts as 1.
  const uint64_t Offset = uint64_t(First) * (ElementBits.getFixedValue() / 8);
  const Align Alignment = commonAlignment(II->getParamAlign(PointerIndex).valueOrOne(), Offset);
  Type *RunType = Count == 1 ? Element : static_cast<Type *>(FixedVectorType::get(Element, Count));
  IRBuilder<> Builder(II);
  // Not in bounds of the base: a masked-off first lane may point outside
  // the object.
  Value *RunPointer = Offset == 0 ? Pointer : Builder.CreateConstGEP1_64(Builder.getInt8Ty(), Pointer, Offset);
  const unsigned Lanes = VectorType->getNumElements();
  if (IsLoad) {
    LoadInst *Run = Builder.CreateAlignedLoad(RunType, RunPointer, Alignment);
    Run->copyMetadata(*II, {LLVMContext::MD_tbaa, LLVMContext::MD_alias_scope, LLVMContext::MD_noalias,
                            LLVMContext::MD_nontemporal});
    // The run's lanes in place, the pass-through value in the others.
    Value *Loaded = Run;
    // A shuffle needs two operands of the same type, so the run is first widened to the full lane
    // count, with its lanes at the front and the rest undefined. A single lane was loaded as a
    // scalar and enters through an insertelement.
    if (Count == 1)
      Loaded = Builder.CreateInsertElement(PoisonValue::get(VectorType), Run, uint64_t(0));
    SmallVector<int, 16> Widen(Lanes, -1);
    for (unsigned L = 0; L < Count; ++L)
      Widen[L] = static_cast<int>(L);
    Value *Wide = Builder.CreateShuffleVector(Loaded, Widen);
    // Indices from `Lanes` upwards select the pass-through operand. With eight lanes, First = 2
    // and Count = 2, the shuffle mask is <8, 9, 0, 1, 12, 13, 14, 15>.
    SmallVector<int, 16> Place(Lanes);
    for (unsigned L = 0; L < Lanes; ++L)
      Place[L] = L >= First && L < First + Count ? static_cast<int>(L - First) : static_cast<int>(Lanes + L);
    Value *Result = Builder.CreateShuffleVector(Wide, II->getArgOperand(2), Place);
    Result->takeName(II);
    II->replaceAllUsesWith(Result);
  } else {
    // The stored run is cut out of the full vector: one lane as a scalar, to match RunType, or
    // several by a shuffle of consecutive indices.
    Value *Run = Count == 1 ? Builder.CreateExtractElement(Data, uint64_t(First)) : nullptr;
    if (!Run) {
      SmallVector<int, 16> Take;
      for (unsigned L = 0; L < Count; ++L)
        Take.push_back(static_cast<int>(First + L));
      Run = Builder.CreateShuffleVector(Data, Take);
    }
    StoreInst *Store = Builder.CreateAlignedStore(Run, RunPointer, Alignment);
    Store->copyMetadata(*II, {LLVMContext::MD_tbaa, LLVMContext::MD_alias_scope, LLVMContext::MD_noalias,
                              LLVMContext::MD_nontemporal});
  }
  II->eraseFromParent();
  return true;
}

// Runs the enabled sweeps and returns whether anything changed. With a null `TM` only the gather
// sweep can run. The iterators step ahead before the body runs, so the current instruction may be
// erased, and values inserted in front of it are not visited by the same sweep.
bool X86InstCombineImpl::performX86InstCombine(Function &F, const TargetMachine *TM) {
  bool Changed = false;
  // Gathers are rewritten for subtargets that prefer to avoid them, and also when no subtarget is
  // known.
  const bool GathersToRewrite = !m_Subtarget || m_Subtarget->checkFeatures("+prefer-no-gather");
  if (GathersToRewrite)
    for (Instruction &I : make_early_inc_range(instructions(F)))
      if (auto *II = dyn_cast<IntrinsicInst>(&I))
        if (Value *Gather = replaceX86GatherToGather(II)) {
          II->replaceAllUsesWith(Gather);
          Gather->takeName(II);
          Changed = true;
        }
  // Decided once per function: the subtarget's feature test parses its
  // feature string.
  const bool SplitHalfRoundings = SplitJoinedHalfRoundings && TM &&
                                  TM->getOptLevel() != CodeGenOptLevel::None && m_Subtarget &&
                                  m_Subtarget->checkFeatures("+f16c");
  if (SplitHalfRoundings)
    for (Instruction &I : make_early_inc_range(instructions(F)))
      if (isa<FPTruncInst>(I))
        Changed |= splitJoinedHalfRounding(I);
  if (NarrowMaskedRuns && TM && TM->getOptLevel() != CodeGenOptLevel::None)
    for (Instruction &I : make_early_inc_range(instructions(F)))
      if (isa<IntrinsicInst>(I))
        Changed |= narrowMaskedRun(I);
  // The opcode tests pick at most one rewrite per instruction; each member then checks the
  // remaining conditions itself and returns false if they fail.
  if (TM && TM->getOptLevel() == CodeGenOptLevel::Aggressive)
    for (Instruction &I : make_early_inc_range(instructions(F))) {
      if (I.getOpcode() == Instruction::FRem)
        Changed |= replaceFRem(I);
      else if (I.getOpcode() == Instruction::Or)
        Changed |= replaceOrToAdd(I);
      else if (isa<ICmpInst>(I))
        Changed |= replaceFDTest(I);
      else if (isa<CallInst>(I))
        Changed |= replaceLibmToKVLM(I);
    }
  if (Changed)
    for (BasicBlock &BB : F)
      SimplifyInstructionsInBlock(&BB);
  return Changed;
}

// Fetches the subtarget for each function, since function attributes can select different
// features. The rewrites add and remove no blocks, which is why analyses of the control-flow
// graph, the dominator tree among them, are kept after a change.
PreservedAnalyses X86InstCombinePass::run(Function &F, FunctionAnalysisManager &AM) {
  const MCSubtargetInfo *Subtarget = m_TM ? m_TM->getSubtargetImpl(F) : nullptr;
  X86InstCombineImpl Impl(Subtarget, AM.getResult<DominatorTreeAnalysis>(F), AM.getResult<AssumptionAnalysis>(F));
  if (!Impl.performX86InstCombine(F, m_TM))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

namespace {

// The same combine for the legacy pass manager, which the code generator uses. It gathers the
// dominator tree, assumptions and subtarget from the legacy wrappers and builds a fresh
// X86InstCombineImpl for each function.
class X86InstCombineLegacy : public FunctionPass {
public:
  static char ID;
  X86InstCombineLegacy() : FunctionPass(ID) {
    initializeX86InstCombineLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Instruction Combine for X86 Target"; }

  bool doInitialization(Module &) override {
    // Without a TargetPassConfig the machine stays null, which also leaves the subtarget null in
    // runOnFunction.
    if (auto *TPC = getAnalysisIfAvailable<TargetPassConfig>())
      m_TM = &TPC->getTM<TargetMachine>();
    return false;
  }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<TargetTransformInfoWrapperPass>();
    AU.addRequired<AssumptionCacheTracker>();
    AU.addRequired<DominatorTreeWrapperPass>();
    AU.addRequired<TargetPassConfig>();
    AU.setPreservesCFG();
  }

  bool runOnFunction(Function &F) override {
    // Honours optnone and pass bisection, so such functions stay as they are.
    if (skipFunction(F))
      return false;
    AssumptionCache &AC = getAnalysis<AssumptionCacheTracker>().getAssumptionCache(F);
    DominatorTree &DT = getAnalysis<DominatorTreeWrapperPass>().getDomTree();
    const MCSubtargetInfo *Subtarget = m_TM ? m_TM->getSubtargetImpl(F) : nullptr;
    return X86InstCombineImpl(Subtarget, DT, AC).performX86InstCombine(F, m_TM);
  }

private:
  const TargetMachine *m_TM = nullptr;
};

} // namespace

char X86InstCombineLegacy::ID = 0;

INITIALIZE_PASS_BEGIN(X86InstCombineLegacy, "x86-inst-combine", "Instruction Combine for X86 Target", false,
                      false)
INITIALIZE_PASS_DEPENDENCY(AssumptionCacheTracker)
INITIALIZE_PASS_DEPENDENCY(TargetTransformInfoWrapperPass)
INITIALIZE_PASS_DEPENDENCY(DominatorTreeWrapperPass)
INITIALIZE_PASS_END(X86InstCombineLegacy, "x86-inst-combine", "Instruction Combine for X86 Target", false,
                    false)

FunctionPass *llvm::createX86InstCombineLegacyPass() { return new X86InstCombineLegacy(); }
