#pragma once

#include "ReferenceCountedObject.h"
#include "SharedPtr.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// Profiler settings handed through the executor untouched.
struct ocl_prof_data;

namespace Zemyx::OpenCL::TaskExecutor
{

using Utils::ReferenceCountedObject;
using Utils::SharedPtr;

class IThreadLibTaskGroup;
class ITEDevice;

/// Why a task set's Finish is called.
enum FINISH_REASON
{
    /// The index space ran, or was empty.
    FINISH_COMPLETED = 0,
    /// The task set never started: its Init failed, or the list's scheduler,
    /// the task set's shape or its dimension count is out of range.
    FINISH_INIT_FAILED = 1,
};

/// What WaitForCompletion answers.
enum WaitResult
{
    TE_WAIT_COMPLETED = 0,
    TE_WAIT_MASTER_THREAD_ALREADY_JOINED = 1,
    TE_WAIT_MASTER_THREAD_BLOCKING = 2,
};

/// Common interface of everything a task list runs.
class ITaskBase : virtual public ReferenceCountedObject
{
public:
    virtual bool IsTaskSet() const = 0;
    /// Not consulted by the executor.
    virtual int GetPriority() const = 0;
    /// Marks the task completed; true when it had been marked as a sync point,
    /// which ends the draining loop that ran it.
    virtual bool CompleteAndCheckSyncPoint() = 0;
    /// True when this call made the task a sync point.
    virtual bool SetAsSyncPoint() = 0;
    virtual bool IsCompleted() const = 0;
    /// The task will not run; the implementer reports that to its owner.
    virtual void Cancel() = 0;
    virtual long Release() = 0;
    /// The group this task must be spawned into because it has device-side
    /// enqueued children, or null. Not a counted reference.
    virtual IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() = 0;
    /// A task spawned on a list (ITaskList::Spawn) may lead others: each
    /// answers the one run after it, once, and null at the end.
    virtual SharedPtr<ITaskBase> TakeNextSpawned() { return nullptr; }
    /// Called once this task ran in an executor task it leads, on a list not
    /// canceled, instead of TakeNextSpawned: may first run, on the calling thread, tasks it leads
    /// that reuse what it set up, then answers the first one it did not run.
    virtual SharedPtr<ITaskBase> RunFollowersAndTakeNext() { return TakeNextSpawned(); }
};

/// A serial task.
class ITask : public ITaskBase
{
public:
    bool IsTaskSet() const override { return false; }
    /// True on success.
    virtual bool Execute() = 0;
};

/// Room for what a task set keeps of one chunk from AttachToThread to
/// DetachFromThread, in the frame of the caller that runs the chunk. It goes
/// with that frame's stack: a group suspended at a device-wide barrier may go
/// on on another thread, and the chunks on its stack end there.
struct alignas(16) ChunkStorage
{
    unsigned char bytes[32];
};

/// A parallel task over a 1- to 3-dimensional index space of work-groups.
class ITaskSet : public ITaskBase
{
public:
    bool IsTaskSet() const override { return true; }

    /// Fills the work-group count of every dimension and the dimension count
    /// (1 to 3); 0 on success.
    virtual int Init(size_t region[], unsigned int& dimCount, size_t numberOfThreads) = 0;
    /// Prepares the calling thread for one chunk of workGroups groups from
    /// firstWGID to lastWGID (exclusive, 3 values each); null skips the chunk.
    /// `storage` stays the chunk's until DetachFromThread.
    virtual void* AttachToThread(void* pWgContext, size_t workGroups, const size_t* firstWGID,
                                 const size_t* lastWGID, ChunkStorage& storage) = 0;
    virtual void DetachFromThread(void* pWgContext) = 0;
    /// Runs one work-group; false ends the rest of the chunk.
    virtual bool ExecuteIteration(size_t x, size_t y, size_t z, void* pWgContext) = 0;
    /// Runs the work-groups of a chunk from `first` to `end` (exclusive, 3
    /// values each, x innermost) as ExecuteIteration runs them one after
    /// another, up to the first that answers false; false then.
    virtual bool ExecuteIterations(const size_t* first, const size_t* end, void* pWgContext)
    {
        for (size_t z = first[2]; z < end[2]; ++z)
            for (size_t y = first[1]; y < end[1]; ++y)
                for (size_t x = first[0]; x < end[0]; ++x)
                    if (!ExecuteIteration(x, y, z, pWgContext))
                        return false;
        return true;
    }
    /// Called exactly once, after the index space ran or instead of running it.
    virtual bool Finish(FINISH_REASON reason) = 0;
    /// Blocking shape: 0 default, 1 row, 2 column, 3 tile.
    virtual int OptimizeBy() const = 0;
    /// Grain of the split.
    virtual size_t PreferredSequentialItemsPerThread() const = 0;
    virtual bool PreferNumaNodes() const = 0;
    /// True when the whole index space runs on the thread that runs the task
    /// set, group after group, rather than split over the workers.
    virtual bool RunsOnCallingThread() const { return false; }
    /// True when a group may wait inside the thread library until groups of
    /// the same index space arrive (a device-wide barrier): every group is
    /// then a chunk of its own, so that a waiting group holds back no other.
    virtual bool GroupsWaitForOneAnother() const { return false; }
};

/// Told as threads enter and leave a device's arenas.
class ITaskExecutorObserver
{
public:
    virtual ~ITaskExecutorObserver() = default;
    /// The answer becomes the thread's user data.
    virtual void* OnThreadEntry(bool bFirstTime) = 0;
    virtual void OnThreadExit(void* currentThreadData) = 0;
    /// Never called by the executor.
    virtual int MayThreadLeaveDevice(void* currentThreadData) = 0;
};

/// A task group of the threading library, used for ND-ranges with children.
class IThreadLibTaskGroup : virtual public ReferenceCountedObject
{
public:
    enum TaskGroupStatus
    {
        NOT_COMPLETE = 0,
        COMPLETE = 1,
        CANCELED = 2,
        UNKNOWN = -1,
    };
    virtual TaskGroupStatus Wait() = 0;
};

/// A task group that belongs to a device and waits inside its arena.
class ITaskGroup : virtual public ReferenceCountedObject
{
public:
    const char* GetTypeName() const override { return "ITaskGroup"; }
    virtual void WaitForAll() = 0;
};

/// A task list; the command lists implement it.
class ITaskList : virtual public ReferenceCountedObject
{
public:
    virtual bool Enqueue(const SharedPtr<ITaskBase>& pTask) = 0;
    virtual void Cancel() = 0;
    virtual bool Flush() = 0;
    /// Runs a task that kernels enqueued on the device into the given group,
    /// then the tasks it leads (TakeNextSpawned) one after another in the
    /// same executor task; a task dropped unrun cancels them all.
    /// The list stays alive until the tasks ended (each task, or the command
    /// that made it, holds it); the list does not hold the tasks.
    virtual void Spawn(const SharedPtr<ITaskBase>& pTask, IThreadLibTaskGroup& taskGroup) = 0;
    virtual bool DoesSupportDeviceSideCommandEnqueue() const = 0;
    /// The task may be null: then everything queued so far is waited for.
    virtual WaitResult WaitForCompletion(const SharedPtr<ITaskBase>& pTask) = 0;
    virtual bool IsMasterJoined() const = 0;
    virtual bool CanMasterJoin() const = 0;
    virtual void DisableMasterJoin() = 0;
    virtual bool IsProfilingEnabled() const = 0;
    virtual unsigned int GetDeviceConcurency() const = 0;
    virtual SharedPtr<ITEDevice> GetDevice() = 0;
    virtual SharedPtr<ITEDevice> GetDevice() const = 0;
    virtual SharedPtr<IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() = 0;
    /// Takes one of the places the list has for commands that kernels
    /// enqueue, until ReturnDeviceCommandPlace; false when every place is
    /// taken. A list without a capacity always has one.
    virtual bool TakeDeviceCommandPlace() { return true; }
    virtual void ReturnDeviceCommandPlace() {}
};

/// Creation record of a root device; five 32-bit fields, copied by value.
struct RootDeviceCreationParam
{
    static constexpr unsigned int AUTO_THREADS = 0xFFFFFFFFu;
    static constexpr unsigned int MAX_LEVELS = 2;

    unsigned int uiNumOfLevels = 1;
    /// Threads at level 0 and at level 1; AUTO_THREADS at level 0 means as many
    /// as the executor has workers.
    unsigned int uiThreadsPerLevel[MAX_LEVELS] = {AUTO_THREADS, 0};
    /// 1: application threads may not join the device.
    unsigned int mastersJoiningDisabled = 0;
    unsigned int uiNumOfReservedMasterSlots = 1;
};
static_assert(sizeof(RootDeviceCreationParam) == 5 * sizeof(uint32_t));

enum TE_CMD_LIST_TYPE
{
    TE_CMD_LIST_IN_ORDER = 0,
    TE_CMD_LIST_OUT_OF_ORDER = 1,
    TE_CMD_LIST_IMMEDIATE = 2,
};

enum TE_CMD_LIST_PREFERRED_SCHEDULING
{
    TE_CMD_LIST_PREFERRED_SCHEDULING_DYNAMIC = 0,
    TE_CMD_LIST_PREFERRED_SCHEDULING_AFFINITY = 1,
    TE_CMD_LIST_PREFERRED_SCHEDULING_STATIC = 2,
};

struct CommandListCreationParam
{
    int cmdListType = TE_CMD_LIST_IN_ORDER;
    int preferredScheduling = TE_CMD_LIST_PREFERRED_SCHEDULING_DYNAMIC;
    bool isProfilingEnabled = false;
    /// Kept for the caller; the executor does not consult it.
    bool isDefaultList = false;
    /// Commands kernels may have enqueued on the list and not yet completed;
    /// 0 for no bound.
    unsigned int deviceCommandCapacity = 0;
};

/// A task-executor device: an arena (or one per NUMA node below it) of fixed
/// concurrency, and the task lists created on it.
class ITEDevice : virtual public ReferenceCountedObject
{
public:
    virtual SharedPtr<ITEDevice> CreateSubDevice(unsigned int uiNumSubdevComputeUnits,
                                                 void* userData, bool disableMasterJoin) = 0;
    virtual void ResetObserver() = 0;
    virtual void SetObserver(ITaskExecutorObserver* pObserver) = 0;
    /// Null for an unknown list kind or scheduler.
    virtual SharedPtr<ITaskList> CreateTaskList(const CommandListCreationParam& param) = 0;
    virtual unsigned int GetConcurrency() const = 0;
    /// Holds worker threads inside the device's arena: count -1 means the
    /// device's concurrency, 0 the threads inside it now (capped to what the
    /// arena and the worker pool can give). Waits up to timeoutMs (a default
    /// bound when not positive) for the workers to come; those that come
    /// later are held as they come. False for a bad count, while workers are
    /// held already, or when a concurrent relinquish removed the trapper.
    virtual bool AcquireWorkerThreads(int count, int timeoutMs) = 0;
    virtual void RelinquishWorkerThreads() = 0;
    /// Stops the device's arenas and observers; the executor lets the device
    /// go, so its last reference frees it.
    virtual void ShutDown() = 0;
};

/// The process-wide executor.
class ITaskExecutor
{
public:
    virtual ~ITaskExecutor() = default;

    /// Fixes the worker count (all-ones: automatic) and the worker stack size;
    /// answers the count in force, 0 on failure. Effective once until Finalize.
    virtual unsigned int Init(unsigned int uiNumOfThreads, ocl_prof_data* pProfData,
                              size_t ulAdditionalRequiredStackSize) = 0;
    virtual void Finalize() = 0;
    virtual unsigned int GetMaxNumOfConcurrentThreads() const = 0;
    /// Null when the parameters are rejected.
    virtual SharedPtr<ITEDevice> CreateRootDevice(const RootDeviceCreationParam& device_desc,
                                                  void* user_data,
                                                  ITaskExecutorObserver* my_observer) = 0;
    virtual ocl_prof_data* GetProfData() const = 0;
    /// The calling thread's device and that device's user data; both null when
    /// the thread works for no device.
    virtual std::pair<void*, void*> GetCurrentDevice() const = 0;
    /// True for an application thread, and for a thread the executor never saw.
    virtual bool IsMaster() const = 0;
    /// All-ones when the thread has no position at that level.
    virtual unsigned int GetPosition(unsigned int level) const = 0;
    virtual bool IsTBBNumaEnabled() const = 0;
    virtual size_t GetTBBNumaNodesCount() const = 0;
    virtual const std::vector<int>& GetTBBNumaNodes() const = 0;
    virtual SharedPtr<IThreadLibTaskGroup> CreateTaskGroup(const SharedPtr<ITEDevice>& device) = 0;
    virtual int GetErrorCode() const = 0;
};

/// The process-wide executor, created on first use and never destroyed.
ITaskExecutor* GetTaskExecutor();

/// Which of `slots` per-thread records (one per worker of a device's arena,
/// then one for every thread outside it) the calling thread uses: its
/// position in the arena it runs in, the last record outside any arena.
/// Positions of an arena larger than the device's wrap around.
unsigned int CallingThreadSlot(unsigned int slots);

} // namespace Zemyx::OpenCL::TaskExecutor
