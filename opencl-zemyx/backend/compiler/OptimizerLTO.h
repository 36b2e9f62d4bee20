#pragma once

// The default kernel optimiser: LLVM's standard per-module pipeline (O1 to
// O3) or its O0 pipeline, with the kernel passes on four extension points of
// the pass builder.

#include "compiler/Optimizer.h"

#include <llvm/IR/PassManager.h>
#include <llvm/Passes/OptimizationLevel.h>

#include <memory>
#include <string>

namespace llvm {
class PassBuilder;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

class OptimizerLTO : public Optimizer {
public:
  OptimizerLTO(llvm::Module& M, llvm::SmallVectorImpl<llvm::Module*>& RtlModules,
               const zemyx::OptimizerConfig& Config);
  ~OptimizerLTO() override;

  void Optimize(llvm::raw_ostream& LogStream) override;

  /// The pipeline Optimize would run, as LLVM prints a pipeline
  /// ("-passes=" syntax); runs nothing.
  std::string describePipeline();

private:
  struct Session;

  /// Everything a run needs before it runs: the pipeline settings, the pass
  /// instrumentation, the analysis managers, the extension callbacks and the
  /// module pipeline of the chosen level.
  std::unique_ptr<Session> buildSession();

  void registerPipelineStartCallback(llvm::PassBuilder& PB);
  void registerOptimizerEarlyCallback(llvm::PassBuilder& PB);
  void registerVectorizerStartCallback(llvm::PassBuilder& PB);
  void registerOptimizerLastCallback(llvm::PassBuilder& PB);

  void addPipelineStartPasses(llvm::ModulePassManager& MPM, llvm::OptimizationLevel Level);
  void addOptimizerEarlyPasses(llvm::ModulePassManager& MPM, llvm::OptimizationLevel Level);
  void addVectorizerStartPasses(llvm::FunctionPassManager& FPM, llvm::OptimizationLevel Level);
  void addOptimizerLastPasses(llvm::ModulePassManager& MPM, llvm::OptimizationLevel Level);
  void addBarrierPasses(llvm::ModulePassManager& MPM, llvm::OptimizationLevel Level);

  /// No kernel is vectorised at `Level`.
  bool isVectorizationOff(llvm::OptimizationLevel Level) const;
  /// O0 without "sycl-enable-o0-vectorization".
  static bool isO0WithoutVectorization(llvm::OptimizationLevel Level);

  std::unique_ptr<llvm::TargetLibraryInfoImpl> m_TLII;
};

} // namespace Zemyx::OpenCL::DeviceBackend
