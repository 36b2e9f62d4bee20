//===- WRegionInfo.h - Region graph for its consumers -----------*- C++ -*-===//
//
// "vpo-wrninfo": the region graph as its consumers (the vectoriser,
// parallel-region lowering) read it, with the function's remark emitter.
// The graph itself lives in the collection ("vpo-wrncollection"); this
// result forwards to it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_ANALYSIS_WREGIONINFO_H
#define ZEMYX_VPO_ANALYSIS_WREGIONINFO_H

#include "Analysis/WRegionCollection.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

class OptimizationRemarkEmitter;
class raw_ostream;

namespace vpo {

class WRegionInfo {
public:
  using WRContainerImpl = WRegionCollection::WRContainerImpl;

  WRegionInfo(Function *F, WRegionCollection *WRC, OptimizationRemarkEmitter *ORE);

  /// (Re)builds the graph of the collection.
  void buildWRGraph(int Kind = WRegionCollection::LLVMIR) { WRC->buildWRGraph(Kind); }
  /// The top-level regions; null before the first build.
  WRContainerImpl *getWRGraph() const { return WRC->getWRGraph(); }
  bool WRGraphIsEmpty() const { return WRC->isEmpty(); }

  Function *getFunction() const { return Func; }
  DominatorTree *getDomTree() const { return DT; }
  LoopInfo *getLoopInfo() const { return LI; }
  ScalarEvolution *getSE() const { return SE; }
  AAResults *getAliasAnalysis() const { return AA; }
  WRegionCollection *getCollection() const { return WRC; }
  OptimizationRemarkEmitter *getORE() const { return ORE; }

  /// Every region of the graph at `Verbosity` (0 to 4).
  void print(raw_ostream &OS, unsigned Verbosity) const;

  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

private:
  Function *Func;
  DominatorTree *DT;
  LoopInfo *LI;
  ScalarEvolution *SE;
  AAResults *AA;
  WRegionCollection *WRC;
  OptimizationRemarkEmitter *ORE;
};

/// "vpo-wrninfo".
class WRegionInfoAnalysis : public AnalysisInfoMixin<WRegionInfoAnalysis> {
  friend AnalysisInfoMixin<WRegionInfoAnalysis>;
  static AnalysisKey Key;

public:
  using Result = WRegionInfo;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

/// "print<vpo-wrninfo>": builds and dumps the region graph of every
/// function at the verbosity of "vpo-wrninfo-print-verbosity", from LLVM IR
/// or, with "vpo-wrninfo-print-from-hir", from the loop optimiser's form.
class WRegionInfoPrinterPass : public PassInfoMixin<WRegionInfoPrinterPass> {
public:
  explicit WRegionInfoPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_ANALYSIS_WREGIONINFO_H
