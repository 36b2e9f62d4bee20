// Work-group loops of kernels without barriers, through the loader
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
//   BM_IntGuard (int i = get_global_id(0); if (i >= n) return;
//     c[i] = a[i] + b[i]; over 2^24 items): printed, beside runs with
//     "-sycl-less-than-two-gig-max-global-work-size=true" (the ids promised
//     below 2^31) and "-sycl-kernel-disable-wg-loop-bound" (the guard kept
//     in the kernel), each on one worker (CL_CONFIG_CPU_TBB_NUM_WORKERS=1,
//     taskset -c 3) and on all
// Barrier loops, beside the peer implementation (PoCL) when it is installed,
// on the same cores (run pinned: taskset -c 0-3 api_wg_loops_bench):
//   BM_Reduce/<local>/<who> (a local-memory tree reduction, the barrier in a
//     loop over get_local_size(0)/2 ... 1, 2^22 work-items): "ns_per_item";
//     ours carries "vs_peer", its rate over the peer's (goal >= 1 at local
//     sizes 16 and 256); BM_ReduceReqd the same kernel with
//     reqd_work_group_size of that local size;
//   BM_EmptyGroups/<who> (an empty kernel, groups of 16, 2^22 work-items):
//     "ns_per_group", the barrier-free cost of a group (goal <= 30 ns).

#include "ApiBenchSession.h"
#include "BestOfRuns.h"
#include "PeerPlatforms.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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
kernel void int_guard(global const float* a, global const float* b, global float* c, int n) {
  int i = get_global_id(0);
  if (i >= n)
    return;
  c[i] = a[i] + b[i];
}
kernel void strided_loop(global int8* out) {
  size_t i = get_global_id(0);
  int8 acc = 0;
  for (int j = 0; j < (int)(i & 255); j += 8)
    acc += (int8)(j) + (int8)(0, 1, 2, 3, 4, 5, 6, 7);
  out[i] = acc;
}
)";

/// Our device, found through the loader before any bench runs.
cl_device_id& OurDevice()
{
    static cl_device_id device = nullptr;
    return device;
}

struct Session : ApiBenchSession
{
    Session() : ApiBenchSession(OurDevice()) {}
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

void BM_IntGuard(benchmark::State& state)
{
    Session& s = TheSession();
    const size_t items = kEmptyItems;
    std::vector<float> in(items, 1.0f);
    cl_mem a = s.Buffer(items * sizeof(float), in.data());
    cl_mem b = s.Buffer(items * sizeof(float), in.data());
    cl_mem c = s.Buffer(items * sizeof(float));
    const cl_int n = cl_int(items - 3);
    Launches(state, "int_guard", items,
             {{sizeof(cl_mem), &a}, {sizeof(cl_mem), &b}, {sizeof(cl_mem), &c}, {sizeof(n), &n}});
    clReleaseMemObject(a);
    clReleaseMemObject(b);
    clReleaseMemObject(c);
}
BENCHMARK(BM_IntGuard)->Unit(benchmark::kMillisecond)->UseRealTime();

//===----------------------------------------------------------------------===//
// Barrier loops, ours beside the peer's
//===----------------------------------------------------------------------===//

constexpr size_t kReduceItems = size_t(1) << 22;

/// The tree reduction; with `reqd` > 0 the kernel requires groups of that size.
std::string ReduceSource(size_t reqd)
{
    std::string s = "kernel ";
    if (reqd > 0)
        s += "__attribute__((reqd_work_group_size(" + std::to_string(reqd) + ", 1, 1))) ";
    s += R"(void reduce(global const float* in, global float* out, local float* tmp) {
  size_t lid = get_local_id(0);
  tmp[lid] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (size_t s = get_local_size(0) / 2; s > 0; s >>= 1) {
    if (lid < s)
      tmp[lid] += tmp[lid + s];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (lid == 0)
    out[get_group_id(0)] = tmp[0];
}
)";
    return s;
}

/// Best seconds per row key, for the ratio of ours to the peer's.
std::map<std::string, double>& BestSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

/// Times blocking launches over the state's iterations after one that pays
/// for set-up; the best, or 0 when a launch failed.
double TimeLaunches(benchmark::State& state, cl_command_queue queue, cl_kernel kernel,
                    size_t items, size_t local)
{
    return TimeRuns(state, [&] {
        return clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &items, &local, 0, nullptr,
                                      nullptr) == CL_SUCCESS &&
               clFinish(queue) == CL_SUCCESS;
    });
}

/// Records the row's best time; ours gets "vs_peer" (the peer's time over ours).
void RecordRow(benchmark::State& state, const PeerDevice& device, const std::string& row,
               double best)
{
    BestSeconds()[device.label + row] = best;
    auto peer = BestSeconds().find("peer" + row);
    if (device.label == "ours" && peer != BestSeconds().end())
        state.counters["vs_peer"] = peer->second / best;
}

void BM_Reduce(benchmark::State& state, PeerDevice device, size_t local, bool reqd)
{
    PeerSession session(device);
    cl_program program = nullptr;
    cl_kernel kernel =
        BuildPeerKernel(device, session.context, ReduceSource(reqd ? local : 0), "reduce", program);
    if (kernel == nullptr)
    {
        state.SkipWithError("build failed");
        return;
    }
    std::vector<float> in(kReduceItems);
    for (size_t i = 0; i < kReduceItems; ++i)
        in[i] = float((i * 2654435761u) % 64);
    const size_t groups = kReduceItems / local;
    cl_mem a = clCreateBuffer(session.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                              kReduceItems * sizeof(float), in.data(), nullptr);
    cl_mem out = clCreateBuffer(session.context, CL_MEM_READ_WRITE, groups * sizeof(float),
                                nullptr, nullptr);
    clSetKernelArg(kernel, 0, sizeof(a), &a);
    clSetKernelArg(kernel, 1, sizeof(out), &out);
    clSetKernelArg(kernel, 2, local * sizeof(float), nullptr);
    const double best = TimeLaunches(state, session.queue, kernel, kReduceItems, local);
    if (best > 0)
    {
        // Small integers: every order of the additions gives the exact sum.
        std::vector<float> sums(groups);
        clEnqueueReadBuffer(session.queue, out, CL_TRUE, 0, groups * sizeof(float), sums.data(),
                            0, nullptr, nullptr);
        for (size_t g = 0; g < groups; ++g)
        {
            float expected = 0;
            for (size_t i = 0; i < local; ++i)
                expected += in[g * local + i];
            if (sums[g] != expected)
            {
                state.SkipWithError("wrong sum");
                break;
            }
        }
        state.counters["ns_per_item"] = best * 1e9 / double(kReduceItems);
        RecordRow(state, device,
                  (reqd ? "reduce_reqd/" : "reduce/") + std::to_string(local), best);
    }
    clReleaseMemObject(a);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

void BM_EmptyGroups(benchmark::State& state, PeerDevice device)
{
    PeerSession session(device);
    cl_program program = nullptr;
    cl_kernel kernel = BuildPeerKernel(device, session.context,
                                       "kernel void empty(global float* p) {}", "empty", program);
    if (kernel == nullptr)
    {
        state.SkipWithError("build failed");
        return;
    }
    cl_mem buffer = clCreateBuffer(session.context, CL_MEM_READ_WRITE, 64, nullptr, nullptr);
    clSetKernelArg(kernel, 0, sizeof(buffer), &buffer);
    constexpr size_t kLocal16 = 16;
    const double best = TimeLaunches(state, session.queue, kernel, kReduceItems, kLocal16);
    if (best > 0)
    {
        state.counters["ns_per_group"] = best * 1e9 / double(kReduceItems / kLocal16);
        RecordRow(state, device, "empty_groups", best);
    }
    clReleaseMemObject(buffer);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<PeerDevice> devices = FindPeerDevices(ZEMYX_ICD_FILE);
    if (devices.empty() || devices.front().label != "ours")
    {
        std::fprintf(stderr, "no CPU device of this library through the loader\n");
        return 1;
    }
    OurDevice() = devices.front().device;
    // The peer's rows first, so that ours can show the ratio.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
    {
        for (bool reqd : {false, true})
            for (size_t local : {size_t(16), size_t(256)})
            {
                const std::string name = std::string(reqd ? "BM_ReduceReqd/" : "BM_Reduce/") +
                                         std::to_string(local) + "/" + it->label;
                benchmark::RegisterBenchmark(name.c_str(), BM_Reduce, *it, local, reqd)
                    ->UseManualTime()
                    ->Iterations(15)
                    ->Unit(benchmark::kMillisecond);
            }
        const std::string name = "BM_EmptyGroups/" + it->label;
        benchmark::RegisterBenchmark(name.c_str(), BM_EmptyGroups, *it)
            ->UseManualTime()
            ->Iterations(15)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
