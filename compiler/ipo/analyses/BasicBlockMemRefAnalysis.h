//===- BasicBlockMemRefAnalysis.h - Loads of a block by base address -*- C++ -*-===//
//
// Sorts the loads of one basic block into buckets: every load of a bucket
// reads an address a compile-time constant number of bytes away from the
// bucket's first load, and the members are ordered by that distance. A
// plain object of its user, rebuilt for every block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_BASICBLOCKMEMREFANALYSIS_H
#define ZEMYX_IPO_ANALYSES_BASICBLOCKMEMREFANALYSIS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace llvm {

class BasicBlock;
class DataLayout;
class LoadInst;
class ScalarEvolution;
class Value;

namespace vpmemrefanalysis {

template <typename MemInstT> struct MemRefBucketMember {
  MemInstT *Load;
  Value *Pointer;
  /// Bytes from the bucket's first load to this one (0 for the first).
  int64_t Offset;
};

template <typename MemInstT> struct MemRefBucket {
  /// The load that opened the bucket.
  MemInstT *Base;
  /// In program order while the block is scanned, by `Offset` after.
  SmallVector<MemRefBucketMember<MemInstT>, 8> Members;
};

class BasicBlockMemRefAnalysis {
public:
  using Bucket = MemRefBucket<LoadInst>;

  BasicBlockMemRefAnalysis(const DataLayout &DL, ScalarEvolution &SE) : DL(DL), SE(SE) {}

  /// Rebuilds the buckets of `BB` from its vector loads (and its scalar
  /// ones with `AllowScalars`); atomic and volatile loads never join.
  void populateBasicBlockMemRefBuckets(BasicBlock *BB, bool AllowScalars);

  /// The constant byte distance from A's address to B's; (false, -1) when
  /// it is not a compile-time constant or the address spaces differ.
  template <typename MemInstT>
  std::pair<bool, int64_t> isConstantOffset(MemInstT *A, MemInstT *B) const;

  /// The buckets, in the order they were opened.
  ArrayRef<Bucket> buckets() const { return Buckets; }

private:
  void sortBucketsByOffsetFromBasePointer();

  [[maybe_unused]] const DataLayout &DL;
  ScalarEvolution &SE;
  SmallVector<Bucket, 4> Buckets;
};

} // namespace vpmemrefanalysis
} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_BASICBLOCKMEMREFANALYSIS_H
