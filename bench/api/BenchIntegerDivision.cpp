// Divisions and remainders of 32-bit integers through the ICD loader with
// the library's real back end, 2^24 work-items, c[i] = a[i] / b[i] and %,
// int and uint, with zero divisors and the pair (INT_MIN, -1) among the
// others. Three builds of each kernel:
//   on     the vectoriser on: the divisions are calls of the library's
//          non-trapping functions, widened to the tier's vector forms;
//   off    the vectoriser off (CL_CONFIG_USE_VECTORIZER false): scalar
//          divisions behind their guards;
//   no_mf  the vectoriser on with "-disable-mf-replacement": the guarded
//          divisions are left to the vectoriser.
// Goals: on at least 1.5x off, and not slower than no_mf.
//
// The three kernels read 8 and write 4 bytes per item: with every worker
// the machine's memory bandwidth bounds all of them, so the rows are
// printed once with all workers and once with one worker (where the
// divisions themselves weigh).
//
//   api_integer_division_bench [rounds]
//     runs each kernel and build in a child process, the builds interleaved
//     within each round (default 3 rounds); prints per kernel and worker
//     count the medians over the rounds of each child's best of five
//     launches, the width the build log names and the ratios "off/on" and
//     "no_mf/on". Every child's results must be OpenCL's (x / 0 = x,
//     x % 0 = 0, INT_MIN / -1 = INT_MIN, INT_MIN % -1 = 0) or the run
//     fails.
//   api_integer_division_bench child <kernel>
//     builds and times one kernel here; prints "<width> <seconds> <wrong>".
//
// A tier the host cannot run (CL_CONFIG_CPU_TARGET_ARCH) prints "skipped".

#include "HostTier.h"
#include "IntegerDivisionKernels.h"
#include "TimedKernelChild.h"

#include <CL/cl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 24;

const char* const kSource = ZEMYX_INTEGER_DIVISION_KERNELS;

/// The width the build log names for `name`: 1 when it was not vectorised.
int LoggedWidth(const std::string& log, const std::string& name)
{
    const std::string line = "Kernel \"" + name + "\" was successfully vectorized (";
    const size_t at = log.find(line);
    return at == std::string::npos ? 1 : std::atoi(log.c_str() + at + line.size());
}

int Child(const std::string& name)
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    const char* text = kSource;
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        std::fprintf(stderr, "%s: the build failed\n", name.c_str());
        return 1;
    }
    std::string log(1 << 16, '\0');
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                          nullptr);
    std::vector<uint32_t> a(kItems), b(kItems), c(kItems);
    uint32_t state = 96;
    for (size_t i = 0; i < kItems; ++i)
    {
        state = state * 1664525u + 1013904223u;
        a[i] = state;
        state = state * 1664525u + 1013904223u;
        // Divisors of every size and sign; every 16th 0, every 61st -1
        // under INT_MIN.
        b[i] = (state >> (state % 29)) * (state & 1 ? 1u : ~0u);
        if (i % 16 == 0)
            b[i] = 0;
        if (i % 61 == 0)
        {
            a[i] = 0x80000000u;
            b[i] = ~0u;
        }
    }
    cl_mem ba = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, kItems * 4,
                               a.data(), &error);
    cl_mem bb = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, kItems * 4,
                               b.data(), &error);
    cl_mem bc = clCreateBuffer(context, CL_MEM_WRITE_ONLY, kItems * 4, nullptr, &error);
    cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
    if (error != CL_SUCCESS)
        return 1;
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &ba);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &bb);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &bc);
    const size_t global = kItems;
    const double best = BestLaunchSeconds(queue, kernel, 1, &global, nullptr);
    if (best < 0 || clEnqueueReadBuffer(queue, bc, CL_TRUE, 0, kItems * 4, c.data(), 0, nullptr,
                                        nullptr) != CL_SUCCESS)
        return 1;
    size_t wrong = 0;
    for (size_t i = 0; i < kItems; ++i)
        wrong += c[i] != IntegerDivisionReference(name, a[i], b[i]);
    std::printf("%d %.9f %zu\n", LoggedWidth(log, name), best, wrong);
    for (cl_mem m : {ba, bb, bc})
        clReleaseMemObject(m);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

struct Build
{
    const char* name;
    const char* vectorizer; // CL_CONFIG_USE_VECTORIZER, null: unset
    const char* options;    // CL_CONFIG_LLVM_OPTIONS, null: unset
};

const Build kBuilds[] = {{"on", nullptr, nullptr},
                         {"off", "false", nullptr},
                         {"no_mf", nullptr, "-disable-mf-replacement"}};

/// Runs "`self` child `kernel`" under `build` with `workers` workers (0:
/// the library's default); its status, with the width, time and count of
/// wrong results read back.
int RunChild(const char* self, const char* kernel, const Build& build, int workers, int& width,
             double& seconds, size_t& wrong)
{
    if (build.vectorizer)
        setenv("CL_CONFIG_USE_VECTORIZER", build.vectorizer, 1);
    else
        unsetenv("CL_CONFIG_USE_VECTORIZER");
    if (build.options)
        setenv("CL_CONFIG_LLVM_OPTIONS", build.options, 1);
    else
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    if (workers > 0)
        setenv("CL_CONFIG_CPU_TBB_NUM_WORKERS", std::to_string(workers).c_str(), 1);
    else
        unsetenv("CL_CONFIG_CPU_TBB_NUM_WORKERS");
    const std::string command = std::string("'") + self + "' child " + kernel;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    const int read = std::fscanf(pipe, "%d %lf %zu", &width, &seconds, &wrong);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    return read == 3 ? 0 : 1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "child") == 0)
        return Child(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The workers the caller asked for, if any, for the first set of rows.
    const char* given = std::getenv("CL_CONFIG_CPU_TBB_NUM_WORKERS");
    const int allWorkers = given ? std::atoi(given) : 0;
    // The loader and the tier check; the child was handled above.
    if (std::optional<int> status = StartTimedBench(1, argv, Child))
        return *status;
    std::printf("%-6s %-7s %5s %10s %10s %10s %8s %6s %8s %6s\n", "kernel", "workers", "width",
                "on_ms", "off_ms", "no_mf_ms", "off/on", "goal", "no_mf/on", "goal");
    int status = 0;
    for (int workers : {allWorkers, 1})
        for (const char* kernel : {"sdiv", "srem", "udiv", "urem"})
        {
            std::vector<double> times[3];
            int widths[3] = {};
            bool failed = false;
            for (int round = 0; round < rounds && !failed; ++round)
                for (int k = 0; k < 3 && !failed; ++k)
                {
                    double seconds = 0;
                    size_t wrong = 0;
                    const int child =
                        RunChild(argv[0], kernel, kBuilds[k], workers, widths[k], seconds, wrong);
                    if (child == ZEMYX_SKIP_STATUS)
                    {
                        std::printf("skipped (no device)\n");
                        return 0;
                    }
                    if (child != 0 || wrong != 0)
                    {
                        std::printf("%-6s %s build failed%s\n", kernel, kBuilds[k].name,
                                    child == 0 ? ": results differ from OpenCL's" : "");
                        failed = true;
                        status = 1;
                        break;
                    }
                    times[k].push_back(seconds);
                }
            if (failed)
                continue;
            const double on = Median(times[0]), off = Median(times[1]), plain = Median(times[2]);
            std::printf("%-6s %-7s %5d %10.3f %10.3f %10.3f %8.2f %6s %8.2f %6s\n", kernel,
                        workers == 0 ? "all" : std::to_string(workers).c_str(), widths[0],
                        on * 1e3, off * 1e3, plain * 1e3, off / on, ">=1.5", plain / on, ">=1");
        }
    return status;
}
