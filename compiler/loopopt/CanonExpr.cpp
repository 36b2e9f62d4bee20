//===- CanonExpr.cpp - Canonical linear expressions of the HIR ------------===//

#include "CanonExpr.h"

#include "BlobUtils.h"
#include "CanonExprUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <numeric>

using namespace llvm;
using namespace llvm::loopopt;

namespace {
// Coefficient arithmetic wraps in 64 bits; it is done on uint64_t so that a
// wrap is defined.
int64_t wrapAdd(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}
// The low 64 bits of a product are the same for signed and unsigned operands, so casting back
// yields the two's-complement result even when the product overflows.
int64_t wrapMul(int64_t A, int64_t B) {
  return static_cast<int64_t>(static_cast<uint64_t>(A) * static_cast<uint64_t>(B));
}
// Negating INT64_MIN gives INT64_MIN again, since it has no positive counterpart. A nonzero value
// therefore never becomes zero here.
int64_t wrapNeg(int64_t A) { return static_cast<int64_t>(0 - static_cast<uint64_t>(A)); }

/// `V` truncated to `Bits` and sign-extended back (64 bits and more keep it).
int64_t signExtendFrom(int64_t V, unsigned Bits) {
  // A width of 0 comes from a type without a primitive size, and then the value is kept. For a
  // real width, V = 200 with Bits = 8 gives -56, the signed reading of the same eight bits.
  if (Bits == 0 || Bits >= 64)
    return V;
  return SignExtend64(static_cast<uint64_t>(V), Bits);
}

/// The scalar type of the numerator's arithmetic: the element type of a
/// vector, and pointers as integers of their width.
Type *getScalarArithType(Type *Ty, const DataLayout &DL) {
  // A vector of i32 yields i32 here, and a vector of pointers yields the pointer-sized integer,
  // because the vector is stripped before the pointer test.
  Type *Scalar = Ty->getScalarType();
  if (Scalar->isPointerTy())
    return DL.getIntPtrType(Scalar);
  return Scalar;
}
} // namespace

// The expression registered itself with its CanonExprUtils on construction, so it has to be
// released through that same object rather than by a plain delete. The null test comes first
// because CE is dereferenced to reach the utilities.
void CanonExprDeleter::operator()(CanonExpr *CE) const {
  if (CE)
    CE->getCanonExprUtils().destroy(CE);
}

CanonExpr::CanonExpr(CanonExprUtils &CEU, Type *SrcType, Type *DestType, bool IsSExt,
                     unsigned DefinedAtLevel, int64_t Const, int64_t Denominator,
                     bool IsSignedDiv)
    : CEU(CEU), SrcType(SrcType), DestType(DestType), IsSExt(IsSExt),
      DefinedAtLevel(DefinedAtLevel), Const(Const), Denominator(1), IsSignedDiv(IsSignedDiv) {
  // The member starts at 1 so that a refused denominator leaves a valid divisor behind. This call
  // must follow the initialisation of Const, because a negative argument negates the numerator:
  // Const 3 over -4 is stored as -3 over 4.
  setDenominator(Denominator);
  CEU.registerCanonExpr(this);
}

// The copy registers separately, being an object of its own. Blob indices can be copied as they
// are because both expressions share CEU and therefore the same blob table.
CanonExpr::CanonExpr(const CanonExpr &O)
    : CEU(O.CEU), SrcType(O.SrcType), DestType(O.DestType), IsSExt(O.IsSExt),
      DefinedAtLevel(O.DefinedAtLevel), NumIVs(O.NumIVs), IVCoeffs(O.IVCoeffs),
      BlobCoeffs(O.BlobCoeffs), Const(O.Const), Denominator(O.Denominator),
      IsSignedDiv(O.IsSignedDiv), DbgLoc(O.DbgLoc) {
  CEU.registerCanonExpr(this);
}

// Returns a raw pointer to a copy that the copy constructor has already registered with CEU. Its
// release has to go through CEU as well, which is what CanonExprDeleter does.
CanonExpr *CanonExpr::clone() const { return new CanonExpr(*this); }

BlobUtils &CanonExpr::getBlobUtils() const { return CEU.getBlobUtils(); }

void CanonExpr::print(raw_ostream &, bool) const {}

// Checks the invariants the mutators maintain: a positive denominator, NumIVs equal to the number
// of nonzero IV coefficients, and blob terms that are nonzero, unique and sorted by index. The
// body is empty when NDEBUG is defined.
void CanonExpr::verify(unsigned) const {
#ifndef NDEBUG
  assert(Denominator > 0 && "denominator must be positive");
  unsigned Count = 0;
  for (const IVEntry &E : IVCoeffs) {
    // A zero coefficient marks an unused level, and such a slot must also have blob index 0. Code
    // that tests only the coefficient can then rely on the slot being fully reset.
    assert((E.Coeff != 0 || E.BlobIndex == 0) && "empty IV entry with a blob");
    Count += E.Coeff != 0;
  }
  assert(Count == NumIVs && "IV count out of date");
  for (unsigned I = 0; I < BlobCoeffs.size(); ++I) {
    assert(BlobCoeffs[I].Coeff != 0 && "zero blob coefficient");
    // The strict comparison rules out duplicates as well as disorder; the binary searches over
    // BlobCoeffs depend on both.
    assert((I == 0 || BlobCoeffs[I - 1].BlobIndex < BlobCoeffs[I].BlobIndex) &&
           "blob terms out of order");
  }
#endif
}

// Loop levels count from 1 and array slots from 0. With assertions disabled the clamp keeps the
// access inside the array, so an out-of-range level reaches the nearest valid slot instead of
// memory beyond it.
CanonExpr::IVEntry &CanonExpr::entry(unsigned L) {
  assert(L >= 1 && L <= MaxLoopNestLevel && "loop level out of range");
  return IVCoeffs[std::clamp(L, 1u, MaxLoopNestLevel) - 1];
}

const CanonExpr::IVEntry &CanonExpr::entry(unsigned L) const {
  assert(L >= 1 && L <= MaxLoopNestLevel && "loop level out of range");
  return IVCoeffs[std::clamp(L, 1u, MaxLoopNestLevel) - 1];
}

// Goes through the arithmetic type so that a pointer source reports its integer width.
unsigned CanonExpr::getSrcScalarBits() const {
  return getScalarArithType(SrcType, CEU.getDataLayout())->getScalarSizeInBits();
}

// With IsMathAdd, C is added to the value of the whole expression, so it is scaled to sit under
// the division: adding 2 to (i + 1)/4 gives (i + 9)/4. Without it, C goes into the numerator as it
// is, giving (i + 3)/4.
void CanonExpr::addConstant(int64_t C, bool IsMathAdd) {
  Const = wrapAdd(Const, IsMathAdd ? wrapMul(C, Denominator) : C);
}

void CanonExpr::setDenominator(int64_t D) {
  // INT64_MIN has no positive counterpart and 0 is no divisor: both are
  // refused, as the expression could not keep its value.
  assert(D != 0 && D != INT64_MIN && "invalid denominator");
  if (D == 0 || D == INT64_MIN)
    return;
  if (D < 0) {
    // Negating numerator and denominator together leaves the quotient unchanged and keeps the
    // stored denominator positive, which simplify relies on when it takes a gcd.
    negateNumerator();
    D = -D;
  }
  Denominator = D;
}

// Leaves the denominator alone. Negation cannot turn a nonzero coefficient into zero, so neither
// NumIVs nor the list of blob terms needs adjusting.
void CanonExpr::negateNumerator() {
  for (IVEntry &E : IVCoeffs)
    E.Coeff = wrapNeg(E.Coeff);
  for (BlobIndexToCoeff &T : BlobCoeffs)
    T.Coeff = wrapNeg(T.Coeff);
  Const = wrapNeg(Const);
}

// An absent IV reports blob index 0 and coefficient 0. Either output pointer may be null when the
// caller needs just one of the two.
void CanonExpr::getIVCoeff(unsigned L, unsigned *BlobIndex, int64_t *Coeff) const {
  const IVEntry &E = entry(L);
  if (BlobIndex)
    *BlobIndex = E.BlobIndex;
  if (Coeff)
    *Coeff = E.Coeff;
}

void CanonExpr::getIVCoeff(const_iv_iterator It, unsigned *BlobIndex, int64_t *Coeff) const {
  getIVCoeff(getLevel(It), BlobIndex, Coeff);
}

// Replaces whatever term the level had, including its blob factor; addIV is the variant that
// accumulates.
void CanonExpr::setIVCoeff(unsigned L, unsigned BlobIndex, int64_t Coeff) {
  // A zero coefficient removes the term, so the count stays exact.
  if (Coeff == 0) {
    removeIV(L);
    return;
  }
  IVEntry &E = entry(L);
  // Only a slot that was empty raises the count; overwriting an existing term must not.
  if (E.Coeff == 0)
    ++NumIVs;
  E = {BlobIndex, Coeff};
}

void CanonExpr::setIVCoeff(iv_iterator It, unsigned BlobIndex, int64_t Coeff) {
  setIVCoeff(getLevel(It), BlobIndex, Coeff);
}

// Keeps the blob factor: setting 5 on 2*b*i gives 5*b*i. A zero coefficient removes the term
// together with its blob.
void CanonExpr::setIVConstCoeff(unsigned L, int64_t Coeff) {
  setIVCoeff(L, entry(L).BlobIndex, Coeff);
}

void CanonExpr::setIVConstCoeff(iv_iterator It, int64_t Coeff) {
  setIVConstCoeff(getLevel(It), Coeff);
}

unsigned CanonExpr::numIVBlobCoeffs() const {
  return count_if(IVCoeffs, [](const IVEntry &E) { return E.Coeff != 0 && E.BlobIndex != 0; });
}

// Levels start at 1, so 0 can stand for "no IV". getInnermostIVLevel uses the same convention.
unsigned CanonExpr::getOutermostIVLevel() const {
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
    if (hasIV(L))
      return L;
  return 0;
}

unsigned CanonExpr::getInnermostIVLevel() const {
  for (unsigned L = MaxLoopNestLevel; L >= 1; --L)
    if (hasIV(L))
      return L;
  return 0;
}

// Binary search, valid because the terms are sorted by blob index. A result of 0 means the blob
// has no term of its own; it may still occur as the factor of an IV.
int64_t CanonExpr::getBlobCoeff(unsigned BlobIndex) const {
  auto It = lower_bound(BlobCoeffs, BlobIndexToCoeff(BlobIndex, 0), BlobIndexCompareLess());
  return It != BlobCoeffs.end() && It->BlobIndex == BlobIndex ? It->Coeff : 0;
}

// Overwrites rather than accumulates, and a coefficient of 0 erases the term.
void CanonExpr::setBlobCoeff(unsigned BlobIndex, int64_t Coeff) {
  addBlobInternal(BlobIndex, Coeff, true);
}

unsigned CanonExpr::getSingleBlobIndex() const {
  return isStandAloneBlob() ? BlobCoeffs.front().BlobIndex : 0;
}

// As in addConstant, a mathematical addition is scaled by the denominator: adding 3*i to an
// expression over 4 puts 12*i into the numerator.
void CanonExpr::addIV(unsigned L, unsigned BlobIndex, int64_t Coeff, bool IsMathAdd) {
  addIVInternal(L, BlobIndex, IsMathAdd ? wrapMul(Coeff, Denominator) : Coeff);
}

// Adds a numerator term without scaling. An empty slot takes the term, an equal blob factor adds
// the coefficients, and differing factors are combined into a new blob because a level holds a
// single blob and coefficient.
void CanonExpr::addIVInternal(unsigned L, unsigned BlobIndex, int64_t Coeff) {
  if (Coeff == 0)
    return;
  IVEntry &E = entry(L);
  if (E.Coeff == 0) {
    E = {BlobIndex, Coeff};
    ++NumIVs;
    return;
  }
  if (E.BlobIndex == BlobIndex) {
    E.Coeff = wrapAdd(E.Coeff, Coeff);
    // Terms may cancel, as 3*i and -3*i do, or wrap to zero. The slot then has to be reset and the
    // count lowered.
    if (E.Coeff == 0) {
      E.BlobIndex = 0;
      --NumIVs;
    }
    return;
  }
  // Different blob factors: the two products merge into one blob factor.
  HIRBlobTable &Table = getBlobUtils().getBlobTable();
  // Coefficients become constants of the source arithmetic type so they can enter scalar
  // evolution. For example, 2*b3*i plus 3*b5*i becomes S*i, where S is a blob for 2*b3 + 3*b5 and
  // the coefficient of i is 1.
  Type *T = getScalarArithType(SrcType, CEU.getDataLayout());
  const SCEV *New = Table.createBlob(Coeff, T, false, nullptr);
  if (BlobIndex)
    New = Table.createMulBlob(New, Table.getBlob(BlobIndex), true, nullptr);
  const SCEV *Old = Table.createBlob(E.Coeff, T, false, nullptr);
  if (E.BlobIndex)
    Old = Table.createMulBlob(Old, Table.getBlob(E.BlobIndex), false, nullptr);
  unsigned SumIndex = 0;
  // The sum is built once without asking for an index, to see whether it folds to a constant. A
  // constant belongs in the coefficient with blob index 0, and a zero sum removes the IV
  // altogether.
  const SCEV *Sum = Table.createAddBlob(New, Old, false, nullptr);
  int64_t K;
  if (getConstantBlobValue(Sum, K)) {
    if (K == 0) {
      E = {};
      --NumIVs;
    } else {
      E = {0, K};
    }
    return;
  }
  Table.createAddBlob(New, Old, true, &SumIndex);
  E = {SumIndex, 1};
}

void CanonExpr::addBlob(unsigned BlobIndex, int64_t Coeff, bool IsMathAdd) {
  addBlobInternal(BlobIndex, IsMathAdd ? wrapMul(Coeff, Denominator) : Coeff, false);
}

// Common insertion path for blob terms. It keeps the list sorted, merges equal indices and never
// leaves a zero coefficient, so code that adds terms should come through here instead of pushing
// to the vector.
void CanonExpr::addBlobInternal(unsigned BlobIndex, int64_t Coeff, bool Overwrite) {
  assert(BlobIndex != 0 && "blob term without a blob");
  auto It = lower_bound(BlobCoeffs, BlobIndexToCoeff(BlobIndex, 0), BlobIndexCompareLess());
  if (It != BlobCoeffs.end() && It->BlobIndex == BlobIndex) {
    It->Coeff = Overwrite ? Coeff : wrapAdd(It->Coeff, Coeff);
    if (It->Coeff == 0)
      BlobCoeffs.erase(It);
    return;
  }
  // `It` is the first term whose index is not below BlobIndex, so inserting in front of it
  // preserves the order.
  if (Coeff != 0)
    BlobCoeffs.insert(It, BlobIndexToCoeff(BlobIndex, Coeff));
}

// Works on an absent IV too: the count drops only if a term was there.
void CanonExpr::removeIV(unsigned L) {
  IVEntry &E = entry(L);
  if (E.Coeff != 0)
    --NumIVs;
  E = {};
}

void CanonExpr::clearIVs() {
  IVCoeffs.fill({});
  NumIVs = 0;
}

void CanonExpr::removeBlob(unsigned BlobIndex) {
  auto It = lower_bound(BlobCoeffs, BlobIndexToCoeff(BlobIndex, 0), BlobIndexCompareLess());
  if (It != BlobCoeffs.end() && It->BlobIndex == BlobIndex)
    BlobCoeffs.erase(It);
}

// Blob terms can collide with an existing one and are then merged: in 2*b3 + 5*b7, replacing b3 by
// b7 gives 7*b7. The coefficient is read before the removal, which erases it.
void CanonExpr::replaceBlob(unsigned OldIndex, unsigned NewIndex) {
  if (OldIndex == NewIndex)
    return;
  if (int64_t C = getBlobCoeff(OldIndex)) {
    removeBlob(OldIndex);
    addBlobInternal(NewIndex, C, false);
  }
  // IV factors need just the new index, since each level keeps its own slot and no two of them can
  // collide.
  for (IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex == OldIndex)
      E.BlobIndex = NewIndex;
}

void CanonExpr::replaceIV(unsigned L, unsigned NewLevel) {
  if (L == NewLevel)
    return;
  // Copied by value because removeIV clears the slot. The target level may already have a term, in
  // which case addIVInternal merges the two.
  IVEntry Old = entry(L);
  removeIV(L);
  addIVInternal(NewLevel, Old.BlobIndex, Old.Coeff);
}

// Substitutes a value for the IV and moves the product into a blob term or the constant. With an
// i16 source, Value 65535 is read as -1, so 3*i + 10 becomes 7; 3*b*i with Value 2 becomes 6*b.
void CanonExpr::replaceIVByConstant(unsigned L, int64_t Value) {
  IVEntry E = entry(L);
  if (E.Coeff == 0)
    return;
  // A value wider than the source type is taken modulo 2^W, in the
  // sign-extended form the constants keep.
  Value = signExtendFrom(Value, getSrcScalarBits());
  removeIV(L);
  if (Value == 0)
    return;
  int64_t Product = wrapMul(Value, E.Coeff);
  if (E.BlobIndex)
    addBlobInternal(E.BlobIndex, Product, false);
  else
    Const = wrapAdd(Const, Product);
}

// Rewrites the IV as IV + Amount by adding just the extra product; the IV term itself stays.
// Shifting by 3 turns 2*i + 1 into 2*i + 7, and turns 2*b*i into 2*b*i + 6*b.
void CanonExpr::shift(unsigned L, int64_t Amount) {
  const IVEntry &E = entry(L);
  if (Amount == 0 || E.Coeff == 0)
    return;
  int64_t Product = wrapMul(Amount, E.Coeff);
  if (E.BlobIndex)
    addBlobInternal(E.BlobIndex, Product, false);
  else
    Const = wrapAdd(Const, Product);
}

// Moves the terms of level L and deeper one level outward. The term at L - 1 is overwritten, so a
// caller that still needs it must have replaced it beforehand. With L = 3, level 3 lands on 2 and
// level 4 on 3.
void CanonExpr::demoteIVs(unsigned L) {
  assert(L >= 2 && L <= NonLinearLevel && "demotion level out of range");
  if (NumIVs == 0 || L < 2 || L > NonLinearLevel)
    return;
  for (unsigned K = L; K <= MaxLoopNestLevel; ++K)
    IVCoeffs[K - 2] = IVCoeffs[K - 1];
  // The innermost slot was copied outward and has to be emptied, or its term would appear twice.
  // When L is above MaxLoopNestLevel the loop does not run and this is the sole change.
  IVCoeffs[MaxLoopNestLevel - 1] = {};
  // Recounted rather than adjusted, because the overwritten slot may or may not have held a term.
  NumIVs = count_if(IVCoeffs, [](const IVEntry &E) { return E.Coeff != 0; });
}

// Opposite of demoteIVs: the terms of level L and deeper move one level inward, leaving L empty. A
// term at MaxLoopNestLevel has nowhere to go and is dropped.
void CanonExpr::promoteIVs(unsigned L) {
  assert(L >= 1 && L <= MaxLoopNestLevel && "promotion level out of range");
  if (NumIVs == 0 || L < 1 || L > MaxLoopNestLevel)
    return;
  // Runs from the inside out so that each slot is copied before it is overwritten; ascending order
  // would spread the term of level L over all deeper levels.
  for (unsigned K = MaxLoopNestLevel - 1; K >= L; --K)
    IVCoeffs[K] = IVCoeffs[K - 1];
  IVCoeffs[L - 1] = {};
  NumIVs = count_if(IVCoeffs, [](const IVEntry &E) { return E.Coeff != 0; });
}

bool CanonExpr::replaceTempBlob(unsigned TempIndex, unsigned NewIndex) {
  BlobUtils &BU = getBlobUtils();
  HIRBlobTable &Table = BU.getBlobTable();
  const SCEV *Temp = Table.getBlob(TempIndex);
  const SCEV *New = Table.getBlob(NewIndex);
  if (!Temp || !New)
    return false;
  // A blob that holds the temp inside can only be rebuilt with a
  // replacement of the temp's type; refuse before changing anything.
  auto Refuses = [&](unsigned B) {
    // A blob that is the temp itself is exempt, since it is swapped as a whole and nothing has to
    // be rebuilt around the new type.
    return B != 0 && B != TempIndex && New->getType() != Temp->getType() &&
           Table.contains(Table.getBlob(B), Temp);
  };
  if (any_of(IVCoeffs, [&](const IVEntry &E) { return E.Coeff != 0 && Refuses(E.BlobIndex); }) ||
      any_of(BlobCoeffs, [&](const BlobIndexToCoeff &T) { return Refuses(T.BlobIndex); }))
    return false;

  return replaceBlobs([&](unsigned Blob, unsigned &Out, int64_t &K) {
    return Table.replaceTempBlob(Blob, TempIndex, New, Out, K);
  });
}

// Applies a callback to each blob in use. The callback returns false to leave a blob alone;
// otherwise it sets Out to the new index, or sets Out to 0 and K to the constant the blob became.
// The result tells whether any blob was replaced.
bool CanonExpr::replaceBlobs(function_ref<bool(unsigned, unsigned &, int64_t &)> Replace) {
  bool Changed = false;
  for (IVEntry &E : IVCoeffs) {
    if (E.Coeff == 0 || E.BlobIndex == 0)
      continue;
    unsigned Out;
    int64_t K = 0;
    if (!Replace(E.BlobIndex, Out, K))
      continue;
    Changed = true;
    if (Out) {
      E.BlobIndex = Out;
      continue;
    }
    // The constant joins the coefficient: 3*b*i with b = 4 becomes 12*i. With b = 0 the term
    // vanishes and the count has to follow.
    E = {0, wrapMul(E.Coeff, K)};
    if (E.Coeff == 0)
      --NumIVs;
  }
  // Replacements are held back because their indices may be out of order or equal to a term that
  // stays. If b2 becomes b9 while b5 is kept, writing it in place would break the sort order. The
  // kept terms retain their relative order, so they can be moved back directly.
  SmallVector<BlobIndexToCoeff, 4> Replaced;
  BlobTerms Kept;
  for (const BlobIndexToCoeff &T : BlobCoeffs) {
    unsigned Out;
    int64_t K = 0;
    if (!Replace(T.BlobIndex, Out, K)) {
      Kept.push_back(T);
      continue;
    }
    Changed = true;
    if (Out)
      Replaced.push_back({Out, T.Coeff});
    else
      Const = wrapAdd(Const, wrapMul(K, T.Coeff));
  }
  BlobCoeffs = std::move(Kept);
  for (const BlobIndexToCoeff &T : Replaced)
    addBlobInternal(T.BlobIndex, T.Coeff, false);
  return Changed;
}

// The temp itself is answered directly in the callback; blobs that merely contain it are rebuilt
// by the table. The optional simplification folds casts of a constant result but does not cancel
// factors of an unsigned division.
bool CanonExpr::replaceTempBlobByConstant(unsigned TempIndex, int64_t Value, bool Simplify) {
  HIRBlobTable &Table = getBlobUtils().getBlobTable();
  const bool Changed = replaceBlobs([&](unsigned Blob, unsigned &Out, int64_t &K) {
    if (Blob == TempIndex) {
      Out = 0;
      K = Value;
      return true;
    }
    return Table.replaceTempBlobByConstant(Blob, TempIndex, Value, Out, K);
  });
  if (Changed && Simplify)
    simplify(true, false, false);
  return Changed;
}

// Tells whether C can be pushed into the numerator, beneath the division and the cast, without
// changing the value.
bool CanonExpr::canMultiplyNumeratorByConstant(int64_t C) const {
  if (C == 0 || C == 1)
    return true;
  // A constant under an extension is not: -zext(1) is not zext(-1).
  if (SrcType->isIntegerTy() && isConstant() && Denominator == 1 && !isZExt() && !isSExt())
    return true;
  // Negation passes through a signed division, which truncates toward zero, but not through an
  // unsigned one. Narrow sign extensions are refused: for i8 and x = -128, -sext(x) is 128 while
  // sext(-x) is -128.
  if (C == -1) {
    if (isZExt() || (isSExt() && getSrcScalarBits() < 32))
      return false;
    return Denominator == 1 || IsSignedDiv;
  }
  if (isSExt())
    return false;
  // Other factors need a denominator of 1, because 2*(i/4) is not (2*i)/4: for i = 3 the first is
  // 0 and the second is 1.
  return !isZExt() && Denominator == 1;
}

bool CanonExpr::canMultiplyByConstant(int64_t C) const {
  return canMultiplyNumeratorByConstant(C) || canConvertToStandAloneBlobOrConstant();
}

// Tries the numerator first and converts only if that is not allowed. A successful conversion
// folds the division and the cast into a blob or constant, after which the numerator is the entire
// value and can be multiplied directly.
bool CanonExpr::multiplyByConstant(int64_t C) {
  if (!canMultiplyNumeratorByConstant(C) && !convertToStandAloneBlobOrConstant())
    return false;
  multiplyNumeratorByConstant(C);
  return true;
}

void CanonExpr::multiplyIVByConstant(unsigned L, int64_t C) {
  IVEntry &E = entry(L);
  if (E.Coeff == 0)
    return;
  // The product can wrap to zero even when neither factor is zero, for instance INT64_MIN times 2,
  // so the slot is checked again.
  E.Coeff = wrapMul(E.Coeff, C);
  if (E.Coeff == 0) {
    E.BlobIndex = 0;
    --NumIVs;
  }
}

// Performs no legality check; the caller must have consulted canMultiplyNumeratorByConstant or
// converted the expression. A factor of 0 goes through clear, which also resets the denominator
// and the definition level.
void CanonExpr::multiplyNumeratorByConstant(int64_t C) {
  if (C == 1)
    return;
  if (C == 0) {
    clear();
    return;
  }
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L)
    multiplyIVByConstant(L, C);
  for (BlobIndexToCoeff &T : BlobCoeffs)
    T.Coeff = wrapMul(T.Coeff, C);
  erase_if(BlobCoeffs, [](const BlobIndexToCoeff &T) { return T.Coeff == 0; });
  Const = wrapMul(Const, C);
}

// The multiplier's value is not known, so no extension or division may stand between it and the
// numerator. A truncation is allowed because multiplying modulo a power of two gives the same low
// bits before or after truncating.
bool CanonExpr::canMultiplyNumeratorByUnknown() const {
  return !isSExt() && !isZExt() && Denominator == 1;
}

bool CanonExpr::multiplyByBlob(unsigned BlobIndex) {
  BlobUtils &BU = getBlobUtils();
  const SCEV *B = BU.getBlob(BlobIndex);
  if (!B)
    return false;
  // Scalar evolution multiplies only blobs of one type: every blob of the
  // expression, and for a scalar expression its source type, must have the
  // multiplier's type. Checked first, so a refusal changes nothing.
  auto SameType = [&](unsigned Index) { return BU.getBlob(Index)->getType() == B->getType(); };
  if (!SrcType->isVectorTy() && B->getType() != SrcType)
    return false;
  for (const IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex && !SameType(E.BlobIndex))
      return false;
  for (const BlobIndexToCoeff &T : BlobCoeffs)
    if (!SameType(T.BlobIndex))
      return false;
  if (!canMultiplyNumeratorByUnknown() && !convertToStandAloneBlobOrConstant())
    return false;
  // The conversion took the destination type, which may differ.
  if (!SrcType->isVectorTy() && B->getType() != SrcType)
    return false;
  multiplyNumeratorByBlob(BlobIndex);
  return true;
}

// Distributes the blob over the numerator while the integer coefficients stay outside: (2*i +
// 3*b4) times b7 becomes 2*b7*i + 3*P, where P is the blob for b4*b7. Cast and denominator are
// ignored, which is why multiplyByBlob settles them first.
void CanonExpr::multiplyNumeratorByBlob(unsigned BlobIndex) {
  HIRBlobTable &Table = getBlobUtils().getBlobTable();
  const SCEV *B = Table.getBlob(BlobIndex);
  for (IVEntry &E : IVCoeffs) {
    if (E.Coeff == 0)
      continue;
    if (E.BlobIndex == 0) {
      E.BlobIndex = BlobIndex;
      continue;
    }
    unsigned Index = 0;
    Table.createMulBlob(Table.getBlob(E.BlobIndex), B, true, &Index);
    E.BlobIndex = Index;
  }
  // Products may fold into the same blob (or a constant), so the terms are
  // rebuilt through the merging insertion.
  BlobTerms Old = std::move(BlobCoeffs);
  BlobCoeffs.clear();
  for (const BlobIndexToCoeff &T : Old) {
    const SCEV *P = Table.createMulBlob(Table.getBlob(T.BlobIndex), B, false, nullptr);
    int64_t K;
    if (getConstantBlobValue(P, K)) {
      Const = wrapAdd(Const, wrapMul(K, T.Coeff));
      continue;
    }
    addBlobInternal(Table.findOrInsertBlob(P, 0), T.Coeff, false);
  }
  if (Const != 0) {
    int64_t C = Const;
    Const = 0;
    addBlobInternal(BlobIndex, C, false);
  }
}

// Leaves the constant 0 over 1, defined at level 0. The source and destination types are kept.
void CanonExpr::clear() {
  clearIVs();
  BlobCoeffs.clear();
  Const = 0;
  Denominator = 1;
  DefinedAtLevel = 0;
}

// A constant is evaluated outright; otherwise the gcd of all numerator terms and the denominator
// is cancelled.
void CanonExpr::simplify(bool FoldCast, bool AllowUnsignedDivision, bool KeepDenominator) {
  if (isConstant()) {
    // The division is folded before the cast, because the cast applies to the quotient and not to
    // the numerator.
    simplifyConstantDenom();
    if (FoldCast && SrcType != DestType)
      simplifyConstantCast();
    else
      simplifyConstant();
    return;
  }
  // Cancelling under an unsigned division needs the caller's consent, since a numerator that wraps
  // loses high bits: for i32 x = 2^31, 2*x is 0, so (2*x)/2 is 0 and not x. A constant of 1 or -1
  // already forces a gcd of 1.
  if (KeepDenominator || (!IsSignedDiv && !AllowUnsignedDivision) || Denominator == 1 ||
      Const == 1 || Const == -1)
    return;
  // Magnitudes are taken as unsigned so that INT64_MIN has one too.
  uint64_t G = 0;
  auto Accumulate = [&G](int64_t C) {
    if (C == 0)
      return;
    uint64_t A = C < 0 ? 0 - static_cast<uint64_t>(C) : static_cast<uint64_t>(C);
    G = G == 0 ? A : std::gcd(G, A);
  };
  for (const IVEntry &E : IVCoeffs)
    Accumulate(E.Coeff);
  for (const BlobIndexToCoeff &T : BlobCoeffs)
    Accumulate(T.Coeff);
  Accumulate(Const);
  // For (4*i + 6*b + 8)/10 the numerator gcd is 2, as is its gcd with 10, so the result is (2*i +
  // 3*b + 4)/5. The gcd never exceeds the positive denominator, so it fits in int64_t.
  int64_t Gd = static_cast<int64_t>(G == 0 ? static_cast<uint64_t>(Denominator)
                                           : std::gcd(G, static_cast<uint64_t>(Denominator)));
  if (Gd <= 1)
    return;
  // These divisions are exact, so no nonzero coefficient becomes zero and NumIVs stays correct.
  Denominator /= Gd;
  Const /= Gd;
  for (IVEntry &E : IVCoeffs)
    E.Coeff /= Gd;
  for (BlobIndexToCoeff &T : BlobCoeffs)
    T.Coeff /= Gd;
}

// Divides at the width of the source type, because the signedness matters there: for i8, -6 over 4
// gives -1 when signed, but 250/4 = 62 when unsigned. Widths of 0 or above 64 are handled as 64.
void CanonExpr::simplifyConstantDenom() {
  if (!isConstant() || Denominator == 1)
    return;
  unsigned W = getSrcScalarBits();
  if (W == 0 || W > 64)
    W = 64;
  APInt N(W, static_cast<uint64_t>(Const), /*isSigned=*/true, /*implicitTrunc=*/true);
  APInt D(W, static_cast<uint64_t>(Denominator), /*isSigned=*/false, /*implicitTrunc=*/true);
  // A denominator can truncate to zero at a narrow width, as 256 does for i8. The expression then
  // keeps its division.
  if (D.isZero())
    return;
  APInt Q = IsSignedDiv ? N.sdiv(D) : N.udiv(D);
  // Stored sign-extended, the form in which integer constants are kept here.
  Const = Q.getSExtValue();
  Denominator = 1;
}

// Brings the constant to the sign-extended form of its width, so that equal values compare equal:
// for i8, 200 and -56 are both stored as -56.
void CanonExpr::simplifyConstant() {
  Type *Scalar = SrcType->getScalarType();
  if (!Scalar->isIntegerTy())
    return;
  Const = signExtendFrom(Const, Scalar->getIntegerBitWidth());
}

// Applies the integer cast to the constant: i8 -1 widened to i32 becomes 255 by zero extension and
// stays -1 by sign extension. Casts involving non-integer types are left in place.
void CanonExpr::simplifyConstantCast() {
  Type *Src = SrcType->getScalarType();
  Type *Dest = DestType->getScalarType();
  if (!Src->isIntegerTy() || !Dest->isIntegerTy() || Src == Dest)
    return;
  unsigned SW = Src->getIntegerBitWidth(), DW = Dest->getIntegerBitWidth();
  // Built at 64 bits or more so that the whole stored constant fits, and then cut to the source
  // width before the cast is applied.
  APInt V(std::max(SW, 64u), static_cast<uint64_t>(Const), true, true);
  V = V.trunc(SW);
  V = DW < SW ? V.trunc(DW) : (IsSExt ? V.sext(DW) : V.zext(DW));
  Const = V.getBitWidth() > 64 ? static_cast<int64_t>(V.trunc(64).getZExtValue())
                               : V.getSExtValue();
  // The cast is now part of the constant; keeping the old source type would apply it a second
  // time.
  SrcType = DestType;
}

// An IV has no blob form, and the division can be expressed only as an unsigned one, so any IV or
// a signed denominator other than 1 rules the conversion out.
bool CanonExpr::canConvertToStandAloneBlobOrConstant() const {
  return SrcType->isIntegerTy() && NumIVs == 0 && (Denominator == 1 || !IsSignedDiv);
}

// Rebuilds the whole value as one scalar evolution expression: the sum of the terms, then the
// division, then the cast. The members are untouched until that has succeeded, so a false result
// leaves the expression as it was.
bool CanonExpr::convertToStandAloneBlobOrConstant() {
  if (!canConvertToStandAloneBlobOrConstant())
    return false;
  HIRBlobTable &Table = getBlobUtils().getBlobTable();
  ScalarEvolution &SE = Table.getSE();
  const SCEV *S = nullptr;
  for (const BlobIndexToCoeff &T : BlobCoeffs) {
    const SCEV *B = Table.getBlob(T.BlobIndex);
    // Scalar evolution adds and multiplies operands of one type only, so a blob of a different
    // type ends the attempt.
    if (B->getType() != SrcType)
      return false;
    const SCEV *Term =
        T.Coeff == 1 ? B : SE.getMulExpr(SE.getConstant(SrcType, T.Coeff, true), B);
    S = S ? SE.getAddExpr(S, Term) : Term;
  }
  // Without blob terms the constant is needed even when it is 0, so that S is not null.
  if (!S || Const != 0) {
    const SCEV *C = SE.getConstant(SrcType, static_cast<uint64_t>(Const), true);
    S = S ? SE.getAddExpr(S, C) : C;
  }
  if (Denominator != 1)
    S = SE.getUDivExpr(S, SE.getConstant(SrcType, static_cast<uint64_t>(Denominator), false));
  if (SrcType != DestType) {
    if (!DestType->isIntegerTy())
      return false;
    unsigned SW = SrcType->getIntegerBitWidth(), DW = DestType->getIntegerBitWidth();
    S = DW < SW ? SE.getTruncateExpr(S, DestType)
                : (isSExt() ? SE.getSignExtendExpr(S, DestType)
                            : SE.getZeroExtendExpr(S, DestType));
  }
  // Division and cast now live inside S, so the denominator and the source type are reset to
  // match; otherwise they would be applied twice.
  BlobCoeffs.clear();
  Const = 0;
  Denominator = 1;
  SrcType = DestType;
  int64_t K;
  if (getConstantBlobValue(S, K)) {
    Const = K;
    return true;
  }
  // A single term with coefficient 1 and nothing else is exactly what isStandAloneBlob tests for.
  addBlobInternal(Table.findOrInsertBlob(S, 0), 1, false);
  return true;
}

// The expression's own cast is folded first, so the cast to Ty applies to a value that already has
// the destination type.
bool CanonExpr::convertToCastedStandAloneBlobOrConstant(Type *Ty, bool SExt) {
  if (!convertToStandAloneBlobOrConstant())
    return false;
  if (Ty == DestType)
    return true;
  if (isConstant()) {
    DestType = Ty;
    simplifyConstantCast();
    return true;
  }
  HIRBlobTable &Table = getBlobUtils().getBlobTable();
  unsigned Old = BlobCoeffs.front().BlobIndex;
  unsigned New = 0;
  // The cast blob takes the place of the single term, whose coefficient of 1 carries over through
  // replaceBlob. Both types then become Ty, as no cast remains outside the blob.
  Table.createCastBlob(Table.getBlob(Old), SExt, Ty, true, &New);
  replaceBlob(Old, New);
  SrcType = DestType = Ty;
  return true;
}

bool CanonExpr::isTrunc() const {
  Type *S = SrcType->getScalarType(), *D = DestType->getScalarType();
  return S->isIntegerTy() && D->isIntegerTy() && S != D &&
         D->getIntegerBitWidth() < S->getIntegerBitWidth();
}

// IsSExt matters only when the value widens; for a truncation the flag has no effect. At most one
// of isTrunc, isZExt and isSExt holds, and none does when the scalar types are equal.
bool CanonExpr::isZExt() const {
  Type *S = SrcType->getScalarType(), *D = DestType->getScalarType();
  return S->isIntegerTy() && D->isIntegerTy() && S != D &&
         D->getIntegerBitWidth() >= S->getIntegerBitWidth() && !IsSExt;
}

bool CanonExpr::isSExt() const {
  Type *S = SrcType->getScalarType(), *D = DestType->getScalarType();
  return S->isIntegerTy() && D->isIntegerTy() && S != D &&
         D->getIntegerBitWidth() >= S->getIntegerBitWidth() && IsSExt;
}

// An unfolded quotient such as 8/4 is not reported as a constant; simplify has to fold it first.
// The value is returned as stored, before any cast to the destination type.
bool CanonExpr::isIntConstantImpl(int64_t *Val, bool AllowVector) const {
  Type *Ty = AllowVector ? SrcType->getScalarType() : SrcType;
  if (!Ty->isIntegerTy() || !isConstant() || Denominator != 1)
    return false;
  if (Val)
    *Val = Const;
  return true;
}

bool CanonExpr::isIntConstantSplat(int64_t *Val) const {
  return SrcType->isVectorTy() && isIntConstantImpl(Val, true);
}

bool CanonExpr::isZero() const {
  int64_t V;
  return isIntConstantImpl(&V, true) && V == 0;
}

bool CanonExpr::isOne() const {
  int64_t V;
  return isIntConstant(&V) && V == 1;
}

bool CanonExpr::isNull() const {
  return SrcType->isPointerTy() && isConstant() && Denominator == 1;
}

bool CanonExpr::isNullVector() const {
  return SrcType->isVectorTy() && SrcType->getScalarType()->isPointerTy() && isConstant() &&
         Denominator == 1;
}

// Recognises two representations: a splat kept in Const under a vector type, and a constant vector
// kept as a stand-alone blob. Val may be null when only the answer matters.
bool CanonExpr::isIntVectorConstant(Constant **Val) const {
  auto *VecTy = dyn_cast<VectorType>(SrcType);
  if (!VecTy || !VecTy->getElementType()->isIntegerTy())
    return false;
  if (isConstant() && Denominator == 1) {
    if (Val) {
      auto *DestVec = cast<VectorType>(DestType);
      *Val = ConstantVector::getSplat(
          DestVec->getElementCount(),
          ConstantInt::get(DestVec->getElementType(), static_cast<uint64_t>(Const), true));
    }
    return true;
  }
  Constant *C = nullptr;
  if (!isStandAloneBlob() || !BlobUtils::isConstantVectorBlob(
                                 getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex), &C))
    return false;
  if (Val)
    *Val = C;
  return true;
}

// Floating-point values live in blobs because Const holds integers. A scalar constant blob under a
// vector type stands for a splat and is expanded to the destination's element count.
bool CanonExpr::isFPVectorConstant(Constant **Val) const {
  auto *VecTy = dyn_cast<VectorType>(SrcType);
  if (!VecTy || !VecTy->getElementType()->isFloatingPointTy() || !isStandAloneBlob())
    return false;
  const SCEV *B = getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex);
  ConstantFP *FP = nullptr;
  if (BlobUtils::isConstantFPBlob(B, &FP)) {
    if (Val)
      *Val = ConstantVector::getSplat(cast<VectorType>(DestType)->getElementCount(), FP);
    return true;
  }
  Constant *C = nullptr;
  if (!BlobUtils::isConstantVectorBlob(B, &C))
    return false;
  if (Val)
    *Val = C;
  return true;
}

// Holds when the numerator is one blob times 1 and nothing is added or divided. Casts are not
// considered; callers that care compare the types themselves. The predicates below test this
// first, which guarantees that BlobCoeffs.front() exists.
bool CanonExpr::isStandAloneBlob() const {
  return Const == 0 && Denominator == 1 && NumIVs == 0 && BlobCoeffs.size() == 1 &&
         BlobCoeffs.front().Coeff == 1;
}

bool CanonExpr::isStandAloneUndefBlob() const {
  return isStandAloneBlob() &&
         BlobUtils::isUndefBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex));
}

bool CanonExpr::isConstantAggregate(ConstantAggregate **Val) const {
  return isStandAloneBlob() &&
         BlobUtils::isConstantAggregateBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex),
                                            Val);
}

bool CanonExpr::isConstantData(ConstantData **Val) const {
  return isStandAloneBlob() &&
         BlobUtils::isConstantDataBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex), Val);
}

bool CanonExpr::isMetadata(MetadataAsValue **Val) const {
  return isStandAloneBlob() &&
         BlobUtils::isMetadataBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex), Val);
}

bool CanonExpr::isFPConstant(ConstantFP **Val) const {
  return isStandAloneBlob() &&
         BlobUtils::isConstantFPBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex), Val);
}

bool CanonExpr::isSelfBlob() const {
  return isStandAloneBlob() && SrcType == DestType &&
         BlobUtils::isTempBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex));
}

// Wider than isSelfBlob: any blob that is not nested qualifies, not just a temp.
bool CanonExpr::isUnitaryBlob() const {
  return isStandAloneBlob() && SrcType == DestType &&
         !BlobUtils::isNestedBlob(getBlobUtils().getBlob(BlobCoeffs.front().BlobIndex));
}

// True for a plain i, but not for 2*i, b*i, i + 1 or i/2. With AllowCast, an i that is converted
// to another type counts too.
bool CanonExpr::isStandAloneIV(bool AllowCast, unsigned *Level) const {
  if ((!AllowCast && SrcType != DestType) || !BlobCoeffs.empty() || Const != 0 ||
      Denominator != 1 || NumIVs != 1)
    return false;
  unsigned L = getOutermostIVLevel();
  const IVEntry &E = entry(L);
  if (E.BlobIndex != 0 || E.Coeff != 1)
    return false;
  if (Level)
    *Level = L;
  return true;
}

// An expression defined at level 2 can be invariant at level 3 but not at level 2 or 1; one marked
// NonLinearLevel never is. By default an IV at L or deeper also makes it variant, while
// IgnoreInnerIVs looks at L alone.
bool CanonExpr::isInvariantAtLevel(unsigned L, bool IgnoreInnerIVs) const {
  if (DefinedAtLevel == NonLinearLevel || DefinedAtLevel >= L)
    return false;
  if (IgnoreInnerIVs)
    return L > MaxLoopNestLevel || !hasIV(L);
  for (unsigned K = L; K <= MaxLoopNestLevel; ++K)
    if (hasIV(K))
      return false;
  return true;
}

// Asks whether the blob occurs as a term of its own and nowhere else. For b3, the expression b3 +
// 2*i qualifies; 2*b3, b3 + b3*i and b3 plus a blob for b3*b5 do not.
bool CanonExpr::containsStandAloneBlob(unsigned BlobIndex, bool AllowCast,
                                       bool AllowExtended) const {
  if (Denominator != 1 || (SrcType != DestType && !AllowCast) || BlobCoeffs.empty())
    return false;
  BlobUtils &BU = getBlobUtils();
  const SCEV *B = BU.getBlob(BlobIndex);
  if (!B)
    return false;
  for (const IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex && BU.contains(BU.getBlob(E.BlobIndex), B))
      return false;
  bool Found = false;
  for (const BlobIndexToCoeff &T : BlobCoeffs) {
    if (T.BlobIndex == BlobIndex) {
      if (T.Coeff != 1)
        return false;
      Found = true;
      continue;
    }
    const SCEV *TB = BU.getBlob(T.BlobIndex);
    if (!BU.contains(TB, B))
      continue;
    // With AllowExtended, a zero or sign extension applied directly to the blob counts as the blob
    // itself, provided its coefficient is 1. Any other blob that contains it is a hidden use and
    // fails the test.
    const SCEV *Operand = nullptr;
    if (AllowExtended && T.Coeff == 1 &&
        (BlobUtils::isZeroExtendBlob(TB, &Operand) || BlobUtils::isSignExtendBlob(TB, &Operand)) &&
        Operand == B) {
      Found = true;
      continue;
    }
    return false;
  }
  return Found;
}

bool CanonExpr::containsUndef() const {
  BlobUtils &BU = getBlobUtils();
  for (const BlobIndexToCoeff &T : BlobCoeffs)
    if (BlobUtils::containsUndef(BU.getBlob(T.BlobIndex)))
      return true;
  for (const IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex && BlobUtils::containsUndef(BU.getBlob(E.BlobIndex)))
      return true;
  return false;
}

bool CanonExpr::containsTempBlob(unsigned TempIndex) const {
  SmallVector<unsigned, 8> Temps;
  collectTempBlobIndices(Temps, true);
  return is_contained(Temps, TempIndex);
}

// std::unique removes only adjacent duplicates, so the sort has to come first. The whole vector is
// affected, including entries the caller had in it before.
static void makeUnique(SmallVectorImpl<unsigned> &Indices) {
  sort(Indices);
  Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
}

// Appends without clearing. Without MakeUnique, a blob used both as a term and as an IV factor is
// listed more than once.
void CanonExpr::collectBlobIndices(SmallVectorImpl<unsigned> &Indices, bool MakeUnique) const {
  for (const BlobIndexToCoeff &T : BlobCoeffs)
    Indices.push_back(T.BlobIndex);
  for (const IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex)
      Indices.push_back(E.BlobIndex);
  if (MakeUnique)
    makeUnique(Indices);
}

// Looks inside the blobs, so one blob may contribute several temps, whereas collectBlobIndices
// reports just the top-level indices.
void CanonExpr::collectTempBlobIndices(SmallVectorImpl<unsigned> &Indices,
                                       bool MakeUnique) const {
  BlobUtils &BU = getBlobUtils();
  for (const BlobIndexToCoeff &T : BlobCoeffs)
    BU.collectTempBlobs(T.BlobIndex, Indices);
  for (const IVEntry &E : IVCoeffs)
    if (E.Coeff != 0 && E.BlobIndex)
      BU.collectTempBlobs(E.BlobIndex, Indices);
  if (MakeUnique)
    makeUnique(Indices);
}

unsigned CanonExpr::getNumOperations() const {
  BlobUtils &BU = getBlobUtils();
  unsigned Count = 0;
  bool AnyIV = false;
  for (const IVEntry &E : IVCoeffs) {
    if (E.Coeff == 0)
      continue;
    if (E.BlobIndex)
      Count += BlobUtils::getNumOperations(BU.getBlob(E.BlobIndex), nullptr);
    // The comparisons count as 0 or 1: one multiplication for a coefficient other than 1, and one
    // addition if an IV term came before.
    Count += (E.Coeff != 1) + AnyIV;
    AnyIV = true;
  }
  if (!BlobCoeffs.empty() && AnyIV)
    ++Count;
  for (unsigned I = 0; I < BlobCoeffs.size(); ++I) {
    Count += BlobUtils::getNumOperations(BU.getBlob(BlobCoeffs[I].BlobIndex), nullptr);
    Count += (BlobCoeffs[I].Coeff != 1) + (I != 0);
  }
  Count += (Denominator != 1) + (SrcType != DestType);
  // A constant costs an addition only when there is a term to add it to, so a lone 5 counts as
  // nothing. For 2*i + b3 + 5 the total is three, plus whatever is counted inside b3.
  Count += Const != 0 && (AnyIV || !BlobCoeffs.empty());
  return Count;
}
