//===- BenchCostModel.cpp - Plan costs at every vector factor -------------===//
//
// A SIMD loop of about 1 000 instructions: the planner's cost model is
// built and asked for the plan's cost at VF 2, 4, 8, 16 and 32 on the
// x86-64-v3 tier (each model reruns the per-VF analyses, the scalar/vector
// analysis only in its VF-dependent part, as in the planner); the baseline is
// the loop's initial plan with its divergence, the planner's front half.
// Goal: the costs at most 3x the baseline.
// The heuristics' share, BM_CostModelHeuristics/<lists>: the same plan
// costs with no heuristic (0), the default planner's lists (1: SLP,
// spill/fill, unroll) and the advanced planner's (2: also strided groups,
// division, gathers, psadbw). Goal: 1 and 2 at most 1.2x 0.
//
//===----------------------------------------------------------------------===//

#include "SimdLoopFixture.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

struct CostSetup : BenchSupport::SimdLoopSetup {
  std::unique_ptr<PredicatedScalarEvolution> PSE;
  std::unique_ptr<LegalityLLVM> Legal;
  std::unique_ptr<TargetMachine> TM;
  std::unique_ptr<TargetTransformInfo> TTI;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;

  explicit CostSetup(unsigned Size) : SimdLoopSetup({Size, 1, /*MoreEntities=*/true}) {
    PSE = std::make_unique<PredicatedScalarEvolution>(*SE, *L);
    Legal = std::make_unique<LegalityLLVM>(L, *PSE, F, &Ctx);
    if (!Legal->canVectorize(*DT, Region))
      report_fatal_error("benchmark loop is not legal");
    InitializeAllTargets();
    InitializeAllTargetMCs();
    Triple T("x86_64-unknown-linux-gnu");
    std::string Error;
    const Target *X86 = TargetRegistry::lookupTarget(T, Error);
    if (!X86)
      report_fatal_error("no x86 target");
    TM.reset(X86->createTargetMachine(T, "x86-64-v3", "", TargetOptions(), std::nullopt));
    F->addFnAttr("target-cpu", "x86-64-v3");
    TTI = std::make_unique<TargetTransformInfo>(TM->getTargetTransformInfo(*F));
    TLII = std::make_unique<TargetLibraryInfoImpl>(T);
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
  }

  /// The initial plan with its divergence computed.
  bool build(VPlanNonMasked &Plan) {
    VPlanHCFGBuilder Builder(L, LI, M->getDataLayout(), Region, &Plan, Legal.get(), *AC, *DT, SE,
                             nullptr);
    if (!Builder.buildHierarchicalCFG())
      return false;
    Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(32));
    Plan.computeDA();
    return true;
  }
};

void BM_FrontHalfInitialPlan(benchmark::State &State) {
  CostSetup S(static_cast<unsigned>(State.range(0)));
  for (auto _ : State) {
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    benchmark::DoNotOptimize(S.build(Plan));
  }
}
BENCHMARK(BM_FrontHalfInitialPlan)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CostModelVF2To32(benchmark::State &State) {
  CostSetup S(static_cast<unsigned>(State.range(0)));
  VPExternalValues Externals(S.M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  if (!S.build(Plan)) {
    State.SkipWithError("no initial plan");
    return;
  }
  size_t Instructions = 0;
  for (VPBasicBlock &BB : Plan)
    Instructions += BB.size();
  float LastLoopCost = 0;
  for (auto _ : State) {
    // As the planner prices a plan: unchanged across the factors.
    VPlanUnchangedScope Unchanged(Plan);
    for (unsigned VF : {2u, 4u, 8u, 16u, 32u}) {
      auto CM = createCostModel(0, &Plan, VF, 1, S.TTI.get(), S.TLI.get(),
                                &S.M->getDataLayout(), nullptr, VPInstructionCost(1));
      VPlanCostModelInterface::PlanCost C = CM->getCost(false, nullptr, nullptr);
      LastLoopCost = C.first.getFloatValue();
      benchmark::DoNotOptimize(LastLoopCost);
    }
  }
  State.counters["insts"] = static_cast<double>(Instructions);
  State.counters["loop cost VF32"] = LastLoopCost;
}
BENCHMARK(BM_CostModelVF2To32)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CostModelHeuristics(benchmark::State &State) {
  CostSetup S(1000);
  VPExternalValues Externals(S.M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  if (!S.build(Plan)) {
    State.SkipWithError("no initial plan");
    return;
  }
  const int64_t Lists = State.range(0);
  for (auto _ : State) {
    VPlanUnchangedScope Unchanged(Plan);
    for (unsigned VF : {2u, 4u, 8u, 16u, 32u}) {
      std::unique_ptr<VPlanCostModelInterface> CM;
      if (Lists == 0)
        CM = std::make_unique<VPlanCostModelNoHeuristics>(&Plan, VF, 1, S.TTI.get(), S.TLI.get(),
                                                          &S.M->getDataLayout(), nullptr,
                                                          VPInstructionCost(1));
      else
        CM = createCostModel(Lists == 2 ? 2 : 0, &Plan, VF, 1, S.TTI.get(), S.TLI.get(),
                             &S.M->getDataLayout(), nullptr, VPInstructionCost(1));
      VPlanCostModelInterface::PlanCost C = CM->getCost(false, nullptr, nullptr);
      benchmark::DoNotOptimize(C);
    }
  }
}
BENCHMARK(BM_CostModelHeuristics)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

/// The part of the above that the per-VF analyses take: call decisions and
/// the scalar/vector analysis at each factor.
void BM_PerVFAnalysesVF2To32(benchmark::State &State) {
  CostSetup S(static_cast<unsigned>(State.range(0)));
  VPExternalValues Externals(S.M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  if (!S.build(Plan)) {
    State.SkipWithError("no initial plan");
    return;
  }
  for (auto _ : State)
    for (unsigned VF : {2u, 4u, 8u, 16u, 32u}) {
      CallVecDecisions(Plan).runForVF(VF, S.TLI.get(), S.TTI.get());
      Plan.runSVA(VF);
      benchmark::DoNotOptimize(Plan.getVPlanSVA());
    }
}
BENCHMARK(BM_PerVFAnalysesVF2To32)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
