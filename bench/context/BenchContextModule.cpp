#include "Context.h"
#include "ContextModule.h"
#include "MemoryObject.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>


using namespace Zemyx::OpenCL::Framework;


namespace
{

ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }

/// One context with one buffer for the whole run; never released.
struct Fixture
{
    Fixture()
    {
        cl_device_id device = nullptr;
        FrameworkProxy::Instance()->GetPlatformModule()->GetDeviceIDs(
            nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        context = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        buffer = Module().CreateBuffer(context, 0, 4096, nullptr, nullptr);
    }
    cl_context context = nullptr;
    cl_mem buffer = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// The map's mutex is held only for the search and the reference copy, so
// look-ups from several threads should scale until the mutex is contended.
void BM_MemObjectLookup(benchmark::State& state)
{
    cl_mem buffer = TheFixture().buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(Module().GetMemoryObject(buffer));
}
BENCHMARK(BM_MemObjectLookup)->ThreadRange(1, 4)->UseRealTime();

// Retain and release: one look-up each plus one atomic on the API count.
void BM_RetainReleaseMemObject(benchmark::State& state)
{
    cl_mem buffer = TheFixture().buffer;
    for (auto _ : state)
    {
        Module().RetainMemObject(buffer);
        Module().ReleaseMemObject(buffer);
    }
}
BENCHMARK(BM_RetainReleaseMemObject)->ThreadRange(1, 4)->UseRealTime();

// Create, initialise and register a buffer, then release it to 0; the device
// maximum allocation size is asked once per context, not per buffer. The
// registrations in the context's and the module's maps reuse the map nodes
// the previous release gave back, so they add no heap allocation.
void BM_CreateReleaseBuffer(benchmark::State& state)
{
    cl_context context = TheFixture().context;
    const size_t size = static_cast<size_t>(state.range(0));
    for (int i = 0; i < 16; ++i)
        Module().ReleaseMemObject(Module().CreateBuffer(context, 0, size, nullptr, nullptr));
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
    {
        cl_mem buffer = Module().CreateBuffer(context, 0, size, nullptr, nullptr);
        Module().ReleaseMemObject(buffer);
    }
    state.counters["allocations"] = benchmark::Counter(
        double(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateReleaseBuffer)->Arg(64)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
