// All-zero bypasses through the ICD loader with the library's real back end,
// all workers, 2^22 work-items: a 200-operation divergent region that 1
// work-item in 64 runs ("sparse") and one that every work-item runs
// ("dense"), with the bypasses on and off.
//
//   api_all_zero_bypass_bench
//     runs each kernel in a child process with the bypasses on and off
//     (CL_CONFIG_LLVM_OPTIONS; the non-loop regions are priced as with the
//     advanced optimisations on in both), and with the default options
//     (where only hinted blocks and inner loops get bypasses); prints the
//     best of five runs each way and "speed_up" (off over on), and fails
//     when the outputs differ. Goals: sparse at least 2x, dense within 5%.
//   api_all_zero_bypass_bench child <kernel>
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

/// Two kernels around one region of 100 dependent multiply-adds (200
/// operations), entered on every 64th work-item or on every one.
std::string Source()
{
    std::string region;
    for (int k = 0; k < 100; ++k)
        region += "    x = x * 1.0001f + 0.25f;\n";
    auto kernel = [&](const char* name, const char* condition) {
        return std::string("kernel void ") + name +
               "(global const float* a, global float* out) {\n"
               "  size_t i = get_global_id(0);\n"
               "  float x = a[i];\n"
               "  if (" + condition + ") {\n" + region +
               "  }\n"
               "  out[i] = x;\n"
               "}\n";
    };
    return kernel("sparse", "(i & 63) == 5") + kernel("dense", "a[i] > -1000.0f");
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
enum class Mode { On, Off, Default };

int RunChild(const char* self, const std::string& name, Mode mode, double& seconds,
             unsigned long long& sum)
{
    std::string options = "-enable-zemyx-advanced-opts";
    if (mode == Mode::Off)
        options += " -vplan-enable-all-zero-bypass-loops=false"
                   " -vplan-enable-all-zero-bypass-non-loops=false";
    if (mode == Mode::Default)
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    else
        setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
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
    std::printf("%-8s %12s %12s %12s %9s %7s\n", "kernel", "on_ms", "off_ms", "default_ms",
                "speed_up", "goal");
    int status = 0;
    for (const char* name : {"sparse", "dense"})
    {
        double on = 0, off = 0, plain = 0;
        unsigned long long sumOn = 0, sumOff = 0, sumPlain = 0;
        int child = RunChild(argv[0], name, Mode::On, on, sumOn);
        if (child == 0)
            child = RunChild(argv[0], name, Mode::Off, off, sumOff);
        if (child == 0)
            child = RunChild(argv[0], name, Mode::Default, plain, sumPlain);
        if (child == ZEMYX_SKIP_STATUS)
        {
            std::printf("%-8s skipped (no device)\n", name);
            continue;
        }
        if (child != 0 || sumOn != sumOff || sumOn != sumPlain)
        {
            std::printf("%-8s failed%s\n", name, child == 0 ? ": the outputs differ" : "");
            status = 1;
            continue;
        }
        const bool sparse = std::strcmp(name, "sparse") == 0;
        std::printf("%-8s %12.3f %12.3f %12.3f %9.2f %7s\n", name, on * 1e3, off * 1e3,
                    plain * 1e3, off / on, sparse ? ">=2" : ">=0.95");
    }
    return status;
}
