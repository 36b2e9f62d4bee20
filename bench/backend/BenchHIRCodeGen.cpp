// The loop optimiser's round trip IR -> HIR -> IR at O3. BM_LoopOptRoundTrip
// optimises the twenty pipeline-corpus kernels (first Arg 0) or the
// loop-nest kernels (bench/support/loopnests/loopnests.cl, first Arg 1) with
// the loop optimiser off (second Arg 0), with "loopopt-framework-only"
// (second Arg 1) and with it and "force-hir-cg", every region lowered back to
// IR (second Arg 2). Goals against off: at most 10% over it on the corpus,
// which forms no region, and at most 30% on the loop-nest kernels.

#include "PipelineCorpusModules.h"

#include "compiler/PipelinePassRegistry.h"

#include <benchmark/benchmark.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <vector>

namespace {

/// Sets "force-hir-cg" for the life of the object.
class ForcedCodeGen {
public:
  explicit ForcedCodeGen(bool value) {
    auto it = llvm::cl::getRegisteredOptions().find("force-hir-cg");
    if (it == llvm::cl::getRegisteredOptions().end())
      return;
    option = static_cast<llvm::cl::opt<bool>*>(it->second);
    saved = option->getValue();
    option->setValue(value);
  }
  ~ForcedCodeGen() {
    if (option)
      option->setValue(saved);
  }
  ForcedCodeGen(const ForcedCodeGen&) = delete;
  ForcedCodeGen& operator=(const ForcedCodeGen&) = delete;

private:
  llvm::cl::opt<bool>* option = nullptr;
  bool saved = false;
};

void BM_LoopOptRoundTrip(benchmark::State& state) {
  BenchSupport::LoopNestModules& set = BenchSupport::LoopNestModules::get();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  const bool loopNests = state.range(0) != 0;
  const int64_t mode = state.range(1);
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOptFrameworkOnly = mode != 0;
  ForcedCodeGen force(mode == 2);
  const llvm::PipelinePassRegistry& registry = llvm::PipelinePassRegistry::getDefault();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<llvm::Module>> copies;
    if (loopNests)
      copies.push_back(llvm::CloneModule(*set.loopNests));
    else
      for (const auto& module : set.corpus.modules)
        copies.push_back(llvm::CloneModule(*module));
    state.ResumeTiming();
    for (auto& copy : copies)
      BenchSupport::OptimiseO3(*copy, set.corpus.machine.get(), options, registry);
    state.PauseTiming();
    copies.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoopOptRoundTrip)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
