// Blocking buffer write and read through the exported functions on the CPU
// device, against memcpy of the same size in the same run ("vs_memcpy": the
// transfer's bytes per second over memcpy's; the 64 MiB rows are the ones
// held to the 0.8 floor), and the same transfers through the execution module
// ("vs_module": the exported call's best time over the module's, side by side
// in one process).

#include "execution_module.h"
#include "framework_proxy.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{

/// A context, an in-order queue and one pre-faulted buffer, made through the
/// exported functions.
struct Setup
{
    explicit Setup(size_t bytes) : host(bytes, 1)
    {
        cl_platform_id platform = nullptr;
        clGetPlatformIDs(1, &platform, nullptr);
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, nullptr);
        buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
        clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0, nullptr, nullptr);
        clFinish(queue);
    }
    ~Setup()
    {
        clFinish(queue);
        clReleaseMemObject(buffer);
        clReleaseCommandQueue(queue);
        clReleaseContext(context);
    }

    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_mem buffer = nullptr;
    std::vector<unsigned char> host;
};

template <class Call> double Seconds(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Seconds per memcpy of `bytes` between two pre-faulted blocks (best of 5).
double MemcpySeconds(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 2);
    std::vector<unsigned char> to(bytes, 3);
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        best = std::min(best, Seconds([&] { std::memcpy(to.data(), from.data(), bytes); }));
        benchmark::DoNotOptimize(to.data());
    }
    return best;
}

template <bool Write> void BM_ExportedBlockingTransfer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    Setup setup(bytes);
    ExecutionModule* module = FrameworkProxy::Instance()->GetExecutionModule();
    const double memcpySeconds = MemcpySeconds(bytes);
    auto exported = [&] {
        if (Write)
            clEnqueueWriteBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes, setup.host.data(),
                                 0, nullptr, nullptr);
        else
            clEnqueueReadBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes, setup.host.data(),
                                0, nullptr, nullptr);
    };
    auto direct = [&] {
        if (Write)
            module->EnqueueWriteBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes,
                                       setup.host.data(), 0, nullptr, nullptr, nullptr);
        else
            module->EnqueueReadBuffer(setup.queue, setup.buffer, CL_TRUE, 0, bytes,
                                      setup.host.data(), 0, nullptr, nullptr, nullptr);
    };
    double best = 1e9;
    double bestModule = 1e9;
    for (auto _ : state)
    {
        const double seconds = Seconds(exported);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        state.PauseTiming();
        bestModule = std::min(bestModule, Seconds(direct));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["vs_memcpy"] = memcpySeconds / best;
    state.counters["vs_module"] = best / bestModule;
}

} // namespace

BENCHMARK(BM_ExportedBlockingTransfer<true>)
    ->Name("BM_ExportedBlockingWriteBuffer")
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseManualTime();
BENCHMARK(BM_ExportedBlockingTransfer<false>)
    ->Name("BM_ExportedBlockingReadBuffer")
    ->Arg(4096)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->UseManualTime();

BENCHMARK_MAIN();
