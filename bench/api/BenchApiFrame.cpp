#include "ApiFunctionTable.h"
#include "TracingControl.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
/// Heap allocations (malloc, and operator new through it) while counting.
std::atomic<long> g_allocations{0};
/// Set on the measuring threads inside their timed loop only.
thread_local bool t_counting = false;
} // namespace

// operator new of the C++ runtime reaches this malloc too.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    if (t_counting)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

using namespace Zemyx::OpenCL::Framework;

namespace
{

cl_platform_id Platform()
{
    static cl_platform_id platform = [] {
        cl_platform_id handle = nullptr;
        clGetPlatformIDs(1, &handle, nullptr);
        return handle;
    }();
    return platform;
}

template <class Query> void Measure(benchmark::State& state, Query query)
{
    query(); // Warm: the singleton and first-call caches stay outside the count.
    if (state.thread_index() == 0)
        g_allocations = 0;
    t_counting = true;
    for (auto _ : state)
        query();
    t_counting = false;
    if (state.thread_index() == 0)
    {
        state.counters["allocations"] = benchmark::Counter(
            static_cast<double>(g_allocations.load()), benchmark::Counter::kAvgIterations);
        if (g_allocations.load() != 0)
            state.SkipWithError("the call allocated");
    }
}

void BM_ExportedGetPlatformInfo(benchmark::State& state)
{
    cl_platform_id platform = Platform();
    char name[64];
    size_t size = 0;
    Measure(state, [&] {
        benchmark::DoNotOptimize(clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(name), name, &size));
    });
}
BENCHMARK(BM_ExportedGetPlatformInfo)->Threads(1)->Threads(4)->UseRealTime();

void BM_ModuleGetPlatformInfo(benchmark::State& state)
{
    cl_platform_id platform = Platform();
    PlatformModule* module = FrameworkProxy::Instance()->GetPlatformModule();
    char name[64];
    size_t size = 0;
    Measure(state, [&] {
        benchmark::DoNotOptimize(module->GetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(name), name, &size));
    });
}
BENCHMARK(BM_ModuleGetPlatformInfo)->Threads(1)->Threads(4)->UseRealTime();

void CL_CALLBACK Ignore(cl_uint, HostSideTracing::TracingCallRecord*, void*) {}

/// One enabled handle selecting another function: every call takes the reader
/// count (a compare-and-swap in, a decrement out) and tests one mask.
void BM_ExportedGetPlatformInfoTracingOn(benchmark::State& state)
{
    static int owner;
    cl_tracing_handle_zemyx handle = nullptr;
    if (state.thread_index() == 0)
    {
        clCreateTracingHandleZEMYX(&owner, Ignore, nullptr, &handle);
        clSetTracingPointZEMYX(handle, ApiTracingId::clFinish, CL_TRUE);
        clEnableTracingZEMYX(handle);
    }
    cl_platform_id platform = Platform();
    char name[64];
    size_t size = 0;
    Measure(state, [&] {
        benchmark::DoNotOptimize(clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(name), name, &size));
    });
    if (state.thread_index() == 0)
        clDestroyTracingHandleZEMYX(handle);
}
BENCHMARK(BM_ExportedGetPlatformInfoTracingOn)->Threads(1)->UseRealTime();

/// A control call (enable then disable of a second handle) while the given
/// number of threads make traced calls without pause, each callback spinning a
/// little so that the calls overlap: the time a control call waits for the
/// calls in progress.
void BM_TracingControlUnderTracedLoad(benchmark::State& state)
{
    static int owner;
    struct Busy
    {
        static void CL_CALLBACK Spin(cl_uint, HostSideTracing::TracingCallRecord*, void*)
        {
            for (int i = 0; i < 200; ++i)
                __builtin_ia32_pause();
        }
    };
    cl_tracing_handle_zemyx load = nullptr;
    cl_tracing_handle_zemyx toggled = nullptr;
    clCreateTracingHandleZEMYX(&owner, Busy::Spin, nullptr, &load);
    clSetTracingPointZEMYX(load, ApiTracingId::clGetPlatformInfo, CL_TRUE);
    clEnableTracingZEMYX(load);
    clCreateTracingHandleZEMYX(&owner, Busy::Spin, nullptr, &toggled);
    cl_platform_id platform = Platform();
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < state.range(0); ++t)
        callers.emplace_back([&] {
            char name[64];
            while (!stop.load(std::memory_order_relaxed))
                clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(name), name, nullptr);
        });
    for (auto _ : state)
    {
        clEnableTracingZEMYX(toggled);
        clDisableTracingZEMYX(toggled);
    }
    stop.store(true);
    for (std::thread& caller : callers)
        caller.join();
    clDestroyTracingHandleZEMYX(toggled);
    clDestroyTracingHandleZEMYX(load);
}
BENCHMARK(BM_TracingControlUnderTracedLoad)->Arg(4)->Arg(8)->UseRealTime()->Unit(
    benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
