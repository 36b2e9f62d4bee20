// Buffer write and read bandwidth through the execution module on the CPU
// device, against memcpy of the same size in the same run. The counter
// "vs_memcpy" is the transfer's bytes per second over memcpy's; the 64 MiB
// rows are the ones measured against the 0.8 floor, the smaller ones are for
// information. The parallel-copy setting is the process's
// (CL_CONFIG_ENABLE_PARALLEL_COPY).

#include "Context.h"
#include "ContextModule.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{

/// One context on the CPU device, one in-order queue and one buffer.
struct Setup
{
    explicit Setup(size_t bytes)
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
        contextModule->GetContextsMap().AddObject(context, true);
        module = std::make_unique<ExecutionModule>(&platform, contextModule.get());
        module->Initialize(nullptr, proxy->GetConfig(), nullptr);
        queue = module->CreateCommandQueue(context->GetHandle(), handle, nullptr, true, nullptr);
        buffer = contextModule->CreateBuffer(context->GetHandle(), CL_MEM_READ_WRITE, bytes,
                                             nullptr, nullptr);
        // Pre-fault the buffer and the host block.
        host.assign(bytes, 1);
        module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0, nullptr,
                                   nullptr, nullptr);
        module->Finish(queue);
    }
    ~Setup()
    {
        module->Finish(queue);
        contextModule->ReleaseMemObject(buffer);
        module->DeleteAllActiveQueues(false);
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
    }

    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
    cl_command_queue queue = nullptr;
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
