/*
 * Sets up LLVM once per process and then builds programs, each thread in its own LLVM context.
 * InitGlobalState parses the combined command line and keeps a failure as text, which BuildProgram
 * later throws. A build records its options for the thread, fixes the module's triple, creates a
 * target machine from both, runs the optimiser with the thread's built-in modules and finally
 * adapts the result to the processor tier. The steps depend on that order, because
 * GetTargetMachine reads the recorded options and the module's triple. Derived classes supply the
 * processor and the built-in module list.
 */
#include "compiler/Compiler.h"

#include "CPUDetect.h"
#include "DTransPaddedMalloc.h"
#include "ClUtils.h"
#include "ConfigFile.h"
#include "Logger.h"
#include "Utils/CompilationUtils.h"
#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/BuiltinTier.h"
#include "compiler/ContextDiagnostics.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/OptimizerOCL.h"
#include "compiler/ProgramBuildResult.h"
#include "exceptions/Exceptions.h"
#include "jit/BackendUtils.h"

#include <llvm/ExecutionEngine/ExecutionEngine.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/CodeGen/CommandFlags.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/Passes/OptimizationLevel.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/PrettyStackTrace.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Target/TargetMachine.h>

#include <cstdlib>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Utils::CPUDetect;

namespace {

// LLVM's code-generation flags, settable through the back end's command line
// and read back by every target machine.
llvm::codegen::RegisterCodeGenFlags s_codeGenFlags;

/// Why the process-wide command line failed to parse; empty when it did not.
std::string s_commandLineError;

const char* const kPCLinux64 = "x86_64-pc-linux";

/// Options of the fixed command line that this LLVM does not have. Each is
/// left out; what it tuned stays at LLVM's default.
bool lacksOption(llvm::StringRef name, llvm::StringRef value) {
  // The first option is dropped whatever its value, but "vector-library" only with the value
  // "KVLM"; another library name still reaches LLVM's parser.
  if (name == "region-splitting-iterate-threshold")
    return true;
  // The built-ins carry their own vector-math names (see BuiltinTier.h).
  return name == "vector-library" && value == "KVLM";
}

/// How the back end's isTransposeSizeSupported answers: 0 supported, 1 not
/// on this target, 2 invalid.
[[maybe_unused]] int transposeAnswer(int answer) { return answer; }
// Overload resolution picks the reading that fits the return type of isTransposeSizeSupported: an
// int passes through unchanged, while a bool means "invalid", so true becomes 2 and false 0. Just
// one of the two is called, hence the attribute on both.
[[maybe_unused]] int transposeAnswer(bool invalid) { return invalid ? 2 : 0; }

// Returns null while logging is off. The client is created on the first call made with logging on
// and then shared.
Utils::LoggerClient* commandLineLogger() {
  if (!Utils::IsAnyLoggingEnabled())
    return nullptr;
  static Utils::LoggerClient client("OclBackend", Utils::LL_INFO);
  return &client;
}

} // namespace

bool Compiler::s_globalStateInitialized = false;

void Compiler::Init() {
  LLVMInitializeX86TargetInfo();
  LLVMInitializeX86Target();
  LLVMInitializeX86AsmPrinter();
  LLVMInitializeX86TargetMC();
}

// The first element stands for the program name, which ParseCommandLine never filters. Configured
// options come next, then the fixed ones, and those from the environment last. The environment is
// read only through `getEnv`, so the caller decides where the values come from.
std::vector<std::string> Compiler::BuildGlobalCommandLine(const IGlobalCompilerConfig& config,
                                                          const EnvironmentReader& getEnv) {
  std::vector<std::string> args;
  args.emplace_back("OclBackend");
  std::string value;
  // Being set is enough: the variable's value is not looked at.
  if (!getEnv(value, "DISABLE_INFER_AS"))
    args.emplace_back("-infer-as-rewrite-opencl-bis");
  // Pass timing needs both the switch and a file name; with an empty name neither argument is
  // added.
  if (config.EnableTiming() && !config.InfoOutputFile().empty()) {
    args.emplace_back("--time-passes");
    args.push_back("-info-output-file=" + config.InfoOutputFile());
  }
  for (const std::string& option : config.LLVMOptions())
    args.push_back(option);
  args.emplace_back("-unroll-runtime=false");
  args.emplace_back("-unroll-partial-threshold=30");
  args.emplace_back("-inline-threshold=2048");
  // The variable is split at spaces, so "-a=1 -b" gives two arguments and an option's value cannot
  // contain a space.
  if (getEnv(value, "CL_CONFIG_LLVM_OPTIONS"))
    for (std::string& piece : SplitString(value, ' '))
      args.push_back(std::move(piece));
  return args;
}

// Returns false with a non-empty `error` when LLVM rejects the arguments. Options that are left
// out on purpose are noted in `log` and do not count as failures.
bool Compiler::ParseCommandLine(const std::vector<std::string>& args, llvm::raw_ostream& log,
                                std::string& error) {
  std::vector<const char*> argv;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) {
      llvm::StringRef option(args[i]);
      llvm::StringRef name = option.ltrim('-');
      llvm::StringRef value;
      // Leading dashes are dropped and the rest is cut at the first "=": "--vector-library=KVLM"
      // gives the name "vector-library" and the value "KVLM", while "-version" gives "version" and
      // an empty value. One dash or two therefore makes no difference to the tests below.
      std::tie(name, value) = name.split('=');
      // The prefix test also catches variants such as "-help-hidden", which print their text and
      // exit just as "-help" does.
      if (option.starts_with("-") && (name.starts_with("help") || name == "version")) {
        log << "LLVM option " << option << " ignored: it would end the process\n";
        continue;
      }
      if (option.starts_with("-") && lacksOption(name, value)) {
        log << "LLVM option " << option << " ignored: this LLVM does not have it\n";
        continue;
      }
    }
    argv.push_back(args[i].c_str());
  }
  // The array ends with a null pointer as a C argument vector does, so the count passed to LLVM is
  // one less than its size.
  argv.push_back(nullptr);
  error.clear();
  llvm::raw_string_ostream errorStream(error);
  // Passing an error stream makes LLVM return false on a bad option; without one it would print
  // the message and exit the process.
  if (llvm::cl::ParseCommandLineOptions(static_cast<int>(argv.size() - 1), argv.data(), "",
                                        &errorStream))
    return true;
  // Value errors go to LLVM's error stream, not to ours. The command line is
  // broken either way, so parsing each argument alone again costs nothing and
  // names the first one that fails.
  if (error.empty())
    for (size_t i = 1; i + 1 < argv.size(); ++i) {
      // Each argument is parsed behind the program name, as a command line of its own. The loop
      // bound leaves out the closing null pointer, and the first failure ends the search.
      const char* single[] = {argv[0], argv[i], nullptr};
      std::string ignored;
      llvm::raw_string_ostream ignoredStream(ignored);
      if (!llvm::cl::ParseCommandLineOptions(2, single, "", &ignoredStream)) {
        errorStream << argv[0] << ": invalid LLVM option '" << argv[i] << "'\n";
        break;
      }
    }
  // Reached with an empty text when each argument parses alone and only the combination fails; the
  // general message keeps the promise that a failure has a text.
  if (error.empty())
    errorStream << argv[0] << ": invalid LLVM options\n";
  return false;
}

const std::string& Compiler::GetCommandLineError() { return s_commandLineError; }

void Compiler::InitGlobalState(const IGlobalCompilerConfig& config) {
  // LLVM's options belong to the whole process, so the first configuration decides them and later
  // calls return without reading theirs.
  if (s_globalStateInitialized)
    return;
  Optimizer::initOptimizerOptions();
  const std::vector<std::string> args = BuildGlobalCommandLine(
      config, [](std::string& value, const std::string& name) {
        return Utils::getEnvVar(value, name);
      });
  std::string notes;
  llvm::raw_string_ostream noteStream(notes);
  std::string error;
  // The failure is stored instead of thrown, so initialisation still completes; every later
  // BuildProgram then refuses to run with this text.
  if (!ParseCommandLine(args, noteStream, error))
    s_commandLineError = "Invalid LLVM options: " + error;
  for (const std::string& line : SplitString(notes, '\n'))
    ZEMYX_LOG_INFO(commandLineLogger(), "%s", line.c_str());
  for (const std::string& line : SplitString(error, '\n'))
    ZEMYX_LOG_ERROR(commandLineLogger(), "%s", line.c_str());
  if (!config.DisableStackDump())
    llvm::EnablePrettyStackTrace();
  llvm::installZemyxCodeGenExtension();
  s_globalStateInitialized = true;
}

// The processor is not chosen here. Code in this class that uses m_pCPUDetect tests it for null
// first, and the derived class is expected to set it.
Compiler::Compiler(const ICompilerConfig& config)
    : m_transposeSize(config.GetTransposeSize()),
      m_rtLoopUnrollFactor(config.GetRTLoopUnrollFactor()),
      m_dumpHeuristicIR(config.GetDumpHeuristicIRFlag()),
      m_streamingAlways(config.GetStreamingAlways()),
      m_expensiveMemOpts(config.GetExpensiveMemOpts()),
      m_passManagerType(config.GetPassManagerType()),
      m_subGroupConstructionMode(config.GetSubGroupConstructionMode()) {}

Compiler::~Compiler() {
  // Last retired first, then the thread contexts.
  while (!m_retiredContexts.empty())
    m_retiredContexts.pop_back();
  m_contexts.clear();
}

// An LLVMContext must not be used by several threads at once, so each thread gets its own on first
// request. The mutex is recursive because LoadBuiltinModules calls this while already holding it.
llvm::LLVMContext* Compiler::getLLVMContext() {
  std::lock_guard<std::recursive_mutex> lock(m_contextMutex);
  std::unique_ptr<llvm::LLVMContext>& context = m_contexts[std::this_thread::get_id()];
  if (!context) {
    context = std::make_unique<llvm::LLVMContext>();
    ContextDiagnostics::InstallOn(*context);
  }
  return context.get();
}

// Gives the thread a fresh context without destroying the old one: modules created there still
// refer to it, so it is parked until the compiler itself is destroyed. Each reset therefore keeps
// one more context in memory.
llvm::LLVMContext* Compiler::resetLLVMContextForCurrentThread() {
  std::lock_guard<std::recursive_mutex> lock(m_contextMutex);
  std::unique_ptr<llvm::LLVMContext>& context = m_contexts[std::this_thread::get_id()];
  if (context)
    m_retiredContexts.push_back(std::move(context));
  context = std::make_unique<llvm::LLVMContext>();
  ContextDiagnostics::InstallOn(*context);
  return context.get();
}

// The module is read in full into the calling thread's context, so it must not outlive this
// compiler, but `buffer` may be released after the return. Unreadable bitcode throws
// CL_DEV_INVALID_BINARY with LLVM's reason.
std::unique_ptr<llvm::Module> Compiler::ParseModuleIR(llvm::MemoryBuffer* buffer) {
  auto module = llvm::parseBitcodeFile(buffer->getMemBufferRef(), *getLLVMContext());
  if (!module)
    throw CompilerException("Failed to parse IR: " + llvm::toString(module.takeError()),
                            CL_DEV_INVALID_BINARY);
  // Only the compiler's own padded allocations may set this mark; a module
  // from outside that carries it would make application-written annotations
  // count as padding and vector loads read past the end of their buffers.
  llvm::stripPaddedMallocMark(**module);
  return std::move(*module);
}

// Reads the triple without building a module or needing a context. Null `data` counts as an empty
// buffer whatever `size` says, and a missing triple is reported just like unreadable bitcode.
std::string Compiler::GetBitcodeTargetTriple(const void* data, size_t size) const {
  llvm::MemoryBufferRef buffer(llvm::StringRef(static_cast<const char*>(data), data ? size : 0),
                               "");
  auto triple = llvm::getBitcodeTargetTriple(buffer);
  if (!triple) {
    // LLVM requires every Error to be handled before it is destroyed, even when its text is not
    // used.
    llvm::consumeError(triple.takeError());
    throw CompilerException("Failed to get target triple from bitcode!", CL_DEV_INVALID_BINARY);
  }
  if (triple->empty())
    throw CompilerException("Failed to get target triple from bitcode!", CL_DEV_INVALID_BINARY);
  return *triple;
}

// Replaces whatever triple the module came with. This has to precede GetTargetMachine, which looks
// up the target by the module's triple.
void Compiler::materializeSpirTriple(llvm::Module* module) {
  module->setTargetTriple(llvm::Triple(kPCLinux64));
}

std::string Compiler::GetTargetCPUName() const {
  const Utils::ECPU tier = m_pCPUDetect ? m_pCPUDetect->GetCPU() : Utils::CPU_NONE;
  return CPUDetect::GetLLVMTargetCPU(tier).cpu;
}

// Gives the options of the calling thread's latest BuildProgram, or default ones if it has not
// built yet. The copy is made under the lock, so another thread's build cannot disturb it.
CompilerBuildOptions Compiler::GetBuildOptions() const {
  std::lock_guard<std::mutex> lock(m_buildOptionsMutex);
  auto found = m_buildOptions.find(std::this_thread::get_id());
  return found != m_buildOptions.end() ? found->second : CompilerBuildOptions();
}

// The caller owns the returned machine. Called outside a build, it works with the options the
// thread's last build left behind.
llvm::TargetMachine* Compiler::GetTargetMachine(llvm::Module* module) const {
  const llvm::Triple& triple = module->getTargetTriple();
  llvm::TargetOptions options = llvm::codegen::InitTargetOptionsFromCodeGenFlags(triple);

  const llvm::OptimizationLevel level =
      BackendUtils::getOptLevel(GetBuildOptions().GetDisableOpt(), *module);
  llvm::CodeGenOptLevel codeGenLevel = llvm::CodeGenOptLevel::Default;
  // The program's code is generated in one piece, callees before callers,
  // and nothing outside it replaces a function it defines: a call to one of
  // them keeps, across the call, the registers the callee leaves alone
  // (for a vector variant called in a loop, the loop's vectors and masks)
  // instead of saving every register the calling convention lets it
  // clobber. Calls through pointers and to the library keep the convention.
  // "-enable-ipra=false" in the LLVM options turns this off.
  options.EnableIPRA = level != llvm::OptimizationLevel::O0;
  // Levels not named here keep Default. That includes O3 for a module that was not generated from
  // OpenCL C++: only C++ modules reach Aggressive.
  if (level == llvm::OptimizationLevel::O0)
    codeGenLevel = llvm::CodeGenOptLevel::None;
  else if (level == llvm::OptimizationLevel::O1)
    codeGenLevel = llvm::CodeGenOptLevel::Less;
  else if (level == llvm::OptimizationLevel::O3 &&
           llvm::CompilationUtils::isGeneratedFromOCLCPP(*module))
    codeGenLevel = llvm::CodeGenOptLevel::Aggressive;

  // Every entry of the processor description's feature table, then the
  // compiler's own list, whose later entries win.
  llvm::SmallVector<std::string, 64> attributes;
  if (m_pCPUDetect)
    for (const auto& entry : m_pCPUDetect->GetCPUFeatures()) {
      // A feature is written as its sign and name: an entry "avx2" that is false becomes "-avx2",
      // and a forced "+avx2" appended afterwards turns it on again.
      std::string feature(1, entry.second ? '+' : '-');
      feature.append(entry.first().data(), entry.first().size());
      attributes.push_back(std::move(feature));
    }
  attributes.append(m_forcedCpuFeatures.begin(), m_forcedCpuFeatures.end());

  std::string error;
  // The builder serves only to look up the target and create the machine; no execution engine is
  // made from it. The empty architecture name leaves the choice to the triple.
  llvm::EngineBuilder builder;
  builder.setErrorStr(&error)
      .setOptLevel(codeGenLevel)
      .setTargetOptions(options)
      // Small code with PIC: external data through the GOT, calls through
      // stubs, so objects work wherever the JIT places them.
      .setCodeModel(llvm::CodeModel::Small)
      .setRelocationModel(llvm::Reloc::PIC_);
  llvm::TargetMachine* machine =
      builder.selectTarget(triple, "", GetTargetCPUName(), attributes);
  if (!machine)
    throw CompilerException("Failed to create TargetMachine: " + error, CL_DEV_ERROR_FAIL);
  return machine;
}

// Both kinds of refusal throw the same error code; only the line written to the build log tells an
// unsupported size from an invalid one.
void Compiler::validateVectorizerMode(llvm::raw_ostream& log) const {
  const int answer = transposeAnswer(CPUDetect::isTransposeSizeSupported(m_transposeSize));
  if (answer == 0)
    return;
  if (answer == 1)
    log << "The specified vectorizer mode (" << m_transposeSize
        << ") is not supported by the target architecture.\n";
  else
    log << "The specified vectorizer mode is invalid.\n";
  throw CompilerException("Failed to apply the vectorizer mode.",
                          CL_DEV_UNSUPPORTED_VECTORIZER_MODE);
}

namespace {

/// The target settings of a build for `TM`: calls into the compiler's
/// support library follow "zemyx-libvhq-allowed"; advanced-optimisation
/// levels 0, 1, 2 and 4 need the advanced-optimisation switch and SSE4.2,
/// AVX, AVX2 or AVX-512 respectively, level 3 asks for AVX2 alone.
void setTargetSettings(zemyx::OptimizerConfig& config, const llvm::TargetMachine& TM) {
  const llvm::ZemyxCodeGenOptions options = llvm::ZemyxCodeGenOptions::forMachine(&TM);
  config.m_LibVHQAllowed = options.SupportLibraryAllowed;
  config.m_ZemyxLibMAllowed = options.MathLibraryAllowed;
  config.m_AdvancedOptim = options.AdvancedOptimization;
  const llvm::MCSubtargetInfo* STI = TM.getMCSubtargetInfo();
  // Without subtarget information no feature can be tested, so the level mask keeps the value the
  // configuration already had.
  if (!STI)
    return;
  const struct {
    unsigned Level;
    const char* Feature;
    bool NeedsSwitch;
  } levels[] = {{0, "+sse4.2", true}, {1, "+avx", true}, {2, "+avx2", true},
                {3, "+avx2", false}, {4, "+avx512f", true}};
  // Bit n stands for level n. An AVX2 machine without AVX-512 gives 1 + 2 + 4 + 8 = 15 with the
  // switch on, but only 8 with it off, since level 3 alone does not need the switch.
  uint32_t enabled = 0;
  for (const auto& level : levels)
    if ((!level.NeedsSwitch || options.AdvancedOptimization) && STI->checkFeatures(level.Feature))
      enabled |= 1u << level.Level;
  config.m_AdvancedOptLevels = enabled;
}

} // namespace

// Works on `module` in place and returns the same pointer. The target machine is handed back
// through `targetMachine`, so it outlives the optimiser, which holds only a plain pointer to it.
// Failures leave as exceptions, and the success code is set only after the last step.
llvm::Module* Compiler::BuildProgram(llvm::Module* module, const char* options,
                                     ProgramBuildResult* result,
                                     std::unique_ptr<llvm::TargetMachine>& targetMachine,
                                     const std::string& /*hash*/) {
  if (!s_commandLineError.empty())
    throw CompilerException(s_commandLineError, CL_DEV_ERROR_FAIL);
  validateVectorizerMode(result->LogS());
  const CompilerBuildOptions buildOptions(options);
  {
    // Must be done before GetTargetMachine, which takes the optimisation switch from this entry.
    // The lock covers just the map, so builds on other threads are not held up.
    std::lock_guard<std::mutex> lock(m_buildOptionsMutex);
    m_buildOptions[std::this_thread::get_id()] = buildOptions;
  }
  materializeSpirTriple(module);
  targetMachine.reset(GetTargetMachine(module));
  // The optimiser depends on type sizes and alignments, so the module gets the machine's data
  // layout before any pass runs.
  module->setDataLayout(targetMachine->createDataLayout());

  zemyx::OptimizerConfig config;
  config.m_CPU = m_pCPUDetect;
  config.m_TransposeSize = m_transposeSize;
  config.m_TargetMachine = targetMachine.get();
  config.m_Profiling = buildOptions.GetProfilingFlag();
  config.m_DisableOpt = buildOptions.GetDisableOpt();
  config.m_RelaxedMath = buildOptions.GetRelaxedMath();
  config.m_DenormalsZero = buildOptions.GetDenormalsZero();
  config.m_Coverage = buildOptions.GetCoverage();
  config.m_RTLoopUnrollFactor = m_rtLoopUnrollFactor;
  config.m_StreamingAlways = m_streamingAlways;
  config.m_ExpensiveMemOpts = m_expensiveMemOpts;
  config.m_SubGroupConstructionMode = m_subGroupConstructionMode;
  setTargetSettings(config, *targetMachine);

  // The list belongs to the calling thread's built-in modules and is used by reference, so those
  // must not be reloaded while the optimiser is alive.
  llvm::SmallVector<llvm::Module*, 2>& builtins = GetBuiltinModuleList();
  std::unique_ptr<Optimizer> optimizer = CreateOptimizer(m_passManagerType, *module, builtins, config);
  optimizer->Optimize(result->LogS());
  if (optimizer->hasFatalError())
    throw CompilerException("Optimization error", CL_DEV_INVALID_BINARY);
  // Comes after optimisation, when the built-ins the program uses have been imported and their
  // tier-neutral vector-math names can be replaced. Without a processor description there is no
  // suffix, and the step is left out.
  if (m_pCPUDetect)
    ApplyBuiltinTier(*module, GetBuiltinTierSuffix(*m_pCPUDetect));
  result->SetBuildResult(CL_DEV_SUCCESS);
  return module;
}

std::unique_ptr<Optimizer> Compiler::CreateOptimizer(int passManagerType, llvm::Module& module,
                                                     llvm::SmallVectorImpl<llvm::Module*>& builtins,
                                                     const zemyx::OptimizerConfig& config) {
  // Only the value 1 selects OptimizerOCL; every other number falls through to OptimizerLTO.
  if (passManagerType == 1)
    return std::make_unique<OptimizerOCL>(module, builtins, config);
  return std::make_unique<OptimizerLTO>(module, builtins, config);
}

// The result holds exactly two modules: the tier's at index 0 and the shared one at index 1. They
// live in the calling thread's context and have to be destroyed before it.
llvm::SmallVector<std::unique_ptr<llvm::Module>, 2>
Compiler::LoadBuiltinModules(BuiltinLibrary* library) {
  std::lock_guard<std::recursive_mutex> lock(m_contextMutex);
  llvm::LLVMContext& context = *getLLVMContext();
  // The view does not copy the image, and a lazy module reads function bodies from it only when
  // they are needed. The library's image must therefore stay in memory as long as the modules. An
  // image need not end in a zero byte, so that check is turned off.
  auto open = [&context](const llvm::MemoryBuffer* image) {
    auto view = llvm::MemoryBuffer::getMemBuffer(image->getBuffer(), "",
                                                 /*RequiresNullTerminator=*/false);
    return llvm::getOwningLazyBitcodeModule(std::move(view), context);
  };

  llvm::SmallVector<std::unique_ptr<llvm::Module>, 2> modules;
  auto tier = open(library->GetTierImage());
  if (tier) {
    (*tier)->setModuleIdentifier("RTLibrary");
    modules.push_back(std::move(*tier));
  } else {
    // An unreadable tier image is tolerated: an empty module takes its place, so the shared module
    // keeps index 1.
    llvm::consumeError(tier.takeError());
    modules.push_back(std::make_unique<llvm::Module>("dummy", context));
  }

  // The shared image is mandatory, unlike the tier's. It takes over the triple and data layout of
  // the module at index 0, so that the two agree.
  auto shared = open(library->GetSharedImage());
  if (!shared) {
    llvm::consumeError(shared.takeError());
    throw CompilerException("Failed to allocate/parse buitin module", CL_DEV_ERROR_FAIL);
  }
  (*shared)->setTargetTriple(modules[0]->getTargetTriple());
  (*shared)->setDataLayout(modules[0]->getDataLayout());
  modules.push_back(std::move(*shared));
  return modules;
}

} // namespace Zemyx::OpenCL::DeviceBackend
