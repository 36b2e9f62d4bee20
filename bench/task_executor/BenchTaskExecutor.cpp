// (a) an ITaskSet of 1,000,000 trivial work-groups (1-D, grain 1, dynamic
//     scheduler) on an in-order list over all workers, waited for with
//     WaitForCompletion;
// (b) tbb::parallel_for over blocked_range<size_t>(0, 1000000) with the auto
//     partitioner and the same per-group work: the same task set's
//     ExecuteIteration through the ITaskSet interface, stopping at a false
//     answer as a chunk does, in an arena of the same concurrency;
// (c) (b) with the body called directly instead of through the interface: not
//     part of the goal, it shows what one indirect call per group costs.
// Besides, the fixed cost of one small ND-range through the list.
// Repetitions are interleaved; the program prints the medians and (a)/(b).
// It also counts global operator new calls during enqueues of ready-made tasks.
//
// The target is compiled without speculative devirtualization: with it GCC
// guesses the trivial task set in (b), inlines it and turns (b) into (c),
// while the executor's loop, compiled apart, always calls through the table.

#include "CommandLists.h"
#include "TBBTaskExecutor.h"
#include "TEDevice.h"
#include "TaskDoubles.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

// The replaced operators below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
std::atomic<bool> g_countAllocations{false};
std::atomic<size_t> g_allocations{0};
} // namespace

void* operator new(size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace Zemyx::OpenCL::TaskExecutor;

namespace
{
constexpr size_t kGroups = 1000000;
std::vector<size_t> g_out(kGroups);

/// The per-group work of every loop. Kept out of line so that each loop runs one
/// call per index, and the comparison measures the scheduling around it, not
/// how well the compiler vectorises an inlined body.
[[gnu::noinline]] void body(size_t i) { g_out[i] = i * 3 + 1; }

class TrivialTaskSet : public TaskExecutorDoubles::TaskSetDouble
{
public:
    explicit TrivialTaskSet(size_t groups = kGroups) : TaskSetDouble(groups) {}
    const char* GetTypeName() const override { return "TrivialTaskSet"; }
    void* AttachToThread(void*, size_t, const size_t*, const size_t*,
                         Zemyx::OpenCL::TaskExecutor::ChunkStorage&) override
    {
        return this;
    }
    bool ExecuteIteration(size_t x, size_t, size_t, void*) override
    {
        body(x);
        return true;
    }
};

class EmptyTask : public TaskExecutorDoubles::TaskDouble
{
public:
    const char* GetTypeName() const override { return "EmptyTask"; }
};

SharedPtr<ITEDevice>& Device()
{
    static SharedPtr<ITEDevice> device = [] {
        GetTaskExecutor()->Init(0xFFFFFFFFu, nullptr, 8u << 20);
        RootDeviceCreationParam param;
        return GetTaskExecutor()->CreateRootDevice(param, nullptr, nullptr);
    }();
    return device;
}

void BM_ExecutorTaskSet(benchmark::State& state)
{
    SharedPtr<ITaskList> list = Device()->CreateTaskList(CommandListCreationParam{});
    SharedPtr<ITaskBase> taskSet(new TrivialTaskSet);
    for (auto _ : state)
    {
        list->Enqueue(taskSet);
        list->WaitForCompletion(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}

/// What the list adds per ND-range besides the loop: enqueue, the master's
/// join, the executor task, Init and Finish.
void BM_ExecutorFixedCost(benchmark::State& state)
{
    SharedPtr<ITaskList> list = Device()->CreateTaskList(CommandListCreationParam{});
    SharedPtr<ITaskBase> taskSet(new TrivialTaskSet(16));
    for (auto _ : state)
    {
        list->Enqueue(taskSet);
        list->WaitForCompletion(nullptr);
    }
}

void BM_PlainParallelFor(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(Device()->GetConcurrency()));
    TrivialTaskSet trivial;
    ITaskSet* taskSet = &trivial;
    // The loop must not learn the dynamic type: it calls through the table.
    benchmark::DoNotOptimize(taskSet);
    for (auto _ : state)
    {
        arena.execute([taskSet] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, kGroups),
                              [taskSet](const tbb::blocked_range<size_t>& r) {
                                  for (size_t i = r.begin(); i != r.end(); ++i)
                                      if (!taskSet->ExecuteIteration(i, 0, 0, taskSet))
                                          break;
                              },
                              tbb::auto_partitioner());
        });
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}

void BM_PlainParallelForDirectCall(benchmark::State& state)
{
    tbb::task_arena arena(static_cast<int>(Device()->GetConcurrency()));
    for (auto _ : state)
    {
        arena.execute([] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, kGroups),
                              [](const tbb::blocked_range<size_t>& r) {
                                  for (size_t i = r.begin(); i != r.end(); ++i)
                                      body(i);
                              },
                              tbb::auto_partitioner());
        });
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}

void BM_EnqueueAllocations(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<SharedPtr<ITaskBase>> tasks;
    for (size_t i = 0; i < n; ++i)
        tasks.emplace_back(new EmptyTask);
    double perEnqueue = 0;
    for (auto _ : state)
    {
        SharedPtr<ITaskList> list = Device()->CreateTaskList(CommandListCreationParam{});
        g_allocations = 0;
        g_countAllocations = true;
        for (const auto& task : tasks)
            list->Enqueue(task);
        g_countAllocations = false;
        perEnqueue = static_cast<double>(g_allocations.load()) / static_cast<double>(n);
        list->WaitForCompletion(nullptr);
    }
    state.counters["allocations_per_enqueue"] = perEnqueue;
}

BENCHMARK(BM_ExecutorTaskSet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainParallelFor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainParallelForDirectCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExecutorFixedCost)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EnqueueAllocations)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

/// Keeps the medians of the loops for the ratios.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_medians;
};
} // namespace

int main(int argc, char** argv)
{
    // The defaults go first, so that the same flags on the command line win.
    std::string repetitions = "--benchmark_repetitions=10";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions.data(), interleave.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.m_medians["BM_ExecutorTaskSet"];
    const double b = reporter.m_medians["BM_PlainParallelFor"];
    const double c = reporter.m_medians["BM_PlainParallelForDirectCall"];
    if (a > 0 && b > 0)
        std::printf("median (a) executor task set: %.3f ms\nmedian (b) plain parallel_for: %.3f ms\n"
                    "ratio (a)/(b): %.3f (goal <= 1.3)\n",
                    a, b, a / b);
    if (b > 0 && c > 0)
        std::printf("median (c) plain parallel_for, direct call: %.3f ms\n"
                    "ratio (b)/(c), the indirect call per group: %.3f\n",
                    c, b / c);
    benchmark::Shutdown();
    return 0;
}
