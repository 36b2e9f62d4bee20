// A sine and a cosine of one argument through the ICD loader with the
// library's real back end, all workers, 2^22 work-items: the vectoriser
// pairs the two calls into one vector sincos call of the tier's
// vector-math library (on), or leaves them apart (off: float built-in
// calls keep the kernel scalar). The cosine sits under a condition every
// work-item meets, so the compiler's earlier fold of sin and cos of one
// block leaves the pair to the vectoriser. A second kernel has the pair in
// one block, which that fold makes the built-in sincos before the
// vectoriser (whatever the option): one vector sincos call too. A third
// pairs sinpi with cospi into the library's sincospi (off: scalar, as the
// float built-ins keep it).
//
//   api_sincos_pairing_bench
//     runs the kernel in a child process with the pairing on and off
//     (CL_CONFIG_LLVM_OPTIONS); prints the best of five runs each way,
//     "speed_up" (off over on) and each way's largest deviation from a
//     double-precision reference in units of FLT_EPSILON, and fails when
//     either passes 16 (OpenCL allows 4 ulps for each of sin and cos).
//     Goal: at least 1.3x.
//   api_sincos_pairing_bench child <kernel>
//     builds and times one kernel here; prints "<seconds> <checksum>
//     <deviation>".
//
// A tier the host cannot run (CL_CONFIG_CPU_TARGET_ARCH) prints "skipped".

#include "HostTier.h"
#include "TimedKernelChild.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr size_t kItems = size_t(1) << 22;
constexpr double kMostDeviation = 16;

std::string Source()
{
    return "kernel void split(global const float* a, global float* out) {\n"
           "  size_t i = get_global_id(0);\n"
           "  float x = a[i] * 8.0f;\n"
           "  float r = sin(x);\n"
           "  if (x > -100.0f) r = r * 2.0f + cos(x);\n"
           "  out[i] = r;\n"
           "}\n"
           "kernel void block(global const float* a, global float* out) {\n"
           "  size_t i = get_global_id(0);\n"
           "  float x = a[i] * 8.0f;\n"
           "  out[i] = sin(x) * 2.0f + cos(x);\n"
           "}\n"
           "kernel void pi(global const float* a, global float* out) {\n"
           "  size_t i = get_global_id(0);\n"
           "  float x = a[i] * 8.0f;\n"
           "  float r = sinpi(x);\n"
           "  if (x > -100.0f) r = r * 2.0f + cospi(x);\n"
           "  out[i] = r;\n"
           "}\n";
}

/// |out - (2 sin x + cos x)| in units of FLT_EPSILON, x = 8 a.
double Deviation(float a, float out)
{
    const double x = static_cast<double>(a * 8.0f);
    return std::fabs(out - (2.0 * std::sin(x) + std::cos(x))) / FLT_EPSILON;
}

/// The same for the pi kernel: 2 sinpi x + cospi x.
double PiDeviation(float a, float out)
{
    const double x = static_cast<double>(a * 8.0f);
    return std::fabs(out - (2.0 * std::sin(M_PI * x) + std::cos(M_PI * x))) / FLT_EPSILON;
}

int Child(const std::string& name)
{
    return TimeKernelInChild(Source(), name, kItems, std::nullopt,
                             name == "pi" ? PiDeviation : Deviation);
}

int RunChild(const char* self, const char* kernel, bool pairing, double& seconds,
             double& deviation)
{
    unsigned long long sum = 0;
    return RunTimedChild(self, kernel, pairing ? nullptr : "-vplan-enable-sincos-transform=false",
                         seconds, sum, &deviation);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = StartTimedBench(argc, argv, Child))
        return *status;
    std::printf("%-8s %12s %12s %9s %7s %7s %7s\n", "kernel", "on_ms", "off_ms", "speed_up",
                "goal", "dev_on", "dev_off");
    int status = 0;
    for (const char* kernel : {"split", "block", "pi"})
    {
        double on = 0, off = 0, devOn = 0, devOff = 0;
        int child = RunChild(argv[0], kernel, true, on, devOn);
        if (child == 0)
            child = RunChild(argv[0], kernel, false, off, devOff);
        if (child == ZEMYX_SKIP_STATUS)
        {
            std::printf("%-8s skipped (no device)\n", kernel);
            return 0;
        }
        if (child != 0 || devOn > kMostDeviation || devOff > kMostDeviation)
        {
            std::printf("%-8s failed%s\n", kernel,
                        child == 0 ? ": an output strays from the reference" : "");
            status = 1;
            continue;
        }
        // The pair of one block is the built-in sincos before the vectoriser
        // whatever the option: its row has no goal.
        std::printf("%-8s %12.3f %12.3f %9.2f %7s %7.2f %7.2f\n", kernel, on * 1e3, off * 1e3,
                    off / on, std::strcmp(kernel, "block") != 0 ? ">=1.3" : "-", devOn, devOff);
    }
    return status;
}
