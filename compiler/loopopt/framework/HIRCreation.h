//===- HIRCreation.h - First construction phase of HIR -----------*- C++ -*-===//
//
// Builds one HLRegion per region of region identification. Every block
// becomes a label, one node per instruction and a node for its terminator;
// blocks are placed by a pre-order walk of the dominator tree, so a block
// that only one side of a branch reaches is nested in that branch, while
// join points follow at the same level and are reached by gotos. Loops are
// left as a header label, a body and a bottom test jumping back.
//
// Every map later phases iterate is in creation order, so the tree and its
// node numbers are the same on every run.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRCREATION_H
#define ZEMYX_LOOPOPT_HIRCREATION_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class BasicBlock;
class DominatorTree;
class Loop;
class LoopInfo;
class PostDominatorTree;
template <class NodeT> class DomTreeNodeBase;
using DomTreeNode = DomTreeNodeBase<BasicBlock>;

namespace loopopt {

class HIRRegionIdentification;
class HLGoto;
class HLIf;
class HLLabel;
class HLNode;
class HLNodeUtils;
class HLRegion;
class HLSwitch;

class HIRCreation {
public:
  using LabelMapTy = MapVector<const BasicBlock *, HLLabel *>;
  using GotoListTy = SmallVector<HLGoto *, 64>;
  using IfSrcMapTy = MapVector<HLIf *, const BasicBlock *>;

  HIRCreation(DominatorTree &DT, PostDominatorTree &PDT, LoopInfo &LI,
              HIRRegionIdentification &RI, HLNodeUtils &HNU);

  /// Builds every region, numbered from 1, and appends it to `Regions`.
  void run(SmallVectorImpl<HLRegion *> &Regions);

  /// The block an if or switch of this phase stands for; the node must have
  /// been made here or registered with `setSrcBBlock`.
  const BasicBlock *getSrcBBlock(HLIf *If) const;
  const BasicBlock *getSrcBBlock(HLSwitch *Switch) const;
  /// The same, null for a node this phase does not know.
  const BasicBlock *getSrcBBlockOrNull(const HLSwitch *Switch) const {
    return SwitchSrcBBlocks.lookup(const_cast<HLSwitch *>(Switch));
  }
  /// Registers a copy of an if made by a later phase.
  void setSrcBBlock(HLIf *If, const BasicBlock *BB);

  /// The label of every block of every region. Entries may name labels
  /// later phases erased.
  LabelMapTy &getLabels() { return Labels; }
  /// Every goto made, in creation order; entries may be erased nodes.
  GotoListTy &getGotos() { return Gotos; }
  const IfSrcMapTy &getIfSrcBBlocks() const { return IfSrcBBlocks; }

private:
  using BlockSet = SmallPtrSet<const BasicBlock *, 4>;

  HLNode *doPreOrderRegionWalk(BasicBlock *BB, HLNode *InsertAfter);
  HLNode *populateInstSequence(BasicBlock *BB, HLNode *InsertAfter);
  HLNode *populateTerminator(BasicBlock *BB, HLNode *InsertAfter);
  /// Places `N` after `InsertAfter`, or first in the region when that is
  /// the region itself.
  void insertNode(HLNode *InsertAfter, HLNode *N);
  bool sortDomChildren(DomTreeNode *DomNode, SmallVectorImpl<BasicBlock *> &Children) const;
  void sortUsingReachability(SmallVectorImpl<BasicBlock *> &Blocks, const BlockSet &EndBBs) const;
  bool isCrossLinked(const BasicBlock *BB, const BasicBlock *Succ) const;
  void populateEndBBs(const BasicBlock *BB, BlockSet &EndBBs) const;
  /// `Loop::getExitingBlock` walks every block of the loop; asked for every
  /// block placed, the answer is kept per loop.
  bool hasUniqueExitingBlock(const Loop *L);

  DominatorTree &DT;
  PostDominatorTree &PDT;
  LoopInfo &LI;
  HIRRegionIdentification &RI;
  HLNodeUtils &HNU;
  HLRegion *CurRegion = nullptr;
  LabelMapTy Labels;
  GotoListTy Gotos;
  IfSrcMapTy IfSrcBBlocks;
  SmallDenseMap<HLSwitch *, const BasicBlock *, 8> SwitchSrcBBlocks;
  /// Exit blocks of multi-exit loops whose walk waits for the loop's latch.
  SmallDenseMap<const Loop *, SmallVector<BasicBlock *, 4>, 16> DeferredExitBBlocks;
  DenseMap<const Loop *, bool> UniqueExiting;
};

} // namespace loopopt
} // namespace llvm

#endif
