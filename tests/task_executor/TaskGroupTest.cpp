#include "TestSupport.h"

#include "TaskGroups.h"

#include <oneapi/tbb/task.h>

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL::TaskExecutor;
using namespace Zemyx::OpenCL::TaskExecutor::Test;

namespace
{

class EntryCounter : public ITaskExecutorObserver
{
public:
    void* OnThreadEntry(bool) override
    {
        m_entries.fetch_add(1);
        return nullptr;
    }
    void OnThreadExit(void*) override {}
    int MayThreadLeaveDevice(void*) override { return 0; }
    std::atomic<int> m_entries{0};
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
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    TEDevice* te = AsTEDevice(device);
    SharedPtr<SpawningTaskGroup> spawning(new SpawningTaskGroup(te));
    std::atomic<bool> release{false};
    std::atomic<bool> blockerDone{false};
    te->GetMainArena().GetArena().execute([&] {
        spawning->run([&] {
            WaitFor([&] { return release.load(); });
            blockerDone = true;
        });
    });

    // From a worker of the device: returns at once.
    task_group_with_reference probe;
    std::atomic<bool> workerReturnedEarly{false};
    probe.enqueue(te->GetMainArena().GetArena(), [&] {
        spawning->WaitForAll();
        workerReturnedEarly = !blockerDone.load();
    });
    EXPECT_TRUE(WaitFor([&] { return workerReturnedEarly.load(); }));

    // From an application thread: waits until the task ended.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        release = true;
    });
    spawning->WaitForAll();
    EXPECT_TRUE(blockerDone.load());
    releaser.join();
    probe.wait();
    spawning.Reset();
    device->ShutDown();
}

TEST(TaskGroups, TbbTaskGroupDestructionWaitsAndCancelIsReported)
{
    std::atomic<bool> finished{false};
    {
        SharedPtr<TbbTaskGroup> group(new TbbTaskGroup);
        group->GetGroup().run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load());

    SharedPtr<TbbTaskGroup> canceled(new TbbTaskGroup);
    std::atomic<bool> started{false};
    canceled->GetGroup().run([&] {
        started = true;
        WaitFor([] { return tbb::is_current_task_group_canceling(); });
    });
    canceled->GetGroup().cancel();
    EXPECT_EQ(canceled->Wait(), IThreadLibTaskGroup::CANCELED);

    SharedPtr<IThreadLibTaskGroup> fresh = Executor().CreateTaskGroup(nullptr);
    EXPECT_EQ(fresh->Wait(), IThreadLibTaskGroup::COMPLETE);
    EXPECT_STREQ(fresh->GetTypeName(), "TbbTaskGroup");
}

} // namespace
