/*
 * Exercises the event, the one-time bit field, the reader-writer lock, the timer and the thread
 * identity helpers, mostly with real threads. Blocking cannot be observed directly, so a thread
 * sets an atomic flag after the call that should block; the test pauses, expects the flag unset,
 * then releases the thread and joins it. A slow host can therefore hide a missing block but not
 * cause a false failure there. Where progress is expected, the tests poll or join without a time
 * limit, so a lost wake-up shows as a hang.
 */
#include "AtomicBitField.h"
#include "OclOsDependentEvent.h"
#include "OclReaderWriterLock.h"
#include "ThreadUtils.h"
#include "Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zemyx::OpenCL::Utils;

namespace
{

/// Spins (yielding) until pred holds.
template <class Pred> void WaitUntil(Pred pred)
{
    // There is no timeout, and the predicate must read atomics or it may never see another
    // thread's change.
    while (!pred())
        std::this_thread::yield();
}

/// Gives a thread that should stay blocked a chance to run.
void LetOthersRun() { clSleep(20); }

} // namespace

TEST(OclOsDependentEvent, SignalBeforeWaitReturnsAtOnce)
{
    for (bool autoReset : {false, true})
    {
        OclOsDependentEvent event;
        ASSERT_TRUE(event.Init(autoReset));
        event.Signal();
        EXPECT_TRUE(event.Wait());
        // Only manual reset is waited on twice; with auto reset the first wait used up the signal
        // and a second would block forever.
        if (!autoReset)
        {
            EXPECT_TRUE(event.Wait()); // manual reset: still signalled
        }
    }
}

TEST(OclOsDependentEvent, AutoResetWaitConsumesTheSignal)
{
    OclOsDependentEvent event;
    ASSERT_TRUE(event.Init(true));
    event.Signal();
    // Takes the signal before the waiter starts, so the waiter must find none left and block until
    // the second Signal.
    ASSERT_TRUE(event.Wait());

    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_TRUE(event.Wait());
        returned = true;
    });
    LetOthersRun();
    EXPECT_FALSE(returned);
    event.Signal();
    waiter.join();
    EXPECT_TRUE(returned);
}

TEST(OclOsDependentEvent, ResetClearsTheSignal)
{
    OclOsDependentEvent event;
    ASSERT_TRUE(event.Init(false));
    event.Signal();
    // The event is manual reset, so without this call the signal would stay and the waiter would
    // return at once.
    event.Reset();

    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        event.Wait();
        returned = true;
    });
    LetOthersRun();
    EXPECT_FALSE(returned);
    event.Signal();
    waiter.join();
}

TEST(OclOsDependentEvent, OneSignalReleasesAllOrOneWaiter)
{
    constexpr int Waiters = 3;
    for (bool autoReset : {false, true})
    {
        SCOPED_TRACE(autoReset ? "auto reset" : "manual reset");
        OclOsDependentEvent event;
        ASSERT_TRUE(event.Init(autoReset));
        std::atomic<int> started{0}, returned{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < Waiters; ++i)
            threads.emplace_back([&] {
                ++started;
                EXPECT_TRUE(event.Wait());
                ++returned;
            });
        // `started` is raised before Wait, so reaching 3 does not prove that the threads are
        // blocked; the pause that follows gives them time to get there.
        WaitUntil([&] { return started == Waiters; });
        LetOthersRun();
        event.Signal();
        if (autoReset)
        {
            WaitUntil([&] { return returned == 1; });
            // Gives a second waiter, woken by mistake, time to raise the count above 1.
            LetOthersRun();
            EXPECT_EQ(returned, 1);
            // Release the rest one signal at a time.
            for (int expected = 2; expected <= Waiters; ++expected)
            {
                // The next signal is sent only after the previous one has released a thread. Were
                // two pending at once and merged into one, a waiter would stay blocked and the
                // join would never return.
                event.Signal();
                WaitUntil([&] { return returned == expected; });
            }
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(returned, Waiters);
    }
}

TEST(AtomicBitField, ClaimsBeforeAndAfterInit)
{
    AtomicBitField field;
    // The results are -1 for no such entry, 0 for a claim that succeeded and 1 for an entry
    // already set. Before init there are no entries, so even index 0 gives -1.
    EXPECT_EQ(field.bitTestAndSet(0), -1);

    field.init(4, false);
    EXPECT_EQ(field.bitTestAndSet(2), 0);
    EXPECT_EQ(field.bitTestAndSet(2), 1);
    EXPECT_EQ(field.bitTestAndSet(3), 0);
    EXPECT_EQ(field.bitTestAndSet(4), -1);
    // The largest index catches a bounds check that adds one and wraps round to 0.
    EXPECT_EQ(field.bitTestAndSet(UINT32_MAX), -1);

    // The second call is ignored: index 4 stays outside the first size of 4, and entry 0 can still
    // be claimed.
    field.init(8, false); // never resizes
    EXPECT_EQ(field.bitTestAndSet(4), -1);
    EXPECT_EQ(field.bitTestAndSet(0), 0);
}

TEST(AtomicBitField, InitialValueTrueMarksEveryEntry)
{
    AtomicBitField field;
    field.init(3, true);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(field.bitTestAndSet(i), 1);
}

TEST(AtomicBitField, EachEntryIsClaimedOnce)
{
    constexpr uint32_t Entries = 64;
    AtomicBitField field;
    field.init(Entries, false);
    // One vector per thread, so the pushes need no lock; they are read only after both joins.
    std::vector<int64_t> results[2];
    auto claimAll = [&](int who) {
        for (uint32_t i = 0; i < Entries; ++i)
            results[who].push_back(field.bitTestAndSet(i));
    };
    std::thread a(claimAll, 0), b(claimAll, 1);
    a.join();
    b.join();
    // One thread must get 0 and the other 1. A sum of 0 would mean that both claimed the entry.
    for (uint32_t i = 0; i < Entries; ++i)
        EXPECT_EQ(results[0][i] + results[1][i], 1) << "entry " << i;
}

// Every concurrent init returns only once the array exists, and the array of
// exactly one caller survives.
TEST(AtomicBitField, ConcurrentInitAllocatesOnce)
{
    constexpr int Threads = 4;
    constexpr uint32_t BaseCount = 10;
    for (int iteration = 0; iteration < 50; ++iteration)
    {
        AtomicBitField field;
        std::atomic<int> ready{0};
        std::atomic<int> sawNoArray{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                WaitUntil([&] { return ready == Threads; });
                // Each thread asks for a different size, 10 to 13, so the surviving array can be
                // told by its size. Index 9, tried next, exists in all of them.
                field.init(BaseCount + t, false);
                if (field.bitTestAndSet(BaseCount - 1) == -1)
                    ++sawNoArray;
            });
        for (auto& t : threads)
            t.join();
        ASSERT_EQ(sawNoArray, 0);

        // Claims upwards from index 10 until -1, which leaves the array's size in `count`: if 12
        // won, entries 10 and 11 are claimed and the loop stops at 12. The result must stay below
        // 14.
        uint32_t count = BaseCount;
        while (field.bitTestAndSet(count) != -1)
            ++count;
        EXPECT_LT(count, BaseCount + Threads);
    }
}

TEST(OclReaderWriterLock, ReadersShareWritersExclude)
{
    OclReaderWriterLock lock;
    lock.EnterRead();

    std::atomic<bool> secondReaderIn{false};
    std::thread reader([&] {
        OclAutoReader guard(&lock);
        secondReaderIn = true;
    });
    // The main thread still holds its read lock, so a lock that kept readers apart would hang
    // here.
    reader.join();
    EXPECT_TRUE(secondReaderIn);

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        OclAutoWriter guard(&lock);
        writerIn = true;
    });
    LetOthersRun();
    EXPECT_FALSE(writerIn);
    lock.LeaveRead();
    writer.join();
    EXPECT_TRUE(writerIn);

    // Can be entered only if the writer's guard gave the lock back when its thread ended.
    lock.EnterWrite();
    lock.LeaveWrite();
}

TEST(Timer, AccumulatesEveryInterval)
{
    Timer timer;
    EXPECT_EQ(timer.GetTotalUsecs(), 0u);
    timer.Start();
    clSleep(2);
    timer.Stop();
    uint64_t first = timer.GetTotalUsecs();
    // Only lower bounds are tested, since a sleep may overrun.
    EXPECT_GE(first, 2000u);
    timer.Start();
    clSleep(2);
    timer.Stop();
    // A Start that cleared the total would leave just the second interval here.
    EXPECT_GE(timer.GetTotalUsecs(), first + 2000);
}

TEST(ThreadUtils, IdentifyThreadsAndProcessors)
{
    int mainId = clMyThreadId();
    EXPECT_EQ(mainId, static_cast<int>(syscall(SYS_gettid)));
    EXPECT_EQ(clMyThreadId(), mainId);
    // The "parent" is the process id, and the second thread must report the same one.
    EXPECT_EQ(clMyParentThreadId(), static_cast<int>(getpid()));

    // Plain ints suffice because they are read only after join.
    int otherId = -1, otherParent = -1;
    std::thread other([&] {
        otherId = clMyThreadId();
        otherParent = clMyParentThreadId();
    });
    other.join();
    EXPECT_NE(otherId, mainId);
    EXPECT_EQ(otherParent, clMyParentThreadId());

    // Counts configured processors, not those online: with some offline, a valid processor number
    // can exceed the online count.
    EXPECT_LT(getHWThreadId(), static_cast<unsigned>(sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_LT(getCpuNodeId(), 1024u);
    hw_pause();
}
