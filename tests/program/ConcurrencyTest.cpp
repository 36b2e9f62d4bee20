/*
 * Races calls on one shared DeviceProgram or Program and checks what must hold whichever thread
 * wins. OnThreads lets kThreads threads go at one latch and returns after joining them, so the
 * expectations that follow it read settled state. Inside the threads results are tallied in
 * atomics, and the gtest checks run on the thread that started them.
 */
#include "ProgramOverDouble.h"

#include "ProgramForLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

constexpr int kThreads = 4;

/// Runs body(i) on kThreads threads that start together.
template <class Body> void OnThreads(Body body)
{
    // The count has to equal the number of threads started: with fewer arrivals the waiting
    // threads would never be let go.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable moves on; the latch and the body
    // can be captured by reference, as both outlive the joins below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(ProgramConcurrencyTest, ArgumentInfoQueriesRaceANewBinary)
{
    const std::string first = Bitcode("target triple = \"spir64-unknown-unknown\"\n"
                                      "define spir_kernel void @k(i32 %a) { ret void }\n");
    const std::string second = Bitcode("target triple = \"spir64-unknown-unknown\"\n"
                                       "define spir_kernel void @k(i32 %a, i32 %b) { ret void }\n");
    DeviceProgram program;
    program.SetDevice(SharedPtr<FissionableDevice>(CpuDevice()));
    program.SetBinaryInternal(first.size(), first.data(), CL_PROGRAM_BINARY_TYPE_INTERMEDIATE);
    std::atomic<int> wrongCounts{0};
    OnThreads([&](int i) {
        for (int round = 0; round < 40; ++round)
        {
            if (i == 0)
            {
                // Thread 0 is the one writer while the other three query. The program starts with
                // the first module, so round 0 installs the second and each later round swaps
                // them.
                const std::string& next = round % 2 ? first : second;
                program.SetBinaryInternal(next.size(), next.data(),
                                          CL_PROGRAM_BINARY_TYPE_INTERMEDIATE);
                continue;
            }
            std::vector<SKernelArgumentInfo> records;
            // One record fits the first module and two fit the second, so either count is right at
            // any moment; a failed query or another count means a mixed state was seen.
            if (program.queryKernelArgsInfo("k", records) != CL_SUCCESS ||
                (records.size() != 1 && records.size() != 2))
                ++wrongCounts;
        }
    });
    EXPECT_EQ(0, wrongCounts.load());
}

TEST(ProgramConcurrencyTest, FinalizeFromSeveralThreadsFinalizesOnce)
{
    SharedPtr<ForwardingDevice> device(new ForwardingDevice());
    SharedPtr<FissionableDevice> devices[1] = {SharedPtr<FissionableDevice>(device)};
    DeviceContext context({devices[0]});
    cl_int error = 1;
    SharedPtr<Program> program(new ProgramForLink(context.context, 1, devices, &error));
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(ScriptKernel("k"));
    BuildOverDouble(*program, Script(script));

    std::atomic<int> refused{0};
    OnThreads([&](int) {
        // The four calls must each report success, although the device is to see a single
        // finalize.
        if (!program->Finalize())
            ++refused;
    });
    EXPECT_EQ(0, refused.load());
    EXPECT_EQ(1, device->agent.finalizeCalls.load());
}

TEST(ProgramConcurrencyTest, KernelsAreCreatedAndReleasedConcurrently)
{
    CpuContext context;
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(ScriptKernel("a", Layout({{llvm::KARG_INT, 4}})));
    script.kernels.push_back(ScriptKernel("b", Layout({{llvm::KARG_GLOBAL_PTR, 8}})));
    SharedPtr<Program> program = BuiltSourceProgram(context.context, script);

    std::atomic<int> failures{0};
    OnThreads([&](int i) {
        for (int round = 0; round < 25; ++round)
        {
            SharedPtr<Kernel> kernel;
            if (program->CreateKernel(i % 2 ? "a" : "b", &kernel) != CL_SUCCESS)
            {
                ++failures;
                continue;
            }
            size_t size = 0;
            char names[8];
            program->GetInfo(CL_PROGRAM_KERNEL_NAMES, sizeof(names), names, &size);
            std::vector<SharedPtr<Kernel>> all;
            program->GetKernels(all);
            ReleaseKernel(kernel);
        }
    });
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, program->GetNumKernels());
}

TEST(ProgramConcurrencyTest, OneThreadAcquiresADeviceProgram)
{
    DeviceProgram program;
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<int> acquired{0};
        OnThreads([&](int) {
            if (program.Acquire())
                ++acquired;
        });
        EXPECT_EQ(1, acquired.load());
        // Released after the join: an earlier release could let a second thread of the same round
        // acquire the program and raise the count to 2.
        program.Unacquire();
    }
}

} // namespace
