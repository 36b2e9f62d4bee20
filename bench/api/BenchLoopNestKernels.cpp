// Run time of the loop-nest kernels (bench/support/loopnests/loopnests.cl)
// built with the loop optimiser's round trip against their build without
// it, through the ICD loader with the library's real back end, all workers.
// Each kernel runs its nest per work-item over 4096 items in groups of 64.
//
//   api_loop_nest_kernels_bench [<rounds>]
//     for each round (3 by default) runs one child process per road, in
//     turn, each round starting at the next road: without loop-optimiser
//     options, the same with the vectoriser off
//     (CL_CONFIG_USE_VECTORIZER false), "-loopopt-framework-only
//     -force-hir-cg" and "-loopopt -force-hir-cg" (CL_CONFIG_LLVM_OPTIONS,
//     read once per process); prints one row per kernel: the median over
//     the rounds of each road's best time of five runs, each road's time
//     over the off build's ("fw_over_off", "lo_over_off") and over the off
//     build's without the vectoriser ("fw_over_scalar", "lo_over_scalar"):
//     the first pair shows whether a road vectorises across work-items the
//     kernels the off build vectorises. A second table pairs each round's
//     road with that round's off build: the median of those ratios and
//     their spread (the quartiles, then the least and the greatest), so a
//     figure past 5% can be told from the machine's drift between rounds.
//     Goal: each round-tripped kernel within 5% of its off build.
//   api_loop_nest_kernels_bench child
//     builds the set here and prints "<kernel> <seconds>" per kernel.
//
// `walk` takes two pointers into one buffer and is left out.

#include "HostTier.h"
#include "TimedKernelChild.h"

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

constexpr size_t kItems = 4096, kLocal = 64, kWords = size_t(1) << 21;

/// A kernel and its arguments, one letter each: F a buffer of floats, I of
/// small ints, X and Y of escape coordinates, W nine weights, L local ints,
/// n the kernel's count, k a key no element has, d a time step, m the count
/// as a long.
struct Case
{
    const char* name;
    const char* arguments;
    int count;
};

constexpr Case kCases[] = {
    {"matmul", "FFFn", 16},          {"stencil", "FFnn", 1024},
    {"reduction", "IIn", 1 << 21},   {"triangular", "Fn", 1024},
    {"collatz", "II", 0},            {"search", "IInk", 1 << 21},
    {"classify", "IIn", 1 << 21},    {"particles", "Fnd", 1 << 19},
    {"unrolled", "Fn", 1 << 21},     {"barrier_loop", "ILn", 4096},
    {"convolution", "FWFnn", 1024},  {"prefix_sum", "IIn", 1 << 21},
    {"histogram", "IIn", 1 << 21},   {"escape", "XYIn", 4096},
    {"reversed", "IIIn", 1 << 21},   {"float3_walk", "FFn", 1 << 19},
    {"wide_ivs", "IInm", 1024},      {"builtins", "FIFIn", 1 << 21},
};

int Child()
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    std::ifstream file(ZEMYX_LOOPNESTS_SOURCE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    const char* chars = source.c_str();
    cl_program program = clCreateProgramWithSource(context, 1, &chars, nullptr, &error);
    if (clBuildProgram(program, 1, &device, "-cl-std=CL1.2 -DALL", nullptr, nullptr) != CL_SUCCESS)
    {
        std::string log(1 << 16, '\0');
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                              nullptr);
        std::fprintf(stderr, "the build failed\n%s\n", log.c_str());
        return 1;
    }
    std::vector<float> floats(kWords);
    std::vector<cl_int> ints(kWords), xs(kWords), ys(kWords);
    for (size_t i = 0; i < kWords; ++i)
    {
        const uint32_t hash = static_cast<uint32_t>(i * 2654435761u);
        floats[i] = static_cast<float>(hash % 64) / 32.0f - 1.0f;
        ints[i] = static_cast<cl_int>(hash % 1024);
        xs[i] = static_cast<cl_int>(hash % 800) - 600;
        ys[i] = static_cast<cl_int>((hash >> 10) % 600) - 300;
    }
    const float weights[9] = {0.0625f, 0.125f, 0.0625f, 0.125f, 0.25f, 0.125f, 0.0625f, 0.125f, 0.0625f};
    for (const Case& c : kCases)
    {
        cl_kernel kernel = clCreateKernel(program, c.name, &error);
        if (error != CL_SUCCESS)
        {
            std::fprintf(stderr, "%s: no kernel\n", c.name);
            return 1;
        }
        std::vector<cl_mem> buffers;
        cl_uint index = 0;
        for (const char* a = c.arguments; *a; ++a, ++index)
        {
            const cl_int count = c.count, key = -1;
            const cl_long wide = c.count;
            const float dt = 0.01f;
            const void* host = nullptr;
            size_t bytes = kWords * 4;
            switch (*a)
            {
            case 'F': host = floats.data(); break;
            case 'I': host = ints.data(); break;
            case 'X': host = xs.data(); break;
            case 'Y': host = ys.data(); break;
            case 'W': host = weights; bytes = sizeof(weights); break;
            case 'L': error = clSetKernelArg(kernel, index, kLocal * sizeof(cl_int), nullptr); break;
            case 'n': error = clSetKernelArg(kernel, index, sizeof(count), &count); break;
            case 'k': error = clSetKernelArg(kernel, index, sizeof(key), &key); break;
            case 'd': error = clSetKernelArg(kernel, index, sizeof(dt), &dt); break;
            case 'm': error = clSetKernelArg(kernel, index, sizeof(wide), &wide); break;
            default: error = CL_INVALID_VALUE; break;
            }
            if (host)
            {
                buffers.push_back(clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                                 bytes, const_cast<void*>(host), &error));
                if (error == CL_SUCCESS)
                    error = clSetKernelArg(kernel, index, sizeof(cl_mem), &buffers.back());
            }
            if (error != CL_SUCCESS)
            {
                std::fprintf(stderr, "%s: argument %u: %d\n", c.name, index, error);
                return 1;
            }
        }
        const double best = BestLaunchSeconds(queue, kernel, 1, &kItems, &kLocal);
        if (best < 0)
        {
            std::fprintf(stderr, "%s: the run failed\n", c.name);
            return 1;
        }
        std::printf("%s %.9f\n", c.name, best);
        for (cl_mem m : buffers)
            clReleaseMemObject(m);
        clReleaseKernel(kernel);
    }
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

/// Runs a child with `options`, the vectoriser on or off; its times by
/// kernel, empty when it failed.
std::map<std::string, double> RunChild(const char* self, const char* options, bool vectorizer,
                                       int& status)
{
    if (*options)
        setenv("CL_CONFIG_LLVM_OPTIONS", options, 1);
    else
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    setenv("CL_CONFIG_USE_VECTORIZER", vectorizer ? "true" : "false", 1);
    std::map<std::string, double> times;
    const std::string command = std::string("'") + self + "' child";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        status = 1;
        return times;
    }
    char name[64];
    double seconds = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &seconds) == 2)
        times[name] = seconds;
    const int exit = pclose(pipe);
    status = exit == -1 || !WIFEXITED(exit) ? 1 : WEXITSTATUS(exit);
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// The value a `fraction` of the way up the sorted `values` (nearest rank).
double Quantile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const size_t rank = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

/// Each round's `road` time over the same round's `base` time, sorted.
std::vector<double> PairedRatios(const std::vector<double>& road, const std::vector<double>& base)
{
    std::vector<double> ratios;
    for (size_t round = 0; round < std::min(road.size(), base.size()); ++round)
        if (base[round] > 0)
            ratios.push_back(road[round] / base[round]);
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "child") == 0)
        return Child();
#ifdef ZEMYX_ICD_DIR
    setenv("OCL_ICD_VENDORS", ZEMYX_ICD_DIR, 0);
#endif
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    struct Road
    {
        const char* options;
        bool vectorizer;
    };
    const Road roads[] = {{"", true},
                          {"", false},
                          {"-loopopt-framework-only -force-hir-cg", true},
                          {"-loopopt -force-hir-cg", true}};
    constexpr int kRoads = 4;
    std::map<std::string, std::vector<double>> times[kRoads];
    // Each round starts at the next road, so that no road always runs
    // first (after the machine was idle) or last.
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < kRoads; ++turn)
        {
            const int road = (round + turn) % kRoads;
            int status = 0;
            for (const auto& [name, seconds] :
                 RunChild(argv[0], roads[road].options, roads[road].vectorizer, status))
                times[road][name].push_back(seconds);
            if (status == ZEMYX_SKIP_STATUS)
            {
                std::printf("skipped (no device)\n");
                return 0;
            }
            if (status != 0)
            {
                std::printf("the child with \"%s\" failed\n", roads[road].options);
                return 1;
            }
        }
    std::printf("%-13s %9s %9s %9s %9s %11s %11s %14s %14s\n", "kernel", "off_ms", "scalar_ms",
                "fw_ms", "lo_ms", "fw_over_off", "lo_over_off", "fw_over_scalar",
                "lo_over_scalar");
    for (const Case& c : kCases)
    {
        double t[kRoads];
        for (int road = 0; road < kRoads; ++road)
            t[road] = Median(times[road][c.name]);
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
        std::printf("%-13s %9.3f %9.3f %9.3f %9.3f %11.3f %11.3f %14.3f %14.3f\n", c.name,
                    t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[3] * 1e3, ratio(t[2], t[0]),
                    ratio(t[3], t[0]), ratio(t[2], t[1]), ratio(t[3], t[1]));
    }
    std::printf("\n%-13s %-34s %-34s\n", "paired", "fw_over_off median q1-q3 min-max",
                "lo_over_off median q1-q3 min-max");
    for (const Case& c : kCases)
    {
        std::printf("%-13s", c.name);
        for (int road = 2; road < kRoads; ++road)
        {
            const std::vector<double> r = PairedRatios(times[road][c.name], times[0][c.name]);
            std::printf(" %6.3f %5.3f-%5.3f %5.3f-%5.3f     ", Quantile(r, 0.5), Quantile(r, 0.25),
                        Quantile(r, 0.75), Quantile(r, 0), Quantile(r, 1));
        }
        std::printf("\n");
    }
    return 0;
}
