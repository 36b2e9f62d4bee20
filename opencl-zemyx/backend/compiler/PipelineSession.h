#pragma once

// What one kernel pipeline needs while it is built and run, set up alike by
// both optimisers (Optimizer::initSession).

#include "compiler/Optimizer.h"

#include <llvm/Analysis/CGSCCPassManager.h>
#include <llvm/Analysis/LoopAnalysisManager.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/StandardInstrumentations.h>

#include <memory>

namespace Zemyx::OpenCL::DeviceBackend {

struct Optimizer::PipelineSession {
  // In LLVM's order: each manager is destroyed before those its proxies
  // reach.
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  llvm::PassInstrumentationCallbacks PIC;
  std::unique_ptr<llvm::StandardInstrumentations> SI;
  std::unique_ptr<llvm::PassBuilder> PB;
  llvm::ModulePassManager MPM;
};

} // namespace Zemyx::OpenCL::DeviceBackend
