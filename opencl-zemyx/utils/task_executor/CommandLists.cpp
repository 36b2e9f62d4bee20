#include "CommandLists.h"

#include "ShutdownState.h"
#include "SpawnedOnCallingThread.h"
#include "TBBTaskExecutor.h"
#include "TBB_ThreadManager.h"
#include "TEDevice.h"
#include "TsanAnnotations.h"

#include <algorithm>
#include <optional>

namespace Zemyx::OpenCL::TaskExecutor
{

namespace
{
/// Set while the calling thread is inside an out-of-order WaitForIdle.
thread_local bool t_waitLock = false;
/// The list whose task the calling thread runs now; a list destroyed from
/// inside one of its own tasks must not wait for its groups.
thread_local const base_command_list* t_listOfRunningTask = nullptr;

/// Runs one task for a list as a TBB task. Holds the list, and drops it inside
/// the body so that a list destroyed by this drop knows it runs in its own
/// task. When TBB drops the body unrun (its group was canceled), the task is
/// canceled instead, so that its owner learns it will not run.
class ExecuteContainerBody
{
public:
    ExecuteContainerBody(const SharedPtr<ITaskBase>& task, const SharedPtr<base_command_list>& list)
        : m_task(task), m_list(list)
    {
    }
    ExecuteContainerBody(ExecuteContainerBody&& other) noexcept = default;
    ExecuteContainerBody(const ExecuteContainerBody&) = delete;
    ~ExecuteContainerBody()
    {
        if (m_task)
            m_task->Cancel();
    }

    void operator()() const
    {
        SharedPtr<ITaskBase> task = std::move(m_task);
        SharedPtr<base_command_list> list = std::move(m_list);
        const base_command_list* previous = t_listOfRunningTask;
        t_listOfRunningTask = list.GetPtr();
        execute_command(task, *list);
        task.Reset();
        list.Reset();
        t_listOfRunningTask = previous;
    }

private:
    mutable SharedPtr<ITaskBase> m_task;
    mutable SharedPtr<base_command_list> m_list;
};

/// Runs a spawned task and then each task it leads, in order; a task may run
/// some of those itself (RunFollowersAndTakeNext), unless the list was
/// canceled meanwhile: execute_command then cancels each. Each is dropped
/// once it ran.
///
/// The list is held for the loop: whether it was canceled is asked once a
/// task ended, and that end may have dropped what else held the list. The
/// list may go with this hold, on the thread that ran its task, once the
/// last task ended; the caller touches nothing of it after.
void runSpawned(SharedPtr<ITaskBase> task, base_command_list& list)
{
    const SharedPtr<base_command_list> hold(&list);
    while (task)
    {
        execute_command(task, list);
        SharedPtr<ITaskBase> next = list.IsCanceled() ? task->TakeNextSpawned() : task->RunFollowersAndTakeNext();
        task = std::move(next);
    }
}

/// runSpawned as a task of `list`: a list destroyed inside knows it runs in
/// its own task, as with ExecuteContainerBody.
void runSpawnedAsListTask(SharedPtr<ITaskBase> task, base_command_list& list)
{
    const base_command_list* previous = t_listOfRunningTask;
    t_listOfRunningTask = &list;
    runSpawned(std::move(task), list);
    t_listOfRunningTask = previous;
}

/// Cancels a spawned task that will not run and each task it leads.
void cancelSpawned(SharedPtr<ITaskBase>& task)
{
    while (task)
    {
        SharedPtr<ITaskBase> next = task->TakeNextSpawned();
        task->Cancel();
        task = std::move(next);
    }
}

/// Runs a command a running kernel enqueued (ITaskList::Spawn). The list lives
/// until the command's task ended (ITaskList::Spawn), so until it runs the
/// body holds the command alone, and runSpawned holds the list only while it
/// runs: one hold for each executor task, not one for each command that a
/// launch storm queues. The command and that hold are dropped inside the
/// body, so that a list destroyed by that drop knows it runs in its own
/// task, as with ExecuteContainerBody.
class SpawnedCommandBody
{
public:
    SpawnedCommandBody(const SharedPtr<ITaskBase>& task, base_command_list& list) : m_task(task), m_list(&list) {}
    SpawnedCommandBody(SpawnedCommandBody&& other) noexcept = default;
    SpawnedCommandBody(const SpawnedCommandBody&) = delete;
    ~SpawnedCommandBody() { cancelSpawned(m_task); }

    void operator()() const
    {
        // The list may go inside runSpawned: nothing of it is touched after.
        runSpawnedAsListTask(std::move(m_task), *m_list);
    }

private:
    mutable SharedPtr<ITaskBase> m_task;
    base_command_list* m_list;
};

/// An executor task with the reservation it holds in its list's task group.
/// The reservation is released before the list is dropped, so a list that
/// dies with this drop does not wait for its own executor task.
template <class Loop> class ArenaFunctorRunner
{
public:
    ArenaFunctorRunner(Loop&& loop, task_group_with_reference::reference&& reference)
        : m_loop(std::move(loop)), m_reference(std::move(reference))
    {
    }
    ArenaFunctorRunner(ArenaFunctorRunner&&) noexcept = default;

    void operator()() const
    {
        if (m_loop)
            (*m_loop)();
        m_reference.reset();
        m_loop.reset();
    }

private:
    mutable std::optional<Loop> m_loop;
    mutable task_group_with_reference::reference m_reference;
};

class in_order_executor_task
{
public:
    explicit in_order_executor_task(const SharedPtr<in_order_command_list>& list) : m_list(list) {}

    void operator()() const
    {
        in_order_command_list& list = *m_list;
        auto& queue = list.GetQueue();
        auto& requests = list.GetExecutorRequests();
        bool stop = false;
        for (;;)
        {
            if (stop && list.IsMasterJoined())
                break;
            SharedPtr<ITaskBase> task;
            if (queue.TryPop(task))
            {
                IThreadLibTaskGroup* children = task->GetNDRangeChildrenTaskGroup();
                if (auto* group = dynamic_cast<TbbTaskGroup*>(children))
                    group->GetGroup().run(ExecuteContainerBody(task, m_list));
                else
                    stop = !execute_command(task, list);
                continue;
            }
            if (stop)
                break;
            if (requests.fetch_sub(1) - 1 == 0)
                return;
            stop = false;
        }
        if (requests.exchange(0) >= 2)
            list.InternalFlush(false);
    }

private:
    SharedPtr<in_order_command_list> m_list;
};

class out_of_order_executor_task
{
public:
    explicit out_of_order_executor_task(const SharedPtr<out_of_order_command_list>& list) : m_list(list) {}

    void operator()() const
    {
        out_of_order_command_list& list = *m_list;
        auto& queue = list.GetQueue();
        auto& requests = list.GetExecutorRequests();
        // Whether this loop spawned tasks into the spawning group that no
        // wait of its own covered. (A task spawned into its children group
        // is waited for by the launch that made the group.)
        bool spawnedUnwaited = false;
        for (;;)
        {
            SharedPtr<ITaskBase> task;
            if (!queue.TryPop(task))
            {
                if (requests.fetch_sub(1) - 1 == 0)
                {
                    if (spawnedUnwaited && !ArenaHandler::IsWorkerThread())
                        list.KeepSpawnedTasksWaitedFor();
                    return;
                }
                continue;
            }
            if (auto* sync = dynamic_cast<SyncTask*>(task.GetPtr()))
            {
                // A sync task orders the list whichever thread runs the loop:
                // a worker (the loop was enqueued, or a full arena handed a
                // waiting thread's loop to it) waits as an application thread
                // would, helping to run the tasks. Only a loop inside one of
                // the list's own tasks passes, as waiting would include the
                // task it runs in.
                if (t_listOfRunningTask != &list)
                    list.GetSpawningTaskGroup().WaitForAllSpawned();
                else if (spawnedUnwaited && !ArenaHandler::IsWorkerThread())
                    list.KeepSpawnedTasksWaitedFor();
                sync->Execute();
                if (requests.exchange(0) >= 2)
                    list.InternalFlush(false);
                return;
            }
            IThreadLibTaskGroup* children = task->GetNDRangeChildrenTaskGroup();
            if (auto* group = dynamic_cast<TbbTaskGroup*>(children))
                list.SpawnTask(task, group->GetGroup());
            else
            {
                list.SpawnTask(task, list.GetSpawningTaskGroup());
                spawnedUnwaited = true;
            }
        }
    }

private:
    SharedPtr<out_of_order_command_list> m_list;
};

/// Waits, as a task of the list, until every spawned task of the list ended;
/// the thread that runs it runs them meanwhile, wherever they were spawned.
class spawned_tasks_waiter
{
public:
    explicit spawned_tasks_waiter(const SharedPtr<out_of_order_command_list>& list) : m_list(list) {}

    void operator()() const { m_list->WaitForSpawnedTasksAsTheWaiter(); }

private:
    SharedPtr<out_of_order_command_list> m_list;
};

template <class Loop>
bool launchDrainingTask(base_command_list& list, TaskGroup& listTaskGroup, bool blocking, Loop&& loop)
{
    ArenaFunctorRunner<Loop> runner(std::move(loop), listTaskGroup.reserve());
    TEDevice& device = list.GetTEDevice();
    if (!blocking)
    {
        device.Enqueue(std::move(runner));
        return true;
    }
    device.GetMainArena().Execute([&] { runner(); });
    return false;
}
} // namespace

AffinityPartitionerPool::Lease::Lease(AffinityPartitionerPool& pool, tbb::affinity_partitioner* partitioner,
                                      std::unique_ptr<tbb::affinity_partitioner> spare)
    : m_pool(pool), m_partitioner(partitioner), m_spare(std::move(spare))
{
}

AffinityPartitionerPool::Lease::~Lease()
{
    if (!m_spare)
    {
        m_pool.m_ownInUse.store(false, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> guard(m_pool.m_spareLock);
    m_pool.m_spares.push_back(std::move(m_spare));
}

AffinityPartitionerPool::Lease AffinityPartitionerPool::Acquire()
{
    bool expected = false;
    if (m_ownInUse.compare_exchange_strong(expected, true, std::memory_order_acquire))
        return Lease(*this, &m_own, nullptr);
    std::unique_ptr<tbb::affinity_partitioner> spare;
    {
        std::lock_guard<std::mutex> guard(m_spareLock);
        if (!m_spares.empty())
        {
            spare = std::move(m_spares.back());
            m_spares.pop_back();
        }
    }
    if (!spare)
        spare = std::make_unique<tbb::affinity_partitioner>();
    tbb::affinity_partitioner* partitioner = spare.get();
    return Lease(*this, partitioner, std::move(spare));
}

base_command_list::base_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                                     const CommandListCreationParam& param)
    : m_executor(executor), m_masterSync(new SyncTask), m_device(device),
      m_listTaskGroup(new TaskGroup(device.GetPtr())), m_profiling(param.isProfilingEnabled),
      m_isDefaultList(param.isDefaultList), m_scheduling(param.preferredScheduling),
      m_deviceCommandCapacity(param.deviceCommandCapacity)
{
    if (m_deviceCommandCapacity != 0)
    {
        m_placeShardCount = std::max(device->GetConcurrency(), 1u) + 1;
        m_placeShards = std::make_unique<PlaceShard[]>(m_placeShardCount);
    }
    if (executor.IsTBBNumaEnabled())
    {
        const size_t nodes = executor.GetTBBNumaNodesCount();
        for (size_t i = 0; i < nodes; ++i)
            m_numaTaskGroups.push_back(std::make_unique<task_group_with_reference>());
        m_numaBegin.assign(nodes, std::vector<size_t>(3, 0));
        m_numaEnd.assign(nodes, std::vector<size_t>(3, 0));
    }
}

namespace
{
/// Places a position takes from the list at a time, and twice what it keeps.
constexpr unsigned int PLACE_CHUNK = 8;
} // namespace

unsigned int CallingThreadSlot(unsigned int slots)
{
    const int position = tbb::this_task_arena::current_thread_index();
    if (position < 0)
        return slots - 1;
    // Workers' positions are below the count; no division for them.
    const unsigned int index = unsigned(position);
    return index < slots ? index : index % slots;
}

base_command_list::PlaceShard& base_command_list::ShardForCallingThread()
{
    return m_placeShards[CallingThreadSlot(m_placeShardCount)];
}

bool base_command_list::TakeFromShard(PlaceShard& shard)
{
    int64_t free = shard.free.load(std::memory_order_relaxed);
    while (free > 0 && !shard.free.compare_exchange_weak(free, free - 1, std::memory_order_relaxed))
    {
    }
    return free > 0;
}

bool base_command_list::TakeDeviceCommandPlace()
{
    if (m_deviceCommandCapacity == 0)
        return true;
    PlaceShard& own = ShardForCallingThread();
    if (TakeFromShard(own))
        return true;
    unsigned int taken = m_deviceCommands.load(std::memory_order_relaxed);
    unsigned int chunk = 0;
    do
    {
        if (taken >= m_deviceCommandCapacity)
        {
            chunk = 0;
            break;
        }
        chunk = std::min(PLACE_CHUNK, m_deviceCommandCapacity - taken);
    } while (!m_deviceCommands.compare_exchange_weak(taken, taken + chunk, std::memory_order_relaxed));
    if (chunk != 0)
    {
        if (chunk > 1)
            own.free.fetch_add(chunk - 1, std::memory_order_relaxed);
        return true;
    }
    for (unsigned int i = 0; i < m_placeShardCount; ++i)
        if (TakeFromShard(m_placeShards[i]))
            return true;
    return false;
}

void base_command_list::ReturnDeviceCommandPlace()
{
    if (m_deviceCommandCapacity == 0)
        return;
    PlaceShard& own = ShardForCallingThread();
    if (own.free.fetch_add(1, std::memory_order_relaxed) + 1 <= int64_t(2 * PLACE_CHUNK))
        return;
    // A position that keeps many hands a chunk back to the list.
    int64_t free = own.free.load(std::memory_order_relaxed);
    while (free > int64_t(PLACE_CHUNK) &&
           !own.free.compare_exchange_weak(free, free - PLACE_CHUNK, std::memory_order_relaxed))
    {
    }
    if (free > int64_t(PLACE_CHUNK))
        m_deviceCommands.fetch_sub(PLACE_CHUNK, std::memory_order_relaxed);
}

bool base_command_list::HandOffGroupsIfInsideOwnTask(SharedPtr<SpawningTaskGroup>* spawning,
                                                     SharedPtr<IThreadLibTaskGroup>* children)
{
    if (t_listOfRunningTask != this)
        return false;
    struct Holder
    {
        SharedPtr<TaskGroup> listGroup;
        SharedPtr<SpawningTaskGroup> spawning;
        SharedPtr<IThreadLibTaskGroup> children;
        std::vector<std::unique_ptr<task_group_with_reference>> numaGroups;
    };
    // Every pointer moves before the holder is handed over: once its task ran,
    // the holder's references may be the last ones.
    auto holder = std::make_unique<Holder>();
    holder->listGroup = std::move(m_listTaskGroup);
    if (spawning)
        holder->spawning = std::move(*spawning);
    if (children)
        holder->children = std::move(*children);
    holder->numaGroups = std::move(m_numaTaskGroups);
    ArenaHandler& arena = m_device->GetMainArena();
    arena.EnsureInitialized();
    // The groups' own destructors wait for their tasks, on another thread once
    // the running task has ended.
    // The task owns the holder alone: no reference stays on this thread, whose
    // own task the groups wait for.
    auto dropHolder = [owned = std::move(holder)] {};
    // The list is gone by the time the task runs: the device, which outlives
    // it, carries the ordering.
    arena.GetArena().enqueue(tsan_handoff<decltype(dropHolder)>(std::move(dropHolder), m_device.GetPtr()));
    return true;
}

base_command_list::~base_command_list()
{
    if (m_listTaskGroup)
        m_listTaskGroup->WaitForAll();
    m_numaTaskGroups.clear();
    m_listTaskGroup.Reset();
    m_device.Reset();
    m_masterSync.Reset();
    m_queue.Clear();
}

bool base_command_list::Enqueue(const SharedPtr<ITaskBase>& pTask)
{
    m_queue.PushBack(pTask);
    return true;
}

bool base_command_list::Flush()
{
    if (Utils::IsShuttingDown())
        return true;
    if (!m_queue.IsEmpty())
        InternalFlush(false);
    return true;
}

unsigned int base_command_list::InternalFlush(bool blocking)
{
    const unsigned int previous = m_executorRequests.fetch_add(1);
    if (previous != 0)
        return previous;
    LaunchExecutorTask(blocking, nullptr);
    return 0;
}

WaitResult base_command_list::WaitForCompletion(const SharedPtr<ITaskBase>& pTask)
{
    if (m_device->IsMasterJoinDisabled())
        return TE_WAIT_MASTER_THREAD_BLOCKING;
    if (pTask)
    {
        pTask->SetAsSyncPoint();
        if (pTask->IsCompleted())
            return TE_WAIT_COMPLETED;
    }
    bool expected = false;
    if (!m_masterJoined.compare_exchange_strong(expected, true))
        return TE_WAIT_MASTER_THREAD_ALREADY_JOINED;

    m_masterSync->Reset();
    Enqueue(SharedPtr<ITaskBase>(m_masterSync));
    for (;;)
    {
        if (InternalFlush(true) != 0)
            WaitForIdle();
        if (m_masterSync->IsCompleted() || (pTask && pTask->IsCompleted()))
            break;
    }
    m_masterJoined.store(false);
    if (!m_queue.IsEmpty())
        Flush();
    return TE_WAIT_COMPLETED;
}

bool base_command_list::CanMasterJoin() const { return !m_device->IsMasterJoinDisabled(); }

void base_command_list::DisableMasterJoin() { m_device->SetMasterJoinDisabled(); }

unsigned int base_command_list::GetDeviceConcurency() const { return m_device->GetConcurrency(); }

SharedPtr<ITEDevice> base_command_list::GetDevice() { return SharedPtr<ITEDevice>(m_device.GetPtr()); }

SharedPtr<ITEDevice> base_command_list::GetDevice() const { return SharedPtr<ITEDevice>(m_device.GetPtr()); }

void base_command_list::WaitForIdle()
{
    if (m_listTaskGroup)
        m_listTaskGroup->WaitForAll();
}

// In-order.

in_order_command_list::in_order_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                                             const CommandListCreationParam& param)
    : base_command_list(executor, device, param), m_childrenTaskGroup(new TbbTaskGroup)
{
    m_profiling = false;
}

in_order_command_list::~in_order_command_list()
{
    HandOffGroupsIfInsideOwnTask(nullptr, &m_childrenTaskGroup);
}

void in_order_command_list::Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup&)
{
    runSpawned(pTask, *this);
}

bool in_order_command_list::LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>&)
{
    return launchDrainingTask(*this, *m_listTaskGroup, blocking,
                              in_order_executor_task(SharedPtr<in_order_command_list>(this)));
}

// Out-of-order.

out_of_order_command_list::out_of_order_command_list(TBBTaskExecutor& executor,
                                                     const SharedPtr<TEDevice>& device,
                                                     const CommandListCreationParam& param)
    : base_command_list(executor, device, param), m_spawningTaskGroup(new SpawningTaskGroup(device.GetPtr()))
{
}

out_of_order_command_list::~out_of_order_command_list()
{
    if (HandOffGroupsIfInsideOwnTask(&m_spawningTaskGroup, nullptr))
        return;
    WaitForIdle();
    m_spawningTaskGroup.Reset();
}

void out_of_order_command_list::SpawnTask(const SharedPtr<ITaskBase>& pTask, task_group_with_reference& group)
{
    group.run(ExecuteContainerBody(pTask, SharedPtr<base_command_list>(this)));
}

void out_of_order_command_list::Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup& taskGroup)
{
    if (auto* group = dynamic_cast<TbbTaskGroup*>(&taskGroup))
        group->GetGroup().run(SpawnedCommandBody(pTask, *this));
    else
        m_spawningTaskGroup->run(SpawnedCommandBody(pTask, *this));
}

SharedPtr<IThreadLibTaskGroup> out_of_order_command_list::GetNDRangeChildrenTaskGroup()
{
    return SharedPtr<IThreadLibTaskGroup>(new TbbTaskGroup);
}

void out_of_order_command_list::KeepSpawnedTasksWaitedFor()
{
    // A thread leaving the arena leaves the tasks spawned into its slot to
    // the threads still inside, and there may be none: TBB sends workers to
    // an arena without a slot for them (a device of one core, its one slot
    // reserved for application threads) for enqueued work alone, never for
    // spawned work. The tasks stay spawned, where every waiter finds them (a
    // plain wait inside a task takes spawned work only), and an enqueued task
    // brings a thread that waits for them. Arenas with worker slots need
    // none: a spawn there asks for workers.
    ArenaHandler& arena = m_device->GetMainArena();
    if (arena.GetMaxConcurrency() > arena.GetReservedSlots())
        return;
    // A waiter that has not started yet waits for the tasks spawned before
    // this call (see WaitForSpawnedTasksAsTheWaiter). One that has started is
    // not counted on: it may already be asleep in TBB's wait, and a spawn
    // wakes no thread for an arena without worker slots. A new waiter is
    // queued instead.
    if (m_spawnedTasksWaiterQueued.exchange(true))
        return;
    launchDrainingTask(*this, *m_listTaskGroup, false,
                       spawned_tasks_waiter(SharedPtr<out_of_order_command_list>(this)));
}

void out_of_order_command_list::WaitForSpawnedTasksAsTheWaiter()
{
    // A spawn is counted in the group before its loop calls
    // KeepSpawnedTasksWaitedFor; that count, the caller's exchange of the
    // flag, the store that clears it here and the count's reading after it
    // are all sequentially consistent. A caller that found the flag set comes
    // before this store in their one order (this waiter's launch set the
    // flag, and only this store clears it again), so the reading below sees
    // its spawn counted, or already ended. Callers after the store queue a
    // waiter of their own. The count is read, not only TBB's wait: that wait
    // reads the group's TBB count with acquire alone.
    m_spawnedTasksWaiterQueued.store(false);
    SpawningTaskGroup& group = *m_spawningTaskGroup;
    while (group.has_references())
        group.WaitForAllSpawned();
}

bool out_of_order_command_list::LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>&)
{
    return launchDrainingTask(*this, *m_listTaskGroup, blocking,
                              out_of_order_executor_task(SharedPtr<out_of_order_command_list>(this)));
}

void out_of_order_command_list::WaitForIdle()
{
    // A nested wait, or a task of this list waiting for its own list: the
    // wait would include the waiting task itself.
    if (t_waitLock || t_listOfRunningTask == this)
        return;
    t_waitLock = true;
    // Each wait decides on this thread whether it waits, before it enters the
    // arena: inside, a full arena may run the waiting functor on a worker.
    if (m_spawningTaskGroup)
        m_spawningTaskGroup->WaitForAll();
    if (m_listTaskGroup)
        m_listTaskGroup->WaitForAll();
    t_waitLock = false;
}

// Immediate.

immediate_command_list::immediate_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                                               const CommandListCreationParam& param)
    : base_command_list(executor, device, param)
{
    m_profiling = false;
}

bool immediate_command_list::Enqueue(const SharedPtr<ITaskBase>& pTask)
{
    // The task has run (or was canceled) by now; how it went is reported by
    // the task itself, so the submission as such succeeded.
    LaunchExecutorTask(true, pTask);
    return true;
}

void immediate_command_list::Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup&)
{
    runSpawned(pTask, *this);
}

SharedPtr<IThreadLibTaskGroup> immediate_command_list::GetNDRangeChildrenTaskGroup()
{
    return SharedPtr<IThreadLibTaskGroup>(new TbbTaskGroup);
}

bool immediate_command_list::LaunchExecutorTask(bool, const SharedPtr<ITaskBase>& pTask)
{
    m_device->GetMainArena().Execute([&] { execute_command(pTask, *this); });
    return false;
}

bool RunSpawnedOnCallingThread(ITaskList& list, const SharedPtr<ITaskBase>& task)
{
    auto* base = dynamic_cast<base_command_list*>(&list);
    if (!base)
        return false;
    runSpawnedAsListTask(task, *base);
    return true;
}

// Device factory of the lists.

SharedPtr<ITaskList> TEDevice::CreateTaskList(const CommandListCreationParam& param)
{
    if (param.preferredScheduling < 0 || param.preferredScheduling >= 4)
        return nullptr;
    SharedPtr<TEDevice> self(this);
    switch (param.cmdListType)
    {
    case TE_CMD_LIST_IN_ORDER:
        return SharedPtr<ITaskList>(new in_order_command_list(m_executor, self, param));
    case TE_CMD_LIST_OUT_OF_ORDER:
        return SharedPtr<ITaskList>(new out_of_order_command_list(m_executor, self, param));
    case TE_CMD_LIST_IMMEDIATE:
        return SharedPtr<ITaskList>(new immediate_command_list(m_executor, self, param));
    default:
        return nullptr;
    }
}

} // namespace Zemyx::OpenCL::TaskExecutor
