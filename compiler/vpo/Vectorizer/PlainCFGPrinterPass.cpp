//===- PlainCFGPrinterPass.cpp - Plans imported from SIMD loops -----------===//

#include "Vectorizer/PlainCFGPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "OptReportDiag.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

// Hands forEachSimdLoop one callback for each outcome and writes the result to OS: a region
// without a loop, a refused loop with its remark number, or a plan built from an accepted loop.
// That plan is built on the callback's stack, printed and dropped before the callback returns.
// Both exits report all analyses as preserved.
PreservedAnalyses PlainCFGPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // A declaration has no body, so it returns before even the title line is printed.
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Plain CFG of function '" << F.getName() << "':\n";
  forEachSimdLoop(
      F, FAM,
      [&](WRNVecLoopNode &Region) {
        OS << "SIMD region at '" << Region.getEntryBBlock()->getName() << "' has no loop\n";
      },
      [&](Loop &L, const VPlanBailoutRemark &Bailout) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' not imported: remark "
           << Bailout.BailoutRemark.getRemarkID() << '\n';
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &, Loop &L, LegalityLLVM &) {
        // Externals and Unlinked are declared before the plan constructed from them, so they are
        // destroyed after it.
        VPExternalValues Externals(F.getParent());
        VPUnlinkedInstructions Unlinked;
        VPlanNonMasked Plan(Externals, Unlinked);
        Plan.setName(L.getHeader()->getName());
        VPlanAssumptionCache Assumptions(&A.AC, &A.DT);
        VPlanLoopCFGBuilder Builder(&Plan, &L, &A.LI,
                                    &FAM.getResult<BlockFrequencyAnalysis>(F), &Assumptions);
        // The builder fills the plan from the loop, so this has to come before the print.
        Builder.buildCFG();
        VPlanPrinter(OS).print(Plan);
      });
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
