// Pipes through the library itself (real back end, all workers): 2^24 int4
// packets written into a pipe by one launch and read back by the next, in
// groups of 64, against the same values through a buffer whose writers and
// readers each take their slot with atomic_inc on a global counter. Both
// roads run alternately in every iteration, so "vs_buffer" (the buffer
// road's time over the pipe road's) compares them under the same load.
// Goals, on real_time:
//   BM_Pipe/write_pipe (write_pipe and read_pipe of one packet per work-item):
//     vs_buffer >= 0.3
//   BM_Pipe/work_group (work_group_reserve_write_pipe and _read_pipe of 64
//     packets per group, one packet per work-item, one commit per group):
//     vs_buffer >= 1
// "packets_per_second" counts the packets written and read per second of the
// pipe road. Every road's values are checked once, untimed, before timing:
// each packet comes back exactly once and whole.

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

constexpr size_t kPackets = size_t(1) << 24;
constexpr size_t kLocal = 64;

const char* kSource = R"(
int4 packet(int i) { return (int4)(i, i + 1, i + 2, i + 3); }

kernel void buffer_write(global int4* slots, volatile global uint* next) {
  uint at = atomic_inc(next);
  slots[at] = packet((int)get_global_id(0));
}
kernel void buffer_read(global const int4* slots, volatile global uint* next, global int4* out) {
  uint at = atomic_inc(next);
  out[get_global_id(0)] = slots[at];
}

kernel void pipe_write(write_only pipe int4 p) {
  int4 v = packet((int)get_global_id(0));
  write_pipe(p, &v);
}
kernel void pipe_read(read_only pipe int4 p, global int4* out) {
  int4 v = (int4)(-1);
  read_pipe(p, &v);
  out[get_global_id(0)] = v;
}

kernel void group_write(write_only pipe int4 p) {
  int4 v = packet((int)get_global_id(0));
  reserve_id_t r = work_group_reserve_write_pipe(p, (uint)get_local_size(0));
  if (is_valid_reserve_id(r))
    write_pipe(p, r, (uint)get_local_id(0), &v);
  work_group_commit_write_pipe(p, r);
}
kernel void group_read(read_only pipe int4 p, global int4* out) {
  int4 v = (int4)(-1);
  reserve_id_t r = work_group_reserve_read_pipe(p, (uint)get_local_size(0));
  if (is_valid_reserve_id(r))
    read_pipe(p, r, (uint)get_local_id(0), &v);
  work_group_commit_read_pipe(p, r);
  out[get_global_id(0)] = v;
}
)";

struct Session : ApiBenchSession
{
    cl_program program = Build(kSource, "-cl-std=CL2.0");
    cl_mem out = Buffer(kPackets * sizeof(cl_int4));
    cl_mem slots = Buffer(kPackets * sizeof(cl_int4));
    cl_mem writeCounter = Buffer(sizeof(cl_uint));
    cl_mem readCounter = Buffer(sizeof(cl_uint));
    cl_mem pipe = clCreatePipe(context, 0, sizeof(cl_int4), cl_uint(kPackets), nullptr, nullptr);

    cl_kernel Kernel(const char* name, std::vector<cl_mem> args)
    {
        cl_kernel kernel = clCreateKernel(program, name, nullptr);
        for (cl_uint i = 0; i < args.size(); ++i)
            clSetKernelArg(kernel, i, sizeof(cl_mem), &args[i]);
        return kernel;
    }

    bool Run(cl_kernel kernel)
    {
        const size_t global = kPackets, local = kLocal;
        return clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr, nullptr) ==
               CL_SUCCESS;
    }

    /// Each packet of `packet` once in `out`, whole.
    bool EachPacketOnce()
    {
        std::vector<cl_int4> got(kPackets);
        if (clEnqueueReadBuffer(queue, out, CL_TRUE, 0, got.size() * sizeof(cl_int4), got.data(), 0, nullptr,
                                nullptr) != CL_SUCCESS)
            return false;
        std::vector<bool> seen(kPackets);
        for (const cl_int4& v : got)
        {
            const cl_int i = v.s[0];
            if (i < 0 || size_t(i) >= kPackets || seen[size_t(i)] || v.s[1] != i + 1 || v.s[2] != i + 2 ||
                v.s[3] != i + 3)
                return false;
            seen[size_t(i)] = true;
        }
        return true;
    }
};

Session& TheSession()
{
    static Session session;
    return session;
}

double Seconds(const std::function<bool()>& run, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// `group`: work-group reservations, else write_pipe / read_pipe per
/// work-item.
void BM_Pipe(benchmark::State& state, bool group)
{
    Session& s = TheSession();
    if (s.pipe == nullptr || s.out == nullptr || s.slots == nullptr || s.writeCounter == nullptr ||
        s.readCounter == nullptr)
    {
        state.SkipWithError("no pipe or buffers of 2^24 packets");
        return;
    }
    cl_kernel pipeWrite = s.Kernel(group ? "group_write" : "pipe_write", {s.pipe});
    cl_kernel pipeRead = s.Kernel(group ? "group_read" : "pipe_read", {s.pipe, s.out});
    cl_kernel bufferWrite = s.Kernel("buffer_write", {s.slots, s.writeCounter});
    cl_kernel bufferRead = s.Kernel("buffer_read", {s.slots, s.readCounter, s.out});

    auto pipeRoad = [&] { return s.Run(pipeWrite) && s.Run(pipeRead) && clFinish(s.queue) == CL_SUCCESS; };
    auto bufferRoad = [&] {
        const cl_uint zero = 0;
        return clEnqueueFillBuffer(s.queue, s.writeCounter, &zero, sizeof(zero), 0, sizeof(zero), 0, nullptr,
                                   nullptr) == CL_SUCCESS &&
               clEnqueueFillBuffer(s.queue, s.readCounter, &zero, sizeof(zero), 0, sizeof(zero), 0, nullptr,
                                   nullptr) == CL_SUCCESS &&
               s.Run(bufferWrite) && s.Run(bufferRead) && clFinish(s.queue) == CL_SUCCESS;
    };
    bool ok = true;
    Seconds(pipeRoad, ok);
    ok = ok && s.EachPacketOnce();
    Seconds(bufferRoad, ok);
    ok = ok && s.EachPacketOnce();
    double pipeSeconds = 0, bufferSeconds = 0;
    if (!ok)
        state.SkipWithError("a road lost, repeated or tore a packet");
    else
        for (auto _ : state)
        {
            bufferSeconds += Seconds(bufferRoad, ok);
            const double seconds = Seconds(pipeRoad, ok);
            if (!ok)
            {
                state.SkipWithError("a launch failed");
                break;
            }
            pipeSeconds += seconds;
            state.SetIterationTime(seconds);
        }
    if (ok && pipeSeconds > 0)
    {
        state.counters["packets_per_second"] =
            benchmark::Counter(double(state.iterations()) * double(kPackets), benchmark::Counter::kIsRate);
        state.counters["vs_buffer"] = bufferSeconds / pipeSeconds;
    }
    for (cl_kernel kernel : {pipeWrite, pipeRead, bufferWrite, bufferRead})
        clReleaseKernel(kernel);
}

BENCHMARK_CAPTURE(BM_Pipe, write_pipe, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipe, work_group, true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
