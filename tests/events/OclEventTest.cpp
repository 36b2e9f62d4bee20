/*
 * Drives events through their states directly and checks who is told, with what status and how
 * often. An event that depends on another is called back when that one completes, so success or
 * failure travels from event to event through the same path that observers use. The tests go from
 * single-threaded state changes, through observers and dependencies, to waits and races between
 * threads. Many expectations are a count of exactly one, which catches both a lost and a doubled
 * notification. The race tests repeat short rounds because a single round can easily miss the
 * interleaving of interest.
 */
#include "EventsTestSupport.h"
#include "OSEventPool.h"
#include "user_event.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace EventsTests
{
namespace
{

// With the default empty context the event has no pool to take an OS event from, so a Wait on it
// has to poll. Tests that look at the pool or need a sleeping Wait pass a context.
SharedPtr<CountingEvent> NewEvent(const SharedPtr<Context>& context = SharedPtr<Context>())
{
    return SharedPtr<CountingEvent>(new CountingEvent(context));
}

SharedPtr<UserEvent> NewUserEvent(const SharedPtr<Context>& context = SharedPtr<Context>())
{
    return SharedPtr<UserEvent>(new UserEvent(context));
}

TEST(OclEventState, StatusOfEveryState)
{
    // Indexed by the numeric state, so the order must follow the enumerators, starting from
    // EVT_CREATED as 0. Index 0 gives CL_QUEUED, 1 to 3 CL_SUBMITTED, 4 and 5 CL_RUNNING, and 6
    // CL_COMPLETE. A state added to the enumeration needs an entry here, or the loop reads past
    // the array.
    const cl_int expected[] = {CL_QUEUED,  CL_SUBMITTED, CL_SUBMITTED, CL_SUBMITTED,
                               CL_RUNNING, CL_RUNNING,   CL_COMPLETE};
    for (int state = EVT_CREATED; state <= EVT_COMPLETE; ++state)
    {
        // A fresh event for each state, so each one is reached in a single step from EVT_CREATED.
        SharedPtr<CountingEvent> event = NewEvent();
        event->SetEventState(static_cast<OclEventState>(state));
        EXPECT_EQ(expected[state], event->GetEventExecState()) << "state " << state;
    }
}

TEST(OclEventState, CompleteIsFinalAndNotifiesOnce)
{
    SharedPtr<CountingEvent> event = NewEvent();
    // SetEventState returns the state held before the call, hence EVT_CREATED first. The next two
    // calls find the event complete and return EVT_COMPLETE; the move back to EVT_RUNNING is
    // dropped.
    EXPECT_EQ(EVT_CREATED, event->SetEventState(EVT_COMPLETE));
    EXPECT_EQ(EVT_COMPLETE, event->SetEventState(EVT_COMPLETE));
    EXPECT_EQ(EVT_COMPLETE, event->SetEventState(EVT_RUNNING));
    EXPECT_EQ(1, event->completed.load());
    EXPECT_EQ(EVT_COMPLETE, event->GetEventState());
}

TEST(OclEventState, CompletingFromTwoThreadsNotifiesOnce)
{
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<CountingEvent> event = NewEvent();
        // Holds both threads until they can be let go together. Without it the first could finish
        // before the second was even created, and nothing would overlap.
        std::atomic<bool> go{false};
        auto complete = [&] {
            while (!go.load())
                std::this_thread::yield();
            event->SetEventState(EVT_COMPLETE);
        };
        std::thread a(complete), b(complete);
        go = true;
        a.join();
        b.join();
        ASSERT_EQ(1, event->completed.load());
    }
}

struct ObserverCase
{
    cl_int failure; // 0: the event succeeded
    cl_int expectedStage;
    // The stage asked for if the event succeeded, but the error code if it failed, whatever the
    // stage.
    cl_int reported;
};

TEST(OclEventObservers, CompleteEventCallsNewObserverAtOnceOnCallingThread)
{
    const ObserverCase cases[] = {
        {0, CL_COMPLETE, CL_COMPLETE},   {0, CL_RUNNING, CL_RUNNING},
        {0, CL_SUBMITTED, CL_SUBMITTED}, {-5, CL_COMPLETE, -5},
        {-5, CL_RUNNING, -5},            {-5, CL_SUBMITTED, -5},
    };
    for (const ObserverCase& c : cases)
    {
        SharedPtr<UserEvent> event = NewUserEvent();
        event->SetComplete(c.failure);
        SharedPtr<RecordingObserver> observer(new RecordingObserver(c.expectedStage));
        // Statuses is read straight after this call with no join or wait, so the notification has
        // to run synchronously inside AddObserver.
        event->AddObserver(SharedPtr<IEventObserver>(observer));
        // Comparing the whole vector checks the count as well as the value: a second call would
        // make it two entries long.
        EXPECT_EQ(std::vector<cl_int>{c.reported}, observer->Statuses())
            << "failure " << c.failure << " stage " << c.expectedStage;
    }
}

TEST(OclEventObservers, RunningObserverWaitsInDispatchedStateUntilRunning)
{
    SharedPtr<CountingEvent> event = NewEvent();
    // This state still counts as CL_SUBMITTED, so neither observer below is due when it is added.
    event->SetEventState(EVT_DISPATCHED);
    SharedPtr<RecordingObserver> running(new RecordingObserver(CL_RUNNING));
    SharedPtr<RecordingObserver> complete(new RecordingObserver(CL_COMPLETE));
    event->AddObserver(SharedPtr<IEventObserver>(running));
    event->AddObserver(SharedPtr<IEventObserver>(complete));
    EXPECT_TRUE(running->Statuses().empty());

    event->SetEventState(EVT_RUNNING);
    // EVT_ENDING also maps to CL_RUNNING, so this second step within the same stage must not call
    // the running observer again.
    event->SetEventState(EVT_ENDING);
    EXPECT_EQ(std::vector<cl_int>{CL_RUNNING}, running->Statuses());
    EXPECT_TRUE(complete->Statuses().empty());

    event->SetEventState(EVT_COMPLETE);
    // The running observer was used up by its one call; completion must not add a second entry to
    // its list.
    EXPECT_EQ(std::vector<cl_int>{CL_RUNNING}, running->Statuses());
    EXPECT_EQ(std::vector<cl_int>{CL_COMPLETE}, complete->Statuses());
}

TEST(OclEventObservers, FailureReachesEveryStageOnceWithTheError)
{
    SharedPtr<UserEvent> dependency = NewUserEvent();
    // The dependency is not registered on the event. It only serves as the sender in the two
    // direct calls below.
    dependency->SetComplete(-5);
    SharedPtr<CountingEvent> event = NewEvent();
    std::vector<SharedPtr<RecordingObserver>> observers;
    for (cl_int stage : {CL_COMPLETE, CL_RUNNING, CL_SUBMITTED})
    {
        observers.emplace_back(new RecordingObserver(stage));
        event->AddObserver(SharedPtr<IEventObserver>(observers.back()));
    }

    // The first failure takes the event from EVT_CREATED straight to EVT_COMPLETE with -5. The
    // second finds it complete, so -7 must reach neither the return code nor the observers.
    event->ObservedEventStateChanged(SharedPtr<OclEvent>(dependency), -5);
    event->ObservedEventStateChanged(SharedPtr<OclEvent>(dependency), -7);

    EXPECT_EQ(EVT_COMPLETE, event->GetEventState());
    EXPECT_EQ(-5, event->GetReturnCode());
    EXPECT_EQ(1, event->completed.load());
    for (auto& observer : observers)
        EXPECT_EQ(std::vector<cl_int>{-5}, observer->Statuses());
}

TEST(OclEventDependencies, NullEntriesMakeTheEventReady)
{
    SharedPtr<CountingEvent> event = NewEvent();
    SharedPtr<OclEvent> none[3];
    // A null entry counts as a dependency already met. Three of them still give one submission and
    // one done-with-dependencies call, not three.
    event->AddDependentOnMulti(3, none);
    EXPECT_EQ(EVT_READY, event->GetEventState());
    EXPECT_EQ(1, event->submitted.load());
    EXPECT_EQ(1, event->doneWithDependencies.load());
    EXPECT_EQ(0, event->GetPendingDependencies());
}

TEST(OclEventDependencies, CompleteEntryAndNullEntryResolveOnce)
{
    SharedPtr<UserEvent> done = NewUserEvent();
    done->SetComplete(CL_COMPLETE);
    SharedPtr<CountingEvent> event = NewEvent();
    SharedPtr<OclEvent> list[2] = {SharedPtr<OclEvent>(done), SharedPtr<OclEvent>()};
    // Both entries resolve while the call is still going through the list, so readiness must be
    // settled once for the whole list and not once per entry.
    event->AddDependentOnMulti(2, list);
    EXPECT_EQ(1, event->doneWithDependencies.load());
    EXPECT_EQ(EVT_READY, event->GetEventState());
}

TEST(OclEventDependencies, ReadyOnlyAfterTheLastDependencyCompletes)
{
    SharedPtr<UserEvent> first = NewUserEvent();
    SharedPtr<UserEvent> second = NewUserEvent();
    SharedPtr<CountingEvent> event = NewEvent();
    SharedPtr<OclEvent> list[2] = {SharedPtr<OclEvent>(first), SharedPtr<OclEvent>(second)};
    event->AddDependentOnMulti(2, list);
    EXPECT_EQ(EVT_WAITING, event->GetEventState());
    // One of two dependencies is gone after this, so the event still waits; only the second
    // completion brings the pending count to zero.
    first->SetComplete(CL_COMPLETE);
    EXPECT_EQ(EVT_WAITING, event->GetEventState());
    second->SetComplete(CL_COMPLETE);
    EXPECT_EQ(EVT_READY, event->GetEventState());
    EXPECT_EQ(1, event->doneWithDependencies.load());
}

TEST(OclEventDependencies, CompleteEventIgnoresNewDependencies)
{
    SharedPtr<CountingEvent> event = NewEvent();
    event->SetEventState(EVT_COMPLETE);
    SharedPtr<UserEvent> pending = NewUserEvent();
    // The event is final, so the new dependency adds no pending count, and the -3 that it ends
    // with later must leave the return code at 0.
    event->AddDependentOn(SharedPtr<OclEvent>(pending));
    EXPECT_EQ(EVT_COMPLETE, event->GetEventState());
    EXPECT_EQ(0, event->GetPendingDependencies());
    EXPECT_EQ(0, event->doneWithDependencies.load());
    pending->SetComplete(-3);
    EXPECT_EQ(0, event->GetReturnCode());
}

TEST(OclEventDependencies, FailureRunsAlongAChain)
{
    SharedPtr<UserEvent> root = NewUserEvent();
    SharedPtr<CountingEvent> middle = NewEvent();
    SharedPtr<CountingEvent> last = NewEvent();
    middle->AddDependentOn(SharedPtr<OclEvent>(root));
    last->AddDependentOn(SharedPtr<OclEvent>(middle));
    // The middle event completes with -9 because of the root, and that completion in turn fails
    // the last one. The code is handed on unchanged.
    root->SetComplete(-9);
    EXPECT_EQ(-9, middle->GetReturnCode());
    EXPECT_EQ(-9, last->GetReturnCode());
    EXPECT_TRUE(last->IsComplete());
    // A failed dependency completes the event without the done-with-dependencies call, which
    // belongs to the successful path.
    EXPECT_EQ(0, last->doneWithDependencies.load());
}

TEST(OclEventDependencies, FailureRunsAlongAChainOfAnyLengthWithoutRecursion)
{
    // Deep enough to overflow any thread's stack if each link completed the
    // next one from inside its own completion.
    constexpr int kLinks = 200000;
    SharedPtr<UserEvent> root = NewUserEvent();
    std::vector<SharedPtr<CountingEvent>> chain;
    chain.reserve(kLinks);
    // Held as the base type so that the first link can follow a UserEvent and the later ones a
    // CountingEvent.
    SharedPtr<OclEvent> previous(root);
    for (int i = 0; i < kLinks; ++i)
    {
        chain.push_back(NewEvent());
        chain.back()->AddDependentOn(previous);
        previous = chain.back();
    }
    // The checks follow with no wait, so all links have to be finished on this thread by the time
    // the call returns.
    root->SetComplete(-9);
    EXPECT_EQ(-9, chain.back()->GetReturnCode());
    EXPECT_TRUE(chain.back()->IsMarkedComplete());
}

/// Waits, from inside its notification, for another event.
class WaitingObserver : public IEventObserver
{
public:
    explicit WaitingObserver(SharedPtr<OclEvent> waitFor) : m_waitFor(std::move(waitFor)) {}
    const char* GetTypeName() const override { return "WaitingObserver"; }
    // Blocks inside the sender's completion. The flag is set only after Wait has come back, so it
    // proves that the wait ended.
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>&, cl_int) override
    {
        m_waitFor->Wait();
        returned = true;
        return CL_SUCCESS;
    }
    cl_int GetExpectedExecState() const override { return CL_COMPLETE; }
    // A plain bool is enough here: the notification runs on the thread that calls SetComplete,
    // which is also the one that reads the flag.
    bool returned = false;

private:
    SharedPtr<OclEvent> m_waitFor;
};

TEST(OclEventDependencies, WaitInsideACompletionRunsTheCompletionsItQueued)
{
    // The dependant completes inside the root's completion, so its own
    // completion waits on this thread until the root's returns. An observer of
    // the root that waits for the dependant must not sleep on it.
    SharedPtr<UserEvent> root = NewUserEvent(MakeContext());
    SharedPtr<CountingEvent> dependant = NewEvent(MakeContext());
    dependant->AddDependentOn(SharedPtr<OclEvent>(root));
    SharedPtr<WaitingObserver> observer(new WaitingObserver(SharedPtr<OclEvent>(dependant)));
    root->AddObserver(SharedPtr<IEventObserver>(observer));
    // If the nested Wait slept, this call would hang rather than fail an expectation, since the
    // thread asleep would be the only one able to finish the dependant.
    root->SetComplete(-4);
    EXPECT_TRUE(observer->returned);
    EXPECT_EQ(-4, dependant->GetReturnCode());
    EXPECT_EQ(1, dependant->completed.load());
}

TEST(OclEventDependencies, FloatingDependenceHoldsTheEventBack)
{
    SharedPtr<CountingEvent> event = NewEvent();
    // Adds a pending count with no event behind it. The null entry below resolves at once, but
    // this count remains and keeps the event in EVT_WAITING until it is removed.
    event->AddFloatingDependence();
    SharedPtr<OclEvent> none[1];
    event->AddDependentOnMulti(1, none);
    EXPECT_EQ(EVT_WAITING, event->GetEventState());
    event->RemoveFloatingDependence();
    EXPECT_EQ(EVT_READY, event->GetEventState());
    EXPECT_EQ(1, event->doneWithDependencies.load());
}

TEST(OclEventWait, WaitAfterCompletionNeverTouchesThePool)
{
    SharedPtr<Context> context = MakeContext();
    for (int i = 0; i < 10000; ++i)
    {
        SharedPtr<CountingEvent> event = NewEvent(context);
        event->SetEventState(EVT_COMPLETE);
        event->Wait();
        ASSERT_TRUE(event->IsMarkedComplete());
    }
    // One OS event borrowed in any of the 10000 rounds and then handed back would leave this count
    // above zero.
    EXPECT_EQ(0u, OSEventPool::PooledCount(*context));
}

TEST(OclEventWait, TwoWaitersOnALaterCompletionBothReturn)
{
    SharedPtr<Context> context = MakeContext();
    SharedPtr<CountingEvent> event = NewEvent(context);
    std::atomic<int> returned{0};
    std::thread a([&] {
        event->Wait();
        ++returned;
    });
    std::thread b([&] {
        event->Wait();
        ++returned;
    });
    // May run before, between or after the two Wait calls. There is no start gate because both
    // waiters must return in each of these orders.
    event->SetEventState(EVT_COMPLETE);
    a.join();
    b.join();
    EXPECT_EQ(2, returned.load());
    // Drops the last reference before the count, so that anything the event still holds can go
    // back to the pool.
    event.Reset();
    // An upper bound, because a waiter that arrives after completion needs no OS event.
    EXPECT_LE(OSEventPool::PooledCount(*context), 2u);
}

TEST(OclEventWait, WithoutContextWaitPollsUntilComplete)
{
    SharedPtr<CountingEvent> event = NewEvent();
    std::thread waiter([&] { event->Wait(); });
    event->SetEventState(EVT_COMPLETE);
    waiter.join();
    // Reaching this line is the check: a Wait that missed the completion would hang in the join
    // above.
    SUCCEED();
}

// Concurrency (run these under ThreadSanitizer too). std::thread only.

TEST(OclEventConcurrency, ManyWaitersOneCompleter)
{
    SharedPtr<Context> context = MakeContext();
    for (int round = 0; round < 50; ++round)
    {
        SharedPtr<CountingEvent> event = NewEvent(context);
        std::vector<std::thread> waiters;
        std::atomic<int> returned{0};
        for (int i = 0; i < 6; ++i)
            waiters.emplace_back([&] {
                event->Wait();
                ++returned;
            });
        // Races with threads that are still starting, so some waiters may block while others find
        // the event already complete.
        event->SetEventState(EVT_COMPLETE);
        for (auto& t : waiters)
            t.join();
        ASSERT_EQ(6, returned.load());
    }
}

TEST(OclEventConcurrency, AddObserverRacingCompletionNotifiesEachOnce)
{
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<CountingEvent> event = NewEvent();
        std::vector<SharedPtr<RecordingObserver>> observers;
        // The remainder cycles through 0, 1 and 2, which are CL_COMPLETE, CL_RUNNING and
        // CL_SUBMITTED. Forty observers make 14, 13 and 13 of them.
        for (int i = 0; i < 40; ++i)
            observers.emplace_back(new RecordingObserver(i % 3));
        std::thread adder([&] {
            for (auto& observer : observers)
                event->AddObserver(SharedPtr<IEventObserver>(observer));
        });
        // Two steps, so observers can arrive before the running stage, between the stages or after
        // completion.
        event->SetEventState(EVT_RUNNING);
        event->SetEventState(EVT_COMPLETE);
        adder.join();
        // An empty list would be an observer lost in the race; two entries would be one told both
        // by AddObserver and by the state change.
        for (auto& observer : observers)
            ASSERT_EQ(1u, observer->Statuses().size());
    }
}

TEST(OclEventConcurrency, AnObserverAddedAsTheEventReachesItsStageIsToldAtThatStage)
{
    // An event nobody observes notifies without its lock; an observer added
    // while the event moves on must still hear of the stage, then and once.
    // The event completes afterwards: a stage notification that missed the
    // observer would show as the completion status alone.
    struct Stage
    {
        cl_int expected;
        // A state that maps to the expected stage; a fresh event is moved to it in one step.
        OclEventState reaching;
    } stages[] = {{CL_SUBMITTED, EVT_WAITING}, {CL_RUNNING, EVT_RUNNING},
                  {CL_COMPLETE, EVT_COMPLETE}};
    for (const Stage& stage : stages)
        for (int round = 0; round < 2000; ++round)
        {
            SharedPtr<CountingEvent> event = NewEvent();
            SharedPtr<RecordingObserver> observer(new RecordingObserver(stage.expected));
            // Shows that the adder thread is already running before it is let go. This keeps
            // thread start-up time out of the race, which would otherwise favour the state change.
            std::atomic<bool> ready{false};
            std::atomic<bool> go{false};
            std::thread adder([&] {
                ready = true;
                while (!go.load())
                    std::this_thread::yield();
                event->AddObserver(SharedPtr<IEventObserver>(observer));
            });
            while (!ready.load())
                std::this_thread::yield();
            go = true;
            event->SetEventState(stage.reaching);
            adder.join();
            // For the last row this repeats EVT_COMPLETE, which must not notify again.
            event->SetEventState(EVT_COMPLETE);
            const std::vector<cl_int> statuses = observer->Statuses();
            ASSERT_EQ(1u, statuses.size()) << stage.expected << " round " << round;
            ASSERT_EQ(stage.expected, statuses[0]) << "round " << round;
        }
}

TEST(OclEventConcurrency, DependenciesCompletingDuringRegistrationResolveOnce)
{
    for (int round = 0; round < 100; ++round)
    {
        std::vector<SharedPtr<UserEvent>> dependencies;
        std::vector<SharedPtr<OclEvent>> list;
        for (int i = 0; i < 8; ++i)
        {
            dependencies.push_back(NewUserEvent());
            list.emplace_back(dependencies.back());
        }
        SharedPtr<CountingEvent> event = NewEvent();
        std::thread completer([&] {
            for (auto& dependency : dependencies)
                dependency->SetComplete(CL_COMPLETE);
        });
        // Dependencies may complete before the call reaches them or while later ones are still
        // being registered. The event must not count as ready until the last of the eight entries
        // has been taken in.
        event->AddDependentOnMulti(static_cast<cl_uint>(list.size()), list.data());
        completer.join();
        ASSERT_EQ(1, event->doneWithDependencies.load());
        ASSERT_EQ(EVT_READY, event->GetEventState());
    }
}

TEST(OclEventConcurrency, TwoDependenciesFailingTogetherCompleteOnce)
{
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<UserEvent> a = NewUserEvent();
        SharedPtr<UserEvent> b = NewUserEvent();
        SharedPtr<CountingEvent> event = NewEvent();
        SharedPtr<OclEvent> list[2] = {SharedPtr<OclEvent>(a), SharedPtr<OclEvent>(b)};
        // Both dependencies are registered before the threads start, so each failure finds a link
        // to the event. The first one to arrive completes it and the other must change nothing.
        event->AddDependentOnMulti(2, list);
        std::atomic<bool> go{false};
        std::thread ta([&] {
            while (!go.load())
                std::this_thread::yield();
            a->SetComplete(-3);
        });
        std::thread tb([&] {
            while (!go.load())
                std::this_thread::yield();
            b->SetComplete(-4);
        });
        go = true;
        ta.join();
        tb.join();
        ASSERT_EQ(1, event->completed.load());
        cl_int code = event->GetReturnCode();
        // Either thread may win, so both codes are right, but a mixture or a zero is not.
        ASSERT_TRUE(code == -3 || code == -4) << code;
    }
}

TEST(OclEventConcurrency, OsEventsAreRecycledBetweenWaits)
{
    // Each waiter hands a fresh event to its completer and waits on it; the
    // completer drops its reference before the waiter moves on, so at most one
    // OS event per waiter is ever out of the pool.
    constexpr int kWaiters = 4;
    constexpr int kWaits = 500;
    SharedPtr<Context> context = MakeContext();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWaiters; ++w)
    {
        threads.emplace_back([&] {
            // A slot for one pointer, with null meaning empty. The completer's exchange takes the
            // pointer and empties the slot in one step, so an event is not picked up twice.
            std::atomic<CountingEvent*> handoff{nullptr};
            std::atomic<bool> released{false};
            std::thread completer([&] {
                for (int i = 0; i < kWaits; ++i)
                {
                    CountingEvent* event;
                    while (!(event = handoff.exchange(nullptr)))
                        std::this_thread::yield();
                    {
                        // Makes a second owner from a raw pointer, which relies on the reference
                        // count living in the object. The waiter's own reference keeps the event
                        // alive until this one exists, because the waiter does not move on before
                        // `released` is set.
                        SharedPtr<CountingEvent> held(event);
                        held->SetEventState(EVT_COMPLETE);
                    }
                    // Set after the inner block, when the completer's reference is gone. The
                    // waiter's reference is then the last, so the event dies on the waiter's side
                    // before the next one is made.
                    released = true;
                }
            });
            for (int i = 0; i < kWaits; ++i)
            {
                SharedPtr<CountingEvent> event = NewEvent(context);
                // Must come before the handoff. Cleared later, it could wipe out a flag the
                // completer had already set, and the spin below would not end.
                released = false;
                handoff = event.GetPtr();
                event->Wait();
                while (!released.load())
                    std::this_thread::yield();
            }
            completer.join();
        });
    }
    for (auto& t : threads)
        t.join();
    // The 2000 waits in total may leave no more than four OS events behind; a higher count would
    // mean that waits took new ones while pooled ones were free.
    EXPECT_LE(OSEventPool::PooledCount(*context), static_cast<size_t>(kWaiters));
}

} // namespace
} // namespace EventsTests
