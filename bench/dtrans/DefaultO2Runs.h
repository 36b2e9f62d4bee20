// The reference the data-layout analyses' benchmarks are measured against.

#pragma once

#include "AnalysisManagers.h"

#include <benchmark/benchmark.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>

/// Times `default<O2>` on a fresh copy of `module` per iteration, for
/// `machine`'s target when one is given; the copy and the pipeline are made
/// outside the timed part.
inline void TimeDefaultO2(benchmark::State& state, const llvm::Module& module,
                          llvm::TargetMachine* machine = nullptr)
{
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(module);
    llvm::PassBuilder builder(machine);
    ZemyxTest::AnalysisManagers managers(builder);
    llvm::ModulePassManager MPM =
        builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2);
    state.ResumeTiming();
    MPM.run(*copy, managers.MAM);
  }
}
