// The library kernel "copy" over 64 MiB, prepared once and run group by
// group with RunGroup on every worker of a TBB arena, against one memcpy of
// the same bytes on one thread. Both report bytes per second (GB/s).

#include "UniformKernelArgs.h"
#include "cl_dev_backend_api.h"
#include "kernel/Kernel.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// 64 MiB in groups of 64 KiB divides evenly, 2^26 / 2^16 = 1024, so no group is partial. The size
// is also a multiple of 4096, as aligned_alloc needs in Buffers.
constexpr size_t kBytes = size_t(64) << 20;
constexpr size_t kGroup = size_t(1) << 16;

struct DefaultOptions : ICLDevBackendOptions {
  bool GetBooleanValue(int, bool value) const override { return value; }
  int GetIntValue(int, int value) const override { return value; }
  const char* GetStringValue(int, const char* value) const override { return value; }
  bool GetValue(int, void*, size_t*) const override { return false; }
};

/// The compile service's library program, for the whole run.
const Kernel* CopyKernel() {
  // The lambda runs once, on the first call, and its result is kept, a null from a failed step
  // included. The || chain stops at the first failure, so no step uses a pointer that the step
  // before it did not deliver.
  static const Kernel* kernel = [] {
    static DefaultOptions options;
    ICLDevBackendCompilationService* service = nullptr;
    ICLDevBackendProgram_* library = nullptr;
    const char* names = nullptr;
    const ICLDevBackendKernel_* found = nullptr;
    if (InitDeviceBackend(nullptr) != CL_DEV_SUCCESS ||
        GetDeviceBackendFactory()->GetCompilationService(&options, &service) != CL_DEV_SUCCESS ||
        service->GetLibraryProgram(&library, &names) != CL_DEV_SUCCESS ||
        library->GetKernelByName("copy", &found) != CL_DEV_SUCCESS)
      return static_cast<const Kernel*>(nullptr);
    return static_cast<const Kernel*>(found);
  }();
  return kernel;
}

struct Buffers {
  // Filling both buffers touches their pages before the timed loop. The differing patterns, 0x3C
  // and 0, make the final memcmp fail if nothing was copied.
  Buffers() : from(std::aligned_alloc(4096, kBytes)), to(std::aligned_alloc(4096, kBytes)) {
    std::memset(from, 0x3C, kBytes);
    std::memset(to, 0, kBytes);
  }
  ~Buffers() {
    std::free(from);
    std::free(to);
  }
  void* from;
  void* to;
};

void BM_LibraryCopy(benchmark::State& state) {
  const Kernel* kernel = CopyKernel();
  if (!kernel) {
    state.SkipWithError("the back end's library program has no \"copy\"");
    return;
  }
  const int workers = static_cast<int>(state.range(0));
  Buffers buffers;
  const size_t explicitSize = kernel->GetExplicitArgumentBufferSize();
  // Rounds up to a multiple of 64, the alignment passed to aligned_alloc: a sum of 200 becomes 263
  // & ~63 = 256.
  const size_t size = (explicitSize + sizeof(UniformKernelArgs) + 63) & ~size_t(63);
  void* arguments = std::aligned_alloc(64, size);
  std::memset(arguments, 0, size);
  // Stores the pointer itself, not the data: destination at byte 0, source at byte 8.
  std::memcpy(arguments, &buffers.to, sizeof(void*));
  std::memcpy(static_cast<char*>(arguments) + 8, &buffers.from, sizeof(void*));
  // Refers into the argument block just past the explicit arguments, so the kernel call sees these
  // writes.
  auto& uniform = *reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(arguments) + explicitSize);
  uniform.WorkDim = 1;
  uniform.GlobalSize_[0] = kBytes;
  uniform.LocalSize_[0][0] = kGroup;
  uniform.LocalSize_[1][0] = kGroup;
  uniform.DeviceConcurrency = workers;
  if (kernel->PrepareKernelArguments(arguments, nullptr, 0, workers, false) != CL_DEV_SUCCESS) {
    state.SkipWithError("PrepareKernelArguments failed");
    std::free(arguments);
    return;
  }
  // Must follow PrepareKernelArguments: the block was zeroed and nothing here sets this count.
  const size_t groups = uniform.InternalNumGroups_[0];
  tbb::task_arena arena(workers);
  for (auto _ : state) {
    arena.execute([&] {
      tbb::parallel_for(size_t(0), groups, [&](size_t group) {
        // One state per group, on the stack of the thread running it, so concurrent groups share
        // none.
        ICLDevBackendKernelRunner::ICLDevExecutionState saved;
        kernel->PrepareThreadState(saved);
        const size_t id[3] = {group, 0, 0};
        kernel->RunGroup(arguments, id, nullptr, nullptr);
        kernel->RestoreThreadState(saved);
      });
    });
    benchmark::ClobberMemory();
  }
  // Compared once after the loop, outside the timing.
  if (std::memcmp(buffers.from, buffers.to, kBytes) != 0)
    state.SkipWithError("the copy is wrong");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  std::free(arguments);
}
// Wall time sets the rate, since the main thread's CPU time would miss the other workers.
// hardware_concurrency may return 0, hence the max with 1.
BENCHMARK(BM_LibraryCopy)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_MemcpyOneThread(benchmark::State& state) {
  Buffers buffers;
  for (auto _ : state) {
    std::memcpy(buffers.to, buffers.from, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
