/*
 * Pushes commands through a host queue backed by a fake device agent and checks the return codes,
 * events, ownership and call counts that come out. A non-blocking enqueue leaves its descriptor
 * with the agent until the test takes and completes it. A blocking one holds the test thread, so
 * the tests that expect it to wait start a second thread first, to play the device or set the user
 * event. A command that EnqueueSelf refuses still belongs to the test, which destroys it;
 * EnqueueOrDestroy does that itself.
 */
#include "ExecutionTestSupport.h"

namespace ExecutionTests
{
namespace
{

class EnqueuePathTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: CreateQueue needs the execution module and the context it
        // builds.
        ExecutionFixture::SetUp();
        queue = CreateQueue(CL_QUEUE_PROFILING_ENABLE);
        ASSERT_NE(nullptr, queue);
    }
    cl_command_queue queue = nullptr;
};

TEST_F(EnqueuePathTest, EventOutMayNotAliasTheWaitList)
{
    // Two events for the wait list and one empty slot directly behind them. The calls below pass a
    // count of 2, so the third slot is not part of the list.
    cl_event list[3] = {NewUserEvent(), NewUserEvent(), nullptr};
    // With both events complete beforehand, the accepted command has nothing to wait for and its
    // descriptor is with the agent when the enqueue returns.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(list[0], CL_COMPLETE));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(list[1], CL_COMPLETE));

    TestDeviceCommand* aliased = NewDeviceCommand(queue);
    // The out pointer is the second of the two entries, so storing the new event there would
    // overwrite an input. The answer is CL_INVALID_EVENT, not the wait-list error.
    EXPECT_EQ(CL_INVALID_EVENT, aliased->EnqueueSelf(CL_FALSE, 2, list, &list[1], nullptr));
    Command::Destroy(aliased);
    EXPECT_EQ(0, device->agent.executeCalls.load());

    TestDeviceCommand* pastTheEnd = NewDeviceCommand(queue);
    // Index 2 is one past a list of two, so it overlaps nothing and receives the new event. The
    // release loop below then covers all three slots: two user events and this one.
    ASSERT_EQ(CL_SUCCESS, pastTheEnd->EnqueueSelf(CL_FALSE, 2, list, &list[2], nullptr));
    ASSERT_NE(nullptr, list[2]);
    FakeAgent::CompleteOnThread(device->agent.TakePending());
    for (cl_event event : list)
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(EnqueuePathTest, BlockingDeviceCommandReturnsAfterCompletion)
{
    std::atomic<bool> stop{false};
    std::thread device_thread([&] {
        while (!stop.load())
        {
            std::vector<cl_dev_cmd_desc*> pending = device->agent.TakePending();
            for (cl_dev_cmd_desc* desc : pending)
            {
                // The delay gives the enqueue time to return too early. If it did not wait, the
                // counter would most likely still be 0 when it is checked.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                FakeAgent::Complete(desc);
            }
            std::this_thread::yield();
        }
    });
    std::atomic<int> done{0};
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->doneCounter = &done;
    EXPECT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_TRUE, 0, nullptr, nullptr, nullptr));
    // Read straight after the call, with no other synchronisation: CommandDone must have run
    // before the blocking enqueue returned.
    EXPECT_EQ(1, done.load());
    // The thread uses the local flag and the fixture's device, so it has to be stopped and joined
    // before either goes away.
    stop = true;
    device_thread.join();
}

TEST_F(EnqueuePathTest, BlockingEnqueueReportsAFailedWaitList)
{
    cl_event user = NewUserEvent();
    // The status is set from another thread because this one is held inside the blocking enqueue.
    // The pause makes it likely that the enqueue is already waiting by then.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, -3));
    });
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    // Enqueued all the same: the event owns the command and reports the error.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              command->EnqueueSelf(CL_TRUE, 1, &user, &event, nullptr));
    setter.join();
    // The event carries the general wait-list error and not the -3 of the user event that caused
    // it.
    EXPECT_TRUE(CompletedWith(event, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
}

TEST_F(EnqueuePathTest, BlockingEnqueueAnswersItsCommandsFailure)
{
    // The call's result and the event's status are checked separately. With a device result of
    // -2800 the event keeps -2800 while the call answers CL_OUT_OF_RESOURCES; with
    // CL_INVALID_MEM_OBJECT both show the same code.
    struct Case
    {
        const char* what;
        bool agentRefuses;
        cl_int deviceResult;
        cl_int expected;
    } cases[] = {
        {"device fails with an OpenCL error", false, CL_INVALID_MEM_OBJECT,
         CL_INVALID_MEM_OBJECT},
        {"device fails with its own code", false, static_cast<cl_int>(CL_DEV_ERROR_FAIL),
         CL_OUT_OF_RESOURCES},
        {"device fails with a framework code", false, -2800, CL_OUT_OF_RESOURCES},
        {"agent refuses the command", true, CL_SUCCESS, CL_OUT_OF_RESOURCES},
        {"device succeeds", false, CL_SUCCESS, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        device->agent.refuseExecute = c.agentRefuses;
        // Scoped to one iteration: its destructor joins the thread, so no completion with this
        // case's result can reach the next case.
        DeviceThread deviceThread(device->agent, c.deviceResult);
        std::atomic<int> done{0};
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        cl_event event = nullptr;
        EXPECT_EQ(c.expected,
                  Command::EnqueueOrDestroy(command, CL_TRUE, 0, nullptr, &event, nullptr))
            << c.what;
        // The queue kept the command: it completed once and was not undone.
        EXPECT_EQ(1, done.load()) << c.what;
        ASSERT_NE(nullptr, event) << c.what;
        // Starts at 1, which no case expects, so a query that leaves it untouched fails the
        // comparison below.
        cl_int status = 1;
        EXPECT_EQ(CL_SUCCESS, module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                   sizeof(status), &status, nullptr));
        // A refused command has no device result. Its event shows the CL_OUT_OF_RESOURCES that
        // Execute returns when the submission fails.
        EXPECT_EQ(c.agentRefuses ? CL_OUT_OF_RESOURCES : c.deviceResult, status) << c.what;
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
    }
    device->agent.refuseExecute = false;
}

TEST_F(EnqueuePathTest, EnqueueOrDestroyUndoesACommandTheQueueDidNotTake)
{
    std::atomic<int> done{0};
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->doneCounter = &done;
    // The address of a local variable serves as a handle that no event was registered under.
    cl_event bogus = reinterpret_cast<cl_event>(&done);
    // Preset to a non-null value, so the null expected below proves that the failed call cleared
    // it.
    cl_event event = reinterpret_cast<cl_event>(1);
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              Command::EnqueueOrDestroy(command, CL_TRUE, 1, &bogus, &event, nullptr));
    EXPECT_EQ(nullptr, event);
    // Here the single count comes from undoing the command, since it never reached the agent. The
    // command is gone after the call and must not be touched or destroyed again.
    EXPECT_EQ(1, done.load());
    EXPECT_EQ(0, device->agent.executeCalls.load());
}

TEST_F(EnqueuePathTest, WaitForACompleteCommandAsksNothingOfTheDevice)
{
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    FakeAgent::CompleteOnThread(device->agent.TakePending());
    SharedPtr<QueueEvent> complete = module->GetEventsManager()->GetEventAs<QueueEvent>(event);
    ASSERT_TRUE(complete);
    EXPECT_EQ(CL_SUCCESS, module->GetHostCommandQueue(queue)->WaitForCompletion(complete));
    // The wait has to see that the event is complete before it turns to the agent, whose counter
    // would otherwise have moved.
    EXPECT_EQ(0, device->agent.waitCompletionCalls.load());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(EnqueuePathTest, ProfilingTimesAreOrdered)
{
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    FakeAgent::CompleteOnThread(device->agent.TakePending());
    // Listed in the order a command passes through these stages; the loop relies on it when
    // comparing each time with the one before.
    const cl_profiling_info names[] = {CL_PROFILING_COMMAND_QUEUED, CL_PROFILING_COMMAND_SUBMIT,
                                       CL_PROFILING_COMMAND_START, CL_PROFILING_COMMAND_END,
                                       CL_PROFILING_COMMAND_COMPLETE};
    cl_ulong previous = 0;
    for (cl_profiling_info name : names)
    {
        cl_ulong time = 0;
        ASSERT_EQ(CL_SUCCESS,
                  module->GetEventProfilingInfo(event, name, sizeof(time), &time, nullptr));
        // Equal times are allowed, since two stages can fall on the same clock tick. The check for
        // zero catches a stage that was never stamped.
        EXPECT_LE(previous, time) << std::hex << name;
        EXPECT_NE(0u, time);
        previous = time;
    }
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(EnqueuePathTest, WaitListErrorsComeBackAndLeaveNoEvent)
{
    cl_event user = NewUserEvent();
    cl_event bogus = reinterpret_cast<cl_event>(&user);
    struct Case
    {
        const char* what;
        cl_uint count;
        const cl_event* list;
        cl_int expected;
    } cases[] = {
        {"count without list", 1, nullptr, CL_INVALID_EVENT_WAIT_LIST},
        {"unknown handle", 1, &bogus, CL_INVALID_EVENT_WAIT_LIST},
    };
    for (const Case& c : cases)
    {
        cl_event out = reinterpret_cast<cl_event>(1);
        TestDeviceCommand* command = NewDeviceCommand(queue);
        EXPECT_EQ(c.expected, command->EnqueueSelf(CL_FALSE, c.count, c.list, &out, nullptr))
            << c.what;
        EXPECT_EQ(nullptr, out) << c.what;
        Command::Destroy(command);
    }

    // An event of another context.
    SharedPtr<FissionableDevice> otherDevice(new FakeDevice());
    // A second context with a device of its own, registered in the same context module. Its event
    // is a valid handle, so the refusal is CL_INVALID_CONTEXT and not the wait-list error of the
    // cases above.
    SharedPtr<Context> otherContext(new Context(contextModule.get(), {otherDevice}));
    ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(otherContext, true));
    cl_int error = 1;
    cl_event foreign = module->CreateUserEvent(otherContext->GetHandle(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    TestDeviceCommand* command = NewDeviceCommand(queue);
    EXPECT_EQ(CL_INVALID_CONTEXT, command->EnqueueSelf(CL_FALSE, 1, &foreign, nullptr, nullptr));
    Command::Destroy(command);
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(foreign));
    contextModule->GetContextsMap().RemoveObject(
        reinterpret_cast<const _cl_context_int*>(otherContext->GetHandle()));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
}

TEST_F(EnqueuePathTest, AnEventIsInTheRegistryExactlyWhileSomeoneCanNameIt)
{
    // The events manager's map holds an event while a handle to it is out:
    // with the application (an event out) or filed for the blocking frees of
    // the USM allocations the command uses. An event nobody receives gets its
    // id and ends its API life within the enqueue without entering the map.
    int usmWord = 0;
    struct Case
    {
        const char* what;
        bool eventOut;
        bool usm;
        bool mappedWhileRunning;
    } cases[] = {
        {"no event out", false, false, false},
        {"event out", true, false, true},
        {"no event out, USM pointer", false, true, true},
    };
    EventsManager* events = module->GetEventsManager();
    for (const Case& c : cases)
    {
        const size_t before = events->RegisteredCount();
        // Read before the enqueue so that the event's id can be predicted: it must take exactly
        // this one, and the counter must move by one, even when the event is never mapped.
        const uint64_t nextId = EventsManager::EventsMap::PeekNextId();
        std::atomic<int> done{0};
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        if (c.usm)
            command->SetUsmPtrList({&usmWord});
        // Keeps the event alive for the checks after completion, when the command and the map may
        // have let go of it.
        const SharedPtr<QueueEvent> event = command->GetEvent();
        cl_event out = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  command->EnqueueSelf(CL_FALSE, 0, nullptr, c.eventOut ? &out : nullptr, nullptr))
            << c.what;
        EXPECT_EQ(nextId, event->GetId()) << c.what;
        EXPECT_EQ(nextId + 1, EventsManager::EventsMap::PeekNextId()) << c.what;
        // The USM filing holds one API reference of its own. Taking it off leaves the
        // application's share: 1 - 1 = 0 for the USM case, 1 - 0 = 1 with an event out.
        EXPECT_EQ(c.eventOut ? 1 : 0, event->GetApiRefCount() - (c.usm ? 1 : 0)) << c.what;
        EXPECT_EQ(c.mappedWhileRunning, bool(events->GetEvent(event->GetHandle()))) << c.what;
        EXPECT_EQ(before + (c.mappedWhileRunning ? 1 : 0), events->RegisteredCount()) << c.what;
        EXPECT_FALSE(event->IsComplete()) << c.what;

        FakeAgent::CompleteOnThread(device->agent.TakePending());
        EXPECT_EQ(1, done.load()) << c.what;
        EXPECT_TRUE(event->IsComplete()) << c.what;
        // The free waits let the event go with their entries.
        EXPECT_EQ(c.eventOut, bool(events->GetEvent(event->GetHandle()))) << c.what;
        if (c.eventOut)
        {
            EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(out)) << c.what;
        }
        EXPECT_EQ(before, events->RegisteredCount()) << c.what;
    }

    // A registry that takes no more events refuses the enqueue of one nobody
    // receives, as it refuses the others: the command never runs.
    events->DisableAdding();
    // The cases above already reached the agent, so the check compares with this count instead of
    // zero.
    const int calls = device->agent.executeCalls.load();
    TestDeviceCommand* refused = NewDeviceCommand(queue);
    EXPECT_EQ(CL_OUT_OF_RESOURCES, refused->EnqueueSelf(CL_FALSE, 0, nullptr, nullptr, nullptr));
    Command::Destroy(refused);
    EXPECT_EQ(calls, device->agent.executeCalls.load());
}

} // namespace
} // namespace ExecutionTests
