//===- OptReportSetupPass.h - Skeleton of the report tree -------*- C++ -*-===//
//
// "zemyx-opt-report-setup" builds, in the tree form of the optimisation
// report, the nodes later passes write remarks into: the module report, one
// report per defined function and, beneath it, one per loop and per OpenMP
// directive region, nested as the code nests them. It runs only when the
// tree form is used and the report is on, and only once per module.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_OPTREPORTSETUPPASS_H
#define ZEMYX_SCALAR_OPTREPORTSETUPPASS_H

#include "OptReport.h"
#include "OptReportBuilder.h"

#include "llvm/ADT/BitVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class BasicBlock;
class CallInst;
class DominatorTree;
class Loop;
class LoopInfo;
template <class NodeT> class DomTreeNodeBase;
using DomTreeNode = DomTreeNodeBase<BasicBlock>;

class OptReportSetupPass : public PassInfoMixin<OptReportSetupPass> {
public:
  /// Builds the tree; changes only report metadata and preserves everything.
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

/// The report tree of one function.
class FunctionOptReportTreeBuilder {
public:
  FunctionOptReportTreeBuilder(const OptReportBuilder &Builder, DominatorTree &DT, LoopInfo &LI,
                               bool OpenMPReportsWanted)
      : Builder(Builder), DT(DT), LI(LI), OpenMPReportsWanted(OpenMPReportsWanted) {}

  /// The function's report with the reports of its loops and regions
  /// placed beneath it.
  OptReport buildOptReportTree(Function &F);

  /// Places the reports of the blocks `Node` dominates: `Parent`, `Pred` and
  /// `CurLoop` are what the dominating blocks left, and what a block changes
  /// is seen only by the blocks it dominates. A work list, not recursion: a
  /// chain of blocks each dominating the next is as deep as the function is
  /// long.
  void insertDominatedOptReports(DomTreeNode *Node, OptReport Parent, OptReport Pred,
                                 Loop *CurLoop);

  /// The region's report on its entry call, created with the directive's
  /// title ("OMP " and the upper-case source name) when it has none.
  OptReport getOrCreateRegionOptReport(CallInst *Entry);
  /// The report on a region-entry call, or none.
  static OptReport getRegionOptReport(const CallInst *Entry);
  /// Puts `R` under `Parent`, after `Pred` when that decides, else where
  /// the inserter's general placement puts it.
  static void placeOptReport(OptReport R, OptReport Parent, OptReport Pred);

private:
  const OptReportBuilder &Builder;
  DominatorTree &DT;
  LoopInfo &LI;
  /// The visited blocks, by block number.
  BitVector Visited;
  /// How many blocks the dominator-tree walk visited.
  unsigned NumVisited = 0;
  bool OpenMPReportsWanted;
};

/// The report tree of `F` from its dominator tree and loops.
OptReport createFunctionReport(Function &F, const OptReportBuilder &Builder,
                               FunctionAnalysisManager &FAM);

} // namespace llvm

#endif // ZEMYX_SCALAR_OPTREPORTSETUPPASS_H
