#include "TestSupport.h"

#include "ShutdownState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::TaskExecutor;
using namespace Zemyx::OpenCL::TaskExecutor::Test;

namespace
{

SharedPtr<ITaskList> MakeList(const SharedPtr<ITEDevice>& device, int kind, int scheduler = 0)
{
    CommandListCreationParam param;
    param.cmdListType = kind;
    param.preferredScheduling = scheduler;
    return device->CreateTaskList(param);
}

SharedPtr<ITaskBase> AsBase(const SharedPtr<RecordingTask>& task) { return SharedPtr<ITaskBase>(task); }

TEST(CommandList, CreationRejectsUnknownKindsAndSchedulers)
{
    SharedPtr<ITEDevice> device = MakeDevice(1);
    EXPECT_TRUE(MakeList(device, 0));
    EXPECT_TRUE(MakeList(device, 1));
    EXPECT_TRUE(MakeList(device, 2));
    EXPECT_TRUE(MakeList(device, 0, 3));
    EXPECT_FALSE(MakeList(device, 3));
    EXPECT_FALSE(MakeList(device, -1));
    EXPECT_FALSE(MakeList(device, 0, 4));
    device->ShutDown();
}

TEST(CommandList, InOrderRunsOneAtATimeInPerThreadOrder)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = MakeList(device, 0);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::mutex lock;
    std::vector<std::pair<int, int>> order;

    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t)
        submitters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                SharedPtr<RecordingTask> task(new RecordingTask([&, t, i] {
                    if (running.fetch_add(1) != 0)
                        overlaps.fetch_add(1);
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        order.emplace_back(t, i);
                    }
                    running.fetch_sub(1);
                    return true;
                }));
                list->Enqueue(AsBase(task));
                if (i % 7 == 0)
                    list->Flush();
            }
        });
    for (auto& s : submitters)
        s.join();
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    ASSERT_EQ(order.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(overlaps.load(), 0);
    std::map<int, int> next;
    for (auto [t, i] : order)
    {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    list.Reset();
    device->ShutDown();
}

TEST(CommandList, FlushLaunchesAtMostOneExecutorTask)
{
    if (Workers() < 2)
        GTEST_SKIP() << "needs a worker to hold";
    // Two slots, one reserved for application threads: the one worker slot is
    // held by a blocker, so the executor task cannot start yet.
    SharedPtr<ITEDevice> device = MakeDevice(2, 1);
    TEDevice* te = AsTEDevice(device);
    SharedPtr<ITaskList> list = MakeList(device, 0);
    base_command_list* base = AsList(list);
    list->Flush();
    EXPECT_EQ(base->GetExecutorRequests().load(), 0u);

    std::atomic<bool> blockerRunning{false}, release{false};
    task_group_with_reference blocker;
    blocker.enqueue(te->GetMainArena().GetArena(), [&] {
        blockerRunning = true;
        WaitFor([&] { return release.load(); });
    });
    ASSERT_TRUE(WaitFor([&] { return blockerRunning.load(); }));

    SharedPtr<RecordingTask> task(new RecordingTask);
    list->Enqueue(AsBase(task));
    list->Flush();
    list->Flush();
    EXPECT_EQ(base->GetExecutorRequests().load(), 2u);
    EXPECT_EQ(task->m_executions.load(), 0);
    release = true;
    blocker.wait();
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    EXPECT_EQ(task->m_executions.load(), 1);
    EXPECT_TRUE(WaitFor([&] { return base->GetExecutorRequests().load() == 0; }));
    list.Reset();
    device->ShutDown();
}

TEST(CommandList, WaitForCompletionAnswers)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = MakeList(device, 0);

    // A completed task: answered at once, without joining.
    SharedPtr<RecordingTask> done(new RecordingTask);
    done->m_completed = true;
    EXPECT_EQ(list->WaitForCompletion(AsBase(done)), TE_WAIT_COMPLETED);
    EXPECT_TRUE(done->m_syncPoint.load());

    // A null task drains everything queued before, without any Flush.
    std::vector<SharedPtr<RecordingTask>> tasks;
    for (int i = 0; i < 10; ++i)
    {
        tasks.emplace_back(new RecordingTask);
        list->Enqueue(AsBase(tasks.back()));
    }
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    for (auto& t : tasks)
        EXPECT_EQ(t->m_executions.load(), 1);

    // Waiting for one task returns once it ran.
    SharedPtr<RecordingTask> awaited(new RecordingTask);
    list->Enqueue(AsBase(awaited));
    EXPECT_EQ(list->WaitForCompletion(AsBase(awaited)), TE_WAIT_COMPLETED);
    EXPECT_TRUE(awaited->IsCompleted());

    // A second master while one is joined.
    std::atomic<bool> release{false};
    std::atomic<int> secondAnswer{-1};
    SharedPtr<RecordingTask> blocker(new RecordingTask([&] {
        secondAnswer = list->WaitForCompletion(nullptr);
        return true;
    }));
    list->Enqueue(AsBase(blocker));
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    EXPECT_EQ(secondAnswer.load(), TE_WAIT_MASTER_THREAD_ALREADY_JOINED);
    (void)release;

    SharedPtr<ITEDevice> noJoin = MakeDevice(Workers(), 0, true);
    EXPECT_EQ(MakeList(noJoin, 0)->WaitForCompletion(nullptr), TE_WAIT_MASTER_THREAD_BLOCKING);
    EXPECT_EQ(MakeList(device, 2)->WaitForCompletion(nullptr), TE_WAIT_MASTER_THREAD_BLOCKING);
    list.Reset();
    noJoin->ShutDown();
    device->ShutDown();
}

TEST(CommandList, CanceledListCancelsTheRest)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    for (int kind : {0, 1})
    {
        SharedPtr<ITaskList> list = MakeList(device, kind);
        list->Cancel();
        std::vector<SharedPtr<RecordingTask>> tasks;
        for (int i = 0; i < 3; ++i)
        {
            tasks.emplace_back(new RecordingTask);
            list->Enqueue(AsBase(tasks.back()));
        }
        EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
        for (auto& t : tasks)
        {
            EXPECT_EQ(t->m_executions.load(), 0);
            EXPECT_EQ(t->m_cancels.load(), 1);
        }
    }
    device->ShutDown();
}

TEST(CommandList, ImmediateRunsBeforeEnqueueReturns)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = MakeList(device, 2);
    SharedPtr<RecordingTask> task(new RecordingTask);
    EXPECT_TRUE(list->Enqueue(AsBase(task)));
    EXPECT_EQ(task->m_executions.load(), 1);
    EXPECT_EQ(task->m_thread, std::this_thread::get_id());
    EXPECT_TRUE(list->IsMasterJoined());
    EXPECT_FALSE(list->DoesSupportDeviceSideCommandEnqueue());
    list.Reset();
    device->ShutDown();
}

/// A sync task that records whether the tasks it must follow had completed
/// when it fired, and on which kind of thread it ran.
class CheckingSyncTask : public SyncTask
{
public:
    explicit CheckingSyncTask(std::vector<SharedPtr<RecordingTask>> before) : m_before(std::move(before)) {}
    bool Execute() override
    {
        bool all = true;
        for (const auto& task : m_before)
            all = all && task->IsCompleted();
        m_beforeCompleted = all;
        m_onWorker = !Executor().IsMaster();
        return SyncTask::Execute();
    }
    std::vector<SharedPtr<RecordingTask>> m_before;
    std::atomic<bool> m_beforeCompleted{false};
    std::atomic<bool> m_onWorker{false};
};

TEST(CommandList, OutOfOrderRunsConcurrentlyUntilASyncTask)
{
    if (Workers() < 3)
        GTEST_SKIP() << "needs two workers besides the one draining the list (see the four-worker variant)";
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = MakeList(device, 1);
    // A and B each wait until the other has started: they finish only when
    // they ran at the same time.
    std::atomic<bool> aStarted{false}, bStarted{false};
    auto meet = [&](std::atomic<bool>& mine, std::atomic<bool>& other) {
        mine = true;
        return WaitFor([&] { return other.load(); });
    };
    SharedPtr<RecordingTask> a(new RecordingTask([&] { return meet(aStarted, bStarted); }));
    SharedPtr<RecordingTask> b(new RecordingTask([&] { return meet(bStarted, aStarted); }));
    SharedPtr<CheckingSyncTask> sync(new CheckingSyncTask({a, b}));
    std::atomic<bool> syncBeforeC{false};
    SharedPtr<RecordingTask> c(new RecordingTask([&] {
        syncBeforeC = sync->IsCompleted();
        return true;
    }));
    list->Enqueue(AsBase(a));
    list->Enqueue(AsBase(b));
    list->Enqueue(SharedPtr<ITaskBase>(sync));
    list->Enqueue(AsBase(c));
    // No application thread waits yet: the executor task on a worker reaches
    // the sync task, and must itself wait there for A and B.
    list->Flush();
    ASSERT_TRUE(WaitFor([&] { return sync->IsCompleted(); }));
    EXPECT_TRUE(sync->m_onWorker.load());
    EXPECT_TRUE(sync->m_beforeCompleted.load());
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    EXPECT_TRUE(c->IsCompleted());
    EXPECT_TRUE(syncBeforeC.load());
    list.Reset();
    device->ShutDown();
}

/// True once thread `tid` of this process sleeps in the kernel (blocked in
/// a wait); false when the hang guard ran out first.
bool WaitUntilBlocked(pid_t tid)
{
    return WaitFor(
        [tid]
        {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the parenthesised name.
            const size_t close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
        });
}

// An application thread that finds every slot of the arena taken has its
// wait handed to a thread already inside the arena. A worker inside a task of
// the list, waiting there for something else, takes such work while it
// waits; had it taken the wait for the list's spawned tasks, it would wait
// for the task beneath it on its own stack, and neither would ever end.
// Slots: the reserved one, held by an application thread inside an immediate
// list; two worker slots, one running X, the other the list's draining loop,
// which waits at a sync task and meanwhile runs the list's task A, which
// waits for X inside the arena as the draining loop itself waits.
TEST(CommandList, AWaitHandedOverByAFullArenaNeverWaitsForTheTaskItRunsIn)
{
    if (Workers() < 3)
        GTEST_SKIP() << "needs two workers";
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        SharedPtr<ITEDevice> device = MakeDevice(3, 1);
        ArenaHandler& arena = AsTEDevice(device)->GetMainArena();
        arena.EnsureInitialized();
        SharedPtr<ITaskList> list = MakeList(device, 1);

        std::atomic<bool> xRunning{false}, releaseX{false};
        task_group_with_reference outside;
        outside.enqueue(arena.GetArena(),
                        [&]
                        {
                            xRunning = true;
                            WaitFor([&] { return releaseX.load(); });
                        });
        ASSERT_TRUE(WaitFor([&] { return xRunning.load(); }));

        std::atomic<bool> holderInside{false}, releaseHolder{false};
        SharedPtr<ITaskList> immediate = MakeList(device, 2);
        std::thread holder(
            [&]
            {
                SharedPtr<RecordingTask> hold(new RecordingTask(
                    [&]
                    {
                        holderInside = true;
                        return WaitFor([&] { return releaseHolder.load(); });
                    }));
                immediate->Enqueue(AsBase(hold));
            });
        ASSERT_TRUE(WaitFor([&] { return holderInside.load(); }));

        std::atomic<bool> aWaiting{false};
        SharedPtr<RecordingTask> a(new RecordingTask(
            [&]
            {
                aWaiting = true;
                arena.Execute([&] { outside.wait(); });
                return true;
            }));
        list->Enqueue(AsBase(a));
        list->Enqueue(SharedPtr<ITaskBase>(new SyncTask));
        list->Flush();
        ASSERT_TRUE(WaitFor([&] { return aWaiting.load(); }));

        std::atomic<pid_t> waiterId{0};
        std::atomic<bool> waitReturned{false};
        std::thread waiter(
            [&]
            {
                waiterId = static_cast<pid_t>(syscall(SYS_gettid));
                EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
                waitReturned = true;
            });
        // The waiter found the draining loop running and waits: no slot is
        // free, so the arena hands its wait to a thread inside.
        ASSERT_TRUE(WaitFor([&] { return AsList(list)->GetExecutorRequests().load() == 2; }));
        ASSERT_TRUE(WaitFor([&] { return waiterId.load() != 0; }));
        ASSERT_TRUE(WaitUntilBlocked(waiterId.load()));
        releaseX = true;
        ASSERT_TRUE(WaitFor([&] { return waitReturned.load(); })) << "the wait never ended";
        EXPECT_TRUE(a->IsCompleted());
        waiter.join();
        releaseHolder = true;
        holder.join();
        outside.wait();
        immediate.Reset();
        list.Reset();
        device->ShutDown();
    }
}

// An application thread that finds every slot of the arena taken has its
// draining loop run by a worker of the arena; the wait must still cover the
// tasks of the list that run elsewhere. Slots: one reserved slot, held by an
// application thread inside an immediate list; two worker slots, held by A and
// B of the out-of-order list.
TEST(CommandList, WaitForCompletionOnAFullArenaWaitsForTheSpawnedTasks)
{
    if (Workers() < 3)
        GTEST_SKIP() << "needs two workers (see the four-worker variant)";
    SharedPtr<ITEDevice> device = MakeDevice(3, 1);
    SharedPtr<ITaskList> list = MakeList(device, 1);
    base_command_list* base = AsList(list);

    std::atomic<bool> aRunning{false}, bRunning{false}, releaseA{false}, releaseB{false};
    SharedPtr<RecordingTask> a(new RecordingTask([&] {
        aRunning = true;
        return WaitFor([&] { return releaseA.load(); });
    }));
    SharedPtr<RecordingTask> b(new RecordingTask([&] {
        bRunning = true;
        return WaitFor([&] { return releaseB.load(); });
    }));
    list->Enqueue(AsBase(a));
    list->Enqueue(AsBase(b));
    list->Flush();
    ASSERT_TRUE(WaitFor([&] { return aRunning.load() && bRunning.load(); }));
    ASSERT_TRUE(WaitFor([&] { return base->GetExecutorRequests().load() == 0; }));

    // The holder of the reserved slot; on request it spawns a probe, which
    // only a thread waiting inside the arena can take from it.
    std::atomic<bool> holderInside{false}, spawnProbe{false}, releaseHolder{false};
    std::atomic<bool> probeRan{false}, syncFiredWhenProbeRan{false};
    task_group_with_reference probes;
    SharedPtr<ITaskList> immediate = MakeList(device, 2);
    std::thread holder([&] {
        SharedPtr<RecordingTask> hold(new RecordingTask([&] {
            holderInside = true;
            WaitFor([&] { return spawnProbe.load(); });
            probes.run([&] {
                syncFiredWhenProbeRan = base->GetMasterSync()->IsCompleted();
                probeRan = true;
            });
            WaitFor([&] { return releaseHolder.load(); });
            return true;
        }));
        immediate->Enqueue(AsBase(hold));
    });
    ASSERT_TRUE(WaitFor([&] { return holderInside.load(); }));

    std::atomic<bool> waitReturned{false}, bDoneWhenReturned{false};
    std::thread waiter([&] {
        EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
        bDoneWhenReturned = b->IsCompleted();
        waitReturned = true;
    });
    // The waiter has asked for its draining loop; with no free slot, the
    // arena hands it to the first worker that is free: A's, once released.
    ASSERT_TRUE(WaitFor([&] { return base->GetExecutorRequests().load() == 1; }));
    releaseA = true;
    // The loop has taken the sync task. A worker that does not wait there
    // fires it and leaves; one that waits runs the probe while it waits.
    ASSERT_TRUE(WaitFor([&] { return base->GetQueue().IsEmpty(); }));
    spawnProbe = true;
    ASSERT_TRUE(WaitFor([&] { return probeRan.load(); }));
    EXPECT_FALSE(syncFiredWhenProbeRan.load());
    EXPECT_FALSE(waitReturned.load());

    releaseB = true;
    waiter.join();
    EXPECT_TRUE(bDoneWhenReturned.load());
    releaseHolder = true;
    holder.join();
    probes.wait();
    immediate.Reset();
    list.Reset();
    device->ShutDown();
}

/// A task that lets `onTaken` run on the draining loop's thread as the loop
/// takes it from the list, before the loop hands it to TBB.
class TakenTask : public RecordingTask
{
public:
    explicit TakenTask(std::function<void()> onTaken) : m_onTaken(std::move(onTaken)) {}
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override
    {
        if (auto onTaken = std::exchange(m_onTaken, nullptr))
            onTaken();
        return nullptr;
    }

private:
    std::function<void()> m_onTaken;
};

/// A device of one core, its arena initialised, and an out-of-order list on
/// it. The arena's one slot is reserved for application threads, and TBB
/// sends a worker there for enqueued work alone, never for spawned work.
struct OneCoreDeviceAndList
{
    OneCoreDeviceAndList() : device(MakeDevice(1, 1)), te(AsTEDevice(device)), arena(te->GetMainArena())
    {
        arena.EnsureInitialized();
        list = MakeList(device, TE_CMD_LIST_OUT_OF_ORDER);
        outOfOrder = dynamic_cast<out_of_order_command_list*>(AsList(list));
    }
    ~OneCoreDeviceAndList()
    {
        list.Reset();
        device->ShutDown();
    }
    /// Spawns a task of the list into this thread's slot of the arena, which
    /// the thread then leaves: on this device only a thread that waits for the
    /// list's spawned tasks runs it.
    void SpawnAndLeave(const SharedPtr<RecordingTask>& task)
    {
        arena.Execute([&] { outOfOrder->SpawnTask(AsBase(task), outOfOrder->GetSpawningTaskGroup()); });
    }

    SharedPtr<ITEDevice> device;
    TEDevice* te;
    ArenaHandler& arena;
    SharedPtr<ITaskList> list;
    out_of_order_command_list* outOfOrder = nullptr;
};

class OneCoreList : public ::testing::Test, public OneCoreDeviceAndList
{
protected:
    void SetUp() override
    {
        if (Workers() < 2)
            GTEST_SKIP() << "needs a worker";
        ASSERT_TRUE(outOfOrder);
    }
    void TearDown() override
    {
        releaseHolder = true;
        holder.wait();
    }
    /// Enqueues a task that holds the arena's one worker until releaseHolder
    /// is set, and waits until it runs.
    bool HoldTheWorker()
    {
        holder.enqueue(arena.GetArena(),
                       [this]
                       {
                           holding = true;
                           WaitFor([this] { return releaseHolder.load(); });
                       });
        return WaitFor([this] { return holding.load(); });
    }

    task_group_with_reference holder;
    std::atomic<bool> holding{false}, releaseHolder{false};
};

// An application thread waiting for the list runs the list's draining loops
// itself when they come while it waits; whatever such a loop hands to TBB
// must still run after the thread has left the arena.
// The holder keeps the one worker, so the waiter takes both loops: the first runs T1
// and the waiter's sync task, T1 queues T2, and the second loop takes T2
// once the holder ended and the worker left. The second loop then finds the list
// empty and ends, and with it the wait.
TEST_F(OneCoreList, WhatAWaiterDrainsOnADeviceOfOneCoreRunsAfterTheWaiterLeft)
{
    ASSERT_TRUE(HoldTheWorker());

    const std::thread::id waiter = std::this_thread::get_id();
    std::atomic<bool> takenByWaiter{false}, workerLeft{false};
    SharedPtr<TakenTask> t2(new TakenTask(
        [&]
        {
            takenByWaiter = std::this_thread::get_id() == waiter;
            releaseHolder = true;
            // The waiter stays inside; the worker leaves once the holder ended.
            workerLeft = WaitFor([&] { return te->GetThreadsInside() == 1; });
        }));
    SharedPtr<RecordingTask> t1(new RecordingTask(
        [&]
        {
            list->Enqueue(AsBase(t2));
            return list->Flush();
        }));
    list->Enqueue(AsBase(t1));
    // The first loop waits in the arena's queue behind the holder.
    list->Flush();
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    ASSERT_TRUE(takenByWaiter.load()) << "the worker took the second loop: the case was not reached";
    ASSERT_TRUE(workerLeft.load()) << "the worker never left the arena";
    EXPECT_TRUE(t1->IsCompleted());
    EXPECT_TRUE(WaitFor([&] { return t2->IsCompleted(); }))
        << "the task the waiter took from the list was left unrun after the waiter left the arena";
}

// An application thread hands a task over inside the arena and leaves at
// once; a worker that waits inside a task for the task's group must get it,
// from the slot the thread left. A launch waits so for the commands its
// kernel enqueued, with a plain wait, which takes spawned work only: TBB
// never gives enqueued work to a thread waiting inside a task unless the
// wait enters the arena anew, as the list's waits for its spawned tasks do.
// On a device of one core, B on the one worker waits inside a task; the
// application thread hands the task over with its own draining loop, or as
// a command a kernel enqueued.
TEST(CommandList, AThreadWaitingInsideATaskRunsWhatAnApplicationThreadHandedOver)
{
    if (Workers() < 2)
        GTEST_SKIP() << "needs a worker";
    for (const bool byDrainingLoop : {true, false})
    {
        SCOPED_TRACE(byDrainingLoop ? "a draining loop's task" : "a command a kernel enqueued");
        OneCoreDeviceAndList one;
        ASSERT_TRUE(one.outOfOrder);
        SharedPtr<IThreadLibTaskGroup> children = one.list->GetNDRangeChildrenTaskGroup();
        // B waits for the list's spawned tasks, or for the launch's children.
        auto waitForGroup = [&]
        {
            if (byDrainingLoop)
                one.outOfOrder->GetSpawningTaskGroup().WaitForAllSpawned();
            else
                children->Wait();
        };

        std::atomic<bool> bRunning{false}, handedOver{false}, bDone{false};
        task_group_with_reference b;
        b.enqueue(one.arena.GetArena(),
                  [&]
                  {
                      bRunning = true;
                      WaitFor([&] { return handedOver.load(); });
                      waitForGroup();
                      bDone = true;
                  });
        ASSERT_TRUE(WaitFor([&] { return bRunning.load(); }));

        SharedPtr<RecordingTask> task(new RecordingTask);
        if (byDrainingLoop)
        {
            one.list->Enqueue(AsBase(task));
            // No loop runs yet: this thread runs one inside the arena.
            EXPECT_EQ(one.outOfOrder->InternalFlush(true), 0u);
        }
        else
            one.arena.Execute([&] { one.list->Spawn(AsBase(task), *children); });
        handedOver = true;
        EXPECT_TRUE(WaitFor([&] { return bDone.load(); }))
            << "the worker waiting inside B never got the task this thread handed over";
        EXPECT_TRUE(task->IsCompleted());
        // Had B's wait not ended: this thread, waiting outside any task, takes
        // any work, and B can end.
        one.arena.Execute(waitForGroup);
        b.wait();
    }
}

// Both slots of the arena are taken (the worker runs the holder, an application
// thread P stays inside) when thread Y waits for a task group of the device
// whose task K is queued: TBB queues Y's waiting functor too, and lets Y in
// once P left. Y may take K first, and K's own wait inside the arena (as a
// list's waiter's) then gets Y's functor: run there, it would wait for the
// group, K among it, above K on Y's own stack. Whichever Y takes first, its
// wait must end once K has. Each round takes one of the two orders, as TBB
// picks.
TEST_F(OneCoreList, AWaitOnAFullArenaEndsWhicheverTaskItsThreadTakesFirst)
{
    ASSERT_TRUE(HoldTheWorker());
    for (int round = 0; round < 10 && !HasFailure(); ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<bool> pInside{false}, releaseP{false}, kWaiting{false}, waited{false};
        std::thread p(
            [&]
            {
                arena.Execute(
                    [&]
                    {
                        pInside = true;
                        WaitFor([&] { return releaseP.load(); });
                    });
            });
        EXPECT_TRUE(WaitFor([&] { return pInside.load(); }));
        SharedPtr<TaskGroup> group(new TaskGroup(te));
        task_group_with_reference hold;
        task_group_with_reference::reference held = hold.reserve();
        group->enqueue(arena.GetArena(),
                       [&]
                       {
                           arena.Execute(
                               [&]
                               {
                                   kWaiting = true;
                                   hold.wait();
                               });
                       });
        std::thread y(
            [&]
            {
                group->WaitForAll();
                waited = true;
            });
        // Time only to reach the case: Y finds the arena full, and K's wait,
        // when Y runs K, takes Y's functor.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        releaseP = true;
        p.join();
        EXPECT_TRUE(WaitFor([&] { return kWaiting.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held.reset();
        if (!WaitFor([&] { return waited.load(); }))
        {
            std::fprintf(stderr, "the wait for the group never ended\n");
            std::_Exit(1);
        }
        y.join();
    }
}

// Each draining loop an application thread runs and that spawned tasks asks,
// as it ends, for a task of the list that waits for them. Many asking while
// such a waiter is queued share it. Each waiter holds the list, so the
// list's count tells how many there are: here one waiter runs a spawned
// task that is held, and sixteen threads ask; one more waiter may be queued
// behind it, no more. Once they ended, a task spawned in the next round gets
// a waiter again.
TEST_F(OneCoreList, ADeviceOfOneCoreQueuesOneSpawnedTasksWaiterPerListAtATime)
{
    const long alone = list->GetRefCnt();
    constexpr int kThreads = 16;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<bool> heldRunning{false}, release{false};
        SharedPtr<RecordingTask> held(new RecordingTask(
            [&]
            {
                heldRunning = true;
                return WaitFor([&] { return release.load(); });
            }));
        SpawnAndLeave(held);
        outOfOrder->KeepSpawnedTasksWaitedFor();
        ASSERT_TRUE(WaitFor([&] { return heldRunning.load(); })) << "no waiter ran the spawned task";
        std::atomic<int> ready{0};
        std::vector<std::thread> askers;
        for (int i = 0; i < kThreads; ++i)
            askers.emplace_back(
                [&]
                {
                    ready.fetch_add(1);
                    while (ready.load() < kThreads)
                        std::this_thread::yield();
                    outOfOrder->KeepSpawnedTasksWaitedFor();
                });
        for (auto& asker : askers)
            asker.join();
        // The held task's body holds the list too.
        EXPECT_LE(list->GetRefCnt() - alone - 1, 2) << "waiters at once, the held task's among them";
        release = true;
        EXPECT_TRUE(WaitFor([&] { return held->IsCompleted(); }));
        ASSERT_TRUE(WaitFor([&] { return list->GetRefCnt() == alone; })) << "a waiter did not end";
    }
}

// Sixteen application threads on one list. Each enqueues and flushes
// commands, and spawns a task and asks for the list's waiter as it leaves
// the arena, so that requests meet waiters as they start and end. Without
// waits, every command and every spawned task must run on the device's
// worker, the spawned ones only through waiters. With waits mixed in, a
// thread waiting for the list meets the others' draining loops and waiters
// in the arena, in a full arena too (two application threads fill it): each
// wait must end, and everything must still run. Long runs by hand:
// --gtest_filter='*ManyThreadsOnAListOfADeviceOfOneCore*' --gtest_repeat=100.
TEST_F(OneCoreList, ManyThreadsOnAListOfADeviceOfOneCoreGetEveryCommandRun)
{
    constexpr int kThreads = 16, kRounds = 200;
    struct Case
    {
        const char* name;
        int waitEvery; ///< rounds between a thread's waits; 0: never
    };
    for (const Case c : {Case{"no thread waits", 0}, Case{"each thread waits every 8 rounds", 8},
                         Case{"each thread waits every round", 1}})
    {
        SCOPED_TRACE(c.name);
        std::atomic<int> ran{0}, finished{0};
        auto counted = [&]
        {
            return SharedPtr<RecordingTask>(new RecordingTask(
                [&]
                {
                    ran.fetch_add(1);
                    return true;
                }));
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back(
                [&]
                {
                    for (int round = 1; round <= kRounds; ++round)
                    {
                        list->Enqueue(AsBase(counted()));
                        list->Flush();
                        SpawnAndLeave(counted());
                        outOfOrder->KeepSpawnedTasksWaitedFor();
                        // One thread at a time joins the list; the others
                        // are answered at once.
                        if (c.waitEvery != 0 && round % c.waitEvery == 0)
                        {
                            const WaitResult result = list->WaitForCompletion(nullptr);
                            EXPECT_TRUE(result == TE_WAIT_COMPLETED || result == TE_WAIT_MASTER_THREAD_ALREADY_JOINED)
                                << result;
                        }
                    }
                    finished.fetch_add(1);
                });
        // A wait that never returns cannot be joined: the process ends.
        if (!WaitFor([&] { return finished.load() == kThreads; }))
        {
            std::fprintf(stderr, "%s: %d of %d threads still in the list's calls, %d of %d tasks ran\n", c.name,
                         kThreads - finished.load(), kThreads, ran.load(), 2 * kThreads * kRounds);
            std::_Exit(1);
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_TRUE(WaitFor([&] { return ran.load() == 2 * kThreads * kRounds; }))
            << ran.load() << " of " << 2 * kThreads * kRounds << " ran";
        EXPECT_TRUE(WaitFor([&] { return list->GetRefCnt() == 1; })) << "a task of the list did not end";
    }
}

TEST(CommandList, OutOfOrderNestedWaitAndSelfRelease)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    // A task that waits for its own list from inside: WaitForIdle does not nest.
    {
        SharedPtr<ITaskList> list = MakeList(device, 1);
        base_command_list* base = AsList(list);
        SharedPtr<RecordingTask> nested(new RecordingTask([&] {
            base->WaitForIdle();
            return true;
        }));
        list->Enqueue(AsBase(nested));
        EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
        EXPECT_TRUE(WaitFor([&] { return nested->IsCompleted(); }));
    }
    // A task that drops the last reference to its own list.
    {
        auto* holder = new SharedPtr<ITaskList>(MakeList(device, 1));
        SharedPtr<RecordingTask> dropper(new RecordingTask([holder] {
            delete holder;
            return true;
        }));
        (*holder)->Enqueue(AsBase(dropper));
        (*holder)->Flush();
        EXPECT_TRUE(WaitFor([&] { return dropper->IsCompleted(); }));
    }
    device->ShutDown();
}

/// Runs `body(i)` for i in [0, count) as tasks of an out-of-order list of the
/// device, each lingering so that the workers join in.
template <class Body>
void OnWorkers(const SharedPtr<ITEDevice>& device, int count, std::chrono::microseconds linger, Body body)
{
    SharedPtr<ITaskList> runner = MakeList(device, TE_CMD_LIST_OUT_OF_ORDER);
    for (int i = 0; i < count; ++i)
        runner->Enqueue(AsBase(SharedPtr<RecordingTask>(new RecordingTask([&, i] {
            std::this_thread::sleep_for(linger);
            body(i);
            return true;
        }))));
    runner->Flush();
    EXPECT_EQ(runner->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
}

/// Takes a device-command place `tries` times on the device's workers; answers
/// how many were given.
int TakePlacesOnWorkers(const SharedPtr<ITEDevice>& device, ITaskList& list, int tries)
{
    std::atomic<int> taken{0};
    OnWorkers(device, tries, std::chrono::microseconds(100), [&](int) {
        if (list.TakeDeviceCommandPlace())
            taken.fetch_add(1);
    });
    return taken.load();
}

/// Returns `count` places on the device's workers, so that they end up kept
/// at many positions.
void ReturnPlacesOnWorkers(const SharedPtr<ITEDevice>& device, ITaskList& list, int count)
{
    OnWorkers(device, count, std::chrono::microseconds(500), [&](int) { list.ReturnDeviceCommandPlace(); });
}

TEST(CommandList, DeviceCommandPlacesAreNeitherLostNorMadeWhereverTheyAreTakenAndReturned)
{
    // Capacities below, at and above what one worker takes from the list at
    // a time, and one no multiple of it.
    for (unsigned int capacity : {1u, 8u, 37u, 200u})
    {
        SCOPED_TRACE(capacity);
        SharedPtr<ITEDevice> device = MakeDevice(Workers());
        CommandListCreationParam param;
        param.cmdListType = TE_CMD_LIST_OUT_OF_ORDER;
        param.deviceCommandCapacity = capacity;
        SharedPtr<ITaskList> list = device->CreateTaskList(param);
        ASSERT_TRUE(list);
        const int tries = int(capacity) * 3 + 50;
        // Every place once, taken on whichever workers.
        EXPECT_EQ(TakePlacesOnWorkers(device, *list, tries), int(capacity));
        EXPECT_FALSE(list->TakeDeviceCommandPlace());
        // Returned on the workers, every place is found again by this thread
        // alone (most were returned on other threads); returned here, by the
        // workers; round after round.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            ReturnPlacesOnWorkers(device, *list, int(capacity));
            unsigned int here = 0;
            while (here <= capacity && list->TakeDeviceCommandPlace())
                ++here;
            EXPECT_EQ(here, capacity);
            for (unsigned int i = 0; i < capacity; ++i)
                list->ReturnDeviceCommandPlace();
            EXPECT_EQ(TakePlacesOnWorkers(device, *list, tries), int(capacity));
            EXPECT_FALSE(list->TakeDeviceCommandPlace());
        }
        ReturnPlacesOnWorkers(device, *list, int(capacity));
        list.Reset();
        device->ShutDown();
    }
    // A list without a capacity always has a place.
    SharedPtr<ITEDevice> device = MakeDevice(1);
    SharedPtr<ITaskList> unbounded = MakeList(device, 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(unbounded->TakeDeviceCommandPlace());
    unbounded.Reset();
    device->ShutDown();
}

/// A recording task that leads the task given to it: the list runs that one
/// after it.
class LeadingTask : public RecordingTask
{
public:
    LeadingTask(std::atomic<int>& clock, SharedPtr<ITaskBase> next)
        : RecordingTask([this, &clock] {
              m_order = clock.fetch_add(1);
              return true;
          }),
          m_next(std::move(next))
    {
    }
    SharedPtr<ITaskBase> TakeNextSpawned() override
    {
        m_handOvers.fetch_add(1);
        return std::move(m_next);
    }
    SharedPtr<ITaskBase> m_next;
    std::atomic<int> m_handOvers{0};
    int m_order = -1;
};

TEST(CommandList, ASpawnedTaskRunsTheTasksItLeadsInOrderInItsOwnTaskOrCancelsThemAll)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    // Out of order (spawned into the group), then in order and immediate
    // (run on the spawning thread); then an out-of-order list canceled first.
    for (int variant : {1, 0, 2, 3})
    {
        SCOPED_TRACE(variant);
        SharedPtr<ITaskList> list = MakeList(device, variant == 3 ? 1 : variant);
        if (variant == 3)
            list->Cancel();
        std::atomic<int> clock{0};
        std::vector<SharedPtr<LeadingTask>> tasks(5);
        for (int i = 4; i >= 0; --i)
            tasks[i] = SharedPtr<LeadingTask>(
                new LeadingTask(clock, i < 4 ? SharedPtr<ITaskBase>(tasks[i + 1].GetPtr()) : nullptr));
        SharedPtr<IThreadLibTaskGroup> group = list->GetNDRangeChildrenTaskGroup();
        ASSERT_TRUE(group);
        list->Spawn(SharedPtr<ITaskBase>(tasks[0].GetPtr()), *group);
        group->Wait();
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(tasks[i]->m_handOvers.load(), 1);
            EXPECT_EQ(tasks[i]->m_executions.load(), variant == 3 ? 0 : 1);
            EXPECT_EQ(tasks[i]->m_cancels.load(), variant == 3 ? 1 : 0);
            if (variant != 3)
            {
                EXPECT_EQ(tasks[i]->m_order, i);
                EXPECT_EQ(tasks[i]->m_thread, tasks[0]->m_thread) << "one task runs them all";
            }
            // Each was let go once it ran: the test holds the last reference.
            EXPECT_EQ(tasks[i]->GetRefCnt(), 1);
        }
        tasks.clear();
        list.Reset();
    }
    device->ShutDown();
}

/// A lead that cancels its list as it runs and would then run the tasks it
/// leads itself.
class CancelingLead : public LeadingTask
{
public:
    CancelingLead(std::atomic<int>& clock, SharedPtr<ITaskBase> next, ITaskList& list)
        : LeadingTask(clock, std::move(next))
    {
        m_body = [&list] {
            list.Cancel();
            return true;
        };
    }
    SharedPtr<ITaskBase> RunFollowersAndTakeNext() override
    {
        m_followerRuns.fetch_add(1);
        for (SharedPtr<ITaskBase> task = TakeNextSpawned(); task;)
        {
            SharedPtr<ITaskBase> after = task->TakeNextSpawned();
            static_cast<RecordingTask*>(task.GetPtr())->Execute();
            task->CompleteAndCheckSyncPoint();
            task = std::move(after);
        }
        return nullptr;
    }
    std::atomic<int> m_followerRuns{0};
};

TEST(CommandList, TasksBehindALeadWhoseListIsCanceledAreCanceledNotRunByTheLead)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    for (int variant : {1, 0})
    {
        SCOPED_TRACE(variant);
        SharedPtr<ITaskList> list = MakeList(device, variant);
        std::atomic<int> clock{0};
        std::vector<SharedPtr<LeadingTask>> followers(3);
        for (int i = 2; i >= 0; --i)
            followers[i] = SharedPtr<LeadingTask>(
                new LeadingTask(clock, i < 2 ? SharedPtr<ITaskBase>(followers[i + 1].GetPtr()) : nullptr));
        SharedPtr<CancelingLead> lead(new CancelingLead(clock, SharedPtr<ITaskBase>(followers[0].GetPtr()), *list));
        SharedPtr<IThreadLibTaskGroup> group = list->GetNDRangeChildrenTaskGroup();
        ASSERT_TRUE(group);
        list->Spawn(SharedPtr<ITaskBase>(lead.GetPtr()), *group);
        group->Wait();
        EXPECT_EQ(lead->m_executions.load(), 1);
        EXPECT_EQ(lead->m_followerRuns.load(), 0);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(followers[i]->m_executions.load(), 0);
            EXPECT_EQ(followers[i]->m_cancels.load(), 1);
        }
        followers.clear();
        lead.Reset();
        list.Reset();
    }
    device->ShutDown();
}

/// A spawned task that holds its list, as a kernel's child command does, and
/// lets it go as it ends, run or canceled: the last task of a list to end
/// destroys the list, wherever that happens. As it runs, it may cancel the
/// list, or run the tasks behind it itself.
class ListHoldingTask : public RecordingTask
{
public:
    enum Role
    {
        Plain,
        CancelsList,
        RunsFollowers,
    };
    ListHoldingTask(const SharedPtr<ITaskList>& list, SharedPtr<ITaskBase> next, Role role)
        : m_list(list), m_next(std::move(next)), m_role(role)
    {
        ITaskList* raw = list.GetPtr();
        if (role == CancelsList)
            m_body = [raw] {
                raw->Cancel();
                return true;
            };
    }
    bool CompleteAndCheckSyncPoint() override
    {
        const bool syncPoint = RecordingTask::CompleteAndCheckSyncPoint();
        End();
        return syncPoint;
    }
    void Cancel() override
    {
        RecordingTask::Cancel();
        End();
    }
    SharedPtr<ITaskBase> TakeNextSpawned() override { return std::move(m_next); }
    SharedPtr<ITaskBase> RunFollowersAndTakeNext() override
    {
        if (m_role != RunsFollowers)
            return TakeNextSpawned();
        for (SharedPtr<ITaskBase> task = TakeNextSpawned(); task;)
        {
            SharedPtr<ITaskBase> after = task->TakeNextSpawned();
            static_cast<RecordingTask*>(task.GetPtr())->Execute();
            task->CompleteAndCheckSyncPoint();
            task = std::move(after);
        }
        return nullptr;
    }
    bool StillHoldsList() const { return bool(m_list); }

private:
    void End()
    {
        SharedPtr<ITaskList> last = std::move(m_list);
    }
    SharedPtr<ITaskList> m_list;
    SharedPtr<ITaskBase> m_next;
    const Role m_role;
};

// Under AddressSanitizer this shows any read of a list after the end of its
// last task: here nothing else holds the list, so that end destroys it.
TEST(CommandList, AListHeldOnlyByItsSpawnedTasksGoesWithTheLastOfThemUntouched)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    std::atomic<int> wrong{0};
    auto spawnRounds = [&](int thread) {
        for (int round = 0; round < kRounds; ++round)
        {
            const int seed = thread * kRounds + round;
            // In order and immediate run the tasks on this thread, out of
            // order on a worker; the list canceled before the tasks run, by
            // the lead as it runs, or never (the lead running the others or not).
            const int kind = seed % 3;
            const int mode = (seed / 3) % 4;
            const int length = 1 + (seed / 12) % 4;
            SharedPtr<ITaskList> list = MakeList(device, kind);
            if (mode == 1)
                list->Cancel();
            const ListHoldingTask::Role leadRole = mode == 2   ? ListHoldingTask::CancelsList
                                                   : mode == 3 ? ListHoldingTask::RunsFollowers
                                                               : ListHoldingTask::Plain;
            std::vector<SharedPtr<ListHoldingTask>> tasks(length);
            for (int i = length - 1; i >= 0; --i)
                tasks[i] = SharedPtr<ListHoldingTask>(new ListHoldingTask(
                    list, i + 1 < length ? SharedPtr<ITaskBase>(tasks[i + 1].GetPtr()) : nullptr,
                    i == 0 ? leadRole : ListHoldingTask::Plain));
            SharedPtr<IThreadLibTaskGroup> group = list->GetNDRangeChildrenTaskGroup();
            ITaskList* raw = list.GetPtr();
            list.Reset();
            raw->Spawn(SharedPtr<ITaskBase>(tasks[0].GetPtr()), *group);
            group->Wait();
            for (int i = 0; i < length; ++i)
            {
                const bool runs = mode == 0 || mode == 3 || (mode == 2 && i == 0);
                if (tasks[i]->m_executions.load() != (runs ? 1 : 0) ||
                    tasks[i]->m_cancels.load() != (runs ? 0 : 1) || !tasks[i]->IsCompleted() ||
                    tasks[i]->StillHoldsList())
                    wrong.fetch_add(1);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(spawnRounds, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    device->ShutDown();
}

// Process shutdown is permanent, so it runs in its own process.
TEST(ShutdownVariant, FlushDoesNothingAndTasksAreCanceled)
{
    if (!EnvSet("ZEMYX_TE_TEST_SHUTDOWN"))
        GTEST_SKIP() << "runs in the shutdown variant";
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = MakeList(device, 0);
    SharedPtr<ITaskList> immediate = MakeList(device, 2);
    SharedPtr<RecordingTask> queued(new RecordingTask);
    list->Enqueue(AsBase(queued));
    Zemyx::OpenCL::Utils::UpdateShutdownMode(Zemyx::OpenCL::Utils::PROCESS_SHUTTING_DOWN);
    EXPECT_TRUE(list->Flush());
    EXPECT_EQ(AsList(list)->GetExecutorRequests().load(), 0u);
    SharedPtr<RecordingTask> now(new RecordingTask);
    immediate->Enqueue(AsBase(now));
    EXPECT_EQ(now->m_executions.load(), 0);
    EXPECT_EQ(now->m_cancels.load(), 1);
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    EXPECT_EQ(queued->m_executions.load(), 0);
    EXPECT_EQ(queued->m_cancels.load(), 1);
    device->ShutDown();
}

} // namespace
