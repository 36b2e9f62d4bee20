#pragma once

// The pipeline corpus (bench/support/PipelineCorpus.h) compiled by the front
// end for this host, once per process: one module per kernel, each with the
// host's triple and data layout, and a target machine for the host's
// processor.

#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"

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
#endif

} // namespace BenchSupport
