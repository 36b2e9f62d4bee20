#pragma once

#include "ITaskExecutor.h"
#include "OclOsDependentEvent.h"
#include "cl_device_api.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zemyx::OpenCL::DeviceCommands
{

using TaskExecutor::ITaskBase;
using TaskExecutor::ITaskList;
using TaskExecutor::IThreadLibTaskGroup;
using Utils::SharedPtr;

/// Each command kernels enqueue on a device queue takes this many bytes of
/// the queue's size until it completes; a queue holds at least one KiB.
constexpr cl_uint DEVICE_QUEUE_BYTES_PER_COMMAND = 128;
/// The size of a device queue created without one, and the largest size.
constexpr cl_uint DEVICE_QUEUE_PREFERRED_SIZE = 1024 * 1024;
constexpr cl_uint DEVICE_QUEUE_MAX_SIZE = 16 * 1024 * 1024;
/// Events kernels may hold on the device at once: returned by an enqueue or
/// created as user events, and not yet freed.
constexpr cl_uint MAX_DEVICE_EVENTS = 4096;

/// Whether a child may still be enqueued from the calling frame: false where
/// its stack is too close to its end for one more link of a chain.
bool StackHasRoomForAChild();

/// The lock of a command: held for a few instructions at a time, and never
/// taken again by the thread that holds it.
class CommandLock
{
public:
    void lock()
    {
        if (m_held.exchange(true, std::memory_order_acquire))
            WaitAndLock();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    void WaitAndLock();
    std::atomic<bool> m_held{false};
};

/// Something a running kernel can wait for: a child kernel, a marker or a
/// user event. Its handle in kernels (clk_event_t) is its DeviceCommand
/// address; its reference count is the object's count.
///
/// Dependencies count what the command still waits for; the transition to 0
/// launches it (or completes it unrun with a recorded error) exactly once.
/// The lock guards the completed flag, the waiters and the time sink.
class DeviceCommand : virtual public Utils::ReferenceCountedObject
{
public:
    /// Holds `list` unless `holdList` is false: then something that outlives
    /// the command's completion holds it (the parent, for its children), and
    /// the command does not touch the list once it completed.
    DeviceCommand(ITaskList* list, ITaskBase* task, bool holdList = true);
    ~DeviceCommand() override;

    const char* GetTypeName() const override { return "DeviceCommand"; }
    virtual bool IsUserCommand() const { return false; }
    virtual void Launch() = 0;

    /// Registers on every incomplete event; true when all were complete. An
    /// event that had already failed fails this command.
    bool AddWaitListDependencies(void* const* events, cl_uint count);
    void AddDependency() { m_dependencies.fetch_add(1); }
    /// One dependency finished; a negative error is kept.
    void NotifyCommandFinished(cl_int error);
    /// Ends the registration dependency. A command that already carries an
    /// error completes here, unrun, whatever else it still waits for.
    void EndRegistration();
    virtual void SignalComplete(cl_int error);
    /// Keeps the first negative error (compare-and-swap, no lock).
    void SetError(cl_int error);
    cl_int GetError() const { return m_error.load(); }
    /// What the command still waits for; 0 once it was launched or completed.
    int64_t GetDependencyCount() const { return m_dependencies.load(); }
    bool IsCommandCompleted() const;
    bool Wait();

    void StartExecutionProfiling();
    void StopExecutionProfiling();
    /// Writes both times when the command completed already, else makes
    /// `sink` the time sink. Nothing for user events or unprofiled lists.
    void CaptureProfilingInfo(volatile uint64_t* sink);

    /// Entered into the registry of commands kernels hold handles to; removed
    /// before the storage goes. Answers false when the entry cannot be made,
    /// or when kernels hold MAX_DEVICE_EVENTS events already.
    bool Register();
    /// Takes a place on the command's list, returned when the command
    /// completes; false when the list is full.
    bool TakeQueuePlace();
    /// Takes one more place, for a child folded into this command (see
    /// KernelCommand::FoldLikeChild), returned with the command's own.
    bool TakeQueuePlaceForFoldedChild();
    static bool IsLive(const void* handle);
    /// The task that executes the command, or null (user events).
    ITaskBase* GetTask() const { return m_task; }
    static DeviceCommand* FromHandle(void* handle) { return static_cast<DeviceCommand*>(handle); }
    void* ToHandle() { return this; }

protected:
    void DependenciesDone();
    /// Completes the command; true for the one call that did.
    bool CompleteOnce(cl_int error);

    std::atomic<int64_t> m_dependencies{1};
    std::atomic<cl_int> m_error{0};
    bool m_completed = false;
    bool m_registered = false;
    bool m_holdsQueuePlace = false;
    /// Places held for folded children, beside the command's own.
    uint32_t m_foldedQueuePlaces = 0;
    /// Gives back the command's place and its folded children's, once.
    void ReturnQueuePlaces();
    mutable CommandLock m_lock;
    uint64_t m_startTime = 0;
    uint64_t m_execTime = 0;
    uint64_t m_completionTime = 0;
    volatile uint64_t* m_timeSink = nullptr;
    std::vector<SharedPtr<DeviceCommand>> m_waiters;
    std::vector<SharedPtr<DeviceCommand>> m_waitedFor;
    ITaskList* m_list;
    ITaskBase* m_task;
    /// Made by the first Wait before completion (under the lock); most
    /// commands are never waited for this way.
    std::unique_ptr<Utils::OclOsDependentEvent> m_completionEvent;
    uint64_t m_validityMarker;
    bool m_holdsList;
    bool m_profiling;
};

/// A kernel launch that can have children enqueued by its work-groups.
class KernelCommand : public DeviceCommand, public IDeviceCommandManager
{
public:
    /// A child's place on its parent's lists. Each child has one, inside
    /// itself: it enters a list once, and the reference the node holds keeps
    /// it alive until the node leaves the list (TakeChild).
    struct ChildNode
    {
        SharedPtr<KernelCommand> child;
        ChildNode* next = nullptr;
        /// Empties the node; the caller holds the child from here on.
        SharedPtr<KernelCommand> TakeChild() { return std::move(child); }
    };
    /// One per work-group execution, on the stack of the run of its chunk's
    /// groups; emptied by the submission of what a group left in it. The
    /// three heads come first, one after another: the kernel runner stops a
    /// chunk's run after a group that set one (Heads).
    struct CommandSubmitionLists
    {
        ChildNode* wholeKernelHead = nullptr;
        ChildNode* workGroupHead = nullptr;
        /// Children that wait for nothing, in the order they were enqueued:
        /// they start together when the work-group ends (the batch), a few
        /// to an executor task, rather than one task each at their enqueue.
        /// All of one list (`batchList`).
        ChildNode* batchHead = nullptr;
        ChildNode* wholeKernelTail = nullptr;
        ChildNode* batchTail = nullptr;
        size_t batchCount = 0;
        ITaskList* batchList = nullptr;
        static constexpr size_t HEAD_COUNT = 3;
        /// The heads as the words a run of groups watches (read through a
        /// type that may alias them).
        const DeviceBackend::ICLDevBackendKernelRunner::ICLDevWatchedWord* Heads() const
        {
            return reinterpret_cast<const DeviceBackend::ICLDevBackendKernelRunner::ICLDevWatchedWord*>(
                &wholeKernelHead);
        }
        bool Empty() const { return !wholeKernelHead && !workGroupHead && !batchHead; }
    };

    /// `parent` is not held: a parent outlives its children's reports, since
    /// it completes only once every child reported (see SignalComplete).
    KernelCommand(ITaskList* list, ITaskBase* task, KernelCommand* parent, bool holdList = true);
    ~KernelCommand() override;

    const char* GetTypeName() const override { return "KernelCommand"; }

    /// Makes a child over `list`; null, with the OpenCL code in `result`,
    /// when it cannot be made.
    virtual SharedPtr<KernelCommand> AllocateChildCommand(ITaskList* list,
                                                          const DeviceBackend::ICLDevBackendKernel_* kernel,
                                                          const void* blockLiteral, size_t literalSize,
                                                          const size_t* localSizes, size_t localSizeCount,
                                                          const _ndrange_t* ndrange, int* result) = 0;

    int EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList, void** retEvent,
                      const DeviceBackend::ICLDevBackendKernel_* kernel, const void* blockLiteral,
                      size_t blockLiteralSize, const size_t* localSizes, size_t numLocalSizes,
                      const _ndrange_t* ndrange, const void* runtimeHandle) override;
    int EnqueueMarker(void* queue, cl_uint numEvents, void* const* waitList, void** retEvent) override;
    int RetainEvent(void* event) override;
    int ReleaseEvent(void* event) override;
    bool IsValidEvent(void* event) override;
    void* CreateUserEvent(int* errcode) override;
    int SetEventStatus(void* event, int status) override;
    /// A child that waits for nothing starts only when the work-group that
    /// enqueued it ends: that group must not wait for it here.
    int WaitForEvents(cl_uint numEvents, void* const* eventList) override;
    void CaptureEventProfilingInfo(void* event, clk_profiling_info name, volatile void* value) override;
    void* GetDefaultQueueForDevice() override;
    void* GetTaskSeqQueueForDevice() override;

    void Launch() override;
    void SignalComplete(cl_int error) override;

    static cl_dev_err_code AddChildKernelToLists(ChildNode* node, int flags, CommandSubmitionLists& lists);

    /// What FoldLikeChild did.
    enum class FoldResult
    {
        /// The child is not like this one, or no more fit: make it.
        NotFolded,
        /// The child runs as part of this command.
        Folded,
        /// Like this one, but the list has no place left for it.
        QueueFull,
    };
    /// A child enqueued right behind this one in a batch, that waits for
    /// nothing and is never waited for, of this command's kernel, list,
    /// ranges and local memory sizes, may run as part of this command: its
    /// literal is kept here and its groups run after this command's, on the
    /// same set-up, before this command completes. A failure of one is the
    /// command's. Only children of a launch that keeps every worker busy
    /// fold (see DeviceNDRange); the default folds nothing.
    virtual FoldResult FoldLikeChild(ITaskList*, const DeviceBackend::ICLDevBackendKernel_*, const void*, size_t,
                                     const size_t*, size_t, const _ndrange_t&)
    {
        return FoldResult::NotFolded;
    }
    /// After a work-group ran: starts its batch and its work-group children,
    /// keeps its whole-kernel children for WaitForChildrenCompletion.
    void SubmitCommands(CommandSubmitionLists& lists);
    /// The child behind this one in the executor task it leads or follows in
    /// (see CommandSubmitionLists), handed over once; null at the end.
    SharedPtr<KernelCommand> TakeNextInBatch();
    /// Starts the whole-kernel children and waits until every child ended.
    void WaitForChildrenCompletion();
    /// Starts the whole-kernel children made so far, as if this command had
    /// ended with `error`; a negative one completes them unrun with it.
    void StartPendingChildren(cl_int error);
    bool HasPendingChildren() const { return m_pendingChildren.load() != nullptr; }

    /// Where a command's children are counted and spawned. Children made on
    /// different workers use different slots (by worker position), so that
    /// the counts and task groups a launch storm updates lie on different
    /// cache lines; nothing depends on a slot's being one worker's alone.
    struct alignas(64) ChildSlot
    {
        /// The group the slot's children run in, made on first use; owned.
        std::atomic<IThreadLibTaskGroup*> group{nullptr};
        /// Children counted here, made and not yet complete.
        std::atomic<int64_t> live{0};
    };
    /// The slot of the calling worker, the slots made on first use (null when
    /// they cannot be made).
    ChildSlot* SlotForCallingThread();
    /// The slot's group, made when first asked for (null when it cannot be).
    IThreadLibTaskGroup* GetChildrenTaskGroup(ChildSlot& slot);
    /// Children made and not yet complete, over every slot.
    int64_t LiveChildren() const;
    /// True when the launch has at least a group for every worker (set
    /// before its groups run).
    bool FillsWorkers() const { return m_fillsWorkers; }
    /// True when this command holds `list` for its children until it is
    /// destroyed (the first list a child is made for), so that they need not
    /// hold it themselves.
    bool HoldsListForChildren(ITaskList* list);

protected:
    /// Most children one executor task of a batch runs, one after another.
    static constexpr size_t MAX_BATCH_CHILDREN_PER_TASK = 16;
    /// Appends a child that now waits only for its registration to the
    /// group's batch, ending the registration; false (and nothing done) when
    /// it waits for more, carries an error or runs on another list than the
    /// batch.
    static bool AddChildToBatch(SharedPtr<KernelCommand>& child, CommandSubmitionLists& lists);
    /// Starts the batch: its children in order, up to a task's share each
    /// (all of MAX_BATCH_CHILDREN_PER_TASK while this launch keeps every
    /// worker busy, else spread over the workers).
    void LaunchBatch(CommandSubmitionLists& lists);

    /// The command whose work-item enqueued this one; not held (see above).
    KernelCommand* m_parent;
    /// This command's slot on its parent (where it is counted and spawned).
    ChildSlot* m_slot = nullptr;
    /// This command's place on its parent's lists, or in a batch (its next
    /// is then the child run after it), when it has one.
    ChildNode m_listNode;
    std::atomic<ChildNode*> m_pendingChildren{nullptr};
    /// This command's children's slots, made when the first child is.
    std::atomic<ChildSlot*> m_childSlots{nullptr};
    /// Written before the slots are published, the same by every writer.
    std::atomic<unsigned int> m_childSlotCount{0};
    bool m_fillsWorkers = false;
    /// The list held for children (one reference), or null.
    std::atomic<ITaskList*> m_childrenList{nullptr};
};

/// A command that completes when its wait list did.
class Marker : public DeviceCommand, public TaskExecutor::ITask
{
public:
    explicit Marker(ITaskList* list) : DeviceCommand(list, nullptr) { m_task = this; }
    const char* GetTypeName() const override { return "Marker"; }
    void Launch() override { Execute(); }
    bool Execute() override;
    bool IsCompleted() const override;
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return IsCompleted(); }
    long Release() override { return 0; }
    void Cancel() override { SetError(CL_DEV_COMMAND_CANCELLED); }
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
};

/// An event whose status the kernel sets.
class UserEvent : public DeviceCommand
{
public:
    UserEvent() : DeviceCommand(nullptr, nullptr) {}
    bool IsUserCommand() const override { return true; }
    void Launch() override {}
};

} // namespace Zemyx::OpenCL::DeviceCommands
