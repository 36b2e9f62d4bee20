// ContextModule::SetKernelArg against Kernel::SetKernelArg for a 4-byte
// scalar and a buffer handle: the module path adds the kernel-map look-up.
// Heap allocations per call are in the "allocations" counter; at the end the
// median of each module path is printed beside the median of its direct
// call, with the difference.

#include "ProgramOverDouble.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace ProgramOverDouble;

namespace
{

ContextModule& Module()
{
    return CpuContext::Module();
}

/// One context, one buffer and one kernel "k"(int, global pointer), made and
/// registered through the module, for the whole run.
struct Fixture
{
    Fixture()
    {
        BackendDouble::ScriptedProgram script;
        script.kernels.push_back(
            ScriptKernel("k", Layout({{llvm::KARG_INT, 4}, {llvm::KARG_GLOBAL_PTR, 8}})));
        const char* source = "kernel void k() {}";
        cl_int error = 0;
        program = Module().CreateProgramWithSource(context.handle, 1, &source, nullptr, &error);
        BuildOverDouble(*Module().GetProgram(program), Script(script));
        kernel = Module().CreateKernel(program, "k", &error);
        object = Module().GetKernel(kernel);
        buffer = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, 64, nullptr, &error);
    }

    CpuContext context;
    cl_program program = nullptr;
    cl_kernel kernel = nullptr;
    SharedPtr<Kernel> object;
    cl_mem buffer = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

template <class Call> void Measure(benchmark::State& state, Call call)
{
    if (call() != CL_SUCCESS)
    {
        state.SkipWithError("the argument set failed");
        return;
    }
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(BenchSupport::AllocationCount() - before),
                           benchmark::Counter::kAvgIterations);
}

const int32_t kScalar = 7;

void BM_Module_Int(benchmark::State& state)
{
    const cl_kernel kernel = TheFixture().kernel;
    Measure(state, [&] { return Module().SetKernelArg(kernel, 0, sizeof(kScalar), &kScalar); });
}

void BM_Direct_Int(benchmark::State& state)
{
    Kernel& kernel = *TheFixture().object;
    Measure(state, [&] { return kernel.SetKernelArg(0, sizeof(kScalar), &kScalar); });
}

void BM_Module_Buffer(benchmark::State& state)
{
    const cl_kernel kernel = TheFixture().kernel;
    const cl_mem buffer = TheFixture().buffer;
    Measure(state, [&] { return Module().SetKernelArg(kernel, 1, sizeof(buffer), &buffer); });
}

void BM_Direct_Buffer(benchmark::State& state)
{
    Kernel& kernel = *TheFixture().object;
    const cl_mem buffer = TheFixture().buffer;
    Measure(state, [&] { return kernel.SetKernelArg(1, sizeof(buffer), &buffer); });
}

#define KERNEL_ARG_BENCHMARK(name)                                                                 \
    BENCHMARK(name)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond)
KERNEL_ARG_BENCHMARK(BM_Module_Int);
KERNEL_ARG_BENCHMARK(BM_Direct_Int);
KERNEL_ARG_BENCHMARK(BM_Module_Buffer);
KERNEL_ARG_BENCHMARK(BM_Direct_Buffer);

/// The console output, plus the medians kept to print the module path's
/// overhead over the direct call at the end.
class OverheadReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* kind : {"Int", "Buffer"})
        {
            const std::string module = std::string("BM_Module_") + kind;
            const std::string direct = std::string("BM_Direct_") + kind;
            if (m_medians.count(module) == 0 || m_medians.count(direct) == 0)
                continue;
            std::printf("%-6s module %8.1f ns  direct %8.1f ns  module path adds %8.1f ns\n", kind,
                        m_medians[module], m_medians[direct],
                        m_medians[module] - m_medians[direct]);
        }
    }

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
