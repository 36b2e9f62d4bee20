/*
 * Finds and loads what a processor tier needs: a vector-math shared library opened through the
 * loader, and two bitcode files kept as memory buffers. The processor model picks a suffix, the
 * suffix picks the file names, and a manager keeps the resulting library for each thread and
 * processor model. Init has to come before GetInstance is of use, and Terminate frees the manager
 * with its buffers. The vector-math tables stand apart from the manager, are shared by the whole
 * process under one mutex, and outlive Terminate.
 */
#include "compiler/BuiltinLibrary.h"

#include "CPUDetect.h"
#include "ConfigFile.h"
#include "GroupExit.h"
#include "cpu_builtin_functions.h"
#include "exceptions/Exceptions.h"

#include <llvm/ExecutionEngine/Orc/AbsoluteSymbols.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <pthread.h>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;
using Utils::CPUDetect;

namespace {

/// Vector-math libraries this process has loaded for good, by path (their
/// loader handles), and the path of each tier's. The tables are never
/// destroyed: builds other threads run while the process exits read them
/// after the exit destructors ran.
std::mutex g_vectorMathMutex;
// An entry exists only after a successful dlopen, so finding a path here means that its handle is
// usable.
std::map<std::string, void*>& g_loadedVectorMath = *new std::map<std::string, void*>;
// Maps a tier suffix to a key of the table above; a later load for the same suffix replaces the
// path.
std::map<std::string, std::string>& g_vectorMathOfTier = *new std::map<std::string, std::string>;

// A build worker is forked from whichever thread asks for a build, and its
// JIT reads the map above. A fork made while another thread held the lock
// would leave it held for good in the child, whose only thread would then
// wait for it without end: a fork waits until no thread holds it.
[[maybe_unused]] const int g_vectorMathForkGuard =
    pthread_atfork([] { g_vectorMathMutex.lock(); }, [] { g_vectorMathMutex.unlock(); },
                   [] { g_vectorMathMutex.unlock(); });

std::string join(const std::string& directory, const std::string& name) {
  llvm::SmallString<256> path(directory);
  llvm::sys::path::append(path, name);
  return std::string(path.str());
}

// Returns null for any read failure, which lets Load try a second place before it throws.
std::unique_ptr<llvm::MemoryBuffer> readFile(const std::string& path) {
  auto buffer = llvm::MemoryBuffer::getFile(path, /*IsText=*/false,
                                            /*RequiresNullTerminator=*/true);
  if (!buffer)
    return nullptr;
  return std::move(*buffer);
}

} // namespace

// The suffix comes from two choices, a column from the processor model and a table from the
// operating system's width. CPU_TARVO2 with AVX gives column 1, so "a2" on a 64-bit system and
// "b2" otherwise; CPU_TARVO5 gives column 3, so "a4" or "b4". The strings are literals, so the
// pointer stays valid.
const char* GetBuiltinTierSuffix(const CPUDetect& cpu) {
  static const char* const suffixes64[] = {"a1", "a2", "a3", "a4", "a5"};
  static const char* const suffixes32[] = {"b1", "b2", "b3", "b4", "b5"};
  int column;
  // Each case must set a column from 0 to 4, as both tables have five entries. A model not listed
  // gets the lowest tier.
  switch (cpu.GetCPU()) {
  case Utils::CPU_TARVO2:
    column = cpu.IsFeatureSupported(Utils::CFS_AVX) ? 1 : 0;
    break;
  case Utils::CPU_TARVO3:
    column = 2;
    break;
  case Utils::CPU_TARVO4:
  case Utils::CPU_TARVO5:
  case Utils::CPU_TARVO6:
  case Utils::CPU_TARVO7:
    column = 3;
    break;
  case Utils::CPU_TARVO8:
  case Utils::CPU_TARVO9:
  case Utils::CPU_TARVO10:
    column = 4;
    break;
  default:
    column = 0;
    break;
  }
  return cpu.Is64BitOS() ? suffixes64[column] : suffixes32[column];
}

void LoadVectorMathLibrary(const std::string& directory, const std::string& suffix) {
  std::string path = join(directory, "libocl_kvlm_" + suffix + ".so");
  if (!llvm::sys::fs::exists(path)) {
    // The second name is taken only if that file exists. With neither present, path keeps the
    // first name and dlopen reports the failure.
    std::string fallback = join(directory, "__ocl_kvlm_" + suffix + ".so");
    if (llvm::sys::fs::exists(fallback))
      path = fallback;
  }
  // Held across the check, the dlopen and the insertion, so two threads asking for the same file
  // cannot both open it.
  std::lock_guard<std::mutex> lock(g_vectorMathMutex);
  if (!g_loadedVectorMath.count(path)) {
    // Opened by the loader itself, never to be closed: LLVM's table of
    // permanent libraries closes what it holds when the exit destructors
    // run, under the kernels and builds other threads still run.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    if (!library) {
      // dlerror may return null, in which case the path stands in for the message. The throw comes
      // before either table changes, so a later call tries again.
      const char* error = dlerror();
      throw DeviceBackendExceptionBase(std::string("Loading KVLM library failed - ") +
                                       (error ? error : path.c_str()));
    }
    g_loadedVectorMath.emplace(path, library);
  }
  // Recorded even when the file was already open, since another directory's library may have been
  // the last one noted for this suffix.
  g_vectorMathOfTier[suffix] = path;
}

std::string LoadedVectorMathLibrary(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(g_vectorMathMutex);
  auto found = g_vectorMathOfTier.find(suffix);
  return found == g_vectorMathOfTier.end() ? std::string() : found->second;
}

// Goes from suffix to path to handle under one lock, so both tables are read in the same state.
void* LoadedVectorMathHandle(const std::string& suffix) {
  std::lock_guard<std::mutex> lock(g_vectorMathMutex);
  auto found = g_vectorMathOfTier.find(suffix);
  if (found == g_vectorMathOfTier.end())
    return nullptr;
  auto library = g_loadedVectorMath.find(found->second);
  return library == g_loadedVectorMath.end() ? nullptr : library->second;
}

// Defined here, where MemoryBuffer is a complete type; the header only declares it, and the
// unique_ptr members need the full type to delete it.
BuiltinLibrary::~BuiltinLibrary() = default;

CPUBuiltinLibrary::CPUBuiltinLibrary(const CPUDetect* cpu, bool loadVectorMath,
                                     std::string directory)
    : BuiltinLibrary(cpu), m_bLoadVectorMath(loadVectorMath), m_directory(std::move(directory)) {}

// The steps run in order and each may throw. If only the shared file is missing, the tier buffer
// is already set when the exception leaves, so a library whose Load threw should be dropped, as
// GetOrLoadCPULibrary does.
void CPUBuiltinLibrary::Load() {
  const std::string suffix = GetBuiltinTierSuffix(*m_pCPUId);
  const std::string tierFile = "vexabif" + suffix + ".rtl";
  const std::string directory =
      m_directory.empty() ? getModuleDirOrOverrideFromEnvOrFallback(tierFile, "", "")
                          : m_directory;

  if (m_bLoadVectorMath)
    LoadVectorMathLibrary(directory, suffix);

  std::unique_ptr<llvm::MemoryBuffer> tier = readFile(join(directory, tierFile));
  if (!tier)
    throw DeviceBackendExceptionBase("Failed to load the builtins rtl library");
  m_pRtlBuffer = std::move(tier);

  // For a directory "lib/x" this tries "lib/x/../vexabifshared.rtl" first, then
  // "lib/x/vexabifshared.rtl".
  std::unique_ptr<llvm::MemoryBuffer> shared =
      readFile(join(join(directory, ".."), "vexabifshared.rtl"));
  if (!shared)
    shared = readFile(join(directory, "vexabifshared.rtl"));
  if (!shared)
    throw DeviceBackendExceptionBase("Failed to load the shared builtins rtl library");
  m_pRtlBufferSvmlShared = std::move(shared);
}

// Ownership passes from the unique_ptrs to raw pointers in the same order, and the destructor
// becomes responsible for them.
BuiltinModules::BuiltinModules(llvm::SmallVector<std::unique_ptr<llvm::Module>, 2> modules) {
  for (std::unique_ptr<llvm::Module>& module : modules)
    m_BuiltinLibs.push_back(module.release());
}

// Deletes whatever the list holds at this point. GetBuiltinModuleList hands out the list itself,
// so code that takes a module out of it takes over its deletion too. The modules' LLVMContext must
// still exist here.
BuiltinModules::~BuiltinModules() {
  for (llvm::Module* module : m_BuiltinLibs)
    delete module;
}

BuiltinModuleManager* BuiltinModuleManager::s_pInstance = nullptr;

// A second call does nothing while an instance exists. No lock is taken, so callers must not run
// this alongside Terminate or GetInstance.
void BuiltinModuleManager::Init() {
  if (s_pInstance)
    return;
  s_pInstance = new BuiltinModuleManager();
  // An llvm::Error has to be consumed before it is destroyed; a registration failure is dropped
  // here and does not reach the caller.
  llvm::consumeError(RegisterCPUBIFunctions(nullptr));
}

// Pointers returned by GetOrLoadCPULibrary dangle after this. Clearing the pointer lets Init build
// a new manager.
void BuiltinModuleManager::Terminate() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

BuiltinModuleManager* BuiltinModuleManager::GetInstance() { return s_pInstance; }

BuiltinModuleManager::~BuiltinModuleManager() = default;

// The map keeps ownership and the caller gets a plain pointer. The lock is held through Load, so a
// first request makes other threads wait while files are read.
CPUBuiltinLibrary* BuiltinModuleManager::GetOrLoadCPULibrary(const CPUDetect* cpu) {
  const std::pair<std::thread::id, int> key(std::this_thread::get_id(), cpu->GetCPU());
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_BuiltinLibs.find(key);
  // The cast holds because this method is the only one that fills the map, and it stores only
  // CPUBuiltinLibrary objects.
  if (found != m_BuiltinLibs.end())
    return static_cast<CPUBuiltinLibrary*>(found->second.get());
  auto library = std::make_unique<CPUBuiltinLibrary>(cpu, /*loadVectorMath=*/true);
  library->Load();
  CPUBuiltinLibrary* result = library.get();
  m_BuiltinLibs.emplace(key, std::move(library));
  return result;
}

llvm::Error BuiltinModuleManager::RegisterCPUBIFunctionsToLLJIT(llvm::orc::LLJIT* jit) {
  if (llvm::Error error = RegisterCPUBIFunctions(jit))
    return error;
  llvm::orc::SymbolMap ranges;
  // The name is mangled by the JIT's own rules so that compiled code referring to it finds this
  // entry, which is bound to the address of the object in this process.
  ranges[jit->mangleAndIntern("__zemyx_address_space_ranges")] = llvm::orc::ExecutorSymbolDef(
      llvm::orc::ExecutorAddr::fromPtr(&__zemyx_address_space_ranges), llvm::JITSymbolFlags());
  // define returns an error if the library already has this name, so a given JIT should be
  // registered once.
  return jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(ranges)));
}

} // namespace Zemyx::OpenCL::DeviceBackend
