//===- HIRBlobTable.h - The blob table of one function's HIR -*- C++ -*-===//
//
// A blob is a scalar-evolution expression that a canonical expression keeps
// as an opaque symbol. All blobs of one function's HIR live once in this
// table and are named by their index: indices start at 1 in insertion order,
// are never reused, and 0 means "no blob". A temp blob also carries the
// symbase of its temp.
//
// Every look-up goes through a hash map; the entries are never scanned.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRBLOBTABLE_H
#define ZEMYX_LOOPOPT_HIRBLOBTABLE_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace llvm {

class DataLayout;
class SCEV;
class ScalarEvolution;
class Type;
class Value;

namespace loopopt {

/// The values that stand for the scalar temps: symbase -> base scalar.
/// Scalar symbase assignment implements it; null when a symbase has none.
class HIRBaseScalarSource {
public:
  virtual ~HIRBaseScalarSource() = default;
  virtual Value *getBaseScalar(unsigned Symbase) const = 0;
};

class HIRBlobTable {
public:
  HIRBlobTable(ScalarEvolution &SE, const DataLayout &DL,
               const HIRBaseScalarSource *BaseScalars)
      : SE(SE), DL(DL), BaseScalars(BaseScalars) {}
  HIRBlobTable(const HIRBlobTable &) = delete;
  HIRBlobTable &operator=(const HIRBlobTable &) = delete;

  ScalarEvolution &getSE() const { return SE; }
  const DataLayout &getDataLayout() const { return DL; }
  unsigned getNumBlobs() const { return Blobs.size(); }

  // Table queries.

  /// The blob of a valid index (callers check with `isBlobIndexValid`); an
  /// invalid index asserts, and answers null in a release build.
  const SCEV *getBlob(unsigned Index) const;
  /// The symbase stored with the entry of a valid index (0 for an invalid
  /// one in a release build).
  unsigned getTempBlobSymbase(unsigned Index) const;
  bool isBlobIndexValid(unsigned Index) const {
    return Index != 0 && Index <= Blobs.size();
  }
  unsigned findBlob(const SCEV *S) const;
  unsigned findTempBlobSymbase(const SCEV *S) const;
  unsigned findTempBlobIndex(unsigned Symbase) const;
  void mapBlobsToIndices(const SmallVectorImpl<const SCEV *> &Blobs,
                         SmallVectorImpl<unsigned> &Indices) const;
  /// An unknown whose value is neither a constant of scalar symbase
  /// assignment nor metadata.
  static bool isTempBlob(const SCEV *S);
  /// Appends each distinct temp blob of `S` once, in the order a depth-first
  /// traversal first pushes it (the root first, operands in operand order).
  void collectTempBlobs(const SCEV *S, SmallVectorImpl<const SCEV *> &Out) const;
  /// True when `Sub` is `S` or occurs anywhere inside it.
  bool contains(const SCEV *S, const SCEV *Sub) const;
  /// The signed maximum of the blob's range; true only when the range is
  /// not full and the maximum fits in 16 signed bits (a wider one that fits
  /// in 64 bits is still written).
  bool getMaxBlobValue(const SCEV *S, int64_t &Val) const;
  /// The signed minimum of the blob's range, as `getMaxBlobValue`; a full
  /// range answers 0 for the unsigned maximum and minimum blobs.
  bool getMinBlobValue(const SCEV *S, int64_t &Val) const;

  // Table updates.

  unsigned findOrInsertBlob(const SCEV *S, unsigned Symbase) {
    return findOrInsertBlobImpl(S, Symbase, true, false, nullptr);
  }
  /// The index of `S` (or its symbase with `ReturnSymbase`), appending
  /// (`S`, `Symbase`) when absent and `Insert` is set. A given `NewBlob`
  /// re-keys an existing entry: the index then stands for `NewBlob`.
  unsigned findOrInsertBlobImpl(const SCEV *S, unsigned Symbase, bool Insert,
                                bool ReturnSymbase, const SCEV *NewBlob);
  /// The index of the symbase's temp, inserting the unknown of its base
  /// scalar when absent; 0 when the symbase has no base scalar.
  unsigned findOrInsertTempBlobIndex(unsigned Symbase);

  const SCEV *createBlob(Value *V, unsigned Symbase, bool Insert, unsigned *Index);
  const SCEV *createBlob(int64_t Val, Type *Ty, bool Insert, unsigned *Index);
  const SCEV *createAddBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createMinusBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createMulBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createUDivBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createSMaxBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createUMaxBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createSMinBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  const SCEV *createUMinBlob(const SCEV *A, const SCEV *B, bool Insert, unsigned *Index);
  /// Truncation when `S` is at least as wide as `Ty`, else sign extension
  /// (`IsSExt`) or zero extension.
  const SCEV *createCastBlob(const SCEV *S, bool IsSExt, Type *Ty, bool Insert,
                             unsigned *Index);
  const SCEV *createZeroExtendBlob(const SCEV *S, Type *Ty, bool Insert, unsigned *Index);
  const SCEV *createSignExtendBlob(const SCEV *S, Type *Ty, bool Insert, unsigned *Index);

  /// Rebuilds the blob at `BlobIndex` with the temp at `TempIndex` replaced
  /// by `New`. False (and `NewIndex` = `BlobIndex`) when the blob does not
  /// hold the temp, or when `New`'s type differs from the temp's inside a
  /// larger blob. Otherwise true, with the new index, or index 0 and the
  /// value in `NewConst` when the result is an integer constant of at most
  /// 64 bits.
  bool replaceTempBlob(unsigned BlobIndex, unsigned TempIndex, const SCEV *New,
                       unsigned &NewIndex, int64_t &NewConst);
  /// `replaceTempBlob` by the constant `Val` in the temp's type.
  bool replaceTempBlobByConstant(unsigned BlobIndex, unsigned TempIndex, int64_t Val,
                                 unsigned &NewIndex, int64_t &NewConst);

private:
  struct BlobEntry {
    const SCEV *Blob;
    unsigned Symbase;
  };
  /// Inserts a created blob: symbase 1 when it folded to a constant.
  const SCEV *insertCreated(const SCEV *S, bool Insert, unsigned *Index);

  ScalarEvolution &SE;
  const DataLayout &DL;
  const HIRBaseScalarSource *BaseScalars;
  SmallVector<BlobEntry, 64> Blobs;
  DenseMap<const SCEV *, unsigned> BlobToIndex;
  DenseMap<unsigned, unsigned> TempSymbaseToIndex;
};

/// The value of an integer constant blob that fits in 64 bits.
bool getConstantBlobValue(const SCEV *S, int64_t &Val);

} // namespace loopopt
} // namespace llvm

#endif
