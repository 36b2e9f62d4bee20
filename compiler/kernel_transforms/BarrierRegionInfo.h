//===- BarrierRegionInfo.h - Barrier regions of a function -------*- C++ -*-===//
//
// Divides a function into barrier regions: each region has a header block
// that dominates the others. A region begins at the entry, at a block that
// begins with a synchronisation instruction, and where control paths from
// different regions join (the iterated dominance frontier of those blocks).
// A value used in another region than the one it is defined in lives across
// a synchronisation point.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BARRIERREGIONINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_BARRIERREGIONINFO_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"

namespace llvm {

class BasicBlock;
class DominanceFrontier;
class DominatorTree;
class Function;
class raw_ostream;

class BarrierRegionInfo {
public:
  using BlockSet = SetVector<BasicBlock *>;

  BarrierRegionInfo() = default;
  BarrierRegionInfo(Function *F, DominanceFrontier *DF, DominatorTree *DT) {
    analyze(F, DF, DT);
  }

  void analyze(Function *F, DominanceFrontier *DF, DominatorTree *DT);
  BlockSet collectRegionHeaders(Function *F, DominanceFrontier *DF,
                                DominatorTree *DT);
  void constructRegions(Function *F, const BlockSet &Headers,
                        DominatorTree *DT);

  /// The header of `BB`'s region; a header, or a block never reached,
  /// answers itself.
  BasicBlock *getRegionHeaderFor(BasicBlock *BB) const {
    auto found = HeaderOf.find(BB);
    return found == HeaderOf.end() ? BB : found->second;
  }

  void print(raw_ostream &OS) const;

  /// False when some block has no dominator-tree node (it is unreachable);
  /// `HeaderOf` then covers only the blocks laid out before it.
  bool Valid = true;
  /// Header to the other blocks of its region, in header order.
  MapVector<BasicBlock *, BlockSet> Regions;
  DenseMap<BasicBlock *, BasicBlock *> HeaderOf;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BARRIERREGIONINFO_H
