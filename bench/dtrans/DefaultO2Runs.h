// The reference the data-layout analyses' benchmarks are measured against.

#pragma once

#include "AnalysisManagers.h"
#include "PageFaults.h"

#include <benchmark/benchmark.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>

/// Times `default<O2>` on a fresh copy of `module` per iteration, for
/// `machine`'s target when one is given; the copy and the pipeline are made
/// outside the timed part. The row's "page_faults" are those of the timed
/// part alone, per iteration.
inline void TimeDefaultO2(benchmark::State& state, const llvm::Module& module,
                          llvm::TargetMachine* machine = nullptr)
{
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(module);
    llvm::PassBuilder builder(machine);
    ZemyxTest::AnalysisManagers managers(builder);
    llvm::ModulePassManager MPM =
        builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2);
    state.ResumeTiming();
    const long before = MinorPageFaults();
    MPM.run(*copy, managers.MAM);
    faults += MinorPageFaults() - before;
  }
  state.counters["page_faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
