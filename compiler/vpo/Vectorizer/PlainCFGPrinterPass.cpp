//===- PlainCFGPrinterPass.cpp - Plans imported from SIMD loops -----------===//

#include "Vectorizer/PlainCFGPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "OptReportDiag.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

PreservedAnalyses PlainCFGPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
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

  OS << "Plain CFG of function '" << F.getName() << "':\n";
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
    VPExternalValues Externals(F.getParent());
    VPUnlinkedInstructions Unlinked;
    {
      VPlanNonMasked Plan(Externals, Unlinked);
      Plan.setName(L->getHeader()->getName());
      VPlanAssumptionCache Assumptions(&AC, &DT);
      VPlanLoopCFGBuilder Builder(&Plan, L, &LI, nullptr, &Assumptions);
      Builder.buildCFG();
      VPlanPrinter(OS).print(Plan);
    }
  }
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
