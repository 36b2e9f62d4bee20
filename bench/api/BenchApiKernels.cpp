// Kernel calls through the exported functions against the modules' own
// operations, side by side in one run:
// - clSetKernelArg of a 4-byte scalar against ContextModule::SetKernelArg:
//   time per call ("vs_module": the exported call's time over the module's,
//   held to 1.2) and heap allocations per call ("allocations", held to 0);
// - the launch latency of an empty kernel of one work-group:
//   clEnqueueNDRangeKernel with an event, clWaitForEvents, clReleaseEvent
//   against the same three execution-module operations ("vs_module", held to
//   1.1).
// The kernels come from programs built over the back-end double.

#include "ProgramOverDouble.h"

#include "AllocationCounter.h"
#include "execution_module.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>

using namespace ProgramOverDouble;

namespace
{

/// A context and queue made through the exported functions, and the kernel
/// "k"(int) of a program the double built, made by clCreateKernel.
struct Fixture
{
    Fixture()
    {
        CpuDevice();
        cl_platform_id platform = nullptr;
        clGetPlatformIDs(1, &platform, nullptr);
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr);
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, nullptr);
        const char* source = "kernel void k(int n) {}";
        program = clCreateProgramWithSource(context, 1, &source, nullptr, nullptr);
        BackendDouble::ScriptedProgram script;
        script.kernels.push_back(ScriptKernel("k", Layout({{llvm::KARG_INT, 4}})));
        BuildOverDouble(*FrameworkProxy::Instance()->GetContextModule()->GetProgram(program),
                        Script(script));
        kernel = clCreateKernel(program, "k", nullptr);
        const int value = 1;
        clSetKernelArg(kernel, 0, sizeof(value), &value);
    }

    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_program program = nullptr;
    cl_kernel kernel = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

/// Seconds for `count` calls.
template <class Call> double Seconds(int count, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Runs `batch` exported calls as one timed iteration and, outside the timing,
/// as many module calls; "vs_module" is the best exported batch over the best
/// module batch.
template <class Exported, class Module>
void SideBySide(benchmark::State& state, int batch, Exported exported, Module module)
{
    double best = 1e9;
    double bestModule = 1e9;
    for (auto _ : state)
    {
        const double seconds = Seconds(batch, exported);
        state.SetIterationTime(seconds / batch);
        best = std::min(best, seconds);
        state.PauseTiming();
        bestModule = std::min(bestModule, Seconds(batch, module));
        state.ResumeTiming();
    }
    state.counters["vs_module"] = best / bestModule;
}

void BM_ExportedSetKernelArgScalar(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    ContextModule& module = *FrameworkProxy::Instance()->GetContextModule();
    const int value = 7;
    // Allocations of the exported call alone, after warm-up.
    for (int i = 0; i < 1000; ++i)
        clSetKernelArg(fixture.kernel, 0, sizeof(value), &value);
    const uint64_t before = BenchSupport::AllocationCount();
    for (int i = 0; i < 10000; ++i)
        benchmark::DoNotOptimize(clSetKernelArg(fixture.kernel, 0, sizeof(value), &value));
    state.counters["allocations"] =
        static_cast<double>(BenchSupport::AllocationCount() - before) / 10000.0;
    SideBySide(
        state, 1000,
        [&] { benchmark::DoNotOptimize(clSetKernelArg(fixture.kernel, 0, sizeof(value), &value)); },
        [&] {
            benchmark::DoNotOptimize(
                module.SetKernelArg(fixture.kernel, 0, sizeof(value), &value));
        });
}

void BM_ExportedLaunchLatency(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    ExecutionModule& module = *FrameworkProxy::Instance()->GetExecutionModule();
    const size_t global[1] = {1};
    auto exported = [&] {
        cl_event event = nullptr;
        clEnqueueNDRangeKernel(fixture.queue, fixture.kernel, 1, nullptr, global, nullptr, 0,
                               nullptr, &event);
        clWaitForEvents(1, &event);
        clReleaseEvent(event);
    };
    auto direct = [&] {
        cl_event event = nullptr;
        module.EnqueueNDRangeKernel(fixture.queue, fixture.kernel, 1, nullptr, global, nullptr, 0,
                                    nullptr, &event, nullptr);
        module.WaitForEvents(1, &event);
        module.ReleaseEvent(event);
    };
    for (int i = 0; i < 1000; ++i)
    {
        exported();
        direct();
    }
    SideBySide(state, 100, exported, direct);
}

} // namespace

BENCHMARK(BM_ExportedSetKernelArgScalar)->UseManualTime()->Iterations(200);
BENCHMARK(BM_ExportedLaunchLatency)->UseManualTime()->Iterations(50);

BENCHMARK_MAIN();
