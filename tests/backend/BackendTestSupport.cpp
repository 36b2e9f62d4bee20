/*
 * Supplies the shared tools of the back-end tests: processors of a chosen tier, OpenCL C and IR
 * compilation, JIT building, kernels wrapped around raw entry points, argument buffers, and scoped
 * files and environment variables. A typical run turns text into a module with ParseIR, builds and
 * links it with BuildAndJit, wraps the entry address with MakeKernelOver, fills an ArgumentBuffer
 * and executes groups through Kernel::RunGroup. Most helpers report trouble as a gtest failure and
 * return an empty or null result, so callers check before going on. The front end, the back end
 * and the runner fixtures are created once per process and shared.
 */
#include "BackendTestSupport.h"

#include "CPUDetect.h"
#include "ClangFECompiler.h"
#include "FECompilerAPI.h"
#include "IOCLFEBinaryResult.h"

#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "kernel/CPUJITContainer.h"
#include "kernel/Kernel.h"
#include "compiler/Compiler.h"
#include "compiler/ContextDiagnostics.h"
#include "compiler/ProgramBuildResult.h"
#include "exceptions/Exceptions.h"
#include "cl_dev_backend_api.h"
#include "TsanAnnotations.h"

#include <gtest/gtest.h>
#include <llvm/ADT/Twine.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/X86TargetParser.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace BackendTest {

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

/// A processor that has every feature; tests retarget it.
struct AnyProcessor : Zemyx::OpenCL::Utils::ICPUInfoSource {
  std::string GetHostCPUName() override { return "x86-64"; }
  llvm::StringMap<bool> GetHostCPUFeatures() override {
    llvm::StringMap<bool> features;
    // Ids run from just after CFS_NONE up to and including CFS_LAST; those without a name are
    // skipped.
    for (int id = Zemyx::OpenCL::Utils::CFS_NONE + 1; id <= Zemyx::OpenCL::Utils::CFS_LAST; ++id)
      if (const char* name =
              Zemyx::OpenCL::Utils::GetCPUFeatureName(static_cast<Zemyx::OpenCL::Utils::ECPUFeatureSupport>(id)))
        features[name] = true;
    return features;
  }
  std::string GetBrandString() override { return ""; }
  std::string GetVendorString() override { return "Test"; }
};

} // namespace

std::unique_ptr<Zemyx::OpenCL::Utils::CPUDetect>
ProcessorAtTier(int tier, const std::vector<std::string>& features) {
  using Zemyx::OpenCL::Utils::CPUDetect;
  using Zemyx::OpenCL::Utils::ECPU;
  AnyProcessor source;
  auto cpu = std::make_unique<CPUDetect>(source);
  // The features the tier means to LLVM (its generic processor's and those
  // it adds), as the compiler's processor selection gives them, then the
  // caller's.
  const Zemyx::OpenCL::Utils::LLVMTargetCPU target =
      CPUDetect::GetLLVMTargetCPU(static_cast<ECPU>(tier));
  llvm::SmallVector<llvm::StringRef, 32> listed;
  // Yields bare names such as "avx2", whereas target.features carries a leading sign that
  // drop_front removes before the lookup.
  llvm::X86::getFeaturesForCPU(target.cpu, listed);
  // Being a map, it keeps a feature implied by several others only once.
  llvm::StringMap<bool> implied;
  for (llvm::StringRef name : listed)
    llvm::X86::updateImpliedFeatures(name, true, implied);
  for (const std::string& feature : target.features)
    llvm::X86::updateImpliedFeatures(llvm::StringRef(feature).drop_front(), true, implied);
  std::vector<std::string> all;
  for (const auto& entry : implied)
    if (entry.getValue())
      all.push_back(("+" + entry.getKey()).str());
  // The caller's strings go last and unchanged; no "+" is added to them as it is to the names
  // above.
  all.insert(all.end(), features.begin(), features.end());
  cpu->ResetCPU(static_cast<ECPU>(tier), all);
  return cpu;
}

// The static initialiser runs once even when several threads arrive together, and the instance is
// kept until the process ends.
Zemyx::OpenCL::FECompilerAPI::IOCLFECompiler& FrontEnd() {
  static Zemyx::OpenCL::FECompilerAPI::IOCLFECompiler* compiler = [] {
    // Static, so the structure stays valid after the initialising lambda has returned.
    static const Zemyx::OpenCL::FECompilerAPI::CLANG_DEV_INFO info{
        "cl_khr_fp64 cl_khr_global_int32_base_atomics cl_khr_local_int32_base_atomics "
        "cl_khr_byte_addressable_store cl_khr_spir",
        "__opencl_c_fp64 __opencl_c_int64 __opencl_c_generic_address_space "
        "__opencl_c_program_scope_global_variables __opencl_c_atomic_order_acq_rel "
        "__opencl_c_atomic_order_seq_cst __opencl_c_atomic_scope_device",
        true, true, true, false};
    Zemyx::OpenCL::FECompilerAPI::IOCLFECompiler* instance = nullptr;
    EXPECT_EQ(0, Zemyx::OpenCL::ClangFE::CreateFrontEndInstance(&info, sizeof(info), &instance));
    return instance;
  }();
  return *compiler;
}

// Returns the front end's IR bytes, or an empty string if there is no result or no IR. A non-zero
// code that comes with a result is reported together with its error log.
std::string CompileKernels(const std::string& source, const std::string& options) {
  // Borrows the text of source and options, which both outlive the CompileProgram call.
  Zemyx::OpenCL::FECompilerAPI::FECompileProgramDescriptor descriptor{source.c_str(), 0, nullptr, nullptr,
                                                       options.c_str()};
  Zemyx::OpenCL::ClangFE::IOCLFEBinaryResult* result = nullptr;
  const int code = FrontEnd().CompileProgram(&descriptor, &result);
  std::string ir;
  if (result) {
    // Copied with an explicit length, as binary IR may contain zero bytes.
    if (result->GetIRSize())
      ir.assign(result->GetIR(), result->GetIRSize());
    EXPECT_EQ(code, 0) << result->GetErrorLog();
    // Comes last because the IR and the log are read from the result object.
    result->Release();
  }
  return ir;
}


// Takes two defaults from the environment so a whole test run can be switched from outside. An
// unset variable leaves its option absent, and a test may still overwrite either one.
TestOptions::TestOptions() {
  if (const char* text = std::getenv("CL_CONFIG_CPU_EXPENSIVE_MEM_OPT"))
    ints[CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS] = std::atoi(text);
  // Case is ignored, so "OCL" works too; other text leaves the option absent.
  if (const char* text = std::getenv("CL_CONFIG_LTO_PM"); text && strcasecmp(text, "ocl") == 0)
    ints[CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE] = 1;
}

void StartBackend() {
  static std::once_flag once;
  // ASSERT_EQ only returns from the lambda, so call_once counts a failed start as done: it is
  // reported once and not tried again.
  std::call_once(once, [] { ASSERT_EQ(InitDeviceBackend(nullptr), CL_DEV_SUCCESS); });
}

// Turns a CompilerException into a record the test can inspect. Other exception types pass through
// to gtest.
BuildFailure BuildExpectingFailure(Compiler& compiler, llvm::Module& module,
                                   std::unique_ptr<llvm::TargetMachine>* machine) {
  BuildFailure failure;
  ProgramBuildResult result;
  std::unique_ptr<llvm::TargetMachine> own;
  try {
    // With a machine argument the caller keeps the target machine that the build produces;
    // otherwise it goes into own and dies on return.
    compiler.BuildProgram(&module, "", &result, machine ? *machine : own, "");
  } catch (const Exceptions::CompilerException& e) {
    failure.failed = true;
    failure.what = e.what();
    failure.code = e.GetErrorCode();
  }
  // Read outside the handler, so the log is available whether or not the build threw.
  failure.log = result.GetBuildLog();
  return failure;
}

// The module belongs to context, which must outlive it. Bad text is reported with the parser's
// message and gives null.
std::unique_ptr<llvm::Module> ParseIR(const std::string& text, llvm::LLVMContext& context) {
  llvm::SMDiagnostic error;
  auto module = llvm::parseAssemblyString(text, error, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream out(message);
    error.print("fixture", out);
    ADD_FAILURE() << message;
  }
  return module;
}

// A file that cannot be opened yields an empty string, not an error; ReadFixture relies on this
// and therefore also treats an empty fixture as missing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The variables are set only between construction and Stop, so whatever reads them must run in
// that span. The process id in the path keeps test processes running in parallel apart.
PluginLog::PluginLog()
    : m_path((std::filesystem::temp_directory_path() /
              ("zemyx-backend-plugins-" + std::to_string(getpid()) + ".log"))
                 .string()) {
  // Drops a log left behind by an earlier process that had the same id.
  std::filesystem::remove(m_path);
  setenv("ZEMYX_TEST_PLUGIN_LOG", m_path.c_str(), 1);
  setenv("OCLBACKEND_PLUGINS", ZEMYX_TEST_PLUGIN_DIR "/libzemyx_test_plugin_a.so", 1);
}

PluginLog::~PluginLog() { Stop(); }

// Loads the log into m_lines and deletes the file. The flag makes a second call, including the one
// from the destructor, do nothing.
void PluginLog::Stop() {
  if (m_stopped)
    return;
  m_stopped = true;
  unsetenv("OCLBACKEND_PLUGINS");
  unsetenv("ZEMYX_TEST_PLUGIN_LOG");
  std::ifstream in(m_path);
  for (std::string line; std::getline(in, line);)
    m_lines.push_back(line);
  std::filesystem::remove(m_path);
}

// Counts lines that start with prefix and end with suffix. The lines are loaded by Stop, so the
// count is 0 before it.
long PluginLog::Count(const std::string& prefix, const std::string& suffix) const {
  return std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
    // The length check must precede the subtraction, which would wrap around for a line shorter
    // than suffix. The two parts may overlap: "ab" matches prefix "ab" with suffix "b".
    return line.rfind(prefix, 0) == 0 && line.size() >= suffix.size() &&
           line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
}

std::string ReadFixture(const std::string& name) {
  std::string text = ReadFile(std::string(ZEMYX_BACKEND_FIXTURES_DIR) + "/" + name);
  if (text.empty())
    ADD_FAILURE() << "fixture " << name << " is missing";
  return text;
}

void RunModulePasses(llvm::PassBuilder& builder, llvm::ModulePassManager& passes,
                     llvm::Module& module) {
  // The managers refer to one another, so this declaration order matters: destruction runs in
  // reverse, from module down to loop.
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  builder.registerModuleAnalyses(MAM);
  builder.registerCGSCCAnalyses(CGAM);
  builder.registerFunctionAnalyses(FAM);
  builder.registerLoopAnalyses(LAM);
  // Needed before run, so that passes at one level can reach analyses of another.
  builder.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  passes.run(module, MAM);
}

std::string WriteBitcode(const llvm::Module& module) {
  std::string bytes;
  llvm::raw_string_ostream out(bytes);
  llvm::WriteBitcodeToFile(module, out);
  return bytes;
}

// Uses a context of its own, declared before the module so that it is destroyed after it. Text
// that does not parse gives an empty string.
std::string BitcodeOf(const std::string& text) {
  llvm::LLVMContext context;
  ContextDiagnostics::InstallOn(context);
  auto module = ParseIR(text, context);
  return module ? WriteBitcode(*module) : std::string();
}

// Returns the object so that calls can be chained. A null value unsets the variable.
ScopedEnv& ScopedEnv::Set(const char* name, const char* value) {
  const char* old = std::getenv(name);
  m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  return *this;
}

ScopedEnv::~ScopedEnv() {
  // Undone newest first, so a name set more than once ends at the value it had before the first
  // Set.
  for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zemyx-backend-XXXXXX");
  // mkdtemp replaces the X characters in place, hence the writable buffer. If it fails, m_path
  // stays empty.
  if (mkdtemp(pattern.data()))
    m_path = pattern;
}

TempDir::~TempDir() {
  // The overload taking an error code does not throw on a failed removal, which matters inside a
  // destructor.
  std::error_code ignored;
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = m_path + "/" + name;
  // Lets name contain folders: "a/b.cl" creates "a" first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when its
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Multiplies one vector by 3. Sixteen 4-byte floats make 64 bytes and the accesses state align 64,
// so buffers given to this kernel need 64-byte alignment.
const char* const kWideVectorKernel = R"(
target triple = "spir64-unknown-unknown"
define spir_kernel void @k(ptr addrspace(1) noalias %a, ptr addrspace(1) noalias %b) #0 {
  %x = load <16 x float>, ptr addrspace(1) %a, align 64
  %y = fmul <16 x float> %x, splat (float 3.0)
  store <16 x float> %y, ptr addrspace(1) %b, align 64
  ret void
}
attributes #0 = { "min-legal-vector-width"="0" }
)";

// Builds the text of a module with one empty kernel. With debug on, nodes !1 to !3 are taken, so
// sourceMetadata has to use other numbers.
std::string OneKernelModule(const std::string& triple, int optLevel,
                            const std::string& sourceMetadata, bool debug) {
  std::string text = "target triple = \"" + triple + "\"\n" +
                     "define spir_kernel void @k(ptr addrspace(1) %p) #0 {\n  ret void\n}\n" +
                     "attributes #0 = { \"sycl-optlevel\"=\"" + std::to_string(optLevel) +
                     "\" }\n" + sourceMetadata;
  if (debug)
    text += "!llvm.dbg.cu = !{!1}\n!llvm.module.flags = !{!3}\n"
            "!1 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !2, "
            "emissionKind: FullDebug)\n"
            "!2 = !DIFile(filename: \"k.cl\", directory: \"/\")\n"
            "!3 = !{i32 2, !\"Debug Info Version\", i32 3}\n";
  return text;
}

bool RunOneWorkItem(void* entry, const std::vector<const void*>& pointers) {
  std::vector<llvm::KernelArgument> records;
  // Each pointer takes 8 bytes, so the third one lies at offset 16; the loop that fills the buffer
  // uses the same spacing.
  for (size_t i = 0; i < pointers.size(); ++i)
    records.push_back(llvm::KernelArgument{9, 8, static_cast<uint32_t>(8 * i), true});
  auto kernel = MakeKernelOver("k", entry, records);
  ArgumentBuffer buffer(*kernel);
  for (size_t i = 0; i < pointers.size(); ++i)
    buffer.Set(8 * i, pointers[i]);
  buffer.SetRange({1}, {1});
  // Must precede RunGroup, which receives the same buffer. A failure in either step makes the
  // function return false.
  if (kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false) != CL_DEV_SUCCESS)
    return false;
  const size_t group[3] = {0, 0, 0};
  return kernel->RunGroup(buffer.Data(), group, nullptr, nullptr) == CL_DEV_SUCCESS;
}

std::unique_ptr<llvm::LLVMContext> NewContext() {
  auto context = std::make_unique<llvm::LLVMContext>();
  ContextDiagnostics::InstallOn(*context);
  return context;
}

void* LinkedAddress(llvm::orc::LLJIT& jit, const std::string& name) {
  llvm::orc::JITDylibSearchOrder order;
  // The link order is copied out first, so the lookup itself runs after the callback has ended. It
  // covers the libraries the main one links to as well.
  jit.getMainJITDylib().withLinkOrderDo(
      [&](const llvm::orc::JITDylibSearchOrder& linkOrder) { order = linkOrder; });
  auto found = jit.getExecutionSession().lookup(order, jit.mangleAndIntern(name));
  if (!found) {
    // LLVM requires an error to be handled before it is destroyed. A missing symbol is an ordinary
    // answer here, so it gives null without a test failure.
    llvm::consumeError(found.takeError());
    return nullptr;
  }
  return found->getAddress().toPtr<void*>();
}

// The module is parsed in the compiler's context, so the compiler must outlive the returned JIT.
std::unique_ptr<llvm::orc::LLJIT> BuildAndJit(CPUCompiler& compiler, const std::string& ir,
                                              std::vector<std::string>* calls) {
  auto module = ParseIR(ir, *compiler.getLLVMContext());
  if (!module)
    return nullptr;
  ProgramBuildResult result;
  std::unique_ptr<llvm::TargetMachine> machine;
  compiler.BuildProgram(module.get(), "", &result, machine, "");
  // Taken after the build, which works on the module in place, so the list holds the functions
  // that still have no body. It has to happen before the module is moved away.
  if (calls)
    for (const llvm::Function& function : *module)
      if (function.isDeclaration())
        calls->push_back(function.getName().str());
  auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
  llvm::orc::ThreadSafeModule owned(std::move(module), NewContext());
  if (llvm::Error error = jit->addIRModule(std::move(owned))) {
    ADD_FAILURE() << llvm::toString(std::move(error));
    return nullptr;
  }
  return jit;
}

std::string BuiltinLibraryDir() { return ZEMYX_BUILTIN_LIBRARY_DIR; }

namespace {

/// Kept for the whole process: kernels of any test may still point into it.
struct RunnerFixtures {
  TestCompilerConfig config;
  std::unique_ptr<CPUCompiler> compiler;
  std::unique_ptr<llvm::orc::LLJIT> jit;
  RunnerFixtures() {
    // Set before the compiler is constructed from config.
    config.loadBuiltins = false;
    compiler = std::make_unique<CPUCompiler>(config);
    auto module = ParseIR(ReadFixture("runner_kernels.ll"), *compiler->getLLVMContext());
    jit = compiler->CreateLLJIT(module.get(), nullptr, nullptr);
    if (llvm::Error error = jit->addIRModule(llvm::orc::ThreadSafeModule(
            std::move(module), NewContext())))
      ADD_FAILURE() << llvm::toString(std::move(error));
  }
};

} // namespace

// Starts the back end before the fixtures are first built. They are never deleted, so the returned
// address stays usable until the process ends, and the mutex lets one thread at a time look up a
// name.
void* RunnerEntry(const char* name) {
  StartBackend();
  static RunnerFixtures* fixtures = new RunnerFixtures();
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  auto address = fixtures->jit->lookup(name);
  if (!address) {
    ADD_FAILURE() << llvm::toString(address.takeError());
    return nullptr;
  }
  return address->toPtr<void*>();
}

// Wraps a bare entry point as a kernel with a single JIT container. Null properties are replaced
// by default ones.
std::unique_ptr<Kernel> MakeKernelOver(const char* name, const void* entry,
                                       std::vector<llvm::KernelArgument> arguments,
                                       KernelProperties* properties) {
  llvm::SmallVector<llvm::KernelArgument, 8> records(arguments.begin(), arguments.end());
  auto kernel = std::make_unique<Kernel>(name, records,
                                         properties ? properties : new KernelProperties());
  kernel->AddKernelJIT(new CPUJITContainer(entry, nullptr, nullptr, new KernelJITProperties()));
  return kernel;
}

std::unique_ptr<Kernel> MakeRunnerKernel(const char* name,
                                         std::vector<llvm::KernelArgument> arguments,
                                         KernelProperties* properties, const void* vectorEntry,
                                         unsigned vectorWidth) {
  auto kernel = MakeKernelOver(name, RunnerEntry(name), std::move(arguments), properties);
  // The scalar entry has already been added, so the vector version becomes the second container.
  // Without a vector entry, vectorWidth is ignored.
  if (vectorEntry) {
    auto* props = new KernelJITProperties();
    props->SetVectorSize(vectorWidth);
    kernel->AddKernelJIT(new CPUJITContainer(vectorEntry, nullptr, nullptr, props));
  }
  return kernel;
}

namespace {
/// One ND-range run by RunAllGroups. The worker tasks capture nothing and
/// read this after the stated hand-off: TBB passes work between threads in a
/// library ThreadSanitizer does not see.
struct GroupRun {
  const Kernel* kernel;
  const ArgumentBuffer* buffer;
  size_t counts[3];
  bool asChunk;
  std::vector<cl_dev_err_code> results;
};
// One pointer for the whole process, so two RunAllGroups calls must not overlap.
GroupRun* g_run = nullptr;
// This and g_runDone serve only through their addresses, as markers for the ThreadSanitizer
// annotations.
int g_runStarted = 0;
int g_runDone = 0;
} // namespace

// Runs each work-group as a TBB task and returns one code per group, in linear index order. The
// group counts must already be in the buffer; SetRange does not write them, and a zero count gives
// an empty result.
std::vector<cl_dev_err_code> RunAllGroups(const Kernel& kernel, const ArgumentBuffer& buffer,
                                          int workers, bool asChunk) {
  const UniformKernelArgs& args = buffer.Uniform();
  GroupRun run{&kernel,
               &buffer,
               {args.InternalNumGroups_[0], args.InternalNumGroups_[1],
                args.InternalNumGroups_[2]},
               asChunk,
               {}};
  const size_t total = run.counts[0] * run.counts[1] * run.counts[2];
  // Sized before the tasks start, so each task writes just its own element and no lock is needed.
  run.results.assign(total, 1);
  g_run = &run;
  ZEMYX_TSAN_RELEASE(&g_runStarted);
  tbb::task_arena arena(workers);
  arena.execute([total] {
    tbb::parallel_for(size_t(0), total, [](size_t index) {
      ZEMYX_TSAN_ACQUIRE(&g_runStarted);
      GroupRun& r = *g_run;
      Zemyx::OpenCL::DeviceBackend::ICLDevBackendKernelRunner::ICLDevExecutionState state;
      r.kernel->PrepareThreadState(state);
      // The first dimension varies fastest. With counts {4, 3, 2}, index 17 gives 17 % 4 = 1, 4 %
      // 3 = 1 and 17 / 12 = 1.
      const size_t id[3] = {index % r.counts[0], index / r.counts[0] % r.counts[1],
                            index / (r.counts[0] * r.counts[1])};
      r.results[index] =
          r.kernel->RunGroup(r.buffer->Data(), id, nullptr, r.asChunk ? &state : nullptr);
      // Pairs with PrepareThreadState on the same thread, because a worker may run many groups.
      r.kernel->RestoreThreadState(state);
      ZEMYX_TSAN_RELEASE(&g_runDone);
    });
  });
  ZEMYX_TSAN_ACQUIRE(&g_runDone);
  // The pointer refers to a local that is about to go out of scope.
  g_run = nullptr;
  return run.results;
}

ArgumentBuffer::ArgumentBuffer(const Kernel& kernel)
    : m_explicitSize(kernel.GetExplicitArgumentBufferSize()) {
  // Rounded up to a multiple of 64, as aligned_alloc expects a size that is a multiple of the
  // alignment: 100 bytes become 163 & ~63 = 128.
  const size_t size = (m_explicitSize + sizeof(UniformKernelArgs) + 63) & ~size_t(63);
  m_data = std::aligned_alloc(64, size);
  // Arguments and range fields that nobody sets therefore read as zero.
  std::memset(m_data, 0, size);
}

ArgumentBuffer::~ArgumentBuffer() { std::free(m_data); }

// Pass no more values than the kernel has parameters. A 4-byte parameter takes the low 32 bits, so
// a float must be given as its bit pattern; other sizes are written as 8 bytes.
void ArgumentBuffer::SetInOrder(const Kernel& kernel, std::initializer_list<uint64_t> arguments) {
  const llvm::KernelArgument* params = kernel.GetKernelParams();
  size_t i = 0;
  for (uint64_t value : arguments) {
    if (params[i].Size == 4)
      Set(params[i].Offset, static_cast<uint32_t>(value));
    else
      Set(params[i].Offset, value);
    ++i;
  }
}

// Returns null and fills error if the name is unknown or the parameter count differs; on success
// error is left alone.
const Kernel* FindKernel(const ICLDevBackendProgram_* program, const char* name,
                         size_t argumentCount, std::string& error) {
  const ICLDevBackendKernel_* found = nullptr;
  if (program->GetKernelByName(name, &found) != CL_DEV_SUCCESS) {
    error = std::string("no kernel ") + name;
    return nullptr;
  }
  const Kernel* kernel = static_cast<const Kernel*>(found);
  if (kernel->GetKernelParamsCount() != static_cast<int>(argumentCount)) {
    error = std::string(name) + " takes other arguments";
    return nullptr;
  }
  return kernel;
}

// The uniform block starts directly after the explicit arguments, which is why the constructor
// adds both sizes.
UniformKernelArgs& ArgumentBuffer::Uniform() const {
  return *reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(m_data) + m_explicitSize);
}

// local needs at least as many entries as global. Dimensions beyond those given are not touched.
void ArgumentBuffer::SetRange(std::vector<size_t> global, std::vector<size_t> local,
                              size_t threads) {
  UniformKernelArgs& args = Uniform();
  args.WorkDim = global.size();
  for (size_t d = 0; d < global.size(); ++d) {
    args.GlobalSize_[d] = global[d];
    args.LocalSize_[0][d] = local[d];
    // Size of the last, possibly smaller group: global 10 with local 4 leaves 2, while 8 with 4
    // leaves 0 and so uses the full 4. A zero local size skips the division and stores 0.
    const size_t tail = local[d] ? global[d] % local[d] : 0;
    args.LocalSize_[1][d] = tail ? tail : local[d];
  }
  args.DeviceConcurrency = threads;
}

} // namespace BackendTest
