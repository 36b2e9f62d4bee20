//===- BenchInitialPlan.cpp - The initial plan of a SIMD loop -------------===//
//
// A SIMD loop of about 2 000 instructions with 8 loop entities (the
// induction, a linear value, a clause reduction carried by a PHI, a
// recognised sum and four privates) becomes its initial plan through
// buildHierarchicalCFG; the same loop's plain import alone is the baseline.
// Goal: the initial plan at most 2x the plain import. A loop with 16 and
// one with 256 private clause variables, each stored to in the body, are
// built the same way; goal: 256 at most 20x the time of 16.
//
//===----------------------------------------------------------------------===//

#include "SimdLoopFixture.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// The loop with the eight entities, `Privates` of them private clause
/// variables, and its legality result.
struct LoopSetup : BenchSupport::SimdLoopSetup {
  std::unique_ptr<PredicatedScalarEvolution> PSE;
  std::unique_ptr<LegalityLLVM> Legal;

  LoopSetup(unsigned Size, unsigned Privates)
      : SimdLoopSetup({Size, Privates, /*MoreEntities=*/true}) {
    PSE = std::make_unique<PredicatedScalarEvolution>(*SE, *L);
    Legal = std::make_unique<LegalityLLVM>(L, *PSE, F, &Ctx);
    if (!Legal->canVectorize(*DT, Region))
      report_fatal_error("benchmark loop is not legal");
  }
};

void BM_PlainImport(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)), 4);
  for (auto _ : State) {
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    VPlanAssumptionCache Assumptions(S.AC, S.DT);
    VPlanLoopCFGBuilder Builder(&Plan, S.L, S.LI, nullptr, &Assumptions);
    Builder.buildCFG();
    benchmark::DoNotOptimize(Plan.size());
  }
}
BENCHMARK(BM_PlainImport)->Arg(2000)->Unit(benchmark::kMicrosecond);

void buildInitialPlans(benchmark::State &State, LoopSetup &S) {
  for (auto _ : State) {
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    VPlanHCFGBuilder Builder(S.L, S.LI, S.M->getDataLayout(), S.Region, &Plan, S.Legal.get(),
                             *S.AC, *S.DT, S.SE, nullptr);
    benchmark::DoNotOptimize(Builder.buildHierarchicalCFG());
  }
}

void BM_InitialPlan(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)), 4);
  buildInitialPlans(State, S);
}
BENCHMARK(BM_InitialPlan)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_InitialPlanPrivateClauses(benchmark::State &State) {
  LoopSetup S(0, static_cast<unsigned>(State.range(0)));
  buildInitialPlans(State, S);
}
BENCHMARK(BM_InitialPlanPrivateClauses)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
