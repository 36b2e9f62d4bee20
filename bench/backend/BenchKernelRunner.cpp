// Per-work-group overhead of the kernel runner: an empty JIT-compiled entry
// called directly and through RunGroup, on the stack path and on the heap
// path, on one thread and on every hardware thread, and on a stack the thread
// library does not know (where a worker goes on after a group of the process
// waited at a device-wide barrier), each group alone or the groups of one
// chunk. Counts the allocations a group makes (malloc, calloc, realloc and
// everything built on them).

#include "UniformKernelArgs.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ContextDiagnostics.h"
#include "config/GlobalCompilerConfig.h"
#include "kernel/CPUJITContainer.h"
#include "kernel/Kernel.h"

#include <benchmark/benchmark.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/Support/SourceMgr.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<uint64_t> g_allocations{0};
} // namespace

extern "C" void* malloc(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

std::unique_ptr<llvm::LLVMContext> newContext() {
  auto context = std::make_unique<llvm::LLVMContext>();
  ContextDiagnostics::InstallOn(*context);
  return context;
}

using Entry = void (*)(const void*, const size_t*, void*);

struct Config : ICompilerConfig {
  std::string prefix;
  std::string GetCpuArch() const override { return "auto"; }
  std::string GetCpuFeatures() const override { return ""; }
  size_t GetDeviceMaxWGSize() const override { return 8192; }
  int GetTransposeSize() const override { return -1; }
  int GetRTLoopUnrollFactor() const override { return 1; }
  bool GetUseTesko() const override { return false; }
  bool GetSerializeWorkGroups() const override { return false; }
  bool GetLoadBuiltins() const override { return false; }
  bool GetDumpHeuristicIRFlag() const override { return false; }
  const std::string& GetDumpFilenamePrefix() const override { return prefix; }
  bool GetStreamingAlways() const override { return false; }
  int GetExpensiveMemOpts() const override { return 0; }
  int GetPassManagerType() const override { return 0; }
  int GetSubGroupConstructionMode() const override { return 0; }
};

/// The empty kernel and two kernels over it: one whose groups fit the stack,
/// one whose groups need a heap block.
struct Fixture {
  Config config;
  std::unique_ptr<CPUCompiler> compiler;
  std::unique_ptr<llvm::orc::LLJIT> jit;
  Entry entry = nullptr;
  std::unique_ptr<Kernel> stackKernel, heapKernel;
  void* stackBuffer = nullptr;
  void* heapBuffer = nullptr;

  Fixture() {
    Compiler::Init();
    BuiltinModuleManager::Init();
    GlobalCompilerConfig global;
    global.LoadConfig();
    Compiler::InitGlobalState(global);
    compiler = std::make_unique<CPUCompiler>(config);
    llvm::SMDiagnostic error;
    auto module = llvm::parseAssemblyString("target triple = \"x86_64-pc-linux\"\n"
                                            "define void @empty(ptr %a, ptr %w, ptr %r) {\n"
                                            "  ret void\n}\n",
                                            error, *compiler->getLLVMContext());
    jit = compiler->CreateLLJIT(module.get(), nullptr, nullptr);
    llvm::cantFail(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), newContext())));
    entry = llvm::cantFail(jit->lookup("empty")).toPtr<Entry>();
    stackKernel = makeKernel(0, &stackBuffer);
    heapKernel = makeKernel(size_t(64) << 20, &heapBuffer);
  }

  std::unique_ptr<Kernel> makeKernel(size_t privateSize, void** buffer) {
    auto* properties = new KernelProperties();
    properties->SetPrivateMemorySize(privateSize);
    auto kernel = std::make_unique<Kernel>("empty", llvm::SmallVector<llvm::KernelArgument, 8>(),
                                           properties);
    kernel->AddKernelJIT(new CPUJITContainer(reinterpret_cast<const void*>(entry), nullptr,
                                             nullptr, new KernelJITProperties()));
    *buffer = std::aligned_alloc(64, 320);
    std::memset(*buffer, 0, 320);
    auto* args = static_cast<UniformKernelArgs*>(*buffer);
    args->WorkDim = 1;
    args->GlobalSize_[0] = 1 << 20;
    args->LocalSize_[0][0] = args->LocalSize_[1][0] = 1;
    kernel->PrepareKernelArguments(*buffer, nullptr, 0, 1, false);
    return kernel;
  }
};

Fixture& fixture() {
  static Fixture* instance = new Fixture();
  return *instance;
}

void reportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/group"] = benchmark::Counter(
      double(g_allocations.load() - before) / double(state.iterations()),
      benchmark::Counter::kAvgThreads);
}

void BM_DirectCall(benchmark::State& state) {
  Fixture& f = fixture();
  size_t record[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    f.entry(f.stackBuffer, record, nullptr);
    benchmark::ClobberMemory();
  }
}

void runGroups(benchmark::State& state, const Kernel& kernel, void* buffer) {
  const uint64_t before = g_allocations.load();
  size_t id[3] = {size_t(state.thread_index()), 0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(kernel.RunGroup(buffer, id, nullptr, nullptr));
  }
  reportAllocations(state, before);
}

void BM_RunGroupStack(benchmark::State& state) {
  Fixture& f = fixture();
  runGroups(state, *f.stackKernel, f.stackBuffer);
}

void BM_RunGroupHeap(benchmark::State& state) {
  Fixture& f = fixture();
  // The thread's block is made once, before timing.
  size_t id[3] = {0, 0, 0};
  f.heapKernel->RunGroup(f.heapBuffer, id, nullptr, nullptr);
  runGroups(state, *f.heapKernel, f.heapBuffer);
}

/// The timed loop of BM_RunGroupOnASchedulerStack, run on that stack.
struct SchedulerStackLoop {
  benchmark::State* state;
  const Kernel* kernel;
  void* buffer;
  bool inAChunk;
};
SchedulerStackLoop* g_schedulerStackLoop = nullptr;
ucontext_t g_schedulerStackReturn;

void runGroupsOnSchedulerStack() {
  SchedulerStackLoop& loop = *g_schedulerStackLoop;
  Kernel::ICLDevExecutionState chunk;
  if (loop.inAChunk)
    loop.kernel->PrepareThreadState(chunk);
  const size_t id[3] = {0, 0, 0};
  for (auto _ : *loop.state) {
    benchmark::DoNotOptimize(
        loop.kernel->RunGroup(loop.buffer, id, nullptr, loop.inAChunk ? &chunk : nullptr));
  }
  if (loop.inAChunk)
    loop.kernel->RestoreThreadState(chunk);
}

/// A 1 MiB stack above a guard page, as the task scheduler makes its own:
/// argument 0 runs each group alone (it finds its stack itself), 1 runs them
/// as one chunk (found once, before the first).
void BM_RunGroupOnASchedulerStack(benchmark::State& state) {
  Fixture& f = fixture();
  constexpr size_t size = size_t(1) << 20;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* at = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED || mprotect(at, page, PROT_NONE) != 0) {
    state.SkipWithError("no stack");
    return;
  }
  SchedulerStackLoop loop{&state, f.stackKernel.get(), f.stackBuffer, state.range(0) != 0};
  g_schedulerStackLoop = &loop;
  ucontext_t context;
  getcontext(&context);
  context.uc_stack.ss_sp = static_cast<char*>(at) + page;
  context.uc_stack.ss_size = size;
  context.uc_link = &g_schedulerStackReturn;
  makecontext(&context, &runGroupsOnSchedulerStack, 0);
  swapcontext(&g_schedulerStackReturn, &context);
  g_schedulerStackLoop = nullptr;
  munmap(at, size + page);
  state.SetLabel(loop.inAChunk ? "one chunk" : "groups alone");
}

const int kAllThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(BM_DirectCall)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_RunGroupStack)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_RunGroupHeap)->Threads(1)->Threads(kAllThreads)->UseRealTime();
BENCHMARK(BM_RunGroupOnASchedulerStack)->Arg(0)->Arg(1)->UseRealTime();

} // namespace
