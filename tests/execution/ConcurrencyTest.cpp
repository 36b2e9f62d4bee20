// Many threads on one in-order queue while the fake device completes commands
// on a thread of its own. Meant to run under ThreadSanitizer as well.

#include "ExecutionTestSupport.h"

namespace ExecutionTests
{
namespace
{

// Stresses enqueue, completion callbacks, Finish and queue release against one another. The first
// test has its threads mix device commands with markers and barriers, and a callback on each
// marker or barrier compares a per-thread completion counter with a number recorded at enqueue
// time. The second holds a full queue behind a user event, releases the queue handle while other
// threads finish it, and only then opens the gate. Worker threads and callbacks report through
// atomics, which the test body reads once the threads are joined and Finish has returned.
class ConcurrencyTest : public ExecutionFixture
{
};

/// What a thread's marker or barrier must find when it completes: at least
/// as many of the thread's device commands done as the thread had enqueued
/// before it.
struct OrderCheck
{
    // Counts completed device commands of the enqueuing thread alone, while the two counters below
    // are shared by the checks of all threads.
    const std::atomic<int>* threadDone;
    int enqueuedBefore;
    std::atomic<int>* violations;
    std::atomic<int>* checked;

    static void CL_CALLBACK OnComplete(cl_event, cl_int, void* self)
    {
        auto* check = static_cast<OrderCheck*>(self);
        // A higher count is no violation, since commands the thread enqueued later may already be
        // done when the callback runs.
        if (check->threadDone->load() < check->enqueuedBefore)
            ++*check->violations;
        ++*check->checked;
    }
};

TEST_F(ConcurrencyTest, MixedEnqueuesFromFourThreadsCompleteInOrder)
{
    cl_command_queue queue = CreateQueue();
    ASSERT_NE(nullptr, queue);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::atomic<int> failures{0};
    std::atomic<int> violations{0};
    std::atomic<int> checked{0};
    std::atomic<int> checksRegistered{0};
    // One counter per thread, because a thread knows how many commands it enqueued itself but not
    // how the others interleaved with it.
    std::atomic<int> threadDone[kThreads] = {};
    // Outlive the threads: callbacks point into them.
    std::deque<OrderCheck> checks[kThreads];
    {
        // Must run before the threads start, as they block in Finish and WaitForEvents until the
        // device completes their commands.
        DeviceThread deviceThread(device->agent);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                cl_event previous = nullptr;
                int enqueued = 0;
                for (int i = 0; i < kPerThread; ++i)
                {
                    cl_event event = nullptr;
                    cl_int result = CL_SUCCESS;
                    // Remainders 0 and 1 give a device command, 2 a marker and 3 a barrier. Thread
                    // 1 thus starts with device, marker, barrier, device, device, marker, and its
                    // two markers expect at least 1 and 3 commands done.
                    const bool runtime = (i + t) % 4 >= 2;
                    switch ((i + t) % 4)
                    {
                    case 0:
                    case 1:
                    {
                        TestDeviceCommand* command = NewDeviceCommand(queue);
                        command->doneCounter = &threadDone[t];
                        result = Command::EnqueueOrDestroy(command, CL_FALSE, previous ? 1 : 0,
                                                           previous ? &previous : nullptr,
                                                           &event, nullptr);
                        ++enqueued;
                        break;
                    }
                    case 2:
                        result = module->EnqueueMarkerWithWaitList(
                            queue, previous ? 1 : 0, previous ? &previous : nullptr, &event,
                            nullptr);
                        break;
                    default:
                        // Takes no wait list, so its place in the queue alone must hold it back.
                        result = module->EnqueueBarrierWithWaitList(queue, 0, nullptr, &event,
                                                                    nullptr);
                        break;
                    }
                    if (result != CL_SUCCESS)
                        ++failures;
                    // A runtime command of an in-order queue starts only after
                    // everything enqueued before it completed.
                    if (runtime && result == CL_SUCCESS)
                    {
                        checks[t].push_back({&threadDone[t], enqueued, &violations, &checked});
                        if (module->SetEventCallback(event, CL_COMPLETE, OrderCheck::OnComplete,
                                                     &checks[t].back()) == CL_SUCCESS)
                            ++checksRegistered;
                        else
                            ++failures;
                    }
                    // Each thread keeps one event at a time, and lets the older one go only after
                    // the command waiting on it was enqueued.
                    if (previous != nullptr)
                        module->ReleaseEvent(previous);
                    previous = event;
                    // Runs at i = 0, 250, 500 and 750, while other threads may still be enqueuing.
                    if (i % 250 == 0)
                        module->Finish(queue);
                }
                if (previous != nullptr)
                {
                    if (module->WaitForEvents(1, &previous) != CL_SUCCESS)
                        ++failures;
                    module->ReleaseEvent(previous);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, violations.load());
    EXPECT_EQ(checksRegistered.load(), checked.load());
    // 1000 is a multiple of 4, so whatever its offset t each thread issues 500 runtime commands,
    // 2000 in all.
    EXPECT_EQ(kThreads * kPerThread / 2, checksRegistered.load());
    int done = 0;
    for (const std::atomic<int>& count : threadDone)
        done += count.load();
    EXPECT_EQ(kThreads * kPerThread / 2, done);
}

TEST_F(ConcurrencyTest, ConcurrentFinishAndReleaseWithCommandsPending)
{
    cl_command_queue queue = CreateQueue();
    cl_event gate = NewUserEvent();
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        // Only the first command waits on the gate; the queue's order holds the other 49 behind
        // it.
        ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, i == 0 ? 1 : 0,
                                                   i == 0 ? &gate : nullptr, nullptr, nullptr));
    }
    DeviceThread deviceThread(device->agent);
    // Keeps the queue object reachable for the finishers once its handle is no longer valid.
    SharedPtr<IOclCommandQueueBase> host = module->GetHostCommandQueue(queue);
    std::vector<std::thread> finishers;
    for (int t = 0; t < 3; ++t)
        finishers.emplace_back([&] { EXPECT_EQ(CL_SUCCESS, module->Finish(host)); });
    // The application lets go of the queue while its commands still wait.
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    EXPECT_FALSE(module->IsValidQueueHandle(queue));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE));
    for (std::thread& finisher : finishers)
        finisher.join();
    // Finish returned in every finisher, so all 50 commands ran although the handle was released
    // first.
    EXPECT_EQ(50, done.load());
    host.Reset();
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
}

} // namespace
} // namespace ExecutionTests
