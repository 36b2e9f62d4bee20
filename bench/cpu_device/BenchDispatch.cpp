#include "SubdeviceDesc.h"
#include "TaskDispatcher.h"

#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <mutex>

// Latency of launching an empty task set through the dispatcher's command
// lists (enqueue, flush, wait), beside the same round trip through a bare TBB
// arena. Medians are reported per launch.

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace Zemyx::OpenCL::TaskExecutor;
using Utils::SharedPtr;

namespace
{

class Callbacks : public IOCLFrameworkCallbacks
{
public:
    void clDevCmdStatusChanged(cl_dev_cmd_id, void*, cl_uint, cl_int, cl_ulong) override {}
    ITaskExecutor* clDevGetTaskExecutor() override
    {
        static std::once_flag once;
        std::call_once(once, [] { GetTaskExecutor()->Init(0xFFFFFFFFu, nullptr, 0); });
        return GetTaskExecutor();
    }
};

class NoPinning : public IAffinityChangeObserver
{
public:
    void NotifyAffinity(int, uint32_t, bool, bool) override {}
    bool IsPinMasterAllowed() const override { return false; }
};

/// An index space of `groups` work-groups that do nothing.
class EmptyTaskSet : public ITaskSet
{
public:
    explicit EmptyTaskSet(size_t groups) : m_groups(groups) {}
    const char* GetTypeName() const override { return "EmptyTaskSet"; }
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return true; }
    void Cancel() override {}
    long Release() override { return 0; }
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
    int Init(size_t region[], unsigned int& dims, size_t) override
    {
        region[0] = m_groups;
        region[1] = region[2] = 1;
        dims = 1;
        return 0;
    }
    void* AttachToThread(void* context, size_t, const size_t*, const size_t*) override { return context; }
    void DetachFromThread(void*) override {}
    bool ExecuteIteration(size_t x, size_t, size_t, void*) override
    {
        benchmark::DoNotOptimize(x);
        return true;
    }
    bool Finish(FINISH_REASON) override { return true; }
    int OptimizeBy() const override { return 0; }
    size_t PreferredSequentialItemsPerThread() const override { return 1; }
    bool PreferNumaNodes() const override { return false; }

private:
    size_t m_groups;
};

struct Device
{
    Callbacks callbacks;
    NoPinning observer;
    TaskDispatcher dispatcher{0, &callbacks, nullptr, nullptr, nullptr, nullptr, &observer};
    SharedPtr<ITaskList> list;

    Device()
    {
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
    static tbb::task_arena arena(static_cast<int>(device.dispatcher.GetNumThreads()), 1);
    for (auto _ : state)
    {
        arena.execute([&] {
            tbb::task_group group;
            for (size_t g = 0; g < groups; ++g)
                group.run([g] { benchmark::DoNotOptimize(g); });
            group.wait();
        });
    }
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_BareTbbArena_OneGroup(benchmark::State& state) { TbbEmpty(state, false); }
void BM_BareTbbArena_GroupPerWorker(benchmark::State& state) { TbbEmpty(state, true); }

} // namespace

BENCHMARK(BM_Dispatcher_OneGroup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTbbArena_OneGroup)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Dispatcher_GroupPerWorker)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTbbArena_GroupPerWorker)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
