#pragma once

// The pipeline corpus (bench/support/PipelineCorpus.h) compiled by the front
// end for this host, once per process: one module per kernel, each with the
// host's triple and data layout, and a target machine for the host's
// processor.

#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"

#ifdef ZEMYX_LOOPNESTS_SOURCE
#include "IPORegistry.h"
#include "LoopOptRegistry.h"
#include "VPORegistry.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/Optimizer.h"
#include "compiler/PipelinePassRegistry.h"

#include <benchmark/benchmark.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Transforms/Utils/Cloning.h>
#endif

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Target/TargetMachine.h>

#include <memory>
#include <string>
#include <vector>

namespace BenchSupport {

struct PipelineCorpusModules {
  llvm::LLVMContext context;
  std::vector<std::unique_ptr<llvm::Module>> modules;
  std::unique_ptr<llvm::TargetMachine> machine;
  /// Why the corpus is incomplete; empty when every kernel compiled.
  std::string error;

  PipelineCorpusModules() {
    machine = HostTargetMachine(error);
    if (!machine)
      return;
    for (int index = 0; index < kPipelineCorpusKernels; ++index) {
      auto module = FrontEndModule(PipelineCorpusKernel(index), context, *machine, error);
      if (!module)
        return;
      modules.push_back(std::move(module));
    }
  }

  static PipelineCorpusModules& get() {
    static PipelineCorpusModules corpus;
    return corpus;
  }
};

#ifdef ZEMYX_LOOPNESTS_SOURCE
/// The loop-nest kernels (bench/support/loopnests) as one module, compiled
/// in the corpus's context for the same machine.
struct LoopNestModules {
  PipelineCorpusModules& corpus = PipelineCorpusModules::get();
  std::unique_ptr<llvm::Module> loopNests;
  std::string error;

  LoopNestModules() {
    error = corpus.error;
    if (!error.empty())
      return;
    auto source = llvm::MemoryBuffer::getFile(ZEMYX_LOOPNESTS_SOURCE);
    if (!source) {
      error = "cannot read the loop-nest kernels";
      return;
    }
    std::string text = "#define ALL\n";
    text += (*source)->getBuffer().str();
    loopNests = FrontEndModule(text, corpus.context, *corpus.machine, error);
  }

  static LoopNestModules& get() {
    static LoopNestModules modules;
    return modules;
  }
};

/// The default registry with nothing where SSA deconstruction goes.
inline const llvm::PipelinePassRegistry& WithoutSSADeconstruction() {
  static const llvm::PipelinePassRegistry registry = [] {
    llvm::PipelinePassRegistry r = llvm::PipelinePassRegistry::getDefault();
    r.registerFunctionPass("hir-ssa-deconstruction",
                           [](llvm::FunctionPassManager&, const llvm::PipelinePassArgs&) {});
    return r;
  }();
  return registry;
}

/// The kernels' O3 pipeline over one module, with the loop optimiser as
/// `options` asks and its passes from `registry`.
/// `callbacks`, when given, instrument every pass of the run.
inline void OptimiseO3(llvm::Module& module, llvm::TargetMachine* machine,
                       const llvm::PipelineOptions& options,
                       const llvm::PipelinePassRegistry& registry,
                       llvm::PassInstrumentationCallbacks* callbacks = nullptr) {
  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager cgscc;
  llvm::ModuleAnalysisManager modules;
  const llvm::PipelineTuningOptions tuning =
      Zemyx::OpenCL::DeviceBackend::Optimizer::kernelTuningOptions();
  llvm::PassBuilder builder(machine, tuning, std::nullopt, callbacks);
  llvm::registerIPOPasses(builder, machine);
  llvm::registerLoopOptPasses(builder, machine);
  llvm::registerVPOPasses(builder, machine);
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(cgscc);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  builder.crossRegisterProxies(loops, functions, cgscc, modules);
  llvm::ExtendedPassBuilder extended(builder, tuning, machine, options, registry, {}, true);
  extended.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O3, llvm::ThinOrFullLTOPhase::None)
      .run(module, modules);
}

/// Each iteration optimises fresh copies of the loop-nest module and of the
/// corpus's modules with OptimiseO3; the copies are made and freed outside
/// the timing.
inline void OptimiseLoopNestsAndCorpusO3(benchmark::State& state, const llvm::PipelineOptions& options,
                                         const llvm::PipelinePassRegistry& registry) {
  LoopNestModules& set = LoopNestModules::get();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<llvm::Module>> copies;
    copies.push_back(llvm::CloneModule(*set.loopNests));
    for (const auto& module : set.corpus.modules)
      copies.push_back(llvm::CloneModule(*module));
    state.ResumeTiming();
    for (auto& copy : copies)
      OptimiseO3(*copy, set.corpus.machine.get(), options, registry);
    state.PauseTiming();
    copies.clear();
    state.ResumeTiming();
  }
}
#endif

} // namespace BenchSupport
