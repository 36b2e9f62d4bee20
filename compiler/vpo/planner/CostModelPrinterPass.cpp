//===- CostModelPrinterPass.cpp - Plan costs of SIMD loops ----------------===//

#include "planner/CostModelPrinterPass.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlanPredicator.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <optional>

namespace llvm {
namespace vpo {

namespace {

// Factors are priced in the order given and a repeated one is priced again: "8,4,8" gives three
// dumps. An empty list falls back to the default set in the pass's `run`.
cl::list<unsigned> CostPrintVFs("vplan-cost-print-vf", cl::CommaSeparated, cl::Hidden,
                                cl::desc("Vector factors print<vplan-cost> prices plans at"));

cl::opt<bool> CostPrintPredicated("vplan-cost-print-predicated", cl::init(false), cl::Hidden,
                                  cl::desc("print<vplan-cost> predicates the plans first"));

// Adds only the dump; the scalar cost line itself is printed either way.
cl::opt<bool> CostPrintScalar("vplan-cost-print-scalar", cl::init(false), cl::Hidden,
                              cl::desc("print<vplan-cost> also dumps the scalar cost model"));

} // namespace

// Prices the plan at VF 1 first, because that loop cost is an input to the model of every vector
// factor. `VFs` may be empty, which leaves just the scalar part. The plan's data layout is
// dereferenced, so it must be set.
void printVPlanCosts(raw_ostream &OS, VPlanVector &Plan, ArrayRef<unsigned> VFs,
                     const TargetTransformInfo &TTI, const TargetLibraryInfo &TLI) {
  const DataLayout *DL = Plan.getDataLayout();
  Function *F = nullptr;
  // Blocks may lack an original IR block, so the first that has one supplies the function. If none
  // does, `Target` stays empty, the planner type is 0 and the VLS analysis gets a null target.
  for (VPBasicBlock &BB : Plan)
    if (BasicBlock *Orig = BB.getOriginalBB()) {
      F = Orig->getParent();
      break;
    }
  std::optional<VPOTargetQueries> Target;
  if (F)
    Target.emplace(*F, TTI, &TLI);
  unsigned PlannerType = Target && Target->isAdvancedOptEnabled(0) ? 2 : 0;
  VPlanVLSAnalysisLLVM VLSA(*DL, &TTI, Target ? &*Target : nullptr);
  // Nothing below changes the plan but the call decisions of each model.
  VPlanUnchangedScope Unchanged(Plan);
  if (CostPrintScalar)
    OS << "  Scalar cost model:\n";
  // No scalar cost exists yet, so this run is given 0 for it, and no VLS analysis.
  VPlanCostModelInterface::PlanCost Scalar =
      createCostModel(PlannerType, &Plan, 1, 1, &TTI, &TLI, DL, nullptr, VPInstructionCost(0))
          ->getCost(false, nullptr, CostPrintScalar ? &OS : nullptr);
  OS << "  Scalar cost: " << Scalar.first << '\n';
  for (unsigned VF : VFs) {
    OS << "  Cost model at VF " << VF << ":\n";
    // Each factor gets its own model, while the VLS analysis is shared by them all. `Scalar.first`
    // is the loop half of the pair, without the outside cost.
    createCostModel(PlannerType, &Plan, VF, 1, &TTI, &TLI, DL, &VLSA, Scalar.first)
        ->getCost(false, nullptr, &OS);
  }
}

PreservedAnalyses CostModelPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  SmallVector<unsigned, 4> VFs(CostPrintVFs.begin(), CostPrintVFs.end());
  if (VFs.empty())
    VFs.assign({4, 8, 16});
  // Dereferencing the result needs a non-empty list, which the default above ensures.
  unsigned LargestVF = *std::max_element(VFs.begin(), VFs.end());
  const TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  OS << "Plan costs of function '" << F.getName() << "':\n";
  forEachLoweredPlan(
      F, FAM, OS, [&](const SimdLoopAnalyses &, Loop &L, VPlanNonMasked &Plan) {
        // One divergence analysis serves every factor, so it is built for the largest: 16 for 4,
        // 8, 16. It must be attached before `computeDA` runs.
        Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(std::max(LargestVF, 1u)));
        Plan.computeDA();
        // Done before pricing, so the scalar cost and the vector costs describe the same
        // predicated plan.
        if (CostPrintPredicated)
          VPlanPredicator(Plan).predicate();
        OS << "SIMD loop at '" << L.getHeader()->getName() << "':\n";
        printVPlanCosts(OS, Plan, VFs, TTI, TLI);
      });
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
