#pragma once

#include "compiler/CompilerBuildOptions.h"
#include "config/ICompilerConfig.h"
#include "ICLDevBackendOptions.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace llvm {
class LLVMContext;
class MemoryBuffer;
class Module;
class TargetMachine;
class raw_ostream;
namespace orc {
class LLJIT;
}
} // namespace llvm

namespace zemyx {
struct OptimizerConfig;
}

namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace Zemyx::OpenCL::DeviceBackend {

class BuiltinLibrary;
class ObjectCodeCache;
class Optimizer;
class ProgramBuildResult;

/// Reads one environment variable: true and its text when it exists.
using EnvironmentReader = std::function<bool(std::string& value, const std::string& name)>;

/// The abstract kernel compiler: the process-wide LLVM command line, one
/// LLVMContext per calling thread, bitcode parsing, target machines and the
/// build of a module through the optimiser.
class Compiler {
public:
  /// Registers the X86 target; once, before any compiler exists.
  static void Init();
  /// Builds and parses the process-wide LLVM command line; only the first
  /// call does anything.
  static void InitGlobalState(const IGlobalCompilerConfig& config);
  /// The argument vector InitGlobalState parses, program name first.
  static std::vector<std::string>
  BuildGlobalCommandLine(const IGlobalCompilerConfig& config, const EnvironmentReader& getEnv);
  /// Parses `args` as LLVM's command line without ever ending the process:
  /// "-help..." and "--version" and the options this LLVM does not have are
  /// dropped with a line in `log`. On a parse error the result is false and
  /// `error` holds LLVM's message (options before the error may have taken
  /// effect).
  static bool ParseCommandLine(const std::vector<std::string>& args, llvm::raw_ostream& log,
                               std::string& error);
  /// Empty, or why the process-wide command line could not be parsed; every
  /// build then fails with it.
  static const std::string& GetCommandLineError();

  explicit Compiler(const ICompilerConfig& config);
  virtual ~Compiler();
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  virtual std::unique_ptr<llvm::orc::LLJIT>
  CreateLLJIT(llvm::Module* module, std::unique_ptr<llvm::TargetMachine> targetMachine,
              ObjectCodeCache* cache) = 0;
  /// The calling thread's built-in modules: the tier module, then the shared
  /// one.
  virtual llvm::SmallVector<llvm::Module*, 2>& GetBuiltinModuleList() = 0;
  virtual void SetBuiltinModules(const std::string& cpuName, const std::string& features) {}

  /// The calling thread's context, created on first use.
  llvm::LLVMContext* getLLVMContext();
  /// Gives the calling thread a fresh context; the old one stays valid until
  /// the compiler is destroyed.
  llvm::LLVMContext* resetLLVMContextForCurrentThread();

  /// Bitcode into a module of the calling thread's context.
  std::unique_ptr<llvm::Module> ParseModuleIR(llvm::MemoryBuffer* buffer);
  std::string GetBitcodeTargetTriple(const void* data, size_t size) const;
  static void materializeSpirTriple(llvm::Module* module);
  /// A new target machine for the module (the caller owns it): the module's
  /// triple, the processor of the current tier and the feature list.
  llvm::TargetMachine* GetTargetMachine(llvm::Module* module) const;

  /// Retargets the module to x86-64, optimises it and leaves the target
  /// machine used in `targetMachine`. Throws CompilerException.
  llvm::Module* BuildProgram(llvm::Module* module, const char* options,
                             ProgramBuildResult* result,
                             std::unique_ptr<llvm::TargetMachine>& targetMachine,
                             const std::string& hash);
  void validateVectorizerMode(llvm::raw_ostream& log) const;
  /// The optimiser of a build: the hand-assembled pipeline for pass-manager
  /// type 1, the default pipeline otherwise.
  static std::unique_ptr<Optimizer> CreateOptimizer(int passManagerType, llvm::Module& module,
                                                    llvm::SmallVectorImpl<llvm::Module*>& builtins,
                                                    const zemyx::OptimizerConfig& config);

  /// The library's tier image as a lazy module named "RTLibrary" (an empty
  /// module "dummy" when it is not bitcode), then the shared image as a lazy
  /// module with the first one's triple and layout.
  llvm::SmallVector<std::unique_ptr<llvm::Module>, 2> LoadBuiltinModules(BuiltinLibrary* library);

  const Utils::CPUDetect* GetCPUDetect() const { return m_pCPUDetect; }
  const llvm::SmallVector<std::string, 8>& GetTargetFeatures() const { return m_forcedCpuFeatures; }
  /// The options of the calling thread's last build (builds on several
  /// threads may share a compiler).
  CompilerBuildOptions GetBuildOptions() const;
  /// The LLVM processor the target machine is given for the current tier.
  std::string GetTargetCPUName() const;

protected:
  // Thread contexts, retired contexts and their lock come first: everything
  // made in a context must be destroyed before it, and members are destroyed
  // in reverse order.
  std::map<std::thread::id, std::unique_ptr<llvm::LLVMContext>> m_contexts;
  std::vector<std::unique_ptr<llvm::LLVMContext>> m_retiredContexts;
  std::recursive_mutex m_contextMutex;

  Utils::CPUDetect* m_pCPUDetect = nullptr;
  llvm::SmallVector<std::string, 8> m_forcedCpuFeatures;
  std::map<std::thread::id, CompilerBuildOptions> m_buildOptions;
  mutable std::mutex m_buildOptionsMutex;

  int m_transposeSize;
  int m_rtLoopUnrollFactor;
  bool m_dumpHeuristicIR;
  bool m_streamingAlways;
  int m_expensiveMemOpts;
  int m_passManagerType;
  int m_subGroupConstructionMode;


private:
  static bool s_globalStateInitialized;
};

} // namespace Zemyx::OpenCL::DeviceBackend
