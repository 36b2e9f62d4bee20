#pragma once

// Stands in for the kernel optimisation pipelines until they exist: the same
// configuration record, the same choice between the two optimisers and the
// same Optimize/error-flag protocol, over a plain LLVM pipeline. Built-in
// functions are imported from the thread's lazily loaded built-in modules.

#include "compiler/Optimizer.h"

#include <llvm/ADT/SmallVector.h>

#include <atomic>
#include <string>

namespace llvm {
class Module;
class TargetMachine;
class raw_ostream;
} // namespace llvm

namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace zemyx {

/// The optimiser's settings, and the ones only the compiler fills so far.
struct OptimizerConfigStandIn : OptimizerConfig {
  llvm::SmallVector<std::string, 1> ListA;
  llvm::SmallVector<std::string, 1> ListB;
  std::string Text;
  bool DumpHeuristicIR = false;
};

} // namespace zemyx

namespace Zemyx::OpenCL::DeviceBackend {

/// Both optimisers: import the built-ins the module calls, give them the
/// processor tier's names and conventions, then run LLVM's O2 pipeline (O0
/// when optimisation is disabled). Each Optimize counts one run of its kind.
class OptimizerStandIn {
public:
  enum Kind { OCL, LTO, KindCount };

  OptimizerStandIn(llvm::Module& module, llvm::SmallVectorImpl<llvm::Module*>& builtinModules,
                   const zemyx::OptimizerConfigStandIn& config);
  virtual ~OptimizerStandIn();

  /// Registers the options the pipelines read, so that the back end's command
  /// line can set them. Parses nothing.
  static void initOptimizerOptions();

  /// Runs the pipeline; diagnostics go to `log`. An error diagnostic during
  /// the run sets the error flag.
  virtual void Optimize(llvm::raw_ostream& log);
  bool hasError() const { return m_error; }

  virtual Kind GetKind() const = 0;
  /// Optimize runs of a kind in this process.
  static unsigned GetRunCount(Kind kind);

protected:
  llvm::Module& m_module;
  llvm::SmallVectorImpl<llvm::Module*>& m_builtinModules;
  const zemyx::OptimizerConfigStandIn& m_config;
  bool m_error = false;
  static std::atomic<unsigned> s_runCount[KindCount];
};

/// Pass-manager type 1.
class OptimizerOCLStandIn : public OptimizerStandIn {
public:
  using OptimizerStandIn::OptimizerStandIn;
  Kind GetKind() const override { return OCL; }
};

/// Every other pass-manager type.
class OptimizerLTOStandIn : public OptimizerStandIn {
public:
  using OptimizerStandIn::OptimizerStandIn;
  Kind GetKind() const override { return LTO; }
};

/// The vector-variant instruction-set class of a processor: the value of
/// "sycl-vector-variant-isa-encoding-override" once that option was given,
/// else 6 with avx512f, 5 with avx2, 4 with avx, 3 otherwise.
struct VectorizerUtilsStandIn {
  static unsigned getCPUIdISA(const Utils::CPUDetect* cpu);
};

} // namespace Zemyx::OpenCL::DeviceBackend
