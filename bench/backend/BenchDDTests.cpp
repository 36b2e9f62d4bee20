// The dependence tests of the loop optimiser: BM_FindDependencies asks
// DDTest::findDependencies about every pair of references with one symbase
// in each region of the loop-nest kernels (their IR at the loop optimiser's
// entry, bench/support/loopnests/loopnests.ll), as a graph build does;
// BM_FindDependenciesGeneratedNests does the same over the brute-force
// sweep's first 60 nests (bench/support/dd-generated-nests.ll, written by
// the dependence tests with ZEMYX_DD_WRITE_NESTS). Goal: a mean of at most
// 5 us per pair ("ns_per_pair") and no pair above 100 us ("max_pair_ns",
// the slowest pair's best of 20 runs).

#include "HLDDNode.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "BlobDDRef.h"
#include "analyses/KeltoOptLevel.h"
#include "dd/DDTests.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/PostDominators.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// The pairs to test in one region. It owns only the vector: HIR belongs to `frameworks` and AA to
// the function analysis manager, so both must outlive every query.
struct RegionPairs {
  HIRFramework* HIR;
  AAResults* AA;
  std::vector<std::pair<DDRef*, DDRef*>> Pairs;
};

// Collects the pairs of all regions up front, then queries them twice: in the benchmark's loop for
// the mean, and afterwards pair by pair for the slowest one. Building the HIR is in neither
// measurement.
void findDependenciesOver(benchmark::State& state, const char* path) {
  LLVMContext context;
  SMDiagnostic error;
  auto module = parseAssemblyFile(path, error, context);
  if (!module) {
    state.SkipWithError("cannot read the nests");
    return;
  }
  // The lookup by name gives null when no such option is registered. The cast is unchecked and
  // relies on the option being a cl::opt<bool>. The value is global to the process, so it stays
  // set for benchmarks that run later.
  auto* throttle =
      static_cast<cl::opt<bool>*>(cl::getRegisteredOptions().lookup("hir-cost-model-throttling"));
  if (throttle)
    throttle->setValue(false);
  PassBuilder pb;
  // The managers refer to one another through the proxies; this declaration order makes them be
  // destroyed in the reverse one, module manager first.
  LoopAnalysisManager lam;
  FunctionAnalysisManager fam;
  CGSCCAnalysisManager cgam;
  ModuleAnalysisManager mam;
  fam.registerPass([] { return KeltoOptLevelAnalysis(); });
  mam.registerPass([] { return KeltoOptLevelAnalysis(); });
  fam.registerPass([] { return HIRRegionIdentificationAnalysis(); });
  fam.registerPass([] { return HIRSCCFormationAnalysis(); });
  pb.registerModuleAnalyses(mam);
  pb.registerCGSCCAnalyses(cgam);
  pb.registerFunctionAnalyses(fam);
  pb.registerLoopAnalyses(lam);
  pb.crossRegisterProxies(lam, fam, cgam, mam);

  // Held by pointer so that growth of the vector does not move a framework that a RegionPairs
  // already points to.
  std::vector<std::unique_ptr<HIRFramework>> frameworks;
  std::vector<RegionPairs> regions;
  for (Function& f : *module) {
    if (f.isDeclaration())
      continue;
    FunctionPassManager fpm;
    fpm.addPass(LoopSimplifyPass());
    fpm.addPass(LCSSAPass());
    fpm.addPass(HIRSSADeconstructionPass());
    // The passes change the function and may invalidate cached analyses, so every result handed to
    // the framework is fetched after this run.
    fpm.run(f, fam);
    AAResults& aa = fam.getResult<AAManager>(f);
    frameworks.push_back(std::make_unique<HIRFramework>(
        f, fam.getResult<DominatorTreeAnalysis>(f), fam.getResult<PostDominatorTreeAnalysis>(f),
        fam.getResult<LoopAnalysis>(f), aa, fam.getResult<HIRRegionIdentificationAnalysis>(f),
        fam.getResult<HIRSCCFormationAnalysis>(f), HIRFrameworkAnalysisProvider()));
    for (HLRegion* reg : frameworks.back()->getRegions()) {
      std::vector<DDRef*> refs;
      HLNodeUtils::walkRange(reg, reg->getChildren().begin(), reg->getChildren().end(),
                             [&](HLNode* n) {
                               if (auto* d = dyn_cast<HLDDNode>(n))
                                 for (RegDDRef* r : d->ddrefs()) {
                                   if (!r)
                                     continue;
                                   // A reference that is neither a memory reference nor a self
                                   // blob is not listed itself, but its blob references still are.
                                   if (r->isMemRef() || r->isSelfBlob())
                                     refs.push_back(r);
                                   for (auto it = r->blob_begin(); it != r->blob_end(); ++it)
                                     refs.push_back(*it);
                                 }
                               return true;
                             });
      RegionPairs rp{frameworks.back().get(), &aa, {}};
      // Starting b at a pairs each reference with itself too, and keeps the earlier one in walk
      // order first. Three references of one symbase give 6 pairs: 00, 01, 02, 11, 12 and 22.
      // Symbases up to GenericRvalSymbase are left out, and two loads are paired like any others.
      for (size_t a = 0; a < refs.size(); ++a)
        for (size_t b = a; b < refs.size(); ++b)
          if (refs[a]->getSymbase() == refs[b]->getSymbase() &&
              refs[a]->getSymbase() > GenericRvalSymbase)
            rp.Pairs.push_back({refs[a], refs[b]});
      regions.push_back(std::move(rp));
    }
  }
  DirectionVector input;
  input.setAsInput(1, MaxLoopNestLevel);
  size_t pairs = 0;
  for (auto& r : regions)
    pairs += r.Pairs.size();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (auto& r : regions) {
      // One tester serves a whole region, and its construction is inside the timed loop, so the
      // mean per pair carries a share of it.
      DDTest test(*r.AA, *r.HIR->getHLNodeUtilsPtr(), false);
      for (auto& p : r.Pairs) {
        DirectionVectorInfo info;
        benchmark::DoNotOptimize(test.findDependencies(p.first, p.second, input, info));
      }
    }
  }
  double total_ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  double slowest = 0;
  // This pass runs after the benchmark's loop has ended, so it adds nothing to the reported time
  // or to total_ns.
  for (auto& r : regions) {
    DDTest test(*r.AA, *r.HIR->getHLNodeUtilsPtr(), false);
    for (auto& p : r.Pairs) {
      // The minimum drops runs disturbed by the host: 900, 7000 and 850 ns count as 850. The
      // maximum is then taken over these minima, and stays 0 when there are no pairs.
      double best = 1e18;
      for (int k = 0; k < 20; ++k) {
        // The result object is built before the clock starts, so here only the query is timed,
        // unlike in the mean.
        DirectionVectorInfo info;
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(test.findDependencies(p.first, p.second, input, info));
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
      }
      slowest = std::max(slowest, best);
    }
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  // Total time over all queries made: 4,000,000 ns for 10 iterations of 200 pairs gives 2000.
  // Without pairs the counter is 0, which avoids a division by zero.
  state.counters["ns_per_pair"] =
      pairs ? total_ns / (static_cast<double>(state.iterations()) * pairs) : 0;
  state.counters["max_pair_ns"] = slowest;
  // The frameworks hold references to results in `fam`, so they must go before it does. From here
  // the pointers in `regions` dangle, and nothing may follow them.
  frameworks.clear();
}

void BM_FindDependencies(benchmark::State& state) {
  findDependenciesOver(state, ZEMYX_LOOPNESTS_IR);
}
BENCHMARK(BM_FindDependencies)->Unit(benchmark::kMicrosecond);

void BM_FindDependenciesGeneratedNests(benchmark::State& state) {
  findDependenciesOver(state, ZEMYX_DD_GENERATED_NESTS_IR);
}
BENCHMARK(BM_FindDependenciesGeneratedNests)->Unit(benchmark::kMicrosecond);

} // namespace
