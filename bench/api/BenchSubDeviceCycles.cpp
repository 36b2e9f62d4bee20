// Sub-devices created and released 30 000 times through the library itself:
// EQUALLY-2 partitions of the CPU device, bare and each with a context and a
// queue of its own that runs a marker. Every 1 000 cycles the resident memory
// (VmRSS of /proc/self/status) is printed; the counters give it after the
// first 1 000 cycles and after the last, and the growth between them, which
// must stay within a few MiB ("growth_kib"). The time per cycle is for
// information.
#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr int kCycles = 30000;
constexpr int kReportEvery = 1000;

long ResidentKiB()
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof(line), file) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
        {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(file);
    return kib;
}

cl_device_id RootDevice()
{
    static cl_device_id device = []
    {
        cl_platform_id platform = nullptr;
        cl_device_id found = nullptr;
        if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
            clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &found, nullptr) != CL_SUCCESS)
        {
            std::fprintf(stderr, "no CPU device\n");
            std::exit(1);
        }
        return found;
    }();
    return device;
}

bool Cycle(bool withQueue)
{
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 2, 0};
    cl_device_id subDevices[256];
    cl_uint count = 0;
    if (clCreateSubDevices(RootDevice(), equally, 256, subDevices, &count) != CL_SUCCESS)
        return false;
    bool ok = true;
    if (withQueue)
    {
        cl_context context = clCreateContext(nullptr, 1, &subDevices[0], nullptr, nullptr, nullptr);
        cl_command_queue queue =
            context ? clCreateCommandQueueWithProperties(context, subDevices[0], nullptr, nullptr)
                    : nullptr;
        ok = queue != nullptr &&
             clEnqueueMarkerWithWaitList(queue, 0, nullptr, nullptr) == CL_SUCCESS &&
             clFinish(queue) == CL_SUCCESS;
        if (queue != nullptr)
            clReleaseCommandQueue(queue);
        if (context != nullptr)
            clReleaseContext(context);
    }
    for (cl_uint i = 0; i < count; ++i)
        ok = clReleaseDevice(subDevices[i]) == CL_SUCCESS && ok;
    return ok;
}

void BM_SubDeviceCycles(benchmark::State& state)
{
    const bool withQueue = state.range(0) != 0;
    cl_uint units = 0;
    clGetDeviceInfo(RootDevice(), CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr);
    if (units < 2)
    {
        state.SkipWithError("one compute unit: nothing to partition");
        return;
    }
    long afterFirst = 0;
    long last = 0;
    for (auto _ : state)
    {
        std::printf("%s:\n", withQueue ? "with a context and a queue" : "bare");
        for (int cycle = 1; cycle <= kCycles; ++cycle)
        {
            if (!Cycle(withQueue))
            {
                state.SkipWithError("a cycle failed");
                return;
            }
            if (cycle % kReportEvery == 0)
            {
                last = ResidentKiB();
                if (cycle == kReportEvery)
                    afterFirst = last;
                std::printf("  %6d cycles: resident %ld KiB\n", cycle, last);
            }
        }
    }
    state.counters["rss_after_1000_kib"] = static_cast<double>(afterFirst);
    state.counters["rss_after_30000_kib"] = static_cast<double>(last);
    state.counters["growth_kib"] = static_cast<double>(last - afterFirst);
    state.counters["cycles"] = kCycles;
}

} // namespace

BENCHMARK(BM_SubDeviceCycles)
    ->ArgName("with_queue")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
