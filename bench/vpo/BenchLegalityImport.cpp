//===- BenchLegalityImport.cpp - Legality and plain import of SIMD loops --===//
//
// A SIMD loop of 2 000 or 20 000 instructions (a chain of loads, adds and
// stores over one array, with one reduction clause variable, one private
// and one value used after the loop) goes through the legality check and
// the plain import into a fresh plan; the same loop blocks are cloned and
// remapped by LLVM's CloneBasicBlock. Goals: legality plus import of the
// 2 000-instruction loop at most 3x the cloning; the 20 000-instruction
// loop at most 12x the 2 000-instruction one. The legality check alone is
// timed as well.
//
//===----------------------------------------------------------------------===//

#include "SimdLoopFixture.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <benchmark/benchmark.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// The loop with one reduction, one private and one value used after it.
struct LoopSetup : BenchSupport::SimdLoopSetup {
  explicit LoopSetup(unsigned Size) : SimdLoopSetup({Size, 1, /*MoreEntities=*/false}) {}
};

void BM_LegalityAndPlainImport(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  DominatorTree &DT = S.FAM.getResult<DominatorTreeAnalysis>(*S.F);
  LoopInfo &LI = S.FAM.getResult<LoopAnalysis>(*S.F);
  ScalarEvolution &SE = S.FAM.getResult<ScalarEvolutionAnalysis>(*S.F);
  AssumptionCache &AC = S.FAM.getResult<AssumptionAnalysis>(*S.F);
  for (auto _ : State) {
    PredicatedScalarEvolution PSE(SE, *S.L);
    LegalityLLVM Legal(S.L, PSE, S.F, &S.Ctx);
    if (!Legal.canVectorize(DT, S.Region))
      State.SkipWithError("the benchmark loop is not legal");
    VPExternalValues Externals(S.M.get());
    VPUnlinkedInstructions Unlinked;
    {
      VPlanNonMasked Plan(Externals, Unlinked);
      VPlanAssumptionCache Assumptions(&AC, &DT);
      VPlanLoopCFGBuilder Builder(&Plan, S.L, &LI, nullptr, &Assumptions);
      Builder.buildCFG();
      benchmark::DoNotOptimize(Plan.size());
    }
  }
}
BENCHMARK(BM_LegalityAndPlainImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LegalityOnly(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  DominatorTree &DT = S.FAM.getResult<DominatorTreeAnalysis>(*S.F);
  ScalarEvolution &SE = S.FAM.getResult<ScalarEvolutionAnalysis>(*S.F);
  for (auto _ : State) {
    PredicatedScalarEvolution PSE(SE, *S.L);
    LegalityLLVM Legal(S.L, PSE, S.F, &S.Ctx);
    benchmark::DoNotOptimize(Legal.canVectorize(DT, S.Region));
  }
}
BENCHMARK(BM_LegalityOnly)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LLVMCloneLoopBlocks(benchmark::State &State) {
  LoopSetup S(static_cast<unsigned>(State.range(0)));
  for (auto _ : State) {
    ValueToValueMapTy VMap;
    SmallVector<BasicBlock *, 4> Clones;
    for (BasicBlock *BB : S.L->blocks()) {
      BasicBlock *Clone = CloneBasicBlock(BB, VMap, ".clone", S.F);
      VMap[BB] = Clone;
      Clones.push_back(Clone);
    }
    remapInstructionsInBlocks(Clones, VMap);
    for (BasicBlock *Clone : Clones)
      Clone->dropAllReferences();
    for (BasicBlock *Clone : Clones)
      Clone->eraseFromParent();
  }
}
BENCHMARK(BM_LLVMCloneLoopBlocks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
