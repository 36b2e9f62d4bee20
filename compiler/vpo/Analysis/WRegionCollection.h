//===- WRegionCollection.h - The region graph of a function -----*- C++ -*-===//
//
// The forest of work regions of one function: one node per construct,
// nested regions as children. The function analysis "vpo-wrncollection"
// owns it; the graph is built only when a client asks (`buildWRGraph`) and
// is rebuilt on every request. Rebuilding or destroying it deletes every
// node, so pointers into an older graph die with it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_ANALYSIS_WREGIONCOLLECTION_H
#define ZEMYX_VPO_ANALYSIS_WREGIONCOLLECTION_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>

namespace llvm {

class AAResults;
class DominatorTree;
class LoopInfo;
class ScalarEvolution;

namespace loopopt {
class HIRFramework;
} // namespace loopopt

namespace vpo {

class WRegionNode;

class WRegionCollection {
public:
  using WRContainerImpl = SmallVector<WRegionNode *, 4>;
  /// What a graph is built from: 0 LLVM IR, 1 the loop optimiser's form;
  /// any other value means LLVM IR.
  enum IRKind : int { LLVMIR = 0, HIR = 1 };

  WRegionCollection(Function *F, DominatorTree *DT, LoopInfo *LI, ScalarEvolution *SE,
                    AAResults *AA, loopopt::HIRFramework *HIRF = nullptr);
  WRegionCollection(WRegionCollection &&) = default;
  WRegionCollection &operator=(WRegionCollection &&) = default;
  ~WRegionCollection();

  /// (Re)builds the graph, from LLVM IR or (`HIR`) from the loop
  /// optimiser's form of the function. A malformed directive structure is
  /// reported as an error diagnostic naming the function and leaves an
  /// empty graph; so does `HIR` when the collection holds no HIR framework.
  void buildWRGraph(int Kind);
  /// The build from LLVM IR.
  void buildWRGraphImpl(Function &F);

  /// The top-level regions; null before the first build.
  WRContainerImpl *getWRGraph() const { return WRGraph.get(); }
  bool isEmpty() const { return !WRGraph || WRGraph->empty(); }
  Function *getFunction() const { return Func; }
  DominatorTree *getDomTree() const { return DT; }
  LoopInfo *getLoopInfo() const { return LI; }
  ScalarEvolution *getSE() const { return SE; }
  AAResults *getAliasAnalysis() const { return AA; }
  /// The function's HIR framework when one had been computed before the
  /// collection was made; null otherwise.
  loopopt::HIRFramework *getHIRFramework() const { return HIRF; }

  /// Kept only while the collection itself, the dominator tree, the loop
  /// information, scalar evolution, the HIR framework (when held) and alias
  /// analysis are all kept: every directive edit makes a new call, so a
  /// graph over the old one is stale.
  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

private:
  void releaseGraph();

  std::unique_ptr<WRContainerImpl> WRGraph;
  Function *Func;
  DominatorTree *DT;
  LoopInfo *LI;
  ScalarEvolution *SE;
  AAResults *AA;
  loopopt::HIRFramework *HIRF;
};

/// "vpo-wrncollection".
class WRegionCollectionAnalysis : public AnalysisInfoMixin<WRegionCollectionAnalysis> {
  friend AnalysisInfoMixin<WRegionCollectionAnalysis>;
  static AnalysisKey Key;

public:
  using Result = WRegionCollection;
  /// Takes the dominator tree, loops, scalar evolution and alias analysis,
  /// and the HIR framework only when the manager already holds it (it is
  /// never computed here); builds no graph.
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_ANALYSIS_WREGIONCOLLECTION_H
