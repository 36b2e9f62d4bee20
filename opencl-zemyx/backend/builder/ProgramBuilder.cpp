#include "builder/ProgramBuilder.h"

#include "CPUDetect.h"
#include "ConfigFile.h"
#include "DTransPaddedMalloc.h"
#include "DeviceLimits.h"
#include "IsolatedWorker.h"
#include "LLVMFatalErrorRecovery.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerBuildOptions.h"
#include "compiler/KernelPropertiesFromMetadata.h"
#include "compiler/ProgramBuildResult.h"
#include "entry/IAbstractBackendFactory.h"
#include "exceptions/Exceptions.h"
#include "jit/ObjectCodeCache.h"
#include "kernel/Kernel.h"
#include "kernel/KernelJITProperties.h"
#include "kernel/KernelProperties.h"
#include "program/CPUProgram.h"
#include "program/CodeContainers.h"

#include "ModuleLimits.h"
#include "OptReportOptions.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/WithColor.h>
#include <llvm/Target/TargetMachine.h>

#include <atomic>
#include <climits>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Exceptions::DeviceBackendExceptionBase;

namespace {

/// The numbers of the process's replaced modules and dump files. They live
/// in memory shared with the build workers, made before any of them is
/// forked, so that a build numbers its files in the worker as the process
/// would.
struct FileCounters {
  std::atomic<unsigned> replaceIRBeforeOptimizer{0};
  std::atomic<unsigned> replaceIRAfterOptimizer{0};
  std::atomic<unsigned> assemblyDump{0};
};
static_assert(std::atomic<unsigned>::is_always_lock_free);

FileCounters* makeFileCounters() {
  void* shared = mmap(nullptr, sizeof(FileCounters), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED)
    return new FileCounters();
  return new (shared) FileCounters();
}

FileCounters& fileCounters() {
  static FileCounters* counters = makeFileCounters();
  return *counters;
}

// Made at load time, before any build could fork a worker.
[[maybe_unused]] FileCounters& g_fileCountersAtLoad = fileCounters();

/// The file name (no directory) of the running executable; empty when the
/// link cannot be read.
std::string executableFileName() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0)
    return std::string();
  return llvm::sys::path::filename(llvm::StringRef(path, static_cast<size_t>(length))).str();
}

std::unique_ptr<llvm::MemoryBuffer> readWholeFile(const std::string& path) {
  auto buffer = llvm::MemoryBuffer::getFile(path, /*IsText=*/false,
                                            /*RequiresNullTerminator=*/false);
  if (!buffer)
    return nullptr;
  return std::move(*buffer);
}

/// After an LLVM fatal error the thread's LLVM state may be half-changed: its
/// context is retired and its built-ins read again into a new one. The
/// program's JIT may hold work the error cut off; it is abandoned, not
/// destroyed.
void recoverAfterFatalError(Compiler* compiler, Program* program) {
  if (auto* cpuProgram = dynamic_cast<CPUProgram*>(program))
    cpuProgram->AbandonLLJIT();
  compiler->resetLLVMContextForCurrentThread();
  if (auto* cpuCompiler = dynamic_cast<CPUCompiler*>(compiler)) {
    try {
      cpuCompiler->GetOrLoadBuiltinModules(/*forceReload=*/true);
    } catch (const DeviceBackendExceptionBase&) {
      // The next build reports it.
    }
  }
}

} // namespace

unsigned getReplaceIRBeforeOptimizerFileId() { return fileCounters().replaceIRBeforeOptimizer++; }
unsigned getReplaceIRAfterOptimizerFileId() { return fileCounters().replaceIRAfterOptimizer++; }
unsigned getAssemblyDumpFileId() { return fileCounters().assemblyDump++; }

ProgramBuilder::ProgramBuilder(IAbstractBackendFactory* factory,
                               std::unique_ptr<ICompilerConfig> config,
                               std::string libraryDirectory, BuildRoad road)
    : m_pBackendFactory(factory), m_pConfig(std::move(config)),
      m_libraryDirectory(std::move(libraryDirectory)), m_road(road),
      m_buildWorker("the device build",
                    [this](std::string_view request, std::string& image, std::string& log) {
                      return ServeBuild(request, image, log);
                    }) {
  m_limitsConfig.Initialize(GetConfigFilePath());
  m_dumpFilenamePrefix = m_pConfig->GetDumpFilenamePrefix();
  if (m_dumpFilenamePrefix.empty() || m_dumpFilenamePrefix.back() == '/') {
    const std::string name = executableFileName();
    m_dumpFilenamePrefix += name.empty() ? std::string("Program") : name;
  }
}

ProgramBuilder::~ProgramBuilder() = default;

std::string ProgramBuilder::generateDumpFilename(const std::string& hash, unsigned counter,
                                                 const std::string& extension) const {
  return m_dumpFilenamePrefix + "_" + std::to_string(counter) + "_" + hash + extension;
}

cl_dev_err_code ProgramBuilder::BuildProgram(Program* program, const ICLDevBackendOptions* options,
                                             const char* buildOptions) {
  if (m_road == BuildRoad::Worker && !program->HasCachedExecutable())
    return BuildInWorker(program, buildOptions);
  ProgramBuildResult result;
  try {
    bool reloaded = false;
    std::string reason;
    const bool finished = Utils::RunWithFatalErrorRecovery(
        [&] {
          if (program->HasCachedExecutable() && ReloadProgramFromCachedExecutable(program)) {
            reloaded = true;
            return;
          }
          BuildFromIR(program, options, buildOptions, result);
        },
        reason);
    if (!finished) {
      recoverAfterFatalError(GetCompiler(), program);
      throw DeviceBackendExceptionBase("**Internal compiler error** " + reason, CL_DEV_ERROR_FAIL);
    }
    if (reloaded) {
      program->SetBuildLog("Reload Program Binary Object.");
      return CL_DEV_SUCCESS;
    }
  } catch (const DeviceBackendExceptionBase& error) {
    result.LogS() << error.what() << "\n";
    result.SetBuildResult(error.GetErrorCode());
    program->SetBuildLog(result.GetBuildLog());
    throw DeviceBackendExceptionBase(error.what(), error.GetErrorCode());
  } catch (...) {
    program->SetBuildLog(result.GetBuildLog());
    throw;
  }
  program->SetBuildLog(result.GetBuildLog());
  return result.GetBuildResult();
}

namespace {

/// Build options as one text of a request: empty for none, else a mark and
/// the options.
std::string OptionsText(const char* options) { return options ? std::string("\x01") + options : std::string(); }

} // namespace

cl_dev_err_code ProgramBuilder::BuildInWorker(Program* program, const char* buildOptions) {
  const auto* container =
      static_cast<const BitCodeContainer*>(program->GetProgramIRCodeContainer());
  if (!container || !container->GetMemoryBuffer()) {
    program->SetBuildLog("The program has no IR to parse\n");
    throw DeviceBackendExceptionBase("The program has no IR to parse", CL_DEV_ERROR_FAIL);
  }
  // A worker forked from here starts from this thread's built-in modules.
  if (auto* cpuCompiler = dynamic_cast<CPUCompiler*>(GetCompiler())) {
    try {
      cpuCompiler->GetOrLoadBuiltinModules(/*forceReload=*/false);
    } catch (const DeviceBackendExceptionBase&) {
      // The worker meets the same failure and reports it.
    }
  }
  const std::string request = Utils::IsolatedWorker::PackTexts(
      {OptionsText(buildOptions), container->GetMemoryBuffer()->getBuffer()});
  std::string answer, log;
  uint32_t code = Utils::kNoIsolatedAnswer;
  const Utils::IsolationLimits limits = m_limitsConfig.ReadIsolationLimits(Utils::DefaultBuildLimits());
  if (!m_buildWorker.Run(limits, request, answer, log, &code)) {
    // Without an answer (the build met a limit, or the host stopped it) the
    // message says why; the build fails as any other.
    const bool answered = code != Utils::kNoIsolatedAnswer && code != Utils::kIsolatedHostFailure;
    const std::string reason = answered ? std::string() : log;
    if (!reason.empty())
      log = reason + "\n";
    program->SetBuildLog(log);
    throw DeviceBackendExceptionBase(reason.empty() ? "Failed to build the program" : reason,
                                     answered ? static_cast<cl_dev_err_code>(code) : CL_DEV_ERROR_FAIL);
  }
  // The image, then the optimisation report the build wrote: the worker
  // never reaches the end at which a process prints its report, this
  // process does, in the order of the thread that asked for the build.
  std::vector<std::string_view> answerTexts;
  if (!Utils::IsolatedWorker::UnpackTexts(answer, answerTexts) || answerTexts.size() != 2) {
    program->SetBuildLog(log + "malformed build answer\n");
    throw DeviceBackendExceptionBase("malformed build answer", CL_DEV_ERROR_FAIL);
  }
  const std::string_view image = answerTexts[0];
  if (!answerTexts[1].empty())
    llvm::OptReportOptions::getOutputStream() << answerTexts[1];
  std::string reason;
  const bool reloaded = Utils::RunWithFatalErrorRecovery(
      [&] {
        program->SetObjectCodeContainer(new ObjectCodeContainer(image.data(), image.size()));
        ReloadProgramFromCachedExecutable(program);
        AnnounceWorkerKernels(program);
      },
      reason);
  if (!reloaded) {
    recoverAfterFatalError(GetCompiler(), program);
    program->SetBuildLog(log + "**Internal compiler error** " + reason + "\n");
    throw DeviceBackendExceptionBase("**Internal compiler error** " + reason, CL_DEV_ERROR_FAIL);
  }
  program->SetBuildLog(log);
  return CL_DEV_SUCCESS;
}

uint32_t ProgramBuilder::ServeBuild(std::string_view request, std::string& answer, std::string& log) {
  std::vector<std::string_view> texts;
  if (!Utils::IsolatedWorker::UnpackTexts(request, texts) || texts.size() != 2) {
    log = "malformed build request\n";
    return static_cast<uint32_t>(CL_DEV_ERROR_FAIL);
  }
  // Report text in a freshly forked worker is its parent's, copied by the
  // fork: the parent prints it itself.
  (void)llvm::OptReportRAII::takeText();
  const std::string options = texts[0].empty() ? std::string() : std::string(texts[0].substr(1));
  const char* buildOptions = texts[0].empty() ? nullptr : options.c_str();
  std::unique_ptr<Program> program(m_pBackendFactory->CreateProgram());
  ProgramBuildResult result;
  cl_dev_err_code code = CL_DEV_SUCCESS;
  try {
    program->SetBitCodeContainer(new BitCodeContainer(texts[1].data(), texts[1].size(), "main"));
    std::string reason;
    const bool finished = Utils::RunWithFatalErrorRecovery(
        [&] { BuildFromIR(program.get(), nullptr, buildOptions, result); }, reason);
    if (!finished) {
      recoverAfterFatalError(GetCompiler(), program.get());
      // What the error cut off is abandoned with the program: the worker
      // leaves after a failed build.
      program.release();
      result.LogS() << "**Internal compiler error** " << reason << "\n";
      log = result.GetBuildLog();
      return static_cast<uint32_t>(CL_DEV_ERROR_FAIL);
    }
  } catch (const DeviceBackendExceptionBase& error) {
    result.LogS() << error.what() << "\n";
    code = error.GetErrorCode() != CL_DEV_SUCCESS ? error.GetErrorCode() : CL_DEV_ERROR_FAIL;
  } catch (const std::bad_alloc&) {
    result.LogS() << "out of memory\n";
    code = CL_DEV_OUT_OF_MEMORY;
  }
  if (code == CL_DEV_SUCCESS && result.GetBuildResult() != CL_DEV_SUCCESS)
    code = result.GetBuildResult();
  const ICLDevBackendCodeContainer* executable = program->GetProgramCodeContainer();
  if (code == CL_DEV_SUCCESS && !executable) {
    result.LogS() << "The build made no cached executable\n";
    code = CL_DEV_ERROR_FAIL;
  }
  log = result.GetBuildLog();
  if (code == CL_DEV_SUCCESS) {
    const std::string report = llvm::OptReportRAII::takeText();
    answer = Utils::IsolatedWorker::PackTexts(
        {std::string_view(static_cast<const char*>(executable->GetCode()), executable->GetCodeSize()),
         report});
  }
  return static_cast<uint32_t>(code);
}

void ProgramBuilder::BuildFromIR(Program* program, const ICLDevBackendOptions* options,
                                 const char* buildOptions, ProgramBuildResult& result) {
  Compiler* compiler = GetCompiler();
  if (!program->GetModule())
    ParseProgram(program);
  llvm::Module* module = replaceModule(compiler, program, result, /*beforeOptimizer=*/true);
  std::string refusal;
  if (!llvm::ModuleLimits::checkModuleLimits(*module, Utils::kMaxConstantBufferSize, refusal))
    throw DeviceBackendExceptionBase("Error: " + refusal, CL_DEV_ERROR_FAIL);

  const std::string hash = program->GenerateHash();
  std::unique_ptr<llvm::TargetMachine> targetMachine;
  compiler->BuildProgram(module, buildOptions, &result, targetMachine, hash);
  program->SetBuiltinModule(compiler->GetBuiltinModuleList());

  zemyx::RefCountThreadSafe<RuntimeServiceImpl> service(new RuntimeServiceImpl());
  program->SetRuntimeService(service);
  replaceModule(compiler, program, result, /*beforeOptimizer=*/false);
  PostOptimizationProcessing(program);

  ObjectCodeCache cache(nullptr, nullptr, 0);
  JitProcessing(program, options, std::move(targetMachine), &cache, result);
  std::unique_ptr<KernelSet> kernels = CreateKernels(program, buildOptions, result);
  UpdateKernelsWithRuntimeService(service, kernels.get());
  program->SetKernelSet(std::move(kernels));
  BuildProgramCachedExecutable(&cache, program);
}

void ProgramBuilder::ParseProgram(Program* program) {
  const auto* container =
      static_cast<const BitCodeContainer*>(program->GetProgramIRCodeContainer());
  if (!container || !container->GetMemoryBuffer())
    throw DeviceBackendExceptionBase("The program has no IR to parse", CL_DEV_ERROR_FAIL);
  try {
    llvm::MemoryBufferRef bytes = container->GetMemoryBuffer()->getMemBufferRef();
    auto view = llvm::MemoryBuffer::getMemBuffer(bytes, /*RequiresNullTerminator=*/false);
    program->SetModule(GetCompiler()->ParseModuleIR(view.get()));
  } catch (const CompilerException& error) {
    throw DeviceBackendExceptionBase(error.what(), CL_DEV_ERROR_FAIL);
  }
}

cl_dev_err_code ProgramBuilder::FinalizeProgram(Program* program) {
  if (KernelSet* kernels = program->GetKernelSet())
    for (size_t i = 0; i < kernels->GetKernelCount(); ++i)
      kernels->GetKernel(static_cast<int>(i))->SetRuntimeConfig(m_pConfig.get());
  return program->Finalize();
}

void ProgramBuilder::BuildLibraryProgram(Program* program, std::string& names) {
  ProgramBuildResult result;
  Compiler* compiler = GetCompiler();
  const std::string suffix = GetBuiltinTierSuffix(*compiler->GetCPUDetect());
  const std::string directory =
      m_libraryDirectory.empty()
          ? getModuleDirOrOverrideFromEnvOrFallback("vexakernlib.rtl", "", "")
          : m_libraryDirectory;
  llvm::SmallString<256> rtlPath(directory), objectPath(directory);
  llvm::sys::path::append(rtlPath, "vexakernlib.rtl");
  llvm::sys::path::append(objectPath, "vexakernlib" + suffix + ".o");

  std::unique_ptr<llvm::MemoryBuffer> rtl = readWholeFile(std::string(rtlPath.str()));
  if (!rtl)
    throw DeviceBackendExceptionBase("Failed to load the library kernel rtl file",
                                     CL_DEV_ERROR_FAIL);
  std::unique_ptr<llvm::MemoryBuffer> object = readWholeFile(std::string(objectPath.str()));
  if (!object)
    throw DeviceBackendExceptionBase("Failed to load the library kernel object file",
                                     CL_DEV_ERROR_FAIL);

  std::unique_ptr<llvm::Module> module = compiler->ParseModuleIR(rtl.get());
  std::unique_ptr<llvm::orc::LLJIT> jit = compiler->CreateLLJIT(module.get(), nullptr, nullptr);
  if (llvm::Error error = jit->addObjectFile(std::move(object))) {
    llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
    throw CompilerException("Failed to addObjectFile", CL_DEV_ERROR_FAIL);
  }
  program->SetLLJIT(std::move(jit));
  program->SetBitCodeContainer(new BitCodeContainer(std::move(rtl)));
  program->SetModule(std::move(module));

  zemyx::RefCountThreadSafe<RuntimeServiceImpl> service(new RuntimeServiceImpl());
  program->SetRuntimeService(service);
  std::unique_ptr<KernelSet> kernels = CreateKernels(program, nullptr, result);
  names.clear();
  for (size_t i = 0; i < kernels->GetKernelCount(); ++i) {
    if (i)
      names += ";";
    names += kernels->GetKernel(static_cast<int>(i))->GetKernelName();
  }
  UpdateKernelsWithRuntimeService(service, kernels.get());
  program->SetKernelSet(std::move(kernels));
  program->SetBuildLog(result.GetBuildLog());
}

KernelJITProperties* ProgramBuilder::CreateKernelJITProperties(unsigned vectorSize) const {
  KernelJITProperties* properties = m_pBackendFactory->CreateKernelJITProperties();
  properties->SetUseTesko(m_pConfig->GetUseTesko());
  properties->SetVectorSize(vectorSize);
  return properties;
}

std::unique_ptr<KernelProperties>
ProgramBuilder::CreateKernelProperties(const Program*, llvm::Function* function,
                                       const CompilerBuildOptions& options,
                                       const ProgramBuildResult&) const {
  const Utils::CPUDetect* cpu = GetCompiler()->GetCPUDetect();
  return CreateKernelPropertiesFromMetadata(
      function, options, cpu ? cpu->GetCPUIdForKernelPropertiesSerialize() : Utils::CPUId(),
      m_pConfig->GetDeviceMaxWGSize());
}

llvm::Module* replaceModule(Compiler* compiler, Program* program, ProgramBuildResult& result,
                            bool beforeOptimizer) {
  std::string files;
  const char* key = beforeOptimizer ? "CL_CONFIG_REPLACE_IR_BEFORE_OPTIMIZER"
                                    : "CL_CONFIG_REPLACE_IR_AFTER_OPTIMIZER";
  if (!Utils::getEnvVar(files, key) || files.empty())
    return program->GetModule();

  llvm::SmallVector<llvm::StringRef, 8> list;
  llvm::StringRef(files).split(list, ',');
  const unsigned index =
      beforeOptimizer ? getReplaceIRBeforeOptimizerFileId() : getReplaceIRAfterOptimizerFileId();
  const char* mode = beforeOptimizer ? "before" : "after";
  if (index >= list.size()) {
    result.LogS() << "WARNING: replace module IR " << mode << " optimizer : no file for build "
                  << index << ", the module is kept\n";
    return program->GetModule();
  }
  const std::string file = list[index].str();
  llvm::errs() << "WARNING: replace module IR " << mode << " optimizer : " << file << "\n";
  result.LogS() << "WARNING: replace module IR " << mode << " optimizer : " << file << "\n";

  llvm::LLVMContext* context = compiler->resetLLVMContextForCurrentThread();
  if (auto* cpuCompiler = dynamic_cast<CPUCompiler*>(compiler))
    cpuCompiler->GetOrLoadBuiltinModules(/*forceReload=*/true);
  llvm::SMDiagnostic diagnostic;
  std::unique_ptr<llvm::Module> module = llvm::parseIRFile(file, diagnostic, *context);
  if (!module) {
    diagnostic.print("", llvm::WithColor(llvm::errs()).get(), /*ShowColors=*/true);
    throw DeviceBackendExceptionBase("Failed to load module IR to replace", CL_DEV_ERROR_FAIL);
  }
  llvm::stripPaddedMallocMark(*module);
  llvm::Module* replaced = module.get();
  program->SetModule(std::move(module));
  return replaced;
}

void UpdateKernelsWithRuntimeService(const zemyx::RefCountThreadSafe<RuntimeServiceImpl>& service,
                                     KernelSet* kernels) {
  if (!kernels)
    return;
  for (size_t i = 0; i < kernels->GetKernelCount(); ++i)
    kernels->GetKernel(static_cast<int>(i))->SetRuntimeService(service);
}

} // namespace Zemyx::OpenCL::DeviceBackend
