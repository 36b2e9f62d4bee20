// Buffer write and read bandwidth through the execution module on the CPU
// device, against memcpy of the same size in the same run. The counter
// "vs_memcpy" is the transfer's bytes per second over memcpy's; the 64 MiB
// rows are the ones measured against the 0.8 floor, the smaller ones are for
// information. The parallel-copy setting is the process's
// (CL_CONFIG_ENABLE_PARALLEL_COPY).

#include "CpuQueueSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{

/// The CPU queue and one buffer, pre-faulted with the host block.
struct Setup : CpuQueueSetup
{
    explicit Setup(size_t bytes)
    {
        buffer = contextModule->CreateBuffer(context->GetHandle(), CL_MEM_READ_WRITE, bytes,
                                             nullptr, nullptr);
        host.assign(bytes, 1);
        module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0, nullptr,
                                   nullptr, nullptr);
        module->Finish(queue);
    }
    ~Setup()
    {
        module->Finish(queue);
        contextModule->ReleaseMemObject(buffer);
    }

    cl_mem buffer = nullptr;
    std::vector<unsigned char> host;
};

/// Seconds per memcpy of `bytes` between two pre-faulted blocks (best of 5).
double MemcpySeconds(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 2);
    std::vector<unsigned char> to(bytes, 3);
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        best = std::min(best,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count());
    }
    return best;
}

template <bool Write> void BM_BlockingTransfer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    Setup setup(bytes);
    const double memcpySeconds = MemcpySeconds(bytes);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (Write)
            setup.module->EnqueueWriteBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes,
                                             setup.host.data(), 0, nullptr, nullptr, nullptr);
        else
            setup.module->EnqueueReadBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes,
                                            setup.host.data(), 0, nullptr, nullptr, nullptr);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["vs_memcpy"] = memcpySeconds / best;
}

} // namespace

BENCHMARK(BM_BlockingTransfer<true>)
    ->Name("BM_BlockingWriteBuffer")
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseManualTime();
BENCHMARK(BM_BlockingTransfer<false>)
    ->Name("BM_BlockingReadBuffer")
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseManualTime();

BENCHMARK_MAIN();
