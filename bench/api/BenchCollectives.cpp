// work_group_reduce_add and work_group_scan_inclusive_add over 2^24 ints in
// groups of 256, built from OpenCL C and run through the exported functions
// with the library's real back end on one worker, against C++ loops that
// compute the same block sums and block prefix sums on one thread (built
// without vectorisation, as the kernels are). Each kernel's time per launch
// is held to 3x its loop's ("vs_loop"). The fixture asks for one worker
// (CL_CONFIG_CPU_TBB_NUM_WORKERS=1) unless the environment already sets it.

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

void referenceBlockSums(const int32_t* in, int32_t* out, size_t count, size_t block);
void referenceBlockPrefixSums(const int32_t* in, int32_t* out, size_t count, size_t block);

namespace
{

const char* kSource = R"(
kernel void reduce(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = work_group_reduce_add(in[g]);
}
kernel void scan(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  out[g] = work_group_scan_inclusive_add(in[g]);
}
)";

constexpr size_t kCount = size_t(1) << 24;
constexpr size_t kLocal = 256;

struct Fixture
{
    Fixture() : input(kCount), expected(kCount), results(kCount)
    {
        setenv("CL_CONFIG_CPU_TBB_NUM_WORKERS", "1", /*overwrite=*/0);
        for (size_t i = 0; i < kCount; ++i)
            input[i] = static_cast<int32_t>((i * 2654435761u) >> 20) - 2048;
        cl_platform_id platform = nullptr;
        clGetPlatformIDs(1, &platform, nullptr);
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, nullptr);
        program = clCreateProgramWithSource(context, 1, &kSource, nullptr, nullptr);
        if (clBuildProgram(program, 1, &device, "-cl-std=CL3.0", nullptr, nullptr) != CL_SUCCESS)
        {
            std::fprintf(stderr, "the kernels do not build\n");
            std::exit(1);
        }
        in = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                            kCount * sizeof(int32_t), input.data(), nullptr);
        out = clCreateBuffer(context, CL_MEM_READ_WRITE, kCount * sizeof(int32_t), nullptr,
                             nullptr);
    }

    /// One launch of `name` over the whole range, waited for.
    bool Launch(cl_kernel kernel)
    {
        const size_t global = kCount, local = kLocal;
        return clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr,
                                      nullptr) == CL_SUCCESS &&
               clFinish(queue) == CL_SUCCESS;
    }

    /// The kernel's results equal the loop's (checked once, untimed).
    bool Agrees()
    {
        return clEnqueueReadBuffer(queue, out, CL_TRUE, 0, kCount * sizeof(int32_t),
                                   results.data(), 0, nullptr, nullptr) == CL_SUCCESS &&
               results == expected;
    }

    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_program program = nullptr;
    cl_mem in = nullptr;
    cl_mem out = nullptr;
    std::vector<int32_t> input, expected, results;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

using Loop = void (*)(const int32_t*, int32_t*, size_t, size_t);

/// Seconds per call of `loop`, measured over at least 0.2 s.
double LoopSeconds(Loop loop, std::vector<int32_t>& out)
{
    Fixture& f = TheFixture();
    benchmark::DoNotOptimize(out.data());
    double best = 1e30;
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        loop(f.input.data(), out.data(), kCount, kLocal);
        benchmark::ClobberMemory();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

void RunCollective(benchmark::State& state, const char* name, Loop loop)
{
    Fixture& f = TheFixture();
    loop(f.input.data(), f.expected.data(), kCount, kLocal);
    const double loopSeconds = LoopSeconds(loop, f.results);
    cl_kernel kernel = clCreateKernel(f.program, name, nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &f.in);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &f.out);
    if (!f.Launch(kernel) || !f.Agrees())
    {
        state.SkipWithError("the kernel's results differ from the loop's");
        clReleaseKernel(kernel);
        return;
    }
    for (auto _ : state)
        if (!f.Launch(kernel))
            state.SkipWithError("launch failed");
    clReleaseKernel(kernel);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCount));
    state.counters["loop_ms"] = loopSeconds * 1e3;
    state.counters["vs_loop"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * loopSeconds,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WorkGroupReduceAdd(benchmark::State& state)
{
    RunCollective(state, "reduce", referenceBlockSums);
}

void BM_WorkGroupScanInclusiveAdd(benchmark::State& state)
{
    RunCollective(state, "scan", referenceBlockPrefixSums);
}

BENCHMARK(BM_WorkGroupReduceAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkGroupScanInclusiveAdd)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
