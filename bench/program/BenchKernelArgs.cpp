/*
 * Times setting one kernel argument of each kind and counts the heap allocations per call, next to
 * a bare handle look-up as a baseline. The kernel comes from a program built on a scripted
 * backend, so no real kernel is compiled. All benchmarks share one fixture, made on first use, and
 * run through Measure.
 */
#include "ProgramOverDouble.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

using namespace ProgramOverDouble;

namespace
{

/// One context, one buffer and one kernel "k"(int, global pointer, local
/// pointer) for the whole run.
struct Fixture
{
    Fixture()
    {
        BackendDouble::ScriptedProgram script;
        // The layout order fixes the argument indices used below: 0 is the 4-byte int, 1 the
        // global pointer, 2 the local pointer.
        script.kernels.push_back(ScriptKernel(
            "k",
            Layout({{llvm::KARG_INT, 4}, {llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_LOCAL_PTR, 8}})));
        program = BuiltSourceProgram(context.context, script);
        program->CreateKernel("k", &kernel);
        cl_int error = 0;
        buffer = CpuContext::Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, 64, nullptr,
                                                   &error);
    }

    CpuContext context;
    SharedPtr<Program> program;
    SharedPtr<Kernel> kernel;
    cl_mem buffer = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

/// Runs `call` per iteration and reports the heap allocations per call.
template <class Call> void Measure(benchmark::State& state, Call call)
{
    // One call before counting keeps allocations made only by the first set out of the average.
    call();
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    // kAvgIterations divides the total by the iterations: 2000 allocations over 1000 calls show as
    // 2.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(BenchSupport::AllocationCount() - before),
                           benchmark::Counter::kAvgIterations);
}

void BM_SetKernelArg_Int(benchmark::State& state)
{
    Kernel& kernel = *TheFixture().kernel;
    const int32_t value = 7;
    Measure(state, [&] { return kernel.SetKernelArg(0, sizeof(value), &value); });
}

void BM_SetKernelArg_Buffer(benchmark::State& state)
{
    Kernel& kernel = *TheFixture().kernel;
    const cl_mem buffer = TheFixture().buffer;
    // Passes the address of the handle and the size of the handle, not the 64 bytes of the buffer.
    Measure(state, [&] { return kernel.SetKernelArg(1, sizeof(buffer), &buffer); });
}

void BM_SetKernelArg_Local(benchmark::State& state)
{
    Kernel& kernel = *TheFixture().kernel;
    // For a local pointer the size is the local memory wanted, here 256 bytes, and the value must
    // be null.
    Measure(state, [&] { return kernel.SetKernelArg(2, 256, nullptr); });
}

/// The reference for the buffer set: one look-up of the handle in the
/// context's memory-object map.
void BM_ContextMemObjectLookup(benchmark::State& state)
{
    Context& context = *TheFixture().context.context;
    const cl_mem buffer = TheFixture().buffer;
    Measure(state, [&] { return bool(context.GetMemObject(buffer)); });
}

// Nine repetitions are reported only as aggregates, since single runs of such short calls are
// noisy.
#define KERNEL_ARG_BENCHMARK(name)                                                                 \
    BENCHMARK(name)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond)
KERNEL_ARG_BENCHMARK(BM_SetKernelArg_Int);
KERNEL_ARG_BENCHMARK(BM_SetKernelArg_Buffer);
KERNEL_ARG_BENCHMARK(BM_SetKernelArg_Local);
KERNEL_ARG_BENCHMARK(BM_ContextMemObjectLookup);

} // namespace

BENCHMARK_MAIN();
