// Application threads build, run and release programs, kernels and samplers
// on one context at once, while the device's TBB workers run the kernels
// through the real back end.

#include "BuildServiceSupport.h"

#include "execution_module.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace BuildServiceTests;

namespace
{

ExecutionModule& Execution()
{
    return *FrameworkProxy::Instance()->GetExecutionModule();
}

const char* const kSharedSource = "kernel void add(global int* c, int k) {\n"
                                  "  c[get_global_id(0)] += k;\n"
                                  "}\n";

/// Built by each thread with its own -DK.
const char* const kOwnSource = "kernel void addk(global int* c) {\n"
                               "  c[get_global_id(0)] += K;\n"
                               "}\n";

/// One application thread: per round it builds a program of its own, makes
/// kernels of it and of the shared program, queues both on its own queue,
/// makes a sampler, and releases the kernels, the program and the sampler
/// while the runs may still be pending. Returns the number of failed steps;
/// `wrong` counts items whose final value is off.
int RunThread(cl_context context, cl_program shared, int thread, int rounds, size_t items,
              size_t& wrong)
{
    int failures = 0;
    auto check = [&failures](bool good) { failures += good ? 0 : 1; };
    cl_int error = 1;
    cl_command_queue queue =
        Execution().CreateCommandQueue(context, CpuDeviceId(), nullptr, false, &error);
    if (error != CL_SUCCESS)
        return 1;
    std::vector<cl_int> host(items, 0);
    cl_mem buffer = Module().CreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                          items * sizeof(cl_int), host.data(), &error);
    check(error == CL_SUCCESS);
    cl_int expected = 0;
    for (int round = 0; round < rounds && buffer; ++round)
    {
        const cl_int own = thread * 10 + round + 1;
        const cl_int step = thread + 1;
        const std::string options = "-DK=" + std::to_string(own);
        const char* text = kOwnSource;
        cl_program program = Module().CreateProgramWithSource(context, 1, &text, nullptr, &error);
        if (program == nullptr)
        {
            ++failures;
            continue;
        }
        check(Module().BuildProgram(program, 0, nullptr, options.c_str(), nullptr, nullptr) ==
              CL_SUCCESS);
        cl_kernel ownKernel = Module().CreateKernel(program, "addk", &error);
        check(error == CL_SUCCESS);
        cl_kernel sharedKernel = Module().CreateKernel(shared, "add", &error);
        check(error == CL_SUCCESS);
        cl_sampler sampler =
            Module().CreateSampler(context, CL_TRUE, CL_ADDRESS_CLAMP, CL_FILTER_LINEAR, &error);
        check(error == CL_SUCCESS);
        if (ownKernel && sharedKernel)
        {
            check(Module().SetKernelArg(ownKernel, 0, sizeof(cl_mem), &buffer) == CL_SUCCESS);
            check(Module().SetKernelArg(sharedKernel, 0, sizeof(cl_mem), &buffer) == CL_SUCCESS);
            check(Module().SetKernelArg(sharedKernel, 1, sizeof(step), &step) == CL_SUCCESS);
            check(Execution().EnqueueNDRangeKernel(queue, ownKernel, 1, nullptr, &items, nullptr, 0,
                                                   nullptr, nullptr, nullptr) == CL_SUCCESS);
            check(Execution().EnqueueNDRangeKernel(queue, sharedKernel, 1, nullptr, &items, nullptr,
                                                   0, nullptr, nullptr, nullptr) == CL_SUCCESS);
            expected += own + step;
        }
        // The queued runs hold what they need: everything goes at once.
        if (sampler)
            check(Module().ReleaseSampler(sampler) == CL_SUCCESS);
        if (sharedKernel)
            check(Module().ReleaseKernel(sharedKernel) == CL_SUCCESS);
        if (ownKernel)
            check(Module().ReleaseKernel(ownKernel) == CL_SUCCESS);
        check(Module().ReleaseProgram(program) == CL_SUCCESS);
    }
    if (buffer)
    {
        check(Execution().EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, items * sizeof(cl_int),
                                            host.data(), 0, nullptr, nullptr,
                                            nullptr) == CL_SUCCESS);
        for (cl_int value : host)
            wrong += value != expected;
        Module().ReleaseMemObject(buffer);
    }
    check(Execution().ReleaseCommandQueue(queue) == CL_SUCCESS);
    return failures;
}

TEST(ConcurrentKernelRunTest, ThreadsBuildRunAndReleaseOnOneContext)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program shared = context.Source(kSharedSource);
    ASSERT_EQ(CL_SUCCESS, Module().BuildProgram(shared, 0, nullptr, "", nullptr, nullptr));

    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    // An odd size: the last work-group is short.
    constexpr size_t kItems = 777;
    std::vector<int> failures(kThreads, 0);
    std::vector<size_t> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            { failures[t] = RunThread(context.handle, shared, t, kRounds, kItems, wrong[t]); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(0, failures[t]) << "thread " << t;
        EXPECT_EQ(0u, wrong[t]) << "thread " << t;
    }
    // Every kernel is given back (the device lets go of a run's kernel as it
    // retires the command, which may come after the read that waited for it):
    // the shared program rebuilds, and only it is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    cl_int rebuilt = CL_INVALID_OPERATION;
    while (rebuilt == CL_INVALID_OPERATION && std::chrono::steady_clock::now() < deadline)
    {
        rebuilt = Module().BuildProgram(shared, 0, nullptr, "", nullptr, nullptr);
        if (rebuilt == CL_INVALID_OPERATION)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CL_SUCCESS, rebuilt);
    EXPECT_EQ(1u, context.context->GetProgramsMap().Count());
    EXPECT_EQ(0u, context.context->GetSamplersMap().Count());
}

} // namespace
