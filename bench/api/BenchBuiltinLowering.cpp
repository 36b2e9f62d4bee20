// Kernels whose speed depends on the built-in call lowering, through the ICD
// loader with the library's real back end, on all workers, 2^24 elements per
// launch. Each process measures the passes as the configuration leaves them;
// the comparison runs the same binary twice:
//   OCL_ICD_VENDORS=<build>/icd api_builtin_lowering_bench
//   OCL_ICD_VENDORS=<build>/icd CL_CONFIG_LLVM_OPTIONS="-opt-disable=<the
//     passes' names, comma-separated>" api_builtin_lowering_bench
// and compares "elements_per_second" (GB/s for the store kernel):
//   RelaxedChain/12, /30  (relaxed math at CL1.2 and CL3.0)  >= 1.3x
//   Int16Division                                             >= 1.5x
//   InvariantExp           (hoisted exp(k) under a condition) >= 1.2x
//   StreamingStores        (256 MiB, CL_CONFIG_CPU_STREAMING_ALWAYS=1 in
//                           both processes)                   >= 1.1x
//   Conversions64, FastDivision (run with CL_CONFIG_CPU_TARGET_ARCH=tarvo1
//                           and tarvo4)                        >= 0.97x
// "build_ms" of BM_Build is the build time of all the kernels; with the
// passes it stays within 1.1x of the time without them.

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr size_t kElements = size_t(1) << 24;

const char* kSource = R"(
kernel void relaxed_chain(global const float* in, global float* out) {
  size_t i = get_global_id(0);
  float x = in[i];
  out[i] = pow(fabs(tan(log(exp(sin(x) * cos(x)) + 2.0f))) + 1.0f, 1.5f);
}
kernel void int16_division(global const int16* a, global const int16* b, global int16* out) {
  size_t i = get_global_id(0);
  int16 d = b[i] | 1;
  out[i] = a[i] / d + a[i] % d;
}
kernel void invariant_exp(global const float* in, global float* out, float k) {
  size_t i = get_global_id(0);
  float x = in[i], acc = 0.0f;
  for (int j = 0; j < 32; ++j)
    if (x > (float)j * 0.01f)
      acc += exp(k) * x;
  out[i] = acc;
}
kernel void streaming_stores(global float4* out) {
  uint i = (uint)get_global_id(0);
  out[i] = (float4)((float)i, 1.0f, 2.0f, 3.0f);
}
kernel void conversions64(global const double* d, global const long* l, global ulong* u,
                          global double* back) {
  size_t i = get_global_id(0);
  u[i] = (ulong)d[i] + (ulong)(float)d[i] + (uint)d[i];
  back[i] = (double)l[i];
}
kernel void fast_division(global const float* a, global const float* b, global float* out) {
  size_t i = get_global_id(0);
  out[i] = a[i] / b[i];
}
)";

struct Session : ApiBenchSession
{
    cl_program Build(const char* options) { return ApiBenchSession::Build(kSource, options); }
};

Session& TheSession()
{
    static Session session;
    return session;
}

/// Times launches of `name` over `items` work-items with `args` (buffers or
/// a float); reports elements per second and bytes per second.
void Launches(benchmark::State& state, const char* options, const char* name, size_t items,
              const std::vector<cl_mem>& buffers, const float* scalar, size_t elements, size_t bytesWritten)
{
    Session& s = TheSession();
    cl_program program = s.Build(options);
    cl_kernel kernel = clCreateKernel(program, name, nullptr);
    cl_uint index = 0;
    for (cl_mem buffer : buffers)
        clSetKernelArg(kernel, index++, sizeof(cl_mem), &buffer);
    if (scalar)
        clSetKernelArg(kernel, index, sizeof(float), scalar);
    // One launch before timing: the first touch of fresh output buffers
    // faults in every page, which would otherwise be most of a single
    // timed launch of the large kernels.
    if (clEnqueueNDRangeKernel(s.queue, kernel, 1, nullptr, &items, nullptr, 0, nullptr, nullptr) != CL_SUCCESS ||
        clFinish(s.queue) != CL_SUCCESS)
        state.SkipWithError("launch failed");
    for (auto _ : state)
    {
        if (clEnqueueNDRangeKernel(s.queue, kernel, 1, nullptr, &items, nullptr, 0, nullptr, nullptr) !=
                CL_SUCCESS ||
            clFinish(s.queue) != CL_SUCCESS)
        {
            state.SkipWithError("launch failed");
            break;
        }
    }
    state.counters["elements_per_second"] =
        benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
    if (bytesWritten)
        state.counters["bytes_per_second"] =
            benchmark::Counter(double(bytesWritten), benchmark::Counter::kIsIterationInvariantRate);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

std::vector<float> Floats(size_t n, float low, float high)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = low + (high - low) * float((i * 2654435761u) % 65536) / 65536.0f;
    return v;
}

void BM_RelaxedChain(benchmark::State& state)
{
    Session& s = TheSession();
    const std::vector<float> in = Floats(kElements, -3.0f, 3.0f);
    cl_mem a = s.Buffer(kElements * sizeof(float), in.data()), out = s.Buffer(kElements * sizeof(float));
    const char* options = state.range(0) == 12 ? "-cl-std=CL1.2 -cl-fast-relaxed-math"
                                               : "-cl-std=CL3.0 -cl-fast-relaxed-math";
    Launches(state, options, "relaxed_chain", kElements, {a, out}, nullptr, kElements, 0);
    clReleaseMemObject(a);
    clReleaseMemObject(out);
}
BENCHMARK(BM_RelaxedChain)->Arg(12)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Int16Division(benchmark::State& state)
{
    Session& s = TheSession();
    std::vector<int> a(kElements), b(kElements);
    for (size_t i = 0; i < kElements; ++i)
    {
        a[i] = int(i * 2654435761u);
        b[i] = int((i * 40503u) % 1000) - 500;
    }
    cl_mem ba = s.Buffer(kElements * sizeof(int), a.data()), bb = s.Buffer(kElements * sizeof(int), b.data()),
           out = s.Buffer(kElements * sizeof(int));
    Launches(state, "", "int16_division", kElements / 16, {ba, bb, out}, nullptr, kElements, 0);
    for (cl_mem m : {ba, bb, out})
        clReleaseMemObject(m);
}
BENCHMARK(BM_Int16Division)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvariantExp(benchmark::State& state)
{
    Session& s = TheSession();
    const std::vector<float> in = Floats(kElements, 0.0f, 0.4f);
    cl_mem a = s.Buffer(kElements * sizeof(float), in.data()), out = s.Buffer(kElements * sizeof(float));
    const float k = 0.75f;
    Launches(state, "", "invariant_exp", kElements, {a, out}, &k, kElements, 0);
    clReleaseMemObject(a);
    clReleaseMemObject(out);
}
BENCHMARK(BM_InvariantExp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamingStores(benchmark::State& state)
{
    Session& s = TheSession();
    const size_t bytes = kElements * 4 * sizeof(float);
    cl_mem out = s.Buffer(bytes);
    Launches(state, "", "streaming_stores", kElements, {out}, nullptr, kElements, bytes);
    clReleaseMemObject(out);
}
BENCHMARK(BM_StreamingStores)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Conversions64(benchmark::State& state)
{
    Session& s = TheSession();
    std::vector<double> d(kElements);
    std::vector<long> l(kElements);
    for (size_t i = 0; i < kElements; ++i)
    {
        d[i] = double(i) * 1048573.25;
        l[i] = long(i * 0x9E3779B97F4A7C15ull);
    }
    cl_mem bd = s.Buffer(kElements * sizeof(double), d.data()), bl = s.Buffer(kElements * sizeof(long), l.data()),
           u = s.Buffer(kElements * sizeof(long)), back = s.Buffer(kElements * sizeof(double));
    Launches(state, "", "conversions64", kElements, {bd, bl, u, back}, nullptr, kElements, 0);
    for (cl_mem m : {bd, bl, u, back})
        clReleaseMemObject(m);
}
BENCHMARK(BM_Conversions64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FastDivision(benchmark::State& state)
{
    Session& s = TheSession();
    const std::vector<float> a = Floats(kElements, -1e3f, 1e3f), b = Floats(kElements, 0.5f, 8.0f);
    cl_mem ba = s.Buffer(kElements * sizeof(float), a.data()), bb = s.Buffer(kElements * sizeof(float), b.data()),
           out = s.Buffer(kElements * sizeof(float));
    Launches(state, "-cl-fast-relaxed-math", "fast_division", kElements, {ba, bb, out}, nullptr, kElements, 0);
    for (cl_mem m : {ba, bb, out})
        clReleaseMemObject(m);
}
BENCHMARK(BM_FastDivision)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The build of every kernel above, relaxed at CL3.0.
void BM_Build(benchmark::State& state)
{
    Session& s = TheSession();
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        cl_program program = s.Build("-cl-std=CL3.0 -cl-fast-relaxed-math");
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        clReleaseProgram(program);
    }
    state.counters["build_ms"] = total / double(state.iterations());
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
