// The safety analysis (the pointer-type analysis included) on the generated
// whole programs of the pointer-type benchmark, about 25,000 and 50,000
// instructions. Goals: the larger at most 2.2 times the time of the smaller,
// and each at most 20% of LLVM's default<O2> on the same module
// (BM_DefaultO2OnGeneratedProgram in this binary, and
// BM_DefaultO2ForTierOnGeneratedProgram built for a tier's target machine);
// the pointer-type analysis alone is BM_PtrTypeAnalysisOnGeneratedProgram.
// And the stop at "no type metadata" on the twenty pipeline-corpus kernels
// as the front end makes them: goal, nothing measurable next to the kernel
// pipeline (bench/backend, BM_DefaultPipeline).

#include "DTransSafetyAnalyzer.h"
#include "DTransTypeManager.h"
#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"
#include "PointerProgramGenerator.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Target/TargetMachine.h>

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// The generator sizes of the pointer-type benchmark.
constexpr unsigned kSmall = 16000;
constexpr unsigned kLarge = 32000;

void BM_SafetyAnalysisOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  Module& module = *program.module;
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  for (auto _ : state) {
    DTransSafetyInfo result;
    result.analyzeModule(
        module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true,
        true, nullptr, nullptr);
    if (result.getStopReason() != DTransSafetyInfo::StopReason::Completed) {
      state.SkipWithError("the analysis stopped early");
      return;
    }
    benchmark::DoNotOptimize(result.typeInfos().size());
  }
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_SafetyAnalysisOnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

struct PlainCorpus {
  LLVMContext context;
  std::vector<std::unique_ptr<Module>> modules;
  std::string error;

  PlainCorpus()
  {
    std::unique_ptr<TargetMachine> machine = BenchSupport::HostTargetMachine(error);
    if (!machine)
      return;
    for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = BenchSupport::FrontEndModule(BenchSupport::PipelineCorpusKernel(index), context,
                                                 *machine, error);
      if (!module)
        return;
      modules.push_back(std::move(module));
    }
  }
};

void BM_SafetyAnalysisStopOnCorpusKernel(benchmark::State& state)
{
  static PlainCorpus corpus;
  if (corpus.modules.size() != BenchSupport::kPipelineCorpusKernels) {
    state.SkipWithError(corpus.error.c_str());
    return;
  }
  Module& module = *corpus.modules[state.range(0)];
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  for (auto _ : state) {
    DTransSafetyInfo result;
    result.analyzeModule(
        module, [&info](const Function&) -> const TargetLibraryInfo& { return info; }, true,
        true, nullptr, nullptr);
    if (result.getStopReason() != DTransSafetyInfo::StopReason::NoTypeMetadata) {
      state.SkipWithError("a kernel with type metadata");
      return;
    }
  }
}
BENCHMARK(BM_SafetyAnalysisStopOnCorpusKernel)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

} // namespace
