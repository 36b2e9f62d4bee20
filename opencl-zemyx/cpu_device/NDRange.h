#pragma once

#include "AtomicBitField.h"
#include "DeviceCommands.h"
#include "DispatcherCommand.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Zemyx::OpenCL::CPUDevice
{

class FoldedChildRecord;

/// One kernel launch: the task executor calls Init once, AttachToThread per
/// chunk, ExecuteIteration per work-group, DetachFromThread per chunk and
/// Finish once. Work-groups run through the back end's kernel runner.
///
/// A failed work-group or child is kept as the launch's first error (an
/// atomic compare-and-swap, no lock) and reported with status 0.
class NDRange : public CommandBaseClass<TaskExecutor::ITaskSet>, public DeviceCommands::KernelCommand
{
public:
    static cl_dev_err_code Create(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd,
                                  SharedPtr<TaskExecutor::ITaskBase>& task,
                                  const SharedPtr<TaskExecutor::ITaskList>& list);

    NDRange(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd, TaskExecutor::ITaskList* list,
            DeviceCommands::KernelCommand* parent, bool holdList = true);
    ~NDRange() override = default;

    /// A launch is made on the thread that hands it to the device and is
    /// usually let go on the worker that completes it: its storage goes round
    /// through a recycler instead of the C library's cross-thread road.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* storage, size_t size) noexcept;
    static void operator delete(void* storage, const std::nothrow_t&) noexcept;

    const char* GetTypeName() const override { return "NDRange"; }
    bool IsCompleted() const override { return m_bCompleted.load(); }
    TaskExecutor::IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override
    {
        return m_parent && m_slot ? m_parent->GetChildrenTaskGroup(*m_slot) : nullptr;
    }

    SharedPtr<TaskExecutor::ITaskBase> TakeNextSpawned() override;
    /// After a child ran its groups on the calling thread: the children
    /// behind it in its executor task that launch the same kernel over the
    /// same ranges run here too, one after another, each set up as a copy of
    /// this one's set-up, with the thread state prepared once for them all.
    SharedPtr<TaskExecutor::ITaskBase> RunFollowersAndTakeNext() override;

    int Init(size_t region[], unsigned int& dimCount, size_t numberOfThreads) override;
    void* AttachToThread(void* wgContext, size_t workGroups, const size_t* firstWGID,
                         const size_t* lastWGID, TaskExecutor::ChunkStorage& storage) override;
    void DetachFromThread(void* wgContext) override;
    bool ExecuteIteration(size_t x, size_t y, size_t z, void* wgContext) override;
    /// The chunk's groups in one run of the back end's runner, broken where
    /// a group failed or left children, which are dealt with then.
    bool ExecuteIterations(const size_t* first, const size_t* end, void* wgContext) override;
    bool Finish(TaskExecutor::FINISH_REASON reason) override;
    int OptimizeBy() const override { return 0; }
    size_t PreferredSequentialItemsPerThread() const override;
    bool PreferNumaNodes() const override { return true; }
    bool RunsOnCallingThread() const override { return m_runsOnCallingThread; }
    bool GroupsWaitForOneAnother() const override { return m_groupsWaitForOneAnother; }

    SharedPtr<DeviceCommands::KernelCommand>
    AllocateChildCommand(TaskExecutor::ITaskList* list, const DeviceBackend::ICLDevBackendKernel_* kernel,
                         const void* blockLiteral, size_t literalSize, const size_t* localSizes,
                         size_t localSizeCount, const _ndrange_t* ndrange, int* result) override;
    void* GetDefaultQueueForDevice() override;
    void* GetTaskSeqQueueForDevice() override;
    /// Makes a child of `parent` (this launch, or a child folded into it) as
    /// AllocateChildCommand does, on this launch's dispatcher and rules.
    SharedPtr<DeviceCommands::KernelCommand>
    MakeChildCommand(DeviceCommands::KernelCommand& parent, TaskExecutor::ITaskList* list,
                     const DeviceBackend::ICLDevBackendKernel_* kernel, const void* blockLiteral, size_t literalSize,
                     const size_t* localSizes, size_t localSizeCount, const _ndrange_t* ndrange, int* result);

protected:
    const DeviceBackend::ICLDevBackendKernelRunner* m_pRunner = nullptr;
    DeviceBackend::UniformKernelArgs* m_pUniformArgs = nullptr;
    void* m_pArgBuffer = nullptr;
    unsigned int m_numThreads;
    bool m_bOneGroupPerWorker = false;
    bool m_bSerializeWGs = false;
    /// Set by Init for a small child of a launch that fills the workers.
    bool m_runsOnCallingThread = false;
    /// Set by Init for a kernel with a device-wide barrier: a group waits
    /// there for every other group of the launch.
    bool m_groupsWaitForOneAnother = false;
    /// A launch that could not be set up began no profiler task.
    bool m_bProfilerTaskBegun = false;
    /// Set by Init for a child that runs its groups on the calling thread
    /// and whose set-up holds nothing of its own (no memory objects, no
    /// profiler or API-log records): a follower may copy it.
    bool m_followersMayReuse = false;
    /// Set by Init for a launch that keeps every worker busy, without a
    /// root-group barrier: a group's batch of children runs on the thread
    /// that ran the group, as the group ends.
    bool m_runsBatchesHere = false;
    /// Set by Init for a launch that keeps every worker busy, with children
    /// sharing set-ups and the API log and tracer off: its like children may fold
    /// (KernelCommand::FoldLikeChild).
    bool m_childrenMayFold = false;
    /// Set once the argument block was prepared for the runner (by Init, or
    /// as a copy of a lead's): the groups can run.
    bool m_isSetUp = false;
    /// While the groups of a child folded into this one run (see
    /// DeviceNDRange::Finish), once that child enqueued a child: the parent
    /// of its children, which also takes its groups' failures. Null otherwise.
    FoldedChildRecord* m_foldedChildParent = nullptr;
    /// Runs `batch` (its batch alone) on the calling thread, or launches it
    /// as LaunchBatch does when one of its children would not run its groups
    /// in turn.
    void RunBatchHere(CommandSubmitionLists& batch);
    /// Whether `follower` launches this launch's kernel over the same
    /// ranges and local sizes, for the same parent, and may copy its set-up.
    bool IsSameLaunch(const NDRange& follower) const;
    /// Runs this launch's groups on the calling thread, set up as a copy of
    /// `lead`'s (IsSameLaunch); the thread state is prepared by the caller,
    /// in `chunk` (a context as AttachToThread answers).
    void RunGroupsAfter(const NDRange& lead, void* chunk);
    /// What follows a group's run with `result` (its failure, its children
    /// in `lists`, then emptied); false when it failed.
    bool AfterGroup(cl_dev_err_code result, CommandSubmitionLists& lists);
    /// Runs the launch's groups one after another on the calling thread,
    /// until one fails, as a chunk with the context `chunk`.
    void RunGroupsInOrder(void* chunk);
    /// Made for launches that run one group per worker.
    std::unique_ptr<Utils::AtomicBitField> m_groupClaims;
    size_t m_groupCounts[3] = {0, 0, 0};
    /// The kernel's profiler name handle, from the kernel record.
    void* m_profilerKernelName = nullptr;
    /// The name of the launch's profiler task, chosen by the parameter block.
    void* LaunchProfilerName(cl_uint kind) const;
    cl_uint m_workDim = 1;
    /// Dimensions of the group range the executor runs (internal ones).
    cl_uint m_groupDims = 1;
    /// The device's default list as this launch first asked for it, held so
    /// that the launch's groups keep using a list that stays alive.
    std::once_flag m_defaultQueueOnce;
    SharedPtr<TaskExecutor::ITaskList> m_defaultQueue;
    /// The held list once the first ask answered it; null until then.
    std::atomic<TaskExecutor::ITaskList*> m_defaultQueueAnswer{nullptr};
};

/// A kernel launch a running kernel enqueued. The framework never hears of
/// it: its reports drive its own completion and its parent's error.
///
/// Made by Make, in one allocation with its argument block right behind it,
/// so that a child allocates its command alone; the storage of a child of
/// the common size is kept for the next child, by the thread that frees it
/// or, past what a thread keeps, in a depot all threads share.
class DeviceNDRange : public NDRange
{
public:
    /// The argument block a child of `kernel` needs: the literal, then the
    /// local memory sizes, then the uniform arguments. An OpenCL code when
    /// the literal and sizes do not fit the kernel's explicit arguments.
    static int ArgumentBlockLayout(const DeviceBackend::ICLDevBackendKernel_* kernel, size_t literalSize,
                                   size_t localSizeCount, size_t& blockSize, size_t& alignment);
    /// Null when the memory cannot be had. The parent holds `list` for the
    /// child when `holdList` is false.
    static DeviceNDRange* Make(TaskDispatcher* dispatcher, TaskExecutor::ITaskList* list,
                               DeviceCommands::KernelCommand* parent, bool holdList, size_t blockSize,
                               size_t alignment);
    static void operator delete(void* storage) noexcept;
    ~DeviceNDRange() override;

    const char* GetTypeName() const override { return "DeviceNDRange"; }
    void NotifyCommandStatusChanged(cl_dev_cmd_desc* cmd, cl_uint status, cl_int error) override;
    FoldResult FoldLikeChild(TaskExecutor::ITaskList* list, const DeviceBackend::ICLDevBackendKernel_* kernel,
                             const void* blockLiteral, size_t literalSize, const size_t* localSizes,
                             size_t localSizeCount, const _ndrange_t& ndrange) override;
    /// Lets like children fold into this one (FoldLikeChild) where they need
    /// nothing set up of their own; after InitBlockCmdDesc.
    void AllowFolding();
    /// Runs the folded children's groups, one child after another, before
    /// the launch completes.
    bool Finish(TaskExecutor::FINISH_REASON reason) override;
    /// While a folded child runs, its enqueues make children of its own
    /// record (FoldedChildRecord), made at the first of them.
    int EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList, void** retEvent,
                      const DeviceBackend::ICLDevBackendKernel_* kernel, const void* blockLiteral,
                      size_t blockLiteralSize, const size_t* localSizes, size_t numLocalSizes,
                      const _ndrange_t* ndrange, const void* runtimeHandle) override;

    /// Fills the parameter block, the argument block (literal, then the local
    /// memory sizes) and the descriptor, for the kernel and sizes the block
    /// was made for: `blockSize` and `alignment` as ArgumentBlockLayout gave
    /// them to Make.
    void InitBlockCmdDesc(const DeviceBackend::ICLDevBackendKernel_* kernel, const void* blockLiteral,
                          size_t literalSize, const size_t* localSizes, size_t localSizeCount,
                          const _ndrange_t* ndrange, size_t blockSize, size_t alignment);

private:
    DeviceNDRange(TaskDispatcher* dispatcher, TaskExecutor::ITaskList* list, DeviceCommands::KernelCommand* parent,
                  bool holdList);
    static void* operator new(size_t size, const std::nothrow_t&, size_t trailing) noexcept;
    static void operator delete(void* storage, const std::nothrow_t&, size_t) noexcept;

    cl_dev_cmd_param_kernel m_params{};
    cl_dev_cmd_desc m_desc{};
    cl_dev_kernel_record m_kernelRecord{};
    /// Whether like children may fold into this one: set by the parent that
    /// made it (AllocateChildCommand).
    bool m_mayFold = false;
    /// Most children folded into one: a child of its own per task's share of
    /// a batch, as LaunchBatch splits.
    static constexpr uint32_t MAX_FOLDED = MAX_BATCH_CHILDREN_PER_TASK - 1;
    uint32_t m_foldedCount = 0;
    size_t m_literalSize = 0;
    size_t m_localSizeCount = 0;
    /// The folded children's literals, one after another at 8-byte steps;
    /// one kept child block, taken at the first fold.
    void* m_foldedLiterals = nullptr;
    /// Set while a folded child's groups run (Finish).
    bool m_runningFolded = false;
    /// Runs each folded child's groups, then waits for the children each
    /// made; their failures become the launch's.
    void RunFoldedChildren();
};

} // namespace Zemyx::OpenCL::CPUDevice
