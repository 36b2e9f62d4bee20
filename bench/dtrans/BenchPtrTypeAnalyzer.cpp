// The pointer-type analysis on generated whole programs (the generator of
// the soundness test: structs with pointer and array fields, allocations,
// address computations of the three forms, phis, selects, direct and
// indirect calls) of about 25,000 and 50,000 instructions. Goals: the
// larger module at most 2.2 times the time of the smaller, and each at most
// 10% of what LLVM's default<O2> takes on the same module
// (BM_DefaultO2OnGeneratedProgram).

#include "AnalysisManagers.h"
#include "DTransTypeManager.h"
#include "PointerProgramGenerator.h"
#include "PtrTypeAnalyzer.h"
#include "TypeMetadataReader.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// Generator sizes that give about the instruction counts of the goals.
constexpr unsigned kSmall = 16000;
constexpr unsigned kLarge = 32000;

void BM_PtrTypeAnalysisOnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  Module& module = *program.module;
  TargetLibraryInfoImpl impl(module.getTargetTriple());
  TargetLibraryInfo info(impl);
  for (auto _ : state) {
    DTransTypeManager manager(context);
    TypeMetadataReader reader(manager);
    reader.initialize(module);
    PtrTypeAnalyzer analyzer(context, manager, reader, module.getDataLayout(),
                             [&info](const Function&) -> const TargetLibraryInfo& { return info; });
    analyzer.run(module);
    benchmark::DoNotOptimize(analyzer.getUnsupportedAddressSpaceSeen());
  }
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_PtrTypeAnalysisOnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_DefaultO2OnGeneratedProgram(benchmark::State& state)
{
  LLVMContext context;
  DTransTest::GeneratedProgram program =
      DTransTest::GeneratePointerProgram(context, 7, static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Module> copy = CloneModule(*program.module);
    PassBuilder builder;
    ZemyxTest::AnalysisManagers managers(builder);
    ModulePassManager MPM = builder.buildPerModuleDefaultPipeline(OptimizationLevel::O2);
    state.ResumeTiming();
    MPM.run(*copy, managers.MAM);
  }
  state.counters["instructions"] = program.instructions;
}
BENCHMARK(BM_DefaultO2OnGeneratedProgram)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace
