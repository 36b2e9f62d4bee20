#pragma once

#include <llvm/ADT/SmallVector.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace llvm {
class Error;
class MemoryBuffer;
class Module;
namespace orc {
class LLJIT;
}
} // namespace llvm

namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace Zemyx::OpenCL::DeviceBackend {

/// The built-in files of one processor tier, read into memory: the tier's
/// bitcode and the bitcode every tier shares.
class BuiltinLibrary {
public:
  explicit BuiltinLibrary(const Utils::CPUDetect* cpu) : m_pCPUId(cpu) {}
  virtual ~BuiltinLibrary();
  /// Reads the files; throws DeviceBackendExceptionBase.
  virtual void Load() = 0;

  const llvm::MemoryBuffer* GetTierImage() const { return m_pRtlBuffer.get(); }
  const llvm::MemoryBuffer* GetSharedImage() const { return m_pRtlBufferSvmlShared.get(); }

protected:
  const Utils::CPUDetect* m_pCPUId;
  std::unique_ptr<llvm::MemoryBuffer> m_pRtlBuffer;
  std::unique_ptr<llvm::MemoryBuffer> m_pRtlBufferSvmlShared;
};

/// The built-in files next to the library, for the processor's tier:
/// "vexabif<sfx>.rtl", "vexabifshared.rtl" (first in the parent directory)
/// and, when asked, the vector-math library "libocl_kvlm_<sfx>.so" (or
/// "__ocl_kvlm_<sfx>.so"), loaded for good with its symbols visible to the
/// process-wide lookup.
class CPUBuiltinLibrary : public BuiltinLibrary {
public:
  /// `directory` (with or without a trailing "/") replaces the library's own
  /// directory; empty means the library's directory.
  CPUBuiltinLibrary(const Utils::CPUDetect* cpu, bool loadVectorMath,
                    std::string directory = std::string());
  void Load() override;

private:
  bool m_bLoadVectorMath;
  std::string m_directory;
};

/// One thread's built-in modules, owned: the tier module, then the shared
/// module.
class BuiltinModules {
public:
  explicit BuiltinModules(llvm::SmallVector<std::unique_ptr<llvm::Module>, 2> modules);
  ~BuiltinModules();
  BuiltinModules(const BuiltinModules&) = delete;
  BuiltinModules& operator=(const BuiltinModules&) = delete;

  llvm::SmallVector<llvm::Module*, 2>& GetBuiltinModuleList() { return m_BuiltinLibs; }

private:
  llvm::SmallVector<llvm::Module*, 2> m_BuiltinLibs;
};

/// The process-wide owner of the loaded built-in libraries: one per calling
/// thread and processor tier, kept until Terminate.
class BuiltinModuleManager {
public:
  /// Creates the manager and adds the run-time built-ins to the process's
  /// symbol table.
  static void Init();
  static void Terminate();
  /// Null before Init and after Terminate.
  static BuiltinModuleManager* GetInstance();

  /// The calling thread's library for the processor's current tier, read on
  /// first request. A failed load leaves nothing behind and throws.
  class CPUBuiltinLibrary* GetOrLoadCPULibrary(const Utils::CPUDetect* cpu);
  /// Defines every run-time built-in in the JIT's main library, and the
  /// runner's group-memory lookup beside them.
  llvm::Error RegisterCPUBIFunctionsToLLJIT(llvm::orc::LLJIT* jit);

private:
  BuiltinModuleManager() = default;
  ~BuiltinModuleManager();

  std::mutex m_mutex;
  std::map<std::pair<std::thread::id, int>, std::unique_ptr<BuiltinLibrary>> m_BuiltinLibs;
  static BuiltinModuleManager* s_pInstance;
};

/// The built-in file suffix of the processor's tier: "a1" to "a5".
const char* GetBuiltinTierSuffix(const Utils::CPUDetect& cpu);

/// Loads the vector-math library of tier `suffix` from `directory`
/// ("libocl_kvlm_<sfx>.so", else "__ocl_kvlm_<sfx>.so") for good, its symbols
/// visible to the process-wide lookup; once per process and file. Throws
/// "Loading KVLM library failed - " and the loader's text.
void LoadVectorMathLibrary(const std::string& directory, const std::string& suffix);

/// The path of the vector-math library of tier `suffix` this process loaded
/// last; empty when it loaded none.
std::string LoadedVectorMathLibrary(const std::string& suffix);

/// The loader's handle of that library (for dlsym); null when this process
/// loaded none. It stays valid to the end of the process.
void* LoadedVectorMathHandle(const std::string& suffix);

} // namespace Zemyx::OpenCL::DeviceBackend
