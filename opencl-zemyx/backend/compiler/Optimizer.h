#pragma once

// What both kernel optimisers share: the per-build configuration, the base
// that records the module, its built-in libraries and the target, the options
// both pipelines read, the built-in tables served to the kernel passes, and
// the diagnostic handler that writes every diagnostic of a build to its log.

#include "Utils/BuiltinVectInfo.h"

#include <llvm/ADT/ArrayRef.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/IR/DiagnosticHandler.h>
#include <llvm/IR/PassManager.h>
#include <llvm/IR/VFABIDemangler.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace llvm {
class Function;
class Module;
class PipelinePassRegistry;
class PipelineTuningOptions;
class TargetLibraryInfoImpl;
class TargetMachine;
class raw_ostream;
} // namespace llvm

namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace zemyx {

/// One build's optimiser settings; the caller keeps it alive until the
/// optimiser is destroyed.
struct OptimizerConfig {
  const Zemyx::OpenCL::Utils::CPUDetect* m_CPU = nullptr;
  /// The vectoriser mode: -1, 0, 1, 4, 8, 16, 32 or 64; 1 turns kernel
  /// vectorisation off.
  int32_t m_TransposeSize = -1;
  llvm::TargetMachine* m_TargetMachine = nullptr;
  bool m_Profiling = false;
  bool m_DisableOpt = false;
  bool m_RelaxedMath = false;
  /// "-cl-denorms-are-zero": the kernels run with denormals flushed, and
  /// float fma results that flushing loses are mended after each fma.
  bool m_DenormalsZero = false;
  bool m_Coverage = false;
  int32_t m_RTLoopUnrollFactor = 1;
  bool m_StreamingAlways = false;
  int32_t m_ExpensiveMemOpts = 0;
  int32_t m_SubGroupConstructionMode = 0;
  /// The passes the pipelines take by name; null for the registry of the
  /// kernel pipelines (PipelinePassRegistry::getDefault). Benchmarks and
  /// tests compare a registry of stand-ins against it.
  const llvm::PipelinePassRegistry* m_PassRegistry = nullptr;
  /// The target settings the passes read (TargetSettingsAnalysis): calls
  /// into the compiler support library may be introduced; bit L of the
  /// levels enables advanced-optimisation level L (0 to 4); the system's
  /// math library may be used; advanced optimisation is on.
  bool m_LibVHQAllowed = false;
  uint32_t m_AdvancedOptLevels = 0;
  bool m_ZemyxLibMAllowed = false;
  bool m_AdvancedOptim = false;

  /// Bit 0 of the expensive-memory-optimisation setting: the pipelines add
  /// the kernel alias analysis.
  bool EnableOCLAA() const { return (m_ExpensiveMemOpts & 1) != 0; }
};

} // namespace zemyx

namespace Zemyx::OpenCL::DeviceBackend {

class Optimizer;

/// Writes every diagnostic of the module's context to the build log as
/// "<severity>: <text>\n" and fails the build on every error-severity one.
class OCLDiagnosticHandler : public llvm::DiagnosticHandler {
public:
  OCLDiagnosticHandler(llvm::raw_ostream& log, Optimizer& owner) : m_log(log), m_owner(owner) {}
  bool handleDiagnostics(const llvm::DiagnosticInfo& info) override;

private:
  llvm::raw_ostream& m_log;
  Optimizer& m_owner;
};

/// A row of the built-in vector-variant table: scalar name, call kind ("" or
/// "kernel-call-once"), variant descriptor; the form the kernel passes take.
using VectorVariantRow = llvm::CompilationUtils::VectorVariantRow;

/// What one build tells the kernel vectoriser: whether to run on OpenCL C++
/// modules and at O0, and how to mark a function it fails on. Each Optimize
/// makes its own, so builds on several threads never see one another's.
struct VectorizerSettings {
  bool RunForSycl = false;
  bool RunForO0 = false;
  /// Marks `F` with "vector-variant-failure": "Bailout" for kind 0, else
  /// "Fatal".
  std::function<void(llvm::Function& F, unsigned Kind)> VecErrorHandler;
};

/// The base of both optimisers. One per build: constructed, Optimize once,
/// destroyed; the failure flag only goes from false to true.
class Optimizer {
public:
  Optimizer(const Optimizer&) = delete;
  Optimizer& operator=(const Optimizer&) = delete;
  virtual ~Optimizer();

  /// Builds and runs the pipeline over the module; every diagnostic goes to
  /// `LogStream`, the build log.
  virtual void Optimize(llvm::raw_ostream& LogStream) = 0;

  /// Set by an error diagnostic during Optimize: the build fails.
  bool hasFatalError() const { return m_HasFatalError; }

  /// Registers the options of the pipelines; the back end calls it before it
  /// parses its command line.
  static void initOptimizerOptions();
  /// "debug-pass-manager": 0 off, 1 normal, 2 quiet, 3 verbose.
  static unsigned getDebugPM();
  static bool getDisableVPlanCM();
  static bool getVerifyEachPass();

  /// The built-in vector-variant rows, sorted by scalar name then descriptor.
  static llvm::ArrayRef<VectorVariantRow> getVectInfos();
  /// (alias, canonical name) pairs of built-in names.
  static llvm::ArrayRef<std::pair<const char*, const char*>> getBuiltinAliases();
  /// The masked vector built-ins; one set for the process.
  static const llvm::StringSet<>* getVPlanMaskedFuncs();

  /// The vector-variant instruction-set class of `cpu`: the value of
  /// "sycl-vector-variant-isa-encoding-override" once that option was given,
  /// else AVX512 with avx512f, AVX2 with avx2, AVX with avx, SSE otherwise.
  static llvm::VFISAKind getCPUIdISA(const Utils::CPUDetect* cpu);

  /// The pass builder's tuning options of every build: LLVM's loop and SLP
  /// vectorisers off (kernels have their own), unrolling and the call-graph
  /// profile on, no function merging.
  static llvm::PipelineTuningOptions kernelTuningOptions();

  /// The vectoriser settings of the last Optimize or describePipeline.
  const VectorizerSettings& getVectorizerSettings() const { return m_VecSettings; }

protected:
  /// The analysis managers, instrumentation, pass builder and module pipeline
  /// of one build (compiler/PipelineSession.h); it lives while the pipeline
  /// is built and run.
  struct PipelineSession;

  Optimizer(llvm::Module& M, llvm::SmallVectorImpl<llvm::Module*>& RtlModules,
            const zemyx::OptimizerConfig& Config);

  /// Installs the build-log handler on the module's context until
  /// restoreDiagnosticHandler (or destruction) puts the previous one back.
  void setDiagnosticHandler(llvm::raw_ostream& LogStream);
  void restoreDiagnosticHandler();

  /// The vectoriser settings of one build.
  VectorizerSettings createVectorizerSettings(bool RunForO0) const;

  /// Readies `S` for its pipeline, which stays empty: the instrumentation of
  /// "debug-pass-manager" and "verify-each-pass", a pass builder with
  /// kernelTuningOptions(), the alias analyses (with the kernel one when the
  /// configuration asks), the library analysis over `TLII` (made here for
  /// the module's triple, without printf; the optimiser keeps it until it is
  /// destroyed), the kernel, directive-model and scalar pass names, and every
  /// analysis registered and cross-registered.
  void initSession(PipelineSession& S, std::unique_ptr<llvm::TargetLibraryInfoImpl>& TLII);
  /// Runs the pipeline of `S` over the module with the build log installed;
  /// `Warnings` go to the log first.
  void runSession(PipelineSession& S, llvm::raw_ostream& LogStream,
                  llvm::ArrayRef<std::string> Warnings = {});
  /// The pipeline of `S` as LLVM prints a pipeline ("-passes=" syntax).
  static std::string describeSession(PipelineSession& S);
  /// The configuration's pass registry, or the default one.
  const llvm::PipelinePassRegistry& passRegistry() const;
  /// The vector road's module passes before "vplan-vec", the same in both
  /// pipelines: the widths, the vector variants and the kernels' vector
  /// clones whose lane loops the vectoriser takes.
  void addVectorCloningPasses(llvm::ModulePassManager& MPM) const;

  llvm::Module& m_M;
  llvm::SmallVector<llvm::Module*, 2> m_RtlModules;
  llvm::VFISAKind m_ISA;
  const zemyx::OptimizerConfig& m_Config;
  /// The built-in library suffix of the target ("a1" … "b5").
  llvm::StringRef m_CPUPrefix;
  bool m_HasOcl20 = false;
  bool m_IsSYCL = false;
  /// Implicit arguments and local ids live in thread-local globals (a
  /// program with debug information that makes no call through a pointer
  /// and hands out none).
  bool m_ThreadLocalValues = false;
  bool m_HasFatalError = false;
  VectorizerSettings m_VecSettings;

private:
  friend class OCLDiagnosticHandler;
  std::unique_ptr<llvm::DiagnosticHandler> m_SavedHandler;
  bool m_HandlerInstalled = false;
};

} // namespace Zemyx::OpenCL::DeviceBackend
