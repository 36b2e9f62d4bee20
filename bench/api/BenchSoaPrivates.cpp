// Private arrays laid out as structures of arrays through the ICD loader with
// the library's real back end, all workers, 2^22 work-items: a kernel that
// fills a `float tmp[16]` and reads it back in a loop over its elements,
// with the layout on (one vector access per row) and off (one copy per
// lane).
//
//   api_soa_private_bench
//     runs the kernel in a child process with the layout on and off
//     (CL_CONFIG_LLVM_OPTIONS); prints the best of five runs each way and
//     "speed_up" (off over on), and fails when the outputs differ. Goal:
//     at least 1.5x.
//   api_soa_private_bench child <kernel>
//     builds and times one kernel here; prints "<seconds> <checksum>".
//
// A tier the host cannot run (CL_CONFIG_CPU_TARGET_ARCH) prints "skipped".

#include "HostTier.h"

#include <CL/cl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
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
    const std::string source = Source();
    const char* text = source.c_str();
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        std::fprintf(stderr, "%s: the build failed\n", name.c_str());
        return 1;
    }
    std::vector<float> host(kItems), result(kItems);
    for (size_t i = 0; i < kItems; ++i)
        host[i] = static_cast<float>((i * 2654435761u) % 4096) / 2048.0f - 1.0f;
    cl_mem a = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, kItems * 4,
                              host.data(), &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, kItems * 4, nullptr, &error);
    cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &a);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out);
    const cl_int n = 16;
    clSetKernelArg(kernel, 2, sizeof(cl_int), &n);
    double best = 1e9;
    size_t global = kItems;
    for (int run = 0; run < 6; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        if (clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr,
                                   nullptr) != CL_SUCCESS ||
            clFinish(queue) != CL_SUCCESS)
            return 1;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run > 0 && seconds < best) // the first run pays for set-up
            best = seconds;
    }
    if (clEnqueueReadBuffer(queue, out, CL_TRUE, 0, kItems * 4, result.data(), 0, nullptr,
                            nullptr) != CL_SUCCESS)
        return 1;
    // FNV-1a over the output's bytes: equal outputs, equal sums.
    unsigned long long sum = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(result.data());
    for (size_t i = 0; i < kItems * 4; ++i)
        sum = (sum ^ bytes[i]) * 1099511628211ull;
    std::printf("%.9f %llu\n", best, sum);
    clReleaseMemObject(a);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

/// The child's exit status: 0 with its time and checksum read,
/// ZEMYX_SKIP_STATUS when there is no device, another value on failure.
int RunChild(const char* self, const std::string& name, bool soa, double& seconds,
             unsigned long long& sum)
{
    if (soa)
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    else
        setenv("CL_CONFIG_LLVM_OPTIONS", "-vplan-enable-soa=false", 1);
    const std::string command = std::string("'") + self + "' child " + name;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    const int read = std::fscanf(pipe, "%lf %llu", &seconds, &sum);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    return read == 2 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "child") == 0)
        return Child(argv[2]);
#ifdef ZEMYX_ICD_DIR
    setenv("OCL_ICD_VENDORS", ZEMYX_ICD_DIR, 0);
#endif
    if (!ZemyxHostRunsForcedTier())
    {
        std::printf("skipped (%s)\n", std::getenv("CL_CONFIG_CPU_TARGET_ARCH"));
        return 0;
    }
    std::printf("%-8s %12s %12s %9s %7s\n", "kernel", "on_ms", "off_ms", "speed_up", "goal");
    double on = 0, off = 0;
    unsigned long long sumOn = 0, sumOff = 0;
    int child = RunChild(argv[0], "rows", true, on, sumOn);
    if (child == 0)
        child = RunChild(argv[0], "rows", false, off, sumOff);
    if (child == ZEMYX_SKIP_STATUS)
    {
        std::printf("%-8s skipped (no device)\n", "rows");
        return 0;
    }
    if (child != 0 || sumOn != sumOff)
    {
        std::printf("%-8s failed%s\n", "rows", child == 0 ? ": the outputs differ" : "");
        return 1;
    }
    std::printf("%-8s %12.3f %12.3f %9.2f %7s\n", "rows", on * 1e3, off * 1e3, off / on, ">=1.5");
    return 0;
}
