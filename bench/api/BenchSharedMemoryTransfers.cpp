// 64 MiB shared-memory copies and fills and buffer transfers through the
// library itself (real back end, so the library's copy and set kernels run
// when parallel copy is on), each beside the host operation it stands for in
// the same run: memcpy for the copies, reads and writes, memset for the
// fills. "vs_host" is the transfer's bytes per second over the reference's,
// measured right before it on buffers in the same state (each written in the
// iteration before), held to 0.8. Run twice, in processes of their own:
// CL_CONFIG_ENABLE_PARALLEL_COPY=0 (device memory commands) and =1 (library
// kernels over all workers).
#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

constexpr size_t kBytes = size_t(64) << 20;

using Fixture = ApiBenchSession;

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Times `transfer` and `reference` alternately, one of each per iteration
/// (after one untimed run of both: first touches and one-time set-up), and
/// reports the transfer's rate and its ratio to the reference's.
void Compare(benchmark::State& state, const std::function<bool()>& transfer,
             const std::function<void()>& reference)
{
    if (!transfer())
    {
        state.SkipWithError("the transfer failed");
        return;
    }
    reference();
    double transferSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state)
    {
        referenceSeconds += Seconds(reference);
        bool ok = true;
        const double seconds = Seconds([&] { ok = transfer(); });
        if (!ok)
        {
            state.SkipWithError("the transfer failed");
            return;
        }
        transferSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["vs_host"] = referenceSeconds / transferSeconds;
}

void Copy(void* to, const void* from)
{
    std::memcpy(to, from, kBytes);
    benchmark::ClobberMemory();
}

void Zero(void* to)
{
    std::memset(to, 0, kBytes);
    benchmark::ClobberMemory();
}

void BM_SvmCopy(benchmark::State& state)
{
    Fixture& f = Shared();
    void* a = clSVMAlloc(f.context, CL_MEM_READ_WRITE, kBytes, 0);
    void* b = clSVMAlloc(f.context, CL_MEM_READ_WRITE, kBytes, 0);
    std::memset(a, 1, kBytes);
    std::memset(b, 2, kBytes);
    Compare(
        state,
        [&] {
            return clEnqueueSVMMemcpy(f.queue, CL_TRUE, b, a, kBytes, 0, nullptr, nullptr) ==
                   CL_SUCCESS;
        },
        [&] { Copy(b, a); });
    clSVMFree(f.context, a);
    clSVMFree(f.context, b);
}

void BM_UsmCopy(benchmark::State& state)
{
    Fixture& f = Shared();
    void* a = clDeviceMemAllocZEMYX(f.context, f.device, nullptr, kBytes, 0, nullptr);
    void* b = clSharedMemAllocZEMYX(f.context, f.device, nullptr, kBytes, 0, nullptr);
    std::memset(a, 1, kBytes);
    std::memset(b, 2, kBytes);
    Compare(
        state,
        [&] {
            return clEnqueueMemcpyZEMYX(f.queue, CL_TRUE, b, a, kBytes, 0, nullptr, nullptr) ==
                   CL_SUCCESS;
        },
        [&] { Copy(b, a); });
    clMemBlockingFreeZEMYX(f.context, a);
    clMemBlockingFreeZEMYX(f.context, b);
}

void BM_SvmZeroFill(benchmark::State& state)
{
    Fixture& f = Shared();
    void* a = clSVMAlloc(f.context, CL_MEM_READ_WRITE, kBytes, 0);
    std::memset(a, 1, kBytes);
    const cl_uint zero = 0;
    Compare(
        state,
        [&] {
            return clEnqueueSVMMemFill(f.queue, a, &zero, sizeof(zero), kBytes, 0, nullptr,
                                       nullptr) == CL_SUCCESS &&
                   clFinish(f.queue) == CL_SUCCESS;
        },
        [&] { Zero(a); });
    clSVMFree(f.context, a);
}

void BM_UsmZeroMemset(benchmark::State& state)
{
    Fixture& f = Shared();
    void* a = clSharedMemAllocZEMYX(f.context, f.device, nullptr, kBytes, 0, nullptr);
    std::memset(a, 1, kBytes);
    Compare(
        state,
        [&] {
            return clEnqueueMemsetZEMYX(f.queue, a, 0, kBytes, 0, nullptr, nullptr) ==
                       CL_SUCCESS &&
                   clFinish(f.queue) == CL_SUCCESS;
        },
        [&] { Zero(a); });
    clMemBlockingFreeZEMYX(f.context, a);
}

/// Blocking buffer writes (argument 0) and reads (1) of host memory.
void BM_BufferTransfer(benchmark::State& state)
{
    Fixture& f = Shared();
    const bool read = state.range(0) != 0;
    std::vector<char> host(kBytes, 3);
    std::vector<char> mirror(kBytes, 4);
    cl_mem buffer = clCreateBuffer(f.context, CL_MEM_READ_WRITE, kBytes, nullptr, nullptr);
    char* storage = static_cast<char*>(clEnqueueMapBuffer(f.queue, buffer, CL_TRUE,
                                                          CL_MAP_WRITE, 0, kBytes, 0, nullptr,
                                                          nullptr, nullptr));
    if (storage == nullptr)
    {
        state.SkipWithError("the buffer does not map");
        return;
    }
    std::memset(storage, 5, kBytes);
    clEnqueueUnmapMemObject(f.queue, buffer, storage, 0, nullptr, nullptr);
    clFinish(f.queue);
    // The reference copies between two host blocks of the same state.
    Compare(
        state,
        [&] {
            return (read ? clEnqueueReadBuffer(f.queue, buffer, CL_TRUE, 0, kBytes, host.data(),
                                               0, nullptr, nullptr)
                         : clEnqueueWriteBuffer(f.queue, buffer, CL_TRUE, 0, kBytes,
                                                host.data(), 0, nullptr, nullptr)) ==
                   CL_SUCCESS;
        },
        [&] { read ? Copy(host.data(), mirror.data()) : Copy(mirror.data(), host.data()); });
    clReleaseMemObject(buffer);
}

} // namespace

BENCHMARK(BM_SvmCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UsmCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SvmZeroFill)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UsmZeroMemset)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BufferTransfer)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
