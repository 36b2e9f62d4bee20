//===- IRRegion.h - The LLVM-IR side of one HIR region -----------*- C++ -*-===//
//
// A region is the part of a function the loop optimiser lifts into one HIR
// region: a loop nest with the blocks around it, a span of sibling nests, the
// whole function, or one straight-line block considered for loop
// materialisation. Region identification makes them; later phases fill the
// live-in and live-out temps and may replace the entry block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_IRREGION_H
#define ZEMYX_LOOPOPT_IRREGION_H

#include "OptReport.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class BasicBlock;
class Instruction;
class Loop;
class Value;

namespace loopopt {

class HLRegion;

class IRRegion {
public:
  using BBlockList = SmallVector<const BasicBlock *, 32>;
  using LiveOutList = SmallVector<const Instruction *, 2>;

  IRRegion(BasicBlock *Entry, BasicBlock *Exit, const BBlockList &BBlocks,
           const BBlockList &NonLoopBBlocks, ArrayRef<const Loop *> OutermostLoops,
           OptReport Report, bool IsLoopMaterializationCandidate, bool IsFunctionLevel);
  IRRegion(IRRegion &&) = default;
  IRRegion &operator=(IRRegion &&) = default;

  BasicBlock *getEntryBBlock() const { return EntryBBlock; }
  /// The last block; the block itself for a materialisation region, null
  /// for a function-level region.
  BasicBlock *getExitBBlock() const { return ExitBBlock; }
  ArrayRef<const BasicBlock *> getBBlocks() const { return BBlocks; }
  ArrayRef<const BasicBlock *> getNonLoopBBlocks() const { return NonLoopBBlocks; }
  ArrayRef<const Loop *> getOutermostLoops() const { return OutermostLoops; }
  const SmallDenseMap<unsigned, const Value *, 16> &getLiveIns() const { return LiveIns; }
  const SmallDenseMap<unsigned, LiveOutList, 16> &getLiveOuts() const { return LiveOuts; }
  const SmallDenseMap<const Instruction *, unsigned, 16> &getLiveOutSymbases() const {
    return LiveOutSymbases;
  }
  HLRegion *getParentRegion() const { return ParentRegion; }
  void setParentRegion(HLRegion *R) { ParentRegion = R; }
  bool isLoopMaterializationCandidate() const { return IsLoopMaterializationCandidate; }
  bool isFunctionLevel() const { return IsFunctionLevel; }
  OptReport getOptReport() const { return Report; }

  bool containsBBlock(const BasicBlock *BB) const { return BBlockSet.contains(BB); }
  /// Appends a block made inside the region (an edge split).
  void addBBlock(const BasicBlock *BB);
  /// Puts `New` in the old entry block's place, also as the exit block of a
  /// one-block region.
  void replaceEntryBBlock(BasicBlock *New);

  /// The block the region is entered from, or null.
  BasicBlock *getPredBBlock() const;
  /// The block control continues at after the region; null when no
  /// successor of the exit block lies outside the region.
  BasicBlock *getSuccBBlock() const;

  /// Records the value flowing in for `Symbase`; an existing entry stays.
  void addLiveInTemp(unsigned Symbase, const Value *V);
  /// Records `I` as live out under `Symbase` unless it is live out already.
  void addLiveOutTemp(unsigned Symbase, const Instruction *I);
  /// Moves every live-out instruction of `OldSymbase` (which must have
  /// one) to `NewSymbase`, after those it has.
  void replaceLiveOutTemp(unsigned OldSymbase, unsigned NewSymbase);

private:
  BasicBlock *EntryBBlock;
  BasicBlock *ExitBBlock;
  BBlockList BBlocks;
  SmallPtrSet<const BasicBlock *, 32> BBlockSet;
  BBlockList NonLoopBBlocks;
  SmallVector<const Loop *, 8> OutermostLoops;
  SmallDenseMap<unsigned, const Value *, 16> LiveIns;
  SmallDenseMap<unsigned, LiveOutList, 16> LiveOuts;
  SmallDenseMap<const Instruction *, unsigned, 16> LiveOutSymbases;
  HLRegion *ParentRegion = nullptr;
  bool IsLoopMaterializationCandidate;
  bool IsFunctionLevel;
  OptReport Report;
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_IRREGION_H
