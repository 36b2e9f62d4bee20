// Kernels calling one small function through the API with the library's
// real back end: by name ("direct", a call of its vector variant once
// vectorised), through the function-pointer table a kernel argument picks
// for every work-item ("uniform") and through two tables alternating from
// work-item to work-item, read from an array at an index that differs by
// work-item ("alternating", a gather of the tables once vectorised) or
// picked by a select of two tables read once for all
// ("alternating_select"). 2^22 work-items, a 2-D range
// whose 128 rows walk the same 32 Ki ints (consecutive lanes, a buffer that
// stays in the cache), one worker, so that the rows time the
// kernels' loops and calls, not the workers' wake-up. Goals: the uniform
// table within 10% of the direct call ("uniform_vs_direct" at most 1.10),
// the alternating tables at most 2.5x the uniform one
// ("alternating_vs_uniform", and "alternating_select_vs_uniform" without
// the gather).
//
//   api_indirect_call_kernels_bench [rounds]
//     runs each kernel in a child process with the vectoriser on and with
//     CL_CONFIG_USE_VECTORIZER false, `rounds` times (5 by default, the
//     kernels in turn within a round); prints per kernel and way the width
//     the build log names, the median of the rounds' best-of-five times and
//     "speed_up" (off over on), then the two ratios of the vectorised rows.
//     The children's results must be equal on and off.
//   api_indirect_call_kernels_bench child <fixture.bc> <kernel>
//     builds and times one kernel of the fixture here; prints "<width> <seconds> <checksum>".
//
// The vectorised rows are built at the width the direct kernel gets
// (CL_CONFIG_CPU_VECTORIZER_MODE, unless it is set already), so that every
// row compares vector code at one width. The alternating kernel is also
// timed at the width the cost check picks ("call_alternating at its own
// width", the build a user gets): it must be no slower than the
// vectoriser-off build ("own_width_vs_off" at most 1.00, within the rounds'
// spread) and compute the same.
//
// On some processors an indirect call costs a few cycles more than a direct
// one in some runs and not in others, with the same code at the same
// virtual address (it follows where the code lands and the predictor's
// state); each child is a new placement, so the rows print the spread of
// the rounds beside their median.

#include "HostTier.h"
#include "TimedKernelChild.h"

#include <CL/cl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr size_t kElements = size_t(1) << 15;
constexpr size_t kRows = 128;
const char* const kKernels[] = {"call_direct", "call_uniform", "call_alternating",
                                "call_alternating_select"};

unsigned LoggedWidth(cl_program program, cl_device_id device, const std::string& kernel)
{
    size_t size = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
    std::string log(size + 1, '\0');
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(),
                          nullptr);
    const std::string line = "Kernel \"" + kernel + "\" was successfully vectorized (";
    const size_t at = log.find(line);
    return at == std::string::npos ? 1 : unsigned(std::strtoul(&log[at + line.size()], nullptr, 10));
}

int Child(const std::string& path, const std::string& name)
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr) != CL_SUCCESS)
        return ZEMYX_SKIP_STATUS;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    cl_int error = CL_SUCCESS, status = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    const size_t size = bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    cl_program program =
        clCreateProgramWithBinary(context, 1, &device, &size, &data, &status, &error);
    if (error != CL_SUCCESS || clBuildProgram(program, 1, &device, "-x spir", nullptr, nullptr) !=
                                   CL_SUCCESS)
    {
        std::fprintf(stderr, "%s: the build failed\n", name.c_str());
        return 1;
    }
    std::vector<cl_int> host(kElements), result(kElements);
    for (size_t i = 0; i < kElements; ++i)
        host[i] = static_cast<cl_int>(i * 2654435761u);
    cl_mem in = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                               kElements * sizeof(cl_int), host.data(), &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_WRITE_ONLY, kElements * sizeof(cl_int), nullptr,
                                &error);
    cl_kernel kernel = clCreateKernel(program, name.c_str(), &error);
    const cl_int first = 0;
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &in);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out);
    clSetKernelArg(kernel, 2, sizeof(cl_int), &first);
    const size_t global[2] = {kElements, kRows};
    const double best = BestLaunchSeconds(queue, kernel, 2, global, nullptr);
    if (best < 0 || clEnqueueReadBuffer(queue, out, CL_TRUE, 0, kElements * sizeof(cl_int),
                                        result.data(), 0, nullptr, nullptr) != CL_SUCCESS)
        return 1;
    const unsigned long long sum = OutputChecksum(result.data(), kElements * sizeof(cl_int));
    std::printf("%u %.9f %llu\n", LoggedWidth(program, device, name), best, sum);
    clReleaseMemObject(in);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}

struct Row
{
    unsigned width = 0;
    unsigned long long sum = 0;
    std::vector<double> seconds;
};

/// Runs `kernel` in a child with the vectoriser on or off, at vector width
/// `mode` (the cost check's choice when empty).
int RunChild(const char* self, const std::string& path, const char* kernel, bool vectorizer,
             const std::string& mode, Row& row)
{
    if (vectorizer)
        unsetenv("CL_CONFIG_USE_VECTORIZER");
    else
        setenv("CL_CONFIG_USE_VECTORIZER", "false", 1);
    if (mode.empty())
        unsetenv("CL_CONFIG_CPU_VECTORIZER_MODE");
    else
        setenv("CL_CONFIG_CPU_VECTORIZER_MODE", mode.c_str(), 1);
    const std::string command = std::string("'") + self + "' child '" + path + "' " + kernel;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    unsigned width = 0;
    double seconds = 0;
    unsigned long long sum = 0;
    const int read = std::fscanf(pipe, "%u %lf %llu", &width, &seconds, &sum);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return 1;
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    if (read != 3 || (!row.seconds.empty() && (row.sum != sum || row.width != width)))
        return 1;
    row.width = width;
    row.sum = sum;
    row.seconds.push_back(seconds);
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "child") == 0)
        return Child(argv[2], argv[3]);
#ifdef ZEMYX_ICD_DIR
    setenv("OCL_ICD_VENDORS", ZEMYX_ICD_DIR, 0);
#endif
    if (!ZemyxHostRunsForcedTier())
    {
        std::printf("skipped: the host cannot run the forced tier\n");
        return 0;
    }
    setenv("CL_CONFIG_CPU_TBB_NUM_WORKERS", "1", 0);
    const std::string path = ZEMYX_INDIRECT_CALL_FIXTURE;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr size_t kCount = std::size(kKernels);
    Row on[kCount], off[kCount], own;
    const char* const given = getenv("CL_CONFIG_CPU_VECTORIZER_MODE");
    const std::string chosen = given ? given : "";
    std::string forced = chosen;
    if (forced.empty())
    {
        Row probe;
        if (int status = RunChild(argv[0], path, kKernels[0], true, "", probe))
        {
            std::printf(status == ZEMYX_SKIP_STATUS ? "skipped: no CPU device\n"
                                                    : "the width probe failed\n");
            return status == ZEMYX_SKIP_STATUS ? 0 : 1;
        }
        forced = std::to_string(probe.width);
    }
    auto failed = [](int status, const char* kernel) {
        if (status == ZEMYX_SKIP_STATUS)
        {
            std::printf("skipped: no CPU device\n");
            return 0;
        }
        std::fprintf(stderr, "%s: the child failed or its result changed\n", kernel);
        return 1;
    };
    for (int round = 0; round < rounds; ++round)
    {
        for (size_t k = 0; k < kCount; ++k)
            for (bool vectorizer : {true, false})
                if (int status = RunChild(argv[0], path, kKernels[k], vectorizer, forced,
                                          vectorizer ? on[k] : off[k]))
                    return failed(status, kKernels[k]);
        if (int status = RunChild(argv[0], path, kKernels[2], true, chosen, own))
            return failed(status, kKernels[2]);
    }
    int failures = 0;
    std::printf("%-23s %6s %10s %10s %10s %10s %9s\n", "kernel", "width", "on_us", "off_us",
                "on_min_us", "on_max_us", "speed_up");
    double median_on[kCount];
    for (size_t k = 0; k < kCount; ++k)
    {
        median_on[k] = Median(on[k].seconds);
        const double median_off = Median(off[k].seconds);
        const auto [fastest, slowest] =
            std::minmax_element(on[k].seconds.begin(), on[k].seconds.end());
        std::printf("%-23s %6u %10.1f %10.1f %10.1f %10.1f %9.2f\n", kKernels[k], on[k].width,
                    median_on[k] * 1e6, median_off * 1e6, *fastest * 1e6, *slowest * 1e6,
                    median_off / median_on[k]);
        if (on[k].sum != off[k].sum)
        {
            std::printf("%s: the vectorised result differs from the scalar one\n", kKernels[k]);
            ++failures;
        }
    }
    const double median_own = Median(own.seconds);
    const auto [own_fastest, own_slowest] =
        std::minmax_element(own.seconds.begin(), own.seconds.end());
    std::printf("%-23s %6u %10.1f %10.1f %10.1f %10.1f %9.2f   (at its own width)\n",
                kKernels[2], own.width, median_own * 1e6, Median(off[2].seconds) * 1e6,
                *own_fastest * 1e6, *own_slowest * 1e6, Median(off[2].seconds) / median_own);
    if (own.sum != off[2].sum)
    {
        std::printf("%s at its own width: the result differs from the scalar one\n", kKernels[2]);
        ++failures;
    }
    std::printf("uniform_vs_direct      %.2f (goal at most 1.10)\n", median_on[1] / median_on[0]);
    std::printf("alternating_vs_uniform %.2f (goal at most 2.50)\n", median_on[2] / median_on[1]);
    std::printf("alternating_select_vs_uniform %.2f (goal at most 2.50)\n",
                median_on[3] / median_on[1]);
    std::printf("own_width_vs_off       %.2f (goal at most 1.00)\n",
                median_own / Median(off[2].seconds));
    return failures ? 1 : 0;
}
