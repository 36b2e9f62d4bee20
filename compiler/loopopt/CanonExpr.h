//===- CanonExpr.h - Canonical linear expressions of the HIR ----*- C++ -*-===//
//
// The loop optimiser's canonical form of an integer, pointer or vector index
// expression. Its value is
//
//   cast_{SrcType -> DestType}((sum over levels L = 1..9 of
//       IVCoeffs[L].Coeff x [blob(IVCoeffs[L].BlobIndex)] x i_L
//     + sum over blob terms of Coeff x blob(BlobIndex) + Const) / Denominator)
//
// where i_L is the IV of the enclosing loop at level L (1 is the outermost
// loop of the region) and an IV blob index of 0 means no blob factor. The
// numerator wraps in SrcType; the division exists only when Denominator is
// not 1 and is signed when IsSignedDiv is set; the cast extends by sign when
// IsSExt is set, by zero otherwise, or truncates to a narrower DestType.
//
// Expressions are created, cloned and destroyed only through CanonExprUtils,
// which owns all of them. Operations that cannot be done exactly answer
// false and leave the expression unchanged.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_CANONEXPR_H
#define ZEMYX_LOOPOPT_CANONEXPR_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DebugLoc.h"

#include <array>
#include <cstdint>
#include <memory>

namespace llvm {

class Constant;
class ConstantAggregate;
class ConstantData;
class ConstantFP;
class MetadataAsValue;
class raw_ostream;
class Type;

namespace loopopt {

class BlobUtils;
class CanonExprUtils;

/// Deepest loop level the HIR represents.
constexpr unsigned MaxLoopNestLevel = 9;
/// The defined-at level of a non-linear expression.
constexpr unsigned NonLinearLevel = 10;

class CanonExpr {
public:
  /// One term: coefficient x blob (blob index 0 = no blob).
  struct BlobIndexToCoeff {
    unsigned BlobIndex = 0;
    int64_t Coeff = 0;
    BlobIndexToCoeff() = default;
    BlobIndexToCoeff(unsigned BlobIndex, int64_t Coeff) : BlobIndex(BlobIndex), Coeff(Coeff) {}
    bool operator==(const BlobIndexToCoeff &O) const {
      return BlobIndex == O.BlobIndex && Coeff == O.Coeff;
    }
  };
  struct BlobIndexCompareLess {
    bool operator()(const BlobIndexToCoeff &A, const BlobIndexToCoeff &B) const {
      return A.BlobIndex < B.BlobIndex;
    }
  };
  using IVEntry = BlobIndexToCoeff;
  using BlobTerms = SmallVector<BlobIndexToCoeff, 2>;

  CanonExpr &operator=(const CanonExpr &) = delete;

  CanonExpr *clone() const;
  CanonExprUtils &getCanonExprUtils() const { return CEU; }
  BlobUtils &getBlobUtils() const;

  /// The printed form comes with the HIR printer; this hook prints nothing.
  void print(raw_ostream &OS, bool Detailed = false) const;
  /// Debug-build consistency check of the invariants.
  void verify(unsigned NestingLevel = MaxLoopNestLevel) const;

  // Fields.
  Type *getSrcType() const { return SrcType; }
  Type *getDestType() const { return DestType; }
  void setSrcType(Type *Ty) { SrcType = Ty; }
  void setDestType(Type *Ty) { DestType = Ty; }
  void setSrcAndDestType(Type *Ty) { SrcType = DestType = Ty; }
  bool isSExtFlag() const { return IsSExt; }
  void setExtType(bool SExt) { IsSExt = SExt; }
  unsigned getDefinedAtLevel() const { return DefinedAtLevel; }
  void setDefinedAtLevel(unsigned Level) { DefinedAtLevel = Level; }
  bool isNonLinear() const { return DefinedAtLevel == NonLinearLevel; }
  void setNonLinear() { DefinedAtLevel = NonLinearLevel; }
  unsigned getNumIVs() const { return NumIVs; }
  bool hasIV() const { return NumIVs != 0; }
  int64_t getConstant() const { return Const; }
  void setConstant(int64_t C) { Const = C; }
  void addConstant(int64_t C, bool IsMathAdd);
  int64_t getDenominator() const { return Denominator; }
  /// A negative denominator flips the numerator's sign first.
  void setDenominator(int64_t D);
  bool isSignedDiv() const { return IsSignedDiv; }
  bool isUnsignedDiv() const { return !IsSignedDiv; }
  void setDivisionType(bool Signed) { IsSignedDiv = Signed; }
  const DebugLoc &getDebugLoc() const { return DbgLoc; }
  void setDebugLoc(const DebugLoc &Loc) { DbgLoc = Loc; }

  // IV terms; L is a level 1..9.
  using iv_iterator = std::array<IVEntry, MaxLoopNestLevel>::iterator;
  using const_iv_iterator = std::array<IVEntry, MaxLoopNestLevel>::const_iterator;
  const_iv_iterator iv_begin() const { return IVCoeffs.begin(); }
  const_iv_iterator iv_end() const { return IVCoeffs.end(); }
  iv_iterator iv_begin() { return IVCoeffs.begin(); }
  iv_iterator iv_end() { return IVCoeffs.end(); }
  void getIVCoeff(unsigned L, unsigned *BlobIndex, int64_t *Coeff) const;
  void getIVCoeff(const_iv_iterator It, unsigned *BlobIndex, int64_t *Coeff) const;
  int64_t getIVConstCoeff(unsigned L) const { return entry(L).Coeff; }
  int64_t getIVConstCoeff(const_iv_iterator It) const { return It->Coeff; }
  unsigned getIVBlobCoeff(unsigned L) const { return entry(L).BlobIndex; }
  unsigned getIVBlobCoeff(const_iv_iterator It) const { return It->BlobIndex; }
  bool hasIV(unsigned L) const { return entry(L).Coeff != 0; }
  bool hasIVBlobCoeff(unsigned L) const { return entry(L).BlobIndex != 0; }
  unsigned getLevel(const_iv_iterator It) const {
    return static_cast<unsigned>(It - IVCoeffs.begin()) + 1;
  }
  void setIVCoeff(unsigned L, unsigned BlobIndex, int64_t Coeff);
  void setIVCoeff(iv_iterator It, unsigned BlobIndex, int64_t Coeff);
  void setIVConstCoeff(unsigned L, int64_t Coeff);
  void setIVConstCoeff(iv_iterator It, int64_t Coeff);
  void setIVBlobCoeff(unsigned L, unsigned BlobIndex) { entry(L).BlobIndex = BlobIndex; }
  void setIVBlobCoeff(iv_iterator It, unsigned BlobIndex) { It->BlobIndex = BlobIndex; }
  bool hasIVBlobCoeffs() const { return numIVBlobCoeffs() != 0; }
  unsigned numIVBlobCoeffs() const;
  unsigned getOutermostIVLevel() const;
  unsigned getInnermostIVLevel() const;

  // Blob terms, sorted by ascending blob index.
  using blob_iterator = BlobTerms::iterator;
  using const_blob_iterator = BlobTerms::const_iterator;
  const_blob_iterator blob_begin() const { return BlobCoeffs.begin(); }
  const_blob_iterator blob_end() const { return BlobCoeffs.end(); }
  unsigned numBlobs() const { return BlobCoeffs.size(); }
  bool hasBlob() const { return !BlobCoeffs.empty(); }
  unsigned getBlobIndex(const_blob_iterator It) const { return It->BlobIndex; }
  int64_t getBlobCoeff(const_blob_iterator It) const { return It->Coeff; }
  int64_t getBlobCoeff(unsigned BlobIndex) const;
  /// Sets (does not add) the coefficient, inserting the term if absent.
  void setBlobCoeff(unsigned BlobIndex, int64_t Coeff);
  /// The index of the single blob term of a stand-alone blob, else 0.
  unsigned getSingleBlobIndex() const;

  // Arithmetic and rewriting. IsMathAdd means the caller gives the
  // mathematical value, which is scaled by the denominator.
  void addIV(unsigned L, unsigned BlobIndex, int64_t Coeff, bool IsMathAdd = false);
  void addBlob(unsigned BlobIndex, int64_t Coeff, bool IsMathAdd = false);
  void removeIV(unsigned L);
  void clearIVs();
  void removeBlob(unsigned BlobIndex);
  void replaceBlob(unsigned OldIndex, unsigned NewIndex);
  void replaceIV(unsigned L, unsigned NewLevel);
  void replaceIVByConstant(unsigned L, int64_t Value);
  /// The IV at L becomes i_L + Amount.
  void shift(unsigned L, int64_t Amount);
  /// Level L-1 disappears: levels L..9 move one level out.
  void demoteIVs(unsigned L);
  /// A new level L appears: levels L..8 move one level in.
  void promoteIVs(unsigned L);
  bool replaceTempBlob(unsigned TempIndex, unsigned NewIndex);
  bool replaceTempBlobByConstant(unsigned TempIndex, int64_t Value, bool Simplify = true);
  bool canMultiplyByConstant(int64_t C) const;
  bool multiplyByConstant(int64_t C);
  bool canMultiplyNumeratorByConstant(int64_t C) const;
  void multiplyNumeratorByConstant(int64_t C);
  void multiplyIVByConstant(unsigned L, int64_t C);
  bool canMultiplyNumeratorByUnknown() const;
  bool multiplyByBlob(unsigned BlobIndex);
  void multiplyNumeratorByBlob(unsigned BlobIndex);
  /// No IV, no blob, Const 0, Denominator 1, level 0; types and flags stay.
  void clear();
  void simplify(bool FoldCast, bool AllowUnsignedDivision = false,
                bool KeepDenominator = false);
  void simplifyConstant();
  void simplifyConstantDenom();
  void simplifyConstantCast();
  bool canConvertToStandAloneBlobOrConstant() const;
  bool convertToStandAloneBlobOrConstant();
  bool convertToCastedStandAloneBlobOrConstant(Type *Ty, bool SExt);
  bool convertToZExtStandAloneBlobOrConstant(Type *Ty) {
    return convertToCastedStandAloneBlobOrConstant(Ty, false);
  }

  // Queries.
  bool isTrunc() const;
  bool isZExt() const;
  bool isSExt() const;
  bool hasCast() const { return SrcType != DestType; }
  /// No IV and no blob term.
  bool isConstant() const { return NumIVs == 0 && BlobCoeffs.empty(); }
  bool isIntConstant(int64_t *Val = nullptr) const { return isIntConstantImpl(Val, false); }
  bool isIntConstantImpl(int64_t *Val, bool AllowVector) const;
  bool isIntConstantSplat(int64_t *Val = nullptr) const;
  bool isZero() const;
  bool isOne() const;
  bool isNull() const;
  bool isNullVector() const;
  bool isIntVectorConstant(Constant **Val = nullptr) const;
  bool isFPVectorConstant(Constant **Val = nullptr) const;
  /// Const 0, Denominator 1, no IV, one blob term with coefficient 1.
  bool isStandAloneBlob() const;
  bool isStandAloneUndefBlob() const;
  bool isConstantAggregate(ConstantAggregate **Val = nullptr) const;
  bool isConstantData(ConstantData **Val = nullptr) const;
  bool isMetadata(MetadataAsValue **Val = nullptr) const;
  bool isFPConstant(ConstantFP **Val = nullptr) const;
  bool isSelfBlob() const;
  bool isUnitaryBlob() const;
  bool isStandAloneIV(bool AllowCast = true, unsigned *Level = nullptr) const;
  bool isInvariantAtLevel(unsigned L, bool IgnoreInnerIVs = false) const;
  bool containsStandAloneBlob(unsigned BlobIndex, bool AllowCast = true,
                              bool AllowExtended = false) const;
  bool containsUndef() const;
  bool containsTempBlob(unsigned TempIndex) const;
  void collectBlobIndices(SmallVectorImpl<unsigned> &Indices, bool MakeUnique = true) const;
  void collectTempBlobIndices(SmallVectorImpl<unsigned> &Indices,
                              bool MakeUnique = true) const;
  unsigned getNumOperations() const;

private:
  friend class CanonExprUtils;

  CanonExpr(CanonExprUtils &CEU, Type *SrcType, Type *DestType, bool IsSExt,
            unsigned DefinedAtLevel, int64_t Const, int64_t Denominator, bool IsSignedDiv);
  CanonExpr(const CanonExpr &Other);
  ~CanonExpr() = default;

  IVEntry &entry(unsigned L);
  const IVEntry &entry(unsigned L) const;
  void addIVInternal(unsigned L, unsigned BlobIndex, int64_t Coeff);
  void addBlobInternal(unsigned BlobIndex, int64_t Coeff, bool Overwrite);
  /// Rewrites every IV blob and blob term for which \p Replace gives a new
  /// blob (Out) or, with Out 0, a constant factor (K); true when any did.
  bool replaceBlobs(function_ref<bool(unsigned, unsigned &, int64_t &)> Replace);
  /// Negates the whole numerator (wrapping).
  void negateNumerator();
  /// Bit width of the scalar source type.
  unsigned getSrcScalarBits() const;

  CanonExprUtils &CEU;
  Type *SrcType;
  Type *DestType;
  bool IsSExt;
  unsigned DefinedAtLevel;
  unsigned NumIVs = 0;
  std::array<IVEntry, MaxLoopNestLevel> IVCoeffs{};
  BlobTerms BlobCoeffs;
  int64_t Const;
  int64_t Denominator;
  bool IsSignedDiv;
  DebugLoc DbgLoc;
};

/// Deletes through the owning factory.
struct CanonExprDeleter {
  void operator()(CanonExpr *CE) const;
};
using CanonExprPtr = std::unique_ptr<CanonExpr, CanonExprDeleter>;

} // namespace loopopt
} // namespace llvm

#endif
