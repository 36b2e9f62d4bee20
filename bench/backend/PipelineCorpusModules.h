#pragma once

// The pipeline corpus (bench/support/PipelineCorpus.h) compiled by the front
// end for this host, once per process: one module per kernel, each with the
// host's triple and data layout, and a target machine for the host's
// processor.

#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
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

} // namespace BenchSupport
