// Vector kernels against scalar ones through the ICD loader with the
// library's real back end, all workers: vector add and saxpy over 2^24
// items ("GB_per_s"), a naive 1024 x 1024 sgemm (one C element per item of
// a 2-D range),
// a 2048 x 2048 mandelbrot (a divergent loop with an escape test) and a
// chain of 256 dependent scalar-float mads per item over 2^24 items; and,
// on 256 KiB that stay in the cache (2^22 items over 32 Ki elements), a
// divergent float select (x > 0 ? sqrt(x) * k : x * x) and a per-item loop
// of 0 to 37 trips that a break may leave early, and conversions with
// rounding and saturation. The select runs over a
// 2-D range whose 128 rows walk the same 32 Ki elements, so that its lanes
// load and store consecutive elements; "sqrt_wrapped" is the same select
// with the index wrapped by a mask instead (gathers and scatters), for
// comparison.
//
// With all workers a launch of 2^22 cached items lasts well under a
// millisecond once vectorised: on a shared host the workers' wake-up and the
// rows' writes to the same cache lines from several cores weigh as much as
// the kernel. CL_CONFIG_CPU_TBB_NUM_WORKERS=1 times the kernels alone.
//
//   api_vector_kernels_bench [<pipeline>]
//     runs each kernel in a child process with the vectoriser on and with
//     CL_CONFIG_USE_VECTORIZER false, the pipeline chosen by CL_CONFIG_LTO_PM
//     ("ocl" the hand-assembled one; without an argument the default
//     pipeline, whatever the environment says); prints one row per kernel:
//     the width the build log names, the best time of five runs each way,
//     "speed_up" (off over on) and, for the streaming kernels, GB/s.
//   api_vector_kernels_bench child <kernel>
//     builds and times one kernel here; prints "<width> <seconds> <bytes>".
//   api_vector_kernels_bench costs
//     informational: vector add, saxpy, the divergent mandelbrot and the
//     inner-loop sgemm built at the forced widths 4, 8 and 16
//     (CL_CONFIG_CPU_VECTORIZER_MODE) with the planner's cost summary
//     ("-vplan-print-cost-summary"); one row per kernel and width: the
//     predicted cost of one scalar iteration and of one lane of the vector
//     loop, the predicted speed-up, and the measured time per work-item,
//     so that the model's tuned constants can be held against the target.
//
// A tier the host cannot run (CL_CONFIG_CPU_TARGET_ARCH) prints "skipped";
// a kernel the log names narrower than the tier's width for 32-bit lanes
// fails the run.

#include "HostTier.h"
#include "MilestoneKernels.h"
#include "TimedKernelChild.h"

#include <CL/cl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 24;

/// Kernels on 32 Ki elements (a and out: 256 KiB), read and written by 2^22
/// items so that one launch's cost is not the measure.
constexpr size_t kCachedElements = size_t(1) << 15;
constexpr size_t kCachedItems = size_t(1) << 22;
const char* const kCachedSource =
    "kernel void divergent_sqrt(global const float* a, global const float* b,\n"
    "                           global float* out, float k) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i];\n"
    "  out[i] = x > 0.0f ? sqrt(x) * k : x * x;\n"
    "}\n"
    "kernel void sqrt_wrapped(global const float* a, global const float* b,\n"
    "                         global float* out, float k) {\n"
    "  size_t i = get_global_id(0) & 32767;\n"
    "  float x = a[i];\n"
    "  out[i] = x > 0.0f ? sqrt(x) * k : x * x;\n"
    "}\n"
    "kernel void item_loop(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0) & 32767;\n"
    "  int n = (int)(i % 38);\n"
    "  float x = a[i], acc = b[i];\n"
    "  for (int j = 0; j < n; j++) {\n"
    "    acc = acc * 0.75f + x;\n"
    "    if (acc > 1000.0f) break;\n"
    "  }\n"
    "  out[i] = acc;\n"
    "}\n"
    "kernel void conversions(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0) & 32767;\n"
    "  int n = convert_int_sat_rte(a[i] * 300.0f);\n"
    "  uchar c = convert_uchar_sat(n);\n"
    "  out[i] = convert_float(n) + convert_float_rtz(c) + b[i];\n"
    "}\n";
const char* const kCachedKernels[] = {"divergent_sqrt", "sqrt_wrapped", "item_loop", "conversions"};

bool IsCached(const std::string& name)
{
    for (const char* cached : kCachedKernels)
        if (name == cached)
            return true;
    return false;
}

/// The work-items of one launch of `name`.
size_t GlobalItems(const std::string& name)
{
    if (name == "sgemm")
        return size_t(1024) * 1024;
    if (name == "mandelbrot")
        return size_t(2048) * 2048;
    return kItems;
}

struct Timing
{
    int width = 0;
    double seconds = 0;
    double bytes = 0;
};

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
    const bool cached = IsCached(name);
    const std::string source = cached ? kCachedSource : BenchSupport::MilestoneProgramSource();
    const char* text = source.c_str();
    cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &error);
    const bool built = clBuildProgram(program, 1, &device, "", nullptr, nullptr) == CL_SUCCESS;
    std::string log(1 << 16, '\0');
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                          nullptr);
    if (!built)
    {
        std::fprintf(stderr, "%s: the build failed\n%s\n", name.c_str(), log.c_str());
        return 1;
    }
    Timing timing;
    const std::string line = "Kernel \"" + name + "\" was successfully vectorized (";
    const size_t at = log.find(line);
    timing.width = at == std::string::npos ? 1 : std::atoi(log.c_str() + at + line.size());

    size_t global = GlobalItems(name);
    const cl_int n = name == "sgemm" ? 1024 : 0;
    const size_t elements = cached ? kCachedElements : global;
    if (cached)
        global = kCachedItems;
    std::vector<float> host(elements);
    for (size_t i = 0; i < elements; ++i)
        host[i] = static_cast<float>((i * 2654435761u) % 4096) / 2048.0f - 1.0f;
    auto buffer = [&](bool fill) {
        return clCreateBuffer(context, CL_MEM_READ_WRITE | (fill ? CL_MEM_COPY_HOST_PTR : 0),
                              elements * 4, fill ? host.data() : nullptr, &error);
    };
    cl_mem a = buffer(true), b = buffer(true), c = buffer(false);
    cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
    cl_uint index = 0;
    clSetKernelArg(kernel, index++, sizeof(cl_mem), &a);
    if (name != "mad_chain")
        clSetKernelArg(kernel, index++, sizeof(cl_mem), &b);
    clSetKernelArg(kernel, index++, sizeof(cl_mem), &c);
    if (name == "saxpy" || name == "sgemm" || name == "mad_chain")
    {
        const cl_int s = name == "sgemm" ? n : 3;
        clSetKernelArg(kernel, index++, sizeof(cl_int), &s);
    }
    if (name == "divergent_sqrt" || name == "sqrt_wrapped")
    {
        const cl_float k = 1.5f;
        clSetKernelArg(kernel, index++, sizeof(cl_float), &k);
    }
    // The select's rows: dimension 0 walks the cached elements; sgemm's
    // columns run along dimension 0 and its rows along dimension 1.
    const size_t rows[2] = {kCachedElements, kCachedItems / kCachedElements};
    const size_t square[2] = {size_t(n), size_t(n)};
    const bool twoD = name == "divergent_sqrt" || name == "sgemm";
    timing.seconds = BestLaunchSeconds(queue, kernel, twoD ? 2 : 1,
                                       name == "sgemm" ? square : twoD ? rows : &global, nullptr);
    if (timing.seconds < 0)
        return 1;
    timing.bytes = name == "vector_add" || name == "saxpy" ? 12.0 * global : 0;
    std::printf("%d %.9f %.0f\n", timing.width, timing.seconds, timing.bytes);
    for (cl_mem m : {a, b, c})
        clReleaseMemObject(m);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

/// The child's exit status: 0 with `timing` read, ZEMYX_SKIP_STATUS when
/// there is no device, another value when the child failed.
int RunChild(const char* self, const std::string& name, bool vectorizer, Timing& timing)
{
    setenv("CL_CONFIG_USE_VECTORIZER", vectorizer ? "true" : "false", 1);
    const std::string command = std::string("'") + self + "' child " + name;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    const int read = std::fscanf(pipe, "%d %lf %lf", &timing.width, &timing.seconds, &timing.bytes);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    return read == 3 ? 0 : 1;
}

/// The child's exit status as RunChild's, with the vectoriser forced to
/// `width` and the planner's cost summary of `name`'s vectorised clone in
/// `summary` (the text after the function's name), empty when it printed
/// none.
int RunCostChild(const char* self, const std::string& name, int width, Timing& timing,
                 std::string& summary)
{
    setenv("CL_CONFIG_USE_VECTORIZER", "true", 1);
    setenv("CL_CONFIG_CPU_VECTORIZER_MODE", std::to_string(width).c_str(), 1);
    setenv("CL_CONFIG_LLVM_OPTIONS", "-vplan-print-cost-summary", 1);
    const std::string command = std::string("'") + self + "' child " + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    // The clone's name ends in "_<kernel>": vector_add's is _ZGV...uuu_vector_add.
    const std::string prefix = "Cost summary of '_ZGV";
    const std::string suffix = "_" + name + "': ";
    bool timed = false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
    {
        const std::string line(buffer);
        const size_t at = line.find(suffix);
        if (line.compare(0, prefix.size(), prefix) == 0 && at != std::string::npos)
            summary = line.substr(at + suffix.size(), line.find('\n') - at - suffix.size());
        else if (std::sscanf(buffer, "%d %lf %lf", &timing.width, &timing.seconds,
                             &timing.bytes) == 3)
            timed = true;
    }
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    return timed ? 0 : 1;
}

/// The informational table of the "costs" mode.
int Costs(const char* self)
{
    std::printf("%-12s %6s %6s %-60s %12s\n", "kernel", "forced", "width", "predicted",
                "ns_per_item");
    int status = 0;
    for (const char* name : {"vector_add", "saxpy", "mandelbrot", "sgemm"})
        for (int width : {4, 8, 16})
        {
            Timing timing;
            std::string summary;
            const int child = RunCostChild(self, name, width, timing, summary);
            if (child == ZEMYX_SKIP_STATUS)
            {
                std::printf("%-12s skipped (no device)\n", name);
                return 0;
            }
            if (child != 0)
            {
                std::printf("%-12s %6d failed\n", name, width);
                status = 1;
                continue;
            }
            std::printf("%-12s %6d %6d %-60s %12.3f\n", name, width, timing.width,
                        summary.empty() ? "(no summary)" : summary.c_str(),
                        timing.seconds * 1e9 / double(GlobalItems(name)));
        }
    return status;
}

/// The width the vectoriser gives `kernel`'s 32-bit lanes on the forced
/// tier, or on the host's own when none is forced: 4 on tarvo1, 8 on tarvo2
/// and tarvo3, 16 from tarvo4 on. AVX without AVX2 (tarvo2) has 128-bit
/// integer registers and no fused multiply-add, which sgemm's index
/// arithmetic and the mad chain need: 4 there.
int TierWidth(const std::string& kernel)
{
    const char* forced = std::getenv("CL_CONFIG_CPU_TARGET_ARCH");
    int tier = 1;
    if (forced && std::strncmp(forced, "tarvo", 5) == 0)
        tier = std::atoi(forced + 5);
    else
    {
        __builtin_cpu_init();
        tier = __builtin_cpu_supports("avx512f") ? 4 : __builtin_cpu_supports("avx2") ? 3
               : __builtin_cpu_supports("avx")   ? 2
                                                 : 1;
    }
    if (tier >= 4)
        return 16;
    if (tier == 2 && (kernel == "sgemm" || kernel == "mad_chain"))
        return 4;
    return tier >= 2 ? 8 : 4;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "child") == 0)
        return Child(argv[2]);
    // The costs mode runs the default pipeline.
    const bool costs = argc > 1 && std::strcmp(argv[1], "costs") == 0;
    if (argc > 1 && !costs)
        setenv("CL_CONFIG_LTO_PM", argv[1], 1);
    else
        unsetenv("CL_CONFIG_LTO_PM");
#ifdef ZEMYX_ICD_DIR
    setenv("OCL_ICD_VENDORS", ZEMYX_ICD_DIR, 0);
#endif
    const char* tier = std::getenv("CL_CONFIG_CPU_TARGET_ARCH");
    if (!ZemyxHostRunsForcedTier())
    {
        std::printf("skipped (%s)\n", tier);
        return 0;
    }
    if (costs)
        return Costs(argv[0]);
    std::printf("%-12s %6s %12s %12s %9s %9s\n", "kernel", "width", "on_ms", "off_ms",
                "speed_up", "GB_per_s");
    int status = 0;
    std::vector<const char*> names;
    for (const BenchSupport::MilestoneKernel& milestone : BenchSupport::kMilestoneKernels)
        names.push_back(milestone.name);
    names.insert(names.end(), std::begin(kCachedKernels), std::end(kCachedKernels));
    for (const char* name : names)
    {
        Timing on, off;
        int child = RunChild(argv[0], name, true, on);
        if (child == 0)
            child = RunChild(argv[0], name, false, off);
        if (child == ZEMYX_SKIP_STATUS)
        {
            std::printf("%-12s skipped (no device)\n", name);
            continue;
        }
        if (child != 0)
        {
            std::printf("%-12s failed\n", name);
            status = 1;
            continue;
        }
        const double gbs = on.bytes > 0 ? on.bytes / on.seconds / 1e9 : 0;
        std::printf("%-12s %6d %12.3f %12.3f %9.2f %9.2f\n", name, on.width, on.seconds * 1e3,
                    off.seconds * 1e3, off.seconds / on.seconds, gbs);
        if (on.width < TierWidth(name))
        {
            std::printf("%-12s failed: vectorised at %d, the tier's width is %d\n", name,
                        on.width, TierWidth(name));
            status = 1;
        }
    }
    return status;
}
