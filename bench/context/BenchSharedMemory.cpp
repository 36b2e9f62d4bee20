// Shared allocations: the address lookup among many live allocations, SVM and
// USM copies and zero fills beside memcpy/memset in the same run, and the CPU
// a blocking free uses while it waits.

#include "Context.h"
#include "ContextModule.h"
#include "SharedBuffer.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <CL/cl_ext_zemyx.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{

// Both accessors dereference what the framework singleton returns, with no null test, so the
// framework must provide both modules before the first benchmark asks.
ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }
ExecutionModule& Execution() { return *FrameworkProxy::Instance()->GetExecutionModule(); }

/// One context and one in-order queue for the whole run; never released.
struct Fixture
{
    // The order is fixed by the arguments: the device found first goes into the context, and both
    // go into the queue.
    Fixture()
    {
        FrameworkProxy::Instance()->GetPlatformModule()->GetDeviceIDs(
            nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        context = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = Execution().CreateCommandQueue(context, device, nullptr, false, nullptr);
    }
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
};

Fixture& TheFixture()
{
    // Built on the first call, so a run filtered to the memcpy or memset reference creates no
    // context at all.
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// Goal: a median at or under 200 ns among 10 000 live allocations.
void BM_LookupAmongLiveAllocations(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // Allocated ahead of the timed loop. The argument must be at least 1, because the loop indexes
    // this vector and takes a remainder by its size.
    std::vector<char*> live;
    for (int i = 0; i < state.range(0); ++i)
        live.push_back(static_cast<char*>(
            Module().USMHostAlloc(f.context, nullptr, 256, 0, nullptr)));
    // Resolved once and kept referenced, so the loop times the address search alone and not the
    // look-up of the context handle.
    SharedPtr<Context> context = Module().GetContext(f.context);
    size_t i = 0;
    for (auto _ : state)
    {
        // An address 100 bytes into a 256-byte allocation: the search has to find the enclosing
        // range, as a match on start addresses would miss it.
        benchmark::DoNotOptimize(context->GetUSMBufferContainingAddr(live[i] + 100));
        // 7919 shares no factor with 10000, so the walk visits each allocation once before
        // repeating, in scattered order: 0, 7919, 5838, 3757. Another argument keeps this only if
        // it is not a multiple of 7919.
        i = (i + 7919) % live.size();
    }
    for (char* pointer : live)
        Module().USMFree(f.context, pointer);
}
BENCHMARK(BM_LookupAmongLiveAllocations)->Arg(10000)->Repetitions(5)->ReportAggregatesOnly(true);

// 64 MiB, or 67,108,864 bytes, shared by the copies, the fills and their references so that the
// rates compare directly.
constexpr size_t kCopyBytes = size_t(64) << 20;

void BM_MemcpyReference(benchmark::State& state)
{
    // The constructors write both vectors, so their pages are already touched when timing starts.
    std::vector<char> a(kCopyBytes, 1), b(kCopyBytes);
    for (auto _ : state)
    {
        std::memcpy(b.data(), a.data(), kCopyBytes);
        // Makes the compiler treat the written bytes as observed; otherwise it could drop a copy
        // whose result is not read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopyBytes);
}
// Rates are taken from wall time here and in the queue benchmarks, since CPU time of the calling
// thread would leave out work done on other threads.
BENCHMARK(BM_MemcpyReference)->UseRealTime();

// Goal: each copy and fill at least 0.8 times the memcpy/memset figure.
void BM_SvmCopyBetweenAllocations(benchmark::State& state)
{
    Fixture& f = TheFixture();
    void* a = Module().SVMAlloc(f.context, 0, kCopyBytes, 0);
    void* b = Module().SVMAlloc(f.context, 0, kCopyBytes, 0);
    std::memset(a, 1, kCopyBytes);
    // The first copy touches the destination's pages for the first time: a
    // one-time cost the memcpy reference does not pay either.
    Execution().EnqueueSVMMemcpy(f.queue, CL_TRUE, b, a, kCopyBytes, 0, nullptr, nullptr, nullptr);
    // CL_TRUE makes the call return only after the copy is done, so each iteration covers a whole
    // copy and none is pending at the frees below.
    for (auto _ : state)
        Execution().EnqueueSVMMemcpy(f.queue, CL_TRUE, b, a, kCopyBytes, 0, nullptr, nullptr,
                                     nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopyBytes);
    Module().SVMFree(f.context, a);
    Module().SVMFree(f.context, b);
}
BENCHMARK(BM_SvmCopyBetweenAllocations)->UseRealTime();

void BM_UsmCopyBetweenAllocations(benchmark::State& state)
{
    Fixture& f = TheFixture();
    void* a = Module().USMDeviceAlloc(f.context, f.device, nullptr, kCopyBytes, 0, nullptr);
    void* b = Module().USMSharedAlloc(f.context, f.device, nullptr, kCopyBytes, 0, nullptr);
    std::memset(a, 1, kCopyBytes);
    // Untimed, for the same reason as the first SVM copy: it touches the destination's pages.
    Execution().EnqueueUSMMemcpy(f.queue, CL_TRUE, b, a, kCopyBytes, 0, nullptr, nullptr, nullptr);
    for (auto _ : state)
        Execution().EnqueueUSMMemcpy(f.queue, CL_TRUE, b, a, kCopyBytes, 0, nullptr, nullptr,
                                     nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopyBytes);
    Module().USMFree(f.context, a);
    Module().USMFree(f.context, b);
}
BENCHMARK(BM_UsmCopyBetweenAllocations)->UseRealTime();

void BM_MemsetReference(benchmark::State& state)
{
    std::vector<char> a(kCopyBytes, 1);
    for (auto _ : state)
    {
        std::memset(a.data(), 0, kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopyBytes);
}
BENCHMARK(BM_MemsetReference)->UseRealTime();

void BM_SvmZeroFill(benchmark::State& state)
{
    Fixture& f = TheFixture();
    void* a = Module().SVMAlloc(f.context, 0, kCopyBytes, 0);
    const uint32_t zero = 0;
    std::memset(a, 1, kCopyBytes);
    for (auto _ : state)
    {
        // The 4-byte pattern is repeated 16,777,216 times. This call has no blocking flag, so
        // Finish belongs inside the timed loop; it also leaves no fill pending when the memory is
        // freed.
        Execution().EnqueueSVMMemFill(f.queue, a, &zero, sizeof(zero), kCopyBytes, 0, nullptr,
                                      nullptr, nullptr);
        Execution().Finish(f.queue);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopyBytes);
    Module().SVMFree(f.context, a);
}
BENCHMARK(BM_SvmZeroFill)->UseRealTime();

// Goal: under 10 ms of CPU for a blocking free that waits 200 ms for a
// command held by a user event.
void BM_BlockingFreeWaitCpu(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state)
    {
        void* pointer = Module().USMDeviceAlloc(f.context, f.device, nullptr, 4096, 0, nullptr);
        cl_event gate = Execution().CreateUserEvent(f.context, nullptr);
        // The memset waits on the gate event, so the allocation stays in use by a queued command
        // until the opener thread completes the event.
        Execution().EnqueueUSMMemset(f.queue, pointer, 0, 4096, 1, &gate, nullptr, nullptr);
        // Has to start before the blocking free, which would otherwise wait for an event that
        // nobody completes. The lambda holds the gate by reference, hence the join before the
        // event is released.
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Execution().SetUserEventStatus(gate, CL_COMPLETE);
        });
        rusage before{};
        rusage after{};
        // RUSAGE_THREAD counts the calling thread only, so CPU used by the opener or by worker
        // threads does not enter the figure.
        getrusage(RUSAGE_THREAD, &before);
        Module().USMBlockingFree(f.context, pointer);
        getrusage(RUSAGE_THREAD, &after);
        opener.join();
        Execution().ReleaseEvent(gate);
        // User plus system time in milliseconds. A negative microsecond part corrects itself: from
        // 1 s 999,000 us to 2 s 1,000 us gives 1000 - 998 = 2 ms.
        const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1e3 +
                           (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e3 +
                           (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
                           (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3;
        state.counters["cpu_ms"] = cpu;
    }
}
// A fixed count, because each iteration sleeps for about 200 ms and the library would otherwise
// choose the number itself.
BENCHMARK(BM_BlockingFreeWaitCpu)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
