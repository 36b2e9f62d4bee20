#pragma once

// The hand-assembled kernel optimiser (pass-manager type 1): the pass builder
// serves only the analyses; every pass of the build is listed here, in one
// module pass manager, at a level fixed when the optimiser is created.

#include "compiler/Optimizer.h"

#include <llvm/IR/PassManager.h>
#include <llvm/Passes/OptimizationLevel.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

/// The command-line switches the hand-assembled pipeline reads, taken once
/// per optimiser so that the pipeline is a function of its inputs.
struct OCLPipelineSwitches {
  /// "sycl-enable-o0-vectorization".
  bool EnableO0Vectorization = false;
  /// "sycl-enable-subgroup-emulation".
  bool EnableSubGroupEmulation = true;
  /// "disable-ocl-vplan-cost-model".
  bool DisableVPlanCostModel = false;
  /// The vectoriser mode the pipeline is built for: -1 lets the vectoriser
  /// choose the width, 1 builds the scalar road, another size forces it.
  /// The optimiser made from a configuration takes the configuration's.
  int32_t TransposeSize = 1;

  /// The current option values.
  static OCLPipelineSwitches fromCommandLine();
};

class OptimizerOCL : public Optimizer {
public:
  OptimizerOCL(llvm::Module& M, llvm::SmallVectorImpl<llvm::Module*>& RtlModules,
               const zemyx::OptimizerConfig& Config);
  /// As above with the switches given instead of read from the command line.
  OptimizerOCL(llvm::Module& M, llvm::SmallVectorImpl<llvm::Module*>& RtlModules,
               const zemyx::OptimizerConfig& Config, const OCLPipelineSwitches& Switches);
  ~OptimizerOCL() override;

  void Optimize(llvm::raw_ostream& LogStream) override;

  /// The pipeline Optimize runs, as LLVM prints a pipeline ("-passes="
  /// syntax); runs nothing.
  std::string describePipeline();

  /// The level of every pass, decided from the module as it was handed over.
  llvm::OptimizationLevel getLevel() const { return m_Level; }

  /// The passes that bring the incoming module into the kernel passes' form.
  void materializerPM(llvm::ModulePassManager& MPM) const;
  /// From the per-kernel attributes to the recursion check.
  void populatePassesPreFailCheck(llvm::ModulePassManager& MPM) const;
  /// From kernel analysis to the kernels' final form.
  void populatePassesPostFailCheck(llvm::ModulePassManager& MPM) const;
  /// LLVM's scalar, interprocedural and loop passes; none at O0.
  void createStandardLLVMPasses(llvm::ModulePassManager& MPM) const;
  /// Makes work-group and sub-group synchronisation executable.
  void addBarrierPasses(llvm::ModulePassManager& MPM) const;

private:
  /// Settings, instrumentation, analyses and the whole pipeline.
  std::unique_ptr<PipelineSession> buildSession();

  bool isO0() const { return m_Level == llvm::OptimizationLevel::O0; }
  /// The vectoriser path of the post-check passes is not taken.
  bool skipsVectorizer() const;

  llvm::OptimizationLevel m_Level = llvm::OptimizationLevel::O2;
  std::unique_ptr<llvm::TargetLibraryInfoImpl> m_TLII;
  OCLPipelineSwitches m_Switches;
};

} // namespace Zemyx::OpenCL::DeviceBackend
