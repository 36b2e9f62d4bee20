// Private arrays laid out as structures of arrays through the ICD loader with
// the library's real back end, all workers, with the layout on (one vector
// access per row) and off (one copy per lane):
//   rows         2^22 work-items fill a `float tmp[16]` and read it back in
//                a loop over its elements; goal at least 1.5x.
//   private_acc  2^24 work-items each keep `float acc[8]` and add 64
//                unit-stride inputs into `acc[t[j] & 7]`, the table read
//                at one index by all (PrivateAccumulatorKernel.h); goal at
//                least 2x.
//
//   api_soa_private_bench [rounds]
//     runs each kernel in a child process with the layout on and off
//     (CL_CONFIG_LLVM_OPTIONS), the two alternating, `rounds` times (5);
//     every child prints the best of five launches. Prints the medians
//     each way and "speed_up" (off over on), and fails when any outputs
//     differ.
//   api_soa_private_bench child <kernel>
//     builds and times one kernel here; prints "<seconds> <checksum>".
//     "private_acc/<n>" runs 2^n work-items instead (a small case for
//     counting instructions under valgrind).
//
// A tier the host cannot run (CL_CONFIG_CPU_TARGET_ARCH) prints "skipped".

#include "HostTier.h"
#include "PrivateAccumulatorKernel.h"
#include "TimedKernelChild.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 22;

/// Every work-item fills its private array and sums it back in an order the
/// lanes share; `n` (16) keeps the loop and the array in memory.
std::string Source()
{
    return "kernel void rows(global const float* a, global float* out, int n) {\n"
           "  size_t i = get_global_id(0);\n"
           "  float tmp[16];\n"
           "  float x = a[i];\n"
           "  for (int k = 0; k < n; ++k) tmp[k] = x * (float)(k + 1) + 0.5f;\n"
           "  float acc = 0.0f;\n"
           "  for (int r = 0; r < 4; ++r)\n"
           "    for (int k = 0; k < n; ++k) acc = acc * 0.5f + tmp[(k * 7 + r) & 15];\n"
           "  out[i] = acc;\n"
           "}\n";
}

constexpr unsigned kAccumulatorLog2Items = 24;

/// The private-accumulator kernel over `items` work-items: the best of
/// five launches and the FNV-1a sum of the output's bytes, as
/// TimeKernelInChild prints them.
int AccumulatorChild(size_t items)
{
    constexpr size_t inputs = BenchSupport::kPrivateAccumulatorInputs;
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    const char* text = BenchSupport::kPrivateAccumulatorSource;
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        std::fprintf(stderr, "private_acc: the build failed\n");
        return 1;
    }
    std::vector<float> host(items + inputs - 1), result(items);
    for (size_t i = 0; i < host.size(); ++i)
        host[i] = static_cast<float>((i * 2654435761u) % 4096) / 2048.0f - 1.0f;
    std::vector<cl_int> table(inputs);
    for (size_t j = 0; j < inputs; ++j)
        table[j] = static_cast<cl_int>((j * 5 + 3) % 11);
    cl_mem a = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, host.size() * 4,
                              host.data(), &error);
    cl_mem t = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, inputs * 4,
                              table.data(), &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, items * 4, nullptr, &error);
    cl_kernel kernel = clCreateKernel(program, "private_acc", &error);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &a);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &t);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &out);
    const size_t global = items;
    const double best = BestLaunchSeconds(queue, kernel, 1, &global, nullptr);
    if (best < 0 || clEnqueueReadBuffer(queue, out, CL_TRUE, 0, items * 4,
                                        result.data(), 0, nullptr, nullptr) != CL_SUCCESS)
        return 1;
    const unsigned long long sum = OutputChecksum(result.data(), items * 4);
    std::printf("%.9f %llu\n", best, sum);
    for (cl_mem m : {a, t, out})
        clReleaseMemObject(m);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

int Child(const std::string& name)
{
    if (name == "private_acc")
        return AccumulatorChild(size_t(1) << kAccumulatorLog2Items);
    if (name.rfind("private_acc/", 0) == 0)
    {
        const int log2 = std::atoi(name.c_str() + 12);
        return log2 >= 0 && log2 <= 26 ? AccumulatorChild(size_t(1) << log2) : 1;
    }
    return TimeKernelInChild(Source(), name, kItems, 16);
}

/// The child's exit status (RunTimedChild's), with the layout on or off.
int RunChild(const char* self, const std::string& name, bool soa, double& seconds,
             unsigned long long& sum)
{
    return RunTimedChild(self, name, soa ? nullptr : "-vplan-enable-soa=false", seconds, sum);
}

/// The middle value of an odd count, the upper middle of an even one.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = StartTimedBench(argc, argv, Child))
        return *status;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("%-12s %12s %12s %9s %7s\n", "kernel", "on_ms", "off_ms", "speed_up", "goal");
    int status = 0;
    for (const auto& [name, goal] : {std::pair<std::string, double>{"rows", 1.5},
                                     std::pair<std::string, double>{"private_acc", 2.0}})
    {
        std::vector<double> on, off;
        unsigned long long first = 0;
        bool differ = false;
        int child = 0;
        for (int round = 0; round < rounds && child == 0; ++round)
            for (bool soa : {true, false})
            {
                double seconds = 0;
                unsigned long long sum = 0;
                child = RunChild(argv[0], name, soa, seconds, sum);
                if (child != 0)
                    break;
                (soa ? on : off).push_back(seconds);
                if (on.size() + off.size() == 1)
                    first = sum;
                differ |= sum != first;
            }
        if (child == ZEMYX_SKIP_STATUS)
        {
            std::printf("%-12s skipped (no device)\n", name.c_str());
            continue;
        }
        if (child != 0 || differ)
        {
            std::printf("%-12s failed%s\n", name.c_str(), child == 0 ? ": the outputs differ" : "");
            status = 1;
            continue;
        }
        const double medianOn = Median(on), medianOff = Median(off);
        char wanted[16];
        std::snprintf(wanted, sizeof(wanted), ">=%.1f", goal);
        std::printf("%-12s %12.3f %12.3f %9.2f %7s\n", name.c_str(), medianOn * 1e3,
                    medianOff * 1e3, medianOff / medianOn, wanted);
    }
    return status;
}
