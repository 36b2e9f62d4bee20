// Markers, waits, Finish and user events on the CPU device's own command
// lists.

#include "ExecutionTestSupport.h"

namespace ExecutionTests
{
namespace
{

/// A device command the CPU agent runs without memory work: a migration
/// (or, with type 0, a descriptor the agent has no task for, which it
/// completes with its failure code).
class NoWorkDeviceCommand : public Command
{
public:
    explicit NoWorkDeviceCommand(cl_dev_cmd_type type = CL_DEV_CMD_MIGRATE) : m_type(type)
    {
        // The command reports itself as a migration whatever descriptor it sends. m_type alone
        // decides what the agent is asked to run.
        m_commandType = CL_COMMAND_MIGRATE_MEM_OBJECTS;
    }
    cl_int Init() override { return CL_SUCCESS; }
    cl_int CommandDone() override { return CL_SUCCESS; }
    // A negative answer means the hand-over to the device failed and becomes the command's error.
    // A failure while the agent runs the descriptor arrives later, through its completion.
    cl_int Execute() override
    {
        return SubmitToDevice(m_type, nullptr, 0) < 0 ? CL_OUT_OF_RESOURCES : CL_SUCCESS;
    }
    int GetExecutionType() const override { return 1; }

private:
    cl_dev_cmd_type m_type;
};

class RealAgentTest : public ::testing::Test
{
protected:
    // Each step needs what the one before made: the platform's CPU device, the context module, a
    // context registered in its map, the execution module on top of both modules, and last the
    // queue.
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
        // Profiling is on because tests read the time stamps of events on this queue.
        const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE,
                                                  0};
        queue = module->CreateCommandQueue(context->GetHandle(), handle, properties, true, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }
    void TearDown() override
    {
        // User events go first: a command that still waits for one could otherwise keep the queues
        // from ever finishing.
        module->ReleaseAllUserEvents(false);
        module->FinishAllActiveQueues();
        module->DeleteAllActiveQueues(false);
        // What the queues set off may still be completing on a worker, which
        // reads the context module: not while the fixture deletes it.
        ExecutionModule::WaitForCompletionsInFlight();
        // Goes before the context module, to which it was given a raw pointer.
        module.reset();
        contextModule->GetContextsMap().RemoveObject(
            reinterpret_cast<const _cl_context_int*>(context->GetHandle()));
        context.Reset();
        contextModule.reset();
    }

    /// Attached to the queue and initialised.
    NoWorkDeviceCommand* NewCommand(cl_command_queue on,
                                    cl_dev_cmd_type type = CL_DEV_CMD_MIGRATE)
    {
        // Returned as a raw pointer, because the tests pass it straight to EnqueueOrDestroy, which
        // takes it over whether or not the enqueue succeeds.
        auto* command = new NoWorkDeviceCommand(type);
        command->AttachToCommandQueue(module->GetHostCommandQueue(on));
        EXPECT_EQ(CL_SUCCESS, command->Init());
        return command;
    }

    // Declared in the order of dependence, so that even implicit destruction, which runs
    // backwards, removes the execution module before the context and the context module.
    std::unique_ptr<ContextModule> contextModule;
    SharedPtr<Context> context;
    std::unique_ptr<ExecutionModule> module;
    cl_device_id deviceHandle = nullptr;
    cl_command_queue queue = nullptr;
};

TEST_F(RealAgentTest, MarkerRoundTripCompletesOnTheEnqueuingThread)
{
    // Many short rounds, since a wake-up lost between completion and wait would show only now and
    // then.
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
    // The marker has no wait list. It is held back because the queue runs in order and the barrier
    // before it waits for the user event.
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
    // Gives both threads time to enter their waits. A thread that is late does not disturb the
    // check, because neither call may return before the user event is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, returned.load());
    // Sets off the whole chain: the user event lets the barrier go, the barrier the marker, and
    // with the marker both Finish and WaitForEvents can return.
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
    // Equality is allowed, as both time stamps may fall into the same clock tick.
    EXPECT_LE(queued, complete);
    for (cl_event event : {user, barrier, marker})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(RealAgentTest, BlockingDeviceCommandsFromManyThreadsHelpTheDevice)
{
    // Blocking enqueues help the device through the command's descriptor
    // while other threads' drains hand theirs over: the descriptor is read
    // only once the device list took it (run under ThreadSanitizer).
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties(0),
          cl_command_queue_properties(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)})
    {
        const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, bits, 0};
        cl_int error = 1;
        cl_command_queue shared =
            module->CreateCommandQueue(context->GetHandle(), deviceHandle, properties, true,
                                       &error);
        ASSERT_EQ(CL_SUCCESS, error);
        // Four threads with 200 commands each put 800 commands on each queue, half of them
        // blocking.
        constexpr int kThreads = 4;
        constexpr int kPerThread = 200;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Puts neighbouring threads out of step: for i = 0, threads 0 and 2 block
                    // while 1 and 3 do not, and for i = 1 it is the other way round. Blocking and
                    // non-blocking enqueues therefore meet on the queue.
                    const bool blocking = (i + t) % 2 == 0;
                    if (Command::EnqueueOrDestroy(NewCommand(shared), blocking, 0, nullptr,
                                                  nullptr, nullptr) != CL_SUCCESS)
                        ++failures;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // The joined threads have only enqueued their non-blocking commands, so some may still be
        // running before this call returns.
        EXPECT_EQ(CL_SUCCESS, module->Finish(shared));
        EXPECT_EQ(0, failures.load()) << "properties " << bits;
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(shared));
    }
}

TEST_F(RealAgentTest, BlockingDeviceCommandTheAgentFailsAnswersTheFailure)
{
    cl_event event = nullptr;
    // The enqueue itself works and the agent fails the command later. Because the call blocks, it
    // can answer that failure, and it still hands out the event that the queries below need.
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              Command::EnqueueOrDestroy(NewCommand(queue, CL_DEV_CMD_INVALID), CL_TRUE, 0,
                                        nullptr, &event, nullptr));
    cl_int status = 1;
    ASSERT_EQ(CL_SUCCESS, module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                               sizeof(status), &status, nullptr));
    // In OpenCL a negative execution status means that the command ended abnormally.
    EXPECT_LT(status, 0);
    cl_ulong start = 0;
    // The queue records profiling data, but a failed command has no start time to answer.
    EXPECT_EQ(CL_PROFILING_INFO_NOT_AVAILABLE,
              module->GetEventProfilingInfo(event, CL_PROFILING_COMMAND_START, sizeof(start),
                                            &start, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

} // namespace
} // namespace ExecutionTests
