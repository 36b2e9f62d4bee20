//===- Predicator.h - Blocks of the all-ones bypass form --------*- C++ -*-===//
//
// Predicated vector code may guard a region with a test whether every lane
// is active: a block ends in a branch on a call of an "__ocl_allOne..."
// function, whose true successor leads to an unmasked copy of the region and
// whose false successor to the masked form; single-block loops get the same
// treatment. The block types below let a cost model count such a region
// once.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PREDICATOR_H
#define ZEMYX_KERNEL_TRANSFORMS_PREDICATOR_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class BasicBlock;
class BranchInst;

class Predicator {
public:
  /// 0 ordinary; 1 ends in an all-ones branch (no single-block loop around
  /// or after it); 2 false and 3 true successor of a type-1 block; 4 reached
  /// from a type-2 or type-3 block (the join); 5 ends in an all-ones branch
  /// with a single-block-loop successor; 6 single-block loop ending in an
  /// all-ones branch or reached from a type-5 block; 7 reached from a type-6
  /// block; 8 reached from a type-5 block; 9 reached from a type-8 block, or
  /// a single-block loop reached from one; 10 reached from a type-9 block.
  enum AllOnesBlockType : unsigned {
    ORDINARY = 0,
    ALLONES_BRANCH = 1,
    ORIGINAL = 2,
    ALLONES = 3,
    JOIN = 4,
    SINGLE_BLOCK_LOOP_ENTRY = 5,
    SINGLE_BLOCK_LOOP_ALLONES = 6,
    SINGLE_BLOCK_LOOP_EXIT = 7,
    SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY = 8,
    SINGLE_BLOCK_LOOP_ORIGINAL = 9,
    SINGLE_BLOCK_LOOP_ORIGINAL_EXIT = 10,
  };

  /// Classification stops this many predecessors up.
  static constexpr unsigned MaxDepth = 8;

  /// At least 12 characters, beginning with "__ocl_allOne".
  static bool isAllOne(StringRef Name);
  /// At least 13 characters, beginning with "__ocl_allZero".
  static bool isAllZero(StringRef Name);
  /// The name contains "maskedf_".
  static bool isMangledCall(StringRef Name);

  /// The terminator of `BB` when it is a conditional branch on a direct call
  /// of an all-ones function; null otherwise.
  static BranchInst *getAllOnesBranch(const BasicBlock *BB);
  /// One of the predecessors of `BB` is `BB` itself.
  static bool isSingleBlockLoop(const BasicBlock *BB);

  static AllOnesBlockType getAllOnesBlockType(const BasicBlock *BB);
  /// The type of `BB` with `Depth` levels of predecessors already climbed.
  static AllOnesBlockType getAllOnesBlockTypeRec(const BasicBlock *BB, unsigned Depth);

  /// The first predecessor of `BB`; null without one.
  static BasicBlock *getEntryBlockFromOriginal(const BasicBlock *BB);
  /// The first type-5 predecessor of the first predecessor of `BB`; null
  /// when there is none.
  static BasicBlock *getEntryBlockFromLoopOriginal(const BasicBlock *BB);
  /// Among the predecessors of the first predecessor of `Header`, the first
  /// type-5 block with a type-6 successor: that successor; null when there is
  /// none.
  static BasicBlock *getAllOnesSingleLoopBlock(const BasicBlock *Header);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PREDICATOR_H
