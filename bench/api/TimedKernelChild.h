// The two halves of a bench that times one kernel in a child process under
// different compiler options: the child builds and times the kernel and
// prints "<seconds> <checksum>"; the parent runs it with its options in
// CL_CONFIG_LLVM_OPTIONS and reads both back. Needs HostTier.h first (for
// ZEMYX_SKIP_STATUS).
#pragma once

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

/// The checksum a child prints for a kernel's output: the parent compares
/// the runs' checksums, so every child of every bench forms it the same way.
inline unsigned long long OutputChecksum(const void* data, size_t size)
{
    unsigned long long sum = 1469598103934665603ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}

/// The best time of five launches of `kernel` after a first that pays for
/// set-up, in seconds; negative when a launch failed.
inline double BestLaunchSeconds(cl_command_queue queue, cl_kernel kernel, cl_uint dims,
                                const size_t* global, const size_t* local)
{
    double best = 1e9;
    for (int run = 0; run < 6; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        if (clEnqueueNDRangeKernel(queue, kernel, dims, nullptr, global, local, 0, nullptr,
                                   nullptr) != CL_SUCCESS ||
            clFinish(queue) != CL_SUCCESS)
            return -1;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run > 0)
            best = std::min(best, seconds);
    }
    return best;
}

/// Builds `source` and runs kernel `name`, whose arguments are (a, out) and
/// `n` after them when given, over `items` work-items of one float each
/// (over `globalItems` work-items of the same buffers when it is given);
/// prints the best of five runs after a first that pays for set-up, and an
/// FNV-1a sum of the output's bytes (equal outputs, equal sums). Returns
/// ZEMYX_SKIP_STATUS without a device, 1 when a step fails.
inline int TimeKernelInChild(const std::string& source, const std::string& name, size_t items,
                             std::optional<cl_int> n,
                             const std::function<double(float, float)>& deviation = nullptr,
                             size_t globalItems = 0)
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    const char* text = source.c_str();
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        std::fprintf(stderr, "%s: the build failed\n", name.c_str());
        return 1;
    }
    std::vector<float> host(items), result(items);
    for (size_t i = 0; i < items; ++i)
        host[i] = static_cast<float>((i * 2654435761u) % 4096) / 2048.0f - 1.0f;
    cl_mem a = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, items * 4,
                              host.data(), &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, items * 4, nullptr, &error);
    cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &a);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out);
    if (n)
        clSetKernelArg(kernel, 2, sizeof(cl_int), &*n);
    const size_t global = globalItems ? globalItems : items;
    const double best = BestLaunchSeconds(queue, kernel, 1, &global, nullptr);
    if (best < 0)
        return 1;
    if (clEnqueueReadBuffer(queue, out, CL_TRUE, 0, items * 4, result.data(), 0, nullptr,
                            nullptr) != CL_SUCCESS)
        return 1;
    const unsigned long long sum = OutputChecksum(result.data(), items * 4);
    // Outputs that may differ in their last places are held to a bound
    // instead: the largest deviation of any work-item's output from its
    // input's reference follows the sum.
    if (deviation)
    {
        double worst = 0;
        for (size_t i = 0; i < items; ++i)
            worst = std::max(worst, deviation(host[i], result[i]));
        std::printf("%.9f %llu %.3f\n", best, sum, worst);
    }
    else
        std::printf("%.9f %llu\n", best, sum);
    clReleaseMemObject(a);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

/// Runs "`self` child `name`" with `llvmOptions` in CL_CONFIG_LLVM_OPTIONS
/// (unset when null) and reads its time and checksum. The child's exit
/// status: 0 with both read, ZEMYX_SKIP_STATUS when there is no device,
/// another value on failure.
inline int RunTimedChild(const char* self, const std::string& name, const char* llvmOptions,
                         double& seconds, unsigned long long& sum, double* deviation = nullptr)
{
    if (llvmOptions)
        setenv("CL_CONFIG_LLVM_OPTIONS", llvmOptions, 1);
    else
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    const std::string command = std::string("'") + self + "' child " + name;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    double worst = 0;
    const int read = deviation ? std::fscanf(pipe, "%lf %llu %lf", &seconds, &sum, &worst)
                               : std::fscanf(pipe, "%lf %llu", &seconds, &sum);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    if (deviation)
        *deviation = worst;
    return read == (deviation ? 3 : 2) ? 0 : 1;
}

/// The start of such a bench's main: "`argv[0]` child <name>" runs
/// `child(name)` and gives its status; otherwise the loader is pointed at
/// this build's library and, when the host cannot run the forced tier, the
/// bench prints "skipped" and gives 0. Gives nothing when the parent goes on.
inline std::optional<int> StartTimedBench(int argc, char** argv,
                                          int (*child)(const std::string&))
{
    if (argc > 2 && std::strcmp(argv[1], "child") == 0)
        return child(argv[2]);
#ifdef ZEMYX_ICD_DIR
    setenv("OCL_ICD_VENDORS", ZEMYX_ICD_DIR, 0);
#endif
    if (!ZemyxHostRunsForcedTier())
    {
        std::printf("skipped (%s)\n", std::getenv("CL_CONFIG_CPU_TARGET_ARCH"));
        return 0;
    }
    return std::nullopt;
}
