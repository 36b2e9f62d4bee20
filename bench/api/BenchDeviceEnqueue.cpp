// Device-side enqueue through the library itself (real back end and
// workers):
// - a parent of 1,024 work-items each enqueuing one child of 64 items, timed
//   alternately with the same work as two host enqueues (a 1,024-item parent
//   that enqueues nothing, then one kernel over the 65,536 child items):
//   "vs_host" is the best device-side time over the best host time (held to
//   2; a child the device refused fails the bench, as it would be work the
//   device side skipped); "allocations_per_child" counts operator-new calls per child over the
//   timed launches (the child's command record, and nothing else);
// - 10,000 parents in a loop whose 64 work-items each enqueue children until
//   the device queue is full: "growth_kib", the resident memory after the
//   last 1,000 parents over that after the first 1,000 (a few hundred KiB
//   at most).
// - the time per group of a launch of 65,536 one-item groups, before any
//   group of the process waited at a device-wide barrier (argument 0) and
//   after (1): a worker whose group was suspended there goes on on a stack
//   of the thread library's own, where finding a group's stack is a query of
//   the kernel; and (2) the time per group of a launch of 256 one-item
//   groups that all meet at a device-wide barrier, where every group but the
//   first on each worker runs on such a stack. Run each alone
//   (--benchmark_filter=BM_SmallGroups/0, /1, /2).

#include "AllocationCounter.h"
#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace
{

const char* kSource = R"(
kernel void fan(global int* out, global int* refused) {
  size_t base = get_global_id(0) * 64;
  if (enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64),
                     ^{ out[base + get_global_id(0)] += 1; }) != 0)
    atomic_inc(refused);
}
kernel void parent_alone(global int* out) {
  if (out[get_global_id(0)] < 0) out[get_global_id(0)] = 0;
}
kernel void children_alone(global int* out) { out[get_global_id(0)] += 1; }
kernel void storm(global int* ran) {
  for (int t = 0; t < 64; ++t)
    if (enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1),
                       ^{ atomic_inc(ran); }) != 0)
      break;
}
)";

constexpr size_t kParents = 1024;
constexpr size_t kChildItems = 64;
/// Room for every child of a parent at once (the device keeps 128 bytes of
/// the queue per command: 1,024 places), whichever order the workers run
/// them in, and a quarter of what a storm enqueues (4,096 per parent).
constexpr cl_uint kQueueSize = 128 * 1024;

struct Fixture : ApiBenchSession
{
    Fixture()
    {
        const cl_queue_properties properties[] = {
            CL_QUEUE_PROPERTIES,
            CL_QUEUE_ON_DEVICE | CL_QUEUE_ON_DEVICE_DEFAULT | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
            CL_QUEUE_SIZE, kQueueSize, 0};
        deviceQueue = clCreateCommandQueueWithProperties(context, device, properties, nullptr);
        program = Build(kSource, "-cl-std=CL2.0");
        fan = clCreateKernel(program, "fan", nullptr);
        parentAlone = clCreateKernel(program, "parent_alone", nullptr);
        childrenAlone = clCreateKernel(program, "children_alone", nullptr);
        storm = clCreateKernel(program, "storm", nullptr);
        out = Buffer(kParents * kChildItems * sizeof(int));
        refused = Buffer(sizeof(cl_int));
        const cl_int zero = 0;
        clEnqueueWriteBuffer(queue, refused, CL_TRUE, 0, sizeof(zero), &zero, 0, nullptr, nullptr);
        for (cl_kernel kernel : {fan, parentAlone, childrenAlone, storm})
            clSetKernelArg(kernel, 0, sizeof(out), &out);
        clSetKernelArg(fan, 1, sizeof(refused), &refused);
    }

    /// Children the device refused (each a child the timed work lacks).
    cl_int Refused()
    {
        cl_int count = -1;
        clEnqueueReadBuffer(queue, refused, CL_TRUE, 0, sizeof(count), &count, 0, nullptr, nullptr);
        return count;
    }

    bool DeviceSide()
    {
        return clEnqueueNDRangeKernel(queue, fan, 1, nullptr, &kParents, nullptr, 0, nullptr,
                                      nullptr) == CL_SUCCESS &&
               clFinish(queue) == CL_SUCCESS;
    }

    bool HostSide()
    {
        const size_t items = kParents * kChildItems;
        return clEnqueueNDRangeKernel(queue, parentAlone, 1, nullptr, &kParents, nullptr, 0,
                                      nullptr, nullptr) == CL_SUCCESS &&
               clEnqueueNDRangeKernel(queue, childrenAlone, 1, nullptr, &items, nullptr, 0,
                                      nullptr, nullptr) == CL_SUCCESS &&
               clFinish(queue) == CL_SUCCESS;
    }

    cl_command_queue deviceQueue = nullptr;
    cl_program program = nullptr;
    cl_kernel fan = nullptr;
    cl_kernel parentAlone = nullptr;
    cl_kernel childrenAlone = nullptr;
    cl_kernel storm = nullptr;
    cl_mem out = nullptr;
    cl_mem refused = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

template <class Run> double Seconds(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ChildPerWorkItem(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    if (!fixture.DeviceSide() || !fixture.HostSide())
    {
        state.SkipWithError("launch failed");
        return;
    }
    double bestDevice = 1e9, bestHost = 1e9;
    uint64_t allocations = 0;
    bool failed = false;
    for (auto _ : state)
    {
        const uint64_t before = BenchSupport::AllocationCount();
        bestDevice = std::min(bestDevice, Seconds([&] { failed |= !fixture.DeviceSide(); }));
        allocations += BenchSupport::AllocationCount() - before;
        state.PauseTiming();
        bestHost = std::min(bestHost, Seconds([&] { failed |= !fixture.HostSide(); }));
        state.ResumeTiming();
    }
    if (failed || fixture.Refused() != 0)
    {
        state.SkipWithError(failed ? "launch failed" : "the device refused children");
        return;
    }
    state.counters["vs_host"] = bestDevice / bestHost;
    state.counters["allocations_per_child"] =
        double(allocations) / double(state.iterations() * kParents);
}
BENCHMARK(BM_ChildPerWorkItem)->Unit(benchmark::kMillisecond)->UseRealTime();

double ResidentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_StormParents(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    double first = 0, last = 0;
    for (auto _ : state)
    {
        for (int round = 0; round < 10000; ++round)
        {
            const size_t items = 64;
            if (clEnqueueNDRangeKernel(fixture.queue, fixture.storm, 1, nullptr, &items, nullptr,
                                       0, nullptr, nullptr) != CL_SUCCESS ||
                clFinish(fixture.queue) != CL_SUCCESS)
            {
                state.SkipWithError("launch failed");
                return;
            }
            if (round == 999)
                first = ResidentKiB();
        }
        last = ResidentKiB();
    }
    state.counters["growth_kib"] = last - first;
}
BENCHMARK(BM_StormParents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

const char* kBarrierSource = R"(
void __attribute__((overloadable)) zemyx_device_barrier(uint flags);
kernel void meet(global int* marks) {
  marks[get_group_id(0)] = 1;
  zemyx_device_barrier(CLK_GLOBAL_MEM_FENCE);
}
kernel void small_groups(global int* out) { out[get_global_id(0)] += 1; }
)";

void BM_SmallGroups(benchmark::State& state)
{
    constexpr size_t kGroups = 65536;
    constexpr size_t kBarrierGroups = 16;
    ApiBenchSession& session = TheFixture();
    static cl_program program = session.Build(kBarrierSource, "-cl-std=CL3.0");
    static cl_mem out = session.Buffer(kGroups * sizeof(int));
    cl_kernel meet = clCreateKernel(program, "meet", nullptr);
    cl_kernel small = clCreateKernel(program, "small_groups", nullptr);
    clSetKernelArg(meet, 0, sizeof(out), &out);
    clSetKernelArg(small, 0, sizeof(out), &out);
    // More groups than workers meet at the barrier: every worker waits
    // there at least once.
    cl_uint units = 1;
    clGetDeviceInfo(session.device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr);
    if (state.range(0) == 1 && !session.Launch(meet, 4 * size_t(units), 1))
        state.SkipWithError("the barrier launch failed");
    bool failed = false;
    double best = 1e9;
    const bool barrier = state.range(0) == 2;
    const size_t groups = barrier ? kBarrierGroups : kGroups;
    for (auto _ : state)
        best = std::min(best, Seconds([&] { failed |= !session.Launch(barrier ? meet : small, groups, 1); }));
    if (failed)
        state.SkipWithError("launch failed");
    state.counters["best_ns_per_group"] = best * 1e9 / double(groups);
    clReleaseKernel(meet);
    clReleaseKernel(small);
}
BENCHMARK(BM_SmallGroups)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
