//===- InitialPlanPrinterPass.cpp - Initial plans of SIMD loops -----------===//

#include "Vectorizer/InitialPlanPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "OptReport.h"
#include "OptReportDiag.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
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

// Prints, for the SIMD loops of one function, the plan built for them and what was recorded about
// its loops and entities. The pass hands three callbacks to the loop walk: one for a region
// without a loop, one for a loop that was turned down with a remark, and one that builds and
// prints a plan. The last creates its plan afresh per loop, so no state but the output stream
// carries over from one loop to the next.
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
  // A declaration has no body to walk, so not even the heading is printed for it.
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Initial VPlan of function '" << F.getName() << "':\n";
  forEachSimdLoop(
      F, FAM,
      [&](WRNVecLoopNode &Region) {
        OS << "SIMD region at '" << Region.getEntryBBlock()->getName() << "' has no loop\n";
      },
      [&](Loop &L, const VPlanBailoutRemark &Bailout) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' not imported: remark "
           << Bailout.BailoutRemark.getRemarkID() << '\n';
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        // As the planner builds it: one set of externals for the loop, a
        // non-masked plan, the builder over the function's analyses.
        VPExternalValues Externals(F.getParent());
        // Declared before the plan, which is constructed from both objects, so they are destroyed
        // after it.
        VPUnlinkedInstructions Unlinked;
        VPlanNonMasked Plan(Externals, Unlinked);
        // A failed build returns before the plan or its loop info is read.
        if (!buildInitialPlanOf(A, Region, L, Legal, Plan)) {
          OS << "SIMD loop at '" << L.getHeader()->getName() << "' not built\n";
          return;
        }
        VPlanPrinter(OS).print(Plan);
        VPLoopInfo *VPLI = Plan.getVPLoopInfo();
        printLoopData(OS, *VPLI);
        // Taking the first loop below needs a non-empty loop info; without one the output ends
        // after the plan.
        if (VPLI->empty())
          return;
        // The entities belong to the first listed loop. The same list is printed here and again at
        // the end, so the two printouts differ by what the implicit last private analysis changed.
        VPLoopEntityList *List = Plan.getOrCreateLoopEntities(*VPLI->begin());
        printLoopEntities(OS, *List);
        // The planner's import check: a failed import refuses the loop,
        // otherwise the implicit last privates are added.
        if (List->getImportingError() != VPLoopEntityList::None) {
          // A refused loop shows its entities once, as they stood when the import failed, and the
          // analysis below is skipped.
          OS << "Import check: loop refused, remark 15436 level 3\n";
          return;
        }
        List->analyzeImplicitLastPrivates();
        OS << "After the import check:\n";
        printLoopEntities(OS, *List);
      });
  // The plans are locals of the callback and gone by now; the pass reports every analysis as still
  // valid.
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
