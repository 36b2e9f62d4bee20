// Launch latency of an empty kernel on the CPU device, one work-group and
// one work-group per worker: synchronous (enqueue with an event, wait,
// release) and pipelined (10,000 enqueues, then one Finish; the counter
// "per_launch_us", best of the iterations). BM_LaunchAllocations counts the
// heap allocations of a synchronous launch after warm-up: operator new and
// posix_memalign ("allocations"), of the empty kernel and of one with four
// SVM pointer arguments (goal: at most 2 + 4, the "allowed" counter; the
// pointer views live in the command's own block). The
// kernels come from a program scripted into the back-end double, whose
// runner returns at once.
// BM_LaunchThreads: 1, 2, 4 or 8 host threads at once, each launching the
// one-group empty kernel on its own in-order queue of the one context,
// synchronously (argument 1 = 0) or pipelined (5000 enqueues, then one
// Finish); "per_thread_launches_per_s" is each thread's rate, averaged over
// the threads, best of the iterations, and "slowest_thread" the lowest rate
// of that iteration. Run it with the process bound to the cores it may use.

#include "AllocationCounter.h"

#include "BackendDouble.h"
#include "CpuQueueSetup.h"
#include "Kernel.h"
#include "ProgramWithSource.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{
std::atomic<uint64_t> g_alignedAllocations{0};
constexpr uint32_t kPointerArguments = 4;
} // namespace

/// The kernel argument buffer is posix_memalign'ed: counted with the rest.
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    g_alignedAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = memalign(alignment, size ? size : 1);
    if (block == nullptr)
        return 12;
    *out = block;
    return 0;
}

namespace
{

uint64_t Allocations()
{
    return BenchSupport::AllocationCount() + g_alignedAllocations.load(std::memory_order_relaxed);
}

/// The CPU queue and the kernels "empty" and "pointers" of a program the
/// double built.
struct Setup : CpuQueueSetup
{
    Setup()
    {
        cl_uint units = 1;
        device->GetInfo(CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr);
        workers = units != 0 ? units : 1;

        BackendDouble::State* state = BackendDoubleGetState();
        {
            std::lock_guard<std::mutex> lock(state->scriptsMutex);
            BackendDouble::ScriptedProgram script;
            BackendDouble::ScriptedKernel empty;
            empty.name = "empty";
            script.kernels.push_back(empty);
            // The same empty body over kPointerArguments global pointers.
            BackendDouble::ScriptedKernel pointers;
            pointers.name = "pointers";
            for (uint32_t i = 0; i < kPointerArguments; ++i)
            {
                llvm::KernelArgument argument;
                argument.Kind = llvm::KARG_GLOBAL_PTR;
                argument.Size = sizeof(void*);
                argument.Offset = i * uint32_t(sizeof(void*));
                argument.IsMemoryObject = true;
                pointers.arguments.push_back(argument);
                pointers.memoryObjectIndexes.push_back(i);
            }
            script.kernels.push_back(pointers);
            state->scripts["launch_bench"] = script;
        }
        const char* source = "kernel void empty() {}";
        cl_int error = CL_SUCCESS;
        program = SharedPtr<Program>(new ProgramWithSource(context, 1, &source, nullptr, &error));
        const std::string binary = "script:launch_bench";
        for (const auto& deviceProgram : program->GetDevicePrograms())
        {
            IOCLDeviceAgent* agent = deviceProgram->GetDevice()->GetDeviceAgent();
            cl_dev_program devProgram = nullptr;
            agent->clDevCreateProgram(binary.size(), binary.data(), 1, &devProgram);
            cl_build_status status = CL_BUILD_ERROR;
            agent->clDevBuildProgram(devProgram, "", &status);
            deviceProgram->SetDeviceHandleInternal(devProgram);
            deviceProgram->SetBinaryInternal(0, nullptr, CL_PROGRAM_BINARY_TYPE_EXECUTABLE);
            deviceProgram->SetStateInternal(DEVICE_PROGRAM_BUILT);
        }
        program->SetContextDevicesToProgramMappingInternal();
        program->CreateKernel("empty", &kernel);
        contextModule->GetKernelsMap().AddObject(kernel);
        program->CreateKernel("pointers", &pointerKernel);
        contextModule->GetKernelsMap().AddObject(pointerKernel);
        // Each argument points into an SVM allocation of its own.
        for (uint32_t i = 0; i < kPointerArguments; ++i)
        {
            allocations.push_back(static_cast<char*>(context->SVMAlloc(0, 4096, 0)));
            pointerKernel->SetKernelArg(i, sizeof(void*), allocations.back() + 64, true, false);
        }
    }
    ~Setup()
    {
        module->Finish(queue);
        for (const SharedPtr<Kernel>& each : {kernel, pointerKernel})
        {
            contextModule->GetKernelsMap().RemoveObject(
                reinterpret_cast<const _cl_kernel_int*>(each->GetHandle()));
            program->GetKernelsMap().ReleaseObject(
                reinterpret_cast<_cl_kernel_int*>(each->GetHandle()));
        }
        kernel.Reset();
        pointerKernel.Reset();
        program.Reset();
        for (char* allocation : allocations)
            context->SVMFree(allocation);
    }

    void Launch(size_t groups, cl_event* event, const SharedPtr<Kernel>& which)
    {
        const size_t global[1] = {groups};
        const size_t local[1] = {1};
        module->EnqueueNDRangeKernel(queue, which->GetHandle(), 1, nullptr, global, local, 0,
                                     nullptr, event, nullptr);
    }
    void Launch(size_t groups, cl_event* event) { Launch(groups, event, kernel); }
    void SynchronousLaunch(size_t groups, bool withPointers = false)
    {
        cl_event event = nullptr;
        Launch(groups, &event, withPointers ? pointerKernel : kernel);
        module->WaitForEvents(1, &event);
        module->ReleaseEvent(event);
    }

    SharedPtr<Program> program;
    SharedPtr<Kernel> kernel;
    SharedPtr<Kernel> pointerKernel;
    std::vector<char*> allocations;
    size_t workers = 1;
};

size_t Groups(const Setup& setup, const benchmark::State& state)
{
    return state.range(0) == 0 ? 1 : setup.workers;
}

void BM_LaunchSynchronous(benchmark::State& state)
{
    Setup setup;
    const size_t groups = Groups(setup, state);
    for (int i = 0; i < 1000; ++i)
        setup.SynchronousLaunch(groups);
    for (auto _ : state)
        setup.SynchronousLaunch(groups);
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_LaunchPipelined(benchmark::State& state)
{
    constexpr int kLaunches = 10000;
    Setup setup;
    const size_t groups = Groups(setup, state);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLaunches; ++i)
            setup.Launch(groups, nullptr);
        setup.module->Finish(setup.queue);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    state.counters["per_launch_us"] = best * 1e6 / kLaunches;
    state.counters["groups"] = static_cast<double>(groups);
}

/// Argument 0: the kernel without arguments; 1: the kernel with
/// kPointerArguments SVM pointers, whose goal is at most 2 + k allocations
/// ("allowed").
void BM_LaunchAllocations(benchmark::State& state)
{
    Setup setup;
    const bool withPointers = state.range(0) != 0;
    for (int i = 0; i < 1000; ++i)
        setup.SynchronousLaunch(1, withPointers);
    const uint64_t before = Allocations();
    for (auto _ : state)
        setup.SynchronousLaunch(1, withPointers);
    state.counters["allocations"] = benchmark::Counter(double(Allocations() - before),
                                                       benchmark::Counter::kAvgIterations);
    if (withPointers)
        state.counters["allowed"] = 2 + kPointerArguments;
}

/// Arguments: host threads, then 0 for synchronous launches or 1 for
/// pipelined ones.
void BM_LaunchThreads(benchmark::State& state)
{
    constexpr int kLaunches = 5000;
    const int threads = static_cast<int>(state.range(0));
    const bool pipelined = state.range(1) != 0;
    Setup setup;
    std::vector<cl_command_queue> queues{setup.queue};
    for (int t = 1; t < threads; ++t)
        queues.push_back(setup.module->CreateCommandQueue(setup.context->GetHandle(),
                                                          setup.deviceHandle, nullptr, true,
                                                          nullptr));
    const size_t global[1] = {1};
    const size_t local[1] = {1};
    auto launch = [&](cl_command_queue queue, cl_event* event) {
        setup.module->EnqueueNDRangeKernel(queue, setup.kernel->GetHandle(), 1, nullptr, global,
                                           local, 0, nullptr, event, nullptr);
    };
    auto round = [&](cl_command_queue queue) {
        if (pipelined)
        {
            for (int i = 0; i < kLaunches; ++i)
                launch(queue, nullptr);
            setup.module->Finish(queue);
            return;
        }
        for (int i = 0; i < kLaunches; ++i)
        {
            cl_event event = nullptr;
            launch(queue, &event);
            setup.module->WaitForEvents(1, &event);
            setup.module->ReleaseEvent(event);
        }
    };

    // One warm-up round, then one round per iteration, every thread starting
    // together; the main thread only times and collects.
    const int rounds = 1 + static_cast<int>(state.max_iterations);
    std::vector<double> seconds(size_t(threads) * rounds, 0.0);
    std::barrier start(threads + 1);
    std::barrier done(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
            {
                start.arrive_and_wait();
                const auto begin = std::chrono::steady_clock::now();
                round(queues[t]);
                seconds[size_t(r) * threads + t] =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
                        .count();
                done.arrive_and_wait();
            }
        });
    start.arrive_and_wait();
    done.arrive_and_wait();
    double best = 0.0;
    double slowest = 0.0;
    int r = 1;
    for (auto _ : state)
    {
        start.arrive_and_wait();
        done.arrive_and_wait();
        double sum = 0.0;
        double lowest = 1e30;
        for (int t = 0; t < threads; ++t)
        {
            const double rate = kLaunches / seconds[size_t(r) * threads + t];
            sum += rate;
            lowest = std::min(lowest, rate);
        }
        if (sum / threads > best)
        {
            best = sum / threads;
            slowest = lowest;
        }
        ++r;
    }
    for (std::thread& worker : workers)
        worker.join();
    for (size_t t = 1; t < queues.size(); ++t)
    {
        setup.module->Finish(queues[t]);
        setup.module->ReleaseCommandQueue(queues[t]);
    }
    state.counters["per_thread_launches_per_s"] = best;
    state.counters["slowest_thread"] = slowest;
}

} // namespace

BENCHMARK(BM_LaunchSynchronous)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LaunchPipelined)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchAllocations)->Arg(0)->Arg(1)->Iterations(10000);
BENCHMARK(BM_LaunchThreads)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->ArgNames({"threads", "pipelined"})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
