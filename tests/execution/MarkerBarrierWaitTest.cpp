/*
 * Tests how markers, barriers, event waits, user events and Finish behave on a queue made with
 * CreateQueue's default argument. Enqueued device commands wait in a fake agent until a test takes
 * and completes them, and user events stay open until a test sets them, so each test decides when
 * work may end. Statuses are then read back through event handles, which the tests release
 * themselves. Two tests use a second thread, because Finish blocks its caller while something else
 * has to make progress.
 */
#include "ExecutionTestSupport.h"

#include "ApiLogger.h"

namespace ExecutionTests
{
namespace
{

class MarkerBarrierWaitTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so the tests may use
        // queue without checking it again.
        ExecutionFixture::SetUp();
        queue = CreateQueue();
        ASSERT_NE(nullptr, queue);
    }
    cl_command_queue queue = nullptr;
};

TEST_F(MarkerBarrierWaitTest, ArgumentChecksComeInTheirOrder)
{
    cl_event user = NewUserEvent();
    // The address of a local variable is not null, yet no queue was created under it, so the
    // refusal has to come from recognising handles and not from a null test.
    cl_command_queue unknown = reinterpret_cast<cl_command_queue>(&user);
    cl_event out = nullptr;
    // Count and list must agree: 2 events without a list and a list with count 0 are both refused.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueMarkerWithWaitList(queue, 2, nullptr, &out, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueMarkerWithWaitList(queue, 0, &user, &out, nullptr));
    // Count 0 with a null list is a valid pair, which leaves the queue as the only thing to
    // refuse.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueMarkerWithWaitList(unknown, 0, nullptr, &out, nullptr));
    // The queue is tested before the list.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueBarrierWithWaitList(unknown, 2, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueBarrierWithWaitList(queue, 2, nullptr, nullptr, nullptr));
    // The list is tested before the queue.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueWaitForEvents(unknown, 0, nullptr, nullptr));
    // The same unknown queue as above, but the list is now valid, so the check gets as far as the
    // queue.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueWaitForEvents(unknown, 1, &user, nullptr));

    cl_event notAnEvent = reinterpret_cast<cl_event>(&out);
    EXPECT_EQ(CL_INVALID_VALUE, module->WaitForEvents(0, &user));
    EXPECT_EQ(CL_INVALID_EVENT, module->WaitForEvents(1, &notAnEvent));
    // The bad entry comes second, so checking only the first is not enough. The user event is
    // still unset: a wait that began before the whole list was checked would block here.
    cl_event laterBad[2] = {user, notAnEvent};
    EXPECT_EQ(CL_INVALID_EVENT, module->WaitForEvents(2, laterBad));
    // This drops the only reference, after which the handle is unknown to release and retain
    // alike.
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
    EXPECT_EQ(CL_INVALID_EVENT, module->ReleaseEvent(user));
    EXPECT_EQ(CL_INVALID_EVENT, module->RetainEvent(user));

    // A released queue is as unknown as any other handle.
    cl_command_queue released = CreateQueue();
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(released));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueMarker(released, &out, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->Flush(released));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->Finish(released));
}

TEST_F(MarkerBarrierWaitTest, ApiLoggerGetsTheCommandsEventId)
{
    Zemyx::OpenCL::Utils::ApiLogger logger("clEnqueueMarkerWithWaitList");
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarkerWithWaitList(queue, 0, nullptr, &marker, &logger));
    // The event is looked up while the test still holds its reference, since a released handle can
    // no longer be resolved.
    EXPECT_EQ(static_cast<int>(module->GetEventsManager()->GetEvent(marker)->GetId()),
              logger.GetCommandId());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
}

TEST_F(MarkerBarrierWaitTest, UserEventStatusRules)
{
    cl_event user = NewUserEvent();
    EXPECT_EQ(CL_SUBMITTED, ExecutionStatus(user));
    // Only CL_COMPLETE, which is 0, or a negative error code may be set. The refused 1 does not
    // use up the one permitted change, as the next call shows.
    EXPECT_EQ(CL_INVALID_VALUE, module->SetUserEventStatus(user, 1));
    EXPECT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    // The status can be set once, and neither a repeat of the same value nor a later error gets
    // through.
    EXPECT_EQ(CL_INVALID_OPERATION, module->SetUserEventStatus(user, CL_COMPLETE));
    EXPECT_EQ(CL_INVALID_OPERATION, module->SetUserEventStatus(user, -3));

    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    // A marker is a known event but not a user event, so the handle is reported as invalid and not
    // the operation.
    EXPECT_EQ(CL_INVALID_EVENT, module->SetUserEventStatus(marker, CL_COMPLETE));
    // OpenCL error codes are negative and success is 0, so a start value of 1 shows whether the
    // call wrote its result.
    cl_int error = 1;
    EXPECT_EQ(nullptr, module->CreateUserEvent(reinterpret_cast<cl_context>(&error), &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
}

TEST_F(MarkerBarrierWaitTest, MarkerWithoutWorkCompletesOnTheEnqueuingThread)
{
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    // The status is read before any wait, so the marker must have completed inside the enqueue
    // call.
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(marker));
    EXPECT_EQ(CL_SUCCESS, module->WaitForEvents(1, &marker));
    cl_command_type type = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetEventInfo(marker, CL_EVENT_COMMAND_TYPE, sizeof(type), &type,
                                               nullptr));
    EXPECT_EQ(CL_COMMAND_MARKER, type);
    EXPECT_EQ(CL_SUCCESS, module->EnqueueBarrier(queue, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
}

TEST_F(MarkerBarrierWaitTest, FailedWaitListEntryFailsTheWaitCommand)
{
    cl_event user = NewUserEvent();
    cl_event barrier = nullptr;
    cl_event afterwards = nullptr;
    // This command returns no event, so its failure can't be observed directly; it stands in the
    // queue ahead of the two whose events are checked.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWaitForEvents(queue, 1, &user, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueBarrierWithWaitList(queue, 1, &user, &barrier, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &afterwards, nullptr));
    EXPECT_EQ(CL_SUBMITTED, ExecutionStatus(barrier));
    // The -3 is not passed on: the barrier ends with the code for a failed wait list, which says
    // that it did not run itself.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, -3));
    EXPECT_TRUE(CompletedWith(barrier, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    // A wait reports this code for an event that ended with any error, so the check above is the
    // one that pins down the barrier's own status.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, module->WaitForEvents(1, &barrier));
    // Commands behind a failed one still run.
    EXPECT_EQ(CL_SUCCESS, module->WaitForEvents(1, &afterwards));
    for (cl_event event : {user, barrier, afterwards})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(MarkerBarrierWaitTest, FinishReturnsAfterEveryEarlierCommand)
{
    std::vector<cl_event> events(3);
    for (cl_event& event : events)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    }
    std::thread device_thread([&] {
        size_t completed = 0;
        // One call may return fewer than three commands, so the thread keeps polling until it has
        // completed as many as were enqueued.
        while (completed < events.size())
        {
            for (cl_dev_cmd_desc* desc : device->agent.TakePending())
            {
                // The pause gives a Finish that returns too early time to be caught: three
                // commands take at least 15 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                FakeAgent::Complete(desc);
                ++completed;
            }
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    // The statuses are read before the join. After it all three commands would be complete anyway,
    // and the check would say nothing about Finish.
    for (cl_event event : events)
        EXPECT_EQ(CL_COMPLETE, ExecutionStatus(event));
    device_thread.join();
    for (cl_event event : events)
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(MarkerBarrierWaitTest, FinishBehindAnUnsetUserEventWaitsForIt)
{
    cl_event user = NewUserEvent();
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarkerWithWaitList(queue, 1, &user, &marker, nullptr));
    std::atomic<bool> finished{false};
    std::thread finisher([&] {
        EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
        finished = true;
    });
    // The pause gives a wrong Finish time to return. If the thread starts late, the check below
    // still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(finished.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    finisher.join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
}

TEST_F(MarkerBarrierWaitTest, ReleaseAllUserEventsFailsWhatWaitsOnThem)
{
    cl_event user = NewUserEvent();
    cl_event waiting = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 1, &user, &waiting, nullptr));
    // The pointer is taken first because the handle is gone after the next call; it keeps the
    // event alive so that its return code can be read.
    SharedPtr<OclEvent> userEvent = module->GetEventsManager()->GetEvent(user);
    module->ReleaseAllUserEvents(false);
    EXPECT_TRUE(CompletedWith(waiting, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, userEvent->GetReturnCode());
    EXPECT_FALSE(module->GetEventsManager()->GetEvent(user));
    // The waiting command failed on its wait list and was not handed to the device.
    EXPECT_EQ(0, device->agent.executeCalls.load());
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(waiting));
}

TEST_F(MarkerBarrierWaitTest, UserEventRefusedDuringShutdownGivesNoHandle)
{
    module->GetEventsManager()->DisableAdding();
    cl_int error = 1;
    EXPECT_EQ(nullptr, module->CreateUserEvent(ContextHandle(), &error));
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
}

TEST_F(MarkerBarrierWaitTest, CommandRefusedByTheEventRegistryIsNotEnqueued)
{
    cl_command_queue queue = CreateQueue();
    module->GetEventsManager()->DisableAdding();
    // A start value other than null shows that the failing call itself clears the caller's handle.
    cl_event marker = reinterpret_cast<cl_event>(&queue);
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              module->EnqueueMarkerWithWaitList(queue, 0, nullptr, &marker, nullptr));
    EXPECT_EQ(nullptr, marker);
    // Nobody asks for this barrier's event, yet the enqueue fails too: a command needs a
    // registered event even when the caller does not want it.
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              module->EnqueueBarrierWithWaitList(queue, 0, nullptr, nullptr, nullptr));
}

} // namespace
} // namespace ExecutionTests
