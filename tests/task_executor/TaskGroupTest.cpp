#include "TestSupport.h"

#include "TaskGroups.h"

#include <oneapi/tbb/task.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zemyx::OpenCL::TaskExecutor;
using namespace Zemyx::OpenCL::TaskExecutor::Test;

namespace
{

class EntryCounter : public ITaskExecutorObserver
{
public:
    void* OnThreadEntry(bool) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_threads.push_back(std::this_thread::get_id());
        }
        m_entries.fetch_add(1);
        return nullptr;
    }
    void OnThreadExit(void*) override {}
    int MayThreadLeaveDevice(void*) override { return 0; }
    bool HasEntered(std::thread::id thread)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
    }
    std::atomic<int> m_entries{0};
    std::mutex m_lock;
    std::vector<std::thread::id> m_threads;
};

TEST(TaskGroups, EmptyTaskGroupWaitDoesNotEnterTheArena)
{
    EntryCounter observer;
    SharedPtr<ITEDevice> device = MakeDevice(1, 1, false, &observer);
    SharedPtr<TaskGroup> group(new TaskGroup(AsTEDevice(device)));
    std::thread fresh([&] { group->WaitForAll(); });
    fresh.join();
    EXPECT_EQ(observer.m_entries.load(), 0);

    // With a reservation pending it does enter, and returns once it is gone.
    auto reference = group->reserve();
    std::thread waiter([&] { group->WaitForAll(); });
    EXPECT_TRUE(WaitFor([&] { return observer.m_entries.load() > 0; }));
    reference.reset();
    waiter.join();
    group.Reset();
    device->ShutDown();
}

TEST(TaskGroups, SpawningGroupWaitsOnlyOnApplicationThreads)
{
    if (Workers() < 2)
        GTEST_SKIP() << "needs a worker in the device";
    // Two slots, one of them for workers: the probe below needs that worker,
    // and nothing else of the test occupies it.
    EntryCounter observer;
    SharedPtr<ITEDevice> device = MakeDevice(2, 1, false, &observer);
    TEDevice* te = AsTEDevice(device);
    SharedPtr<SpawningTaskGroup> spawning(new SpawningTaskGroup(te));

    // A reservation stands for a spawned task that has not ended.
    task_group_with_reference::reference pending = spawning->reserve();

    // From a worker of the device: returns at once although the group is not
    // done.
    task_group_with_reference probe;
    std::atomic<bool> probeReturned{false};
    std::atomic<bool> probeOnWorker{false};
    probe.enqueue(te->GetMainArena().GetArena(), [&] {
        probeOnWorker = !Executor().IsMaster();
        spawning->WaitForAll();
        probeReturned = true;
    });
    probe.wait();
    EXPECT_TRUE(probeOnWorker.load());
    EXPECT_TRUE(probeReturned.load());

    // From an application thread: waits inside the arena until the last
    // reference is gone, also when it stands for a real task that runs.
    std::atomic<bool> release{false};
    std::atomic<bool> taskDone{false};
    te->GetMainArena().Execute([&] {
        spawning->run([&] {
            WaitFor([&] { return release.load(); });
            taskDone = true;
        });
    });
    std::atomic<bool> waitReturned{false};
    std::atomic<bool> doneWhenReturned{false};
    std::thread waiter([&] {
        spawning->WaitForAll();
        doneWhenReturned = taskDone.load() && !pending;
        waitReturned = true;
    });
    // The waiter is inside the arena before anything is released.
    const std::thread::id waiterId = waiter.get_id();
    ASSERT_TRUE(WaitFor([&] { return observer.HasEntered(waiterId); }));
    EXPECT_FALSE(waitReturned.load());
    release = true;
    ASSERT_TRUE(WaitFor([&] { return taskDone.load(); }));
    EXPECT_FALSE(waitReturned.load());
    pending.reset();
    waiter.join();
    EXPECT_TRUE(doneWhenReturned.load());
    spawning.Reset();
    device->ShutDown();
}

TEST(TaskGroups, TbbTaskGroupDestructionWaitsAndCancelIsReported)
{
    std::atomic<bool> started{false}, release{false}, finished{false};
    std::thread releaser;
    {
        SharedPtr<TbbTaskGroup> group(new TbbTaskGroup);
        group->GetGroup().run([&] {
            started = true;
            WaitFor([&] { return release.load(); });
            finished = true;
        });
        // Released only once the task runs, from another thread: the
        // destruction below must wait for it whenever that happens.
        releaser = std::thread([&] {
            WaitFor([&] { return started.load(); });
            release = true;
        });
    }
    EXPECT_TRUE(finished.load());
    releaser.join();

    SharedPtr<TbbTaskGroup> canceled(new TbbTaskGroup);
    canceled->GetGroup().run([&] { WaitFor([] { return tbb::is_current_task_group_canceling(); }); });
    canceled->GetGroup().cancel();
    EXPECT_EQ(canceled->Wait(), IThreadLibTaskGroup::CANCELED);

    SharedPtr<IThreadLibTaskGroup> fresh = Executor().CreateTaskGroup(nullptr);
    EXPECT_EQ(fresh->Wait(), IThreadLibTaskGroup::COMPLETE);
    EXPECT_STREQ(fresh->GetTypeName(), "TbbTaskGroup");
}

} // namespace
