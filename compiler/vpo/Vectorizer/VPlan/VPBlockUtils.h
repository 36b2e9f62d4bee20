//===- VPBlockUtils.h - CFG surgery on plans --------------------*- C++ -*-===//
//
// Inserting and splitting blocks and edges. Each operation that takes loop
// info and dominator trees keeps those given (non-null) equal to what a
// fresh computation over the changed CFG gives.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPBLOCKUTILS_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPBLOCKUTILS_H

#include "Vectorizer/VPlan/VPBasicBlock.h"

#include "llvm/ADT/STLFunctionalExtras.h"

namespace llvm {
namespace vpo {

class VPDominatorTree;
class VPLoopInfo;
class VPPostDominatorTree;

class VPBlockUtils {
public:
  /// Every predecessor of `BB` branches to `NewBB` instead, which is placed
  /// before `BB`, takes its frequency and branches to it. Phis of `BB` are
  /// not touched.
  static void insertBlockBefore(VPBasicBlock *NewBB, VPBasicBlock *BB,
                                VPLoopInfo *LI = nullptr,
                                VPDominatorTree *DT = nullptr,
                                VPPostDominatorTree *PDT = nullptr);
  /// `NewBB`, placed after `BB` with its frequency, takes over `BB`'s
  /// terminator (successors, condition, weights, loop ID); `BB` branches to
  /// `NewBB` with the old terminator's debug location.
  static void insertBlockAfter(VPBasicBlock *NewBB, VPBasicBlock *BB,
                               VPLoopInfo *LI = nullptr,
                               VPDominatorTree *DT = nullptr,
                               VPPostDominatorTree *PDT = nullptr);

  /// VPBasicBlock::splitBlock with the analyses kept up to date.
  static VPBasicBlock *splitBlock(VPBasicBlock *BB, VPBasicBlock::iterator Pos,
                                  VPLoopInfo *LI = nullptr,
                                  VPDominatorTree *DT = nullptr,
                                  VPPostDominatorTree *PDT = nullptr);
  static VPBasicBlock *splitBlockBegin(VPBasicBlock *BB, VPLoopInfo *LI = nullptr,
                                       VPDominatorTree *DT = nullptr,
                                       VPPostDominatorTree *PDT = nullptr);
  static VPBasicBlock *splitBlockEnd(VPBasicBlock *BB, VPLoopInfo *LI = nullptr,
                                     VPDominatorTree *DT = nullptr,
                                     VPPostDominatorTree *PDT = nullptr);
  /// At the first Pred instruction, else at the terminator.
  static VPBasicBlock *splitBlockAtPredicate(VPBasicBlock *BB,
                                             VPLoopInfo *LI = nullptr,
                                             VPDominatorTree *DT = nullptr,
                                             VPPostDominatorTree *PDT = nullptr);

  /// A new block on the edge `From` -> `To`; phis of `To` name it instead of
  /// `From`. It joins the innermost loop that holds both ends.
  static VPBasicBlock *splitEdge(VPBasicBlock *From, VPBasicBlock *To,
                                 const Twine &Name, VPLoopInfo *LI = nullptr,
                                 VPDominatorTree *DT = nullptr,
                                 VPPostDominatorTree *PDT = nullptr);

  /// In the plan's trees: `Fork` becomes the immediate dominator of `A` and
  /// `B`, and its immediate post-dominator their nearest common one.
  static void updateDomTrees(VPBasicBlock *A, VPBasicBlock *B,
                             VPBasicBlock *Fork);

  static bool isBackEdge(const VPBasicBlock *From, const VPBasicBlock *To,
                         const VPLoopInfo *LI);
  static bool blockIsLoopLatch(const VPBasicBlock *BB, const VPLoopInfo *LI);

  static void moveOneInstruction(VPInstruction *I, VPBasicBlock &From,
                                 VPBasicBlock &To, VPBasicBlock::iterator Pos);

  /// Visits the instructions of the plan entered at `Entry` in reverse
  /// post-order of their blocks, each with the factor of the region it is
  /// in: a push of VF 2 or more opens a region of that factor until its pop
  /// (the push and the pop are in the region they open and close), a push
  /// of 1 keeps the enclosing factor, and outside every push it is
  /// `PlanVF`. `Visit` answers false to stop the walk. False when it
  /// stopped, or at a pop that no push opened.
  static bool
  walkRegionFactors(VPBasicBlock *Entry, unsigned PlanVF,
                    function_ref<bool(const VPInstruction &, unsigned)> Visit);

private:
  /// The analyses after `NewBB` took over `BB`'s successors.
  static void updateAfterSplit(VPBasicBlock *BB, VPBasicBlock *NewBB,
                               VPLoopInfo *LI, VPDominatorTree *DT,
                               VPPostDominatorTree *PDT);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPBLOCKUTILS_H
