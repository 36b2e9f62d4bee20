//===- FPValueRange.cpp - Ranges of floating-point values -----------------===//

#include "FPValueRange.h"

#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Analysis/LazyValueInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

/// First visits deeper than this enter as empty and are computed by the
/// iterations, so long chains cannot exhaust a worker's stack.
constexpr unsigned MaxFirstVisitDepth = 64;

APFloat zeroOf(const fltSemantics &Sem) { return APFloat::getZero(Sem); }

bool isEqual(const APFloat &A, const APFloat &B) { return A.compare(B) == APFloat::cmpEqual; }
bool isLess(const APFloat &A, const APFloat &B) { return A.compare(B) == APFloat::cmpLessThan; }

const fltSemantics &semanticsOf(const Value *V) {
  return V->getType()->getScalarType()->getFltSemantics();
}

/// X rounded with RM, as a signed Bits-bit integer; nothing when it does not
/// convert (out of range, NaN, infinite).
std::optional<APSInt> toSignedInteger(const APFloat &X, unsigned Bits, APFloat::roundingMode RM) {
  APFloat Rounded = X;
  Rounded.roundToIntegral(RM);
  APSInt Result(Bits, /*isUnsigned=*/false);
  bool IsExact = false;
  if (Rounded.convertToInteger(Result, APFloat::rmTowardZero, &IsExact) != APFloat::opOK)
    return std::nullopt;
  return Result;
}

bool isIntegral(const APFloat &X) { return X.isInteger(); }

} // namespace

//===----------------------------------------------------------------------===//
// The domain
//===----------------------------------------------------------------------===//

FPValueRange FPValueRange::createEmpty(const fltSemantics &Sem) {
  return FPValueRange(Empty, zeroOf(Sem), zeroOf(Sem), false, false);
}

FPValueRange FPValueRange::createUndef(bool NaN, bool Inf, const fltSemantics &Sem) {
  return FPValueRange(Undefined, zeroOf(Sem), zeroOf(Sem), NaN, Inf);
}

FPValueRange FPValueRange::createUnknown(bool NaN, bool Inf, const fltSemantics &Sem) {
  return FPValueRange(Unknown, zeroOf(Sem), zeroOf(Sem), NaN, Inf);
}

FPValueRange FPValueRange::createConstant(const APFloat &V, bool NaN, bool Inf) {
  return FPValueRange(ConstantOrRange, V, V, NaN, Inf);
}

FPValueRange FPValueRange::createUnknown(const Value *V) {
  const fltSemantics &Sem = semanticsOf(V);
  if (const auto *Op = dyn_cast<FPMathOperator>(V)) {
    const FastMathFlags FMF = Op->getFastMathFlags();
    return createUnknown(!FMF.noNaNs(), !FMF.noInfs(), Sem);
  }
  return createUnknown(false, false, Sem);
}

FPValueRange FPValueRange::createConstantOrConstantRange(const APFloat &Lo, const APFloat &Hi,
                                                         bool NaN, bool Inf) {
  if (isEqual(Lo, Hi) || (Lo.isNaN() && Hi.isNaN()))
    return createConstant(Lo, NaN, Inf);
  if (Lo.isInfinity() && Lo.isNegative() && Hi.isInfinity() && !Hi.isNegative())
    return createUnknown(NaN, Inf, Lo.getSemantics());
  return FPValueRange(ConstantOrRange, Lo, Hi, NaN, Inf);
}

FPValueRange FPValueRange::createEmptyOrSpecialConstant(bool NaN, bool Inf,
                                                        const fltSemantics &Sem) {
  if (NaN)
    return createConstant(APFloat::getQNaN(Sem), true, Inf);
  if (Inf)
    return createConstant(APFloat::getInf(Sem), false, true);
  return createEmpty(Sem);
}

bool FPValueRange::isConstantValue() const {
  return Kind == ConstantOrRange && (isEqual(Lower, Upper) || Lower.isNaN());
}

bool FPValueRange::isConstantRange() const {
  return Kind == ConstantOrRange && !isConstantValue();
}

bool FPValueRange::isZero() const {
  return isConstantValue() && Lower.isZero() && !MaybeNaN && !MaybeInfinity;
}

bool FPValueRange::getMaybeZero() const {
  if (Kind == Unknown)
    return true;
  if (isConstantValue())
    return Lower.isZero();
  if (!isConstantRange())
    return false;
  const APFloat Zero = zeroOf(getSemantics());
  return Lower.isZero() || Upper.isZero() || (isLess(Lower, Zero) && isLess(Zero, Upper));
}

bool FPValueRange::mayBeInfinite() const {
  return MaybeInfinity || Kind == Unknown ||
         (Kind == ConstantOrRange && (Lower.isInfinity() || Upper.isInfinity()));
}

bool FPValueRange::contains(const FPValueRange &Other) const {
  if ((Other.MaybeNaN && !MaybeNaN) || (Other.MaybeInfinity && !MaybeInfinity))
    return false;
  if (Other.Kind == Empty)
    return true;
  if (Kind == Undefined || Kind == Unknown)
    return true;
  if (Kind == Empty)
    return false;
  if (Other.Kind == Undefined)
    return true;
  if (Other.Kind != ConstantOrRange)
    return false;
  if (isConstantValue()) {
    return Other.isConstantValue() &&
           (isEqual(Lower, Other.Lower) || Lower.bitwiseIsEqual(Other.Lower));
  }
  // A range holds the constants and ranges between its bounds.
  return !isLess(Other.Lower, Lower) && !isLess(Upper, Other.Upper) && !Other.Lower.isNaN() &&
         !Other.Upper.isNaN();
}

std::optional<bool> FPValueRange::isInBitRange(unsigned Bits) const {
  if (Kind == Empty || Kind == Undefined)
    return true;
  if (Kind == Unknown)
    return std::nullopt;
  const std::optional<APSInt> Floor = toSignedInteger(Lower, Bits, APFloat::rmTowardNegative);
  const std::optional<APSInt> Ceiling = toSignedInteger(Upper, Bits, APFloat::rmTowardPositive);
  if (!Floor || !Ceiling)
    return false;
  if (isIntegral(Upper) && Ceiling->isMaxSignedValue())
    return false;
  return true;
}

FPValueRange FPValueRange::setMaybeNaN(bool Flag) const {
  if (Flag && Kind == Empty)
    return createConstant(APFloat::getQNaN(getSemantics()), true, false);
  if (!Flag && isConstantValue() && Lower.isNaN())
    return createEmptyOrSpecialConstant(false, MaybeInfinity, getSemantics());
  FPValueRange Copy = *this;
  Copy.MaybeNaN = Flag;
  return Copy;
}

FPValueRange FPValueRange::setMaybeInfinity(bool Flag) const {
  if (Flag && Kind == Empty)
    return createConstant(APFloat::getInf(getSemantics()), false, true);
  if (!Flag && isConstantValue() && Lower.isInfinity())
    return createEmptyOrSpecialConstant(MaybeNaN, false, getSemantics());
  FPValueRange Copy = *this;
  Copy.MaybeInfinity = Flag;
  return Copy;
}

FPValueRange FPValueRange::applyFastMathFlags(FastMathFlags FMF) const {
  FPValueRange R = *this;
  if ((FMF.noNaNs() || FMF.noInfs()) && R.isConstantValue() &&
      (R.Lower.isNaN() || R.Lower.isInfinity())) {
    if (R.MaybeNaN && FMF.noNaNs())
      R = createEmptyOrSpecialConstant(false, R.MaybeInfinity, R.getSemantics());
    if (R.MaybeInfinity && FMF.noInfs())
      R = createEmptyOrSpecialConstant(R.MaybeNaN, false, R.getSemantics());
    if (R.isEmpty())
      R = createUndef(false, false, R.getSemantics());
  }
  if (FMF.noNaNs())
    R = R.setMaybeNaN(false);
  if (FMF.noInfs())
    R = R.setMaybeInfinity(false);
  return R;
}

APFloat llvm::minnumRange(ArrayRef<APFloat> Values) {
  APFloat Result = Values.front();
  for (const APFloat &V : Values.drop_front())
    Result = minnum(Result, V);
  return Result;
}

APFloat llvm::maxnumRange(ArrayRef<APFloat> Values) {
  APFloat Result = Values.front();
  for (const APFloat &V : Values.drop_front())
    Result = maxnum(Result, V);
  return Result;
}

FPValueRange FPValueRange::merge(const FPValueRange &A, const FPValueRange &B) {
  if (A.isEmpty())
    return B;
  if (B.isEmpty())
    return A;
  const bool NaN = A.MaybeNaN || B.MaybeNaN;
  const bool Inf = A.MaybeInfinity || B.MaybeInfinity;
  if (A.isUnknown() || B.isUnknown())
    return createUnknown(NaN, Inf, A.getSemantics());
  if (A.isUndef() || B.isUndef()) {
    FPValueRange Other = A.isUndef() ? B : A;
    Other.MaybeNaN = NaN;
    Other.MaybeInfinity = Inf;
    return Other;
  }
  SmallVector<APFloat, 4> Bounds;
  for (const FPValueRange *R : {&A, &B}) {
    Bounds.push_back(R->Lower);
    if (R->isConstantRange())
      Bounds.push_back(R->Upper);
  }
  return createConstantOrConstantRange(minnumRange(Bounds), maxnumRange(Bounds), NaN, Inf);
}

FPValueRange FPValueRange::multiply(const FPValueRange &A, const FPValueRange &B) {
  const fltSemantics &Sem = A.getSemantics();
  if (A.isEmpty() || B.isEmpty())
    return createEmpty(Sem);
  const bool NaN = A.MaybeNaN || B.MaybeNaN || (A.mayBeInfinite() && B.getMaybeZero()) ||
                   (B.mayBeInfinite() && A.getMaybeZero());
  if (A.isUndef() || B.isUndef()) {
    const bool UndefInf = A.setMaybeNaN(false).mayBeInfinite() &&
                          !A.setMaybeNaN(false).isZero() && !B.setMaybeNaN(false).isZero();
    return createUndef(NaN, UndefInf, Sem);
  }
  if (A.isUnknown() || B.isUnknown())
    return createUnknown(NaN, false, Sem);
  // An operand that may be infinite gives a product that may be one too,
  // whatever the finite bounds multiply to.
  const bool OperandInf = A.MaybeInfinity || B.MaybeInfinity;
  auto product = [](APFloat X, const APFloat &Y) {
    X.multiply(Y, APFloat::rmNearestTiesToEven);
    return X;
  };
  if (A.isConstantValue() && B.isConstantValue()) {
    const APFloat P = product(A.Lower, B.Lower);
    return createConstant(P, NaN || P.isNaN(), P.isInfinity() || OperandInf);
  }
  SmallVector<APFloat, 4> Products;
  if (A.isConstantValue() || B.isConstantValue()) {
    const FPValueRange &Constant = A.isConstantValue() ? A : B;
    const FPValueRange &Range = A.isConstantValue() ? B : A;
    Products.push_back(product(Constant.Lower, Range.Lower));
    Products.push_back(product(Constant.Lower, Range.Upper));
  } else {
    for (const APFloat *X : {&A.Lower, &A.Upper})
      for (const APFloat *Y : {&B.Lower, &B.Upper})
        Products.push_back(product(*X, *Y));
  }
  const APFloat Lo = minnumRange(Products);
  const APFloat Hi = maxnumRange(Products);
  return createConstantOrConstantRange(Lo, Hi, NaN,
                                       Lo.isInfinity() || Hi.isInfinity() || OperandInf);
}

FPValueRange FPValueRange::mod(const FPValueRange &A, const FPValueRange &B) {
  const fltSemantics &Sem = A.getSemantics();
  if (A.isEmpty() || B.isEmpty())
    return createEmpty(Sem);
  const bool NaN = A.MaybeNaN || B.MaybeNaN || A.mayBeInfinite() || B.getMaybeZero();
  if (B.isUndef())
    return createUndef(NaN, false, Sem);
  // The remainder by an infinity is the dividend itself, which the
  // divisor's bounds do not limit.
  if (B.isUnknown() || B.mayBeInfinite())
    return createUnknown(NaN, false, Sem);
  APFloat M = abs(B.Lower);
  if (B.isConstantRange())
    M = maxnum(M, abs(B.Upper));
  return createConstantOrConstantRange(neg(M), M, NaN, false);
}

bool FPValueRange::isSameAs(const FPValueRange &Other) const {
  if (&getSemantics() != &Other.getSemantics())
    return false;
  if (isUndef() || Other.isUndef())
    return isUndef() && Other.isUndef() && MaybeNaN == Other.MaybeNaN &&
           MaybeInfinity == Other.MaybeInfinity;
  return contains(Other) && Other.contains(*this);
}

void FPValueRange::print(raw_ostream &OS) const {
  auto text = [](const APFloat &X) {
    SmallString<32> S;
    X.toString(S);
    return std::string(S);
  };
  switch (Kind) {
  case Empty:
    OS << "empty";
    break;
  case Undefined:
    OS << "undef";
    break;
  case Unknown:
    OS << "unknown";
    break;
  case ConstantOrRange:
    if (isConstantValue())
      OS << "constant " << text(Lower);
    else
      OS << "[" << text(Lower) << ", " << text(Upper) << "]";
    break;
  }
  if (MaybeNaN)
    OS << " nan";
  if (MaybeInfinity)
    OS << " inf";
}

//===----------------------------------------------------------------------===//
// The analysis
//===----------------------------------------------------------------------===//

FPValueRange FPValueRangeAnalysis::withFlags(const FPValueRange &R, FastMathFlags FMF) const {
  return UseFastMathFlags ? R.applyFastMathFlags(FMF) : R;
}

FPValueRange FPValueRangeAnalysis::getOrInsertRange(Value *V) {
  auto It = Ranges.find(V);
  if (It != Ranges.end())
    return It->second;
  Ranges.insert({V, FPValueRange::createEmpty(semanticsOf(V))});
  if (Depth >= MaxFirstVisitDepth)
    return FPValueRange::createEmpty(semanticsOf(V));
  ++Depth;
  FPValueRange R = processEntry(V);
  --Depth;
  Ranges.find(V)->second = R;
  return R;
}

FPValueRange FPValueRangeAnalysis::processEntry(Value *V) {
  const fltSemantics &Sem = semanticsOf(V);
  if (auto *C = dyn_cast<Constant>(V)) {
    const ConstantFP *CFP = dyn_cast<ConstantFP>(C);
    if (!CFP && C->getType()->isVectorTy())
      CFP = dyn_cast_or_null<ConstantFP>(C->getSplatValue());
    if (CFP) {
      const APFloat &X = CFP->getValueAPF();
      return FPValueRange::createConstant(X, X.isNaN(), X.isInfinity());
    }
    // An undefined value may be any value, zero included, to a rewrite that
    // relies on the range.
    if (isa<UndefValue>(C))
      return UseFastMathFlags ? FPValueRange::createUndef(false, false, Sem)
                              : FPValueRange::createUnknown(true, true, Sem);
  }
  if (auto *Phi = dyn_cast<PHINode>(V)) {
    const FastMathFlags FMF = Phi->getFastMathFlags();
    FPValueRange R = FPValueRange::createEmpty(Sem);
    for (Value *Incoming : Phi->incoming_values())
      R = FPValueRange::merge(R, withFlags(getOrInsertRange(Incoming), FMF));
    return withFlags(R, FMF);
  }
  if (auto *BO = dyn_cast<BinaryOperator>(V)) {
    if (BO->getOpcode() == Instruction::FMul || BO->getOpcode() == Instruction::FRem) {
      const FastMathFlags FMF = BO->getFastMathFlags();
      const FPValueRange A = withFlags(getOrInsertRange(BO->getOperand(0)), FMF);
      const FPValueRange B = withFlags(getOrInsertRange(BO->getOperand(1)), FMF);
      const FPValueRange R = BO->getOpcode() == Instruction::FMul ? FPValueRange::multiply(A, B)
                                                                  : FPValueRange::mod(A, B);
      return withFlags(R, FMF);
    }
  }
  if (isa<FPMathOperator>(V))
    return UseFastMathFlags ? FPValueRange::createUnknown(V)
                            : FPValueRange::createUnknown(true, true, Sem);
  if (auto *Cast = dyn_cast<CastInst>(V)) {
    const bool Signed = Cast->getOpcode() == Instruction::SIToFP;
    if (Signed || Cast->getOpcode() == Instruction::UIToFP) {
      Value *Op = Cast->getOperand(0);
      const unsigned Width = Op->getType()->getScalarSizeInBits();
      ConstantRange IntRange = ConstantRange::getFull(Width);
      if (LVI && Op->getType()->isIntegerTy())
        IntRange = LVI->getConstantRange(Op, Cast, /*UndefAllowed=*/UseFastMathFlags);
      const APInt Min = Signed ? IntRange.getSignedMin() : IntRange.getUnsignedMin();
      const APInt Max = Signed ? IntRange.getSignedMax() : IntRange.getUnsignedMax();
      APFloat Lo(Sem), Hi(Sem);
      Lo.convertFromAPInt(Min, Signed, APFloat::rmNearestTiesToEven);
      Hi.convertFromAPInt(Max, Signed, APFloat::rmNearestTiesToEven);
      return FPValueRange::createConstantOrConstantRange(Lo, Hi, false, false);
    }
  }
  return FPValueRange::createUnknown(V);
}

FPValueRange FPValueRangeAnalysis::widenRanges(Value *V, const FPValueRange &Old,
                                               const FPValueRange &New) {
  FPValueRange Merged = FPValueRange::merge(Old, New);
  if (!Old.isConstantRange() || !New.isConstantRange())
    return Merged;
  APFloat Lower = minnum(Old.getLower(), New.getLower());
  APFloat Upper = maxnum(Old.getUpper(), New.getUpper());
  const bool LowerMoved = isLess(New.getLower(), Old.getLower());
  const bool UpperMoved = isLess(Old.getUpper(), New.getUpper());
  if (LowerMoved)
    Lower = APFloat::getInf(Lower.getSemantics(), /*Negative=*/true);
  if (UpperMoved)
    Upper = APFloat::getInf(Upper.getSemantics());
  unsigned &Count = WideningCount[V];
  if (LowerMoved || UpperMoved)
    ++Count;
  if (Count > 3)
    Merged = FPValueRange::merge(
        Merged, FPValueRange::createConstantOrConstantRange(Lower, Upper, false, true));
  return Merged;
}

FPValueRange FPValueRangeAnalysis::computeRange(Value *V) {
  getOrInsertRange(V);
  for (unsigned Iteration = 0;; ++Iteration) {
    if (Iteration == MaxIterations)
      return FPValueRange::createUnknown(V);
    bool Changed = false;
    // processEntry may enter new values; they are visited in this round.
    for (size_t I = 0; I < Ranges.size(); ++I) {
      Value *Entry = (Ranges.begin() + I)->first;
      const FPValueRange New = processEntry(Entry);
      const FPValueRange Stored = (Ranges.begin() + I)->second;
      if (New.isSameAs(Stored))
        continue;
      const FPValueRange Candidate = isa<PHINode>(Entry) ? widenRanges(Entry, Stored, New)
                                                         : FPValueRange::merge(Stored, New);
      if (Candidate.isSameAs(Stored))
        continue;
      (Ranges.begin() + I)->second = Candidate;
      Changed = true;
    }
    if (!Changed)
      return Ranges.find(V)->second;
  }
}

//===----------------------------------------------------------------------===//
// Integral values and the printer
//===----------------------------------------------------------------------===//

static bool isIntegralValue(const Value *V, SmallPtrSetImpl<const Value *> &Visited,
                            unsigned Depth) {
  if (isa<SIToFPInst>(V) || isa<UIToFPInst>(V))
    return true;
  if (const auto *C = dyn_cast<Constant>(V)) {
    const ConstantFP *CFP = dyn_cast<ConstantFP>(C);
    if (!CFP && C->getType()->isVectorTy())
      CFP = dyn_cast_or_null<ConstantFP>(C->getSplatValue());
    return CFP && CFP->getValueAPF().isInteger();
  }
  if (Depth > 8)
    return false;
  // A phi met again on a cycle adds no other value.
  if (!Visited.insert(V).second)
    return isa<PHINode>(V);
  if (const auto *Phi = dyn_cast<PHINode>(V))
    return all_of(Phi->incoming_values(), [&](const Value *In) {
      return isIntegralValue(In, Visited, Depth + 1);
    });
  if (const auto *Sel = dyn_cast<SelectInst>(V))
    return isIntegralValue(Sel->getTrueValue(), Visited, Depth + 1) &&
           isIntegralValue(Sel->getFalseValue(), Visited, Depth + 1);
  // Integers round to integers (or overflow), and remainders of integers
  // are exact.
  if (const auto *BO = dyn_cast<BinaryOperator>(V))
    if (BO->getOpcode() == Instruction::FMul || BO->getOpcode() == Instruction::FRem)
      return isIntegralValue(BO->getOperand(0), Visited, Depth + 1) &&
             isIntegralValue(BO->getOperand(1), Visited, Depth + 1);
  return false;
}

bool llvm::isFPValueIntegral(const Value *V) {
  SmallPtrSet<const Value *, 16> Visited;
  return isIntegralValue(V, Visited, 0);
}

PreservedAnalyses FPValueRangePrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  LazyValueInfo &LVI = FAM.getResult<LazyValueAnalysis>(F);
  FPValueRangeAnalysis Analysis(&LVI, 12);
  OS << "FP value ranges of function '" << F.getName() << "':\n";
  auto printRange = [&](Value &V) {
    if (!V.getType()->getScalarType()->isFloatingPointTy())
      return;
    OS << "  ";
    V.printAsOperand(OS, /*PrintType=*/false);
    OS << ": ";
    Analysis.computeRange(&V).print(OS);
    OS << "\n";
  };
  for (Argument &A : F.args())
    printRange(A);
  for (Instruction &I : instructions(F))
    printRange(I);
  return PreservedAnalyses::all();
}
