#include "program/CPUProgram.h"

#include "ConfigFile.h"
#include "GroupExit.h"
#include "RuntimeBuiltins.h"
#include "exceptions/Exceptions.h"
#include "jit/ObjectCodeCache.h"
#include "kernel/Kernel.h"
#include "program/CPUBlockToKernelMapper.h"

#include <llvm/ExecutionEngine/Orc/ExecutionUtils.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Exceptions::DeviceBackendExceptionBase;

namespace {

/// The compiler's profile run-time in its resource directory.
std::string defaultProfileLibraryPath() {
  llvm::SmallString<256> path(ZEMYX_CLANG_RESOURCE_DIR);
  llvm::sys::path::append(path, "lib", "linux", "libclang_rt.profile-x86_64.a");
  return std::string(path.str());
}

} // namespace

CPUProgram::CPUProgram() = default;

CPUProgram::~CPUProgram() {
  if (m_profilingKind == 2 && m_pProfileWriteOut)
    m_pProfileWriteOut();
  m_pObjectCodeCache.reset();
  m_pLLJIT.reset();
}

void CPUProgram::SetLLJIT(std::unique_ptr<llvm::orc::LLJIT> jit) {
  m_pLLJIT = std::move(jit);
  if (!m_pLLJIT)
    return;
  // Errors of the JIT's own work (a symbol no library defines, say) come here
  // and not to the lookup that caused them; a failed lookup reports them.
  m_pLLJIT->getExecutionSession().setErrorReporter([this](llvm::Error error) {
    llvm::handleAllErrors(std::move(error), [this](const llvm::ErrorInfoBase& part) {
      AppendErrorText("JIT session error: " + part.message() + "\n");
    });
  });
}

void CPUProgram::SetObjectCodeCache(std::unique_ptr<ObjectCodeCache> cache) {
  m_pObjectCodeCache = std::move(cache);
}

void CPUProgram::AppendErrorText(llvm::StringRef text) {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  m_errorText.append(text.data(), text.size());
}

namespace {

/// Looks `name` up in the JIT's main library as LLJIT::lookup does, with the
/// result handed to the calling thread under a lock of ours. A lookup that
/// meets another at one of the JIT's definition generators is finished by
/// the thread that holds the generator, which then completes it on that
/// thread; LLJIT's own wait for it is a future of the standard library whose
/// readiness is an atomic word and a futex, invisible to the thread checker,
/// which would take the lookup's result (made on the other thread) for
/// memory shared without order.
llvm::Expected<llvm::orc::ExecutorAddr> lookUpInMain(llvm::orc::LLJIT& jit, llvm::StringRef name) {
  struct Result {
    std::mutex lock;
    std::condition_variable done;
    std::optional<llvm::Expected<llvm::orc::SymbolMap>> symbols;
  } result;
  llvm::orc::ExecutionSession& session = jit.getExecutionSession();
  const llvm::orc::SymbolStringPtr symbol = jit.mangleAndIntern(name);
  session.lookup(
      llvm::orc::LookupKind::Static,
      llvm::orc::makeJITDylibSearchOrder(&jit.getMainJITDylib(),
                                         llvm::orc::JITDylibLookupFlags::MatchAllSymbols),
      llvm::orc::SymbolLookupSet(symbol), llvm::orc::SymbolState::Ready,
      [&result](llvm::Expected<llvm::orc::SymbolMap> symbols) {
        // Notified under the lock: the waiter cannot return, and take the
        // result off its stack, before this thread let go of it.
        std::lock_guard<std::mutex> guard(result.lock);
        result.symbols.emplace(std::move(symbols));
        result.done.notify_all();
      },
      llvm::orc::NoDependenciesToRegister);
  std::unique_lock<std::mutex> guard(result.lock);
  result.done.wait(guard, [&] { return result.symbols.has_value(); });
  llvm::Expected<llvm::orc::SymbolMap>& symbols = *result.symbols;
  if (!symbols)
    return symbols.takeError();
  auto found = symbols->find(symbol);
  if (found == symbols->end())
    return llvm::createStringError("the JIT's lookup of " + name.str() + " returned no address");
  return found->second.getAddress();
}

} // namespace

uint64_t CPUProgram::LLJITLookUp(llvm::StringRef name) const {
  if (!m_pLLJIT)
    throw CompilerException("Failed to lookup symbol " + name.str() + "\nthe program has no JIT",
                            CL_DEV_ERROR_FAIL);
  try {
    auto address = lookUpInMain(*m_pLLJIT, name);
    if (address)
      return address->getValue();
    // This lookup's own error goes into its message only: a program looked
    // up again and again must not collect the same text each time.
    std::string text;
    llvm::raw_string_ostream errors(text);
    llvm::logAllUnhandledErrors(address.takeError(), errors, "");
    errors.flush();
    // The name stays in the session's pool after a lookup that found nothing
    // (as do the names of symbols that failed): let go of what nothing holds.
    m_pLLJIT->getExecutionSession().getSymbolStringPool()->clearDeadEntries();
    std::lock_guard<std::mutex> lock(m_errorMutex);
    throw CompilerException("Failed to lookup symbol " + name.str() + "\n" + m_errorText + text,
                            CL_DEV_ERROR_FAIL);
  } catch (const std::bad_alloc&) {
    throw CompilerException("Failed to lookup symbol " + name.str() + " because of out of memory",
                            CL_DEV_ERROR_FAIL);
  }
}

void* CPUProgram::GetPointerToFunction(llvm::StringRef name) const {
  return reinterpret_cast<void*>(LLJITLookUp(name));
}

void* CPUProgram::GetPointerToGlobalValue(llvm::StringRef name) const {
  return reinterpret_cast<void*>(LLJITLookUp(name));
}

cl_ulong CPUProgram::GetFunctionPointerFor(const char* name) const {
  return reinterpret_cast<cl_ulong>(GetPointerToFunction(name ? name : ""));
}

cl_dev_err_code CPUProgram::Finalize() {
  const bool cached = HasCachedExecutable();
  if (!cached && !m_pLLJIT)
    return CL_DEV_JIT_INIT_FAILED;
  std::vector<void (*)()> constructors;
  if (cached)
    for (const std::string& name : m_globalCtors)
      constructors.push_back(reinterpret_cast<void (*)()>(GetPointerToFunction(name)));
  // The constructors are compiled code run outside any work-group: a call of
  // exit in one ends up here, and fails the program instead of the process.
  try {
    for (void (*constructor)() : constructors)
      constructor();
    if (!cached)
      if (llvm::Error error = m_pLLJIT->initialize(m_pLLJIT->getMainJITDylib())) {
        llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
        return CL_DEV_JIT_INIT_FAILED;
      }
  } catch (const GroupExitWithoutRun& error) {
    SetBuildLog(GetBuildLog() + std::string("A program constructor called exit: ") +
                error.what() + "\n");
    return CL_DEV_ERROR_FAIL;
  }
  for (cl_prog_gv& variable : m_globalVariables)
    variable.pointer = GetPointerToGlobalValue(variable.name ? variable.name : "");
  CreateAndSetBlockToKernelMapper();

  bool matrix = false;
  for (int i = 0; m_pKernels && i < GetKernelsCount(); ++i)
    matrix |= m_pKernels->GetKernel(i)->GetKernelProperties()->HasMatrixCall();
  if (matrix) {
    static std::once_flag requested;
    std::call_once(requested, [] { Utils::requestPermXtileData(); });
  }
  return CL_DEV_SUCCESS;
}

void CPUProgram::CreateAndSetBlockToKernelMapper() {
  auto mapper = std::make_unique<CPUBlockToKernelMapper>(this);
  // A reference of our own for the time of the swap.
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> service = m_runtimeService;
  if (service)
    service->SetBlockToKernelMapper(mapper.release());
}

void CPUProgram::LoadProfileLib() {
  std::string path = defaultProfileLibraryPath();
  std::string forced;
  if (Utils::getEnvVar(forced, "CL_CONFIG_FORCE_PROFILE_LIB_PATH") && !forced.empty())
    path = forced;
  if (!llvm::sys::fs::exists(path)) {
    llvm::errs() << "The program was built with profiling but the clang profile library is not "
                    "found: "
                 << std::strerror(ENOENT) << "\n";
    throw DeviceBackendExceptionBase("Clang profile library is not found");
  }
  if (!m_pLLJIT)
    throw CompilerException("Failed to load clang profile library", CL_DEV_ERROR_FAIL);
  auto generator = llvm::orc::StaticLibraryDefinitionGenerator::Load(
      m_pLLJIT->getObjLinkingLayer(), path.c_str());
  if (!generator) {
    llvm::logAllUnhandledErrors(generator.takeError(), llvm::errs(), "");
    throw CompilerException("Failed to load clang profile library", CL_DEV_ERROR_FAIL);
  }
  m_pLLJIT->getMainJITDylib().addGenerator(std::move(*generator));
  m_pProfileWriteOut =
      reinterpret_cast<void (*)()>(GetPointerToFunction("llvm_writeout_files"));
}

CPUBlockToKernelMapper::CPUBlockToKernelMapper(const ICLDevBackendProgram_* program) {
  for (int i = 0; program && i < program->GetKernelsCount(); ++i) {
    const ICLDevBackendKernel_* kernel = nullptr;
    if (CL_DEV_FAILED(program->GetKernel(i, &kernel)) || !kernel)
      continue;
    const ICLDevBackendKernelProporties* properties = kernel->GetKernelProporties();
    if (!properties || !properties->IsBlock())
      continue;
    const auto entry = program->GetFunctionPointerFor(kernel->GetKernelName());
    m_map[reinterpret_cast<const void*>(entry)] = kernel;
  }
}

RuntimeServiceImpl::~RuntimeServiceImpl() {
  std::lock_guard<std::mutex> lock(m_mutex);
  delete m_pBlockToKernelMapper.load(std::memory_order_relaxed);
}

void RuntimeServiceImpl::SetBlockToKernelMapper(CPUBlockToKernelMapper* mapper) {
  std::lock_guard<std::mutex> lock(m_mutex);
  delete m_pBlockToKernelMapper.exchange(mapper, std::memory_order_acq_rel);
}

const CPUBlockToKernelMapper* RuntimeServiceImpl::GetBlockToKernelMapper() const {
  return m_pBlockToKernelMapper.load(std::memory_order_acquire);
}

} // namespace Zemyx::OpenCL::DeviceBackend
