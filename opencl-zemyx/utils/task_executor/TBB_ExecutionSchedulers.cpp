/*
 * Runs the work-groups of a task set as TBB parallel loops and reports the outcome through the
 * task set's Finish. parallel_execute asks the task set for its index space, then either runs
 * everything on the calling thread or picks a loop from g_executor by scheduler, shape and
 * dimension count. That loop hands sub-ranges to TaskLoopBody, which attaches the thread to the
 * task set, executes the chunk and detaches again. With NUMA splitting, the same loop runs once
 * per node, on one slice each. Init comes before any chunk, and Finish comes after the last one.
 */
#include "TBB_ExecutionSchedulers.h"

#include "BlockedRanges.h"
#include "CommandLists.h"
#include "TBBTaskExecutor.h"
#include "TBB_ThreadManager.h"
#include "TEDevice.h"
#include "TsanAnnotations.h"

#include <oneapi/tbb/parallel_for.h>

#include <vector>

namespace Zemyx::OpenCL::TaskExecutor
{

namespace
{
// The values serve both as template arguments and as row numbers of g_executor (scheduler * 4), so
// their order and the table's must change together.
enum Scheduler
{
    AUTO_SCHEDULER = 0,
    AFFINITY_SCHEDULER = 1,
    STATIC_SCHEDULER = 2,
};

// Only looks the record up and never registers the thread; a thread without a record passes null
// to the task set.
void* currentUserData()
{
    const TBB_PerActiveThreadData* record = TBB_ThreadManager::GetCurrentThreadDescriptor();
    return record ? record->user_data : nullptr;
}

// Coordinates of a sub-range as first and end ids in x, y, z; unused
// dimensions run from 0 to 1 so that the loops of runChunk pass once, and are
// reported as 0 and 0 to the task set.
void bounds(const BlockedRangeByDefaultTBB1d& r, size_t* f, size_t* e)
{
    // Writes only the dimension the range has; the others keep the caller's defaults of 0 and 1.
    f[0] = r.begin();
    e[0] = r.end();
}
void bounds(const BlockedRangeByDefaultTBB2d& r, size_t* f, size_t* e)
{
    // TBB's columns are x and its rows are y, the reverse of the constructor order, in which rows
    // come first; makeRange makes the matching swap.
    f[0] = r.cols().begin();
    e[0] = r.cols().end();
    f[1] = r.rows().begin();
    e[1] = r.rows().end();
}
void bounds(const BlockedRangeByDefaultTBB3d& r, size_t* f, size_t* e)
{
    f[0] = r.cols().begin();
    e[0] = r.cols().end();
    f[1] = r.rows().begin();
    e[1] = r.rows().end();
    f[2] = r.pages().begin();
    e[2] = r.pages().end();
}
template <class D, unsigned N> void bounds(const GridRange<D, N>& r, size_t* f, size_t* e)
{
    for (unsigned d = 0; d < N; ++d)
    {
        f[d] = r.Begin(d);
        e[d] = r.End(d);
    }
}

// The loop body that TBB copies freely: it holds just a reference, so all copies work on one task
// set, whose methods are called from several threads at once.
template <unsigned Dims> struct TaskLoopBody
{
    ITaskSet& taskSet;
    /// The task set, as this copy of the body holds it. TBB builds every copy
    /// in task memory that its pool takes back from one task and gives to the
    /// next, on other threads, unseen by ThreadSanitizer; this read alone is
    /// named in tests/task_executor/tsan.supp.
    ITaskSet& CopiedTaskSet() const { return taskSet; }

    template <class Range> void operator()(const Range& range) const
    {
        ITaskSet& set = CopiedTaskSet();
        // Pairs with the release made before the loop starts; the release at the end of a chunk
        // pairs with the acquire after the loop.
        ZEMYX_TSAN_ACQUIRE(&set);
        size_t first[3] = {0, 0, 0};
        size_t end[3] = {1, 1, 1};
        bounds(range, first, end);
        // Missing dimensions count as 1 here: x from 8 to 16 and y from 2 to 4 give 8 * 2 * 1 = 16
        // groups.
        const size_t count = (end[0] - first[0]) * (end[1] - first[1]) * (end[2] - first[2]);
        ChunkStorage storage;
        // The id arrays passed here are temporaries that end with this statement, so their
        // pointers are valid only during the call.
        void* state = set.AttachToThread(currentUserData(), count, ReportIds(first, 0).data,
                                         ReportIds(end, 0).data, storage);
        // Without a state the chunk is skipped, and there is nothing to detach.
        if (!state)
            return;
        // The key is saved and put back rather than cleared, because a thread can take up a chunk
        // while an outer one is still on its stack.
        const void* previousKey = GetCurrentNDRangeKey();
        // The task set's address is the key, so chunks on all threads and NUMA slices of one
        // launch meet at the same barrier.
        SetCurrentNDRangeKey(&set);
        set.ExecuteIterations(first, end, state);
        SetCurrentNDRangeKey(previousKey);
        set.DetachFromThread(state);
        ZEMYX_TSAN_RELEASE(&set);
    }

    struct Ids
    {
        size_t data[3];
    };
    /// Ids as the task set sees them: 0 in the dimensions the range lacks.
    static Ids ReportIds(const size_t* ids, size_t unused)
    {
        Ids result{{ids[0], Dims > 1 ? ids[1] : unused, Dims > 2 ? ids[2] : unused}};
        return result;
    }
};

/// Runs every group of the index space on the calling thread, in order,
/// as one chunk; a group answering false ends the rest.
void runOnCallingThread(ITaskSet& taskSet, unsigned int dims, const size_t* counts)
{
    const size_t first[3] = {0, 0, 0};
    // Missing dimensions stay 0 here for the report to AttachToThread, while counts holds 1 for
    // them.
    size_t end[3] = {0, 0, 0};
    size_t total = 1;
    for (unsigned int d = 0; d < 3; ++d)
    {
        // An empty index space ends before attaching; the caller still calls Finish.
        if (counts[d] == 0)
            return;
        if (d < dims)
            end[d] = counts[d];
        total *= counts[d];
    }
    ChunkStorage storage;
    void* state = taskSet.AttachToThread(currentUserData(), total, first, end, storage);
    if (!state)
        return;
    const void* previousKey = GetCurrentNDRangeKey();
    SetCurrentNDRangeKey(&taskSet);
    // Takes counts, not end: an end of 0 in a missing dimension would describe an empty chunk.
    taskSet.ExecuteIterations(first, counts, state);
    SetCurrentNDRangeKey(previousKey);
    taskSet.DetachFromThread(state);
}

// TBB's constructors take the slowest dimension first (pages, rows, columns), so z, y, x are
// passed in reverse. The base-class tests also catch the proportional-split wrappers; other ranges
// take the id arrays as they are.
template <class Range> Range makeRange(const size_t* b, const size_t* e, size_t grain)
{
    if constexpr (std::is_base_of_v<BlockedRangeByDefaultTBB3d, Range>)
        return Range(b[2], e[2], grain, b[1], e[1], grain, b[0], e[0], grain);
    else if constexpr (std::is_base_of_v<BlockedRangeByDefaultTBB2d, Range>)
        return Range(b[1], e[1], grain, b[0], e[0], grain);
    else if constexpr (std::is_base_of_v<BlockedRangeByDefaultTBB1d, Range>)
        return Range(b[0], e[0], grain);
    else
        return Range(b, e, grain);
}

template <class Range, unsigned Dims, int Sched>
void executor(const size_t* begin, const size_t* end, size_t grain, ITaskSet& taskSet, base_command_list& list)
{
    tbb::task_group_context context;
    for (unsigned d = 0; d < Dims; ++d)
        if (begin[d] >= end[d])
            return;
    // Groups that wait for one another each get a task: a chunk whose group
    // waits would keep the rest of its groups from ever arriving, whatever
    // the partitioner or the grain.
    const bool groupsAlone = taskSet.GroupsWaitForOneAnother();
    // TBB requires a grain of at least 1. For groups that wait, simple_partitioner then splits
    // until a range is no longer divisible, where the other partitioners may stop at larger
    // chunks.
    if (grain == 0 || groupsAlone)
        grain = 1;
    const Range range = makeRange<Range>(begin, end, grain);
    const TaskLoopBody<Dims> body{taskSet};
    ZEMYX_TSAN_RELEASE(&taskSet);
    if (groupsAlone)
        tbb::parallel_for(range, body, tbb::simple_partitioner(), context);
    else if constexpr (Sched == AUTO_SCHEDULER)
        tbb::parallel_for(range, body, tbb::auto_partitioner(), context);
    else if constexpr (Sched == AFFINITY_SCHEDULER)
    {
        // An affinity partitioner carries state from loop to loop and must outlive the loop that
        // uses it, so the lease is held until parallel_for returns.
        AffinityPartitionerPool::Lease partitioner = list.AcquireAffinityPartitioner();
        tbb::parallel_for(range, body, partitioner.Get(), context);
    }
    else
        tbb::parallel_for(range, body, list.GetStaticPartitioner(), context);
    ZEMYX_TSAN_ACQUIRE(&taskSet);
}

// One executor per dimension count, at index count - 1.
template <int Sched, class R1, class R2, class R3> struct Table
{
    static constexpr ExecutorFunction value[3] = {&executor<R1, 1, Sched>, &executor<R2, 2, Sched>,
                                                  &executor<R3, 3, Sched>};
};

using Default1dNo = NoProportionalSplit<BlockedRangeByDefaultTBB1d>;
using Default2dNo = NoProportionalSplit<BlockedRangeByDefaultTBB2d>;
using Default3dNo = NoProportionalSplit<BlockedRangeByDefaultTBB3d>;
using Default1dProp = HasProportionalSplit<BlockedRangeByDefaultTBB1d>;
using Default2dProp = HasProportionalSplit<BlockedRangeByDefaultTBB2d>;
using Default3dProp = HasProportionalSplit<BlockedRangeByDefaultTBB3d>;

template <int Sched>
using RowTable = Table<Sched, BlockedRange, BlockedRangeByRow2d, BlockedRangeByRow3d>;
template <int Sched>
using ColumnTable = Table<Sched, BlockedRange, BlockedRangeByColumn2d, BlockedRangeByColumn3d>;
template <int Sched>
using TileTable = Table<Sched, BlockedRange, BlockedRangeByTile2d, BlockedRangeByTile3d>;

// The default shape changes its range wrapper with the scheduler: NoProportionalSplit for auto,
// HasProportionalSplit for affinity and static. The other shapes use the same ranges under all
// three.
const ExecutorFunction* const auto_block_default = Table<AUTO_SCHEDULER, Default1dNo, Default2dNo, Default3dNo>::value;
const ExecutorFunction* const auto_block_row = RowTable<AUTO_SCHEDULER>::value;
const ExecutorFunction* const auto_block_column = ColumnTable<AUTO_SCHEDULER>::value;
const ExecutorFunction* const auto_block_tile = TileTable<AUTO_SCHEDULER>::value;
const ExecutorFunction* const affinity_block_default =
    Table<AFFINITY_SCHEDULER, Default1dProp, Default2dProp, Default3dProp>::value;
const ExecutorFunction* const affinity_block_row = RowTable<AFFINITY_SCHEDULER>::value;
const ExecutorFunction* const affinity_block_column = ColumnTable<AFFINITY_SCHEDULER>::value;
const ExecutorFunction* const affinity_block_tile = TileTable<AFFINITY_SCHEDULER>::value;
const ExecutorFunction* const static_block_default =
    Table<STATIC_SCHEDULER, Default1dProp, Default2dProp, Default3dProp>::value;
const ExecutorFunction* const static_block_row = RowTable<STATIC_SCHEDULER>::value;
const ExecutorFunction* const static_block_column = ColumnTable<STATIC_SCHEDULER>::value;
const ExecutorFunction* const static_block_tile = TileTable<STATIC_SCHEDULER>::value;
} // namespace

const ExecutorFunction* const g_executor[16] = {
    auto_block_default,     auto_block_row,     auto_block_column,     auto_block_tile,
    affinity_block_default, affinity_block_row, affinity_block_column, affinity_block_tile,
    static_block_default,   static_block_row,   static_block_column,   static_block_tile,
    nullptr,                nullptr,            nullptr,               nullptr,
};

// For counts {64, 10, 1} and 4 nodes, y is split with a chunk of 10 / 4 = 2: the slices are 0-2,
// 2-4, 4-6 and 6-10, each with all 64 columns.
bool ComputeNumaSlices(const size_t* counts, unsigned int dims, size_t nodes,
                       std::vector<std::array<size_t, 3>>& begin, std::vector<std::array<size_t, 3>>& end)
{
    unsigned split = 0;
    for (unsigned d = dims; d-- > 0;)
        if (counts[d] != 1)
        {
            split = d;
            break;
        }
    const size_t splitCount = counts[split];
    // Keeps the division below from a zero divisor and makes chunk at least 1, so no slice is
    // empty in the split dimension.
    if (nodes == 0 || nodes >= splitCount)
        return false;
    const size_t chunk = splitCount / nodes;
    begin.assign(nodes, {0, 0, 0});
    end.assign(nodes, {1, 1, 1});
    for (size_t i = 0; i < nodes; ++i)
    {
        for (unsigned d = 0; d < dims; ++d)
            end[i][d] = counts[d];
        begin[i][split] = chunk * i;
        // The last node also takes the remainder, so the slices cover every group exactly once.
        end[i][split] = i + 1 == nodes ? splitCount : chunk * (i + 1);
    }
    return true;
}

bool TBB_ExecutionSchedulers::parallel_execute(base_command_list& list, const SharedPtr<ITaskSet>& pTaskSet)
{
    ITaskSet& taskSet = *pTaskSet;
    const int scheduler = list.GetPreferredScheduler();
    const int shape = taskSet.OptimizeBy();
    TEDevice& device = list.GetTEDevice();
    const unsigned int concurrency = device.GetConcurrency();

    size_t counts[3] = {1, 1, 1};
    unsigned int dims = 0;
    const int initResult = taskSet.Init(counts, dims, concurrency);
    // These checks guard the table lookup below: they keep the row index within 0 to 11, away from
    // the null entries, and dims - 1 within 0 to 2.
    if (initResult != 0 || scheduler < 0 || scheduler > 2 || shape < 0 || shape > 3 || dims < 1 || dims > 3)
    {
        taskSet.Finish(FINISH_INIT_FAILED);
        return false;
    }
    // The one-group test and the sequential run read all three counts, so whatever Init left
    // beyond dims is overwritten.
    for (unsigned d = dims; d < 3; ++d)
        counts[d] = 1;

    // One group, or a task set that asks for it: no loop over the workers.
    // Groups that wait for one another never run in turn on one thread.
    if ((counts[0] == 1 && counts[1] == 1 && counts[2] == 1) ||
        (taskSet.RunsOnCallingThread() && !taskSet.GroupsWaitForOneAnother()))
    {
        runOnCallingThread(taskSet, dims, counts);
        return taskSet.Finish(FINISH_COMPLETED);
    }

    const size_t grain = taskSet.PreferredSequentialItemsPerThread();
    // Scheduler 1, shape 3 and two dimensions give g_executor[7][1], the affinity loop over
    // BlockedRangeByTile2d.
    const ExecutorFunction run = g_executor[scheduler * 4 + shape][dims - 1];
    const size_t begin[3] = {0, 0, 0};

    TBBTaskExecutor& executor = list.GetExecutor();
    const size_t nodes = executor.GetTBBNumaNodesCount();
    std::vector<std::array<size_t, 3>> sliceBegin, sliceEnd;
    bool numaSplit = executor.IsTBBNumaEnabled() && taskSet.PreferNumaNodes() &&
                     ComputeNumaSlices(counts, dims, nodes, sliceBegin, sliceEnd);
    // One missing nested arena drops the split altogether, and the whole range runs as a single
    // loop; a device of one level has no nested arenas.
    for (size_t i = 0; numaSplit && i < nodes; ++i)
        numaSplit = device.GetNestedArena(static_cast<unsigned>(i)) != nullptr;

    if (!numaSplit)
    {
        run(begin, counts, grain, taskSet, list);
        return taskSet.Finish(FINISH_COMPLETED);
    }

    // Each slice runs in its node's arena. The groups are per call: an
    // out-of-order list may run several task sets at once.
    std::vector<std::unique_ptr<task_group_with_reference>> groups;
    for (size_t i = 0; i < nodes; ++i)
        groups.push_back(std::make_unique<task_group_with_reference>());
    for (size_t i = 0; i < nodes; ++i)
    {
        ArenaHandler* arena = device.GetNestedArena(static_cast<unsigned>(i));
        arena->EnsureInitialized();
        const size_t* b = sliceBegin[i].data();
        const size_t* e = sliceEnd[i].data();
        // The task copies run, the slice pointers and the grain, but the pointers lead into
        // sliceBegin and sliceEnd, and taskSet and list are references. All of these must stay
        // alive until the waits below are over.
        groups[i]->enqueue(arena->GetArena(), [=, &taskSet, &list] { run(b, e, grain, taskSet, list); });
    }
    // Waiting starts only after every slice is enqueued, so the nodes work at the same time. Each
    // wait runs inside the slice's own arena, where the calling thread can help with that slice's
    // work.
    for (size_t j = 0; j < nodes; ++j)
    {
        ArenaHandler* arena = device.GetNestedArena(static_cast<unsigned>(j));
        arena->GetArena().execute([&] { groups[j]->wait(); });
    }
    return taskSet.Finish(FINISH_COMPLETED);
}

} // namespace Zemyx::OpenCL::TaskExecutor
