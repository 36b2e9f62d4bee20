//===- FremToIntRem.cpp - Integer remainders of integral values -----------===//

#include "FremToIntRem.h"

#include "analyses/FPValueRange.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LazyValueInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

/// The number of rounds the ranges get to settle.
constexpr unsigned RangeIterations = 12;

/// Whether no value of R equals X.
bool excludes(const FPValueRange &R, const APFloat &X) {
  if (R.isConstantValue())
    return R.getLower().compare(X) != APFloat::cmpEqual;
  return R.getLower().compare(X) == APFloat::cmpGreaterThan ||
         R.getUpper().compare(X) == APFloat::cmpLessThan;
}

/// A range every value of which converts exactly to a signed 64-bit integer.
bool isConvertible(const FPValueRange &R) {
  return R.getKind() == FPValueRange::ConstantOrRange && !R.getMaybeNaN() &&
         !R.mayBeInfinite() && R.isInBitRange(64) == std::optional<bool>(true);
}

APFloat integerAsFloat(const fltSemantics &Sem, const APInt &Value) {
  APFloat X(Sem);
  X.convertFromAPInt(Value, /*IsSigned=*/true, APFloat::rmNearestTiesToEven);
  return X;
}

bool canRewrite(BinaryOperator &Rem, FPValueRangeAnalysis &Ranges) {
  Type *Ty = Rem.getType();
  if (!Ty->isFloatingPointTy() || !APFloat::isIEEELikeFP(Ty->getFltSemantics()))
    return false;
  Value *Dividend = Rem.getOperand(0);
  Value *Divisor = Rem.getOperand(1);
  if (!isFPValueIntegral(Dividend) || !isFPValueIntegral(Divisor))
    return false;
  const FPValueRange DividendRange = Ranges.computeRange(Dividend);
  const FPValueRange DivisorRange = Ranges.computeRange(Divisor);
  if (!isConvertible(DividendRange) || !isConvertible(DivisorRange) ||
      DivisorRange.getMaybeZero())
    return false;
  // INT64_MIN % -1 traps.
  const fltSemantics &Sem = Ty->getFltSemantics();
  return excludes(DividendRange, integerAsFloat(Sem, APInt::getSignedMinValue(64))) ||
         excludes(DivisorRange, integerAsFloat(Sem, APInt::getAllOnes(64)));
}

void rewrite(BinaryOperator &Rem) {
  IRBuilder<> Builder(&Rem);
  Type *Int64 = Builder.getInt64Ty();
  Value *Dividend = Rem.getOperand(0);
  Value *IntDividend = Builder.CreateFPToSI(Dividend, Int64);
  Value *IntDivisor = Builder.CreateFPToSI(Rem.getOperand(1), Int64);
  Value *IntRem = Builder.CreateSRem(IntDividend, IntDivisor);
  Value *Result = Builder.CreateSIToFP(IntRem, Rem.getType());
  // A zero remainder keeps the dividend's sign: frem(-4, 2) is -0.
  if (!Rem.hasNoSignedZeros())
    Result = Builder.CreateCopySign(Result, Dividend);
  Result->takeName(&Rem);
  Rem.replaceAllUsesWith(Result);
  Rem.eraseFromParent();
}

} // namespace

PreservedAnalyses FremToIntRemPass::run(Function &F, FunctionAnalysisManager &FAM) {
  SmallVector<BinaryOperator *, 8> Candidates;
  for (Instruction &I : instructions(F))
    if (I.getOpcode() == Instruction::FRem && !I.getType()->isVectorTy())
      Candidates.push_back(cast<BinaryOperator>(&I));
  if (Candidates.empty())
    return PreservedAnalyses::all();

  LazyValueInfo &LVI = FAM.getResult<LazyValueAnalysis>(F);
  // The ranges the values really have: the rewrite must not trap where a
  // fast-math promise or an undefined value is broken.
  FPValueRangeAnalysis Ranges(&LVI, RangeIterations, /*UseFastMathFlags=*/false);
  SmallVector<BinaryOperator *, 8> Accepted;
  for (BinaryOperator *Rem : Candidates)
    if (canRewrite(*Rem, Ranges))
      Accepted.push_back(Rem);
  if (Accepted.empty())
    return PreservedAnalyses::all();
  for (BinaryOperator *Rem : Accepted)
    rewrite(*Rem);
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
