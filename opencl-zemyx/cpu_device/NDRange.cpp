#include "NDRange.h"

#include "BlockRecycler.h"
#include "FrameworkUserLogger.h"
#include "ShutdownState.h"
#include "SpawnedOnCallingThread.h"
#include "SubdeviceDesc.h"
#include "TaskDispatcher.h"

#include "kernel_abi/KernelArgument.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include <sanitizer/asan_interface.h>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace TaskExecutor;
using DeviceBackend::ICLDevBackendKernel_;
using DeviceBackend::UniformKernelArgs;
using DeviceCommands::KernelCommand;

namespace
{
/// Identifiers of device-side children; bit 63 keeps them apart from the
/// framework's. Each thread draws a block of them at a time (ChildThreadState),
/// so that a storm of children does not meet on one counter.
std::atomic<uint64_t> sm_cmdIdCnt{0};
constexpr uint64_t CHILD_ID_BLOCK = 1024;

constexpr int ENQUEUE_OUT_OF_RESOURCES = -5;

/// The most groups a launch may hold waiting at a device-wide barrier at
/// once: each holds a stack of three mappings, well within the system's
/// default of 65,530 mappings a process.
constexpr size_t MOST_GROUPS_AT_A_DEVICE_BARRIER = 8192;
constexpr int ENQUEUE_FAILURE = -101;

using ExecutionState = DeviceBackend::ICLDevBackendKernelRunner::ICLDevExecutionState;

/// The runner's thread state an attached chunk found, kept from
/// AttachToThread to DetachFromThread in the storage its caller gave: chunks
/// nest on one thread (a group that waits inside the thread library, or runs
/// its batch where it was made, may run another launch's chunk inside its
/// own), and a group suspended at a device-wide barrier may go on on another
/// thread with every chunk on its stack; each must put back what it found.
/// Its groups run with it (the stack the runner found for them is in it).
struct AttachRecord
{
    ExecutionState found;
};
static_assert(sizeof(AttachRecord) <= sizeof(ChunkStorage) && alignof(AttachRecord) <= alignof(ChunkStorage),
              "a chunk's record fits the storage its caller gives");
static_assert(std::is_trivially_destructible_v<AttachRecord>, "a chunk's storage is never destroyed in place");

using CommandSubmitionLists = KernelCommand::CommandSubmitionLists;
static_assert(offsetof(CommandSubmitionLists, workGroupHead) == offsetof(CommandSubmitionLists, wholeKernelHead) +
                                                                       sizeof(void*) &&
                  offsetof(CommandSubmitionLists, batchHead) == offsetof(CommandSubmitionLists, workGroupHead) +
                                                                   sizeof(void*) &&
                  CommandSubmitionLists::HEAD_COUNT == 3,
              "a run of groups watches the three heads as one array of words");

/// Set while the calling thread runs a batch of children where it was made
/// (NDRange::RunBatchHere): the batches those children make are launched as
/// tasks, so that such runs never nest.
thread_local bool t_runningBatchHere = false;

/// Whether a child that may run its groups in turn does: its groups never
/// wait for one another (no root-group barrier, no atomics another group
/// may be spinning on) and its items would fit one group of the device's
/// largest size.
bool RunsGroupsInTurn(const DeviceBackend::ICLDevBackendKernelProporties* properties, cl_uint workDim,
                      const size_t* globalSizes)
{
    if (!properties || properties->HasGlobalSyncOperation() || properties->HasRootGroupBarrier())
        return false;
    const size_t limit = properties->GetDeviceMaxWGSize();
    size_t items = 1;
    for (cl_uint d = 0; d < workDim; ++d)
    {
        if (globalSizes[d] > limit / items)
            return false;
        items *= globalSizes[d];
    }
    return true;
}

/// Asks for the cache lines of [start, start + size) to be written soon.
void PrefetchForWrite(const void* start, size_t size)
{
    const char* line = static_cast<const char*>(start);
    for (const char* end = line + size; line < end; line += 64)
        __builtin_prefetch(line, 1, 3);
}

} // namespace

/// What a child folded into a lead's command (DeviceNDRange::FoldLikeChild)
/// is to the children it enqueues: their parent, with a count of them and an
/// error of its own. Its kernel children start when it ended, with its error
/// alone, and a failure of one of its children stays its own, never the
/// folded child's that runs when it lands. The lead makes its children, and
/// takes its failure once they all ended.
class FoldedChildRecord final : public KernelCommand
{
public:
    /// The children hold their list while the lead holds this record.
    explicit FoldedChildRecord(NDRange& lead, ITaskList* list, bool fillsWorkers)
        : KernelCommand(list, nullptr, nullptr, false), m_lead(lead)
    {
        m_fillsWorkers = fillsWorkers;
    }

    const char* GetTypeName() const override { return "FoldedChildRecord"; }
    SharedPtr<KernelCommand> AllocateChildCommand(ITaskList* list, const ICLDevBackendKernel_* kernel,
                                                  const void* blockLiteral, size_t literalSize,
                                                  const size_t* localSizes, size_t localSizeCount,
                                                  const _ndrange_t* ndrange, int* result) override
    {
        return m_lead.MakeChildCommand(*this, list, kernel, blockLiteral, literalSize, localSizes, localSizeCount,
                                       ndrange, result);
    }
    void* GetDefaultQueueForDevice() override { return m_lead.GetDefaultQueueForDevice(); }
    void* GetTaskSeqQueueForDevice() override { return m_lead.GetTaskSeqQueueForDevice(); }

private:
    NDRange& m_lead;
};

void* NDRange::operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (size != sizeof(NDRange))
        return ::operator new(size, std::nothrow);
    try
    {
        return Utils::BlockRecycler<sizeof(NDRange)>::Instance().Take();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void NDRange::operator delete(void* storage, size_t size) noexcept
{
    Utils::GiveObjectStorage<NDRange>(storage, size);
}

void NDRange::operator delete(void* storage, const std::nothrow_t&) noexcept
{
    NDRange::operator delete(storage, sizeof(NDRange));
}

cl_dev_err_code NDRange::Create(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd, SharedPtr<ITaskBase>& task,
                                const SharedPtr<ITaskList>& list)
{
    cmd->id &= ~(uint64_t(1) << 63);
    auto* ndrange = new (std::nothrow) NDRange(dispatcher, cmd, list.GetPtr(), nullptr);
    if (!ndrange)
        return CL_DEV_OUT_OF_MEMORY;
    task = static_cast<ITaskSet*>(ndrange);
    return CL_DEV_SUCCESS;
}

NDRange::NDRange(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd, ITaskList* list, KernelCommand* parent,
                 bool holdList)
    : CommandBaseClass<ITaskSet>(dispatcher, cmd), KernelCommand(list, this, parent, holdList),
      m_numThreads(list ? list->GetDeviceConcurency() : 1)
{
}

int NDRange::Init(size_t region[], unsigned int& dimCount, size_t)
{
    NotifyCommandStatusChanged(m_pCmd, CL_DEV_CMD_RUNNING, CL_DEV_SUCCESS);
    for (int d = 0; d < 3; ++d)
        region[d] = 1;
    dimCount = 1;
    m_groupCounts[0] = m_groupCounts[1] = m_groupCounts[2] = 0;

    auto* params = static_cast<cl_dev_cmd_param_kernel*>(m_pCmd->params);
    const ICLDevBackendKernel_* kernel = params && params->kernel ? params->kernel->kernel : nullptr;
    const size_t explicitSize = kernel ? kernel->GetExplicitArgumentBufferSize() : 0;
    // A launch that cannot be set up fails as a whole and runs no group.
    if (!kernel || params->work_dim < 1 || params->work_dim > 3 || !params->arg_values ||
        explicitSize > params->arg_size || params->arg_size - explicitSize < sizeof(UniformKernelArgs))
    {
        SetError(CL_DEV_ERROR_FAIL);
        region[0] = 0;
        return 0;
    }
    m_profilerKernelName = const_cast<void*>(params->kernel->profilerName);
    BeginProfilerTask(LaunchProfilerName(params->profilerNameKind));
    m_bProfilerTaskBegun = true;
    m_workDim = params->work_dim;
    dimCount = m_workDim;
    const DeviceBackend::ICLDevBackendKernelProporties* properties = kernel->GetKernelProporties();
    m_bSerializeWGs = properties && properties->NeedSerializeWGs();
    m_groupsWaitForOneAnother = properties && properties->HasRootGroupBarrier();
    m_pArgBuffer = params->arg_values;
    char* args = static_cast<char*>(m_pArgBuffer);

    _cl_mem_obj_descriptor* descriptor = nullptr;
    for (cl_uint i = 0; i < params->uiMemObjCount1 && params->ppMemObjList1; ++i)
        if (params->ppMemObjList1[i])
            params->ppMemObjList1[i]->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor);
    for (cl_uint i = 0; i < params->uiMemObjCount2 && params->ppMemObjList2; ++i)
        if (params->ppMemObjList2[i])
            params->ppMemObjList2[i]->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor);

    // Memory-object arguments become what kernels address: the data of
    // buffers and pipes, the image block of images.
    const unsigned int memObjCount = kernel->GetMemoryObjectArgumentCount();
    const unsigned int* indexes = memObjCount ? kernel->GetMemoryObjectArgumentIndexes() : nullptr;
    const llvm::KernelArgument* arguments = memObjCount ? kernel->GetKernelParams() : nullptr;
    for (unsigned int i = 0; indexes && arguments && i < memObjCount; ++i)
    {
        const uint32_t offset = arguments[indexes[i]].Offset;
        if (offset > explicitSize || sizeof(void*) > explicitSize - offset)
            continue;
        IOCLDevMemoryObject* object = nullptr;
        std::memcpy(&object, args + offset, sizeof(object));
        if (!object)
            continue;
        descriptor = nullptr;
        if (CL_DEV_FAILED(object->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor)) || !descriptor)
        {
            SetError(CL_DEV_ERROR_FAIL);
            continue;
        }
        void* translated = (descriptor->memObjType == CL_MEM_OBJECT_BUFFER || descriptor->memObjType == CL_MEM_OBJECT_PIPE)
                               ? descriptor->pData
                               : descriptor->imageAuxData;
        std::memcpy(args + offset, &translated, sizeof(translated));
    }

    m_pUniformArgs = reinterpret_cast<UniformKernelArgs*>(args + explicitSize);
    UniformKernelArgs& uniform = *m_pUniformArgs;
    uniform.WorkDim = m_workDim;
    uniform.RuntimeInterface = static_cast<IDeviceCommandManager*>(this);
    for (cl_uint d = 0; d < 3; ++d)
    {
        const bool used = d < m_workDim;
        uniform.GlobalOffset_[d] = used ? params->glb_wrk_offs[d] : 0;
        uniform.GlobalSize_[d] = used ? params->glb_wrk_size[d] : 1;
        uniform.LocalSize_[0][d] = used ? params->lcl_wrk_size[d] : 1;
        uniform.LocalSize_[1][d] = used ? params->last_lcl_wrk_size[d] : 1;
    }
    // A child of a launch with a group for every worker runs while its parent
    // and siblings keep the workers busy: its groups are sized as for one
    // worker rather than spread over them all.
    const unsigned int sizingThreads = m_parent && m_parent->FillsWorkers() ? 1 : m_numThreads;
    uniform.DeviceConcurrency = sizingThreads;

    m_pRunner = kernel->GetKernelRunner();
    bool nonEmpty = m_pRunner != nullptr;
    for (cl_uint d = 0; d < m_workDim; ++d)
        nonEmpty = nonEmpty && params->glb_wrk_size[d] != 0;
    if (!m_pRunner)
        SetError(CL_DEV_ERROR_FAIL);
    const bool chooseLocalSize = uniform.LocalSize_[0][0] == 0;
    // Such a child's groups run one after another on one thread: the runner
    // may make them fewer and larger.
    const bool inTurn = chooseLocalSize && sizingThreads == 1 && m_parent;
    m_isSetUp = false;
    if (nonEmpty && CL_DEV_FAILED(inTurn ? m_pRunner->PrepareKernelArgumentsInTurn(m_pArgBuffer)
                                         : m_pRunner->PrepareKernelArguments(m_pArgBuffer, nullptr, 0, sizingThreads,
                                                                             chooseLocalSize)))
    {
        SetError(CL_DEV_ERROR_FAIL);
        nonEmpty = false;
    }
    bool apiLogging = false;
    if (nonEmpty)
    {
        Utils::FrameworkUserLogger* logger = Utils::FrameworkUserLogger::GetInstance();
        apiLogging = logger->IsApiLoggingEnabled();
        if (apiLogging)
            logger->SetWGSizeCount(m_pCmd->id, m_workDim, uniform.InternalLocalSize_[0], uniform.InternalLocalSize_[1],
                                   uniform.InternalNumGroups_);
    }
    // An empty launch runs no group: its counts are 0 whatever the record holds.
    // The groups are counted in the kernel's internal dimensions, which a
    // sub-group construction mode may place past the application's (the
    // groups of a 1-D range along dimension 1 or 2).
    m_groupDims = m_workDim;
    for (cl_uint d = 0; d < 3; ++d)
    {
        m_groupCounts[d] = nonEmpty ? uniform.InternalNumGroups_[d] : (d < m_workDim ? 0 : 1);
        region[d] = m_groupCounts[d];
        if (m_groupCounts[d] != 1 && d >= m_groupDims)
            m_groupDims = d + 1;
    }
    dimCount = m_groupDims;
    // Every group of a device-wide barrier waits there on a stack of the
    // thread library's own until the last arrives; past this many the
    // process runs out of mappings for those stacks. Such a launch fails
    // and runs no group.
    if (m_groupsWaitForOneAnother && nonEmpty)
    {
        size_t groups = 1;
        bool tooMany = false;
        for (cl_uint d = 0; d < 3 && !tooMany && groups != 0; ++d)
        {
            tooMany = m_groupCounts[d] > MOST_GROUPS_AT_A_DEVICE_BARRIER / groups;
            groups *= m_groupCounts[d];
        }
        if (tooMany)
        {
            SetError(CL_DEV_OUT_OF_MEMORY);
            for (cl_uint d = 0; d < 3; ++d)
                region[d] = m_groupCounts[d] = d == 0 ? 0 : 1;
            m_isSetUp = false;
            return 0;
        }
    }
    // Whether the counts' product reaches the workers, without forming a
    // product that may not fit: until it does, the partial product stays
    // below the worker count.
    size_t groupsSoFar = 1;
    m_fillsWorkers = false;
    for (unsigned int d = 0; d < 3 && !m_fillsWorkers && groupsSoFar != 0; ++d)
    {
        m_fillsWorkers = m_groupCounts[d] >= (m_numThreads + groupsSoFar - 1) / groupsSoFar;
        groupsSoFar *= m_groupCounts[d];
    }

    m_bOneGroupPerWorker = false;
    if (m_groupDims == 1 && m_groupCounts[0] == m_numThreads && m_pTaskDispatcher &&
        m_pTaskDispatcher->GetTaskExecutor())
    {
        auto* subdevice =
            static_cast<const SubdeviceDesc*>(m_pTaskDispatcher->GetTaskExecutor()->GetCurrentDevice().second);
        if (subdevice && subdevice->bNamed)
        {
            m_groupClaims.reset(new (std::nothrow) Utils::AtomicBitField);
            m_bOneGroupPerWorker = m_groupClaims != nullptr;
            if (m_groupClaims)
                m_groupClaims->init(m_numThreads, false);
        }
    }
    // A small child of a launch that keeps every worker busy runs its groups
    // one after another in its own task: splitting it only makes tasks for
    // workers that have none to spare. Small: its items would fit one group
    // of the device's largest size. Not when groups may wait for one another
    // (a root-group barrier, or atomics another group may be spinning on).
    m_runsOnCallingThread = nonEmpty && sizingThreads == 1 && m_parent && !m_bOneGroupPerWorker &&
                            RunsGroupsInTurn(properties, m_workDim, uniform.GlobalSize_);
    // A group that spins on another's atomics waits no longer for it: the
    // batch runs after the group ended, and its children wait for nothing.
    m_runsBatchesHere = m_fillsWorkers && properties && !properties->HasRootGroupBarrier() && m_pTaskDispatcher &&
                        m_pTaskDispatcher->ChildrenRunWhereMade();
    // Not under the tracer either: a folded child makes no task of its own.
    m_childrenMayFold = m_fillsWorkers && !apiLogging && !IsProfilingOn() && m_pTaskDispatcher &&
                        m_pTaskDispatcher->ChildrenShareSetUp();
    m_isSetUp = nonEmpty;
    m_followersMayReuse = m_runsOnCallingThread && memObjCount == 0 && GetError() >= 0 && !apiLogging &&
                          !IsProfilingOn() && m_pTaskDispatcher && m_pTaskDispatcher->ChildrenShareSetUp();
    return 0;
}

bool NDRange::IsSameLaunch(const NDRange& follower) const
{
    const auto* mine = static_cast<const cl_dev_cmd_param_kernel*>(m_pCmd->params);
    const auto* theirs = static_cast<const cl_dev_cmd_param_kernel*>(follower.m_pCmd->params);
    if (!theirs || !theirs->kernel || theirs->kernel->kernel != mine->kernel->kernel ||
        theirs->work_dim != mine->work_dim || follower.m_parent != m_parent || follower.m_list != m_list ||
        follower.GetError() < 0 || follower.IsProfilingOn())
        return false;
    for (cl_uint d = 0; d < mine->work_dim; ++d)
        if (theirs->glb_wrk_offs[d] != mine->glb_wrk_offs[d] || theirs->glb_wrk_size[d] != mine->glb_wrk_size[d] ||
            theirs->lcl_wrk_size[d] != mine->lcl_wrk_size[d])
            return false;
    return true;
}

void NDRange::RunGroupsAfter(const NDRange& lead, void* chunk)
{
    NotifyCommandStatusChanged(m_pCmd, CL_DEV_CMD_RUNNING, CL_DEV_SUCCESS);
    auto* params = static_cast<cl_dev_cmd_param_kernel*>(m_pCmd->params);
    m_pRunner = lead.m_pRunner;
    m_workDim = lead.m_workDim;
    m_groupDims = lead.m_groupDims;
    for (int d = 0; d < 3; ++d)
        m_groupCounts[d] = lead.m_groupCounts[d];
    m_bSerializeWGs = lead.m_bSerializeWGs;
    m_fillsWorkers = lead.m_fillsWorkers;
    m_runsOnCallingThread = true;
    m_pArgBuffer = params->arg_values;
    m_pUniformArgs = reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(m_pArgBuffer) +
                                                          params->kernel->kernel->GetExplicitArgumentBufferSize());
    m_pUniformArgs->RuntimeInterface = static_cast<IDeviceCommandManager*>(this);
    if (CL_DEV_FAILED(m_pRunner->PrepareKernelArgumentsLike(m_pArgBuffer, lead.m_pArgBuffer)))
    {
        SetError(CL_DEV_ERROR_FAIL);
        return;
    }
    m_isSetUp = true;
    RunGroupsInOrder(chunk);
}

void NDRange::RunGroupsInOrder(void* chunk)
{
    const size_t first[3] = {0, 0, 0};
    if (m_groupCounts[0] != 0 && m_groupCounts[1] != 0 && m_groupCounts[2] != 0)
        ExecuteIterations(first, m_groupCounts, chunk);
}

SharedPtr<ITaskBase> NDRange::RunFollowersAndTakeNext()
{
    SharedPtr<KernelCommand> next = TakeNextInBatch();
    // Every child of a batch is a DeviceNDRange its parent made.
    auto followerOf = [](const SharedPtr<KernelCommand>& command)
    { return static_cast<NDRange*>(static_cast<ITaskSet*>(command->GetTask())); };
    if (!m_followersMayReuse || !next || !IsSameLaunch(*followerOf(next)))
        return SharedPtr<ITaskBase>(next ? next->GetTask() : nullptr);
    // A follower's command, then its argument block behind it (Make).
    const size_t followerSpan =
        sizeof(DeviceNDRange) + static_cast<const cl_dev_cmd_param_kernel*>(m_pCmd->params)->arg_size + 64;
    // A record of its own, not the thread's: a follower that waits for its
    // children in Finish may run other launches here meanwhile, which set
    // the thread's record up and back for themselves.
    AttachRecord chunk;
    m_pRunner->PrepareThreadState(chunk.found);
    bool attached = true;
    while (next)
    {
        NDRange* follower = followerOf(next);
        SharedPtr<KernelCommand> after = next->TakeNextInBatch();
        // Made on another thread, most often: its command and argument block
        // are fetched while this one runs.
        if (after)
            PrefetchForWrite(followerOf(after), followerSpan);
        const bool last = !after || !IsSameLaunch(*followerOf(after));
        // As the executor does for a command of a process that is ending.
        const bool cancel = Utils::IsShuttingDown();
        if (!cancel)
            follower->RunGroupsAfter(*this, &chunk);
        // Before the last one completes: its completion may let the kernel
        // and its runner go.
        if (last && attached)
        {
            m_pRunner->RestoreThreadState(chunk.found);
            attached = false;
        }
        if (cancel)
            follower->Cancel();
        else if (!follower->IsCompleted())
            follower->Finish(FINISH_COMPLETED);
        follower->CompleteAndCheckSyncPoint();
        next = std::move(after);
        if (last)
            break;
    }
    return SharedPtr<ITaskBase>(next ? next->GetTask() : nullptr);
}

SharedPtr<ITaskBase> NDRange::TakeNextSpawned()
{
    SharedPtr<KernelCommand> next = TakeNextInBatch();
    return SharedPtr<ITaskBase>(next ? next->GetTask() : nullptr);
}

size_t NDRange::PreferredSequentialItemsPerThread() const
{
    if (!m_bSerializeWGs)
        return 1;
    size_t largest = 1;
    for (cl_uint d = 0; d < m_groupDims; ++d)
        largest = std::max(largest, m_groupCounts[d]);
    return largest;
}

void* NDRange::AttachToThread(void*, size_t count, const size_t* first, const size_t* end, ChunkStorage& storage)
{
    // The chunk's record travels to ExecuteIteration and DetachFromThread as
    // its context.
    auto* found = new (storage.bytes) AttachRecord{};
    if (m_pRunner)
        m_pRunner->PrepareThreadState(found->found);
    if (IsProfilingOn())
    {
        BeginProfilerTask(m_profilerKernelName);
        const uint32_t total = static_cast<uint32_t>(m_groupCounts[0] * m_groupCounts[1] * m_groupCounts[2]);
        const uint64_t chunk = count;
        uint64_t firstGroup[3] = {0, 0, 0};
        uint64_t lastGroup[3] = {0, 0, 0};
        for (cl_uint d = 0; d < m_groupDims && first && end; ++d)
        {
            firstGroup[d] = first[d];
            lastGroup[d] = end[d] > first[d] ? end[d] - 1 : first[d];
        }
        AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pNumWorkGroupsHandle), TVQ_METADATA_U32, 1, &total);
        AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pWorkGroupRangeHandle), TVQ_METADATA_U64, 1, &chunk);
        AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pStartHandle), TVQ_METADATA_U64, m_groupDims, firstGroup);
        AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pEndHandle), TVQ_METADATA_U64, m_groupDims, lastGroup);
    }
    return found;
}

void NDRange::DetachFromThread(void* context)
{
    EndProfilerTask();
    auto* found = static_cast<AttachRecord*>(context);
    if (m_pRunner)
        m_pRunner->RestoreThreadState(found->found);
}

void* NDRange::LaunchProfilerName(cl_uint kind) const
{
    switch (kind)
    {
    case 1: return ProfilerHandle(&ocl_prof_data::pReadHandle);
    case 2: return ProfilerHandle(&ocl_prof_data::pWriteHandle);
    case 3: return ProfilerHandle(&ocl_prof_data::pCopyHandle);
    case 9:
    case 10: return ProfilerHandle(&ocl_prof_data::pFillHandle);
    default: return m_profilerKernelName;
    }
}

bool NDRange::ExecuteIteration(size_t x, size_t y, size_t z, void* wgContext)
{
    if (!m_pRunner)
        return false;
    if (m_bOneGroupPerWorker)
    {
        // The executor answers for the calling thread; the thread value a
        // list hands over is not necessarily the executor.
        const unsigned int position = m_pTaskDispatcher->GetTaskExecutor()->GetPosition(0);
        if (position < m_numThreads && m_groupClaims->bitTestAndSet(position) == 0)
            x = position;
        else
            for (unsigned int bit = 0; bit < m_numThreads; ++bit)
                if (m_groupClaims->bitTestAndSet(bit) == 0)
                {
                    x = bit;
                    break;
                }
    }
    CommandSubmitionLists lists;
    const size_t groupId[3] = {x, y, z};
    const auto* chunk = static_cast<const AttachRecord*>(wgContext);
    const cl_dev_err_code result = m_pRunner->RunGroup(m_pArgBuffer, groupId, &lists, chunk ? &chunk->found : nullptr);
    return AfterGroup(result, lists);
}

bool NDRange::ExecuteIterations(const size_t* first, const size_t* end, void* wgContext)
{
    // A group's place is claimed as it runs in one-group-per-worker mode.
    if (!m_pRunner || m_bOneGroupPerWorker)
        return ITaskSet::ExecuteIterations(first, end, wgContext);
    if (first[0] >= end[0] || first[1] >= end[1])
        return true;
    const auto* chunk = static_cast<const AttachRecord*>(wgContext);
    CommandSubmitionLists lists;
    DeviceBackend::ICLDevBackendKernelRunner::ICLDevGroupRange range;
    for (int d = 0; d < 3; ++d)
    {
        range.first[d] = range.next[d] = first[d];
        range.end[d] = end[d];
    }
    range.runtimeHandle = &lists;
    range.watched = lists.Heads();
    range.watchedCount = CommandSubmitionLists::HEAD_COUNT;
    // The runner runs the groups up to one that failed or left children,
    // which are dealt with before the next group, as after ExecuteIteration.
    while (range.next[2] < range.end[2])
    {
        const cl_dev_err_code result = m_pRunner->RunGroups(m_pArgBuffer, range, chunk ? &chunk->found : nullptr);
        if (!AfterGroup(result, lists))
            return false;
    }
    return true;
}

bool NDRange::AfterGroup(cl_dev_err_code result, CommandSubmitionLists& lists)
{
    // The group's children are those of the folded child it belongs to, when
    // that one has a record: it takes the group's failure and its children.
    KernelCommand& owner = m_foldedChildParent ? *static_cast<KernelCommand*>(m_foldedChildParent) : *this;
    if (CL_DEV_FAILED(result))
        owner.SetError(CL_DEV_ERROR_FAIL);
    // Also after a failed group: its children hold a dependency on it and
    // complete unrun with the launch's error instead of being lost.
    if (lists.batchHead && m_runsBatchesHere && !t_runningBatchHere)
    {
        // The batch is run last, so that the other children start first.
        CommandSubmitionLists batch;
        std::swap(batch.batchHead, lists.batchHead);
        std::swap(batch.batchTail, lists.batchTail);
        std::swap(batch.batchCount, lists.batchCount);
        std::swap(batch.batchList, lists.batchList);
        if (!lists.Empty())
            owner.SubmitCommands(lists);
        RunBatchHere(batch);
    }
    else if (!lists.Empty())
        owner.SubmitCommands(lists);
    return CL_DEV_SUCCEEDED(result);
}

void NDRange::RunBatchHere(CommandSubmitionLists& batch)
{
    // Every child of a batch is a DeviceNDRange this launch made, and the
    // thread that filled it reads it: its lines are still in this core's cache.
    for (ChildNode* node = batch.batchHead; node; node = node->next)
    {
        const auto* params = static_cast<const cl_dev_cmd_param_kernel*>(
            static_cast<NDRange*>(static_cast<ITaskSet*>(node->child->GetTask()))->m_pCmd->params);
        if (!RunsGroupsInTurn(params->kernel->kernel->GetKernelProporties(), params->work_dim, params->glb_wrk_size))
        {
            LaunchBatch(batch);
            return;
        }
    }
    ITaskList* list = batch.batchList;
    SharedPtr<KernelCommand> lead = batch.batchHead->TakeChild();
    batch.batchHead = batch.batchTail = nullptr;
    batch.batchCount = 0;
    batch.batchList = nullptr;
    // The children set the thread's state up for their kernel over this
    // launch's, and back, each chunk with a record of its own.
    t_runningBatchHere = true;
    const bool ran = RunSpawnedOnCallingThread(*list, SharedPtr<ITaskBase>(lead->GetTask()));
    t_runningBatchHere = false;
    if (!ran)
        lead->Launch();
}

bool NDRange::Finish(FINISH_REASON)
{
    StopExecutionProfiling();
    if (HasPendingChildren())
        NotifyCommandStatusChanged(m_pCmd, CL_DEV_CMD_ENDED, CL_DEV_SUCCESS);
    WaitForChildrenCompletion();
    NotifyCommandStatusChanged(m_pCmd, CL_DEV_CMD_COMPLETE, GetError());
    if (m_bProfilerTaskBegun)
        EndProfilerTask();
    return true;
}

SharedPtr<KernelCommand> NDRange::AllocateChildCommand(ITaskList* list, const ICLDevBackendKernel_* kernel,
                                                       const void* blockLiteral, size_t literalSize,
                                                       const size_t* localSizes, size_t localSizeCount,
                                                       const _ndrange_t* ndrange, int* result)
{
    return MakeChildCommand(*this, list, kernel, blockLiteral, literalSize, localSizes, localSizeCount, ndrange,
                            result);
}

SharedPtr<KernelCommand> NDRange::MakeChildCommand(KernelCommand& parent, ITaskList* list,
                                                   const ICLDevBackendKernel_* kernel, const void* blockLiteral,
                                                   size_t literalSize, const size_t* localSizes,
                                                   size_t localSizeCount, const _ndrange_t* ndrange, int* result)
{
    size_t blockSize = 0, alignment = 0;
    if (const int layout = DeviceNDRange::ArgumentBlockLayout(kernel, literalSize, localSizeCount, blockSize, alignment))
    {
        *result = layout;
        return nullptr;
    }
    DeviceNDRange* child =
        DeviceNDRange::Make(m_pTaskDispatcher, list, &parent, !parent.HoldsListForChildren(list), blockSize, alignment);
    if (!child)
    {
        *result = ENQUEUE_OUT_OF_RESOURCES;
        return nullptr;
    }
    SharedPtr<KernelCommand> holder(child);
    child->InitBlockCmdDesc(kernel, blockLiteral, literalSize, localSizes, localSizeCount, ndrange, blockSize,
                            alignment);
    if (m_childrenMayFold)
        child->AllowFolding();
    return holder;
}

void* NDRange::GetDefaultQueueForDevice()
{
    if (!m_pTaskDispatcher)
        return KernelCommand::GetDefaultQueueForDevice();
    // Asked by every enqueue of every work-item: a load once answered
    // (std::call_once alone costs thread-local accesses at every call).
    if (ITaskList* answered = m_defaultQueueAnswer.load(std::memory_order_acquire))
        return answered;
    std::call_once(m_defaultQueueOnce,
                   [this]
                   {
                       m_defaultQueue = m_pTaskDispatcher->GetDefaultQueue();
                       m_defaultQueueAnswer.store(m_defaultQueue.GetPtr(), std::memory_order_release);
                   });
    return m_defaultQueue.GetPtr();
}

void* NDRange::GetTaskSeqQueueForDevice()
{
    if (m_pTaskDispatcher)
        return m_pTaskDispatcher->GetTaskSeqQueue().GetPtr();
    return KernelCommand::GetTaskSeqQueueForDevice();
}

// DeviceNDRange.

DeviceNDRange::DeviceNDRange(TaskDispatcher* dispatcher, ITaskList* list, KernelCommand* parent, bool holdList)
    : NDRange(dispatcher, nullptr, list, parent, holdList)
{
    m_pCmd = &m_desc;
}


namespace
{
/// A child's storage: this header, then the command and its argument block.
/// The header says how much was allocated, so that a freed block of the
/// common size can serve the next child.
struct alignas(16) ChildBlockHeader
{
    size_t capacity;
};

/// Storage a child of the common size takes, header included; larger ones
/// are allocated at their size and never kept.
constexpr size_t COMMON_CHILD_BLOCK = 1280;

/// Freed blocks of the common size are kept for the next children, in
/// magazines of MAGAZINE_BLOCKS blocks linked through each block's first
/// word (a launch storm makes and frees children at a rate at which the
/// allocator's own caches run dry, and a block freed on another thread than
/// the one that made it takes a lock there). Each thread keeps two
/// magazines; a thread that frees more than it makes hands full magazines
/// to a depot all threads share, where one that makes more than it frees
/// takes them: one lock per magazine, whichever threads make and free.
/// Kept at most: 2 magazines a thread (160 KiB) and MAX_DEPOT_MAGAZINES in
/// the depot (2.5 MiB); past that a block goes back to the allocator.
/// Under AddressSanitizer a kept block is poisoned but its first two words
/// (the links), so that a use after free still shows.
constexpr unsigned MAGAZINE_BLOCKS = 64;
constexpr unsigned MAX_DEPOT_MAGAZINES = 32;
constexpr size_t BLOCK_LINKS = 2 * sizeof(void*);

void*& NextBlock(void* block) { return static_cast<void**>(block)[0]; }

/// The depot's link from a magazine's first block to the next magazine.
void*& NextMagazine(void* block) { return static_cast<void**>(block)[1]; }

void FreeBlocks(void* block)
{
    while (block)
    {
        void* next = NextBlock(block);
        ASAN_UNPOISON_MEMORY_REGION(block, COMMON_CHILD_BLOCK);
        ::operator delete(block);
        block = next;
    }
}

struct ChildBlockDepot
{
    std::mutex lock;
    /// Full magazines, linked through NextMagazine.
    void* magazines = nullptr;
    /// Changed under `lock`; read without it by Take, so that a thread that
    /// makes children while the depot is empty takes no lock per child.
    std::atomic<unsigned> count{0};

    /// Takes `magazine` (full) unless the depot is full: false then.
    bool Put(void* magazine)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (count.load(std::memory_order_relaxed) == MAX_DEPOT_MAGAZINES)
            return false;
        NextMagazine(magazine) = magazines;
        magazines = magazine;
        count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    /// A full magazine, or null. A magazine put while the count was read
    /// may be missed: the child is then allocated.
    void* Take()
    {
        if (count.load(std::memory_order_relaxed) == 0)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        void* magazine = magazines;
        if (magazine)
        {
            magazines = NextMagazine(magazine);
            count.fetch_sub(1, std::memory_order_relaxed);
        }
        return magazine;
    }
};

ChildBlockDepot& Depot()
{
    // Never destroyed: children may be freed during static destruction.
    static ChildBlockDepot* depot = new ChildBlockDepot;
    return *depot;
}

/// What a thread keeps for the children it makes and frees. Constant-
/// initialised and trivially destroyed, so that a child reaches it with one
/// thread-local look-up; the blocks it keeps are freed at the thread's exit
/// by a ChildThreadCleanup, made when the thread first keeps any.
struct ChildThreadState
{
    /// The magazine blocks are taken from and returned to.
    void* current = nullptr;
    unsigned currentCount = 0;
    /// A full magazine, or null.
    void* full = nullptr;
    /// The cleanup is made; then `exiting` once it ran.
    bool armed = false;
    bool exiting = false;

    /// The next child identifier of the thread's block, and the block's end.
    uint64_t nextId = 0;
    uint64_t idEnd = 0;

    void Arm();

    /// Frees the kept blocks; a child freed later in this thread's exit
    /// goes to the allocator.
    void Release()
    {
        FreeBlocks(current);
        FreeBlocks(full);
        current = full = nullptr;
        currentCount = 0;
        exiting = true;
    }

    void* Take()
    {
        if (currentCount == 0)
        {
            if (full)
                current = std::exchange(full, nullptr);
            else
            {
                // Blocks taken from the depot are freed at the thread's exit.
                if (!armed)
                    Arm();
                if (exiting || !(current = Depot().Take()))
                    return nullptr;
            }
            currentCount = MAGAZINE_BLOCKS;
        }
        void* block = current;
        ASAN_UNPOISON_MEMORY_REGION(block, COMMON_CHILD_BLOCK);
        current = NextBlock(block);
        --currentCount;
        // A kept block was most often freed on another thread: the next
        // child's storage is fetched while this one is filled, rather than
        // missed line by line when it is.
        if (currentCount != 0)
            PrefetchForWrite(current, COMMON_CHILD_BLOCK);
        return block;
    }

    /// False when the block is not kept (the caller frees it).
    bool Keep(void* block)
    {
        if (!armed)
            Arm();
        if (exiting)
            return false;
        if (currentCount == MAGAZINE_BLOCKS)
        {
            if (full && !Depot().Put(full))
                FreeBlocks(full);
            full = current;
            current = nullptr;
            currentCount = 0;
        }
        NextBlock(block) = current;
        current = block;
        ++currentCount;
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + BLOCK_LINKS, COMMON_CHILD_BLOCK - BLOCK_LINKS);
        return true;
    }

    uint64_t NextId()
    {
        if (nextId == idEnd)
        {
            nextId = sm_cmdIdCnt.fetch_add(CHILD_ID_BLOCK) + 1;
            idEnd = nextId + CHILD_ID_BLOCK;
        }
        return nextId++;
    }
};
static_assert(std::is_trivially_destructible_v<ChildThreadState>, "reached without a thread-local guard");
thread_local ChildThreadState t_childThread;

struct ChildThreadCleanup
{
    ~ChildThreadCleanup() { t_childThread.Release(); }
};

void ChildThreadState::Arm()
{
    // Once per thread: its destructor runs at the thread's exit.
    static thread_local ChildThreadCleanup cleanup;
    (void)cleanup;
    armed = true;
}
} // namespace

void* DeviceNDRange::operator new(size_t size, const std::nothrow_t&, size_t trailing) noexcept
{
    constexpr size_t header = sizeof(ChildBlockHeader);
    static_assert(header >= BLOCK_LINKS, "a kept block's links lie in its header");
    if (trailing > std::numeric_limits<size_t>::max() - header - size)
        return nullptr;
    const size_t needed = header + size + trailing;
    void* storage = nullptr;
    size_t capacity = needed;
    if (needed <= COMMON_CHILD_BLOCK)
    {
        capacity = COMMON_CHILD_BLOCK;
        storage = t_childThread.Take();
    }
    if (!storage)
        storage = ::operator new(capacity, std::nothrow);
    if (!storage)
        return nullptr;
    static_cast<ChildBlockHeader*>(storage)->capacity = capacity;
    return static_cast<char*>(storage) + header;
}

void DeviceNDRange::operator delete(void* object) noexcept
{
    if (!object)
        return;
    void* storage = static_cast<char*>(object) - sizeof(ChildBlockHeader);
    if (static_cast<ChildBlockHeader*>(storage)->capacity == COMMON_CHILD_BLOCK && t_childThread.Keep(storage))
        return;
    ::operator delete(storage);
}

void DeviceNDRange::operator delete(void* object, const std::nothrow_t&, size_t) noexcept
{
    DeviceNDRange::operator delete(object);
}

int DeviceNDRange::ArgumentBlockLayout(const ICLDevBackendKernel_* kernel, size_t literalSize, size_t localSizeCount,
                                       size_t& blockSize, size_t& alignment)
{
    // The literal size and the local-size count come from the kernel: the
    // literal and the sizes behind it must fit the explicit arguments.
    const size_t explicitSize = kernel->GetExplicitArgumentBufferSize();
    alignment = std::max<size_t>(8, kernel->GetArgumentBufferRequiredAlignment());
    if ((alignment & (alignment - 1)) != 0)
        return ENQUEUE_FAILURE;
    if (literalSize > explicitSize)
        return ENQUEUE_FAILURE;
    const size_t literalEnd = (literalSize + 7) & ~size_t(7);
    if (literalEnd > explicitSize || localSizeCount > (explicitSize - literalEnd) / sizeof(size_t))
        return ENQUEUE_FAILURE;
    constexpr size_t maxSize = std::numeric_limits<size_t>::max();
    if (explicitSize > maxSize - sizeof(UniformKernelArgs) - alignment)
        return ENQUEUE_FAILURE;
    blockSize = (explicitSize + sizeof(UniformKernelArgs) + alignment - 1) & ~(alignment - 1);
    return 0;
}

DeviceNDRange* DeviceNDRange::Make(TaskDispatcher* dispatcher, ITaskList* list, KernelCommand* parent, bool holdList,
                                   size_t blockSize, size_t alignment)
{
    // Room for the block at its alignment, wherever the allocation starts.
    if (blockSize > std::numeric_limits<size_t>::max() - (alignment - 1))
        return nullptr;
    return new (std::nothrow, blockSize + alignment - 1) DeviceNDRange(dispatcher, list, parent, holdList);
}

void DeviceNDRange::InitBlockCmdDesc(const ICLDevBackendKernel_* kernel, const void* blockLiteral, size_t literalSize,
                                     const size_t* localSizes, size_t localSizeCount, const _ndrange_t* ndrange,
                                     size_t blockSize, size_t alignment)
{
    const size_t literalEnd = (literalSize + 7) & ~size_t(7);
    // Behind the object, at the block's alignment (Make left room for it).
    const uintptr_t end = reinterpret_cast<uintptr_t>(this) + sizeof(DeviceNDRange);
    void* block = reinterpret_cast<void*>((end + alignment - 1) & ~uintptr_t(alignment - 1));
    m_params.arg_values = block;
    std::memset(block, 0, blockSize);
    if (literalSize)
        std::memcpy(block, blockLiteral, literalSize);
    if (localSizeCount)
        std::memcpy(static_cast<char*>(block) + literalEnd, localSizes, localSizeCount * sizeof(size_t));

    m_literalSize = literalSize;
    m_localSizeCount = localSizeCount;
    m_kernelRecord.kernel = kernel;
    m_kernelRecord.profilerName = nullptr;
    m_params.kernel = &m_kernelRecord;
    m_params.work_dim = ndrange->workDimension;
    for (cl_uint d = 0; d < ndrange->workDimension && d < 3; ++d)
    {
        const size_t global = ndrange->globalWorkSize[d];
        const size_t local = ndrange->localWorkSize[d];
        m_params.glb_wrk_offs[d] = ndrange->globalWorkOffset[d];
        m_params.glb_wrk_size[d] = global;
        m_params.lcl_wrk_size[d] = local;
        m_params.last_lcl_wrk_size[d] = local == 0 ? 0 : (global % local ? global % local : local);
    }
    m_params.arg_size = blockSize;

    m_desc.type = CL_DEV_CMD_EXEC_KERNEL;
    m_desc.id = t_childThread.NextId() | (uint64_t(1) << 63);
    m_desc.data = static_cast<DeviceCommands::DeviceCommand*>(this);
    m_desc.params = &m_params;
    m_desc.param_size = sizeof(m_params);
    m_desc.profiling = m_list && m_list->IsProfilingEnabled();
    m_desc.device_agent_data = nullptr;
}

void DeviceNDRange::NotifyCommandStatusChanged(cl_dev_cmd_desc*, cl_uint status, cl_int error)
{
    if (status == CL_DEV_CMD_RUNNING)
        StartExecutionProfiling();
    else if (status == CL_DEV_CMD_COMPLETE)
    {
        m_bCompleted.store(true);
        SignalComplete(error);
    }
}

} // namespace Zemyx::OpenCL::CPUDevice

namespace Zemyx::OpenCL::CPUDevice
{

void DeviceNDRange::AllowFolding()
{
    // Folded children run their groups in turn on the thread that runs this
    // one, with nothing of their own to set up.
    const ICLDevBackendKernel_* kernel = m_kernelRecord.kernel;
    m_mayFold = !m_desc.profiling && kernel->GetMemoryObjectArgumentCount() == 0 &&
                RunsGroupsInTurn(kernel->GetKernelProporties(), m_params.work_dim, m_params.glb_wrk_size);
}

DeviceNDRange::~DeviceNDRange()
{
    if (m_foldedLiterals && !t_childThread.Keep(m_foldedLiterals))
        ::operator delete(m_foldedLiterals);
}

KernelCommand::FoldResult DeviceNDRange::FoldLikeChild(ITaskList* list, const ICLDevBackendKernel_* kernel,
                                                       const void* blockLiteral, size_t literalSize,
                                                       const size_t* localSizes, size_t localSizeCount,
                                                       const _ndrange_t& ndrange)
{
    // Not into a child with a handle: a folded child could wait for its
    // event, which completes only after the folded children ran.
    if (!m_mayFold || m_registered || m_foldedCount == MAX_FOLDED || list != m_list ||
        kernel != m_kernelRecord.kernel || literalSize != m_literalSize || localSizeCount != m_localSizeCount ||
        ndrange.workDimension != m_params.work_dim || GetError() < 0)
        return FoldResult::NotFolded;
    for (cl_uint d = 0; d < ndrange.workDimension; ++d)
        if (ndrange.globalWorkOffset[d] != m_params.glb_wrk_offs[d] ||
            ndrange.globalWorkSize[d] != m_params.glb_wrk_size[d] ||
            ndrange.localWorkSize[d] != m_params.lcl_wrk_size[d])
            return FoldResult::NotFolded;
    const size_t literalEnd = (literalSize + 7) & ~size_t(7);
    const char* block = static_cast<const char*>(m_params.arg_values);
    if (localSizeCount && std::memcmp(block + literalEnd, localSizes, localSizeCount * sizeof(size_t)) != 0)
        return FoldResult::NotFolded;
    if (literalSize)
    {
        if ((m_foldedCount + 1) * literalEnd > COMMON_CHILD_BLOCK)
            return FoldResult::NotFolded;
        if (!m_foldedLiterals && !(m_foldedLiterals = t_childThread.Take()) &&
            !(m_foldedLiterals = ::operator new(COMMON_CHILD_BLOCK, std::nothrow)))
            return FoldResult::NotFolded;
    }
    if (!TakeQueuePlaceForFoldedChild())
        return FoldResult::QueueFull;
    if (literalSize)
        std::memcpy(static_cast<char*>(m_foldedLiterals) + m_foldedCount * literalEnd, blockLiteral, literalSize);
    ++m_foldedCount;
    return FoldResult::Folded;
}

bool DeviceNDRange::Finish(FINISH_REASON reason)
{
    // Not when the launch could not be set up (nor could a like child be)
    // or was canceled: the folded children complete with it, unrun.
    if (m_foldedCount != 0 && reason == FINISH_COMPLETED && m_isSetUp && !Utils::IsShuttingDown())
    {
        // This one's kernel children start as its groups ended, with its
        // error, before the folded children run.
        StartPendingChildren(GetError());
        RunFoldedChildren();
    }
    return NDRange::Finish(reason);
}

void DeviceNDRange::RunFoldedChildren()
{
    // Each folded child is a kernel of its own to the children it makes:
    // those that wait for it start when it ended, with its error alone, and
    // their failures are its own (a record each, made at its first enqueue).
    // A folded child that enqueues nothing fails this launch directly.
    FoldedChildRecord* records[MAX_FOLDED] = {};
    const size_t literalEnd = (m_literalSize + 7) & ~size_t(7);
    // A record of its own: this may run inside a run of followers, or on a
    // thread whose state another launch set up.
    AttachRecord chunk;
    m_pRunner->PrepareThreadState(chunk.found);
    for (uint32_t i = 0; i < m_foldedCount; ++i)
    {
        if (m_literalSize)
            std::memcpy(m_pArgBuffer, static_cast<const char*>(m_foldedLiterals) + i * literalEnd, m_literalSize);
        m_runningFolded = true;
        RunGroupsInOrder(&chunk);
        m_runningFolded = false;
        records[i] = std::exchange(m_foldedChildParent, nullptr);
        if (records[i])
            records[i]->StartPendingChildren(records[i]->GetError());
    }
    m_pRunner->RestoreThreadState(chunk.found);
    for (FoldedChildRecord* record : records)
    {
        if (!record)
            continue;
        record->WaitForChildrenCompletion();
        SetError(record->GetError());
        if (record->DecRefCnt() == 0)
            record->Cleanup(false);
    }
}

int DeviceNDRange::EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList, void** retEvent,
                                 const ICLDevBackendKernel_* kernel, const void* blockLiteral,
                                 size_t blockLiteralSize, const size_t* localSizes, size_t numLocalSizes,
                                 const _ndrange_t* ndrange, const void* runtimeHandle)
{
    KernelCommand* parent = this;
    if (m_runningFolded)
    {
        if (!m_foldedChildParent)
        {
            m_foldedChildParent = new (std::nothrow) FoldedChildRecord(*this, m_list, FillsWorkers());
            if (!m_foldedChildParent)
                return ENQUEUE_OUT_OF_RESOURCES;
            m_foldedChildParent->IncRefCnt();
        }
        parent = m_foldedChildParent;
    }
    return parent->KernelCommand::EnqueueKernel(queue, flags, numEvents, waitList, retEvent, kernel, blockLiteral,
                                                blockLiteralSize, localSizes, numLocalSizes, ndrange, runtimeHandle);
}

} // namespace Zemyx::OpenCL::CPUDevice
