#include "TestSupport.h"

#include "BlockedRanges.h"
#include "TBB_ExecutionSchedulers.h"
#include "TBB_ThreadManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace Zemyx::OpenCL::TaskExecutor;
using namespace Zemyx::OpenCL::TaskExecutor::Test;

namespace
{

/// Records every chunk and every work-group a task set sees.
class RecordingTaskSet : public TaskExecutorDoubles::TaskSetDouble
{
public:
    RecordingTaskSet(size_t x, size_t y, size_t z, unsigned dims, int shape = 0)
        : m_counts{x, y, z}, m_dims(dims), m_shape(shape), m_hits(x * y * z)
    {
        for (auto& h : m_hits)
            h = 0;
    }
    const char* GetTypeName() const override { return "RecordingTaskSet"; }

    int Init(size_t region[], unsigned int& dimCount, size_t) override
    {
        region[0] = m_counts[0];
        region[1] = m_counts[1];
        region[2] = m_counts[2];
        dimCount = m_dims;
        return m_initResult;
    }
    struct Chunk
    {
        size_t first[3], end[3];
        size_t count;
        size_t next[3];
        std::thread::id thread;
        bool detached = false;
        bool orderBroken = false;
    };
    void* AttachToThread(void*, size_t workGroups, const size_t* first, const size_t* end,
                         Zemyx::OpenCL::TaskExecutor::ChunkStorage&) override
    {
        auto* chunk = new Chunk;
        for (int d = 0; d < 3; ++d)
        {
            chunk->first[d] = first[d];
            chunk->end[d] = end[d];
            chunk->next[d] = first[d];
        }
        chunk->count = workGroups;
        chunk->thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(m_lock);
        m_chunks.emplace_back(chunk);
        return chunk;
    }
    void DetachFromThread(void* state) override
    {
        auto* chunk = static_cast<Chunk*>(state);
        EXPECT_FALSE(chunk->detached);
        chunk->detached = true;
    }
    bool ExecuteIteration(size_t x, size_t y, size_t z, void* state) override
    {
        auto* chunk = static_cast<Chunk*>(state);
        // Loop order z, y, x: the ids must come as the next of an odometer.
        if (x != chunk->next[0] || y != chunk->next[1] || z != chunk->next[2])
            chunk->orderBroken = true;
        size_t end[3] = {chunk->end[0], std::max<size_t>(chunk->end[1], 1),
                         std::max<size_t>(chunk->end[2], 1)};
        size_t first[3] = {chunk->first[0], chunk->first[1], chunk->first[2]};
        chunk->next[0] = x + 1;
        chunk->next[1] = y;
        chunk->next[2] = z;
        if (chunk->next[0] == end[0])
        {
            chunk->next[0] = first[0];
            if (++chunk->next[1] == end[1])
            {
                chunk->next[1] = first[1];
                ++chunk->next[2];
            }
        }
        m_hits[(z * m_counts[1] + y) * m_counts[0] + x].fetch_add(1);
        return !(m_failAt && x == m_failAt[0] && y == m_failAt[1] && z == m_failAt[2]);
    }
    bool Finish(FINISH_REASON reason) override
    {
        m_finishes.fetch_add(1);
        m_reason = reason;
        return reason == FINISH_COMPLETED;
    }
    int OptimizeBy() const override { return m_shape; }
    size_t PreferredSequentialItemsPerThread() const override { return m_grain; }
    bool PreferNumaNodes() const override { return true; }

    size_t m_counts[3];
    unsigned m_dims;
    int m_shape;
    int m_initResult = 0;
    size_t m_grain = 1;
    const size_t* m_failAt = nullptr;
    std::vector<std::atomic<int>> m_hits;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::atomic<int> m_finishes{0};
    FINISH_REASON m_reason = FINISH_COMPLETED;
};

bool runOn(const SharedPtr<ITEDevice>& device, int scheduler,
           const SharedPtr<RecordingTaskSet>& taskSet)
{
    CommandListCreationParam param;
    param.preferredScheduling = scheduler;
    SharedPtr<ITaskList> list = device->CreateTaskList(param);
    bool answer = false;
    AsTEDevice(device)->GetMainArena().GetArena().execute(
        [&]
        {
            answer = TBB_ExecutionSchedulers::parallel_execute(*AsList(list),
                                                               SharedPtr<ITaskSet>(taskSet));
        });
    return answer;
}

TEST(Scheduler, EveryGroupRunsOnceInEveryTableEntry)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    for (int scheduler = 0; scheduler < 3; ++scheduler)
        for (int shape = 0; shape < 4; ++shape)
            for (unsigned dims = 1; dims <= 3; ++dims)
            {
                SharedPtr<RecordingTaskSet> ts(
                    new RecordingTaskSet(7, dims > 1 ? 5 : 1, dims > 2 ? 3 : 1, dims, shape));
                EXPECT_TRUE(runOn(device, scheduler, ts));
                SCOPED_TRACE(testing::Message() << scheduler << "/" << shape << "/" << dims);
                for (auto& h : ts->m_hits)
                    EXPECT_EQ(h.load(), 1);
                EXPECT_EQ(ts->m_finishes.load(), 1);
                size_t total = 0;
                for (auto& chunk : ts->m_chunks)
                {
                    EXPECT_TRUE(chunk->detached);
                    EXPECT_FALSE(chunk->orderBroken);
                    total += chunk->count;
                    for (unsigned d = dims; d < 3; ++d)
                        EXPECT_EQ(chunk->end[d], 0u);
                }
                EXPECT_EQ(total, ts->m_hits.size());
            }
    device->ShutDown();
}

/// Each of its groups meets the others at the resumable barrier, as groups of
/// a kernel with a device-wide barrier do.
class MeetingTaskSet : public RecordingTaskSet
{
public:
    using RecordingTaskSet::RecordingTaskSet;
    bool ExecuteIteration(size_t x, size_t y, size_t z, void* state) override
    {
        launchResumableTask(static_cast<unsigned>(m_hits.size()));
        m_released.fetch_add(1);
        return RecordingTaskSet::ExecuteIteration(x, y, z, state);
    }
    bool GroupsWaitForOneAnother() const override { return true; }
    bool RunsOnCallingThread() const override { return m_inTurn; }

    bool m_inTurn = false;
    std::atomic<size_t> m_released{0};
};

TEST(Scheduler, GroupsThatWaitForOneAnotherRunInChunksOfOne)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "task suspension is not supported under ThreadSanitizer";
#endif
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    // A launch that never ends fails the run instead of hanging it.
    std::mutex lock;
    std::condition_variable changed;
    bool over = false;
    std::thread guard(
        [&]
        {
            std::unique_lock<std::mutex> held(lock);
            if (!changed.wait_for(held, 4 * kHangGuard, [&] { return over; }))
            {
                std::fprintf(stderr, "groups at the barrier still waiting\n");
                std::_Exit(1);
            }
        });
    struct Case
    {
        size_t x, y, z;
        unsigned dims;
    };
    // More groups than workers in every shape, and a grain (as for kernels
    // whose groups are serialized) or a wish to run in turn that would put
    // them all in one chunk.
    for (const Case c : {Case{64, 1, 1, 1}, Case{17, 1, 1, 1}, Case{8, 8, 1, 2}, Case{4, 4, 4, 3}})
        for (int scheduler = 0; scheduler < 3; ++scheduler)
            for (int shape = 0; shape < 4; ++shape)
                for (const size_t grain : {size_t(1), size_t(64)})
                    for (const bool inTurn : {false, true})
                    {
                        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y << "x" << c.z << " sched " << scheduler
                                                        << " shape " << shape << " grain " << grain
                                                        << (inTurn ? " in turn" : ""));
                        SharedPtr<MeetingTaskSet> ts(new MeetingTaskSet(c.x, c.y, c.z, c.dims, shape));
                        ts->m_grain = grain;
                        ts->m_inTurn = inTurn;
                        EXPECT_TRUE(runOn(device, scheduler, SharedPtr<RecordingTaskSet>(ts.GetPtr())));
                        EXPECT_EQ(ts->m_released.load(), ts->m_hits.size());
                        for (auto& h : ts->m_hits)
                            EXPECT_EQ(h.load(), 1);
                        for (auto& chunk : ts->m_chunks)
                        {
                            EXPECT_EQ(chunk->count, 1u);
                            EXPECT_TRUE(chunk->detached);
                        }
                    }
    {
        std::lock_guard<std::mutex> held(lock);
        over = true;
    }
    changed.notify_all();
    guard.join();
    device->ShutDown();
}

TEST(Scheduler, FalseEndsOnlyItsChunk)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<RecordingTaskSet> ts(new RecordingTaskSet(64, 1, 1, 1));
    const size_t failAt[3] = {10, 0, 0};
    ts->m_failAt = failAt;
    EXPECT_TRUE(runOn(device, 0, ts));
    for (auto& chunk : ts->m_chunks)
    {
        const bool failing = chunk->first[0] <= 10 && 10 < chunk->end[0];
        for (size_t x = chunk->first[0]; x < chunk->end[0]; ++x)
            EXPECT_EQ(ts->m_hits[x].load(), failing && x > 10 ? 0 : 1) << x;
    }
    EXPECT_EQ(ts->m_reason, FINISH_COMPLETED);
    device->ShutDown();
}

TEST(Scheduler, SingleGroupRunsOnTheCallingThread)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<RecordingTaskSet> ts(new RecordingTaskSet(1, 1, 1, 1));
    EXPECT_TRUE(runOn(device, 0, ts));
    ASSERT_EQ(ts->m_chunks.size(), 1u);
    EXPECT_EQ(ts->m_chunks[0]->thread, std::this_thread::get_id());
    EXPECT_EQ(ts->m_chunks[0]->end[0], 1u);
    EXPECT_EQ(ts->m_hits[0].load(), 1);
    device->ShutDown();
}

TEST(Scheduler, TaskSetsThatCannotStartFinishWithReasonOne)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    struct Case
    {
        int initResult, scheduler, shape;
        unsigned dims;
    } cases[] = {{1, 0, 0, 1},  {0, 3, 0, 1}, {0, 0, 4, 1},
                 {0, 0, -1, 1}, {0, 0, 0, 0}, {0, 0, 0, 4}};
    for (const Case& c : cases)
    {
        SharedPtr<RecordingTaskSet> ts(new RecordingTaskSet(4, 1, 1, c.dims, c.shape));
        ts->m_initResult = c.initResult;
        EXPECT_FALSE(runOn(device, c.scheduler, ts));
        EXPECT_EQ(ts->m_finishes.load(), 1);
        EXPECT_EQ(ts->m_reason, FINISH_INIT_FAILED);
        EXPECT_TRUE(ts->m_chunks.empty());
    }
    device->ShutDown();
}

TEST(Scheduler, TaskSetThroughAnInOrderList)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    SharedPtr<ITaskList> list = device->CreateTaskList(CommandListCreationParam{});
    SharedPtr<RecordingTaskSet> ts(new RecordingTaskSet(9, 4, 1, 2));
    list->Enqueue(SharedPtr<ITaskBase>(ts));
    EXPECT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    for (auto& h : ts->m_hits)
        EXPECT_EQ(h.load(), 1);
    EXPECT_EQ(ts->m_finishes.load(), 1);
    list.Reset();
    device->ShutDown();
}

// Every ND-range that runs at the same time as another of its list has a
// partitioner of its own: two large ND-ranges of an out-of-order list with the
// affinity scheduler, many rounds.
TEST(Scheduler, ConcurrentAffinityNDRangesOfOneListRunEveryGroupOnce)
{
    SharedPtr<ITEDevice> device = MakeDevice(Workers());
    CommandListCreationParam param;
    param.cmdListType = TE_CMD_LIST_OUT_OF_ORDER;
    param.preferredScheduling = 1;
    SharedPtr<ITaskList> list = device->CreateTaskList(param);
    for (int round = 0; round < 30; ++round)
    {
        SharedPtr<RecordingTaskSet> first(new RecordingTaskSet(4096, 1, 1, 1));
        SharedPtr<RecordingTaskSet> second(new RecordingTaskSet(64, 64, 1, 2));
        list->Enqueue(SharedPtr<ITaskBase>(first));
        list->Enqueue(SharedPtr<ITaskBase>(second));
        list->Flush();
        ASSERT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
        for (const auto* ts : {first.GetPtr(), second.GetPtr()})
        {
            EXPECT_EQ(ts->m_finishes.load(), 1) << round;
            for (const auto& h : ts->m_hits)
                ASSERT_EQ(h.load(), 1) << round;
        }
    }
    list.Reset();
    device->ShutDown();
}

template <class Range> std::pair<Range, Range> split(Range r)
{
    Range right(r, tbb::split());
    return {r, right};
}

TEST(BlockedRanges, SplitRules)
{
    const size_t b[3] = {0, 0, 0};
    {
        const size_t e[3] = {8, 0, 0};
        auto [l, r] = split(BlockedRange(b, e, 2));
        EXPECT_EQ(l.End(0), 4u);
        EXPECT_EQ(r.Begin(0), 4u);
        EXPECT_FALSE(BlockedRange(b, e, 8).is_divisible());
    }
    {
        const size_t e[3] = {8, 3, 0};
        auto [l, r] = split(BlockedRangeByRow2d(b, e, 4));
        EXPECT_EQ(l.End(1), 1u);
        EXPECT_EQ(r.Begin(1), 1u);
        EXPECT_EQ(l.End(0), 8u);
        const size_t one[3] = {8, 1, 0};
        auto [l2, r2] = split(BlockedRangeByRow2d(b, one, 4));
        EXPECT_EQ(l2.End(0), 4u);
    }
    {
        const size_t e[3] = {8, 3, 2};
        auto [l, r] = split(BlockedRangeByRow3d(b, e, 1));
        EXPECT_EQ(l.End(2), 1u);
        EXPECT_EQ(r.Begin(2), 1u);
        auto [l2, r2] = split(BlockedRangeByColumn3d(b, e, 1));
        EXPECT_EQ(l2.End(2), 1u);
        const size_t flat[3] = {8, 3, 1};
        auto [l3, r3] = split(BlockedRangeByColumn3d(b, flat, 1));
        EXPECT_EQ(l3.End(0), 4u);
        EXPECT_EQ(l3.End(1), 3u);
    }
    {
        const size_t e[3] = {8, 3, 0};
        auto [l, r] = split(BlockedRangeByColumn2d(b, e, 1));
        EXPECT_EQ(l.End(0), 4u);
        EXPECT_EQ(l.End(1), 3u);
        auto [l2, r2] = split(BlockedRangeByTile2d(b, e, 1));
        EXPECT_EQ(l2.End(0), 4u);
        const size_t tall[3] = {2, 9, 0};
        auto [l3, r3] = split(BlockedRangeByTile2d(b, tall, 1));
        EXPECT_EQ(l3.End(1), 4u);
        EXPECT_EQ(r3.Begin(1), 4u);
    }
    {
        const size_t e[3] = {8, 3, 4};
        auto [l, r] = split(BlockedRangeByTile3d(b, e, 1));
        EXPECT_EQ(l.End(0), 4u);
        EXPECT_EQ(l.End(1), 3u);
        EXPECT_EQ(l.End(2), 4u);
        // Only z can be split: it is, instead of halving a single group.
        const size_t deep[3] = {1, 1, 6};
        auto [l2, r2] = split(BlockedRangeByTile3d(b, deep, 1));
        EXPECT_EQ(l2.End(2), 3u);
        const size_t zOnly[3] = {1, 2, 6};
        BlockedRangeByTile3d coarse(b, zOnly, 2);
        auto [l3, r3] = split(coarse);
        EXPECT_FALSE(l3.empty());
        EXPECT_FALSE(r3.empty());
    }
    {
        using Default2d = NoProportionalSplit<BlockedRangeByDefaultTBB2d>;
        // rows y = 2, cols x = 16: x is halved.
        Default2d range(0, 2, 1, 0, 16, 1);
        Default2d right(range, tbb::split());
        EXPECT_EQ(range.cols().end(), 8u);
        EXPECT_EQ(range.rows().end(), 2u);
        using Prop1d = HasProportionalSplit<BlockedRangeByDefaultTBB1d>;
        Prop1d whole(0, 10, 1);
        tbb::proportional_split p(1, 3);
        Prop1d rightPart(whole, p);
        EXPECT_EQ(rightPart.size(), 8u);
        EXPECT_EQ(whole.size(), 2u);
    }
}

TEST(NumaSplit, SlicesTheHighestDimension)
{
    struct Case
    {
        size_t counts[3];
        unsigned dims;
        size_t nodes;
        bool split;
        std::vector<std::pair<size_t, size_t>> slices;
        unsigned dim;
    } cases[] = {
        {{4, 1, 1}, 1, 2, true, {{0, 2}, {2, 4}}, 0},
        {{5, 1, 1}, 1, 2, true, {{0, 2}, {2, 5}}, 0},
        {{8, 1, 1}, 1, 16, false, {}, 0},
        {{3, 7, 1}, 2, 2, true, {{0, 3}, {3, 7}}, 1},
        {{3, 7, 1}, 3, 2, true, {{0, 3}, {3, 7}}, 1},
        {{1, 1, 1}, 1, 2, false, {}, 0},
        {{2, 2, 2}, 3, 2, false, {}, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<std::array<size_t, 3>> begin, end;
        ASSERT_EQ(ComputeNumaSlices(c.counts, c.dims, c.nodes, begin, end), c.split);
        if (!c.split)
            continue;
        ASSERT_EQ(begin.size(), c.slices.size());
        for (size_t i = 0; i < c.slices.size(); ++i)
        {
            EXPECT_EQ(begin[i][c.dim], c.slices[i].first);
            EXPECT_EQ(end[i][c.dim], c.slices[i].second);
            for (unsigned d = 0; d < c.dims; ++d)
                if (d != c.dim)
                {
                    EXPECT_EQ(begin[i][d], 0u);
                    EXPECT_EQ(end[i][d], c.counts[d]);
                }
        }
    }
}

namespace
{
/// Four work-groups in one dimension, split over the nodes; each group and
/// the end of the launch call the test's hooks.
class HookedTaskSet : public TaskExecutorDoubles::TaskSetDouble
{
public:
    HookedTaskSet(std::function<void(size_t)> onGroup, std::function<void()> onFinish)
        : TaskSetDouble(4), m_onGroup(std::move(onGroup)), m_onFinish(std::move(onFinish))
    {
    }
    const char* GetTypeName() const override { return "HookedTaskSet"; }
    void* AttachToThread(void*, size_t, const size_t*, const size_t*,
                         Zemyx::OpenCL::TaskExecutor::ChunkStorage&) override
    {
        return this;
    }
    bool ExecuteIteration(size_t x, size_t, size_t, void*) override
    {
        m_onGroup(x);
        return true;
    }
    bool Finish(FINISH_REASON) override
    {
        m_onFinish();
        return true;
    }
    bool PreferNumaNodes() const override { return true; }

private:
    std::function<void(size_t)> m_onGroup;
    std::function<void()> m_onFinish;
};

/// Whether the calling thread is inside the arena of the device's node.
bool InNodeArena(TEDevice& te, unsigned node)
{
    const TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    return record && record->device == &te && record->arena[1] == te.GetNestedArena(node);
}

/// A device of two nodes of one thread each: each node's arena has its one
/// slot reserved for application threads and none for a worker. Runs in the
/// NUMA variant.
class NumaVariantOneThreadPerNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EnvSet("ZEMYX_TE_TEST_NUMA_NODES"))
            GTEST_SKIP() << "runs in the NUMA variant";
        RootDeviceCreationParam p;
        p.uiNumOfLevels = 2;
        p.uiThreadsPerLevel[0] = 2;
        p.uiThreadsPerLevel[1] = 1;
        p.uiNumOfReservedMasterSlots = 1;
        te = TEDevice::Create(p, nullptr, nullptr, Executor(), nullptr);
        ASSERT_TRUE(te);
        for (unsigned node = 0; node < 2; ++node)
        {
            ArenaHandler* arena = te->GetNestedArena(node);
            ASSERT_NE(arena, nullptr);
            ASSERT_EQ(arena->GetMaxConcurrency(), arena->GetReservedSlots()) << "node " << node << " has a worker slot";
        }
    }
    void TearDown() override
    {
        if (te)
            te->ShutDown();
    }

    SharedPtr<TEDevice> te;
};
} // namespace

// A device with one thread per node: each node's arena has its one slot
// reserved, and no slot for a worker, like the arena of a device of one
// core. TBB sends such an arena one worker for enqueued work, which runs the
// node's slice and with it the commands its work-groups enqueue, spawned
// into the slot of the thread that runs the group. The launch waits for
// them from the main arena, where a wait takes no work of another arena.
// Every command must run, on every node, on both kinds of list.
TEST_F(NumaVariantOneThreadPerNode, ACommandEnqueuedOnANodeWithoutWorkerSlotsRuns)
{
    for (int kind : {TE_CMD_LIST_IN_ORDER, TE_CMD_LIST_OUT_OF_ORDER})
    {
        CommandListCreationParam param;
        param.cmdListType = kind;
        SharedPtr<ITaskList> list = te->CreateTaskList(param);
        for (int round = 0; round < 25; ++round)
        {
            SCOPED_TRACE(std::to_string(kind) + " round " + std::to_string(round));
            SharedPtr<IThreadLibTaskGroup> children = list->GetNDRangeChildrenTaskGroup();
            // Groups 0 and 3 run on nodes 0 and 1.
            SharedPtr<RecordingTask> commands[2] = {SharedPtr<RecordingTask>(new RecordingTask),
                                                    SharedPtr<RecordingTask>(new RecordingTask)};
            std::atomic<bool> ranInTime{false};
            std::atomic<bool> inNode[2] = {false, false};
            SharedPtr<HookedTaskSet> launch(new HookedTaskSet(
                [&](size_t group)
                {
                    if (group != 0 && group != 3)
                        return;
                    inNode[group == 3] = InNodeArena(*te, group == 3);
                    list->Spawn(SharedPtr<ITaskBase>(commands[group == 3]), *children);
                },
                [&]
                {
                    ranInTime = WaitFor([&]
                                        { return commands[0]->IsCompleted() && commands[1]->IsCompleted(); });
                    // Had one not run: this thread, entering each node's
                    // arena, takes it.
                    for (unsigned node = 0; !ranInTime && node < 2; ++node)
                        te->GetNestedArena(node)->GetArena().execute([&] { children->Wait(); });
                    children->Wait();
                }));
            te->GetMainArena().Execute(
                [&] { TBB_ExecutionSchedulers::parallel_execute(*AsList(list), SharedPtr<ITaskSet>(launch)); });
            ASSERT_TRUE(inNode[0].load()) << "group 0 ran outside node 0's arena";
            ASSERT_TRUE(inNode[1].load()) << "group 3 ran outside node 1's arena";
            ASSERT_TRUE(ranInTime.load()) << "a command a group enqueued on a node was left unrun";
        }
        list.Reset();
    }
}

// A launch split over the nodes of a device of one thread per node waits for
// each node's slice inside that node's arena, where TBB lets it into the
// slot reserved for application threads. Node 0's one worker runs long work
// and holds the node's one position: the launch must go in at once, without
// a position, and run its slice itself, rather than wait in the arena's
// entry until that worker leaves.
TEST_F(NumaVariantOneThreadPerNode, ALaunchGoesIntoANodeWhoseWorkerHoldsItsPositionAndRunsItsSlice)
{
    ArenaHandler* node0 = te->GetNestedArena(0);
    std::atomic<bool> holding{false}, release{false};
    std::atomic<unsigned> heldPosition{~0u};
    task_group_with_reference longWork;
    longWork.enqueue(node0->GetArena(),
                     [&]
                     {
                         heldPosition = Executor().GetPosition(1);
                         holding = true;
                         // No guard of its own: the test releases it
                         // whatever its verdict.
                         while (!release.load())
                             std::this_thread::yield();
                     });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    EXPECT_EQ(heldPosition.load(), 0u) << "the node's worker holds no position";

    SharedPtr<RecordingTaskSet> launch(new RecordingTaskSet(4, 1, 1, 1));
    std::atomic<bool> launched{false}, answer{false};
    std::thread launcher(
        [&]
        {
            answer = runOn(SharedPtr<ITEDevice>(te.GetPtr()), 0, launch);
            launched = true;
        });
    const bool beforeTheWorkEnded = WaitFor([&] { return launched.load(); });
    release = true;
    launcher.join();
    longWork.wait();
    EXPECT_TRUE(beforeTheWorkEnded) << "the launch waited for the node's worker to leave";
    EXPECT_TRUE(answer.load());
    for (auto& h : launch->m_hits)
        EXPECT_EQ(h.load(), 1);
    for (auto& chunk : launch->m_chunks)
        EXPECT_TRUE(chunk->end[0] <= 2 || chunk->first[0] >= 2) << "a chunk crosses the nodes' slices";
}

// Sixteen workers over two injected nodes; runs in its own process.
TEST(NumaVariant, TwoLevelDeviceAndSplitRun)
{
    if (!EnvSet("ZEMYX_TE_TEST_NUMA_NODES"))
        GTEST_SKIP() << "runs in the NUMA variant";
    ASSERT_EQ(Workers(), 16u);
    ASSERT_TRUE(Executor().IsTBBNumaEnabled());
    RootDeviceCreationParam p;
    p.uiNumOfLevels = 2;
    SharedPtr<ITEDevice> device = Executor().CreateRootDevice(p, nullptr, nullptr);
    ASSERT_TRUE(device);
    TEDevice* te = AsTEDevice(device);
    EXPECT_EQ(te->GetConcurrency(), 16u);
    EXPECT_EQ(te->GetMainArena().GetMaxConcurrency(), 16u);
    for (unsigned i = 0; i < 2; ++i)
    {
        ArenaHandler* nested = te->GetNestedArena(i);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->GetMaxConcurrency(), 8u);
        EXPECT_EQ(nested->GetReservedSlots(), 1u);
        EXPECT_EQ(nested->GetNumaNode(), Executor().GetTBBNumaNodes()[i]);
    }

    // A worker of nested arena 1 sits at position 1 on level 0.
    task_group_with_reference group;
    std::atomic<unsigned> level0{99}, level1{99};
    group.enqueue(te->GetNestedArena(1)->GetArena(),
                  [&]
                  {
                      level0 = Executor().GetPosition(0);
                      level1 = Executor().GetPosition(1);
                  });
    group.wait();
    EXPECT_EQ(level0.load(), 1u);
    EXPECT_LT(level1.load(), 8u);

    SharedPtr<RecordingTaskSet> ts(new RecordingTaskSet(3, 7, 1, 2));
    EXPECT_TRUE(runOn(device, 0, ts));
    for (auto& h : ts->m_hits)
        EXPECT_EQ(h.load(), 1);
    for (auto& chunk : ts->m_chunks)
        EXPECT_TRUE(chunk->end[1] <= 3 || chunk->first[1] >= 3);

    // The affinity scheduler, alternating ND-ranges split over the nodes
    // (their slices run at once, each with a partitioner of its own) and
    // ND-ranges too small to split (run whole on the main arena), on an
    // in-order and an out-of-order list.
    for (int kind : {TE_CMD_LIST_IN_ORDER, TE_CMD_LIST_OUT_OF_ORDER})
    {
        CommandListCreationParam param;
        param.cmdListType = kind;
        param.preferredScheduling = 1;
        SharedPtr<ITaskList> list = device->CreateTaskList(param);
        for (int round = 0; round < 30; ++round)
        {
            SharedPtr<RecordingTaskSet> split(new RecordingTaskSet(4096, 1, 1, 1));
            SharedPtr<RecordingTaskSet> whole(new RecordingTaskSet(16, 16, 2, 3));
            list->Enqueue(SharedPtr<ITaskBase>(split));
            list->Enqueue(SharedPtr<ITaskBase>(whole));
            ASSERT_EQ(list->WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
            for (const auto* done : {split.GetPtr(), whole.GetPtr()})
                for (const auto& h : done->m_hits)
                    ASSERT_EQ(h.load(), 1) << kind << " " << round;
        }
    }
    device->ShutDown();
}

} // namespace
