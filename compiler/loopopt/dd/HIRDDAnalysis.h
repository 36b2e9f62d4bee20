//===- HIRDDAnalysis.h - Data dependences of HIR regions and loops -*- C++ -*-===//
//
// "hir-dd-analysis" keeps one dependence graph per HIR region and hands out
// views of it for the region or one of its loops. A graph is built on the
// first request for a node; pairs whose scope (the loops both references
// share, else the region) already has a valid graph are not tested again.
// A transform that changed HIR marks the loops and regions it touched
// (through HIRInvalidationUtils); the region is rebuilt at the next request
// that needs it.
//
// The analysis has its own alias stack, made only of results already
// cached: a pipeline that wants one in it requires it first.
//
// "print<hir-dd-analysis>" prints the graphs; "hir-dd-analysis-verify"
// chooses the levels at which graphs are built before printing, and
// "hir-dd-analysis-dump-nodes" prints the views of chosen nodes (-1: every
// region and loop) to the debug stream.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DD_HIRDDANALYSIS_H
#define ZEMYX_LOOPOPT_DD_HIRDDANALYSIS_H

#include "HIRAnalysisBase.h"
#include "dd/DDGraph.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/PassManager.h"

#include <memory>
#include <unordered_map>

namespace llvm {

class AAResults;
class formatted_raw_ostream;

namespace loopopt {

class HIRFramework;
class HIRLoopStatistics;
class HLLoop;
class HLNode;
class HLRegion;
class RegDDRef;

/// The answer of re-testing one edge over a range of levels. Neither flag:
/// nothing was re-tested and the edge's own vectors stand.
struct RefinedDependence {
  DirectionVector DV;
  DistanceVector Dist;
  bool Refined = false;
  bool Independent = false;
};

/// The values of "hir-dd-analysis-verify": the whole region, the loops of
/// one level, or the innermost loops.
enum DDVerificationLevel : unsigned { Region = 0, Innermost = 10 };

class HIRDDAnalysis : public HIRAnalysisBase {
public:
  enum class GraphState : uint8_t { NoData = 0, Invalid = 1, Valid = 2 };

  /// Takes ownership of `AA`; the loop statistics are not kept.
  HIRDDAnalysis(HIRFramework &Framework, HIRLoopStatistics *Stats,
                std::unique_ptr<AAResults> AA);
  HIRDDAnalysis(HIRDDAnalysis &&);
  ~HIRDDAnalysis() override;

  static bool classof(const HIRAnalysisBase *A) {
    return A->getHIRAnalysisID() == HIRDDAnalysisVal;
  }

  /// The view of `Node` (a loop of `Region`, or `Region` itself), building
  /// or rebuilding what the request needs. Never fails.
  DDGraph getGraphImpl(const HLRegion *Region, const HLNode *Node);
  /// The view of a loop or a region.
  DDGraph getGraph(const HLLoop *Loop);
  DDGraph getGraph(const HLRegion *Region);

  void markLoopBodyModified(const HLLoop *Loop) override;
  void markLoopBoundsModified(const HLLoop *Loop) override;
  void markNonLoopRegionModified(const HLRegion *Region) override;
  /// L, every loop enclosing it and its region become Invalid; with
  /// `IncludeInnerLoops`, every loop inside L too.
  void invalidateGraph(const HLLoop *Loop, bool IncludeInnerLoops);
  /// Clears the region's graph and states when the region is Invalid.
  void resetInvalidGraphs(const HLRegion *Region);
  /// The state of a region or loop (NoData when it has none).
  GraphState getState(const HLNode *Node) const;

  /// Re-tests the edge's references with the levels StartLevel..EndLevel
  /// open. `ForFusion` asks, from sink to source, whether a dependence
  /// between two sibling loops at StartLevel survives fusing them.
  RefinedDependence refineDV(const DDEdge *Edge, unsigned StartLevel, unsigned EndLevel,
                             bool ForFusion) const;
  /// True unless alias analysis proves the references independent for
  /// their loops from `Level` inward (0 counts as 1).
  bool doRefsAlias(const RegDDRef *A, const RegDDRef *B, unsigned Level) const;
  /// Alias analysis answers must-alias or partial-alias.
  bool areRefsMustAliasOrPartialAlias(const RegDDRef *A, const RegDDRef *B) const;

  /// Requests the graphs of the levels that "hir-dd-analysis-verify" lists.
  void forceBuild();
  /// The graphs (see the file comment). Building for the options is a
  /// request like any other, so this is not const.
  void printAnalysis(raw_ostream &OS);

  /// Reference pairs given to the dependence tests since construction;
  /// what the graph caching saves shows here.
  uint64_t getNumTestedPairs() const { return NumTestedPairs; }

  /// Dropped when not preserved, when the framework goes (its nodes key the
  /// states and graphs) or when a member of the alias stack goes.
  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

  HIRFramework &getFramework() const { return *Framework; }

private:
  class GraphStateUpdater;
  class GraphVerifier;
  void setStates(const HLNode *Root, GraphState State);
  void buildGraph(DDRegionGraph &G, const HLNode *Node);
  bool isEdgeValid(const DDRef *A, const DDRef *B) const;
  DDRegionGraph &graphOf(const HLRegion *Region);

  HIRFramework *Framework;
  std::unique_ptr<AAResults> AA;
  DenseMap<const HLNode *, GraphState> States;
  std::unordered_map<const HLRegion *, DDRegionGraph> Graphs;
  uint64_t NumTestedPairs = 0;
};

/// "hir-dd-analysis": the dependence analysis of a function's HIR.
class HIRDDAnalysisPass : public AnalysisInfoMixin<HIRDDAnalysisPass> {
  friend AnalysisInfoMixin<HIRDDAnalysisPass>;
  static AnalysisKey Key;

public:
  using Result = HIRDDAnalysis;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

/// "print<hir-dd-analysis>".
class HIRDDAnalysisPrinterPass : public PassInfoMixin<HIRDDAnalysisPrinterPass> {
public:
  explicit HIRDDAnalysisPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace loopopt
} // namespace llvm

#endif
