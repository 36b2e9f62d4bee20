//===- BenchPredicator.cpp - Predication of long divergent chains ----------===//
//
// VPlanPredicator::predicate on lane loops of 100 and 1 000 sequential
// divergent diamonds, bare or each behind a uniform guard whose kept edge
// gives every join a blend block. Goal: the larger costs at most 15x the
// smaller.
//
//===----------------------------------------------------------------------===//

#include "DiamondChainIR.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanPredicator.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A lane loop of `Diamonds` diamonds, each on its own lane condition and,
/// when `Guarded`, skipped on the uniform %u.
std::string diamondChain(unsigned Diamonds, bool Guarded) {
  return vpo_test::diamondChainIR(Diamonds, /*OneCondition=*/false, Guarded);
}

struct SourceLoop {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  SourceLoop(unsigned Diamonds, bool Guarded) {
    SMDiagnostic Err;
    M = parseAssemblyString(diamondChain(Diamonds, Guarded), Err, Ctx);
    if (!M)
      return;
    DT = std::make_unique<DominatorTree>(*M->getFunction("f"));
    LI = std::make_unique<LoopInfo>(*DT);
  }
};

/// A freshly imported plan of the loop with its divergence.
struct ImportedPlan {
  VPExternalValues Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  explicit ImportedPlan(SourceLoop &S)
      : Externals(S.M.get()), Plan(std::make_unique<VPlanNonMasked>(Externals, Unlinked)) {
    Plan->setVPlanAssumptionCache(std::make_unique<VPlanAssumptionCache>(nullptr, nullptr));
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *S.LI->begin(), S.LI.get(),
                                                    nullptr, Plan->getVPlanAssumptionCache());
    Builder->buildCFG();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
    Plan->computeDA();
  }
  ~ImportedPlan() {
    Builder.reset();
    Plan.reset();
  }
};

void predicateChain(benchmark::State &State, bool Guarded) {
  SourceLoop Source(static_cast<unsigned>(State.range(0)), Guarded);
  if (!Source.M) {
    State.SkipWithError("fixture does not parse");
    return;
  }
  for (auto _ : State) {
    State.PauseTiming();
    auto Imported = std::make_unique<ImportedPlan>(Source);
    State.ResumeTiming();
    VPlanPredicator(*Imported->Plan).predicate();
    State.PauseTiming();
    Imported.reset();
    State.ResumeTiming();
  }
  State.counters["diamonds"] = static_cast<double>(State.range(0));
}

void BM_PredicateDiamondChain(benchmark::State &State) { predicateChain(State, false); }
void BM_PredicateGuardedDiamondChain(benchmark::State &State) { predicateChain(State, true); }
BENCHMARK(BM_PredicateDiamondChain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredicateGuardedDiamondChain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
