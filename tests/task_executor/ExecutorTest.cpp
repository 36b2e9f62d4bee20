/*
 * Exercises a TBB-based executor from the sizing of its worker pool up to devices, sub-devices,
 * thread records, trapped workers and the resumable barrier. Most tests share the process-wide
 * Executor() and read its size through Workers(), so their expectations follow whatever
 * configuration the process started with. The usual path is to make a device, run work through its
 * main arena or a task list, then call ShutDown and look at the state left behind. Variants chosen
 * by environment variables skip tests that don't fit them. The Finalize test ends the executor for
 * the whole process and runs only in its own variant.
 */
#include "TestSupport.h"

#include "ArenaHandler.h"
#include "TaskGroups.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace Zemyx::OpenCL::TaskExecutor;
using namespace Zemyx::OpenCL::TaskExecutor::Test;

namespace
{
// As a worker request this yields the smaller of parallelism and processors: 8 and 4 give 4. As a
// thread count for a root device it asks for as many threads as the workers and nodes allow.
constexpr unsigned kAuto = 0xFFFFFFFFu;

TEST(WorkerCount, FollowsRequestParallelismAndProcessors)
{
    // Explicit requests below two are raised to two (0 with 4 and 4 gives 2), except where the
    // parallelism is 1, which leaves one worker. Processors cap an explicit request (4 on 2 gives
    // 2), but a parallelism above 1 doesn't: 3 with parallelism 2 and 8 processors stays 3.
    struct Case
    {
        unsigned requested;
        size_t parallelism;
        unsigned long long processors;
        unsigned expected;
    } cases[] = {
        {kAuto, 16, 16, 16}, {1, 16, 16, 2}, {64, 16, 16, 16}, {kAuto, 1, 16, 1}, {1, 1, 16, 1},
        {4, 8, 2, 2},        {kAuto, 8, 4, 4}, {0, 4, 4, 2},   {3, 2, 8, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeWorkerCount(c.requested, c.parallelism, c.processors), c.expected)
            << c.requested << " " << c.parallelism << " " << c.processors;
    // Sizes go up to the next multiple of four: 1000001 becomes 1000004, while a multiple of four,
    // zero included, stays as it is.
    EXPECT_EQ(RoundWorkerStackSize(1000001), 1000004u);
    EXPECT_EQ(RoundWorkerStackSize(1000004), 1000004u);
    EXPECT_EQ(RoundWorkerStackSize(0), 0u);
}

TEST(WorkerCount, StackSizeControlIsNoneForZeroAndNeverBelowTheThreadMinimum)
{
    // The platform's minimum is rounded the same way as a request, so the expected floor is itself
    // a multiple of four.
    const size_t minimum = RoundWorkerStackSize(static_cast<size_t>(sysconf(_SC_THREAD_STACK_MIN)));
    // Rounding the largest size_t up would wrap around to 0, which means no control at all. The
    // expected value is therefore the largest multiple of four, kMax - 3, reached from both kMax
    // and kMax - 3.
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    const struct
    {
        size_t requested;
        size_t expected;
    } cases[] = {
        {0, 0},           {1, minimum},         {1000, minimum},  {minimum - 1, minimum},
        {1000001, 1000004}, {8u << 20, 8u << 20}, {kMax, kMax & ~size_t(3)}, {kMax - 3, kMax - 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkerStackSizeControlValue(c.requested), c.expected) << c.requested;
}

// Runs in every process: its expectations come from the configuration the
// environment used.
TEST(InitVariant, SecondInitKeepsTheFirstResultAndTbbAgrees)
{
    ASSERT_GT(Workers(), 0u);
    // Neither argument may take effect: the count returned is the first Init's, and the checks
    // that follow compare TBB's active limits with that first configuration too.
    EXPECT_EQ(Executor().Init(5, nullptr, 12345), Workers());
    EXPECT_EQ(Executor().GetMaxNumOfConcurrentThreads(), Workers());
    EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), Workers());
    // No control for 0: TBB's own default holds.
    const size_t stack = tbb::global_control::active_value(tbb::global_control::thread_stack_size);
    if (RequestedStack() == 0)
        EXPECT_GT(stack, 0u);
    else
        EXPECT_EQ(stack, WorkerStackSizeControlValue(RequestedStack()));
    if (EnvSet("ZEMYX_TE_TEST_WORKERS") && std::string(getenv("ZEMYX_TE_TEST_WORKERS")) == "1")
    {
        // One worker asked for: two when the library allows two, which
        // depends on the processors the process may run on (one under
        // taskset -c 0), not on how many the machine has.
        EXPECT_EQ(Workers(), tbb::info::default_concurrency() >= 2 ? 2u : 1u);
    }
}

// Runs in every process, whatever stack size the environment asked for: the
// tasks a thread spawns in a device's arena are taken by other threads of the
// arena. Each task waits until tasks run on as many threads as it wants, so
// the case ends only when others took some.
TEST(InitVariant, WorkSpawnedInADeviceArenaIsTakenByOtherThreads)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    ASSERT_TRUE(device);
    // With a single worker this is 1, so a task satisfies the condition by its own arrival and the
    // test still ends. Three is enough to show sharing without needing every worker to turn up.
    const size_t wanted = std::min<size_t>(Workers(), 3);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> satisfied{0};
    // One guard for all: once a task gave up, the others do not wait again.
    std::atomic<bool> gaveUp{false};
    // Running the body through the main arena makes group.run spawn into that arena. The calling
    // thread takes part in the work while it sits in group.wait.
    AsTEDevice(device)->GetMainArena().Execute(
        [&]
        {
            tbb::task_group group;
            for (int i = 0; i < 16; ++i)
                group.run(
                    [&]
                    {
                        {
                            // The inner scope drops the mutex before WaitFor, whose predicate
                            // locks it again. std::mutex isn't recursive, so holding it across the
                            // wait would block the task on itself.
                            std::lock_guard<std::mutex> guard(lock);
                            threads.insert(std::this_thread::get_id());
                        }
                        WaitFor(
                            [&]
                            {
                                std::lock_guard<std::mutex> guard(lock);
                                return threads.size() >= wanted || gaveUp.load();
                            });
                        // The size is read again under the lock rather than taken from WaitFor's
                        // answer. The set only grows, so a task that saw enough threads still sees
                        // them here, and one that timed out may yet count as satisfied.
                        std::lock_guard<std::mutex> guard(lock);
                        if (threads.size() >= wanted)
                            satisfied.fetch_add(1);
                        else
                            gaveUp = true;
                    });
            group.wait();
        });
    EXPECT_EQ(satisfied.load(), 16) << threads.size() << " threads ran the tasks";
    device->ShutDown();
}

TEST(NumaDiscovery, PlacementValueAndNodeCountDecide)
{
    // The value is compared without regard to case, and an empty string or a null pointer, as
    // getenv returns for an unset variable, counts as no placement.
    EXPECT_TRUE(IsNumaDomainsPlacement("numa_domains"));
    EXPECT_TRUE(IsNumaDomainsPlacement("NUMA_Domains"));
    EXPECT_FALSE(IsNumaDomainsPlacement("sockets"));
    EXPECT_FALSE(IsNumaDomainsPlacement(""));
    EXPECT_FALSE(IsNumaDomainsPlacement(nullptr));
    // The rest of the test overwrites and finally unsets both variables, which would wipe out the
    // setting a variant process was started with. The checks on the value alone have already run.
    if (EnvSet("SYCL_CPU_PLACES") || EnvSet("MORVA_CPU_PLACES"))
        GTEST_SKIP() << "placement set by the variant";

    // NUMA support needs both the numa_domains value and more than one entry in the node list: {0}
    // stays disabled. The SYCL variable wins when both are set, so "cores" there turns the feature
    // off even though the other variable says numa_domains.
    struct Case
    {
        const char* sycl;
        const char* morva;
        std::vector<int> nodes;
        bool enabled;
    } cases[] = {
        {"NUMA_Domains", nullptr, {0, -1}, true},
        {"numa_domains", nullptr, {0}, false},
        {"cores", nullptr, {0, -1}, false},
        {nullptr, "Numa_Domains", {0, -1}, true},
        {"cores", "numa_domains", {0, -1}, false},
    };
    for (const Case& c : cases)
    {
        c.sycl ? setenv("SYCL_CPU_PLACES", c.sycl, 1) : unsetenv("SYCL_CPU_PLACES");
        c.morva ? setenv("MORVA_CPU_PLACES", c.morva, 1) : unsetenv("MORVA_CPU_PLACES");
        // Each case gets an executor of its own, with the node list injected, so neither the
        // machine's topology nor the shared Executor() affects the result. The lambda refers to c,
        // which outlives the executor.
        TBBTaskExecutor executor([&c] { return c.nodes; });
        executor.InitTBBNuma();
        EXPECT_EQ(executor.IsTBBNumaEnabled(), c.enabled) << (c.sycl ? c.sycl : "-");
    }
    // Clears what the last case set: the unplaced executor below needs both variables absent, and
    // later tests in this process would otherwise inherit them.
    unsetenv("SYCL_CPU_PLACES");
    unsetenv("MORVA_CPU_PLACES");
    TBBTaskExecutor unplaced([] { return std::vector<int>{0, -1}; });
    unplaced.InitTBBNuma();
    EXPECT_FALSE(unplaced.IsTBBNumaEnabled());
}

TEST(RootDeviceParam, AdjustsAndRejects)
{
    // One level: an automatic count takes all workers, less the reserved slots when masters may
    // not join, but at least one: 8 - 1 gives 7, and 9 reserved of 8 gives 1. Two levels: the
    // first becomes the node count and the second each node's share, (8 - 2) / 2 = 3. A share of
    // zero is rejected, as with 8 workers over 16 nodes, and so are level counts other than 1 and
    // 2, zero threads and explicit counts above the workers.
    struct Case
    {
        unsigned levels, t0, t1, disabled, reserved;
        unsigned workers;
        size_t nodes;
        bool accepted;
        unsigned expect0, expect1;
    } cases[] = {
        {0, 4, 0, 0, 1, 8, 0, false, 0, 0},
        {3, 2, 2, 0, 1, 8, 2, false, 0, 0},
        {1, 0, 0, 0, 1, 8, 0, false, 0, 0},
        {1, 9, 0, 0, 1, 8, 0, false, 0, 0},
        {1, 8, 0, 0, 1, 8, 0, true, 8, 0},
        {1, kAuto, 0, 0, 1, 8, 0, true, 8, 0},
        {1, kAuto, 0, 1, 1, 8, 0, true, 7, 0},
        {1, kAuto, 0, 1, 9, 8, 0, true, 1, 0},
        {2, kAuto, 0, 0, 1, 8, 2, true, 2, 4},
        {2, kAuto, 0, 1, 2, 8, 2, true, 2, 3},
        {2, kAuto, 0, 0, 1, 8, 0, false, 0, 0},
        {2, kAuto, 0, 0, 1, 8, 16, false, 0, 0},
        {2, kAuto, 0, 1, 8, 8, 2, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        RootDeviceCreationParam p;
        p.uiNumOfLevels = c.levels;
        p.uiThreadsPerLevel[0] = c.t0;
        p.uiThreadsPerLevel[1] = c.t1;
        p.mastersJoiningDisabled = c.disabled;
        p.uiNumOfReservedMasterSlots = c.reserved;
        const bool accepted = AdjustRootDeviceParam(p, c.workers, c.nodes);
        EXPECT_EQ(accepted, c.accepted) << c.levels << " " << c.t0 << " " << c.nodes;
        // The counts are compared only for parameters that were accepted; what a rejected
        // parameter block holds afterwards is left open. The second count matters only with two
        // levels.
        if (accepted && c.accepted)
        {
            EXPECT_EQ(p.uiThreadsPerLevel[0], c.expect0);
            if (c.levels == 2)
            {
                EXPECT_EQ(p.uiThreadsPerLevel[1], c.expect1);
            }
        }
    }
}

TEST(RootDevice, ArenasFollowTheParameters)
{
    const unsigned w = Workers();
    // Reserved slots are cut to the arena's size, so 3 of 1 becomes 1. Disabling master joining
    // brings them to 0, except in an arena of one thread, which keeps its single slot reserved.
    struct Case
    {
        unsigned threads, reserved;
        bool disabled;
        unsigned expectReserved;
    } cases[] = {{w, 1, false, 1}, {w, 1, true, w == 1 ? 1u : 0u}, {1, 1, true, 1}, {1, 3, false, 1}};
    for (const Case& c : cases)
    {
        SharedPtr<ITEDevice> device = MakeDevice(c.threads, c.reserved, c.disabled);
        ASSERT_TRUE(device);
        TEDevice* te = AsTEDevice(device);
        EXPECT_EQ(te->GetMainArena().GetMaxConcurrency(), c.threads);
        EXPECT_EQ(te->GetMainArena().GetReservedSlots(), c.expectReserved);
        EXPECT_EQ(te->GetConcurrency(), c.threads);
        EXPECT_EQ(te->GetState(), TEDevice::READY);
        device->ShutDown();
    }
    // A root device can't be empty or larger than the worker pool; creation then yields a null
    // pointer instead of a clamped device.
    EXPECT_FALSE(MakeDevice(0));
    EXPECT_FALSE(MakeDevice(w + 1));
}

TEST(RootDevice, SubDevicesKeepCountsWithinTheParent)
{
    const unsigned w = Workers();
    SharedPtr<ITEDevice> root = MakeDevice(w);
    ASSERT_TRUE(root);
    // Sub-device counts are clamped where a root device would be refused: 0 takes the parent's
    // whole concurrency, and twice the parent's count is cut back to it.
    EXPECT_EQ(root->CreateSubDevice(0, nullptr, false)->GetConcurrency(), w);
    EXPECT_EQ(root->CreateSubDevice(2 * w, nullptr, false)->GetConcurrency(), w);
    EXPECT_EQ(root->CreateSubDevice(1, nullptr, false)->GetConcurrency(), 1u);
    SharedPtr<ITEDevice> noJoin = root->CreateSubDevice(0, nullptr, true);
    EXPECT_TRUE(AsTEDevice(noJoin)->IsMasterJoinDisabled());
    // This reads the stored parameters and not the arena, so 0 is expected even with one worker,
    // where a root device's arena still reports one reserved slot.
    EXPECT_EQ(AsTEDevice(noJoin)->GetParams().uiNumOfReservedMasterSlots, 0u);
    noJoin->ShutDown();
    root->ShutDown();
}

TEST(ThreadRecord, AnswersInsideAndOutsideArenas)
{
    // Pins the record's size, so a field added or reordered with a change of size fails the build
    // here.
    static_assert(sizeof(TBB_PerActiveThreadData) == 48);
    int userData = 0;
    RootDeviceCreationParam p;
    p.uiThreadsPerLevel[0] = Workers();
    SharedPtr<ITEDevice> device = Executor().CreateRootDevice(p, &userData, nullptr);
    TEDevice* te = AsTEDevice(device);
    EXPECT_EQ(Executor().GetPosition(2), 0xFFFFFFFFu);

    // A fresh thread has no earlier stay in an arena behind it, so its answers before entry are
    // those of a plain application thread: no device, no position, but a master.
    std::thread outsider([&] {
        EXPECT_EQ(Executor().GetCurrentDevice().first, nullptr);
        EXPECT_TRUE(Executor().IsMaster());
        EXPECT_EQ(Executor().GetPosition(0), 0xFFFFFFFFu);
        // Outside: the record after the workers'; one record serves all.
        EXPECT_EQ(CallingThreadSlot(Workers() + 1), Workers());
        EXPECT_EQ(CallingThreadSlot(1), 0u);
        te->GetMainArena().GetArena().execute([&] {
            // The cast to ITEDevice comes before the one to void* because the record's pointer is
            // compared as a raw address, and a base subobject need not start where the TEDevice
            // does.
            EXPECT_EQ(Executor().GetCurrentDevice().first, static_cast<void*>(static_cast<ITEDevice*>(te)));
            EXPECT_EQ(Executor().GetCurrentDevice().second, &userData);
            EXPECT_TRUE(Executor().IsMaster());
            EXPECT_LT(Executor().GetPosition(0), Workers());
            // Inside: the thread's own position, never the outsiders' record.
            EXPECT_EQ(CallingThreadSlot(Workers() + 1), Executor().GetPosition(0));
            EXPECT_EQ(CallingThreadSlot(1), 0u);
            // This device has one level, so level 1 has no position even inside the arena, and the
            // out-of-range level 2 gets the same answer.
            EXPECT_EQ(Executor().GetPosition(1), 0xFFFFFFFFu);
            EXPECT_EQ(Executor().GetPosition(2), 0xFFFFFFFFu);
        });
        EXPECT_EQ(Executor().GetCurrentDevice().first, nullptr);
    });
    outsider.join();

    if (Workers() >= 2)
    {
        task_group_with_reference group;
        std::atomic<bool> seen{false};
        // The test thread waits from outside the device's arena, so the task falls to a TBB
        // worker. That makes this the counterpart to the outsider above: same device and position
        // rules, but IsMaster is false.
        group.enqueue(te->GetMainArena().GetArena(), [&] {
            EXPECT_FALSE(Executor().IsMaster());
            EXPECT_EQ(Executor().GetCurrentDevice().first, static_cast<void*>(static_cast<ITEDevice*>(te)));
            EXPECT_LT(Executor().GetPosition(0), Workers());
            EXPECT_EQ(CallingThreadSlot(Workers() + 1), Executor().GetPosition(0));
            seen = true;
        });
        group.wait();
        EXPECT_TRUE(seen);
    }
    device->ShutDown();
    EXPECT_EQ(te->GetThreadsInside(), 0);
}

// Workers that an enqueued task woke keep arriving after it ran; a shutdown
// right after it leaves none of them counted inside the device.
TEST(ThreadRecord, WorkersArrivingDuringShutDownAreNotLeftInside)
{
    if (Workers() < 2)
        GTEST_SKIP() << "needs two workers";
    // Whether a late worker meets the shutdown is a matter of timing, so the sequence is repeated
    // with a new device each round. One empty task per worker wakes as many of them as possible.
    for (int round = 0; round < 100; ++round)
    {
        SharedPtr<ITEDevice> device = MakeDevice(Workers());
        ASSERT_TRUE(device);
        TEDevice* te = AsTEDevice(device);
        task_group_with_reference group;
        for (unsigned i = 0; i < Workers(); ++i)
            group.enqueue(te->GetMainArena().GetArena(), [] {});
        group.wait();
        device->ShutDown();
        ASSERT_EQ(te->GetThreadsInside(), 0) << "round " << round;
    }
}

TEST(ThreadRecord, ThreadsBeyondTheArrayGetHeapRecords)
{
    TBB_ThreadManager& manager = Executor().GetThreadManager();
    EXPECT_EQ(manager.GetArraySize(), Workers() + 8ull);
    // Two more threads than the array has records: with 4 workers the array holds 12 and 14
    // threads register, so at least two must get heap records.
    const size_t threads = Workers() + 8 + 2;
    std::vector<TBB_PerActiveThreadData*> records(threads);
    std::vector<std::thread> pool;
    for (size_t i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            // Each thread writes only its own element of a vector sized beforehand, so no lock is
            // needed. The second call must find the record the first one registered.
            records[i] = manager.RegisterAndGetCurrentThreadDescriptor();
            EXPECT_EQ(manager.RegisterAndGetCurrentThreadDescriptor(), records[i]);
        });
    for (auto& t : pool)
        t.join();
    // Nothing holds the threads alive together, so some may end before others start. Distinct
    // pointers therefore also mean that a record isn't handed on once its thread has ended.
    std::set<TBB_PerActiveThreadData*> distinct(records.begin(), records.end());
    EXPECT_EQ(distinct.size(), threads);
    size_t heap = 0;
    for (auto* record : records)
        heap += manager.IsArrayRecord(record) ? 0 : 1;
    // A lower bound, since threads outside this test may already occupy array records and push
    // more of these onto the heap.
    EXPECT_GE(heap, 2u);
}

// Returns itself from OnThreadEntry and expects the same pointer back in OnThreadExit, which shows
// that the entry's result is carried through the stay. Entries are kept in order with their
// firstTime flag, under a lock because threads may enter concurrently.
class CountingObserver : public ITaskExecutorObserver
{
public:
    void* OnThreadEntry(bool firstTime) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries.push_back(firstTime);
        return this;
    }
    void OnThreadExit(void* data) override
    {
        EXPECT_EQ(data, this);
        m_exits.fetch_add(1);
    }
    int MayThreadLeaveDevice(void*) override { return 0; }

    std::mutex m_lock;
    std::vector<bool> m_entries;
    std::atomic<int> m_exits{0};
};

TEST(ThreadRecord, ObserverIsToldOncePerStay)
{
    // Declared before the device, so it is destroyed after it and the device never holds a
    // dangling observer.
    CountingObserver observer;
    SharedPtr<ITEDevice> device = MakeDevice(1, 1, false, &observer);
    TEDevice* te = AsTEDevice(device);
    // The thread must be new: firstTime is expected to be true on its first stay and false on its
    // second. One slot, reserved for application threads, keeps workers from adding entries of
    // their own.
    std::thread fresh([&] {
        for (int stay = 0; stay < 2; ++stay)
            te->GetMainArena().GetArena().execute([&] {
                // A nested execute is the same stay.
                te->GetMainArena().GetArena().execute([] {});
                EXPECT_EQ(Executor().GetCurrentDevice().first, static_cast<void*>(static_cast<ITEDevice*>(te)));
            });
    });
    fresh.join();
    std::lock_guard<std::mutex> guard(observer.m_lock);
    ASSERT_EQ(observer.m_entries.size(), 2u);
    EXPECT_TRUE(observer.m_entries[0]);
    EXPECT_FALSE(observer.m_entries[1]);
    EXPECT_EQ(observer.m_exits.load(), 2);
    device->ShutDown();
}

TEST(Device, ShutDownMovesThroughTheStatesOnce)
{
    SharedPtr<ITEDevice> device = MakeDevice(1);
    TEDevice* te = AsTEDevice(device);
    // Entering and leaving once gives the device a thread to count in and out before the shutdown
    // checks that none remain.
    te->GetMainArena().GetArena().execute([] {});
    EXPECT_EQ(te->GetState(), TEDevice::READY);
    device->ShutDown();
    EXPECT_EQ(te->GetState(), TEDevice::SHUT_DOWN);
    device->ShutDown();
    EXPECT_EQ(te->GetState(), TEDevice::SHUT_DOWN);
    EXPECT_EQ(te->GetThreadsInside(), 0);
    // A thread entering a shut-down device is not bound to it.
    std::thread late([&] {
        te->GetMainArena().GetArena().execute(
            [] { EXPECT_EQ(Executor().GetCurrentDevice().first, nullptr); });
    });
    late.join();
}

TEST(Device, ShutDownWaitsForThreadsStillInside)
{
    if (Workers() < 2)
        GTEST_SKIP() << "needs a worker in the device";
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    TEDevice* te = AsTEDevice(device);
    std::atomic<bool> running{false}, release{false};
    task_group_with_reference work;
    // The worker stays inside the device until release is set, and the wait on running below makes
    // sure it has entered before ShutDown begins. Otherwise ShutDown could finish with nobody to
    // wait for.
    work.enqueue(te->GetMainArena().GetArena(), [&] {
        running = true;
        WaitFor([&] { return release.load(); });
    });
    ASSERT_TRUE(WaitFor([&] { return running.load(); }));
    std::atomic<bool> shutDown{false};
    // ShutDown blocks while the worker is inside, so it needs a thread of its own; called from
    // here, it would keep this thread from ever setting release.
    std::thread closer([&] {
        device->ShutDown();
        shutDown = true;
    });
    // Compares with >= because the states advance in order and the closer may be past
    // SHUTTING_DOWN by the time this thread looks. Only then does an unset shutDown say that the
    // call is waiting.
    ASSERT_TRUE(WaitFor([&] { return te->GetState() >= TEDevice::SHUTTING_DOWN; }));
    EXPECT_FALSE(shutDown.load());
    release = true;
    closer.join();
    work.wait();
    EXPECT_EQ(te->GetState(), TEDevice::SHUT_DOWN);
    EXPECT_EQ(te->GetThreadsInside(), 0);
}

TEST(Device, TrappedWorkersLeaveExecutorTasksToTheSubmitter)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    TEDevice* te = AsTEDevice(device);
    ASSERT_TRUE(device->AcquireWorkerThreads(-1, kTrapWaitMs));
    // A device holds one set of trapped workers at a time; a second acquire is refused, not
    // queued, until RelinquishWorkerThreads.
    EXPECT_FALSE(device->AcquireWorkerThreads(-1, kTrapWaitMs));
    EXPECT_TRUE(te->HasTrappedWorkers());

    SharedPtr<ITaskList> list = device->CreateTaskList(CommandListCreationParam{});
    SharedPtr<RecordingTask> task(new RecordingTask);
    list->Enqueue(SharedPtr<ITaskBase>(task));
    list->Flush();
    // Checked with no wait after Flush: with the workers trapped, the submitting thread has to run
    // the task itself before Flush returns.
    EXPECT_EQ(task->m_executions.load(), 1);
    EXPECT_EQ(task->m_thread, std::this_thread::get_id());

    device->RelinquishWorkerThreads();
    EXPECT_FALSE(te->HasTrappedWorkers());
    ASSERT_TRUE(device->AcquireWorkerThreads(-1, kTrapWaitMs));
    device->RelinquishWorkerThreads();
    list.Reset();
    device->ShutDown();
}

TEST(Device, EverySubDeviceOfAPartitionComesUpWithTrapping)
{
    const unsigned w = Workers();
    SharedPtr<ITEDevice> root = MakeDevice(w, 0, true);
    // The partition uses whole shares: 5 workers give two sub-devices of 2 threads, and a single
    // worker gives one sub-device of 1. Alternating the last argument covers sub-devices with and
    // without master joining.
    const unsigned parts = w >= 2 ? 2 : 1;
    std::vector<SharedPtr<ITEDevice>> subs;
    for (unsigned i = 0; i < parts; ++i)
        subs.push_back(root->CreateSubDevice(w / parts, nullptr, i % 2 == 0));
    // Every sub-device holds a trapper, whether or not TBB brought its
    // workers yet; a second acquire is refused.
    for (auto& sub : subs)
    {
        EXPECT_TRUE(sub->AcquireWorkerThreads(-1, kTrapWaitMs));
        EXPECT_TRUE(AsTEDevice(sub)->HasTrappedWorkers());
        EXPECT_FALSE(sub->AcquireWorkerThreads(-1, kTrapWaitMs));
    }
    for (auto& sub : subs)
    {
        CommandListCreationParam param;
        // An immediate list runs the task within Enqueue, so the execution count is checked
        // without a Flush or a wait.
        param.cmdListType = TE_CMD_LIST_IMMEDIATE;
        SharedPtr<ITaskList> list = sub->CreateTaskList(param);
        SharedPtr<RecordingTask> task(new RecordingTask);
        list->Enqueue(SharedPtr<ITaskBase>(task));
        EXPECT_EQ(task->m_executions.load(), 1);
    }
    for (auto& sub : subs)
    {
        sub->RelinquishWorkerThreads();
        EXPECT_FALSE(AsTEDevice(sub)->HasTrappedWorkers());
        sub->ShutDown();
    }
    // Everything trapped was given back: the root can hold its share again.
    EXPECT_TRUE(root->AcquireWorkerThreads(-1, kTrapWaitMs));
    EXPECT_FALSE(root->AcquireWorkerThreads(-1, kTrapWaitMs));
    root->RelinquishWorkerThreads();
    root->ShutDown();
}

// Acquire and relinquish race from several threads on one device: the device
// always holds at most one trapper and nothing is released twice
// (AddressSanitizer and ThreadSanitizer runs).
TEST(Device, ConcurrentAcquireAndRelinquishHandOverOneTrapper)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    TEDevice* te = AsTEDevice(device);
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                // Either answer is right here: a concurrent relinquish may
                // remove the trapper before the acquire returns.
                if ((round + t) % 2 == 0)
                    device->AcquireWorkerThreads(-1, kTrapWaitMs);
                else
                    device->RelinquishWorkerThreads();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // The last call to finish may have been an acquire, so this clears any trapper left over. The
    // acquire that follows proves the race left the device usable.
    device->RelinquishWorkerThreads();
    EXPECT_FALSE(te->HasTrappedWorkers());

    EXPECT_TRUE(device->AcquireWorkerThreads(-1, kTrapWaitMs));
    // Shutting down releases what the device still holds.
    device->ShutDown();
    EXPECT_FALSE(te->HasTrappedWorkers());
}

// An application thread waiting inside the device's arena is handed enqueued
// tasks too, trapping tasks no worker has taken among them. It must pass
// them on: held, it would wait for a relinquish it may be the one to make.
TEST(Device, ApplicationThreadWaitingInArenaPassesTrappingTasksOn)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    TEDevice* te = AsTEDevice(device);
    // Every worker spins in an arena of its own, so the trapping task stays
    // queued until a thread in the device's arena takes it.
    const auto workers =
        static_cast<unsigned>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism) - 1);
    if (workers == 0)
        GTEST_SKIP() << "no worker threads";
    // Zero reserved slots leave every slot to workers, so all of them can be tied up here at once.
    tbb::task_arena elsewhere(static_cast<int>(workers), 0);
    // The spinners may start, or leave, after this test has returned: what
    // they share lives as long as the last of them.
    struct Spinners
    {
        std::atomic<unsigned> spinning{0};
        std::atomic<bool> stop{false};
    };
    auto spinners = std::make_shared<Spinners>();
    std::atomic<unsigned>& spinning = spinners->spinning;
    std::atomic<bool>& stop = spinners->stop;
    for (unsigned i = 0; i < workers; ++i)
    {
        auto spin = [spinners]
        {
            spinners->spinning.fetch_add(1);
            while (!spinners->stop.load())
                std::this_thread::yield();
        };
        elsewhere.enqueue(tsan_handoff<decltype(spin)>(std::move(spin), spinners.get()));
    }
    if (!WaitFor([&] { return spinning.load() == workers; }))
    {
        // The spinners end only on this flag. Skipping without setting it would leave the workers
        // that did come spinning for the rest of the process.
        stop.store(true);
        GTEST_SKIP() << "the workers did not all come";
    }
    // The answer isn't checked, because with all workers busy elsewhere the call can run out its
    // wait. What matters is the trapping task it leaves queued in the device's arena.
    device->AcquireWorkerThreads(1, kTrapWaitMs);

    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};
    task_group_with_reference waiting;
    // Keeps the group from being complete, so the application thread stays in wait, where it can
    // be handed queued tasks, until keep is reset.
    task_group_with_reference::reference keep = waiting.reserve();
    std::thread application([&] {
        te->GetMainArena().Execute([&] {
            inside.store(true);
            waiting.wait();
        });
        left.store(true);
    });
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
    // Gives the waiting thread time to take the trapping task: the verdict
    // does not depend on it, only how often a fault would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keep.reset();
    EXPECT_TRUE(WaitFor([&] { return left.load(); })) << "the application thread stayed trapped";
    // Comes after the verdict but before the join: a thread that did get trapped is let go here,
    // so a failure is reported and doesn't hang the test.
    device->RelinquishWorkerThreads();
    application.join();
    stop.store(true);
    device->ShutDown();
}

TEST(ResumableBarrier, ReleasesEachRoundAtItsOwnCount)
{
#if defined(__SANITIZE_THREAD__)
    // TBB parks a suspended task on a stack of its own; ThreadSanitizer cannot
    // follow such stack switches without annotations TBB does not make.
    GTEST_SKIP() << "task suspension is not supported under ThreadSanitizer";
#endif
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    tbb::task_arena& arena = AsTEDevice(device)->GetMainArena().GetArena();
    // Two ND-ranges with barriers of different counts at once, their groups
    // interleaved: each ND-range's arrivals are released only by its own
    // count. A suspended arrival frees its thread, so one thread suffices.
    struct NDRange
    {
        unsigned count;
        std::atomic<unsigned> arrived{0};
        // Counts tasks that came back from the barrier before all arrivals of their own ND-range
        // were in; any value above zero means another range's arrivals released them.
        std::atomic<unsigned> early{0};
    };
    // The pair 4 and 4 has equal counts, so only the key can tell the two ranges apart. With 3 and
    // 5, a barrier that pooled arrivals could release the first range after three mixed ones.
    for (auto counts : {std::pair{3u, 5u}, std::pair{4u, 4u}, std::pair{7u, 2u}})
    {
        NDRange ranges[2];
        ranges[0].count = counts.first;
        ranges[1].count = counts.second;
        task_group_with_reference group;
        arena.execute([&] {
            for (unsigned g = 0; g < std::max(counts.first, counts.second); ++g)
                for (NDRange& range : ranges)
                    if (g < range.count)
                        group.run([&range] {
                            // launchResumableTask receives only the count, so the range must be
                            // made current before the call. After the task resumes, possibly on
                            // another thread, the key must still be its own. It is cleared at the
                            // end because ranges lives for one round only and its address would
                            // otherwise linger.
                            SetCurrentNDRangeKey(&range);
                            range.arrived.fetch_add(1);
                            launchResumableTask(range.count);
                            if (range.arrived.load() < range.count)
                                range.early.fetch_add(1);
                            EXPECT_EQ(GetCurrentNDRangeKey(), &range);
                            SetCurrentNDRangeKey(nullptr);
                        });
            group.wait();
        });
        for (NDRange& range : ranges)
        {
            EXPECT_EQ(range.arrived.load(), range.count);
            EXPECT_EQ(range.early.load(), 0u) << range.count;
        }
    }
    device->ShutDown();
}

} // namespace

namespace
{
// Finalize ends the executor for the process: its own process.
TEST(FinalizeVariant, ShutsEveryDeviceDownAndForgetsTheWorkerCount)
{
    if (!EnvSet("ZEMYX_TE_TEST_FINALIZE"))
        GTEST_SKIP() << "runs in the finalize variant";
    SharedPtr<ITEDevice> root = MakeDevice(Workers());
    SharedPtr<ITEDevice> sub = root->CreateSubDevice(1, nullptr, false);
    SharedPtr<ITaskList> list = root->CreateTaskList(CommandListCreationParam{});
    SharedPtr<RecordingTask> task(new RecordingTask);
    list->Enqueue(SharedPtr<ITaskBase>(task));
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    // The list lets go of the root device before Finalize, while root and sub keep the device
    // objects alive so that their states can still be read afterwards.
    list.Reset();

    Executor().Finalize();
    EXPECT_EQ(Executor().GetMaxNumOfConcurrentThreads(), 0u);
    EXPECT_EQ(AsTEDevice(root)->GetState(), TEDevice::SHUT_DOWN);
    EXPECT_EQ(AsTEDevice(sub)->GetState(), TEDevice::SHUT_DOWN);
    // A later Init starts over.
    EXPECT_GT(Executor().Init(0xFFFFFFFFu, nullptr, RequestedStack()), 0u);
}
} // namespace
