//===- CanonExprUtils.cpp - Factory and algebra of CanonExprs -------------===//

#include "CanonExprUtils.h"

#include "framework/HIRFramework.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"

#include <numeric>

using namespace llvm;
using namespace llvm::loopopt;

namespace {
/// No blob term, denominator 1 and no IV blob factor.
bool isPlain(const CanonExpr *CE) {
  // Relaxed type checks skip the source type comparison when both sides pass this test.
  return !CE->hasBlob() && CE->getDenominator() == 1 && !CE->hasIVBlobCoeffs();
}

/// A's source type, as its element type when A is a vector and B is not.
Type *adjustedSrcType(const CanonExpr *A, const CanonExpr *B) {
  // The adjustment works one way only. A of <4 x i64> against B of i64 gives i64 and matches; with
  // the operands swapped, i64 is compared with <4 x i64> and does not.
  Type *SA = A->getSrcType();
  if (SA->isVectorTy() && !B->getSrcType()->isVectorTy())
    return SA->getScalarType();
  return SA;
}

bool fitsSigned(int64_t V, Type *Ty) {
  if (!Ty->isIntegerTy())
    return false;
  unsigned W = Ty->getIntegerBitWidth();
  // Width 64 and above accepts every int64_t, and testing it first keeps the shifts below within
  // range. For i8 the accepted range is -128 to 127.
  return W >= 64 || (V >= -(int64_t(1) << (W - 1)) && V < (int64_t(1) << (W - 1)));
}

/// B is the integer constant 0 (a splat counts) or a floating-point zero.
bool isZeroAddend(const CanonExpr *B) {
  int64_t V;
  // Both canAdd and addImpl ask this first, so a zero is accepted whatever its type and then
  // leaves A untouched.
  if (B->isIntConstantImpl(&V, true) && V == 0)
    return true;
  ConstantFP *FP = nullptr;
  return B->isFPConstant(&FP) && FP->isZero();
}

/// The value of an integer constant expression after its own cast.
bool getCastedConstant(const CanonExpr *CE, int64_t &Val) {
  // Val is an output even on some failures: it may already hold the constant before the cast when
  // a later step returns false, so callers may read it only after true.
  if (!CE->isIntConstant(&Val))
    return false;
  Type *Src = CE->getSrcType(), *Dest = CE->getDestType();
  if (Src == Dest)
    return true;
  if (!Dest->isIntegerTy())
    return false;
  unsigned SW = Src->getIntegerBitWidth(), DW = Dest->getIntegerBitWidth();
  // The constant is cut to the source width before the cast is applied. With an i8 source and 200
  // stored, the byte is 0xC8: zero extension to i32 gives 200, sign extension gives -56.
  APInt V(std::max(SW, 64u), static_cast<uint64_t>(Val), true, true);
  V = V.trunc(SW);
  V = DW < SW ? V.trunc(DW) : (CE->isSExtFlag() ? V.sext(DW) : V.zext(DW));
  // A destination wider than 64 bits is fine as long as the value itself still fits in a signed
  // 64-bit integer.
  std::optional<int64_t> S = V.trySExtValue();
  if (!S)
    return false;
  Val = *S;
  return true;
}

/// Every coefficient of the numerator times Factor fits in 64 bits: the
/// scaled numerator of a quotient must not wrap, or the division changes.
bool canScaleNumerator(const CanonExpr *CE, int64_t Factor) {
  // The products are discarded; only the overflow flags matter. A coefficient of 2^62 with Factor
  // 4 overflows and makes the answer false.
  int64_t Product;
  for (auto It = CE->iv_begin(); It != CE->iv_end(); ++It)
    if (__builtin_mul_overflow(It->Coeff, Factor, &Product))
      return false;
  for (auto It = CE->blob_begin(); It != CE->blob_end(); ++It)
    if (__builtin_mul_overflow(It->Coeff, Factor, &Product))
      return false;
  return !__builtin_mul_overflow(CE->getConstant(), Factor, &Product);
}

/// Restores a denominator that was set aside for a numerator-level edit.
class DenominatorScope {
public:
  // While the scope is active the expression is its bare numerator, so terms can be added without
  // being scaled by the denominator or refused because of a signed division. The expression must
  // outlive the scope, because the destructor writes to it.
  DenominatorScope(CanonExpr *CE, bool Active) : CE(CE), Saved(CE->getDenominator()) {
    if (Active)
      CE->setDenominator(1);
  }
  ~DenominatorScope() { CE->setDenominator(Saved); }

private:
  CanonExpr *CE;
  int64_t Saved;
};
} // namespace

// Inside the initialisers HIRF names the parameter, so BU does not depend on the member HIRF being
// set first.
CanonExprUtils::CanonExprUtils(HIRFramework &HIRF) : BU(HIRF), HIRF(HIRF) {}

// Expressions that were never passed to destroy end here, so no CanonExpr pointer may be used
// after its factory is gone. The CanonExpr destructor is defaulted and does not touch Live, which
// keeps this iteration valid.
CanonExprUtils::~CanonExprUtils() {
  for (CanonExpr *CE : Live)
    delete CE;
}

const DataLayout &CanonExprUtils::getDataLayout() const { return HIRF.getDataLayout(); }
LLVMContext &CanonExprUtils::getContext() const { return HIRF.getContext(); }

// The size is the allocation size, padding included, and 0 stands for a type without a size. For a
// scalable vector it is only the known minimum, not the run-time size.
uint64_t CanonExprUtils::getTypeSizeInBits(Type *Ty) const {
  return Ty->isSized() ? getDataLayout().getTypeAllocSizeInBits(Ty).getKnownMinValue() : 0;
}

uint64_t CanonExprUtils::getTypeSizeInBytes(Type *Ty) const {
  return Ty->isSized() ? getDataLayout().getTypeAllocSize(Ty).getKnownMinValue() : 0;
}

// Unlike the allocation size, the store size leaves out tail padding: an i24 stores 3 bytes but
// occupies 4 when aligned to 32 bits.
uint64_t CanonExprUtils::getTypeStoreSizeInBytes(Type *Ty) const {
  return Ty->isSized() ? getDataLayout().getTypeStoreSize(Ty).getKnownMinValue() : 0;
}

CanonExpr *CanonExprUtils::createCanonExpr(Type *Ty, unsigned DefinedAtLevel, int64_t Const,
                                           int64_t Denominator, bool IsSignedDiv) {
  // Source and destination are the same type, so the new expression has no cast and the extension
  // flag has nothing to act on.
  return new CanonExpr(*this, Ty, Ty, false, DefinedAtLevel, Const, Denominator, IsSignedDiv);
}

CanonExpr *CanonExprUtils::createExtCanonExpr(Type *Src, Type *Dest, bool IsSExt,
                                              unsigned DefinedAtLevel, int64_t Const,
                                              int64_t Denominator, bool IsSignedDiv) {
  return new CanonExpr(*this, Src, Dest, IsSExt, DefinedAtLevel, Const, Denominator,
                       IsSignedDiv);
}

CanonExpr *CanonExprUtils::createCanonExpr(Type *Ty, const APInt &Value) {
  // A value that needs more than 64 bits would be lost in Const: it is a
  // stand-alone constant blob instead.
  if (Value.getSignificantBits() > 64 && Ty->isIntegerTy() &&
      Ty->getIntegerBitWidth() == Value.getBitWidth())
    return createConstStandAloneBlobCanonExpr(ConstantInt::get(Ty, Value));
  // Const holds the sign-extended value: an i8 of 255 is stored as -1. For a wider APInt with at
  // most 64 significant bits, the low 64 bits keep the signed value, so an i128 of -1 stays -1.
  int64_t C = Value.getBitWidth() > 64 ? static_cast<int64_t>(Value.trunc(64).getZExtValue())
                                       : Value.getSExtValue();
  return createCanonExpr(Ty, 0, C);
}

CanonExpr *CanonExprUtils::createStandAloneBlobCanonExpr(unsigned BlobIndex,
                                                         unsigned DefinedAtLevel) {
  // The expression takes its type from the blob. An invalid index asserts in debug builds and
  // gives null otherwise.
  const SCEV *B = BU.getBlob(BlobIndex);
  assert(B && "stand-alone blob of an invalid index");
  if (!B)
    return nullptr;
  CanonExpr *CE = createCanonExpr(B->getType(), DefinedAtLevel);
  CE->addBlobInternal(BlobIndex, 1, false);
  return CE;
}

CanonExpr *CanonExprUtils::createSelfBlobCanonExpr(Value *V, unsigned Symbase) {
  unsigned Index = 0;
  BU.createBlob(V, Symbase, true, &Index);
  // The blob is marked non-linear here instead of being given a loop level; a caller that knows a
  // better level has to set it afterwards.
  return createStandAloneBlobCanonExpr(Index, NonLinearLevel);
}

CanonExpr *CanonExprUtils::createConstStandAloneBlobCanonExpr(Value *V) {
  unsigned Index = 0;
  BU.createBlob(V, 1, true, &Index);
  // A constant varies in no loop, hence level 0.
  return createStandAloneBlobCanonExpr(Index, 0);
}

void CanonExprUtils::destroy(CanonExpr *CE) {
  if (!CE)
    return;
  // The pointer must leave Live before the delete, or the factory's destructor would delete it a
  // second time.
  [[maybe_unused]] bool Erased = Live.erase(CE);
  assert(Erased && "expression not owned by this factory");
  delete CE;
}

// Magnitudes are taken in unsigned arithmetic, because negating INT64_MIN as a signed value would
// overflow. gcd(-4, 6) is 2, gcd(0, 5) is 5, and gcd(0, 0) is 0 through the equality test.
int64_t CanonExprUtils::gcd(int64_t A, int64_t B) {
  if (A == B)
    return A;
  if (A == 1 || B == 1)
    return 1;
  auto Magnitude = [](int64_t V) {
    return V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
  };
  return static_cast<int64_t>(std::gcd(Magnitude(A), Magnitude(B)));
}

// A result of 0 means failure, either from zero inputs or from overflow, and callers must test for
// it before using the result. Dividing before multiplying keeps the intermediate small: for 4 and
// 6 the gcd is 2, and 2 x 6 gives 12.
int64_t CanonExprUtils::lcm(int64_t A, int64_t B) {
  int64_t G = gcd(A, B);
  if (G == 0)
    return 0;
  int64_t Result;
  if (__builtin_mul_overflow(A / G, B, &Result))
    return 0;
  return Result;
}

bool CanonExprUtils::isTypeEqual(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  // The relaxed form ignores destination types and extension kind. The strict form compares
  // destinations by their scalar type, so a vector and a scalar of the same element type can
  // agree.
  Type *SA = adjustedSrcType(A, B);
  if (Relaxed)
    return (isPlain(A) && isPlain(B)) || SA == B->getSrcType();
  return SA == B->getSrcType() &&
         A->getDestType()->getScalarType() == B->getDestType()->getScalarType() &&
         A->isSExt() == B->isSExt();
}

bool CanonExprUtils::canMergeConstants(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  // One side must be a scalar integer constant that can be restated in the other side's source
  // type without changing value. A constant 100 merges with an i8 expression and 200 does not,
  // since i8 ends at 127; 0 merges with any scalar type.
  if (!Relaxed || A->getSrcType()->isVectorTy() || B->getSrcType()->isVectorTy())
    return false;
  auto Merges = [](const CanonExpr *Const, const CanonExpr *Other) {
    int64_t V;
    if (!Const->isIntConstant(&V))
      return false;
    return V == 0 ||
           (fitsSigned(V, Other->getSrcType()) && fitsSigned(V, Const->getDestType()));
  };
  return Merges(A, B) || Merges(B, A);
}

bool CanonExprUtils::mergeable(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  // The kind of division matters only when both sides really divide; a denominator of 1 makes the
  // flag meaningless.
  if (isTypeEqual(A, B, Relaxed))
    return A->getDenominator() == 1 || B->getDenominator() == 1 ||
           A->isSignedDiv() == B->isSignedDiv();
  return canMergeConstants(A, B, Relaxed);
}

void CanonExprUtils::updateSrcType(CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  // A constant A takes over B's source type, since the sum is computed there. If A is not constant
  // its type stays: B is then the side that was accepted as a constant.
  if (!Relaxed || (isPlain(A) && isPlain(B)) || adjustedSrcType(A, B) == B->getSrcType())
    return;
  if (A->isIntConstant())
    A->setSrcType(B->getSrcType());
}

bool CanonExprUtils::canAdd(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  if (isZeroAddend(B))
    return true;
  if (!isTypeEqual(A, B, Relaxed) && !canMergeConstants(A, B, Relaxed))
    return false;
  // Bringing two quotients onto one denominator changes the value under
  // truncating division: (i1 + 1)/2 + b/3 is not (3 x i1 + 2 x b + 3)/6.
  // Only an unsigned division meets an addend without a denominator.
  int64_t DA = A->getDenominator(), DB = B->getDenominator();
  if (DA != 1 && DB != 1)
    return false;
  // Signed division truncates toward zero, so an addend cannot be moved into the numerator. With i
  // = 2, (i - 3)/2 + 1 is 0 + 1 = 1, while (i - 1)/2 is 0.
  if ((DA != 1 && A->isSignedDiv()) || (DB != 1 && B->isSignedDiv()))
    return false;
  // One denominator is 1 at this point, so the common one is simply the other, and only the side
  // without a division needs its numerator scaled.
  int64_t L = lcm(DA, DB);
  if (L == 0 || !canScaleNumerator(A, L / DA) || !canScaleNumerator(B, L / DB))
    return false;
  // The strict form adds inside A's source type, so A may not cast its result and B must deliver
  // exactly that type.
  if (!Relaxed && (A->hasCast() || B->getDestType() != A->getSrcType()))
    return false;
  return true;
}

// Callers must have had true from canAdd for the same operands, as nothing is checked again here.
// For an unsigned i1/4 plus i2 + 3, B is scaled to 4 x i2 + 12 and the result is (i1 + 4 x i2 +
// 12)/4.
void CanonExprUtils::addImpl(CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  if (isZeroAddend(B))
    return;
  updateSrcType(A, B, Relaxed);
  int64_t L = lcm(A->getDenominator(), B->getDenominator());
  CanonExpr *Scaled = nullptr;
  if (A->getDenominator() != L) {
    A->multiplyNumeratorByConstant(L / A->getDenominator());
    // A had no division of its own until now, so its kind of division has to come from B.
    A->setDivisionType(B->isSignedDiv());
  }
  if (B->getDenominator() != L) {
    // B belongs to the caller and is const, so the scaling is done on a temporary clone.
    Scaled = B->clone();
    Scaled->multiplyNumeratorByConstant(L / B->getDenominator());
    B = Scaled;
  }
  // Both numerators are already on the scale of L, so only the field changes. For the same reason
  // the additions below pass IsMathAdd as false; true would scale the terms by the denominator
  // again.
  A->Denominator = L;
  for (unsigned Level = 1; Level <= MaxLoopNestLevel; ++Level)
    if (B->hasIV(Level))
      A->addIV(Level, B->getIVBlobCoeff(Level), B->getIVConstCoeff(Level), false);
  for (auto It = B->blob_begin(), E = B->blob_end(); It != E; ++It)
    A->addBlob(It->BlobIndex, It->Coeff, false);
  A->addConstant(B->getConstant(), false);
  // The sum is defined at the deeper of the two levels, and a non-linear operand makes it
  // non-linear. Levels 2 and 5 give 5.
  unsigned LA = A->getDefinedAtLevel(), LB = B->getDefinedAtLevel();
  if (LB == NonLinearLevel || (LA != NonLinearLevel && LA < LB))
    A->setDefinedAtLevel(LB);
  if (Scaled)
    A->getCanonExprUtils().destroy(Scaled);
}

bool CanonExprUtils::add(CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  if (!canAdd(A, B, Relaxed))
    return false;
  addImpl(A, B, Relaxed);
  return true;
}

CanonExpr *CanonExprUtils::cloneAndAdd(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  // The test comes before the clone, so a refusal allocates nothing. The result belongs to the
  // factory, and A is not changed.
  if (!canAdd(A, B, Relaxed))
    return nullptr;
  CanonExpr *Result = A->clone();
  addImpl(Result, B, Relaxed);
  return Result;
}

bool CanonExprUtils::canSubtract(const CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  if (!B->canMultiplyNumeratorByConstant(-1))
    return false;
  // Negating all coefficients is undone exactly by negating them again.
  CanonExpr *NB = const_cast<CanonExpr *>(B);
  // B is negated in place for the length of the check, so nothing else may read it meanwhile. The
  // second negation must run whatever canAdd answers.
  NB->multiplyNumeratorByConstant(-1);
  bool Result = canAdd(A, NB, Relaxed);
  NB->multiplyNumeratorByConstant(-1);
  return Result;
}

bool CanonExprUtils::subtract(CanonExpr *A, const CanonExpr *B, bool Relaxed) {
  if (!B->canMultiplyNumeratorByConstant(-1))
    return false;
  CanonExpr *NB = const_cast<CanonExpr *>(B);
  NB->multiplyNumeratorByConstant(-1);
  // The result is kept in a variable so that B gets its sign back both after success and after a
  // refusal.
  bool Result = add(A, NB, Relaxed);
  NB->multiplyNumeratorByConstant(-1);
  return Result;
}

CanonExpr *CanonExprUtils::cloneAndSubtract(const CanonExpr *A, const CanonExpr *B,
                                            bool Relaxed) {
  if (!canSubtract(A, B, Relaxed))
    return nullptr;
  CanonExpr *Result = A->clone();
  // The return value can be ignored because canSubtract has just accepted the same operands.
  subtract(Result, B, Relaxed);
  return Result;
}

CanonExpr *CanonExprUtils::cloneAndNegate(const CanonExpr *A) {
  CanonExpr *Result = A->clone();
  if (!Result->multiplyByConstant(-1)) {
    A->getCanonExprUtils().destroy(Result);
    return nullptr;
  }
  return Result;
}

bool CanonExprUtils::replaceIVByCanonExpr(CanonExpr *A, unsigned Level, const CanonExpr *R,
                                          bool IsSExt, bool Relaxed) {
  // An absent IV counts as success, as there is nothing to replace.
  int64_t C = A->getIVConstCoeff(Level);
  if (C == 0)
    return true;
  int64_t K;
  // The constant is used after R's own cast, because that is the value the IV would have taken.
  if (getCastedConstant(R, K)) {
    A->replaceIVByConstant(Level, K);
    return true;
  }
  CanonExprUtils &CEU = A->getCanonExprUtils();
  Type *ASrc = A->getSrcType();
  CanonExpr *T = R->clone();
  // Only a numerator can stand in for an IV inside A's numerator; a
  // quotient is first made one blob (an unsigned one can).
  if (!mergeable(A, R, Relaxed) || R->getDenominator() != 1) {
    if (!T->convertToCastedStandAloneBlobOrConstant(ASrc->getScalarType(), IsSExt)) {
      CEU.destroy(T);
      return false;
    }
  }
  // T now stands for a part of A's numerator, so it must carry A's source type and no cast of its
  // own.
  T->setSrcAndDestType(ASrc);
  // The replacement takes on the IV's whole factor, constant and blob. A failure here only
  // discards T; A has not been touched yet.
  if (!T->multiplyByConstant(C) ||
      (A->hasIVBlobCoeff(Level) && !T->multiplyByBlob(A->getIVBlobCoeff(Level)))) {
    CEU.destroy(T);
    return false;
  }
  bool Ok;
  {
    // T's terms are on the scale of A's numerator.
    DenominatorScope Scope(A, A->getDenominator() != 1);
    T->setDivisionType(A->isSignedDiv());
    Ok = T->getDenominator() == 1 && canAdd(A, T, true);
    if (Ok) {
      // Removal must follow the check, so that a refusal leaves A whole, and precede the addition,
      // because T may use the same level. Replacing i1 by i1 + 1 in (2 x i1 + 3)/4 gives T = 2 x
      // i1 + 2; dropping i1 leaves 3, and adding T gives (2 x i1 + 5)/4.
      A->removeIV(Level);
      addImpl(A, T, true);
    }
  }
  CEU.destroy(T);
  return Ok;
}

bool CanonExprUtils::canReplaceIVByCanonExpr(const CanonExpr *A, unsigned Level,
                                             const CanonExpr *R, bool Relaxed) {
  if (!A->hasIV(Level) || R->isIntConstant())
    return true;
  // The answer comes from a trial replacement on a clone, which costs as much as the real one.
  CanonExpr *Copy = A->clone();
  bool Result = replaceIVByCanonExpr(Copy, Level, R, false, Relaxed);
  A->getCanonExprUtils().destroy(Copy);
  return Result;
}

bool CanonExprUtils::canReplaceStandAloneBlobByCanonExpr(const CanonExpr *A,
                                                         unsigned BlobIndex,
                                                         const CanonExpr *R) {
  // The blob must occur only as its own term: inside an IV factor or
  // another blob it would stay behind.
  BlobUtils &BU = A->getBlobUtils();
  const SCEV *B = BU.getBlob(BlobIndex);
  // A blob without a term of its own in A is refused, not treated as already replaced.
  if (!B || A->getBlobCoeff(BlobIndex) == 0)
    return false;
  for (auto It = A->iv_begin(), E = A->iv_end(); It != E; ++It)
    if (It->Coeff != 0 && It->BlobIndex && BU.contains(BU.getBlob(It->BlobIndex), B))
      return false;
  for (auto It = A->blob_begin(), E = A->blob_end(); It != E; ++It)
    if (It->BlobIndex != BlobIndex && BU.contains(BU.getBlob(It->BlobIndex), B))
      return false;
  // R must either be usable directly as numerator terms or fold, with its division and cast, into
  // a single blob.
  return (R->getDenominator() == 1 && !R->hasCast()) ||
         R->canConvertToStandAloneBlobOrConstant();
}

bool CanonExprUtils::replaceStandAloneBlobByCanonExpr(CanonExpr *A, unsigned BlobIndex,
                                                      const CanonExpr *R) {
  if (!canReplaceStandAloneBlobByCanonExpr(A, BlobIndex, R))
    return false;
  CanonExprUtils &CEU = A->getCanonExprUtils();
  CanonExpr *T = R->clone();
  if ((T->getDenominator() != 1 || T->hasCast()) && !T->convertToStandAloneBlobOrConstant()) {
    CEU.destroy(T);
    return false;
  }
  // The coefficient has to be read while the blob term is still in A; the term is removed further
  // down.
  if (!T->multiplyByConstant(A->getBlobCoeff(BlobIndex))) {
    CEU.destroy(T);
    return false;
  }
  bool Ok;
  {
    DenominatorScope Scope(A, A->getDenominator() != 1);
    Ok = T->getDenominator() == 1 && canAdd(A, T, true);
    if (Ok) {
      // R may mention the blob it replaces. For b replaced by b + 1 in 3 x b, T is 3 x b + 3;
      // adding it before the removal would merge both b terms and then drop them together.
      A->removeBlob(BlobIndex);
      addImpl(A, T, true);
    }
  }
  CEU.destroy(T);
  return Ok;
}

bool CanonExprUtils::areEqual(const CanonExpr *A, const CanonExpr *B, bool Relaxed,
                              bool IgnoreDefinedAtLevel) {
  if (A == B)
    return true;
  if (Relaxed) {
    if (!(isPlain(A) && isPlain(B)) && adjustedSrcType(A, B) != B->getSrcType())
      return false;
  } else if (A->getSrcType() != B->getSrcType() || A->getDestType() != B->getDestType() ||
             (A->hasCast() && A->isSExt() != B->isSExt())) {
    return false;
  }
  // The division flag is compared only when there is a division, so two expressions with
  // denominator 1 can be equal with different flags.
  if ((!IgnoreDefinedAtLevel && A->getDefinedAtLevel() != B->getDefinedAtLevel()) ||
      A->getConstant() != B->getConstant() || A->getDenominator() != B->getDenominator() ||
      (A->getDenominator() != 1 && A->isSignedDiv() != B->isSignedDiv()))
    return false;
  // Blob terms are sorted by index, so equal sets of terms line up and can be compared position by
  // position.
  if (A->numBlobs() != B->numBlobs() || !std::equal(A->blob_begin(), A->blob_end(), B->blob_begin()))
    return false;
  return A->getNumIVs() == B->getNumIVs() && std::equal(A->iv_begin(), A->iv_end(), B->iv_begin());
}

bool CanonExprUtils::compare(const CanonExpr *A, const CanonExpr *B) {
  // This is a strict "A sorts before B" order for use in sorting: the first differing property
  // decides, and equal expressions give false in both directions.
  if (A->getNumIVs() != B->getNumIVs())
    return A->getNumIVs() < B->getNumIVs();
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    if (A->getIVConstCoeff(L) != B->getIVConstCoeff(L))
      return A->getIVConstCoeff(L) < B->getIVConstCoeff(L);
    if (A->getIVBlobCoeff(L) != B->getIVBlobCoeff(L))
      return A->getIVBlobCoeff(L) < B->getIVBlobCoeff(L);
  }
  if (A->numBlobs() != B->numBlobs())
    return A->numBlobs() < B->numBlobs();
  // The counts are equal here, so testing IA alone also keeps IB within its range.
  for (auto IA = A->blob_begin(), IB = B->blob_begin(); IA != A->blob_end(); ++IA, ++IB) {
    if (IA->BlobIndex != IB->BlobIndex)
      return IA->BlobIndex < IB->BlobIndex;
    if (IA->Coeff != IB->Coeff)
      return IA->Coeff < IB->Coeff;
  }
  if (A->getConstant() != B->getConstant())
    return A->getConstant() < B->getConstant();
  if (A->getDenominator() != B->getDenominator())
    return A->getDenominator() < B->getDenominator();
  if (A->getDenominator() != 1 && A->isSignedDiv() != B->isSignedDiv())
    return A->isSignedDiv();
  if (int C = compare(A->getSrcType(), B->getSrcType()))
    return C < 0;
  if (int C = compare(A->getDestType(), B->getDestType()))
    return C < 0;
  if (A->isSExt() != B->isSExt())
    return A->isSExt();
  unsigned LA = A->getDefinedAtLevel(), LB = B->getDefinedAtLevel();
  if (LA != LB) {
    // Non-linear expressions sort before all linear ones, although their level number is the
    // highest.
    if (LA == NonLinearLevel || LB == NonLinearLevel)
      return LA == NonLinearLevel;
    return LA < LB;
  }
  return false;
}

static int compareRecursive(Type *T1, Type *T2, DenseSet<std::pair<Type *, Type *>> &Visited) {
  if (T1 == T2)
    return 0;
  if (T1->getTypeID() != T2->getTypeID())
    return T1->getTypeID() < T2->getTypeID() ? -1 : 1;
  bool S1 = T1->isSized(), S2 = T2->isSized();
  // Types without a size sort before sized ones, which also keeps the size query below to sized
  // types.
  if (S1 != S2)
    return S1 ? 1 : -1;
  if (S1) {
    // Scalable and fixed sizes are compared by their known minimum.
    uint64_t B1 = T1->getPrimitiveSizeInBits().getKnownMinValue();
    // The primitive size is 0 for aggregates, so structures and arrays pass this test as equal and
    // are told apart by their contained types.
    uint64_t B2 = T2->getPrimitiveSizeInBits().getKnownMinValue();
    if (B1 != B2)
      return B1 < B2 ? -1 : 1;
  }
  if (T1->getNumContainedTypes() != T2->getNumContainedTypes())
    return T1->getNumContainedTypes() < T2->getNumContainedTypes() ? -1 : 1;
  // A pair met again is a cycle through named structures: equal so far.
  if (!Visited.insert({T1, T2}).second)
    return 0;
  for (unsigned I = 0; I < T1->getNumContainedTypes(); ++I)
    if (int C = compareRecursive(T1->getContainedType(I), T2->getContainedType(I), Visited))
      return C;
  // Distinct types of the same shape, such as [4 x i32] and [8 x i32], are ordered by address.
  // That order is stable within one process but may differ between runs.
  return std::less<Type *>()(T1, T2) ? -1 : 1;
}

int CanonExprUtils::compare(Type *T1, Type *T2) {
  DenseSet<std::pair<Type *, Type *>> Visited;
  return compareRecursive(T1, T2, Visited);
}

bool CanonExprUtils::getConstDistance(const CanonExpr *A, const CanonExpr *B,
                                      int64_t *Distance, bool Relaxed) {
  int64_t D = A->getDenominator();
  int64_t Diff;
  // The constants must differ by a multiple of the denominator for the quotients to be a fixed
  // distance apart. (i1 + 8)/4 and i1/4 differ by 8, giving 2; a difference of 6 gives false.
  if (D != B->getDenominator() ||
      __builtin_sub_overflow(A->getConstant(), B->getConstant(), &Diff) || Diff % D != 0)
    return false;
  CanonExpr *MA = const_cast<CanonExpr *>(A), *MB = const_cast<CanonExpr *>(B);
  int64_t CA = A->getConstant(), CB = B->getConstant();
  // With both constants at 0, areEqual compares everything else. They must be put back before any
  // return, since A and B are the caller's expressions.
  MA->setConstant(0);
  MB->setConstant(0);
  bool Equal = areEqual(A, B, Relaxed, false);
  MA->setConstant(CA);
  MB->setConstant(CB);
  if (!Equal)
    return false;
  if (Distance)
    *Distance = Diff / D;
  return true;
}

bool CanonExprUtils::getConstIterationDistance(const CanonExpr *A, const CanonExpr *B,
                                               unsigned Level, int64_t Step,
                                               int64_t *Distance, bool Relaxed) {
  if (!mergeable(A, B, Relaxed) || A->getIVConstCoeff(Level) != B->getIVConstCoeff(Level) ||
      A->getIVBlobCoeff(Level) != B->getIVBlobCoeff(Level) ||
      A->getDenominator() != B->getDenominator())
    return false;
  int64_t C = A->getIVConstCoeff(Level);
  // Without an IV at this level no number of iterations can close a gap, so only equal expressions
  // have a distance, and it is 0.
  if (C == 0) {
    if (!areEqual(A, B, Relaxed, false))
      return false;
    if (Distance)
      *Distance = 0;
    return true;
  }
  unsigned Factor = A->getIVBlobCoeff(Level);
  // If the IV is multiplied by a blob, the gap is sought in that blob's own term. For n x i1 + 3 x
  // n and n x i1 + n the values are 3 and 1, which at Step 1 is 2 iterations.
  int64_t H = Factor ? A->getBlobCoeff(Factor) : A->getConstant();
  int64_t L = Factor ? B->getBlobCoeff(Factor) : B->getConstant();
  int64_t Diff, Unit;
  // Unit is how far the numerator moves in one iteration, without the coefficient's sign. For 2 x
  // i1 + 7 and 2 x i1 + 1 at Step 1, Diff is 6 and Unit 2, giving 3. INT64_MIN is refused because
  // -C would overflow, and the Unit test must precede the remainder. The common denominator plays
  // no part, as both sides are measured in the numerator.
  if (C == INT64_MIN || __builtin_sub_overflow(H, L, &Diff) ||
      __builtin_mul_overflow(Step, C < 0 ? -C : C, &Unit) || Unit == 0 || Diff % Unit != 0)
    return false;
  CanonExpr *MA = const_cast<CanonExpr *>(A), *MB = const_cast<CanonExpr *>(B);
  auto Restore = [&](CanonExpr *CE, int64_t V) {
    if (Factor)
      CE->setBlobCoeff(Factor, V);
    else
      CE->setConstant(V);
  };
  // Only the part that holds the gap is set to 0. With a blob factor the plain constants stay in
  // place and must therefore be equal.
  Restore(MA, 0);
  Restore(MB, 0);
  bool Equal = areEqual(A, B, Relaxed, false);
  Restore(MA, H);
  Restore(MB, L);
  if (!Equal)
    return false;
  if (Distance)
    *Distance = Diff / Unit;
  return true;
}
