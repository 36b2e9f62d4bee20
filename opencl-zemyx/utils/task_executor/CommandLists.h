#pragma once

#include "ITaskExecutor.h"
#include "TaskGroups.h"

#include <oneapi/tbb/partitioner.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Zemyx::OpenCL::TaskExecutor
{

class TEDevice;
class TBBTaskExecutor;

/// FIFO under one mutex. Storage grows in blocks, not per element. The size
/// is mirrored in an atomic, so an empty queue is found without the lock: a
/// push that races such a look counts as coming after it (the pusher's flush
/// asks for another pass).
template <class T> class OclNaiveConcurrentQueue
{
public:
    void PushBack(const T& value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(value);
        m_published.store(m_queue.size(), std::memory_order_release);
    }
    /// Takes the front into `value`; false when the queue is empty.
    bool TryPop(T& value)
    {
        if (m_published.load(std::memory_order_acquire) == 0)
            return false;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_queue.empty())
            return false;
        value = std::move(m_queue.front());
        m_queue.pop_front();
        m_published.store(m_queue.size(), std::memory_order_release);
        return true;
    }
    bool IsEmpty() const { return m_published.load(std::memory_order_acquire) == 0; }
    size_t Size() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queue.size();
    }
    void Clear()
    {
        std::deque<T> drained;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            drained.swap(m_queue);
            m_published.store(0, std::memory_order_release);
        }
    }

private:
    mutable std::mutex m_lock;
    std::deque<T> m_queue;
    /// The size as of the last change, readable without the lock.
    std::atomic<size_t> m_published{0};
};

/// The executor's own serial task: the point at which a joined master leaves.
/// Running it (or canceling it) fires it, and a fired sync task always ends the
/// draining loop that ran it.
class SyncTask : public ITask
{
public:
    const char* GetTypeName() const override { return "SyncTask"; }
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return m_fired.load(); }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return m_fired.load(); }
    void Cancel() override { Execute(); }
    long Release() override { return 0; }
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
    bool Execute() override
    {
        m_fired.store(true);
        return true;
    }
    void Reset() { m_fired.store(false); }

private:
    std::atomic<bool> m_fired{false};
};

/// The affinity partitioners of a list. A partitioner carries the
/// chunk-to-thread mapping of one ND-range to the next, and TBB updates it
/// without a lock, so each running ND-range holds one of its own. The list's
/// own partitioner serves one ND-range at a time (an in-order list, whose
/// ND-ranges never overlap, always gets it back); an ND-range that overlaps
/// it takes a spare one, kept for later overlaps.
class AffinityPartitionerPool
{
public:
    /// One partitioner, held until the lease ends.
    class Lease
    {
    public:
        Lease(AffinityPartitionerPool& pool, tbb::affinity_partitioner* partitioner,
              std::unique_ptr<tbb::affinity_partitioner> spare);
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        tbb::affinity_partitioner& Get() { return *m_partitioner; }

    private:
        AffinityPartitionerPool& m_pool;
        tbb::affinity_partitioner* m_partitioner;
        /// Set when the lease holds a spare rather than the list's own.
        std::unique_ptr<tbb::affinity_partitioner> m_spare;
    };

    Lease Acquire();

private:
    tbb::affinity_partitioner m_own;
    std::atomic<bool> m_ownInUse{false};
    std::mutex m_spareLock;
    std::vector<std::unique_ptr<tbb::affinity_partitioner>> m_spares;
};

/// What every command list shares: the queue, the executor-request counter
/// that keeps one executor task per list at a time, the joined master and the
/// partitioners of the ND-range schedulers.
class base_command_list : public ITaskList
{
public:
    ~base_command_list() override;
    const char* GetTypeName() const override { return "base_command_list"; }

    bool Enqueue(const SharedPtr<ITaskBase>& pTask) override;
    void Cancel() override { m_canceled.store(true); }
    bool Flush() override;
    WaitResult WaitForCompletion(const SharedPtr<ITaskBase>& pTask) override;
    bool CanMasterJoin() const override;
    void DisableMasterJoin() override;
    bool IsProfilingEnabled() const override { return m_profiling; }
    unsigned int GetDeviceConcurency() const override;
    SharedPtr<ITEDevice> GetDevice() override;
    SharedPtr<ITEDevice> GetDevice() const override;

    /// Waits until no executor task of the list runs.
    virtual void WaitForIdle();
    int GetPreferredScheduler() const { return m_scheduling; }
    /// A partitioner for one ND-range of the affinity scheduler, used by no
    /// other running ND-range while the lease lasts.
    AffinityPartitionerPool::Lease AcquireAffinityPartitioner() { return m_affinityPartitioners.Acquire(); }
    const tbb::static_partitioner& GetStaticPartitioner() const { return m_staticPartitioner; }
    /// Starts an executor task for a null task; the immediate list runs the
    /// given task. Answers true when the work was handed to a worker.
    virtual bool LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>& pTask) = 0;

    bool IsCanceled() const { return m_canceled.load(); }
    TEDevice& GetTEDevice() const { return *m_device; }
    TBBTaskExecutor& GetExecutor() const { return m_executor; }
    /// Requests an executor task; answers the previous request count (0: this
    /// call launched one).
    unsigned int InternalFlush(bool blocking);

    OclNaiveConcurrentQueue<SharedPtr<ITaskBase>>& GetQueue() { return m_queue; }
    std::atomic<unsigned int>& GetExecutorRequests() { return m_executorRequests; }
    SharedPtr<SyncTask>& GetMasterSync() { return m_masterSync; }
    bool TakeDeviceCommandPlace() override;
    void ReturnDeviceCommandPlace() override;

protected:
    /// Called by the destructors: when the list dies inside one of its own
    /// tasks, waiting here for its groups would wait for the running task
    /// itself, so the groups are moved (the list's pointers become null) to a
    /// task of the device's arena that waits for and frees them. Answers true
    /// when that happened.
    bool HandOffGroupsIfInsideOwnTask(SharedPtr<SpawningTaskGroup>* spawning,
                                      SharedPtr<IThreadLibTaskGroup>* children);

    base_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                      const CommandListCreationParam& param);

    TBBTaskExecutor& m_executor;
    OclNaiveConcurrentQueue<SharedPtr<ITaskBase>> m_queue;
    std::atomic<unsigned int> m_executorRequests{0};
    SharedPtr<SyncTask> m_masterSync;
    std::atomic<bool> m_masterJoined{false};
    SharedPtr<TEDevice> m_device;
    SharedPtr<TaskGroup> m_listTaskGroup;
    bool m_profiling;
    bool m_isDefaultList;
    std::vector<std::unique_ptr<task_group_with_reference>> m_numaTaskGroups;
    std::vector<std::vector<size_t>> m_numaBegin;
    std::vector<std::vector<size_t>> m_numaEnd;
    AffinityPartitionerPool m_affinityPartitioners;
    tbb::static_partitioner m_staticPartitioner;
    int m_scheduling;
    std::atomic<bool> m_canceled{false};

    /// Places for commands kernels enqueue. The list's count says how many
    /// were handed out; free places handed out are kept per worker position,
    /// so that a launch storm takes and returns them on its workers' own
    /// cache lines. A taker finding neither its own nor the list's takes one
    /// another position keeps before it answers full: none is lost.
    struct alignas(64) PlaceShard
    {
        std::atomic<int64_t> free{0};
    };
    PlaceShard& ShardForCallingThread();
    static bool TakeFromShard(PlaceShard& shard);
    const unsigned int m_deviceCommandCapacity;
    std::unique_ptr<PlaceShard[]> m_placeShards;
    unsigned int m_placeShardCount = 0;
    /// On a cache line of its own: every take and return of a chunk writes
    /// it, and the fields above are read at every take and return.
    alignas(64) std::atomic<unsigned int> m_deviceCommands{0};
    char m_deviceCommandsLine[64 - sizeof(std::atomic<unsigned int>)] = {};
};

class in_order_command_list : public base_command_list
{
public:
    in_order_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                          const CommandListCreationParam& param);
    ~in_order_command_list() override;
    const char* GetTypeName() const override { return "in_order_command_list"; }
    void Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup& taskGroup) override;
    bool DoesSupportDeviceSideCommandEnqueue() const override { return true; }
    bool IsMasterJoined() const override { return m_masterJoined.load(); }
    SharedPtr<IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() override { return m_childrenTaskGroup; }
    bool LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>& pTask) override;

private:
    SharedPtr<IThreadLibTaskGroup> m_childrenTaskGroup;
};

class out_of_order_command_list : public base_command_list
{
public:
    out_of_order_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                              const CommandListCreationParam& param);
    ~out_of_order_command_list() override;
    const char* GetTypeName() const override { return "out_of_order_command_list"; }
    void Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup& taskGroup) override;
    bool DoesSupportDeviceSideCommandEnqueue() const override { return true; }
    bool IsMasterJoined() const override { return false; }
    SharedPtr<IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() override;
    bool LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>& pTask) override;
    void WaitForIdle() override;

    SpawningTaskGroup& GetSpawningTaskGroup() { return *m_spawningTaskGroup; }
    /// Spawns a task of this list into a group (its children group or the
    /// spawning group).
    void SpawnTask(const SharedPtr<ITaskBase>& pTask, task_group_with_reference& group);
    /// Called by a draining loop that an application thread ran and that
    /// spawned tasks no wait of its own covered: on a device whose arena has
    /// no slot for workers, a task of the list is enqueued that waits for
    /// the spawned tasks, running them. At most one such waiter is queued at
    /// a time: a call while one is queued leaves the tasks to it.
    void KeepSpawnedTasksWaitedFor();
    /// The body of that waiter: once it has started, waits until no spawned
    /// task is left.
    void WaitForSpawnedTasksAsTheWaiter();

private:
    SharedPtr<SpawningTaskGroup> m_spawningTaskGroup;
    /// Set from the launch of the list's waiter task until that task starts.
    std::atomic<bool> m_spawnedTasksWaiterQueued{false};
};

class immediate_command_list : public base_command_list
{
public:
    immediate_command_list(TBBTaskExecutor& executor, const SharedPtr<TEDevice>& device,
                           const CommandListCreationParam& param);
    const char* GetTypeName() const override { return "immediate_command_list"; }
    bool Enqueue(const SharedPtr<ITaskBase>& pTask) override;
    bool Flush() override { return true; }
    void Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup& taskGroup) override;
    bool DoesSupportDeviceSideCommandEnqueue() const override { return false; }
    WaitResult WaitForCompletion(const SharedPtr<ITaskBase>&) override
    {
        return TE_WAIT_MASTER_THREAD_BLOCKING;
    }
    bool IsMasterJoined() const override { return true; }
    SharedPtr<IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() override;
    bool LaunchExecutorTask(bool blocking, const SharedPtr<ITaskBase>& pTask) override;
};

} // namespace Zemyx::OpenCL::TaskExecutor
