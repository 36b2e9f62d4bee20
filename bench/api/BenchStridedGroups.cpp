// Kernels over arrays of records through the ICD loader with the library's
// real back end, all workers: a complex multiply over float pairs (each
// pair by a second number made from it) and an
// RGB-to-grey conversion over packed bytes, each work-item reading (and the
// first writing) the fields of its record side by side. With strided-access
// grouping (on) the vectoriser serves each record's fields with wide loads
// and stores plus shuffles; without it (off: -vplan-vls-level=never) they
// are gathers and scatters, or the kernel stays scalar when those do not
// pay.
//
//   api_strided_groups_bench
//     runs each kernel in a child process with grouping on and off
//     (CL_CONFIG_LLVM_OPTIONS) at 2^16 and 2^22 items; prints the best of
//     five runs each way and "speed_up" (off over on), and fails when the
//     two ways' outputs differ. Goal: at least 1.5x at 2^16 items (2^22 is
//     printed for information). The tier is CL_CONFIG_CPU_TARGET_ARCH,
//     tarvo3 (AVX2) when unset.
//   The build time of a kernel reading the 32 float fields of a 128-byte
//   record per work-item follows, grouping on against off (best of three
//   builds each way, a fresh program each). Goal: at most 1.2x.
//   api_strided_groups_bench child <kernel>:<log2 items>
//     builds and times one kernel here; prints "<seconds> <checksum>".
//   api_strided_groups_bench child build
//     times the builds of the 32-field kernel here; prints "<seconds> 0".
//
// A tier the host cannot run prints "skipped".

#include "HostTier.h"
#include "TimedKernelChild.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

std::string Source()
{
    return "kernel void complex_mul(global const float* a, global float* out) {\n"
           "  size_t i = get_global_id(0);\n"
           "  float ar = a[2 * i], ai = a[2 * i + 1], br = 0.75f - ar, bi = ai * 0.5f;\n"
           "  out[2 * i] = ar * br - ai * bi;\n"
           "  out[2 * i + 1] = ar * bi + ai * br;\n"
           "}\n"
           "kernel void rgb_grey(global const uchar* rgb, global uchar* grey) {\n"
           "  size_t i = get_global_id(0);\n"
           "  uint r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];\n"
           "  grey[i] = (uchar)((77 * r + 150 * g + 29 * b) >> 8);\n"
           "}\n";
}

/// A work-item summing the 32 float fields of its 128-byte record.
std::string FieldsSource(int build)
{
    std::string text = "// build " + std::to_string(build) + "\n" +
                       "kernel void fields32(global const float* a, global float* out) {\n"
                       "  size_t i = get_global_id(0);\n"
                       "  float s = 0.0f;\n";
    for (int field = 0; field < 32; ++field)
        text += "  s = s * 0.5f + a[32 * i + " + std::to_string(field) + "];\n";
    return text + "  out[i] = s;\n}\n";
}

/// The best of three builds of fresh copies of the 32-field kernel.
int TimeBuilds()
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    double best = 1e9;
    for (int build = 0; build < 3; ++build)
    {
        const std::string source = FieldsSource(build);
        const char* text = source.c_str();
        cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
        const auto start = std::chrono::steady_clock::now();
        const cl_int built = clBuildProgram(program, 1, &device, "", nullptr, nullptr);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        clReleaseProgram(program);
        if (built != CL_SUCCESS)
            return 1;
        best = std::min(best, seconds);
    }
    clReleaseContext(context);
    std::printf("%.9f 0\n", best);
    return 0;
}

/// "<kernel>:<log2 items>", or "build".
int Child(const std::string& spec)
{
    if (spec == "build")
        return TimeBuilds();
    const size_t colon = spec.find(':');
    if (colon == std::string::npos)
        return 1;
    const std::string name = spec.substr(0, colon);
    const size_t items = size_t(1) << std::atoi(spec.c_str() + colon + 1);
    // A pair of floats per item; three bytes of the buffer's four per item.
    const size_t floats = name == "complex_mul" ? 2 * items : items;
    return TimeKernelInChild(Source(), name, floats, std::nullopt, nullptr, items);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("CL_CONFIG_CPU_TARGET_ARCH", "tarvo3", 0);
    if (const std::optional<int> status = StartTimedBench(argc, argv, Child))
        return *status;
    std::printf("%-12s %6s %12s %12s %9s %7s\n", "kernel", "items", "on_ms", "off_ms",
                "speed_up", "goal");
    int status = 0;
    for (const char* kernel : {"complex_mul", "rgb_grey"})
        for (int log2 : {16, 22})
        {
            const std::string spec = std::string(kernel) + ":" + std::to_string(log2);
            double on = 0, off = 0;
            unsigned long long sumOn = 0, sumOff = 0;
            int child = RunTimedChild(argv[0], spec, nullptr, on, sumOn);
            if (child == 0)
                child = RunTimedChild(argv[0], spec, "-vplan-vls-level=never", off, sumOff);
            if (child == ZEMYX_SKIP_STATUS)
            {
                std::printf("%-12s skipped (no device)\n", kernel);
                return 0;
            }
            if (child != 0 || sumOn != sumOff)
            {
                std::printf("%-12s 2^%d failed%s\n", kernel, log2,
                            child == 0 ? ": the outputs differ" : "");
                status = 1;
                continue;
            }
            std::printf("%-12s   2^%-2d %12.3f %12.3f %9.2f %7s\n", kernel, log2, on * 1e3,
                        off * 1e3, off / on, log2 == 16 ? ">=1.5" : "-");
        }
    double on = 0, off = 0;
    unsigned long long sum = 0;
    int child = RunTimedChild(argv[0], "build", nullptr, on, sum);
    if (child == 0)
        child = RunTimedChild(argv[0], "build", "-vplan-vls-level=never", off, sum);
    if (child != 0)
    {
        std::printf("%-12s failed\n", "build");
        return 1;
    }
    std::printf("%-12s %6s %12.3f %12.3f %9.2f %7s  (on/off build time)\n", "fields32", "build",
                on * 1e3, off * 1e3, on / off, "<=1.2");
    return status;
}
