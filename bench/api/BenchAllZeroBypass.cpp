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
#include "TimedKernelChild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    return TimeKernelInChild(Source(), name, kItems, std::nullopt);
}

enum class Mode { On, Off, Default };

/// The child's exit status (RunTimedChild's) with the bypasses on, off, or
/// under the default options.
int RunChild(const char* self, const std::string& name, Mode mode, double& seconds,
             unsigned long long& sum)
{
    std::string options = "-enable-zemyx-advanced-opts";
    if (mode == Mode::Off)
        options += " -vplan-enable-all-zero-bypass-loops=false"
                   " -vplan-enable-all-zero-bypass-non-loops=false";
    return RunTimedChild(self, name, mode == Mode::Default ? nullptr : options.c_str(), seconds,
                         sum);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = StartTimedBench(argc, argv, Child))
        return *status;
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
