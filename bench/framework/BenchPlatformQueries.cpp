#include "framework_proxy.h"
#include "platform_module.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

namespace
{
/// Heap allocations (malloc, and operator new through it) while g_counting is
/// set.
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};

void CountAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// operator new of the C++ runtime reaches this malloc too.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}

using namespace Zemyx::OpenCL::Framework;

namespace
{
PlatformModule& Platform() { return *FrameworkProxy::Instance()->GetPlatformModule(); }

cl_device_id Device()
{
    static cl_device_id device = [] {
        cl_device_id handle = nullptr;
        Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle, nullptr);
        return handle;
    }();
    return device;
}

template <class Query> void MeasureAllocations(benchmark::State& state, Query query)
{
    query(); // Warm: first-call caches and the singleton are outside the count.
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state)
        query();
    g_counting = false;
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(g_allocations.load()), benchmark::Counter::kAvgIterations);
    if (g_allocations.load() != 0)
        state.SkipWithError("platform or device query allocated");
}

void BM_GetPlatformInfoName(benchmark::State& state)
{
    char name[64];
    MeasureAllocations(state, [&] {
        benchmark::DoNotOptimize(
            Platform().GetPlatformInfo(nullptr, CL_PLATFORM_NAME, sizeof(name), name, nullptr));
    });
}
BENCHMARK(BM_GetPlatformInfoName);

void BM_GetDeviceInfoMaxComputeUnits(benchmark::State& state)
{
    cl_uint units = 0;
    cl_device_id device = Device();
    MeasureAllocations(state, [&] {
        benchmark::DoNotOptimize(Platform().GetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS,
                                                          sizeof(units), &units, nullptr));
    });
}
BENCHMARK(BM_GetDeviceInfoMaxComputeUnits);

// The device agent's own answer to the same query, for comparison: what it
// allocates is not the framework's.
void BM_AgentGetDeviceInfoMaxComputeUnits(benchmark::State& state)
{
    cl_uint units = 0;
    MeasureAllocations(state, [&] {
        benchmark::DoNotOptimize(
            clDevGetDeviceInfo(0, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr));
    });
}
BENCHMARK(BM_AgentGetDeviceInfoMaxComputeUnits);

void BM_Instance(benchmark::State& state)
{
    MeasureAllocations(state, [] { benchmark::DoNotOptimize(FrameworkProxy::Instance()); });
}
BENCHMARK(BM_Instance);
} // namespace

BENCHMARK_MAIN();
