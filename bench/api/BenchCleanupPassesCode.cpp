// The code of the kernels the loop optimiser's clean-up passes rewrite
// (bench/support/PipelineCorpus.h: the window sum, the 5-point stencil, the
// alternating row window and the 9-point box, int and float), through the library itself
// (real back end, all workers). One process per road:
//   CL_CONFIG_LLVM_OPTIONS=-loopopt api_cleanup_passes_code_bench
//   CL_CONFIG_LLVM_OPTIONS="-loopopt -addsub-reassoc-enable=false" api_cleanup_passes_code_bench
//   api_cleanup_passes_code_bench                  (no loop optimiser road)
// Goal: no kernel more than 2% slower with the passes. The label carries a
// checksum of the outputs, so the processes show that their code computes
// the same (the integer and strict float kernels bit for bit).

#include "ApiBenchSession.h"
#include "PipelineCorpus.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr size_t kWindowItems = size_t(1) << 20;
constexpr int kWindow = 64;
constexpr int kWidth = 1026;
constexpr size_t kRows = 4096;

struct Session : ApiBenchSession
{
    cl_program program = nullptr;
    cl_mem windowIn[2] = {}, windowOut[2] = {}, gridIn[2] = {}, gridOut[2] = {};

    Session()
    {
        const std::string source =
            BenchSupport::CleanupPassKernels("int") + BenchSupport::CleanupPassKernels("float");
        program = Build(source.c_str(), "-cl-std=CL3.0");
        for (int isFloat = 0; isFloat < 2; ++isFloat)
        {
            std::vector<uint32_t> window(kWindowItems + kWindow + 2), grid(size_t(kWidth) * (kRows + 2));
            uint32_t state = 2026u + isFloat;
            auto next = [&] {
                state = state * 1664525u + 1013904223u;
                if (!isFloat)
                    return state;
                const float value = float(state >> 20) / 1024.0f - 2.0f;
                uint32_t bits;
                __builtin_memcpy(&bits, &value, 4);
                return bits;
            };
            for (uint32_t& v : window)
                v = next();
            for (uint32_t& v : grid)
                v = next();
            windowIn[isFloat] = Buffer(window.size() * 4, window.data());
            windowOut[isFloat] = Buffer(kWindowItems * 2 * 4);
            gridIn[isFloat] = Buffer(grid.size() * 4, grid.data());
            gridOut[isFloat] = Buffer(grid.size() * 4);
        }
    }
};

Session& TheSession()
{
    static Session* session = new Session;
    return *session;
}

/// Kernel 0 window sum, 1 stencil, 2 row window, 3 box; of int (range 1: 0) or
/// float (1).
void BM_CleanupKernel(benchmark::State& state)
{
    Session& s = TheSession();
    static const char* const names[] = {"window_sum_", "stencil_", "row_stencil_", "box_stencil_"};
    const int which = int(state.range(0));
    const int isFloat = int(state.range(1));
    const std::string name = std::string(names[which]).append(isFloat ? "float" : "int");
    cl_kernel kernel = clCreateKernel(s.program, name.c_str(), nullptr);
    const bool window = which == 0;
    cl_mem in = window ? s.windowIn[isFloat] : s.gridIn[isFloat];
    cl_mem out = window ? s.windowOut[isFloat] : s.gridOut[isFloat];
    const int scalar = window ? kWindow : kWidth;
    const size_t items = window ? kWindowItems : kRows;
    const size_t local = 64;
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &in);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out);
    clSetKernelArg(kernel, 2, sizeof(int), &scalar);
    auto launch = [&] { return s.Launch(kernel, items, local); };
    if (!launch())
    {
        state.SkipWithError("launch failed");
        clReleaseKernel(kernel);
        return;
    }
    const size_t words = window ? kWindowItems * 2 : size_t(kWidth) * (kRows + 2);
    const std::string checksum = s.Checksum({out}, words);
    for (auto _ : state)
        if (!launch())
        {
            state.SkipWithError("launch failed");
            break;
        }
    state.SetLabel(name + " outputs " + checksum);
    clReleaseKernel(kernel);
}
BENCHMARK(BM_CleanupKernel)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
