// Kernel runs through the launch entry points, over kernels of programs built
// on the back-end double.

#include "KernelRunSupport.h"

#include <atomic>
#include <memory>
#include <vector>

namespace EntryPointTests
{
namespace
{

using KernelRunTest = KernelRunFixture;

TEST_F(KernelRunTest, AVectorAddAndATaskRunThroughTheEntryPoints)
{
    constexpr int kCount = 1003;
    cl_kernel kernel = NewKernel(VectorAddScript());
    ASSERT_NE(nullptr, kernel);
    auto* module = Zemyx::OpenCL::Framework::FrameworkProxy::Instance()->GetContextModule();
    std::vector<int> a(kCount), b(kCount), c(kCount, -1);
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = i;
        b[i] = 7 * i - 5;
    }
    cl_mem buffers[3];
    for (cl_uint i = 0; i < 3; ++i)
    {
        buffers[i] = NewBuffer(sizeof(int) * kCount);
        ASSERT_EQ(CL_SUCCESS, module->GetKernel(kernel)->SetKernelArg(i, sizeof(cl_mem), &buffers[i]));
    }
    ASSERT_EQ(CL_SUCCESS, module->GetKernel(kernel)->SetKernelArg(3, sizeof(int), &kCount));
    ASSERT_EQ(CL_SUCCESS, clEnqueueWriteBuffer(queue, buffers[0], CL_FALSE, 0,
                                               sizeof(int) * kCount, a.data(), 0, nullptr,
                                               nullptr));
    ASSERT_EQ(CL_SUCCESS, clEnqueueWriteBuffer(queue, buffers[1], CL_FALSE, 0,
                                               sizeof(int) * kCount, b.data(), 0, nullptr,
                                               nullptr));
    // No local size: the last group is partial.
    const size_t global = kCount;
    cl_event launched = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 0,
                                                 nullptr, &launched));
    cl_command_type type = 0;
    EXPECT_EQ(CL_SUCCESS,
              clGetEventInfo(launched, CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr));
    EXPECT_EQ(static_cast<cl_command_type>(CL_COMMAND_NDRANGE_KERNEL), type);
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(int) * kCount,
                                              c.data(), 1, &launched, nullptr));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(a[i] + b[i], c[i]) << "element " << i;
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(launched));

    // A task is one work-item: element 0 alone.
    std::fill(c.begin(), c.end(), -1);
    ASSERT_EQ(CL_SUCCESS, clEnqueueWriteBuffer(queue, buffers[2], CL_FALSE, 0,
                                               sizeof(int) * kCount, c.data(), 0, nullptr,
                                               nullptr));
    ASSERT_EQ(CL_SUCCESS, clEnqueueTask(queue, kernel, 0, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(int) * kCount,
                                              c.data(), 0, nullptr, nullptr));
    EXPECT_EQ(a[0] + b[0], c[0]);
    EXPECT_EQ(-1, c[1]);
    for (cl_mem buffer : buffers)
        EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

// Work dimensions outside 1 to 3 with one-entry arrays are refused and
// nothing is read past the arrays (AddressSanitizer watches the heap arrays);
// unknown kernels and queues get the module's codes.
TEST_F(KernelRunTest, LaunchesTheModuleRefuses)
{
    cl_kernel kernel = NewKernel(KernelScript("k"));
    ASSERT_NE(nullptr, kernel);
    for (cl_uint workDim : {0u, 4u, 1000u})
    {
        auto one = std::make_unique<size_t[]>(1);
        one[0] = 1;
        EXPECT_EQ(CL_INVALID_WORK_DIMENSION,
                  clEnqueueNDRangeKernel(queue, kernel, workDim, one.get(), one.get(), one.get(),
                                         0, nullptr, nullptr))
            << workDim;
    }
    const size_t global = 8;
    EXPECT_EQ(CL_INVALID_KERNEL,
              clEnqueueNDRangeKernel(queue, reinterpret_cast<cl_kernel>(context), 1, nullptr,
                                     &global, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              clEnqueueNDRangeKernel(nullptr, kernel, 1, nullptr, &global, nullptr, 0, nullptr,
                                     nullptr));
    EXPECT_EQ(CL_INVALID_KERNEL, clEnqueueTask(queue, nullptr, 0, nullptr, nullptr));
    cl_event untouched = nullptr;
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 1, nullptr,
                                     &untouched));
    EXPECT_EQ(nullptr, untouched);
}

// A wait list naming something that is no event of the context is refused
// on both queue kinds, and the refused command never runs: a handle whose
// last reference went (the new command's own event may have taken its
// storage, so the command must not end up waiting for itself) and an address
// that never was an event. A queue that started the refused command ran it
// while its creator destroyed it.
TEST_F(KernelRunTest, RefusedWaitListsLeaveTheCommandUnrun)
{
    auto groupsRun = std::make_shared<std::atomic<int>>(0);
    BackendDouble::ScriptedKernel script = KernelScript("k");
    script.onRunGroup = [groupsRun](const void*, const size_t*) { groupsRun->fetch_add(1); };
    cl_kernel kernel = NewKernel(std::move(script));
    ASSERT_NE(nullptr, kernel);
    cl_int error = CL_INVALID_VALUE;
    const cl_queue_properties outOfOrder[] = {CL_QUEUE_PROPERTIES,
                                              CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    cl_command_queue other =
        clCreateCommandQueueWithProperties(context, device, outOfOrder, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const size_t global = 4;
    int notAnEvent = 0;
    for (cl_command_queue target : {queue, other})
    {
        const char* kind = target == queue ? "in-order" : "out-of-order";
        for (int round = 0; round < 50; ++round)
        {
            cl_event done = nullptr;
            ASSERT_EQ(CL_SUCCESS, clEnqueueTask(target, kernel, 0, nullptr, &done));
            ASSERT_EQ(CL_SUCCESS, clWaitForEvents(1, &done));
            ASSERT_EQ(CL_SUCCESS, clReleaseEvent(done));
            ASSERT_EQ(CL_SUCCESS, clFinish(target));
            const int before = groupsRun->load();
            const cl_event stale[] = {done, reinterpret_cast<cl_event>(&notAnEvent)};
            for (const cl_event& entry : stale)
            {
                cl_event made = nullptr;
                const cl_int result =
                    round % 2 == 0 ? clEnqueueTask(target, kernel, 1, &entry, &made)
                                   : clEnqueueNDRangeKernel(target, kernel, 1, nullptr, &global,
                                                            nullptr, 1, &entry, &made);
                EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, result) << kind << " round " << round;
                EXPECT_EQ(nullptr, made);
                if (made != nullptr)
                    clReleaseEvent(made);
            }
            ASSERT_EQ(CL_SUCCESS, clFinish(target));
            ASSERT_EQ(before, groupsRun->load()) << kind << " round " << round;
        }
    }
    EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(other));
}

} // namespace
} // namespace EntryPointTests
