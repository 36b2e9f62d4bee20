#pragma once

// What the back end's compiler, JIT and runner tests share: back-end start-up
// (once per process), a compiler configuration with settable fields, IR
// helpers and the fixtures folder.

#include "kernel_abi/KernelArgument.h"
#include "UniformKernelArgs.h"
#include "ICLDevBackendOptions.h"
#include "config/ICompilerConfig.h"

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PassManager.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class PassBuilder;
class TargetMachine;
}
namespace llvm::orc {
class LLJIT;
}
namespace Zemyx::OpenCL::DeviceBackend {
class Compiler;
class CPUCompiler;
}
namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}
namespace Zemyx::OpenCL::FECompilerAPI {
class IOCLFECompiler;
}

namespace BackendTest {

/// Initialises the back end through its entry point, once, and keeps it for
/// the process: the target, the command line (from this process's
/// environment), the factories and the built-in module manager.
void StartBackend();

/// A device's options: answers the ids it was given, the default otherwise.
/// The expensive memory optimisations start from CL_CONFIG_CPU_EXPENSIVE_MEM_OPT
/// and the pass-manager type from CL_CONFIG_LTO_PM ("ocl": 1) when they are
/// set, as the CPU device's do, so that whole tables can run with them in an
/// entry of their own.
struct TestOptions : Zemyx::OpenCL::DeviceBackend::ICLDevBackendOptions {
  TestOptions();
  std::map<int, bool> bools;
  std::map<int, int> ints;
  std::map<int, std::string> strings;

  bool GetBooleanValue(int id, bool value) const override {
    auto it = bools.find(id);
    return it == bools.end() ? value : it->second;
  }
  int GetIntValue(int id, int value) const override {
    auto it = ints.find(id);
    return it == ints.end() ? value : it->second;
  }
  const char* GetStringValue(int id, const char* value) const override {
    auto it = strings.find(id);
    return it == strings.end() ? value : it->second.c_str();
  }
  bool GetValue(int, void*, size_t*) const override { return false; }
};

/// A compiler configuration whose every answer a test can set.
struct TestCompilerConfig : Zemyx::OpenCL::DeviceBackend::ICompilerConfig {
  std::string cpuArch = "auto";
  std::string cpuFeatures;
  int transposeSize = -1;
  int passManagerType = 0;
  bool loadBuiltins = true;
  std::string dumpPrefix;

  std::string GetCpuArch() const override { return cpuArch; }
  std::string GetCpuFeatures() const override { return cpuFeatures; }
  size_t GetDeviceMaxWGSize() const override { return 8192; }
  int GetTransposeSize() const override { return transposeSize; }
  int GetRTLoopUnrollFactor() const override { return 1; }
  bool GetUseTesko() const override { return false; }
  bool GetSerializeWorkGroups() const override { return false; }
  bool GetLoadBuiltins() const override { return loadBuiltins; }
  bool GetDumpHeuristicIRFlag() const override { return false; }
  const std::string& GetDumpFilenamePrefix() const override { return dumpPrefix; }
  bool GetStreamingAlways() const override { return false; }
  int GetExpensiveMemOpts() const override { return 0; }
  int GetPassManagerType() const override { return passManagerType; }
  int GetSubGroupConstructionMode() const override { return 0; }
};

/// How a build failed: the exception's text and code, and the build log.
struct BuildFailure {
  std::string what;
  cl_dev_err_code code = CL_DEV_SUCCESS;
  std::string log;
  bool failed = false;
};
/// Builds `module` with `compiler` and returns how it failed (`failed` false
/// when it built). `machine` receives the target machine of the build.
BuildFailure BuildExpectingFailure(Zemyx::OpenCL::DeviceBackend::Compiler& compiler,
                                   llvm::Module& module,
                                   std::unique_ptr<llvm::TargetMachine>* machine = nullptr);

/// The address `name` resolves to where `jit` links a module's objects: its
/// main library, then the libraries of that library's link order (the
/// process's symbols among them); null when it resolves nowhere.
void* LinkedAddress(llvm::orc::LLJIT& jit, const std::string& name);

/// A spir64 module built by `compiler` and JIT-compiled; null on failure.
/// `calls`, when given, receives the names of the functions the built module
/// declares.
std::unique_ptr<llvm::orc::LLJIT> BuildAndJit(Zemyx::OpenCL::DeviceBackend::CPUCompiler& compiler,
                                              const std::string& ir,
                                              std::vector<std::string>* calls = nullptr);

/// Runs a built kernel's runner entry as one work-item of a one-item range;
/// its explicit arguments are the global pointers `pointers`, in order.
/// True when the group ran.
bool RunOneWorkItem(void* entry, const std::vector<const void*>& pointers);

/// A spir64 kernel k(a, b) that multiplies sixteen floats as one 512-bit
/// vector, with the front end's "min-legal-vector-width" of 0: code
/// generation keeps the vector whole only where 512-bit vectors are
/// preferred.
extern const char* const kWideVectorKernel;

/// A module for `triple` with one empty kernel k(global pointer) whose
/// "sycl-optlevel" is `optLevel`, then `sourceMetadata` (the module's
/// metadata, numbered !0: the OpenCL version or the SPIR-V source) and, with
/// `debug`, a full-debug OpenCL compile unit (!1 to !3).
std::string OneKernelModule(const std::string& triple, int optLevel,
                            const std::string& sourceMetadata, bool debug);

/// A processor description with every feature, retargeted to `tier` with
/// the features the tier adds, then `features` ("+name", "-name"); the
/// process-wide one is untouched.
std::unique_ptr<Zemyx::OpenCL::Utils::CPUDetect>
ProcessorAtTier(int tier, const std::vector<std::string>& features = {});

/// The front end of the process (OpenCL C with fp64, int64, generic
/// addresses, program-scope globals and device-scope atomics).
Zemyx::OpenCL::FECompilerAPI::IOCLFECompiler& FrontEnd();
/// The kernels' source compiled by the front end with `options`: bitcode,
/// empty (and a test failure) when it does not compile.
std::string CompileKernels(const std::string& source, const std::string& options);

/// A context with the compiler's diagnostic handler (LLVM's own ends the
/// process on an error).
std::unique_ptr<llvm::LLVMContext> NewContext();

/// `text` (LLVM assembly) as a module of `context`; fails the test on a
/// parse error.
std::unique_ptr<llvm::Module> ParseIR(const std::string& text, llvm::LLVMContext& context);
/// The fixture file's text.
std::string ReadFixture(const std::string& name);
/// The module as bitcode bytes.
std::string WriteBitcode(const llvm::Module& module);
/// `text` compiled to bitcode in a context of its own.
std::string BitcodeOf(const std::string& text);
/// Runs `passes` over `module` with the builder's standard module, call
/// graph, function and loop analyses registered.
void RunModulePasses(llvm::PassBuilder& builder, llvm::ModulePassManager& passes,
                     llvm::Module& module);

/// Sets environment variables for one scope and restores them afterwards.
class ScopedEnv {
public:
  ScopedEnv& Set(const char* name, const char* value);
  ~ScopedEnv();

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

/// A fresh directory, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return m_path; }
  /// Writes `bytes` to the file `name` in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

private:
  std::string m_path;
};

/// The folder the built-in library files are built into.
std::string BuiltinLibraryDir();
/// The whole file.
std::string ReadFile(const std::string& path);

/// Loads the framework tests' plug-in "A" into every plug-in manager that
/// meets its first event while this object lives ("OCLBACKEND_PLUGINS"); the
/// plug-in appends a line per event to a log of its own.
class PluginLog {
public:
  PluginLog();
  ~PluginLog();
  PluginLog(const PluginLog&) = delete;
  PluginLog& operator=(const PluginLog&) = delete;

  /// Stops loading the plug-in and reads what it recorded.
  void Stop();
  const std::vector<std::string>& Lines() const { return m_lines; }
  /// Recorded lines that begin with `prefix` and end with `suffix`.
  long Count(const std::string& prefix, const std::string& suffix = std::string()) const;

private:
  std::string m_path;
  std::vector<std::string> m_lines;
  bool m_stopped = false;
};

} // namespace BackendTest

namespace Zemyx::OpenCL::DeviceBackend {
class Kernel;
class KernelProperties;
} // namespace Zemyx::OpenCL::DeviceBackend

namespace BackendTest {

/// A kernel over the compiled entry `entry` (scalar only), with the
/// explicit arguments given and `properties` (owned; defaults when null).
std::unique_ptr<Zemyx::OpenCL::DeviceBackend::Kernel>
MakeKernelOver(const char* name, const void* entry, std::vector<llvm::KernelArgument> arguments,
               Zemyx::OpenCL::DeviceBackend::KernelProperties* properties = nullptr);

/// The kernels of fixtures/runner_kernels.ll, JIT-compiled once per process.
void* RunnerEntry(const char* name);

/// A kernel over the fixture entry `name` (and, when given, a vector entry of
/// `vectorWidth`), with the explicit arguments given and `properties` (owned;
/// defaults when null).
std::unique_ptr<Zemyx::OpenCL::DeviceBackend::Kernel>
MakeRunnerKernel(const char* name, std::vector<llvm::KernelArgument> arguments,
                 Zemyx::OpenCL::DeviceBackend::KernelProperties* properties = nullptr,
                 const void* vectorEntry = nullptr, unsigned vectorWidth = 1);

class ArgumentBuffer;

/// The kernel `name` of `program` when it takes `argumentCount` explicit
/// arguments; otherwise null, with `error` saying why.
const Zemyx::OpenCL::DeviceBackend::Kernel*
FindKernel(const Zemyx::OpenCL::DeviceBackend::ICLDevBackendProgram_* program, const char* name,
           size_t argumentCount, std::string& error);

/// Runs every group of the prepared ND-range on a TBB arena of `workers`,
/// each worker setting and restoring its floating-point state; returns each
/// group's result in linear order. `asChunk` hands each group the record
/// its worker filled, as the device does for the groups of a chunk; without
/// it each group runs alone.
std::vector<cl_dev_err_code> RunAllGroups(const Zemyx::OpenCL::DeviceBackend::Kernel& kernel,
                                          const ArgumentBuffer& buffer, int workers,
                                          bool asChunk = false);

/// An argument buffer of a kernel: its explicit arguments and the uniform
/// record, aligned to 64 and zeroed.
class ArgumentBuffer {
public:
  explicit ArgumentBuffer(const Zemyx::OpenCL::DeviceBackend::Kernel& kernel);
  ~ArgumentBuffer();
  void* Data() const { return m_data; }
  /// Stores `value` at `offset` of the explicit arguments.
  template <class T> void Set(size_t offset, const T& value) {
    std::memcpy(static_cast<char*>(m_data) + offset, &value, sizeof(T));
  }
  /// Stores `arguments` as the kernel's explicit arguments in order, the
  /// 4-byte ones as their low bits.
  void SetInOrder(const Zemyx::OpenCL::DeviceBackend::Kernel& kernel,
                  std::initializer_list<uint64_t> arguments);
  Zemyx::OpenCL::DeviceBackend::UniformKernelArgs& Uniform() const;
  /// What the device fills before preparing: dimensions, sizes, both local
  /// rows (row 1 the last group's sizes) and its concurrency.
  void SetRange(std::vector<size_t> global, std::vector<size_t> local, size_t threads = 1);

private:
  void* m_data;
  size_t m_explicitSize;
};

} // namespace BackendTest
