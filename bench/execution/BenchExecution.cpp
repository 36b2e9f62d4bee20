/*
 * Drives an execution module directly, without the C API entry points, to time marker commands on
 * an in-order CPU queue, count their allocations and see how a blocked Finish spends its time.
 * Each benchmark call builds its own Setup, so queue history and reused storage do not carry over
 * from one row to the next.
 */
#include "Context.h"
#include "ContextModule.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>


using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{

/// The execution module over one context on the CPU device, with one in-order
/// queue.
struct Setup
{
    Setup()
    {
        FrameworkProxy* proxy = FrameworkProxy::Instance();
        PlatformModule& platform = *proxy->GetPlatformModule();
        cl_device_id handle = nullptr;
        platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle, nullptr);
        SharedPtr<FissionableDevice> cpu = platform.GetDevice(handle);
        contextModule = std::make_unique<ContextModule>(&platform);
        cl_int outcome = CL_SUCCESS;
        context = SharedPtr<Context>(new Context(nullptr, 1, &cpu, nullptr, nullptr, &outcome,
                                                 nullptr, nullptr, *contextModule));
        // Queue creation below passes the context by handle, so the context is registered first.
        contextModule->GetContextsMap().AddObject(context, true);
        module = std::make_unique<ExecutionModule>(&platform, contextModule.get());
        module->Initialize(nullptr, proxy->GetConfig(), nullptr);
        queue = module->CreateCommandQueue(context->GetHandle(), handle, nullptr, true, nullptr);
    }
    ~Setup()
    {
        module->ReleaseAllUserEvents(false);
        module->DeleteAllActiveQueues(false);
        // Reset by hand because members are destroyed after this body has run: the module must go
        // before the context leaves the map.
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
    }

    // Enqueues a marker, waits for its event and releases it, so repeated trips do not pile up
    // event references.
    void MarkerRoundTrip()
    {
        cl_event marker = nullptr;
        module->EnqueueMarker(queue, &marker, nullptr);
        module->WaitForEvents(1, &marker);
        module->ReleaseEvent(marker);
    }

    // Members are destroyed in reverse order, so this outlives the context and the module, which
    // were both given it.
    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
    cl_command_queue queue = nullptr;
};

/// Marker round trip on an idle queue after `range(0)` earlier markers.
void BM_MarkerRoundTrip(benchmark::State& state)
{
    Setup setup;
    // Untimed history: comparing the rows for 1,000 and 100,000 earlier markers shows whether a
    // trip's cost grows with the queue's past.
    for (int64_t i = 0; i < state.range(0); ++i)
        setup.MarkerRoundTrip();
    for (auto _ : state)
        setup.MarkerRoundTrip();
}

/// Heap allocations per marker round trip, averaged after a warm-up: the
/// marker's event only, since the command's storage and the events map's
/// node are reused.
void BM_MarkerAllocations(benchmark::State& state)
{
    Setup setup;
    for (int i = 0; i < 1000; ++i)
        setup.MarkerRoundTrip();
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        setup.MarkerRoundTrip();
    state.counters["allocations"] = benchmark::Counter(
        double(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Processor time of the calling thread alone, so both readings must come from the thread being
// measured. 1 s and 500,000,000 ns give 1.5.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A Finish blocked 200 ms on an unset user event: the share of that time the
/// waiting thread spends on the processor.
void BM_FinishBlockedOnUserEvent(benchmark::State& state)
{
    Setup setup;
    double cpuFraction = 0;
    for (auto _ : state)
    {
        cl_int error = 0;
        cl_event user = setup.module->CreateUserEvent(setup.context->GetHandle(), &error);
        cl_event marker = nullptr;
        // The marker depends on the unset user event, which keeps the Finish below from completing
        // early.
        setup.module->EnqueueMarkerWithWaitList(setup.queue, 1, &user, &marker, nullptr);
        double cpu = 0;
        double wall = 0;
        // The thread takes its own readings around Finish, since the main thread's clock would not
        // show what the waiter uses.
        std::thread finisher([&] {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            setup.module->Finish(setup.queue);
            cpu = ThreadCpuSeconds() - cpuStart;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        setup.module->SetUserEventStatus(user, CL_COMPLETE);
        // The join also makes `cpu` and `wall`, plain doubles written by the other thread, ready
        // to read here.
        finisher.join();
        // 0.002 s of processor time over 0.2 s gives 0.01, a sleeping wait; a busy loop would come
        // near 1.
        cpuFraction = cpu / wall;
        setup.module->ReleaseEvent(marker);
        setup.module->ReleaseEvent(user);
    }
    state.counters["waiter_cpu_fraction"] = cpuFraction;
}

} // namespace

BENCHMARK(BM_MarkerRoundTrip)->Arg(1000)->Arg(100000)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MarkerAllocations)->Iterations(100000);
// One iteration already lasts about 200 ms, and the main thread sleeps through most of it, so real
// time is reported.
BENCHMARK(BM_FinishBlockedOnUserEvent)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
