#pragma once

#include "BasicCLConfigWrapper.h"
#include "ICLDevBackendOptions.h"
#include "IsolatedWorker.h"
#include "config/ICompilerConfig.h"
#include "program/RuntimeServiceImpl.h"

#include <memory>
#include <string>
#include <string_view>

namespace llvm {
class Function;
class Module;
class TargetMachine;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

class Compiler;
class CompilerBuildOptions;
class IAbstractBackendFactory;
class KernelJITProperties;
class KernelProperties;
class KernelSet;
class ObjectCodeCache;
class Program;
class ProgramBuildResult;

/// Where a build from bitcode runs.
enum class BuildRoad {
  /// In the builder's bounded worker process, which answers the cached
  /// executable this process then loads: what an application's program
  /// does to the optimiser and the code generator stays there.
  Worker,
  /// In the calling thread, unbounded: for tests that look at the optimised
  /// module.
  InProcess,
};

/// The build road of one program: from bitcode (or a cached executable) to a
/// program with JIT-compiled kernels, a build log and a cached executable.
/// The processor-specific steps are the virtual operations. One build at a
/// time per builder.
class ProgramBuilder {
public:
  /// Takes the configuration. The dump prefix is the configuration's; when
  /// it is empty or names a directory (ends in "/"), the executable's file
  /// name ("Program" when unknown) is appended. `libraryDirectory` holds the
  /// library-kernel files; empty means the library's own directory.
  ProgramBuilder(IAbstractBackendFactory* factory, std::unique_ptr<ICompilerConfig> config,
                 std::string libraryDirectory = std::string(), BuildRoad road = BuildRoad::Worker);
  virtual ~ProgramBuilder();
  ProgramBuilder(const ProgramBuilder&) = delete;
  ProgramBuilder& operator=(const ProgramBuilder&) = delete;

  virtual Compiler* GetCompiler() = 0;
  virtual const Compiler* GetCompiler() const = 0;

  /// Reloads a cached executable, or parses, optimises, JIT-compiles, creates
  /// the kernels and writes the cached executable. A failing step appends its
  /// text and a line feed to the log and is rethrown as
  /// DeviceBackendExceptionBase with its code; an LLVM fatal error fails the
  /// build with 0x80000000 and the process goes on. On the worker road the
  /// worker does all but the reload, under the limits of "CL_CONFIG_BUILD_*"
  /// (a limit it meets fails the build, naming it), and the program reloads
  /// the cached executable it answered. The program's build log is set on
  /// every way out.
  cl_dev_err_code BuildProgram(Program* program, const ICLDevBackendOptions* options,
                               const char* buildOptions);
  /// Parses the program's IR container into its module; a parse failure is
  /// rethrown with code 0x80000000.
  void ParseProgram(Program* program);
  /// Applies the run-time configuration to every kernel, then finalises the
  /// program.
  cl_dev_err_code FinalizeProgram(Program* program);
  /// Builds the library-kernels program from "vexakernlib.rtl" and the tier's
  /// "vexakernlib<sfx>.o"; `names` receives its kernel names joined by ";".
  void BuildLibraryProgram(Program* program, std::string& names);

  /// prefix + "_" + counter + "_" + hash + extension (which has its dot).
  std::string generateDumpFilename(const std::string& hash, unsigned counter,
                                   const std::string& extension) const;
  /// New JIT properties (caller owns them) of the given vector width.
  KernelJITProperties* CreateKernelJITProperties(unsigned vectorSize) const;
  std::unique_ptr<KernelProperties> CreateKernelProperties(const Program* program,
                                                           llvm::Function* function,
                                                           const CompilerBuildOptions& options,
                                                           const ProgramBuildResult& result) const;
  const ICompilerConfig& GetConfig() const { return *m_pConfig; }
  const std::string& GetDumpFilenamePrefix() const { return m_dumpFilenamePrefix; }

protected:
  virtual void PostOptimizationProcessing(Program* program) const = 0;
  virtual void JitProcessing(Program* program, const ICLDevBackendOptions* options,
                             std::unique_ptr<llvm::TargetMachine> targetMachine,
                             ObjectCodeCache* cache, ProgramBuildResult& result) = 0;
  virtual std::unique_ptr<KernelSet> CreateKernels(Program* program, const char* buildOptions,
                                                   ProgramBuildResult& result) const = 0;
  virtual bool ReloadProgramFromCachedExecutable(Program* program) = 0;
  /// Tells the plug-ins of the kernels of a program whose build the worker
  /// made, as CreateKernels tells them on the in-process road.
  virtual void AnnounceWorkerKernels(Program* program) const = 0;
  virtual void BuildProgramCachedExecutable(ObjectCodeCache* cache, Program* program) const = 0;

  IAbstractBackendFactory* m_pBackendFactory;
  std::unique_ptr<ICompilerConfig> m_pConfig;
  std::string m_dumpFilenamePrefix;
  std::string m_libraryDirectory;

private:
  /// Builds from the program's IR when no cached executable was reloaded:
  /// the module (or its replacement from a file) is optimised and compiled,
  /// given its built-in modules and run-time service, JIT-compiled through a
  /// fresh object cache, its kernels made, and the cached executable kept.
  void BuildFromIR(Program* program, const ICLDevBackendOptions* options,
                   const char* buildOptions, ProgramBuildResult& result);
  /// The worker road of BuildProgram.
  cl_dev_err_code BuildInWorker(Program* program, const char* buildOptions);
  /// The worker's side: builds the bitcode of a request BuildInWorker made
  /// into a cached executable; the answer holds it and the build's
  /// optimisation report text.
  uint32_t ServeBuild(std::string_view request, std::string& answer, std::string& log);

  BuildRoad m_road;
  Utils::BasicCLConfigWrapper m_limitsConfig;
  Utils::IsolatedWorker m_buildWorker;
};

/// The module to build on: the program's, or (when
/// "CL_CONFIG_REPLACE_IR_BEFORE_OPTIMIZER" or "..._AFTER_OPTIMIZER" lists a
/// file for this build of the process) the file's, parsed into a fresh
/// context of the calling thread and given to the program.
llvm::Module* replaceModule(Compiler* compiler, Program* program, ProgramBuildResult& result,
                            bool beforeOptimizer);

/// Gives every kernel of the set, in index order, a reference to `service`.
void UpdateKernelsWithRuntimeService(const zemyx::RefCountThreadSafe<RuntimeServiceImpl>& service,
                                     KernelSet* kernels);

/// Process-wide counters of the dump files; each call takes the next number
/// (the first is 0).
unsigned getReplaceIRBeforeOptimizerFileId();
unsigned getReplaceIRAfterOptimizerFileId();
unsigned getAssemblyDumpFileId();

} // namespace Zemyx::OpenCL::DeviceBackend
