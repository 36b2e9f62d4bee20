// Markers, waits, Finish and user events on the CPU device's own command
// lists.

#include "ExecutionTestSupport.h"

namespace ExecutionTests
{
namespace
{

class RealAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkProxy* proxy = FrameworkProxy::Instance();
        PlatformModule& platform = *proxy->GetPlatformModule();
        cl_device_id handle = nullptr;
        ASSERT_EQ(CL_SUCCESS, platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle,
                                                    nullptr));
        SharedPtr<FissionableDevice> cpu = platform.GetDevice(handle);
        ASSERT_TRUE(cpu);
        contextModule = std::make_unique<ContextModule>(&platform);
        cl_int outcome = CL_SUCCESS;
        context = SharedPtr<Context>(new Context(nullptr, 1, &cpu, nullptr, nullptr, &outcome,
                                                 nullptr, nullptr, *contextModule));
        ASSERT_EQ(CL_SUCCESS, outcome);
        ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(context, true));
        module = std::make_unique<ExecutionModule>(&platform, contextModule.get());
        ASSERT_EQ(CL_SUCCESS, module->Initialize(nullptr, proxy->GetConfig(), nullptr));
        deviceHandle = handle;
        cl_int error = 1;
        const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE,
                                                  0};
        queue = module->CreateCommandQueue(context->GetHandle(), handle, properties, true, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }
    void TearDown() override
    {
        module->ReleaseAllUserEvents(false);
        module->FinishAllActiveQueues();
        module->DeleteAllActiveQueues(false);
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
        context.Reset();
        contextModule.reset();
    }

    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
    cl_device_id deviceHandle = nullptr;
    cl_command_queue queue = nullptr;
};

TEST_F(RealAgentTest, MarkerRoundTripCompletesOnTheEnqueuingThread)
{
    for (int i = 0; i < 100; ++i)
    {
        cl_event marker = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->WaitForEvents(1, &marker));
        cl_int status = 1;
        ASSERT_EQ(CL_SUCCESS, module->GetEventInfo(marker, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                   sizeof(status), &status, nullptr));
        EXPECT_EQ(CL_COMPLETE, status);
        ASSERT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
    }
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
}

TEST_F(RealAgentTest, FinishAndHostWaitsReleaseWhenTheUserEventIsSet)
{
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_event barrier = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueBarrierWithWaitList(queue, 1, &user, &barrier, nullptr));
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    std::atomic<int> returned{0};
    std::thread finisher([&] {
        EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
        ++returned;
    });
    std::thread waiter([&] {
        EXPECT_EQ(CL_SUCCESS, module->WaitForEvents(1, &marker));
        ++returned;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, returned.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    finisher.join();
    waiter.join();
    EXPECT_EQ(2, returned.load());

    cl_ulong queued = 0;
    cl_ulong complete = 0;
    ASSERT_EQ(CL_SUCCESS, module->GetEventProfilingInfo(marker, CL_PROFILING_COMMAND_QUEUED,
                                                        sizeof(queued), &queued, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->GetEventProfilingInfo(marker, CL_PROFILING_COMMAND_COMPLETE,
                                                        sizeof(complete), &complete, nullptr));
    EXPECT_LE(queued, complete);
    for (cl_event event : {user, barrier, marker})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

} // namespace
} // namespace ExecutionTests
