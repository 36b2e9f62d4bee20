//===- WRegionInfo.cpp - Region graph for its consumers -------------------===//

#include "Analysis/WRegionInfo.h"

#include "WRegionInfo/WRegion.h"

#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::vpo;

static cl::opt<unsigned> PrintVerbosity(
    "vpo-wrninfo-print-verbosity", cl::init(1), cl::Hidden,
    cl::desc("Verbosity of the region graph dump of print<vpo-wrninfo>: 0 present values only, "
             "1 absent ones too, 2 whole blocks, 3 the block list, 4 its blocks in full"));

static cl::opt<bool> PrintFromHIR(
    "vpo-wrninfo-print-from-hir", cl::init(false), cl::Hidden,
    cl::desc("Build the region graph that print<vpo-wrninfo> dumps from the loop optimiser's form "
             "(HIR) of each function, computed before the region analyses"));

AnalysisKey WRegionInfoAnalysis::Key;

// Reads the analyses through the collection, so `WRC` must not be null, and both then refer to the
// same dominator tree, loops, scalar evolution and alias results.
WRegionInfo::WRegionInfo(Function *F, WRegionCollection *WRC, OptimizationRemarkEmitter *ORE)
    : Func(F), DT(WRC->getDomTree()), LI(WRC->getLoopInfo()), SE(WRC->getSE()),
      AA(WRC->getAliasAnalysis()), WRC(WRC), ORE(ORE) {}

void WRegionInfo::print(raw_ostream &OS, unsigned Verbosity) const {
  formatted_raw_ostream FOS(OS);
  // Before the first build the graph is null and nothing is printed.
  if (const WRContainerImpl *Graph = getWRGraph())
    for (const WRegionNode *W : *Graph)
      W->print(FOS, 0, Verbosity);
}

// This result holds raw pointers into the collection and the remark emitter, so it goes stale as
// soon as either does. The collection's own check covers the dominator tree, loops and the other
// analyses.
bool WRegionInfo::invalidate(Function &F, const PreservedAnalyses &PA,
                             FunctionAnalysisManager::Invalidator &Inv) {
  return Inv.invalidate<WRegionCollectionAnalysis>(F, PA) ||
         Inv.invalidate<OptimizationRemarkEmitterAnalysis>(F, PA);
}

WRegionInfo WRegionInfoAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &WRC = FAM.getResult<WRegionCollectionAnalysis>(F);
  auto &ORE = FAM.getResult<OptimizationRemarkEmitterAnalysis>(F);
  return WRegionInfo(&F, &WRC, &ORE);
}

PreservedAnalyses WRegionInfoPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // A declaration has no body to analyse, so no analysis is requested for it.
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(F);
  // Must precede print, since running the analysis builds no graph. It also deletes the nodes of
  // any graph built earlier in the cached collection, so node pointers kept from that graph become
  // dangling.
  WRI.buildWRGraph(PrintFromHIR ? WRegionCollection::HIR : WRegionCollection::LLVMIR);
  OS << "Region graph of function '" << F.getName() << "':\n";
  WRI.print(OS, PrintVerbosity);
  return PreservedAnalyses::all();
}
