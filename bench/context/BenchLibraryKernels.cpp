#include "Context.h"
#include "ContextModule.h"
#include "Kernel.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

// Every library copy and fill asks the context module for the calling
// thread's library kernel. The back-end double's library offers "alpha" and
// "beta"; the kernels exist after each thread's first request, so the loops
// measure the look-up alone: one mutex for all contexts, two map searches and
// a reference copy, and no allocation.

namespace
{

constexpr int kContexts = 8;

ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }

/// Contexts for the whole run; never released.
struct Fixture
{
    Fixture()
    {
        cl_device_id device = nullptr;
        FrameworkProxy::Instance()->GetPlatformModule()->GetDeviceIDs(
            nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        for (int i = 0; i < kContexts; ++i)
        {
            cl_context handle = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr,
                                                       nullptr);
            contexts.push_back(Module().GetContext(handle));
        }
    }
    std::vector<SharedPtr<Context>> contexts;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void Lookups(benchmark::State& state, Context* context)
{
    const std::string name = "alpha";
    if (!Module().GetLibraryKernel(context, name))
    {
        state.SkipWithError("the context has no library kernel \"alpha\"");
        return;
    }
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(Module().GetLibraryKernel(context, name));
    state.counters["allocations"] = benchmark::Counter(
        double(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// All threads ask in one context.
void BM_LibraryKernelOneContext(benchmark::State& state)
{
    Lookups(state, TheFixture().contexts[0].GetPtr());
}
BENCHMARK(BM_LibraryKernelOneContext)->ThreadRange(1, 8)->UseRealTime();

// Each thread asks in a context of its own: they meet only at the module's
// mutex.
void BM_LibraryKernelOwnContext(benchmark::State& state)
{
    Lookups(state, TheFixture().contexts[state.thread_index() % kContexts].GetPtr());
}
BENCHMARK(BM_LibraryKernelOwnContext)->ThreadRange(1, 8)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
