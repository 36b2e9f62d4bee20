// Launch latency of an empty kernel on the CPU device, one work-group and
// one work-group per worker: synchronous (enqueue with an event, wait,
// release) and pipelined (10,000 enqueues, then one Finish; the counter
// "per_launch_us", best of the iterations). BM_LaunchAllocations counts the
// heap allocations of a synchronous launch after warm-up: operator new and
// posix_memalign ("allocations"), of the empty kernel and of one with four
// SVM pointer arguments (goal: at most 2 + 4, the "allowed" counter; the
// pointer views live in the command's own block). The
// kernels come from a program scripted into the back-end double, whose
// runner returns at once.

#include "AllocationCounter.h"

#include "BackendDouble.h"
#include "CpuQueueSetup.h"
#include "Kernel.h"
#include "ProgramWithSource.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <memory>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{
std::atomic<uint64_t> g_alignedAllocations{0};
constexpr uint32_t kPointerArguments = 4;
} // namespace

/// The kernel argument buffer is posix_memalign'ed: counted with the rest.
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    g_alignedAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = memalign(alignment, size ? size : 1);
    if (block == nullptr)
        return 12;
    *out = block;
    return 0;
}

namespace
{

uint64_t Allocations()
{
    return BenchSupport::AllocationCount() + g_alignedAllocations.load(std::memory_order_relaxed);
}

/// The CPU queue and the kernels "empty" and "pointers" of a program the
/// double built.
struct Setup : CpuQueueSetup
{
    Setup()
    {
        cl_uint units = 1;
        device->GetInfo(CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr);
        workers = units != 0 ? units : 1;

        BackendDouble::State* state = BackendDoubleGetState();
        {
            std::lock_guard<std::mutex> lock(state->scriptsMutex);
            BackendDouble::ScriptedProgram script;
            BackendDouble::ScriptedKernel empty;
            empty.name = "empty";
            script.kernels.push_back(empty);
            // The same empty body over kPointerArguments global pointers.
            BackendDouble::ScriptedKernel pointers;
            pointers.name = "pointers";
            for (uint32_t i = 0; i < kPointerArguments; ++i)
            {
                llvm::KernelArgument argument;
                argument.Kind = llvm::KARG_GLOBAL_PTR;
                argument.Size = sizeof(void*);
                argument.Offset = i * uint32_t(sizeof(void*));
                argument.IsMemoryObject = true;
                pointers.arguments.push_back(argument);
                pointers.memoryObjectIndexes.push_back(i);
            }
            script.kernels.push_back(pointers);
            state->scripts["launch_bench"] = script;
        }
        const char* source = "kernel void empty() {}";
        cl_int error = CL_SUCCESS;
        program = SharedPtr<Program>(new ProgramWithSource(context, 1, &source, nullptr, &error));
        const std::string binary = "script:launch_bench";
        for (const auto& deviceProgram : program->GetDevicePrograms())
        {
            IOCLDeviceAgent* agent = deviceProgram->GetDevice()->GetDeviceAgent();
            cl_dev_program devProgram = nullptr;
            agent->clDevCreateProgram(binary.size(), binary.data(), 1, &devProgram);
            cl_build_status status = CL_BUILD_ERROR;
            agent->clDevBuildProgram(devProgram, "", &status);
            deviceProgram->SetDeviceHandleInternal(devProgram);
            deviceProgram->SetBinaryInternal(0, nullptr, CL_PROGRAM_BINARY_TYPE_EXECUTABLE);
            deviceProgram->SetStateInternal(DEVICE_PROGRAM_BUILT);
        }
        program->SetContextDevicesToProgramMappingInternal();
        program->CreateKernel("empty", &kernel);
        contextModule->GetKernelsMap().AddObject(kernel);
        program->CreateKernel("pointers", &pointerKernel);
        contextModule->GetKernelsMap().AddObject(pointerKernel);
        // Each argument points into an SVM allocation of its own.
        for (uint32_t i = 0; i < kPointerArguments; ++i)
        {
            allocations.push_back(static_cast<char*>(context->SVMAlloc(0, 4096, 0)));
            pointerKernel->SetKernelArg(i, sizeof(void*), allocations.back() + 64, true, false);
        }
    }
    ~Setup()
    {
        module->Finish(queue);
        for (const SharedPtr<Kernel>& each : {kernel, pointerKernel})
        {
            contextModule->GetKernelsMap().RemoveObject(
                reinterpret_cast<const _cl_kernel_int*>(each->GetHandle()));
            program->GetKernelsMap().ReleaseObject(
                reinterpret_cast<_cl_kernel_int*>(each->GetHandle()));
        }
        kernel.Reset();
        pointerKernel.Reset();
        program.Reset();
        for (char* allocation : allocations)
            context->SVMFree(allocation);
    }

    void Launch(size_t groups, cl_event* event, const SharedPtr<Kernel>& which)
    {
        const size_t global[1] = {groups};
        const size_t local[1] = {1};
        module->EnqueueNDRangeKernel(queue, which->GetHandle(), 1, nullptr, global, local, 0,
                                     nullptr, event, nullptr);
    }
    void Launch(size_t groups, cl_event* event) { Launch(groups, event, kernel); }
    void SynchronousLaunch(size_t groups, bool withPointers = false)
    {
        cl_event event = nullptr;
        Launch(groups, &event, withPointers ? pointerKernel : kernel);
        module->WaitForEvents(1, &event);
        module->ReleaseEvent(event);
    }

    SharedPtr<Program> program;
    SharedPtr<Kernel> kernel;
    SharedPtr<Kernel> pointerKernel;
    std::vector<char*> allocations;
    size_t workers = 1;
};

size_t Groups(const Setup& setup, const benchmark::State& state)
{
    return state.range(0) == 0 ? 1 : setup.workers;
}

void BM_LaunchSynchronous(benchmark::State& state)
{
    Setup setup;
    const size_t groups = Groups(setup, state);
    for (int i = 0; i < 1000; ++i)
        setup.SynchronousLaunch(groups);
    for (auto _ : state)
        setup.SynchronousLaunch(groups);
    state.counters["groups"] = static_cast<double>(groups);
}

void BM_LaunchPipelined(benchmark::State& state)
{
    constexpr int kLaunches = 10000;
    Setup setup;
    const size_t groups = Groups(setup, state);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLaunches; ++i)
            setup.Launch(groups, nullptr);
        setup.module->Finish(setup.queue);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    state.counters["per_launch_us"] = best * 1e6 / kLaunches;
    state.counters["groups"] = static_cast<double>(groups);
}

/// Argument 0: the kernel without arguments; 1: the kernel with
/// kPointerArguments SVM pointers, whose goal is at most 2 + k allocations
/// ("allowed").
void BM_LaunchAllocations(benchmark::State& state)
{
    Setup setup;
    const bool withPointers = state.range(0) != 0;
    for (int i = 0; i < 1000; ++i)
        setup.SynchronousLaunch(1, withPointers);
    const uint64_t before = Allocations();
    for (auto _ : state)
        setup.SynchronousLaunch(1, withPointers);
    state.counters["allocations"] = benchmark::Counter(double(Allocations() - before),
                                                       benchmark::Counter::kAvgIterations);
    if (withPointers)
        state.counters["allowed"] = 2 + kPointerArguments;
}

} // namespace

BENCHMARK(BM_LaunchSynchronous)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LaunchPipelined)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchAllocations)->Arg(0)->Arg(1)->Iterations(10000);

BENCHMARK_MAIN();
