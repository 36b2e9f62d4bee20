/*
 * Exercises queue events together with the command and queue around them: profiling times,
 * completion order, readiness notifications, info queries and tracing calls. A test makes a
 * command on a fake queue and moves its event by state changes, by dependencies or by a status
 * report through the command. It then reads back what the event, the command and the queue
 * recorded. Tracing tests point process-wide function pointers at recorders and put null back
 * afterwards, so they share global state and depend on that clean-up.
 */
#include "EventsTestSupport.h"
#include "TracingApi.h"
#include "user_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace EventsTests
{
namespace
{

class QueueEventTest : public ::testing::Test
{
protected:
    // Has to stay above `queue`: members are initialised in declaration order, and the queue is
    // built from the context.
    SharedPtr<Context> context = MakeContext();
    // In order (false) and with profiling on (true). Tests that need another kind of queue build
    // their own.
    SharedPtr<FakeQueue> queue{new FakeQueue(context, 7, false, true)};
};

// For times that should be available. A failed query is recorded without stopping the test, and
// the caller then goes on with the value as it stands, 0 at the start.
cl_ulong Profiling(const SharedPtr<QueueEvent>& event, cl_profiling_info name)
{
    cl_ulong value = 0;
    EXPECT_EQ(CL_SUCCESS, event->GetProfilingInfo(name, sizeof(value), &value, nullptr));
    return value;
}

TEST_F(QueueEventTest, RepeatedReportsWidenTheInterval)
{
    QueuedCommand c = MakeQueuedCommand(queue);
    // A start-side time keeps the smallest report: 100, 90, 95 leaves 90. The third value lies
    // between the other two, so neither keeping the first nor keeping the last report would pass.
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, 100);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, 90);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, 95);
    // An end-side time keeps the largest report: 200, 210, 205 leaves 210.
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_END, 200);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_END, 210);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_END, 205);
    // The end time can be read only after the event is complete, so this must come before the
    // queries.
    c.event->SetEventState(EVT_COMPLETE);
    EXPECT_EQ(90u, Profiling(c.event, CL_PROFILING_COMMAND_SUBMIT));
    EXPECT_EQ(210u, Profiling(c.event, CL_PROFILING_COMMAND_END));
}

TEST_F(QueueEventTest, ProfilingReportsFromTwoThreadsKeepTheExtremes)
{
    QueuedCommand c = MakeQueuedCommand(queue);
    auto report = [&](cl_ulong base) {
        for (cl_ulong i = 0; i < 2000; ++i)
        {
            c.event->SetProfilingInfo(CL_PROFILING_COMMAND_START, base + i);
            c.event->SetProfilingInfo(CL_PROFILING_COMMAND_COMPLETE, base + i);
        }
    };
    // The first thread reports 1000 to 2999 and the second 500 to 2499. The minimum of 500 comes
    // from one and the maximum of 2999 from the other, so an update lost between them can show on
    // either side.
    std::thread a(report, 1000), b(report, 500);
    a.join();
    b.join();
    c.event->SetEventState(EVT_COMPLETE);
    EXPECT_EQ(500u, Profiling(c.event, CL_PROFILING_COMMAND_START));
    EXPECT_EQ(2999u, Profiling(c.event, CL_PROFILING_COMMAND_COMPLETE));
}

TEST_F(QueueEventTest, NormalRunGivesOrderedTimes)
{
    QueuedCommand c = MakeQueuedCommand(queue);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, 10);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, 20);
    c.event->SetEventState(EVT_DISPATCHED);
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_START, 30);
    c.event->SetEventState(EVT_RUNNING);
    // The only report of an end time in this test. It must supply both the END and the COMPLETE
    // time, as no separate COMPLETE value is set.
    c.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 40);
    const cl_profiling_info names[] = {CL_PROFILING_COMMAND_QUEUED, CL_PROFILING_COMMAND_SUBMIT,
                                       CL_PROFILING_COMMAND_START, CL_PROFILING_COMMAND_END,
                                       CL_PROFILING_COMMAND_COMPLETE};
    cl_ulong previous = 0;
    for (cl_profiling_info name : names)
    {
        cl_ulong time = Profiling(c.event, name);
        // Equal times pass, so the command may end and complete at the same moment.
        EXPECT_LE(previous, time) << std::hex << name;
        previous = time;
    }
}

struct ProfilingCase
{
    bool profiling;
    OclEventState state;
    cl_profiling_info name;
    // Bytes the caller offers; the value is a cl_ulong, which needs 8.
    size_t valueSize;
    cl_int expected;
};

TEST(QueueEventProfiling, AvailabilityAndArgumentChecks)
{
    // A time becomes available with its state: QUEUED from the start, SUBMIT by EVT_READY, START
    // by EVT_RUNNING, END and COMPLETE only at EVT_COMPLETE. The last two rows are argument errors
    // on an event that has its times: 7 is one byte short, and 0x1285 is one past
    // CL_PROFILING_COMMAND_COMPLETE.
    const ProfilingCase cases[] = {
        {false, EVT_COMPLETE, CL_PROFILING_COMMAND_QUEUED, 8, CL_PROFILING_INFO_NOT_AVAILABLE},
        {true, EVT_CREATED, CL_PROFILING_COMMAND_QUEUED, 8, CL_SUCCESS},
        {true, EVT_CREATED, CL_PROFILING_COMMAND_SUBMIT, 8, CL_PROFILING_INFO_NOT_AVAILABLE},
        {true, EVT_READY, CL_PROFILING_COMMAND_SUBMIT, 8, CL_SUCCESS},
        {true, EVT_DISPATCHED, CL_PROFILING_COMMAND_START, 8, CL_PROFILING_INFO_NOT_AVAILABLE},
        {true, EVT_RUNNING, CL_PROFILING_COMMAND_START, 8, CL_SUCCESS},
        {true, EVT_RUNNING, CL_PROFILING_COMMAND_END, 8, CL_PROFILING_INFO_NOT_AVAILABLE},
        {true, EVT_ENDING, CL_PROFILING_COMMAND_COMPLETE, 8, CL_PROFILING_INFO_NOT_AVAILABLE},
        {true, EVT_COMPLETE, CL_PROFILING_COMMAND_END, 8, CL_SUCCESS},
        {true, EVT_COMPLETE, CL_PROFILING_COMMAND_COMPLETE, 8, CL_SUCCESS},
        {true, EVT_COMPLETE, CL_PROFILING_COMMAND_END, 7, CL_INVALID_VALUE},
        {true, EVT_COMPLETE, 0x1285, 8, CL_INVALID_VALUE},
    };
    SharedPtr<Context> context = MakeContext();
    for (const ProfilingCase& c : cases)
    {
        // Built anew for each row, because profiling is chosen when the queue is constructed.
        SharedPtr<FakeQueue> queue(new FakeQueue(context, 1, false, c.profiling));
        QueuedCommand q = MakeQueuedCommand(queue);
        q.event->SetEventState(c.state);
        cl_ulong value = 0;
        size_t sizeRet = 0;
        EXPECT_EQ(c.expected, q.event->GetProfilingInfo(c.name, c.valueSize, &value, &sizeRet))
            << "state " << c.state << " name " << std::hex << c.name;
        // The returned size is fixed only for success; for the other rows the table settles just
        // the error code.
        if (c.expected == CL_SUCCESS)
        {
            EXPECT_EQ(8u, sizeRet);
        }
    }
}

TEST_F(QueueEventTest, FailedCommandHasNoProfilingTimes)
{
    // Failed on the device after running, and failed through a dependency
    // without ever starting: neither has an interval to report.
    for (bool ran : {true, false})
    {
        QueuedCommand q = MakeQueuedCommand(queue);
        q.event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, 10);
        q.event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, 20);
        q.event->SetEventState(EVT_DISPATCHED);
        if (ran)
        {
            q.event->SetProfilingInfo(CL_PROFILING_COMMAND_START, 30);
            q.event->SetEventState(EVT_RUNNING);
        }
        q.command->NotifyCmdStatusChanged(CL_COMPLETE, -5, 40);
        // The five names are consecutive values, so counting up visits each of them. QUEUED and
        // SUBMIT are included although they were reported and would be readable earlier in a
        // normal run: the failure withdraws them too.
        for (cl_profiling_info name = CL_PROFILING_COMMAND_QUEUED;
             name <= CL_PROFILING_COMMAND_COMPLETE; ++name)
        {
            cl_ulong value = 0;
            EXPECT_EQ(CL_PROFILING_INFO_NOT_AVAILABLE,
                      q.event->GetProfilingInfo(name, sizeof(value), &value, nullptr))
                << "ran " << ran << " name " << std::hex << name;
        }
    }
}

TEST_F(QueueEventTest, CompletionTellsObserversThenQueueThenReleasesWaiters)
{
    CallLog log;
    // The queue and the observer write to the same log, so the order of its entries shows who was
    // told first.
    queue->log = &log;
    QueuedCommand c = MakeQueuedCommand(queue);
    c.event->AddObserver(SharedPtr<IEventObserver>(new RecordingObserver(CL_COMPLETE, &log)));

    std::atomic<bool> queueToldWhenWoken{false};
    std::thread waiter([&] {
        c.event->Wait();
        // Read by the waiter as soon as it wakes. Were waiters released before the queue was told,
        // this could find no change recorded.
        queueToldWhenWoken = !queue->Changes().empty();
    });
    c.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    waiter.join();

    EXPECT_EQ((std::vector<std::string>{"observer", "queue"}), log.Entries());
    std::vector<StateChange> changes = queue->Changes();
    // One entry only: the queue hears of the completion as a single change, out of EVT_RUNNING.
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(EVT_RUNNING, changes[0].oldState);
    EXPECT_EQ(EVT_COMPLETE, changes[0].newState);
    // The queue's own record must show the waiters still held at the moment it was told.
    EXPECT_FALSE(changes[0].waitersReleased);
    EXPECT_TRUE(queueToldWhenWoken.load());
    // Completion drops the event's link to its queue, so code that needs the queue has to fetch it
    // before that point.
    EXPECT_FALSE(c.event->GetEventQueue());
}

TEST_F(QueueEventTest, ReadyAfterInOrderPredecessorDoesNotNotifyTheQueue)
{
    QueuedCommand previous = MakeQueuedCommand(queue);
    QueuedCommand next = MakeQueuedCommand(queue);
    // Both events are on the same in-order queue, which is the one kind of dependency whose end
    // makes an event ready without a call to the queue.
    next.event->AddDependentOn(SharedPtr<OclEvent>(previous.event));
    previous.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    EXPECT_EQ(EVT_READY, next.event->GetEventState());
    // The list is not empty, since the queue does hear of the first command completing. Only
    // entries about the second event are ruled out.
    for (const StateChange& change : queue->Changes())
        EXPECT_NE(next.event.GetPtr(), change.event);
}

TEST_F(QueueEventTest, ReadyAfterAnyOtherDependencyNotifiesTheQueueOnce)
{
    SharedPtr<FakeQueue> other(new FakeQueue(context, 8));
    SharedPtr<FakeQueue> outOfOrder(new FakeQueue(context, 9, true));
    // Four dependencies that are not an in-order predecessor: an event of another queue, an event
    // of the same out-of-order queue, a null entry and a user event.
    QueuedCommand foreign = MakeQueuedCommand(other);
    QueuedCommand sameQueueOoo = MakeQueuedCommand(outOfOrder);
    QueuedCommand afterForeign = MakeQueuedCommand(queue);
    QueuedCommand afterOoo = MakeQueuedCommand(outOfOrder);
    QueuedCommand afterNull = MakeQueuedCommand(queue);
    SharedPtr<UserEvent> user(new UserEvent(context));
    QueuedCommand afterUser = MakeQueuedCommand(queue);

    afterForeign.event->AddDependentOn(SharedPtr<OclEvent>(foreign.event));
    afterOoo.event->AddDependentOn(SharedPtr<OclEvent>(sameQueueOoo.event));
    // This event becomes ready inside the call; the other three wait for the completions that
    // follow.
    afterNull.event->AddDependentOn(SharedPtr<OclEvent>());
    afterUser.event->AddDependentOn(SharedPtr<OclEvent>(user));
    foreign.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    sameQueueOoo.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    user->SetComplete(CL_COMPLETE);

    // Counts only this event's changes to EVT_READY, because the queues record completions as
    // well, and checks on the way that each one came from EVT_WAITING.
    auto readyNotifications = [](FakeQueue& q, QueueEvent* event) {
        int count = 0;
        for (const StateChange& change : q.Changes())
            if (change.event == event && change.newState == EVT_READY)
            {
                EXPECT_EQ(EVT_WAITING, change.oldState);
                ++count;
            }
        return count;
    };
    // The queue asked is the one the waiting event belongs to, not the one its dependency ran on.
    EXPECT_EQ(1, readyNotifications(*queue, afterForeign.event.GetPtr()));
    EXPECT_EQ(1, readyNotifications(*outOfOrder, afterOoo.event.GetPtr()));
    EXPECT_EQ(1, readyNotifications(*queue, afterNull.event.GetPtr()));
    EXPECT_EQ(1, readyNotifications(*queue, afterUser.event.GetPtr()));
}

// The enqueuing queue removes the floating dependence it added and passes
// itself: the event's own queue hears of readiness once, from the last
// dependence to go; a queue that is not the event's is never told; an event
// that failed meanwhile is not made ready.
TEST_F(QueueEventTest, TheFloatingDependenceRemovedByAQueueMakesTheEventReadyOnItsOwnQueue)
{
    enum class Other
    {
        None,          ///< the floating dependence is the only one
        PendingUser,   ///< a user event still pending, completed afterwards
        FailedUser,    ///< a user event that failed before the removal
    };
    struct Case
    {
        const char* name;
        // False hands the removal a queue that the event does not belong to.
        bool removedByOwnQueue;
        Other other;
        OclEventState afterRemoval;
        // How often the event's own queue should hear of EVT_READY: once, or not at all if the
        // event failed first.
        int readyOnOwnQueue;
    };
    const Case cases[] = {
        {"own queue, last dependence", true, Other::None, EVT_READY, 1},
        {"own queue, a user event pending", true, Other::PendingUser, EVT_READY, 1},
        {"own queue, a user event failed", true, Other::FailedUser, EVT_COMPLETE, 0},
        {"another queue, last dependence", false, Other::None, EVT_READY, 1},
        {"another queue, a user event failed", false, Other::FailedUser, EVT_COMPLETE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New queues for each row, so that their recorded changes start empty.
        SharedPtr<FakeQueue> own(new FakeQueue(context, 21));
        SharedPtr<FakeQueue> other(new FakeQueue(context, 22));
        QueuedCommand queued = MakeQueuedCommand(own);
        // Sets up an event that waits on a floating dependence alone, before any user event is
        // linked to it.
        queued.event->AddFloatingDependence();
        queued.event->SetEventState(EVT_WAITING);
        SharedPtr<UserEvent> user(new UserEvent(context));
        if (c.other != Other::None)
            queued.event->AddDependentOn(SharedPtr<OclEvent>(user));
        // The failure arrives while the floating dependence is still in place. It completes the
        // event at once, and the removal below must not bring it back to EVT_READY.
        if (c.other == Other::FailedUser)
            user->SetComplete(-5);
        queued.event->RemoveFloatingDependenceFrom(c.removedByOwnQueue ? *own : *other);
        if (c.other == Other::PendingUser)
        {
            // The removal leaves the user event as the last dependence, so it is that event's
            // completion, and not the removal, that makes the event ready.
            EXPECT_EQ(EVT_WAITING, queued.event->GetEventState());
            user->SetComplete(CL_COMPLETE);
        }
        EXPECT_EQ(c.afterRemoval, queued.event->GetEventState());
        int ready = 0;
        for (const StateChange& change : own->Changes())
            if (change.event == queued.event.GetPtr() && change.newState == EVT_READY)
                ++ready;
        EXPECT_EQ(c.readyOnOwnQueue, ready);
        // Holds even in the rows where this other queue did the removal: it is passed in but must
        // not be notified about an event that is not its own.
        for (const StateChange& change : other->Changes())
            EXPECT_NE(queued.event.GetPtr(), change.event);
        // Finishes the events that stopped at EVT_READY; a failed one is complete already.
        if (c.other != Other::FailedUser)
            queued.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    }
}

TEST_F(QueueEventTest, TwoFailedDependenciesReachTheCommandOnce)
{
    SharedPtr<UserEvent> a(new UserEvent(context));
    SharedPtr<UserEvent> b(new UserEvent(context));
    QueuedCommand c = MakeQueuedCommand(queue);
    SharedPtr<OclEvent> list[2] = {SharedPtr<OclEvent>(a), SharedPtr<OclEvent>(b)};
    c.event->AddDependentOnMulti(2, list);
    a->SetComplete(-5);
    // The event is complete by now because of the -5, so this second failure must not produce
    // another report to the command.
    b->SetComplete(-6);

    std::vector<StatusReport> reports = c.command->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(static_cast<cl_uint>(CL_COMPLETE), reports[0].status);
    // The command never ran: its status tells so, not the dependency's error.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, reports[0].result);
    EXPECT_NE(0u, reports[0].time); // profiling queue: the host time
    // The event takes the command's status and not the -5 of the user event. A plain event, by
    // contrast, passes on the code of its dependency.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, c.event->GetReturnCode());
    EXPECT_TRUE(c.event->IsComplete());
}

TEST_F(QueueEventTest, TwoDependenciesFailingConcurrentlyReachTheCommandOnce)
{
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<UserEvent> a(new UserEvent(context));
        SharedPtr<UserEvent> b(new UserEvent(context));
        QueuedCommand c = MakeQueuedCommand(queue);
        SharedPtr<OclEvent> list[2] = {SharedPtr<OclEvent>(a), SharedPtr<OclEvent>(b)};
        c.event->AddDependentOnMulti(2, list);
        std::atomic<bool> go{false};
        std::thread ta([&] {
            while (!go.load())
                std::this_thread::yield();
            a->SetComplete(-5);
        });
        std::thread tb([&] {
            while (!go.load())
                std::this_thread::yield();
            b->SetComplete(-6);
        });
        go = true;
        ta.join();
        tb.join();
        // Either failure may come first, but both lead to the same single report, so the count is
        // all that needs checking.
        ASSERT_EQ(1u, c.command->Reports().size());
    }
}

TEST_F(QueueEventTest, EventDeletesItsCommandWhenItGoes)
{
    // Declared outside the block so that it outlives the command, which counts its own destruction
    // here.
    std::atomic<int> destroyed{0};
    {
        QueuedCommand c = MakeQueuedCommand(queue, CL_COMMAND_READ_BUFFER, 1, &destroyed);
        EXPECT_EQ(0, destroyed.load());
    }
    // Exactly 1 rules out a second delete as well as a missing one.
    EXPECT_EQ(1, destroyed.load());
}

// A query whose buffer is too small for the answer.
struct InfoCase
{
    cl_event_info name;
    size_t size;
};

TEST_F(QueueEventTest, InfoTable)
{
    QueuedCommand c = MakeQueuedCommand(queue, CL_COMMAND_COPY_BUFFER);
    c.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    // The event has already let go of its queue, yet the queue handle must still be reported
    // below, so it cannot be fetched through that link.
    ASSERT_FALSE(c.event->GetEventQueue());

    // One buffer for the different result types. It is at least 16 bytes, so passing sizeof(value)
    // is enough for each query, and each check reads the member that its query wrote.
    union
    {
        cl_command_queue queue;
        cl_context context;
        cl_uint u32;
        cl_int i32;
        char bytes[16];
    } value;
    size_t sizeRet = 0;

    ASSERT_EQ(CL_SUCCESS,
              c.event->GetInfo(CL_EVENT_COMMAND_QUEUE, sizeof(value), &value, &sizeRet));
    EXPECT_EQ(queue->GetQueueHandle(), value.queue);
    EXPECT_EQ(sizeof(cl_command_queue), sizeRet);
    ASSERT_EQ(CL_SUCCESS, c.event->GetInfo(CL_EVENT_COMMAND_TYPE, sizeof(value), &value, nullptr));
    EXPECT_EQ(static_cast<cl_uint>(CL_COMMAND_COPY_BUFFER), value.u32);
    ASSERT_EQ(CL_SUCCESS,
              c.event->GetInfo(CL_EVENT_REFERENCE_COUNT, sizeof(value), &value, nullptr));
    EXPECT_EQ(1u, value.u32);
    ASSERT_EQ(CL_SUCCESS,
              c.event->GetInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(value), &value, nullptr));
    EXPECT_EQ(CL_COMPLETE, value.i32);
    ASSERT_EQ(CL_SUCCESS, c.event->GetInfo(CL_EVENT_CONTEXT, sizeof(value), &value, nullptr));
    EXPECT_EQ(context->GetHandle(), value.context);

    // Only the size.
    sizeRet = 0;
    EXPECT_EQ(CL_SUCCESS, c.event->GetInfo(CL_EVENT_CONTEXT, 0, nullptr, &sizeRet));
    EXPECT_EQ(sizeof(cl_context), sizeRet);

    // A short buffer: nothing written, size out untouched.
    const InfoCase shortCases[] = {{CL_EVENT_COMMAND_QUEUE, 7},
                                   {CL_EVENT_COMMAND_TYPE, 3},
                                   {CL_EVENT_REFERENCE_COUNT, 3},
                                   {CL_EVENT_COMMAND_EXECUTION_STATUS, 3},
                                   {CL_EVENT_CONTEXT, 4}};
    // Each size is below that of its value: 7 and 4 for 8-byte handles, 3 for 4-byte numbers. The
    // handle sizes take a 64-bit build for granted, as 7 bytes would be enough for a 4-byte
    // handle.
    for (const InfoCase& s : shortCases)
    {
        // Known contents in the buffer and in the size, so that a write to either would show.
        std::memset(&value, 0x5A, sizeof(value));
        sizeRet = 1234;
        EXPECT_EQ(CL_INVALID_VALUE, c.event->GetInfo(s.name, s.size, &value, &sizeRet));
        EXPECT_EQ(1234u, sizeRet);
        EXPECT_EQ(0x5A, value.bytes[0]);
    }

    // An unknown name differs from a short buffer: the returned size becomes 0 instead of being
    // left alone. The name used is one past CL_EVENT_CONTEXT.
    sizeRet = 1234;
    EXPECT_EQ(CL_INVALID_VALUE, c.event->GetInfo(0x11D5, sizeof(value), &value, &sizeRet));
    EXPECT_EQ(0u, sizeRet);
}

TEST_F(QueueEventTest, FailedCommandReportsItsErrorAsStatus)
{
    QueuedCommand c = MakeQueuedCommand(queue);
    c.command->NotifyCmdStatusChanged(CL_COMPLETE, -5, 0);
    cl_int status = 0;
    ASSERT_EQ(CL_SUCCESS,
              c.event->GetInfo(CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr));
    EXPECT_EQ(-5, status);
    // The info query gives the error as the status, while this call still says CL_COMPLETE. It
    // tells how far the event got, not whether it succeeded.
    EXPECT_EQ(CL_COMPLETE, c.event->GetEventExecState());
}

TEST_F(QueueEventTest, EventWithoutCommandHasNoType)
{
    // Built directly and not through MakeQueuedCommand, so no command is attached that could
    // supply a type.
    SharedPtr<QueueEvent> event(new QueueEvent(SharedPtr<IEventQueue>(queue)));
    cl_command_type type = 0;
    EXPECT_EQ(CL_INVALID_VALUE,
              event->GetInfo(CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr));
}

// Tracing: the stub's pointers are set to recorders for the duration of a test.

struct TracingRecord
{
    std::vector<std::string> strings;
    int idsCreated = 0;
    int idsDestroyed = 0;
    int tasksBegun = 0;
    int tasksEnded = 0;
    std::vector<std::string> markers;
    // Name handles passed to the task-begin recorder, compared by address.
    std::vector<const void*> taskNames;
};

// The recorders are lambdas without captures, as plain function pointers require, so they reach
// the running test's record through this global. It is set between SetUp and TearDown only.
TracingRecord* g_tracing = nullptr;
// Handles are given out as raw pointers; holding each through unique_ptr keeps its address fixed
// while the vector grows.
std::vector<std::unique_ptr<__tvq_string_handle>> g_handles;
// A deque because push_back leaves existing elements in place. In a vector, growth could move
// short strings and leave the strA pointers dangling.
std::deque<std::string> g_handleTexts;

class TracingTest : public QueueEventTest
{
protected:
    void SetUp() override
    {
        g_tracing = &record;
        domain.flags = 1;
        prof.bUseTracingApi = true;
        prof.pDeviceDomain = &domain;
        prof.pMarkerHandle = &markerHandle;
        queue->profData = &prof;
        __tvq_string_handle_create_ptr__3_0 = [](const char* text) {
            g_tracing->strings.push_back(text);
            g_handles.push_back(std::make_unique<__tvq_string_handle>());
            g_handleTexts.push_back(text);
            // Points at the stored copy and not at the argument, so the handle stays readable
            // after the caller's text buffer is gone.
            g_handles.back()->strA = g_handleTexts.back().c_str();
            return g_handles.back().get();
        };
        __tvq_id_create = [](const __tvq_domain*, __tvq_id) { ++g_tracing->idsCreated; };
        __tvq_id_destroy = [](const __tvq_domain*, __tvq_id) { ++g_tracing->idsDestroyed; };
        __tvq_task_begin = [](const __tvq_domain*, __tvq_id, __tvq_id, __tvq_string_handle* name) {
            ++g_tracing->tasksBegun;
            g_tracing->taskNames.push_back(name);
        };
        __tvq_task_end = [](const __tvq_domain*) { ++g_tracing->tasksEnded; };
        __tvq_marker = [](const __tvq_domain*, __tvq_id, __tvq_string_handle* name, int scope) {
            EXPECT_EQ(1, scope);
            // A null handle is recorded as empty text instead of being read through.
            g_tracing->markers.push_back(name ? name->strA : "");
        };
    }
    void TearDown() override
    {
        // The test with null pointers relies on finding them like this. It also keeps later tests
        // from recording into an object that no longer exists.
        __tvq_string_handle_create_ptr__3_0 = nullptr;
        __tvq_id_create = nullptr;
        __tvq_id_destroy = nullptr;
        __tvq_task_begin = nullptr;
        __tvq_task_end = nullptr;
        __tvq_marker = nullptr;
        g_tracing = nullptr;
        g_handles.clear();
        g_handleTexts.clear();
    }

    TracingRecord record;
    __tvq_domain domain = {};
    __tvq_string_handle markerHandle = {};
    ocl_prof_data prof;
};

TEST_F(TracingTest, MarkersOnlyForEnabledStatusBits)
{
    struct Case
    {
        uint8_t flags;
        std::vector<std::string> markers;
    };
    // The ready text comes from the event becoming ready and the other two from the explicit
    // marker calls. The last row sets two bits and leaves RUNNING out, so two of the three
    // possible markers appear.
    const Case cases[] = {
        {0, {}},
        {PROF_MARKER_SUBMITTED, {"Ready To Execute - CL_COMMAND_READ_BUFFER"}},
        {PROF_MARKER_RUNNING, {"RUNNING - CL_COMMAND_READ_BUFFER"}},
        {PROF_MARKER_SUBMITTED | PROF_MARKER_COMPLETED,
         {"Ready To Execute - CL_COMMAND_READ_BUFFER", "COMPLETED - CL_COMMAND_READ_BUFFER"}},
    };
    for (const Case& c : cases)
    {
        record = TracingRecord();
        prof.cStatusMarkerFlags = c.flags;
        {
            QueuedCommand q = MakeQueuedCommand(queue);
            // A null dependency makes the event ready at once, which is what triggers the ready
            // marker.
            q.event->AddDependentOn(SharedPtr<OclEvent>());
            q.event->AddProfilerMarker("RUNNING", PROF_MARKER_RUNNING);
            q.event->AddProfilerMarker("COMPLETED", PROF_MARKER_COMPLETED);
        }
        // Compared after the block has ended, so that ids which live as long as the event have
        // been destroyed and the counts below can balance.
        EXPECT_EQ(c.markers, record.markers) << "flags " << int(c.flags);
        EXPECT_EQ(record.tasksBegun, record.tasksEnded);
        EXPECT_EQ(record.idsCreated, record.idsDestroyed);
    }
}

TEST_F(TracingTest, ReadyMarkerTaskIsNamedByTheMarkerHandle)
{
    prof.cStatusMarkerFlags = PROF_MARKER_SUBMITTED;
    QueuedCommand q = MakeQueuedCommand(queue);
    q.event->AddDependentOn(SharedPtr<OclEvent>());
    ASSERT_EQ(1u, record.taskNames.size());
    // Compares addresses: the task must carry the handle held in the profiling data, not one made
    // from the marker's text.
    EXPECT_EQ(&markerHandle, record.taskNames[0]);
}

TEST_F(TracingTest, MarkerTextIsCutAt64Bytes)
{
    prof.cStatusMarkerFlags = PROF_MARKER_RUNNING;
    QueuedCommand q = MakeQueuedCommand(queue);
    std::string longName(100, 'x');
    q.command->name = longName.c_str();
    q.event->AddProfilerMarker("RUNNING", PROF_MARKER_RUNNING);
    ASSERT_EQ(1u, record.markers.size());
    // The 64th byte is the terminator. The prefix "RUNNING - " takes 10 of the 63 characters,
    // which leaves room for 53 of the 100 letters.
    EXPECT_EQ(63u, record.markers[0].size());
    // With a start position of 0, rfind can match only at the very beginning, so this tests the
    // prefix.
    EXPECT_EQ(0u, record.markers[0].rfind("RUNNING - xxx", 0));
}

TEST_F(TracingTest, DisabledDomainEmitsNoTaskOrMarker)
{
    domain.flags = 0;
    // The status bits are on, so the domain flag of 0 is what has to suppress the output.
    prof.cStatusMarkerFlags = 0xF;
    QueuedCommand q = MakeQueuedCommand(queue);
    q.event->AddDependentOn(SharedPtr<OclEvent>());
    q.event->AddProfilerMarker("RUNNING", PROF_MARKER_RUNNING);
    EXPECT_EQ(0, record.tasksBegun);
    EXPECT_TRUE(record.markers.empty());
    EXPECT_EQ(0, record.idsCreated);
}

TEST_F(QueueEventTest, NullTracingPointersAreNeverCalled)
{
    // The stub's pointers are null here; markers and state changes must not
    // call through them.
    __tvq_domain domain = {};
    domain.flags = 1;
    ocl_prof_data prof;
    prof.bUseTracingApi = true;
    prof.cStatusMarkerFlags = 0xF;
    prof.pDeviceDomain = &domain;
    // Tracing, the status bits and the domain are all enabled, so nothing but a check of the
    // pointers themselves can prevent the calls.
    queue->profData = &prof;
    QueuedCommand q = MakeQueuedCommand(queue);
    q.event->AddDependentOn(SharedPtr<OclEvent>());
    q.event->AddProfilerMarker("RUNNING", PROF_MARKER_RUNNING);
    q.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    // A call through a null pointer would crash before this line; completing normally is the
    // expected result.
    EXPECT_TRUE(q.event->IsComplete());
}

} // namespace
} // namespace EventsTests
