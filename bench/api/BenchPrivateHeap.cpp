// A barrier-free kernel with a 300000-byte private array (64 elements touched
// per work-item), 2^16 groups of 64, through the exported functions with the
// library's real back end. The array is past the size the pipeline moves to
// the runner's heap block; whether a worker gets that block depends on its
// stack, so the two roads run as two processes:
//   api_private_heap_bench                                   (stack road)
//   CL_CONFIG_STACK_DEFAULT_SIZE=1M api_private_heap_bench   (heap road)
// The heap road's time per launch is held to 1.2x the stack road's.
// "allocations_per_group": operator-new calls per work-group over the timed
// launches; each worker makes its block once, so this stays far below 1
// (what remains is the launch's own commands and events).

#include "AllocationCounter.h"
#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstdlib>

namespace
{

const char* kSource = R"(
kernel void private_array(global int* out, int stride) {
  int a[75000];
  int g = (int)get_global_id(0);
  for (int i = 0; i < 64; ++i)
    a[(i * stride + g) % 75000] = i ^ g;
  int s = 0;
  for (int i = 0; i < 64; ++i)
    s += a[(i * stride + g) % 75000];
  out[g] = s;
}
)";

constexpr size_t kGroups = size_t(1) << 16;
constexpr size_t kLocal = 64;
constexpr size_t kGlobal = kGroups * kLocal;

struct Fixture : ApiBenchSession
{
    Fixture() : program(Build(kSource, ""))
    {
        kernel = clCreateKernel(program, "private_array", nullptr);
        out = clCreateBuffer(context, CL_MEM_READ_WRITE, kGlobal * sizeof(int), nullptr, nullptr);
        const int stride = 1171;
        clSetKernelArg(kernel, 0, sizeof(out), &out);
        clSetKernelArg(kernel, 1, sizeof(stride), &stride);
    }

    cl_int Launch()
    {
        cl_int result =
            clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &kGlobal, &kLocal, 0, nullptr, nullptr);
        return result == CL_SUCCESS ? clFinish(queue) : result;
    }

    cl_program program;
    cl_kernel kernel = nullptr;
    cl_mem out = nullptr;
};

void BM_PrivateArrayLaunch(benchmark::State& state)
{
    static Fixture* fixture = new Fixture;
    // The first launch gives every worker its block.
    if (fixture->Launch() != CL_SUCCESS)
    {
        state.SkipWithError("launch failed");
        return;
    }
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        if (fixture->Launch() != CL_SUCCESS)
        {
            state.SkipWithError("launch failed");
            return;
        }
    const uint64_t allocations = BenchSupport::AllocationCount() - before;
    state.counters["allocations_per_group"] =
        double(allocations) / double(state.iterations() * kGroups);
    const char* stack = std::getenv("CL_CONFIG_STACK_DEFAULT_SIZE");
    state.SetLabel(stack != nullptr ? std::string("worker stacks ") + stack
                                    : std::string("default worker stacks"));
}
BENCHMARK(BM_PrivateArrayLaunch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
