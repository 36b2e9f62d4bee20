//===- InitialPlanPrinterPass.cpp - Initial plans of SIMD loops -----------===//

#include "Vectorizer/InitialPlanPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "OptReport.h"
#include "OptReportDiag.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

namespace {

void printLoopData(raw_ostream &OS, const VPLoopInfo &VPLI) {
  for (const VPLoop *VPL : VPLI.getLoopsInPreorder()) {
    OS << "Loop at " << VPL->getHeader()->getName() << ": source loop ";
    if (Loop *L = VPL->getOrigLLVMLoop())
      OS << "'" << L->getHeader()->getName() << "'";
    else
      OS << "none";
    OS << ", start ";
    if (const DILocation *Loc = VPL->getDebugLoc().get())
      OS << "line " << Loc->getLine() << " column " << Loc->getColumn();
    else
      OS << "unknown";
    OS << ", report " << (VPL->getOptReport() ? "linked" : "none") << '\n';
  }
}

} // namespace

PreservedAnalyses InitialPlanPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(F);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  ScalarEvolution &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  AssumptionCache &AC = FAM.getResult<AssumptionAnalysis>(F);

  SmallVector<WRNVecLoopNode *, 4> Regions;
  if (WRI.getWRGraph())
    WRegionUtils::collectVecLoopRegions(*WRI.getWRGraph(), Regions);

  OS << "Initial VPlan of function '" << F.getName() << "':\n";
  for (WRNVecLoopNode *Region : Regions) {
    Loop *L = Region->getTheLoop<Loop>();
    if (!L) {
      OS << "SIMD region at '" << Region->getEntryBBlock()->getName() << "' has no loop\n";
      continue;
    }
    PredicatedScalarEvolution PSE(SE, *L);
    LegalityLLVM Legal(L, PSE, &F, &F.getContext());
    if (!Legal.canVectorize(DT, Region)) {
      OS << "SIMD loop at '" << L->getHeader()->getName() << "' not imported: remark "
         << Legal.getBailoutRemark().BailoutRemark.getRemarkID() << '\n';
      continue;
    }
    // As the planner builds it: one set of externals for the loop, a
    // non-masked plan, the builder over the function's analyses.
    VPExternalValues Externals(F.getParent());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    Plan.setName(L->getHeader()->getName());
    Plan.getAnalysisManager().setSourceAnalyses(
        VPSourceAnalyses{&DT, &F.getParent()->getDataLayout(), &SE, &AC, L});
    VPlanHCFGBuilder Builder(L, &LI, F.getParent()->getDataLayout(), Region, &Plan, &Legal, AC,
                             DT, &SE, nullptr);
    if (!Builder.buildHierarchicalCFG()) {
      OS << "SIMD loop at '" << L->getHeader()->getName() << "' not built\n";
      continue;
    }
    VPlanPrinter(OS).print(Plan);
    VPLoopInfo *VPLI = Plan.getVPLoopInfo();
    printLoopData(OS, *VPLI);
    if (VPLI->empty())
      continue;
    VPLoopEntityList *List = Plan.getOrCreateLoopEntities(*VPLI->begin());
    printLoopEntities(OS, *List);
    // The planner's import check: a failed import refuses the loop,
    // otherwise the implicit last privates are added.
    if (List->getImportingError() != VPLoopEntityList::None) {
      OS << "Import check: loop refused, remark 15436 level 3\n";
      continue;
    }
    List->analyzeImplicitLastPrivates();
    OS << "After the import check:\n";
    printLoopEntities(OS, *List);
  }
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
