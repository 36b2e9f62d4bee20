/*
 * Times empty work over three routes: task sets put on a command list, launch descriptors handed
 * to the dispatcher, and tasks in a plain TBB arena. Each route runs with either one group or one
 * group per dispatcher thread. Task sets are awaited through the list, while descriptors are
 * awaited by spinning on a counter that the device callbacks raise. The descriptor route also
 * reads allocation counters around its loop, and its kernel marks the phase whose allocations are
 * counted apart. The benchmarks share one lazily built device and one list, so each has to finish
 * its work before the next starts.
 */
#include "AllocationCounter.h"
#include "KernelDouble.h"
#include "SubdeviceDesc.h"
#include "TaskDispatcher.h"
#include "TaskDoubles.h"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <mutex>

// Latency of launching an empty task set through the dispatcher's command
// lists (enqueue, flush, wait), of a kernel-launch descriptor whose groups
// return at once (execute, flush, status-0 report), beside the same round
// trip through a bare TBB arena. Medians are reported per launch, with the
// descriptor path's allocations per launch.

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace Zemyx::OpenCL::TaskExecutor;
using Utils::SharedPtr;

namespace
{

class Callbacks : public IOCLFrameworkCallbacks
{
public:
    // Counts completions without looking at the command id, so a waiter can tell its own command
    // apart only while one is outstanding. The release increment pairs with the acquire loads in
    // DispatchDescriptor.
    void clDevCmdStatusChanged(cl_dev_cmd_id, void*, cl_uint status, cl_int, cl_ulong) override
    {
        if (status == CL_DEV_CMD_COMPLETE)
            completions.fetch_add(1, std::memory_order_release);
    }
    std::atomic<uint64_t> completions{0};
    ITaskExecutor* clDevGetTaskExecutor() override
    {
        static std::once_flag once;
        // The flag is static, so the executor is initialised once however many threads or
        // Callbacks objects ask for it.
        std::call_once(once, [] { GetTaskExecutor()->Init(0xFFFFFFFFu, nullptr, 0); });
        return GetTaskExecutor();
    }
};

// Ignores affinity notices and refuses pinning of the master thread.
class NoPinning : public IAffinityChangeObserver
{
public:
    void NotifyAffinity(int, uint32_t, bool, bool) override {}
    bool IsPinMasterAllowed() const override { return false; }
};

/// An index space of `groups` work-groups that do nothing.
class EmptyTaskSet : public TaskExecutorDoubles::TaskSetDouble
{
public:
    explicit EmptyTaskSet(size_t groups) : TaskSetDouble(groups) {}
    const char* GetTypeName() const override { return "EmptyTaskSet"; }
    bool IsCompleted() const override { return true; }
    bool ExecuteIteration(size_t x, size_t, size_t, void*) override
    {
        // Uses the index so that the compiler cannot treat the iteration as having no effect.
        benchmark::DoNotOptimize(x);
        return true;
    }
};

// Member order matters: the dispatcher's initialiser takes the addresses of the callbacks and the
// observer, so both are declared, and thus constructed, before it.
struct Device
{
    Callbacks callbacks;
    NoPinning observer;
    TaskDispatcher dispatcher{0, &callbacks, nullptr, nullptr, nullptr, nullptr, &observer};
    SharedPtr<ITaskList> list;

    Device()
    {
        // The dispatcher is initialised before it is asked for a command list.
        dispatcher.init();
        dispatcher.createCommandList(0, nullptr, &list);
    }
};

Device& TheDevice()
{
    static Device* device = new Device();
    return *device;
}

void DispatchEmpty(benchmark::State& state, bool groupPerWorker)
{
    Device& device = TheDevice();
    const size_t groups = groupPerWorker ? device.dispatcher.GetNumThreads() : 1;
    for (auto _ : state)
    {
        // A new task set is made for each launch, so its heap allocation is part of the measured
        // time.
        device.list->Enqueue(SharedPtr<ITaskBase>(new EmptyTaskSet(groups)));
        device.list->Flush();
        device.list->WaitForCompletion(nullptr);
    }
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_Dispatcher_OneGroup(benchmark::State& state) { DispatchEmpty(state, false); }
void BM_Dispatcher_GroupPerWorker(benchmark::State& state) { DispatchEmpty(state, true); }

void TbbEmpty(benchmark::State& state, bool groupPerWorker)
{
    Device& device = TheDevice(); // same worker count as the device
    const size_t groups = groupPerWorker ? device.dispatcher.GetNumThreads() : 1;
    // Static, so both group variants share one arena and its construction stays outside the loop.
    // The second argument reserves one slot for the calling thread.
    static tbb::task_arena arena(static_cast<int>(device.dispatcher.GetNumThreads()), 1);
    for (auto _ : state)
    {
        // Spawning and waiting both happen inside the arena, so the tasks run there and the caller
        // can help with them while it waits.
        arena.execute([&] {
            tbb::task_group group;
            for (size_t g = 0; g < groups; ++g)
                group.run([g] { benchmark::DoNotOptimize(g); });
            group.wait();
        });
    }
    state.counters["groups"] = static_cast<double>(groups);
}

/// A kernel whose groups return at once; marks the group phase.
class EmptyKernel : public CPUDeviceTests::KernelDouble
{
public:
    cl_dev_err_code PrepareThreadState(ICLDevExecutionState&) const override
    {
        // Sets a mark on the current thread that RestoreThreadState clears, so allocations in
        // between count towards the group phase.
        BenchSupport::SetThreadInCountedPhase(true);
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code RunGroup(const void*, const size_t*, void*, const ICLDevExecutionState*) const override
    {
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code RestoreThreadState(ICLDevExecutionState&) const override
    {
        BenchSupport::SetThreadInCountedPhase(false);
        return CL_DEV_SUCCESS;
    }
};

/// A type-6 descriptor from clDevCommandListExecute and flush to its
/// status-0 report.
void DispatchDescriptor(benchmark::State& state, bool groupPerWorker)
{
    Device& device = TheDevice();
    const size_t groups = groupPerWorker ? device.dispatcher.GetNumThreads() : 1;
    // The kernel and the launch live on this stack frame and serve every iteration, so they must
    // outlast all commands that refer to them.
    EmptyKernel kernel;
    CPUDeviceTests::LaunchDouble launch(kernel, 1, {groups}, {1});
    cl_dev_cmd_desc* cmds[] = {&launch.desc};
    const uint64_t allocationsBefore = BenchSupport::AllocationCount();
    const uint64_t groupPhaseBefore = BenchSupport::CountedPhaseAllocationCount();
    uint64_t launches = 0;
    for (auto _ : state)
    {
        // Read before the launch: with 5 completions so far the target is 6. Read afterwards, it
        // could already include this launch, and the loop would spin forever.
        const uint64_t target = device.callbacks.completions.load(std::memory_order_acquire) + 1;
        device.dispatcher.commandListExecute(device.list, cmds, 1);
        device.list->Flush();
        // Spins instead of sleeping, which keeps the wake-up of a blocked thread out of the
        // latency.
        while (device.callbacks.completions.load(std::memory_order_acquire) < target)
        {
        }
        // The descriptor's own reference, as clDevReleaseCommand drops it.
        auto* task = static_cast<ITaskBase*>(launch.desc.device_agent_data);
        // Cleared before the reference is dropped, so the reused descriptor does not keep a
        // pointer to a task that may be gone. Cleanup runs here only if this was the last
        // reference.
        launch.desc.device_agent_data = nullptr;
        if (task->DecRefCnt() == 0)
            task->Cleanup(false);
        ++launches;
    }
    // A completion report alone does not show that the list is done with the command, so the list
    // is drained before the locals go away.
    device.list->WaitForCompletion(nullptr);
    state.counters["groups"] = static_cast<double>(groups);
    // Avoids a division by zero if no launch ran. As an example, 3,000 allocations over 1,000
    // launches are reported as 3.
    if (launches)
    {
        state.counters["allocs_per_launch"] =
            static_cast<double>(BenchSupport::AllocationCount() - allocationsBefore) /
            static_cast<double>(launches);
        state.counters["group_phase_allocs"] =
            static_cast<double>(BenchSupport::CountedPhaseAllocationCount() - groupPhaseBefore) /
            static_cast<double>(launches);
    }
}

void BM_Descriptor_OneGroup(benchmark::State& state) { DispatchDescriptor(state, false); }
void BM_Descriptor_GroupPerWorker(benchmark::State& state) { DispatchDescriptor(state, true); }

void BM_BareTbbArena_OneGroup(benchmark::State& state) { TbbEmpty(state, false); }
void BM_BareTbbArena_GroupPerWorker(benchmark::State& state) { TbbEmpty(state, true); }

} // namespace

// With nine repetitions the median is one of the measured values and not the mean of two.
BENCHMARK(BM_Dispatcher_OneGroup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTbbArena_OneGroup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Dispatcher_GroupPerWorker)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Descriptor_OneGroup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Descriptor_GroupPerWorker)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTbbArena_GroupPerWorker)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
