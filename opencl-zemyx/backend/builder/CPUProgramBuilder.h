#pragma once

#include "builder/ProgramBuilder.h"
#include "plugin_manager.h"

#include <memory>
#include <string>

namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace Zemyx::OpenCL::DeviceBackend {

class CPUCompiler;
class Kernel;

/// The program builder of the CPU device: global variables and constructors
/// after optimisation, the assembly dump, one ORC JIT per program, one kernel
/// per listed kernel function with its scalar and vector entries, and the
/// cached executable.
class CPUProgramBuilder : public ProgramBuilder {
public:
  /// Creates the CPU compiler from the configuration.
  CPUProgramBuilder(IAbstractBackendFactory* factory, std::unique_ptr<ICompilerConfig> config,
                    std::string libraryDirectory = std::string(),
                    BuildRoad road = BuildRoad::Worker);
  ~CPUProgramBuilder() override;

  Compiler* GetCompiler() override;
  const Compiler* GetCompiler() const override;

  /// A kernel named `name` with the argument records of `function`'s
  /// "kernel_arg_properties" list; it takes ownership of `properties`.
  Kernel* CreateKernel(llvm::Function* function, const std::string& name,
                       KernelProperties* properties, bool) const;

protected:
  void PostOptimizationProcessing(Program* program) const override;
  void JitProcessing(Program* program, const ICLDevBackendOptions* options,
                     std::unique_ptr<llvm::TargetMachine> targetMachine, ObjectCodeCache* cache,
                     ProgramBuildResult& result) override;
  std::unique_ptr<KernelSet> CreateKernels(Program* program, const char* buildOptions,
                                           ProgramBuildResult& result) const override;
  bool ReloadProgramFromCachedExecutable(Program* program) override;
  void AnnounceWorkerKernels(Program* program) const override;
  void BuildProgramCachedExecutable(ObjectCodeCache* cache, Program* program) const override;

private:
  /// Writes the module's assembly to the next ".s" dump file.
  void DumpAssembly(Program* program) const;

  std::unique_ptr<CPUCompiler> m_pCompiler;
  /// Told about every kernel created.
  mutable PluginManager m_pluginManager;
};

/// The processor tier a cached executable records for code built for `cpu`
/// (1 to 10), from its features and, for 10, its name.
unsigned GetCachedExecutableTier(const Utils::CPUDetect& cpu);

/// Whether the cached executable in `data` can be reloaded and run here:
/// x86-64, a ".ocl.ver" version from 10 to 22, a tier from 1 to 10 whose
/// features the selected processor has. Reads only the header and ".ocl.ver".
bool IsRunnableCachedExecutable(const void* data, size_t size, const Utils::CPUDetect& cpu);

/// The built-in file suffix ("a1" to "a5") of the code of a tier.
const char* GetTierSuffix(unsigned tier);

} // namespace Zemyx::OpenCL::DeviceBackend
