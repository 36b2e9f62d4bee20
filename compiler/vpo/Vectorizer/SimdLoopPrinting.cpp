//===- SimdLoopPrinting.cpp - What the SIMD-loop printers share -----------===//

#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/LaneWrapVersioning.h"

#include "Analysis/WRegionInfo.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlanVerifier.h"
#include "Vectorizer/VectorTripCountStandIn.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

// Walks the SIMD regions of a function and takes each as far towards a plan as the caller asks:
// legality only, initial plan, or lowered plan with analyses. forEachLoweredPlan sits on top of
// forEachSimdLoop, and buildLoweredPlanOf on top of buildInitialPlanOf. The analyses travel
// between them as references in SimdLoopAnalyses, while legality, plan and the plan's externals
// exist for one loop at a time. A loop that fails at some stage is reported and the walk goes on
// with the next.
void forEachSimdLoop(
    Function &F, FunctionAnalysisManager &FAM, function_ref<void(WRNVecLoopNode &)> NoLoop,
    function_ref<void(Loop &, const VPlanBailoutRemark &)> Refused,
    function_ref<void(const SimdLoopAnalyses &, WRNVecLoopNode &, Loop &, LegalityLLVM &)> Legal) {
  WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(F);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  const SimdLoopAnalyses A{F, FAM.getResult<LoopAnalysis>(F),
                           FAM.getResult<DominatorTreeAnalysis>(F),
                           FAM.getResult<ScalarEvolutionAnalysis>(F),
                           FAM.getResult<AssumptionAnalysis>(F)};
  SmallVector<WRNVecLoopNode *, 4> Regions;
  if (WRI.getWRGraph())
    WRegionUtils::collectVecLoopRegions(*WRI.getWRGraph(), Regions);
  for (WRNVecLoopNode *Region : Regions) {
    Loop *L = Region->getTheLoop<Loop>();
    if (!L) {
      NoLoop(*Region);
      continue;
    }
    // Both objects are made afresh for each loop, so nothing legality learned about one loop
    // reaches the next, and callbacks must not keep references to them.
    PredicatedScalarEvolution PSE(A.SE, *L);
    LegalityLLVM Legality(L, PSE, &F, &F.getContext());
    if (!Legality.canVectorize(A.DT, Region)) {
      Refused(*L, Legality.getBailoutRemark());
      continue;
    }
    Legal(A, *Region, *L, Legality);
  }
}

bool buildInitialPlanOf(const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L,
                        LegalityLLVM &Legal, VPlanNonMasked &Plan) {
  const DataLayout &DL = A.F.getParent()->getDataLayout();
  Plan.setName(L.getHeader()->getName());
  Plan.setIdsMayWrapInStep(!stepsSplitAtIdWraps(A.F));
  // The plan gets its source analyses before the builder runs, as pointers to the function-level
  // results, which have to outlive the plan.
  Plan.getAnalysisManager().setSourceAnalyses(VPSourceAnalyses{&A.DT, &DL, &A.SE, &A.AC, &L});
  VPlanHCFGBuilder Builder(&L, &A.LI, DL, &Region, &Plan, &Legal, A.AC, A.DT, &A.SE, nullptr);
  if (!Builder.buildHierarchicalCFG())
    return false;
  VPlanVerifierLLVM::verify(&Plan, &L, VPlanVerifier::CompareLoopCounts);
  return true;
}

bool buildLoweredPlanOf(const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L,
                        LegalityLLVM &Legal, VPlanNonMasked &Plan, raw_ostream &OS) {
  // The loop info is looked at only after a successful build. A plan that was built but contains
  // no loop is reported as "not built" too, since the code below takes the first loop
  // unconditionally.
  if (!buildInitialPlanOf(A, Region, L, Legal, Plan) || Plan.getVPLoopInfo()->empty()) {
    OS << "SIMD loop at '" << L.getHeader()->getName() << "' not built\n";
    return false;
  }
  VPLoopEntityList *List = Plan.getOrCreateLoopEntities(*Plan.getVPLoopInfo()->begin());
  // An import error recorded by the descriptors, such as InvalidCompressExpand, has to stop the
  // work here, before insertVPInstructions changes the plan.
  bool Lowered = List->getImportingError() == VPLoopEntityList::None;
  if (Lowered) {
    List->analyzeImplicitLastPrivates();
    VPBuilder VPB;
    Lowered = List->insertVPInstructions(VPB) == VPLoopEntityList::LoweringResult::Lowered;
  }
  if (!Lowered) {
    OS << "SIMD loop at '" << L.getHeader()->getName() << "' entities not lowered\n";
    return false;
  }
  insertVectorTripCountStandIn(Plan);
  // The analyses are populated last so that they cover the instructions added by the entity
  // lowering and the trip count.
  VPAnalysesFactory(A.SE, &L, &A.DT, A.F.getParent()->getDataLayout()).populateVPlanAnalyses(Plan);
  return true;
}

void forEachLoweredPlan(
    Function &F, FunctionAnalysisManager &FAM, raw_ostream &OS,
    function_ref<void(const SimdLoopAnalyses &, Loop &, VPlanNonMasked &)> Use) {
  forEachSimdLoop(
      F, FAM, [](WRNVecLoopNode &) {},
      [&](Loop &L, const VPlanBailoutRemark &) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' not vectorizable\n";
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        // The plan is constructed from the two objects above it, so it is declared last and
        // destroyed first. Use sees the plan only during the call.
        VPExternalValues Externals(F.getParent());
        VPUnlinkedInstructions Unlinked;
        VPlanNonMasked Plan(Externals, Unlinked);
        if (buildLoweredPlanOf(A, Region, L, Legal, Plan, OS))
          Use(A, L, Plan);
      });
}

} // namespace vpo
} // namespace llvm
