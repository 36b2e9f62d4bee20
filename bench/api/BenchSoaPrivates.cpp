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
#include "TimedKernelChild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    return TimeKernelInChild(Source(), name, kItems, 16);
}

/// The child's exit status (RunTimedChild's), with the layout on or off.
int RunChild(const char* self, const std::string& name, bool soa, double& seconds,
             unsigned long long& sum)
{
    return RunTimedChild(self, name, soa ? nullptr : "-vplan-enable-soa=false", seconds, sum);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = StartTimedBench(argc, argv, Child))
        return *status;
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
