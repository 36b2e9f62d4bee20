// The force-inline pass on the twenty pipeline-corpus kernels as the front
// end makes them, all twenty per iteration, against LLVM's default<O2> on
// copies of the same kernels (BM_DefaultO2OnCorpus). Goal: at most 1% of
// the optimiser's time. And the pass on the generated whole programs of the
// pointer-type benchmark, which carry complete type metadata, so that every
// step walks the module.

#include "AnalysisManagers.h"
#include "DTransForceInlineOP.h"
#include "DTransTypeManager.h"
#include "PageFaults.h"
#include "PipelineCorpusModules.h"
#include "PointerProgramGenerator.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

using BenchSupport::PipelineCorpusModules;

void BM_ForceInlineOnCorpus(benchmark::State& state)
{
  PipelineCorpusModules& corpus = PipelineCorpusModules::get();
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  TargetLibraryInfoImpl impl(corpus.modules.front()->getTargetTriple());
  TargetLibraryInfo info(impl);
  for (auto _ : state)
    for (const std::unique_ptr<Module>& module : corpus.modules)
      benchmark::DoNotOptimize(DTransForceInlineOPPass().runImpl(
          *module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }));
}
BENCHMARK(BM_ForceInlineOnCorpus)->Unit(benchmark::kMicrosecond);

void BM_DefaultO2OnCorpus(benchmark::State& state)
{
  PipelineCorpusModules& corpus = PipelineCorpusModules::get();
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<Module>> copies;
    for (const std::unique_ptr<Module>& module : corpus.modules)
      copies.push_back(CloneModule(*module));
    state.ResumeTiming();
    for (std::unique_ptr<Module>& copy : copies) {
      PassBuilder builder;
      ZemyxTest::AnalysisManagers managers(builder);
      ModulePassManager MPM = builder.buildPerModuleDefaultPipeline(OptimizationLevel::O2);
      MPM.run(*copy, managers.MAM);
    }
  }
}
BENCHMARK(BM_DefaultO2OnCorpus)->Unit(benchmark::kMillisecond);

void BM_ForceInlineOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  Module& module = *program.module;
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  const PageFaultCount faults;
  for (auto _ : state)
    if (!DTransForceInlineOPPass().runImpl(
            module, [&info](const Function&) -> const TargetLibraryInfo& { return info; })) {
      state.SkipWithError("the type metadata was not read");
      return;
    }
  faults.report(state);
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_ForceInlineOnGeneratedProgram)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
