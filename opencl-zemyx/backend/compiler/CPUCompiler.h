#pragma once

#include "CPUDetect.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/Compiler.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace llvm {
class JITEventListener;
}

namespace Zemyx::OpenCL::DeviceBackend {

class BuiltinModules;

/// The kernel compiler for x86-64: processor-tier selection, per-thread
/// built-in modules and one ORC JIT per program.
class CPUCompiler : public Compiler {
public:
  /// Selects the configured processor (retargeting the process-wide
  /// processor description unless it is "auto") and, when the configuration
  /// asks for it, loads the tier's built-in library for the calling thread.
  explicit CPUCompiler(const ICompilerConfig& config);
  ~CPUCompiler() override;

  /// The tier named `cpuName`: the current one for "auto", else the one of
  /// that exact name. Throws "Unsupported CPU Architecture".
  static Utils::ECPU GetOrDetectCpuId(const std::string& cpuName);

  /// Resolves the processor and appends its features (and the comma-separated
  /// `cpuFeatures`) to the target feature list, which is never cleared.
  void SelectCpu(const std::string& cpuName, const std::string& cpuFeatures);

  /// The calling thread's built-in modules, loaded on first use or when
  /// `forceReload` is set.
  BuiltinModules* GetOrLoadBuiltinModules(bool forceReload);

  llvm::SmallVector<llvm::Module*, 2>& GetBuiltinModuleList() override;
  /// Retargets to `cpuName` and reloads the calling thread's built-ins.
  void SetBuiltinModules(const std::string& cpuName, const std::string& cpuFeatures) override;

  /// One JIT for one program: it compiles with `targetMachine` (a default one
  /// for the module's triple when null) through `cache`, places each object's
  /// sections within reach of each other, registers objects with debuggers,
  /// resolves the process's symbols and binds the run-time built-ins.
  std::unique_ptr<llvm::orc::LLJIT> CreateLLJIT(llvm::Module* module,
                                                std::unique_ptr<llvm::TargetMachine> targetMachine,
                                                ObjectCodeCache* cache) override;
  /// The module compiled to an object, without a JIT.
  std::unique_ptr<llvm::MemoryBuffer> SimpleCompile(llvm::Module* module, ObjectCodeCache* cache);

  /// What our code-generation passes know of this compiler's builds: the
  /// command line's settings and the tier whose vector-math library the
  /// code calls. The JIT's code generator runs under them. Global FMA is
  /// off for a `module` with a fast division unless it came from OpenCL C++.
  llvm::ZemyxCodeGenOptions GetCodeGenOptions(llvm::Module* module = nullptr) const;

private:
  // Guards the per-thread modules and the library loads started here; taken
  // before the base's context lock, never after.
  std::recursive_mutex m_builtinModuleMutex;
  std::map<std::thread::id, std::unique_ptr<BuiltinModules>> m_builtinModules;
};

/// The process's GDB JIT registration listener.
llvm::JITEventListener* getGDBRegistrationListenerInstance();

} // namespace Zemyx::OpenCL::DeviceBackend
