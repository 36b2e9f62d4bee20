// Work-group loops of kernels without barriers, through the library itself
// (real back end), local size 256, n = 2^20. Each process measures the
// pipeline as the configuration leaves it; "without" is a second process
// with the refinements left out:
//   api_wg_loops_bench
//   CL_CONFIG_LLVM_OPTIONS="-sycl-kernel-disable-wg-loop-bound
//     -sycl-kernel-disable-loop-strided-code-motion" api_wg_loops_bench
// Goals, on real_time:
//   BM_Clamp/4 (out[i] = p(in[i]), i = min(gid, n - 1), p 64 terms, over 4n):
//     with >= 3x faster than without; with <= 1.25x BM_Clamp/1 (over n)
//   BM_Guard/4 (if (gid >= n) return; same body, over 4n):
//     with <= 1.25x BM_Guard/1
//   BM_UniformExit (if (skip) return; skip 1, 2^24 items) <= 1.2x BM_Empty
//   BM_StridedLoop (id-dependent trip count stepping by 8 over
//     (int8)(j) + (int8)(0, ..., 7)): with and without, printed

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr size_t kItems = size_t(1) << 20;
constexpr size_t kEmptyItems = size_t(1) << 24;
constexpr size_t kLocal = 256;

const char* kSource = R"(
float p(float x) {
  float acc = 0.0f;
  for (int k = 0; k < 64; ++k)
    acc = acc * x + (float)(k + 1) * 0.0078125f;
  return acc;
}
kernel void clamp_min(global const float* in, global float* out, ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  out[i] = p(in[i]);
}
kernel void guard_n(global const float* in, global float* out, ulong n) {
  size_t i = get_global_id(0);
  if (i >= n)
    return;
  out[i] = p(in[i]);
}
kernel void uniform_exit(global float* out, int skip) {
  if (skip)
    return;
  out[get_global_id(0)] = 1.0f;
}
kernel void empty(global float* out, int skip) {}
kernel void strided_loop(global int8* out) {
  size_t i = get_global_id(0);
  int8 acc = 0;
  for (int j = 0; j < (int)(i & 255); j += 8)
    acc += (int8)(j) + (int8)(0, 1, 2, 3, 4, 5, 6, 7);
  out[i] = acc;
}
)";

struct Session : ApiBenchSession
{
    cl_program program = Build(kSource, "");
};

Session& TheSession()
{
    static Session session;
    return session;
}

/// An argument of a kernel: a buffer or a scalar of `Size` bytes.
struct Arg
{
    size_t Size;
    const void* Value;
};

/// Times launches of `name` over `items` work-items in groups of kLocal.
void Launches(benchmark::State& state, const char* name, size_t items, const std::vector<Arg>& args)
{
    Session& s = TheSession();
    cl_kernel kernel = clCreateKernel(s.program, name, nullptr);
    for (cl_uint i = 0; i < args.size(); ++i)
        clSetKernelArg(kernel, i, args[i].Size, args[i].Value);
    for (auto _ : state)
    {
        if (clEnqueueNDRangeKernel(s.queue, kernel, 1, nullptr, &items, &kLocal, 0, nullptr, nullptr) !=
                CL_SUCCESS ||
            clFinish(s.queue) != CL_SUCCESS)
        {
            state.SkipWithError("launch failed");
            break;
        }
    }
    state.counters["items_per_second"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate);
    clReleaseKernel(kernel);
}

/// The polynomial kernels: over n (range 1) or 4n (range 4) work-items, on
/// buffers of n floats.
void PolynomialOver(benchmark::State& state, const char* name)
{
    Session& s = TheSession();
    std::vector<float> in(kItems);
    for (size_t i = 0; i < kItems; ++i)
        in[i] = float(i % 1000) / 1000.0f;
    cl_mem a = s.Buffer(kItems * sizeof(float), in.data()), out = s.Buffer(kItems * sizeof(float));
    const cl_ulong n = kItems;
    Launches(state, name, kItems * size_t(state.range(0)),
             {{sizeof(cl_mem), &a}, {sizeof(cl_mem), &out}, {sizeof(n), &n}});
    clReleaseMemObject(a);
    clReleaseMemObject(out);
}

void BM_Clamp(benchmark::State& state)
{
    PolynomialOver(state, "clamp_min");
}
BENCHMARK(BM_Clamp)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Guard(benchmark::State& state)
{
    PolynomialOver(state, "guard_n");
}
BENCHMARK(BM_Guard)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void SkippingOver(benchmark::State& state, const char* name)
{
    Session& s = TheSession();
    cl_mem out = s.Buffer(sizeof(float));
    const cl_int skip = 1;
    Launches(state, name, kEmptyItems, {{sizeof(cl_mem), &out}, {sizeof(skip), &skip}});
    clReleaseMemObject(out);
}

void BM_UniformExit(benchmark::State& state)
{
    SkippingOver(state, "uniform_exit");
}
BENCHMARK(BM_UniformExit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Empty(benchmark::State& state)
{
    SkippingOver(state, "empty");
}
BENCHMARK(BM_Empty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StridedLoop(benchmark::State& state)
{
    Session& s = TheSession();
    cl_mem out = s.Buffer(kItems * 8 * sizeof(cl_int));
    Launches(state, "strided_loop", kItems, {{sizeof(cl_mem), &out}});
    clReleaseMemObject(out);
}
BENCHMARK(BM_StridedLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
