//===- VPlanSyncDependenceAnalysis.h - Joins of divergent branches -*- C++ -*-===//
//
// For one branch of a plan: the blocks where lanes that took different
// successors meet again (join blocks), and the exits of loops that lanes
// leave at different iterations (divergent loop exits). Labels are pushed
// along a loop-contracted post-order of the plan's blocks: every loop is one
// node, its header placed when the whole loop is finished, followed by the
// loop's own blocks in the same order.
//
// The post-order is fixed at construction: rebuild the analysis after the
// plan's control flow changes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSYNCDEPENDENCEANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSYNCDEPENDENCEANALYSIS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <memory>
#include <utility>
#include <vector>

namespace llvm {
namespace vpo {

class VPBasicBlock;
class VPDominatorTree;
class VPInstruction;
class VPLoop;
class VPLoopInfo;
class VPPostDominatorTree;

/// The answer for one branch.
struct ControlDivergenceDesc {
  /// Blocks reached from the branch by disjoint paths.
  SmallPtrSet<const VPBasicBlock *, 4> JoinDivBlocks;
  /// Exit blocks of loops that lanes leave at different iterations.
  SmallPtrSet<const VPBasicBlock *, 4> LoopDivBlocks;
};

class SyncDependenceAnalysisImpl {
public:
  /// Computes the loop post-order from the entry block of the plan that owns
  /// `DT`'s root.
  SyncDependenceAnalysisImpl(const VPDominatorTree &DT,
                             const VPPostDominatorTree &PDT,
                             const VPLoopInfo &LI);
  SyncDependenceAnalysisImpl(const SyncDependenceAnalysisImpl &) = delete;
  SyncDependenceAnalysisImpl &
  operator=(const SyncDependenceAnalysisImpl &) = delete;
  ~SyncDependenceAnalysisImpl();

  /// The descriptor of the terminator `Term`, computed on first request and
  /// valid as long as the analysis lives. Terminators with fewer than two
  /// successors, and terminators of blocks unreachable from the entry, give
  /// the one empty descriptor.
  const ControlDivergenceDesc &getJoinBlocks(const VPInstruction &Term);

  static const ControlDivergenceDesc EmptyDivergenceDesc;

  ArrayRef<const VPBasicBlock *> getLoopPostOrder() const { return LoopPO; }
  /// Index of `BB` in the loop post-order; -1 for unreachable blocks.
  int getPosition(const VPBasicBlock *BB) const;
  /// The innermost loop of `BB` from the loop info the analysis was made
  /// with, without hashing for the blocks it numbered.
  const VPLoop *getLoopFor(const VPBasicBlock *BB);

private:
  /// What the post-order knows of one block.
  struct BlockState {
    /// The innermost loop of the block, asked of the loop info once.
    const VPLoop *Loop = nullptr;
    int Position = -1;
    /// For a loop header: the index of its loop's exits in `LoopExits`.
    unsigned ExitsIndex = ~0u;
    bool LoopKnown = false;
    bool InProgress = false;
    bool Finished = false;
    /// For the block through which the walk entered a nested loop: the
    /// loop's exits are on the stack above it.
    bool ExitsPushed = false;
  };

  /// The state of `BB`, indexed by its block number; its loop is asked
  /// for on first request.
  BlockState &getState(const VPBasicBlock *BB);
  /// The exit blocks of `L` in the order LLVM's getUniqueExitBlocks gives
  /// them, found once per loop.
  ArrayRef<const VPBasicBlock *> getExits(const VPLoop &L);
  /// A block on the walk's stack and its state.
  using StackEntry = std::pair<const VPBasicBlock *, BlockState *>;
  void computeStackPO(SmallVectorImpl<StackEntry> &Stack, const VPLoop *Loop);
  void computeLoopPO(const VPLoop &Loop);
  void append(const VPBasicBlock *BB, const VPLoop *BBLoop, bool IsHeader);
  /// `L` is `Outer` or nested in it; a null `Outer` holds every loop.
  static bool isNestedIn(const VPLoop *L, const VPLoop *Outer);

  std::vector<const VPBasicBlock *> LoopPO;
  /// The innermost loop of the block at each position.
  std::vector<const VPLoop *> LoopOfPosition;
  /// What the propagation reads of the block at a position, kept beside
  /// the post-order so that it need not read the block and its successors
  /// again: whether it heads its loop and, once known, its successors with
  /// their positions.
  struct PositionInfo {
    const VPBasicBlock *Succ[2] = {nullptr, nullptr};
    int SuccPosition[2] = {-1, -1};
    unsigned char NumSuccessors = 0;
    bool SuccessorsKnown = false;
    bool IsHeader = false;
  };
  std::vector<PositionInfo> Positions;
  /// The successors of the block at `Position`, read once.
  const PositionInfo &getPositionInfo(unsigned Position);
  // One slot per block number of the plan at construction: no hashing, and
  // no slot moves once the walk has started.
  std::vector<BlockState> States;
  std::vector<SmallVector<const VPBasicBlock *, 2>> LoopExits;
  /// Per block number: the last loop whose exits included the block.
  std::vector<const VPLoop *> ExitSeenFor;
  /// The label of each position during one descriptor's propagation, and
  /// the positions it set (cleared afterwards).
  std::vector<const VPBasicBlock *> Labels;
  SmallVector<unsigned, 16> LabelledPositions;
  [[maybe_unused]] const VPDominatorTree &DT;
  const VPPostDominatorTree &PDT;
  const VPLoopInfo &LI;
  /// Per block number: the terminator asked about and its descriptor.
  std::vector<std::pair<const VPInstruction *, std::unique_ptr<ControlDivergenceDesc>>>
      CachedDesc;
  std::vector<std::unique_ptr<ControlDivergenceDesc>> Replaced;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSYNCDEPENDENCEANALYSIS_H
