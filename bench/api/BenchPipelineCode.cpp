// The code the kernel pipelines make: five kernels of the pipeline corpus
// (bench/support/PipelineCorpus.h: two barrier kernels, an integer one and
// two branchy ones) over 2^24 work-items in groups of 256, through the
// library itself (real back end, all workers). The math kernels are left
// out: their values overflow within a few dozen blocks, and the launches then
// measure sin and cos of huge and infinite arguments. One process per
// pipeline:
//   api_pipeline_code_bench                       (the default pipeline)
//   CL_CONFIG_LTO_PM=ocl api_pipeline_code_bench  (pass-manager type 1)
// Goal: each kernel's real time with type 1 within 1.25x of the default's.
// The label carries a checksum of the kernel's outputs, so the two processes
// show whether their code computes the same.
//
// The scalar passes of the default road against their absence, one process
// each:
//   api_pipeline_code_bench
//   CL_CONFIG_LLVM_OPTIONS="-disable-aggressive-speculation -enable-tbaa-prop=false
//     -enable-std-container-opt=false" api_pipeline_code_bench
// Goal: each corpus kernel at most 2% slower with the passes, equal
// checksums (the corpus carries nothing they transform). BM_UnpredictableDivision
// divides behind an unpredictable branch (a quarter of the divisors zero);
// the ratio of its time without speculation ("-disable-aggressive-speculation")
// to its time with it is reported.

#include "ApiBenchSession.h"
#include "PipelineCorpus.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 24;
constexpr size_t kLocal = 256;
constexpr int kKernels[] = {0, 2, 3, 4, 7};


struct Session : ApiBenchSession
{
    cl_program program = nullptr;
    cl_mem in = nullptr, out = nullptr, words = nullptr;
    cl_mem dividends = nullptr, divisors = nullptr, quotients = nullptr;
    std::vector<float> inputs;
    std::vector<cl_uint> wordInputs;

    Session()
    {
        std::string source = BenchSupport::UnpredictableDivisionKernel();
        for (int index : kKernels)
            source += BenchSupport::PipelineCorpusKernel(index);
        program = Build(source.c_str(), "-cl-std=CL3.0");
        inputs.resize(kItems);
        wordInputs.resize(kItems);
        for (size_t i = 0; i < kItems; ++i)
        {
            inputs[i] = float(i % 1024) / 512.0f - 1.0f;
            wordInputs[i] = cl_uint(i * 2654435761u);
        }
        in = Buffer(kItems * sizeof(float), inputs.data());
        out = Buffer(kItems * sizeof(float));
        words = Buffer(kItems * sizeof(cl_uint));
        std::vector<cl_int> a(kItems), b(kItems);
        uint32_t state = 12345u;
        for (size_t i = 0; i < kItems; ++i)
        {
            state = state * 1664525u + 1013904223u;
            a[i] = static_cast<cl_int>(state);
            b[i] = (state >> 8) % 4 == 0 ? 0 : static_cast<cl_int>((state >> 12) % 2001) - 1000;
            if (b[i] == -1)
                b[i] = 1;
        }
        dividends = Buffer(kItems * sizeof(cl_int), a.data());
        divisors = Buffer(kItems * sizeof(cl_int), b.data());
        quotients = Buffer(kItems * sizeof(cl_int));
    }

    /// The words buffer set back to its inputs (the kernels update it).
    bool ResetWords()
    {
        return clEnqueueWriteBuffer(queue, words, CL_TRUE, 0, kItems * sizeof(cl_uint), wordInputs.data(), 0,
                                    nullptr, nullptr) == CL_SUCCESS;
    }

    using ApiBenchSession::Checksum;
    /// The checksum of the two outputs of the last launch.
    std::string Checksum() { return ApiBenchSession::Checksum({out, words}, kItems); }
};

Session& TheSession()
{
    static Session* session = new Session;
    return *session;
}

void BM_CorpusKernel(benchmark::State& state)
{
    Session& s = TheSession();
    const std::string name = std::string("k").append(std::to_string(state.range(0)));
    cl_kernel kernel = clCreateKernel(s.program, name.c_str(), nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &s.in);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &s.out);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &s.words);
    auto launch = [&] { return s.Launch(kernel, kItems, kLocal); };
    // One untimed launch from the inputs, for the checksum and so that no
    // timed launch meets fresh pages.
    if (!s.ResetWords() || !launch())
    {
        state.SkipWithError("launch failed");
        clReleaseKernel(kernel);
        return;
    }
    const std::string checksum = s.Checksum();
    for (auto _ : state)
    {
        // Every launch starts from the same words: the branchy kernel's
        // path depends on them.
        state.PauseTiming();
        const bool reset = s.ResetWords();
        state.ResumeTiming();
        if (!reset || !launch())
        {
            state.SkipWithError("launch failed");
            break;
        }
    }
    state.counters["items_per_second"] =
        benchmark::Counter(double(kItems), benchmark::Counter::kIsIterationInvariantRate);
    const int family = BenchSupport::PipelineCorpusFamily(int(state.range(0)));
    static const char* const families[] = {"barriers", "math", "integer", "branchy"};
    state.SetLabel(std::string(families[family]) + " outputs " + checksum);
    clReleaseKernel(kernel);
}
BENCHMARK(BM_CorpusKernel)
    ->Arg(kKernels[0])
    ->Arg(kKernels[1])
    ->Arg(kKernels[2])
    ->Arg(kKernels[3])
    ->Arg(kKernels[4])
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UnpredictableDivision(benchmark::State& state)
{
    Session& s = TheSession();
    cl_kernel kernel = clCreateKernel(s.program, "divide", nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &s.dividends);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &s.divisors);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &s.quotients);
    auto launch = [&] { return s.Launch(kernel, kItems, kLocal); };
    if (!launch())
    {
        state.SkipWithError("launch failed");
        clReleaseKernel(kernel);
        return;
    }
    const std::string checksum = s.Checksum({s.quotients}, kItems);
    for (auto _ : state)
        if (!launch())
        {
            state.SkipWithError("launch failed");
            break;
        }
    state.counters["items_per_second"] =
        benchmark::Counter(double(kItems), benchmark::Counter::kIsIterationInvariantRate);
    std::string label = "outputs ";
    label += checksum;
    state.SetLabel(label);
    clReleaseKernel(kernel);
}
BENCHMARK(BM_UnpredictableDivision)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
