// The queue kinds side by side on the CPU device: eight native kernels of
// 2 ms then Finish on an out-of-order and an in-order queue ("overlap" is
// the out-of-order wall time over 16 ms / min(8, workers)); synchronous
// native-kernel launches on the immediate and the in-order queue; 10,000
// pipelined empty launches on an out-of-order and an in-order queue; and a
// command buffer of 100 recorded 64-byte copies against 100 direct copies
// ("allocations" per command).

#include "AllocationCounter.h"
#include "CpuQueueSetup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{

void CL_CALLBACK SpinTwoMilliseconds(void*)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

void CL_CALLBACK Nothing(void*) {}

cl_command_queue NewQueue(CpuQueueSetup& setup, cl_command_queue_properties bits)
{
    const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, bits, 0};
    return setup.module->CreateCommandQueue(setup.context->GetHandle(), setup.deviceHandle,
                                            properties, true, nullptr);
}

void NativeKernel(CpuQueueSetup& setup, cl_command_queue queue, void(CL_CALLBACK* body)(void*))
{
    int unused = 0;
    setup.module->EnqueueNativeKernel(queue, body, &unused, sizeof(unused), 0, nullptr, nullptr,
                                      0, nullptr, nullptr, nullptr);
}

/// range(0): 1 out of order, 0 in order.
void BM_EightTwoMillisecondKernels(benchmark::State& state)
{
    CpuQueueSetup setup;
    cl_command_queue queue =
        NewQueue(setup, state.range(0) != 0 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
            NativeKernel(setup, queue, SpinTwoMilliseconds);
        setup.module->Finish(queue);
    }
    // The device's workers, which follow the process's CPU mask.
    cl_uint units = 0;
    setup.device->GetInfo(CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr);
    const double workers = std::min(8u, std::max(1u, units));
    state.counters["workers"] = workers;
    state.counters["ideal_ms"] = 16.0 / workers;
}

/// range(0): 1 immediate, 0 in order; each launch waits for its kernel.
void BM_SynchronousEmptyLaunch(benchmark::State& state)
{
    CpuQueueSetup setup;
    const bool immediate = state.range(0) != 0;
    cl_command_queue queue = NewQueue(setup, immediate ? cl_command_queue_properties(1) << 31 : 0);
    for (auto _ : state)
    {
        NativeKernel(setup, queue, Nothing);
        if (!immediate)
            setup.module->Finish(queue);
    }
}

/// range(0): 1 out of order, 0 in order; 10,000 empty launches, then one
/// Finish; "allocations" per launch.
void BM_PipelinedEmptyLaunches(benchmark::State& state)
{
    CpuQueueSetup setup;
    cl_command_queue queue =
        NewQueue(setup, state.range(0) != 0 ? CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE : 0);
    constexpr int kLaunches = 10000;
    NativeKernel(setup, queue, Nothing);
    setup.module->Finish(queue);
    const uint64_t before = BenchSupport::AllocationCount();
    uint64_t rounds = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kLaunches; ++i)
            NativeKernel(setup, queue, Nothing);
        setup.module->Finish(queue);
        ++rounds;
    }
    state.counters["allocations"] =
        rounds != 0 ? double(BenchSupport::AllocationCount() - before) / double(rounds * kLaunches)
                    : 0;
}

/// range(0): 1 replay of a command buffer, 0 direct enqueues.
void BM_HundredSmallCopies(benchmark::State& state)
{
    CpuQueueSetup setup;
    cl_int error = 0;
    cl_mem source = setup.contextModule->CreateBuffer(setup.context->GetHandle(),
                                                      CL_MEM_READ_WRITE, 64 * 100, nullptr,
                                                      &error);
    cl_mem target = setup.contextModule->CreateBuffer(setup.context->GetHandle(),
                                                      CL_MEM_READ_WRITE, 64 * 100, nullptr,
                                                      &error);
    const bool replay = state.range(0) != 0;
    cl_command_buffer_khr buffer = nullptr;
    if (replay)
    {
        buffer = setup.module->CreateCommandBufferKHR(1, &setup.queue, nullptr, &error);
        for (size_t i = 0; i < 100; ++i)
            setup.module->CommandCopyBufferKHR(buffer, nullptr, nullptr, source, target, i * 64,
                                               i * 64, 64, 0, nullptr, nullptr, nullptr);
        setup.module->FinalizeCommandBufferKHR(buffer);
    }
    auto round = [&] {
        if (replay)
            setup.module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr);
        else
            for (size_t i = 0; i < 100; ++i)
                setup.module->EnqueueCopyBuffer(setup.queue, source, target, i * 64, i * 64, 64, 0,
                                                nullptr, nullptr, nullptr);
        setup.module->Finish(setup.queue);
    };
    round();
    const uint64_t before = BenchSupport::AllocationCount();
    uint64_t rounds = 0;
    for (auto _ : state)
    {
        round();
        ++rounds;
    }
    state.counters["allocations"] =
        rounds != 0 ? double(BenchSupport::AllocationCount() - before) / double(rounds * 100) : 0;
    if (buffer != nullptr)
        setup.module->ReleaseCommandBufferKHR(buffer);
    setup.contextModule->ReleaseMemObject(source);
    setup.contextModule->ReleaseMemObject(target);
}

} // namespace

BENCHMARK(BM_EightTwoMillisecondKernels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelinedEmptyLaunches)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynchronousEmptyLaunch)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredSmallCopies)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
