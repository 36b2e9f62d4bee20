/*
 * Checks the life of a user event: it reads as submitted until a status is set, accepts one
 * setting, and passes an error on to what waits for it. Some tests build the event directly and
 * read it back through GetInfo or GetReturnCode. Others go through an EventsManager, attach Record
 * as the callback and read what was heard from the CallbackRecord given as user data. Results are
 * compared straight after SetComplete or NotifyCmdStatusChanged, so completion and callbacks have
 * to happen inside those calls.
 */
#include "EventsTestSupport.h"
#include "FrameworkUserLogger.h"
#include "event_callback.h"
#include "events_manager.h"
#include "user_event.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

namespace EventsTests
{
namespace
{

cl_int ExecutionStatus(const SharedPtr<OclEvent>& event)
{
    // 99 is no execution status, so a query that succeeds without writing its answer shows up in
    // the caller's comparison.
    cl_int status = 99;
    EXPECT_EQ(CL_SUCCESS, event->GetInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status),
                                         &status, nullptr));
    return status;
}

TEST(UserEvent, StatusReadsSubmittedUntilSet)
{
    SharedPtr<Context> context = MakeContext();
    for (cl_int set : {CL_COMPLETE, -5})
    {
        // A new event per status, because an event that has been set refuses a second setting.
        SharedPtr<UserEvent> event(new UserEvent(context));
        EXPECT_EQ(EVT_WAITING, event->GetEventState());
        EXPECT_EQ(CL_SUBMITTED, ExecutionStatus(SharedPtr<OclEvent>(event)));
        EXPECT_TRUE(event->SetComplete(set));
        EXPECT_EQ(set, ExecutionStatus(SharedPtr<OclEvent>(event)));
    }
}

TEST(UserEvent, InfoAnswersNoQueueAndUserType)
{
    SharedPtr<Context> context = MakeContext();
    SharedPtr<UserEvent> event(new UserEvent(context));
    // Starts as a non-null value, so the null check below proves that the query wrote the answer
    // and did not merely leave the variable alone.
    cl_command_queue queue = reinterpret_cast<cl_command_queue>(1);
    EXPECT_EQ(CL_SUCCESS, event->GetInfo(CL_EVENT_COMMAND_QUEUE, sizeof(queue), &queue, nullptr));
    EXPECT_EQ(nullptr, queue);
    cl_command_type type = 0;
    EXPECT_EQ(CL_SUCCESS, event->GetInfo(CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr));
    EXPECT_EQ(static_cast<cl_command_type>(CL_COMMAND_USER), type);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, event->GetInfo(CL_EVENT_CONTEXT, sizeof(owner), &owner, nullptr));
    EXPECT_EQ(context->GetHandle(), owner);
    // A refused query still writes the size: 77 has to become 0.
    size_t sizeRet = 77;
    EXPECT_EQ(CL_INVALID_VALUE, event->GetInfo(0x11D5, sizeof(owner), &owner, &sizeRet));
    EXPECT_EQ(0u, sizeRet);
}

TEST(UserEvent, SecondSettingLosesAndCodeNeverChanges)
{
    SharedPtr<UserEvent> event(new UserEvent(MakeContext()));
    EXPECT_TRUE(event->SetComplete(-3));
    EXPECT_FALSE(event->SetComplete(CL_COMPLETE));
    // Losing visibility completes an unset event with CL_DEVICE_NOT_AVAILABLE. Here -3 is already
    // set, so that path must leave the code as it is.
    event->NotifyInvisible();
    EXPECT_EQ(-3, event->GetReturnCode());
}

TEST(UserEvent, ConcurrentSettingsHaveExactlyOneWinner)
{
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<UserEvent> event(new UserEvent(MakeContext()));
        // Both threads spin on this flag, so that their SetComplete calls fall as close together
        // as possible. Without it the first thread would often finish before the second starts.
        std::atomic<bool> go{false};
        std::atomic<int> wins{0};
        // 1 is neither of the two statuses being set (0 and -4), so it cannot be mistaken for a
        // winner's status.
        std::atomic<cl_int> winner{1};
        auto set = [&](cl_int status) {
            while (!go.load())
                std::this_thread::yield();
            if (event->SetComplete(status))
            {
                ++wins;
                winner = status;
            }
        };
        std::thread a(set, CL_COMPLETE), b(set, -4);
        go = true;
        a.join();
        b.join();
        // The joins come first: a winner raises the count and then stores its status, and both
        // writes have to be done before they are compared with the event.
        ASSERT_EQ(1, wins.load());
        ASSERT_EQ(winner.load(), event->GetReturnCode());
    }
}

TEST(UserEvent, ReleasedUnsetCompletesWithDeviceNotAvailable)
{
    SharedPtr<Context> context = MakeContext();
    SharedPtr<UserEvent> event(new UserEvent(context));
    SharedPtr<CountingEvent> dependant(new CountingEvent(context));
    // The dependency is added while the event is still unset, so the dependant can only finish
    // through the completion that NotifyInvisible causes.
    dependant->AddDependentOn(SharedPtr<OclEvent>(event));
    event->NotifyInvisible();
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, event->GetReturnCode());
    EXPECT_TRUE(dependant->IsComplete());
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, dependant->GetReturnCode());
}

// Callbacks on a command that waits for a user event.

struct CallbackRecord
{
    // One entry per call, in call order, so a test can tell a missing callback from a repeated
    // one.
    std::vector<std::pair<cl_event, cl_int>> calls;
    std::thread::id thread;
};

// Appends without a lock. The record has to outlive the registration, and calls for one record
// must not run at the same time as each other or as the test's reads.
void CL_CALLBACK Record(cl_event event, cl_int status, void* userData)
{
    auto* record = static_cast<CallbackRecord*>(userData);
    record->calls.emplace_back(event, status);
    record->thread = std::this_thread::get_id();
}

class CallbackTest : public ::testing::Test
{
protected:
    // Declaration order matters: the queue's initializer uses the context, and destruction runs
    // backwards, so the manager goes first and the context last.
    SharedPtr<Context> context = MakeContext();
    SharedPtr<FakeQueue> queue{new FakeQueue(context, 3)};
    EventsManager manager;
};

TEST_F(CallbackTest, CommandWaitingOnFailedUserEventFailsWithoutRunning)
{
    SharedPtr<UserEvent> user = manager.CreateEventClass<UserEvent>(context);
    QueuedCommand command = MakeQueuedCommand(queue);
    cl_event handle = nullptr;
    ASSERT_EQ(CL_SUCCESS, manager.RegisterQueueEvent(command.event, &handle));
    cl_event userHandle = user->GetHandle();
    // Makes the command wait for the user event. From here the command's outcome depends on the
    // status set on that event.
    ASSERT_EQ(CL_SUCCESS, manager.RegisterEvents(SharedPtr<OclEvent>(command.event), 1,
                                                 &userHandle, true, queue->GetQueueId()));

    CallbackRecord running, complete, submitted;
    ASSERT_EQ(CL_SUCCESS, manager.SetEventCallBack(handle, CL_RUNNING, Record, &running));
    ASSERT_EQ(CL_SUCCESS, manager.SetEventCallBack(handle, CL_COMPLETE, Record, &complete));
    // Submitted already: called at once, on this thread, with CL_SUBMITTED.
    ASSERT_EQ(CL_SUCCESS, manager.SetEventCallBack(handle, CL_SUBMITTED, Record, &submitted));
    ASSERT_EQ(1u, submitted.calls.size());
    EXPECT_EQ(CL_SUBMITTED, submitted.calls[0].second);
    EXPECT_EQ(handle, submitted.calls[0].first);
    EXPECT_EQ(std::this_thread::get_id(), submitted.thread);
    EXPECT_TRUE(running.calls.empty());

    // Fails the wait list. The running callback was still pending, so it now hears the error in
    // place of CL_RUNNING.
    user->SetComplete(-3);

    // The command never ran: it tells of its failed wait list, not of the
    // user event's own status.
    const cl_int failed = CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST;
    EXPECT_EQ(failed, command.event->GetReturnCode());
    ASSERT_EQ(1u, running.calls.size());
    EXPECT_EQ(failed, running.calls[0].second);
    ASSERT_EQ(1u, complete.calls.size());
    EXPECT_EQ(failed, complete.calls[0].second);
    std::vector<StatusReport> reports = command.command->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(failed, reports[0].result);
    EXPECT_FALSE(command.event->IsIssuedToDevice());
}

TEST_F(CallbackTest, CallbacksHearTheirStatusOrTheErrorWhicheverSideOfCompletion)
{
    // The command completes without a running report. A callback hears the
    // status it asked for (or the error), whether it was registered before
    // the completion or after it.
    for (cl_int result : {CL_SUCCESS, -5})
    {
        for (bool registeredBefore : {true, false})
        {
            QueuedCommand command = MakeQueuedCommand(queue);
            // Puts the event in the dispatched state by hand, as no device takes the command in
            // this test.
            command.event->SetEventState(EVT_DISPATCHED);
            cl_event handle = nullptr;
            ASSERT_EQ(CL_SUCCESS, manager.RegisterQueueEvent(command.event, &handle));
            CallbackRecord running, complete;
            auto registerBoth = [&] {
                // ASSERT_EQ leaves the lambda, not the test. The call counts checked further down
                // still catch a callback that was not registered.
                ASSERT_EQ(CL_SUCCESS,
                          manager.SetEventCallBack(handle, CL_RUNNING, Record, &running));
                ASSERT_EQ(CL_SUCCESS,
                          manager.SetEventCallBack(handle, CL_COMPLETE, Record, &complete));
            };
            if (registeredBefore)
                registerBoth();
            // Reports completion directly, with no CL_RUNNING report before it.
            command.command->NotifyCmdStatusChanged(CL_COMPLETE, result, 0);
            if (!registeredBefore)
                registerBoth();
            const char* when = registeredBefore ? "before" : "after";
            ASSERT_EQ(1u, running.calls.size()) << when;
            // With result 0 the running callback hears CL_RUNNING, although the command is already
            // complete. With result -5 it hears -5, just as the complete callback does.
            EXPECT_EQ(result == CL_SUCCESS ? CL_RUNNING : result, running.calls[0].second)
                << when << " result " << result;
            ASSERT_EQ(1u, complete.calls.size()) << when;
            EXPECT_EQ(result, complete.calls[0].second) << when;
            EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(handle));
        }
    }
}

TEST_F(CallbackTest, CallbackStatusChecks)
{
    SharedPtr<UserEvent> user = manager.CreateEventClass<UserEvent>(context);
    CallbackRecord record;
    // The statuses accepted elsewhere in these tests are CL_COMPLETE (0), CL_RUNNING (1) and
    // CL_SUBMITTED (2). These values lie just outside that range on both sides, plus the largest
    // int.
    const cl_int badStatuses[] = {CL_QUEUED, 4, -1, 0x7FFFFFFF};
    for (cl_int status : badStatuses)
        EXPECT_EQ(CL_INVALID_VALUE,
                  manager.SetEventCallBack(user->GetHandle(), status, Record, &record))
            << status;
    EXPECT_EQ(CL_INVALID_VALUE,
              manager.SetEventCallBack(user->GetHandle(), CL_COMPLETE, nullptr, &record));
    // The address of a local record serves as a handle that the manager did not give out.
    EXPECT_EQ(CL_INVALID_EVENT, manager.SetEventCallBack(reinterpret_cast<cl_event>(&record),
                                                         CL_COMPLETE, Record, &record));
    EXPECT_TRUE(record.calls.empty());
    user->SetComplete(CL_COMPLETE);
}

// Runs only in the ctest entry that turns API-call logging on.
TEST(ApiLogging, CallbackWritesItsLine)
{
    auto* logger = Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance();
    // Stops here when logging is off, since the captured output could not hold the expected line.
    ASSERT_TRUE(logger->IsApiLoggingEnabled());
    EventsManager manager;
    SharedPtr<UserEvent> user = manager.CreateEventClass<UserEvent>(MakeContext());
    CallbackRecord record;

    // Capture starts before registration and ends after both flushes, so a line still held in the
    // logger or in cout reaches the captured text.
    testing::internal::CaptureStdout();
    ASSERT_EQ(CL_SUCCESS,
              manager.SetEventCallBack(user->GetHandle(), CL_COMPLETE, Record, &record));
    user->SetComplete(CL_COMPLETE);
    logger->Flush();
    std::cout.flush();
    std::string output = testing::internal::GetCapturedStdout();

    char expected[96];
    // The line carries the event handle and the user data pointer, in that order. With pointers
    // printed as 18 characters the text takes 54 characters, well within the 96 bytes.
    std::snprintf(expected, sizeof(expected), "EventCallback(%p, %p)\n",
                  static_cast<void*>(user->GetHandle()), static_cast<void*>(&record));
    EXPECT_NE(std::string::npos, output.find(expected)) << output;
    EXPECT_EQ(1u, record.calls.size());
}

} // namespace
} // namespace EventsTests
