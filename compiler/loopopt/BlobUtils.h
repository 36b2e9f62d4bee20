//===- BlobUtils.h - Blob classification and the blob table -----*- C++ -*-===//
//
// A blob is an opaque scalar-evolution expression of a canonical expression,
// named by its index in the function's blob table. BlobUtils is how the HIR
// reaches that table: it classifies blobs, creates and finds them, maps temp
// blobs to symbases, rebuilds blobs with a temp replaced and asks for value
// ranges and operation counts.
//
// Blob-creating functions take (operands, bool Insert, unsigned *Index) and
// return the expression built by scalar evolution; with Insert the blob is
// found or inserted in the table and its index stored through Index (which
// may be null); without it the table is untouched.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_BLOBUTILS_H
#define ZEMYX_LOOPOPT_BLOBUTILS_H

#include "framework/HIRBlobTable.h"

#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace llvm {

class Constant;
class ConstantAggregate;
class ConstantData;
class ConstantFP;
class ConstantInt;
class GlobalObject;
class GlobalVariable;
class MetadataAsValue;
class TargetTransformInfo;
class UndefValue;

namespace loopopt {

class HIRFramework;

class BlobUtils {
public:
  explicit BlobUtils(HIRFramework &HIRF) : HIRF(&HIRF) {}

  HIRBlobTable &getBlobTable() const;
  HIRFramework &getHIRFramework() const { return *HIRF; }

  // Forwarded to the table.
  const SCEV *getBlob(unsigned Index) const { return getBlobTable().getBlob(Index); }
  unsigned findBlob(const SCEV *S) const { return getBlobTable().findBlob(S); }
  unsigned findOrInsertBlob(const SCEV *S) const {
    return getBlobTable().findOrInsertBlob(S, 0);
  }
  bool isBlobIndexValid(unsigned Index) const {
    return getBlobTable().isBlobIndexValid(Index);
  }
  unsigned getTempBlobSymbase(unsigned Index) const {
    return getBlobTable().getTempBlobSymbase(Index);
  }
  unsigned findTempBlobIndex(unsigned Symbase) const {
    return getBlobTable().findTempBlobIndex(Symbase);
  }
  unsigned findTempBlobSymbase(const SCEV *S) const {
    return getBlobTable().findTempBlobSymbase(S);
  }
  unsigned findOrInsertTempBlobIndex(unsigned Symbase) const {
    return getBlobTable().findOrInsertTempBlobIndex(Symbase);
  }
  void collectTempBlobs(const SCEV *S, SmallVectorImpl<const SCEV *> &Out) const {
    getBlobTable().collectTempBlobs(S, Out);
  }
  void mapBlobsToIndices(const SmallVectorImpl<const SCEV *> &Blobs,
                         SmallVectorImpl<unsigned> &Indices) const {
    getBlobTable().mapBlobsToIndices(Blobs, Indices);
  }
  bool contains(const SCEV *S, const SCEV *Sub) const { return getBlobTable().contains(S, Sub); }
  bool getMinBlobValue(const SCEV *S, int64_t &Val) const {
    return getBlobTable().getMinBlobValue(S, Val);
  }
  bool getMaxBlobValue(const SCEV *S, int64_t &Val) const {
    return getBlobTable().getMaxBlobValue(S, Val);
  }
  const SCEV *createBlob(Value *V, unsigned Symbase, bool Insert, unsigned *Index) const {
    return getBlobTable().createBlob(V, Symbase, Insert, Index);
  }
  const SCEV *createBlob(int64_t Val, Type *Ty, bool Insert, unsigned *Index) const {
    return getBlobTable().createBlob(Val, Ty, Insert, Index);
  }
  const SCEV *createConstantBlob(Constant *C, bool Insert, unsigned *Index) const;
  const SCEV *createAddBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createAddBlob(A, B, Insert, Index);
  }
  const SCEV *createMinusBlob(const SCEV *A, const SCEV *B, bool Insert,
                              unsigned *Index) const {
    return getBlobTable().createMinusBlob(A, B, Insert, Index);
  }
  const SCEV *createMulBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createMulBlob(A, B, Insert, Index);
  }
  const SCEV *createUDivBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createUDivBlob(A, B, Insert, Index);
  }
  const SCEV *createSMaxBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createSMaxBlob(A, B, Insert, Index);
  }
  const SCEV *createUMaxBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createUMaxBlob(A, B, Insert, Index);
  }
  const SCEV *createSMinBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createSMinBlob(A, B, Insert, Index);
  }
  const SCEV *createUMinBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index) const {
    return getBlobTable().createUMinBlob(A, B, Insert, Index);
  }
  const SCEV *createCastBlob(const SCEV *S, bool IsSExt, Type *Ty, bool Insert,
                             unsigned *Index) const {
    return getBlobTable().createCastBlob(S, IsSExt, Ty, Insert, Index);
  }
  const SCEV *createZeroExtendBlob(const SCEV *S, Type *Ty, bool Insert,
                                   unsigned *Index) const {
    return getBlobTable().createZeroExtendBlob(S, Ty, Insert, Index);
  }
  const SCEV *createSignExtendBlob(const SCEV *S, Type *Ty, bool Insert,
                                   unsigned *Index) const {
    return getBlobTable().createSignExtendBlob(S, Ty, Insert, Index);
  }
  bool replaceTempBlob(unsigned Index, unsigned TempIndex, unsigned NewIndex,
                       unsigned &OutIndex, int64_t &OutConst) const;
  bool replaceTempBlob(unsigned Index, unsigned TempIndex, int64_t Value, unsigned &OutIndex,
                       int64_t &OutConst) const {
    return getBlobTable().replaceTempBlobByConstant(Index, TempIndex, Value, OutIndex,
                                                    OutConst);
  }

  // Classification; output pointers may be null.
  static bool isTempBlob(const SCEV *S) { return HIRBlobTable::isTempBlob(S); }
  static bool isInstBlob(const SCEV *S);
  static bool isGuaranteedProperLinear(const SCEV *S);
  static bool isUndefBlob(const SCEV *S, UndefValue **Val = nullptr);
  static bool isMetadataBlob(const SCEV *S, MetadataAsValue **Val = nullptr);
  static bool isConstantDataBlob(const SCEV *S, ConstantData **Val = nullptr);
  static bool isConstantAggregateBlob(const SCEV *S, ConstantAggregate **Val = nullptr);
  static bool isConstantFPBlob(const SCEV *S, ConstantFP **Val = nullptr);
  static bool isConstantVectorBlob(const SCEV *S, Constant **Val = nullptr);
  /// An SCEV integer constant whose value fits in 64 bits.
  static bool isConstantIntBlob(const SCEV *S, int64_t *Val = nullptr);
  /// An integer constant wider than 64 bits, kept as a blob.
  static bool isConstantLargeIntBlob(const SCEV *S, ConstantInt **Val = nullptr);
  static bool isZeroExtendBlob(const SCEV *S, const SCEV **Operand = nullptr);
  static bool isSignExtendBlob(const SCEV *S, const SCEV **Operand = nullptr);
  static bool isUMaxBlob(const SCEV *S);
  static bool isUMinBlob(const SCEV *S);
  /// The blob has operands (casts, arithmetic, recurrences, min/max).
  static bool isNestedBlob(const SCEV *S);

  static Value *getTempBlobValue(const SCEV *S);
  Value *getTempBlobValue(unsigned Index) const { return getTempBlobValue(getBlob(Index)); }
  /// The value under an unknown (temp or undef), or an SCEV constant's value.
  static Value *getTempOrUndefBlobValue(const SCEV *S);

  /// Appends the indices of the temp blobs of the blob at `Index`.
  void collectTempBlobs(unsigned Index, SmallVectorImpl<unsigned> &Indices) const;
  /// For an extension blob the index of its operand (0 when the operand is
  /// not in the table); otherwise `Index`.
  unsigned getUnderlyingExtBlobIndex(unsigned Index) const;

  static bool containsUndef(const SCEV *S);
  /// Some unsigned division's divisor is not a constant, or is 0.
  static bool mayContainUDivByZero(const SCEV *S);
  /// The IR operations the blob costs; casts the cost model rates free count
  /// 0 when `TTI` is given.
  static unsigned getNumOperations(const SCEV *S, const TargetTransformInfo *TTI);
  /// The value a phi temp takes on at least two thirds of its incoming edges
  /// (more than two edges), when that value is an integer constant.
  static bool getTempBlobMostProbableConstValue(const SCEV *S, int64_t &Val);
  bool getTempBlobMostProbableConstValue(unsigned Index, int64_t &Val) const {
    return getTempBlobMostProbableConstValue(getBlob(Index), Val);
  }

  /// The constant vector `C` repeated `Count` times, as a constant blob.
  const SCEV *createReplicatedConstantBlob(Constant *C, unsigned Count, bool Insert,
                                           unsigned *Index) const;
  /// The blob of a global under a fresh symbase.
  const SCEV *createGlobalVarBlob(GlobalVariable *GV, bool Insert, unsigned *Index) const;
  /// The blob of a global object; an existing entry is reused, a new one
  /// takes a fresh symbase.
  const SCEV *createConstGlobalObjectBlob(GlobalObject *GO, bool Insert,
                                          unsigned *Index) const;

private:
  HIRFramework *HIRF;
};

} // namespace loopopt
} // namespace llvm

#endif
