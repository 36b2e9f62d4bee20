/*
 * Exercises EventsManager, which maps cl_event handles to event objects, through its registration,
 * reference counting, wait lists, waiting and teardown. The fixture's helpers create an event,
 * leave it with the manager and hand the test the raw handle, so later calls go through the same
 * lookup an API call would use. Commands are fakes that a test completes by reporting CL_COMPLETE,
 * which moves their event to EVT_COMPLETE and resolves whatever depends on it. Tests that block
 * use a second thread to complete the awaited event, with the fake queue's call count or a flag
 * fixing the order where it matters.
 */
#include "ClErrorCodes.h"
#include "EventsTestSupport.h"
#include "events_manager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace EventsTests
{
namespace
{

class EventsManagerTest : public ::testing::Test
{
protected:
    // The local pointer is gone on return, so the event lives on through the manager alone and the
    // handle stays usable until its count is released.
    cl_event NewUserEvent(const SharedPtr<Context>& in)
    {
        SharedPtr<UserEvent> event = manager.CreateEventClass<UserEvent>(in);
        EXPECT_TRUE(event);
        return event->GetHandle();
    }
    // Execution type 1 makes a device command and 0 a runtime command; the manager treats the two
    // differently when it waits and when it drops same-queue dependencies.
    QueuedCommand NewCommand(const SharedPtr<FakeQueue>& on, cl_event* handle,
                             int executionType = 1)
    {
        QueuedCommand c = MakeQueuedCommand(on, CL_COMMAND_READ_BUFFER, executionType);
        EXPECT_EQ(CL_SUCCESS, manager.RegisterQueueEvent(c.event, handle));
        return c;
    }
    SharedPtr<UserEvent> User(cl_event handle) { return manager.GetEventAs<UserEvent>(handle); }

    SharedPtr<Context> context = MakeContext();
    SharedPtr<Context> otherContext = MakeContext();
    // Id 11, in order, profiling on. The profiling test needs the last flag, and the same-queue
    // tests compare against this id.
    SharedPtr<FakeQueue> queue{new FakeQueue(context, 11, false, true)};
    EventsManager manager;
};

// The count goes 1, 2, 1, 0. The handle must still resolve after the first release and be unknown
// after the second, so a further release or retain reports a missing key.
TEST_F(EventsManagerTest, RetainAndReleaseCounts)
{
    cl_event event = NewUserEvent(context);
    EXPECT_EQ(CL_SUCCESS, manager.RetainEvent(event));
    EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(event));
    EXPECT_TRUE(manager.GetEvent(event));
    EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(event));
    EXPECT_FALSE(manager.GetEvent(event));
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, manager.ReleaseEvent(event));
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, manager.RetainEvent(event));
}

TEST_F(EventsManagerTest, ReleaseOfExhaustedCountIsAFailure)
{
    cl_event handle = NewUserEvent(context);
    SharedPtr<OclEvent> event = manager.GetEvent(handle);
    // Drops the only count behind the manager's back, from 1 to 0, so the handle is still in the
    // map. ReleaseEvent then finds the event but has no count to give up, which is CL_ERR_FAILURE
    // and not CL_ERR_KEY_NOT_FOUND.
    EXPECT_EQ(0, event->Release());
    event->TakeInvisibleNotification();
    EXPECT_EQ(CL_ERR_FAILURE, manager.ReleaseEvent(handle));
}

TEST_F(EventsManagerTest, UnknownHandles)
{
    // A real, readable address that was never registered. The manager has to decide by looking the
    // handle up, and the last check shows that nothing was written through it.
    int notAnEvent = 0;
    cl_event unknown = reinterpret_cast<cl_event>(&notAnEvent);
    cl_int value = 0;
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, manager.RetainEvent(unknown));
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, manager.RetainEvent(nullptr));
    // The same unknown handle gives different codes: retain and release answer with the internal
    // key error, while the info queries answer with the API's CL_INVALID_EVENT.
    EXPECT_EQ(CL_INVALID_EVENT, manager.GetEventInfo(unknown, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                     sizeof(value), &value, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT, manager.GetEventProfilingInfo(
                                    unknown, CL_PROFILING_COMMAND_QUEUED, 8, &value, nullptr));
    EXPECT_EQ(0, notAnEvent);
}

TEST_F(EventsManagerTest, ProfilingOfUserEventIsNotAvailable)
{
    cl_event user = NewUserEvent(context);
    cl_ulong time = 0;
    EXPECT_EQ(CL_PROFILING_INFO_NOT_AVAILABLE,
              manager.GetEventProfilingInfo(user, CL_PROFILING_COMMAND_QUEUED, sizeof(time), &time,
                                            nullptr));
    cl_event queued = nullptr;
    QueuedCommand c = NewCommand(queue, &queued);
    // The value is set by hand, so reading back 123 shows that the query reaches this very event;
    // the user event above is refused although its handle is valid.
    c.event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, 123);
    EXPECT_EQ(CL_SUCCESS, manager.GetEventProfilingInfo(queued, CL_PROFILING_COMMAND_QUEUED,
                                                        sizeof(time), &time, nullptr));
    EXPECT_EQ(123u, time);
}

TEST_F(EventsManagerTest, RegisteredEventsGetIncreasingIds)
{
    cl_event a = nullptr, b = nullptr;
    QueuedCommand ca = NewCommand(queue, &a);
    QueuedCommand cb = NewCommand(queue, &b);
    EXPECT_EQ(ca.event->GetHandle(), a);
    EXPECT_NE(0u, ca.event->GetId());
    EXPECT_LT(ca.event->GetId(), cb.event->GetId());
}

TEST_F(EventsManagerTest, ClosedMapRegistersNothingAndHandsOutNoHandle)
{
    manager.DisableAdding();
    QueuedCommand c = MakeQueuedCommand(queue);
    // Starts as a non-null value so that the null check below proves the failed registration
    // overwrote it.
    cl_event handle = reinterpret_cast<cl_event>(1);
    EXPECT_EQ(CL_ERR_FAILURE, manager.RegisterQueueEvent(c.event, &handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(manager.CreateEventClass<UserEvent>(context));
}

/// A user event that reports its destruction and the keep-storage mark it
/// saw then.
class TrackedUserEvent : public UserEvent
{
public:
    using UserEvent::UserEvent;
    // Reads the mark while the base parts still exist, and stores it in a static because the
    // object cannot be asked afterwards.
    ~TrackedUserEvent() override
    {
        ++destroyed;
        keptStorage = IsKeepMemory();
    }
    static inline int destroyed = 0;
    static inline bool keptStorage = false;
};

TEST_F(EventsManagerTest, TeardownDestroysEventsButKeepsTheirHandleRecords)
{
    // The statics outlive every object, so the count has to start from zero here. The second half
    // does not reset it and therefore expects 2.
    TrackedUserEvent::destroyed = 0;
    SharedPtr<TrackedUserEvent> kept = manager.CreateEventClass<TrackedUserEvent>(context);
    ASSERT_TRUE(kept);
    // Both raw pointers are taken while the event is alive; after the teardown they are the only
    // way to look at its storage and its handle record.
    TrackedUserEvent* storage = kept.GetPtr();
    cl_event handle = kept->GetHandle();
    auto* record = reinterpret_cast<const _cl_event_int*>(handle);
    using EventObject = OCLObject<_cl_event_int, _cl_context_int>;
    // The record stores a pointer to the OCLObject base, so the derived pointer is cast to that
    // base before comparing; with a different base offset the raw addresses need not be equal.
    EXPECT_EQ(static_cast<EventObject*>(storage), record->object);
    EXPECT_EQ(context->GetHandleRecord(), kept->GetParentHandle());
    // Gives up the test's own reference. Otherwise the event would survive ReleaseAllEvents and
    // the destructor count would stay 0.
    kept.Reset();

    // The terminate mark comes first, so the events destroyed by the next call see it and keep
    // their storage. The destructor runs, but the memory stays allocated, which is why this test
    // frees it itself.
    manager.SetTerminate();
    manager.ReleaseAllEvents(true);
    EXPECT_EQ(1, TrackedUserEvent::destroyed);
    EXPECT_TRUE(TrackedUserEvent::keptStorage);
    // Freed storage here is what AddressSanitizer would report.
    EXPECT_EQ(static_cast<EventObject*>(storage), record->object);
    ::operator delete(static_cast<void*>(storage));

    // Without teardown an unregistered event goes with its storage.
    EventsManager running;
    // This manager was never told to terminate, so releasing the last references runs the
    // destructor with the keep mark unset.
    SharedPtr<TrackedUserEvent> plain = running.CreateEventClass<TrackedUserEvent>(context);
    ASSERT_TRUE(plain);
    ASSERT_EQ(CL_SUCCESS, running.ReleaseEvent(plain->GetHandle()));
    plain.Reset();
    EXPECT_EQ(2, TrackedUserEvent::destroyed);
    EXPECT_FALSE(TrackedUserEvent::keptStorage);
}

// The count and the null pointer are set separately, so a case can make them contradict each
// other.
struct WaitListCase
{
    const char* what;
    cl_uint count;
    bool nullList;
    cl_int expected;
};

TEST_F(EventsManagerTest, RegisterEventsChecksTheWaitList)
{
    cl_event user = NewUserEvent(context);
    int garbage = 0;
    // Only the first entry is registered. A count of 1 therefore passes a valid list, and a count
    // of 2 brings in the unknown handle.
    cl_event list[2] = {user, reinterpret_cast<cl_event>(&garbage)};
    const WaitListCase cases[] = {
        {"count without list", 2, true, CL_INVALID_EVENT_WAIT_LIST},
        {"list without count", 0, false, CL_INVALID_EVENT_WAIT_LIST},
        {"empty", 0, true, CL_SUCCESS},
        {"unknown entry", 2, false, CL_INVALID_EVENT_WAIT_LIST},
    };
    for (const WaitListCase& c : cases)
    {
        // A fresh event for each case, so that no state carries over. It stays in EVT_CREATED
        // after a refusal, and also after the empty list, which succeeds without moving it.
        SharedPtr<CountingEvent> event(new CountingEvent(context));
        EXPECT_EQ(c.expected, manager.RegisterEvents(SharedPtr<OclEvent>(event), c.count,
                                                     c.nullList ? nullptr : list))
            << c.what;
        EXPECT_EQ(EVT_CREATED, event->GetEventState()) << c.what;
    }
    // The list is valid here and the event is the null one, yet the answer is the wait-list error.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, manager.RegisterEvents(SharedPtr<OclEvent>(), 1, list));

    // The list's user event belongs to the other context. The refusal must come before the event
    // is changed, hence the state check.
    SharedPtr<CountingEvent> foreign(new CountingEvent(otherContext));
    EXPECT_EQ(CL_INVALID_CONTEXT, manager.RegisterEvents(SharedPtr<OclEvent>(foreign), 1, list));
    EXPECT_EQ(EVT_CREATED, foreign->GetEventState());

    EXPECT_FALSE(manager.IsValidEventList(2, nullptr));
    EXPECT_FALSE(manager.IsValidEventList(0, list));
    EXPECT_TRUE(manager.IsValidEventList(0, nullptr));
    EXPECT_FALSE(manager.IsValidEventList(2, list));
    std::vector<SharedPtr<OclEvent>> found;
    // With the last argument true, unknown handles are skipped and not refused: two entries in,
    // one event found. The strict check just above rejects the same list.
    EXPECT_TRUE(manager.GetEventsFromList(2, list, &found, true));
    EXPECT_EQ(1u, found.size());
    // Duplicates are allowed and not merged, so the same event is returned twice.
    cl_event twice[2] = {user, user};
    found.clear();
    EXPECT_TRUE(manager.IsValidEventList(2, twice, &found));
    EXPECT_EQ(2u, found.size());
    User(user)->SetComplete(CL_COMPLETE);
}

TEST_F(EventsManagerTest, DropSameQueueTurnsOwnQueueEventsIntoResolvedEntries)
{
    // A device command already handed to the device orders a device command
    // of its queue behind it by itself: the entry is resolved at once.
    cl_event previous = nullptr;
    QueuedCommand before = NewCommand(queue, &previous);
    before.event->SetEventState(EVT_DISPATCHED);
    QueuedCommand next = MakeQueuedCommand(queue);
    ASSERT_EQ(CL_SUCCESS, manager.RegisterEvents(SharedPtr<OclEvent>(next.event), 1, &previous,
                                                 true, queue->GetQueueId()));
    // Passed through EVT_WAITING to EVT_READY without waiting for `before`.
    EXPECT_EQ(EVT_READY, next.event->GetEventState());

    QueuedCommand kept = MakeQueuedCommand(queue);
    // Id 12 does not match the queue's 11, so the same entry now counts as a real dependency, and
    // the event waits until `before` completes.
    ASSERT_EQ(CL_SUCCESS, manager.RegisterEvents(SharedPtr<OclEvent>(kept.event), 1, &previous,
                                                 true, queue->GetQueueId() + 1));
    EXPECT_EQ(EVT_WAITING, kept.event->GetEventState());
    before.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    EXPECT_EQ(EVT_READY, kept.event->GetEventState());
}

TEST_F(EventsManagerTest, DropSameQueueKeepsWhatTheOrderDoesNotCarry)
{
    // A same-queue entry stays a dependency while its wait list may still
    // fail, and wherever a runtime command is on either side (the queue waits
    // for those anyway): its failure then fails the dependent, which the
    // queue's order alone would have started.
    struct Case
    {
        const char* what;
        int beforeType;
        OclEventState beforeState;
        int nextType;
    };
    // Each row breaks one condition for dropping the entry: the earlier command is not dispatched
    // yet, the earlier one is a runtime command, or the later one is.
    const Case cases[] = {
        {"device command still waiting for its wait list", 1, EVT_WAITING, 1},
        {"runtime command on the device's side", 0, EVT_DISPATCHED, 1},
        {"runtime command behind a dispatched device command", 1, EVT_DISPATCHED, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cl_event previous = nullptr;
        QueuedCommand before = NewCommand(queue, &previous, c.beforeType);
        before.event->SetEventState(c.beforeState);
        QueuedCommand next = MakeQueuedCommand(queue, CL_COMMAND_READ_BUFFER, c.nextType);
        ASSERT_EQ(CL_SUCCESS, manager.RegisterEvents(SharedPtr<OclEvent>(next.event), 1,
                                                     &previous, true, queue->GetQueueId()));
        EXPECT_EQ(EVT_WAITING, next.event->GetEventState());
        // Completing with -5 shows the dependency was kept: the dependent completes without having
        // run, and its code is the wait-list error, not the -5 itself.
        before.command->NotifyCmdStatusChanged(CL_COMPLETE, -5, 0);
        EXPECT_EQ(EVT_COMPLETE, next.event->GetEventState());
        EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, next.event->GetReturnCode());
        EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(previous));
    }

    // An entry that failed before the dependent came fails it at once.
    cl_event failed = nullptr;
    // Completed with an error before the dependent is registered, so no later notification can
    // deliver the failure. RegisterEvents itself still succeeds; the error appears only in the
    // dependent's return code.
    QueuedCommand before = NewCommand(queue, &failed);
    before.command->NotifyCmdStatusChanged(CL_COMPLETE, -5, 0);
    QueuedCommand next = MakeQueuedCommand(queue);
    ASSERT_EQ(CL_SUCCESS, manager.RegisterEvents(SharedPtr<OclEvent>(next.event), 1, &failed,
                                                 true, queue->GetQueueId()));
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, next.event->GetReturnCode());
    EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(failed));
}

// Neither user event is set while these calls run, so each one must be refused before any waiting
// starts, or the test would hang.
TEST_F(EventsManagerTest, WaitListErrors)
{
    cl_event mine = NewUserEvent(context);
    cl_event theirs = NewUserEvent(otherContext);
    int garbage = 0;
    cl_event mixed[2] = {mine, theirs};
    cl_event unknown[1] = {reinterpret_cast<cl_event>(&garbage)};
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, manager.WaitForEvents(0, mixed));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, manager.WaitForEvents(1, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, manager.WaitForEvents(1, unknown));
    EXPECT_EQ(CL_INVALID_CONTEXT, manager.WaitForEvents(2, mixed));
    User(mine)->SetComplete(CL_COMPLETE);
    User(theirs)->SetComplete(CL_COMPLETE);
}

TEST_F(EventsManagerTest, WaitHelpsQueueEventsAndWaitsOnUserEvents)
{
    cl_event user = NewUserEvent(context);
    cl_event kernel = nullptr;
    QueuedCommand command = NewCommand(queue, &kernel);
    SharedPtr<UserEvent> userEvent = User(user);
    std::atomic<bool> helped{false};
    // Stands in for a queue that finishes the work itself. The flag is raised only after the
    // command is complete, and the setter thread waits for it.
    queue->onWaitForCompletion = [&](const SharedPtr<QueueEvent>& event) {
        EXPECT_EQ(command.event.GetPtr(), event.GetPtr());
        command.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
        helped = true;
        return CL_SUCCESS;
    };
    std::thread setter([&] {
        while (!helped.load())
            std::this_thread::yield();
        userEvent->SetComplete(CL_COMPLETE);
    });
    // The user event comes first but is set only after the queue has helped, so a wait that
    // blocked in list order would never return. The kernel event is listed twice, yet the queue
    // must be asked once.
    cl_event list[3] = {user, kernel, kernel};
    EXPECT_EQ(CL_SUCCESS, manager.WaitForEvents(3, list));
    setter.join();
    EXPECT_EQ(1, queue->waitForCompletionCalls.load());
    EXPECT_TRUE(userEvent->IsComplete());
}

TEST_F(EventsManagerTest, QueueThatCannotHelpFallsBackToWaiting)
{
    cl_event marker = nullptr;
    QueuedCommand command = NewCommand(queue, &marker, 0);
    // The marker flag makes the difference: this is execution type 0 like the runtime command in
    // the next test, but the queue is asked about it.
    command.command->marker = true;
    queue->onWaitForCompletion = [](const SharedPtr<QueueEvent>&) { return CL_INVALID_OPERATION; };
    // Holds the completion back until the queue has been asked and has refused to help, so
    // WaitForEvents can only succeed by falling back to a plain wait.
    std::thread completer([&] {
        while (queue->waitForCompletionCalls.load() == 0)
            std::this_thread::yield();
        command.command->NotifyCmdStatusChanged(CL_COMPLETE, CL_SUCCESS, 0);
    });
    EXPECT_EQ(CL_SUCCESS, manager.WaitForEvents(1, &marker));
    completer.join();
}

TEST_F(EventsManagerTest, RuntimeCommandsAreWaitedOnNotHelped)
{
    cl_event runtime = nullptr;
    QueuedCommand command = NewCommand(queue, &runtime, 0);
    // May complete before or during the wait; both orders must give the same result. The command's
    // own -8 is reported as the wait-list error.
    std::thread completer([&] { command.command->NotifyCmdStatusChanged(CL_COMPLETE, -8, 0); });
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, manager.WaitForEvents(1, &runtime));
    completer.join();
    EXPECT_EQ(0, queue->waitForCompletionCalls.load());
}

TEST_F(EventsManagerTest, FailedEventIsReportedAfterAllComplete)
{
    cl_event failed = NewUserEvent(context);
    cl_event later = NewUserEvent(context);
    User(failed)->SetComplete(-5);
    SharedPtr<UserEvent> laterEvent = User(later);
    std::thread setter([&] { laterEvent->SetComplete(CL_COMPLETE); });
    cl_event list[2] = {failed, later};
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, manager.WaitForEvents(2, list));
    // Checked before the join, so that a wait returning at the first failed event, with the later
    // one still unset, can be caught.
    EXPECT_TRUE(laterEvent->IsComplete());
    setter.join();
}

TEST_F(EventsManagerTest, SkipUnregisteredWithOnlyReleasedHandlesReturnsAtOnce)
{
    cl_event a = NewUserEvent(context);
    cl_event b = NewUserEvent(context);
    ASSERT_EQ(CL_SUCCESS, manager.ReleaseEvent(a));
    ASSERT_EQ(CL_SUCCESS, manager.ReleaseEvent(b));
    cl_event list[2] = {a, b};
    // With the third argument true, released handles are ignored; none remain, so there is nothing
    // to wait for. With false the same list is invalid.
    EXPECT_EQ(CL_SUCCESS, manager.WaitForEvents(2, list, true));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, manager.WaitForEvents(2, list, false));
}

TEST_F(EventsManagerTest, LongWaitListsWork)
{
    std::vector<cl_event> list;
    for (int i = 0; i < 20; ++i)
    {
        list.push_back(NewUserEvent(context));
        // Only index 13 of 20 fails, neither first nor last, so the whole list has to be examined
        // for the error to surface.
        User(list.back())->SetComplete(i == 13 ? -1 : CL_COMPLETE);
    }
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              manager.WaitForEvents(static_cast<cl_uint>(list.size()), list.data()));
}

// A release that completes an unset user event runs that completion, and the
// callbacks it calls, after the map is unlocked.
struct ReentrantCall
{
    EventsManager* manager;
    cl_event other;
    // The three results start at 1, which none of the expected codes equals, so a callback that
    // never ran makes the checks fail.
    cl_int infoResult = 1;
    cl_int releaseResult = 1;
    cl_int status = 1;
};

void CL_CALLBACK CallBackIntoTheManager(cl_event event, cl_int status, void* userData)
{
    auto* call = static_cast<ReentrantCall*>(userData);
    call->status = status;
    cl_int value = 0;
    call->infoResult = call->manager->GetEventInfo(call->other, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                   sizeof(value), &value, nullptr);
    call->releaseResult = call->manager->ReleaseEvent(call->other);
}

TEST_F(EventsManagerTest, CallbackOfReleasedUserEventMayCallTheManager)
{
    cl_event released = NewUserEvent(context);
    cl_event other = NewUserEvent(context);
    ReentrantCall call{&manager, other};
    // `call` is a local that the callback writes to, and its fields are read right after
    // ReleaseEvent returns. The test thus relies on the callback running inside that release, with
    // CL_DEVICE_NOT_AVAILABLE as the status of the event that was never set.
    ASSERT_EQ(CL_SUCCESS,
              manager.SetEventCallBack(released, CL_COMPLETE, CallBackIntoTheManager, &call));
    EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(released));
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, call.status);
    EXPECT_EQ(CL_SUCCESS, call.infoResult);
    EXPECT_EQ(CL_SUCCESS, call.releaseResult);
    EXPECT_FALSE(manager.GetEvent(other));
}

TEST_F(EventsManagerTest, ReleaseRacingInfoQueries)
{
    for (int round = 0; round < 100; ++round)
    {
        cl_event handle = NewUserEvent(context);
        // Raises the count to 2, so the reader may meet the event with two counts, with one, or
        // already gone. The hundred rounds vary where the releases fall.
        manager.RetainEvent(handle);
        std::atomic<bool> go{false};
        std::thread reader([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 20; ++i)
            {
                cl_int status = 0;
                cl_int result = manager.GetEventInfo(handle, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                                     sizeof(status), &status, nullptr);
                // Either answer is right, depending on who wins. What may not happen is another
                // code or a touch of a destroyed event.
                ASSERT_TRUE(result == CL_SUCCESS || result == CL_INVALID_EVENT);
            }
        });
        go = true;
        EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(handle));
        EXPECT_EQ(CL_SUCCESS, manager.ReleaseEvent(handle));
        reader.join();
        ASSERT_FALSE(manager.GetEvent(handle));
    }
}

TEST_F(EventsManagerTest, ReleaseAllEventsCompletesUnsetUserEvents)
{
    cl_event user = NewUserEvent(context);
    // Keeps the user event alive past the teardown, so its return code can still be read once the
    // manager has let go of it.
    SharedPtr<UserEvent> event = User(user);
    cl_event queued = nullptr;
    QueuedCommand command = NewCommand(queue, &queued);
    std::vector<SharedPtr<UserEvent>> users;
    manager.GetUserEvents(users);
    // The queue event is registered too, so a size of 1 shows that only user events are collected.
    ASSERT_EQ(1u, users.size());
    EXPECT_EQ(event.GetPtr(), users[0].GetPtr());

    manager.ReleaseAllEvents(true);
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, event->GetReturnCode());
    EXPECT_TRUE(event->IsTerminating());
    EXPECT_FALSE(manager.GetEvent(user));
    EXPECT_FALSE(manager.GetEvent(queued));
}

} // namespace
} // namespace EventsTests
