#include "Context.h"
#include "ContextModule.h"
#include "MemoryObject.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace Zemyx::OpenCL::Framework;

namespace
{
std::atomic<uint64_t> g_allocations{0};
} // namespace

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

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
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
    {
        cl_mem buffer = Module().CreateBuffer(context, 0, size, nullptr, nullptr);
        Module().ReleaseMemObject(buffer);
    }
    state.counters["allocations"] = benchmark::Counter(
        double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateReleaseBuffer)->Arg(64)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
