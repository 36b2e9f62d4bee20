/*
 * Turns arrays of command descriptors into executor tasks and queues them on command lists, and
 * runs the worker pool those lists use. The constructor only collects its collaborators; init then
 * creates the root device and holds its workers at a barrier so that each passes OnThreadEntry and
 * gets pinned. Submission looks up a factory by command type, and a command that yields no task is
 * replaced by a queued failure report, so later commands still go ahead. Status reports from here
 * reach the framework through NotifyCommandStatusChange. The default list may be replaced while
 * others use it, so it is exchanged and copied under its own lock.
 */
#include "TaskDispatcher.h"

#include "CPUDeviceConfig.h"
#include "ClUtils.h"
#include "ConfigFile.h"
#include "InPlaceTaskList.h"
#include "MemoryCommands.h"
#include "NDRange.h"
#include "SystemInfo.h"
#include "ThreadUtils.h"

#include <atomic>
#include <new>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace TaskExecutor;
using Utils::SharedPtr;

const TaskDispatcher::CommandFactories& TaskDispatcher::DeviceCommandFactories()
{
    // SubmitTaskArray indexes this table with the command type, so the position of an entry is its
    // meaning: type 7 picks the second NDRange::Create, and type 0 finds null and fails. Inserting
    // or removing a line shifts every later command to the wrong factory.
    static constexpr CommandFactories factories = {
        nullptr,
        &ReadWriteMemObject::Create,  // 1 read
        &ReadWriteMemObject::Create,  // 2 write
        &CopyMemObject::Create,       // 3 copy
        &MapMemObject::Create,        // 4 map
        &UnmapMemObject::Create,      // 5 unmap
        &NDRange::Create,             // 6 ND-range
        &NDRange::Create,             // 7 task, served like 6
        &NativeFunction::Create,      // 8 native function
        &FillMemObject::Create,       // 9 fill buffer
        &FillMemObject::Create,       // 10 fill image
        &MigrateMemObject::Create,    // 11 migrate
        &MigrateMemObject::Create,    // 12 migrate SVM
        &MigrateUSMMemObject::Create, // 13 migrate USM
        &AdviseUSMMemObject::Create,  // 14 advise USM
        &ReadWriteGlobal::Create,     // 15 read device global
        &ReadWriteGlobal::Create,     // 16 write device global
    };
    return factories;
}

namespace
{
/// Holds every worker of a new pool until all have entered the device (and so
/// passed OnThreadEntry), or until 8 ms per thread have passed.
class AffinitizeThreads : public ITaskSet
{
public:
    // Four threads give 4 * 8000000 = 32000000 ns, or 32 ms. Widening to 64 bits first matters on
    // big pools, as the product passes the 32-bit limit from 537 threads on.
    explicit AffinitizeThreads(unsigned int numThreads)
        : m_numThreads(numThreads), m_timeOut(uint64_t(numThreads) * 8000000ull)
    {
    }

    const char* GetTypeName() const override { return "AffinitizeThreads"; }
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return true; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return true; }
    // Cancelling goes through Finish so that IsDone turns true and init stops waiting.
    void Cancel() override { Finish(FINISH_INIT_FAILED); }
    long Release() override { return 0; }
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }

    // Asks for a one-dimensional range with one iteration per worker. The counter and the start
    // time have to be set here, before the first iteration reads them.
    int Init(size_t region[], unsigned int& dimCount, size_t) override
    {
        region[0] = m_numThreads;
        region[1] = 1;
        region[2] = 1;
        dimCount = 1;
        m_remaining.store(m_numThreads);
        m_startTime = Utils::HostTime();
        return 0;
    }
    void* AttachToThread(void* wgContext, size_t, const size_t*, const size_t*, ChunkStorage&) override
    {
        return wgContext;
    }
    void DetachFromThread(void*) override {}
    // Works as a barrier: each iteration counts itself off and then stays until the count is zero.
    // A waiting worker cannot take a second iteration, so the iterations spread over different
    // threads. With 4 threads, the fourth arrival brings the count from 1 to 0 and frees the other
    // three.
    bool ExecuteIteration(size_t, size_t, size_t, void*) override
    {
        // Once the time is up, iterations that start late leave at once and no longer count down.
        if (m_timedOut.load())
            return true;
        m_remaining.fetch_sub(1);
        if (m_timeOut)
        {
            while (m_remaining.load() != 0 && !m_timedOut.load())
            {
                if (Utils::HostTime() - m_startTime > m_timeOut)
                {
                    // The other waiters test this flag too, so one expired worker releases them
                    // all.
                    m_timedOut.store(true);
                    break;
                }
                // Sleeping instead of spinning leaves the processor to workers that have yet to
                // arrive.
                clSleep(1);
            }
        }
        else
        {
            while (m_remaining.load() != 0)
                clSleep(1);
        }
        // A time-out is not an error: the pool is still used, even if some workers had not arrived
        // by then.
        return true;
    }
    bool Finish(FINISH_REASON) override
    {
        m_finishCount.fetch_add(1);
        return false;
    }
    int OptimizeBy() const override { return 0; }
    // One iteration at a time per thread: a thread given two would wait in the first for the
    // second, which only it could run, until the time-out.
    size_t PreferredSequentialItemsPerThread() const override { return 1; }
    bool PreferNumaNodes() const override { return false; }

    // Becomes true through a time-out or through Finish, which Cancel also calls, so the loop in
    // init ends in each of these cases.
    bool IsDone() const { return m_timedOut.load() || m_finishCount.load() != 0; }

private:
    unsigned int m_numThreads;
    uint64_t m_startTime = 0;
    uint64_t m_timeOut;
    std::atomic<unsigned int> m_remaining{0};
    std::atomic<bool> m_timedOut{false};
    std::atomic<uint64_t> m_finishCount{0};
};
} // namespace

/// Reports a command whose task could not be made, in list order.
class TaskDispatcher::TaskFailureNotification : public ITask
{
public:
    // Keeps the bare descriptor pointer, so the descriptor has to stay alive until the
    // notification has run or been cancelled.
    TaskFailureNotification(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd)
        : m_pDispatcher(dispatcher), m_pCmd(cmd)
    {
    }
    const char* GetTypeName() const override { return "TaskFailureNotification"; }
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return true; }
    long Release() override { return 0; }
    IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
    bool Execute() override
    {
        m_pDispatcher->NotifyCommandStatusChange(m_pCmd, CL_DEV_CMD_COMPLETE, CL_DEV_ERROR_FAIL);
        return true;
    }
    // A cancelled notification still reports the command complete, so the framework gets a final
    // status either way.
    void Cancel() override
    {
        m_pDispatcher->NotifyCommandStatusChange(m_pCmd, CL_DEV_CMD_COMPLETE,
                                                 CL_DEV_COMMAND_CANCELLED);
    }

private:
    TaskDispatcher* m_pDispatcher;
    cl_dev_cmd_desc* m_pCmd;
};

// Cannot report failure itself. Without callbacks the executor stays null, and init turns that
// into an error.
TaskDispatcher::TaskDispatcher(cl_int devId, IOCLFrameworkCallbacks* callbacks,
                               ProgramService* programService, MemoryAllocator* memoryAllocator,
                               IOCLDevLogDescriptor* logDesc, CPUDeviceConfig* config,
                               IAffinityChangeObserver* observer, const CommandFactories& factories)
    : m_devId(devId), m_pLogDescriptor(logDesc), m_pFrameworkCallBacks(callbacks),
      m_pProgramService(programService), m_pMemoryAllocator(memoryAllocator), m_pConfig(config),
      m_pObserver(observer), m_commandFactories(factories)
{
    // A client id of 0 stands for no log client, and the destructor then has nothing to release.
    if (m_pLogDescriptor &&
        m_pLogDescriptor->clLogCreateClient(static_cast<cl_uint>(devId), "CPU Device: TaskDispatcher",
                                            &m_logClientId) != 0)
        m_logClientId = 0;
    if (m_pFrameworkCallBacks)
        m_pTaskExecutor = m_pFrameworkCallBacks->clDevGetTaskExecutor();
    if (m_pTaskExecutor)
        m_pProfData = m_pTaskExecutor->GetProfData();
    // Without a configuration both switches keep their default of true.
    if (m_pConfig)
    {
        m_childrenShareSetUp = m_pConfig->Read<bool>("CL_CONFIG_CPU_CHILDREN_SHARE_SETUP", true);
        m_childrenRunWhereMade = m_pConfig->Read<bool>("CL_CONFIG_CPU_CHILDREN_RUN_WHERE_MADE", true);
    }
}

TaskDispatcher::~TaskDispatcher()
{
    // Skipped when init never ran or could not create the root device.
    if (m_bRootDeviceReady && m_pTaskExecutor && m_pRootDevice)
    {
        m_pRootDevice->ShutDown();
        // Stop observing first: that waits for entry and exit callbacks in
        // flight, which would otherwise run on a dispatcher being destroyed.
        m_pRootDevice->SetObserver(nullptr);
        m_pRootDevice->ResetObserver();
        m_pRootDevice.Reset();
    }
    if (m_pLogDescriptor && m_logClientId)
        m_pLogDescriptor->clLogReleaseClient(m_logClientId);
    m_pTaskSeqQueue.Reset();
    // Drops the default list by the usual exchange, which releases it outside the lock. Called
    // from a destructor, this virtual function resolves to the version of this class, not to an
    // override.
    SetDefaultCommandList(nullptr);
}

// Must succeed before commands are submitted without a list or lists are made on the root device,
// since both need m_pRootDevice.
cl_dev_err_code TaskDispatcher::init()
{
    if (!m_pTaskExecutor)
        return CL_DEV_ERROR_FAIL;
    RootDeviceCreationParam param;
    param.uiNumOfLevels = m_pTaskExecutor->IsTBBNumaEnabled() ? 2 : 1;
    param.uiThreadsPerLevel[0] = RootDeviceCreationParam::AUTO_THREADS;
    param.mastersJoiningDisabled = 0;
    param.uiNumOfReservedMasterSlots = 1;
    // Passing this makes the dispatcher the pool's observer, so OnThreadEntry can be called from
    // here on and everything it reads must already be set.
    m_pRootDevice = m_pTaskExecutor->CreateRootDevice(param, nullptr, this);
    if (!m_pRootDevice)
    {
        m_bRootDeviceReady = false;
        return CL_DEV_ERROR_FAIL;
    }
    m_bRootDeviceReady = true;
    if (m_uiNumThreads == 0)
        m_uiNumThreads = m_pRootDevice->GetConcurrency();

    // Affinity is required by default, so the barrier runs unless an override turns it off and
    // NUMA is unavailable as well.
    if (isDestributedAllocationRequired() || isThreadAffinityRequired())
    {
        SharedPtr<AffinitizeThreads> pinning(new (std::nothrow) AffinitizeThreads(m_uiNumThreads));
        CommandListCreationParam listParam;
        SharedPtr<ITaskList> list = m_pRootDevice->CreateTaskList(listParam);
        // The root device stays marked ready on this path, so the destructor still shuts it down.
        if (!list || !pinning)
            return CL_DEV_OUT_OF_MEMORY;
        list->Enqueue(pinning);
        list->Flush();
        list->WaitForCompletion(nullptr);
        // Also waits for the task set's own signal before going on; the local reference keeps the
        // set alive for these checks.
        while (!pinning->IsDone())
            hw_pause();
    }
    return CL_DEV_SUCCESS;
}

bool TaskDispatcher::isDestributedAllocationRequired() { return clIsNumaAvailable(); }

// Replaces the default list; a null list clears it.
cl_dev_err_code TaskDispatcher::SetDefaultCommandList(const SharedPtr<ITaskList>& list)
{
    SharedPtr<ITaskList> previous;
    {
        std::lock_guard<std::mutex> guard(m_defaultQueueLock);
        previous = std::move(m_pDefaultQueue);
        m_pDefaultQueue = list;
    }
    // The previous list, when this was its last reference, goes outside the
    // lock: releasing a list waits for its work.
    previous.Reset();
    return CL_DEV_SUCCESS;
}

// The copy is made under the lock, so its reference is counted before another thread can replace
// the list and drop the old one.
SharedPtr<ITaskList> TaskDispatcher::GetDefaultQueue() const
{
    std::lock_guard<std::mutex> guard(m_defaultQueueLock);
    return m_pDefaultQueue;
}

int TaskDispatcher::getPreferredScheduling()
{
    std::string value;
    // The second variable is consulted only when the first is not found. An invalid value in the
    // first therefore still hides a valid one in the second, and the result is dynamic.
    if (!Utils::getEnvVar(value, "SYCL_CPU_SCHEDULE") && !Utils::getEnvVar(value, "MORVA_CPU_SCHEDULE"))
        return TE_CMD_LIST_PREFERRED_SCHEDULING_DYNAMIC;
    // Matching is exact and case sensitive: "Static" draws the warning below and falls back to
    // dynamic.
    if (value == "static")
        return TE_CMD_LIST_PREFERRED_SCHEDULING_STATIC;
    if (value == "dynamic")
        return TE_CMD_LIST_PREFERRED_SCHEDULING_DYNAMIC;
    if (value == "affinity")
        return TE_CMD_LIST_PREFERRED_SCHEDULING_AFFINITY;
    reportWarning("SYCL_CPU_SCHEDULE: Value is invalid; ignored. Valid values are dynamic, "
                  "affinity and static.");
    return TE_CMD_LIST_PREFERRED_SCHEDULING_DYNAMIC;
}

cl_dev_err_code TaskDispatcher::createCommandList(cl_dev_cmd_list_props props,
                                                  const SharedPtr<ITEDevice>& device,
                                                  SharedPtr<ITaskList>* list)
{
    if (!list)
        return CL_DEV_INVALID_VALUE;
    const SharedPtr<ITEDevice>& target = device ? device : m_pRootDevice;
    // A missing device or executor gives the same code as a list that could not be allocated.
    if (!target || !m_pTaskExecutor)
        return CL_DEV_OUT_OF_MEMORY;
    // In-place wins over the other properties: order, profiling, queue size and default flag are
    // not looked at, so such a list never becomes the default here.
    if (props & CL_DEV_LIST_IN_PLACE)
    {
        SharedPtr<IThreadLibTaskGroup> group = m_pTaskExecutor->CreateTaskGroup(target);
        *list = new (std::nothrow) InPlaceTaskList(group, true);
    }
    else
    {
        CommandListCreationParam param;
        param.cmdListType = (props & CL_DEV_LIST_OUT_OF_ORDER) ? TE_CMD_LIST_OUT_OF_ORDER
                                                               : TE_CMD_LIST_IN_ORDER;
        param.preferredScheduling = getPreferredScheduling();
        param.isProfilingEnabled = (props & CL_DEV_LIST_PROFILING) != 0;
        param.isDefaultList = (props & CL_DEV_LIST_DEFAULT_QUEUE) != 0;
        // The bits above the shift hold the queue size in units of 1024 bytes. The division comes
        // first and rounds down: if a command took 64 bytes, a size of 2 would give 2 * 16 = 32
        // commands. A size of 0 gives capacity 0.
        param.deviceCommandCapacity = (props >> CL_DEV_LIST_QUEUE_SIZE_SHIFT) *
                                      (1024 / DeviceCommands::DEVICE_QUEUE_BYTES_PER_COMMAND);
        *list = target->CreateTaskList(param);
        if (*list && param.isDefaultList)
            SetDefaultCommandList(*list);
    }
    return *list ? CL_DEV_SUCCESS : CL_DEV_OUT_OF_MEMORY;
}

cl_dev_err_code TaskDispatcher::commandListExecute(const SharedPtr<ITaskList>& list,
                                                   cl_dev_cmd_desc** cmds, cl_uint count)
{
    // A list given by the caller is not flushed here; that remains the caller's step.
    if (list)
        return SubmitTaskArray(list, cmds, count);
    if (!m_pRootDevice)
        return CL_DEV_ERROR_FAIL;
    CommandListCreationParam param;
    param.preferredScheduling = getPreferredScheduling();
    SharedPtr<ITaskList> temporary = m_pRootDevice->CreateTaskList(param);
    if (!temporary)
        return CL_DEV_OUT_OF_MEMORY;
    cl_dev_err_code err = SubmitTaskArray(temporary, cmds, count);
    // Flushed even after an error, because commands queued before the failing one still have to
    // run. If cmds[2] is null, commands 0 and 1 are already on the list.
    temporary->Flush();
    return err;
}

// Success means that each command was queued or had its failure report queued, not that each got a
// task. An early error return leaves the commands before it on the list.
cl_dev_err_code TaskDispatcher::SubmitTaskArray(const SharedPtr<ITaskList>& list,
                                                cl_dev_cmd_desc** cmds, cl_uint count)
{
    // A null array is accepted when the count is 0.
    if (!cmds && count)
        return CL_DEV_INVALID_VALUE;
    for (cl_uint i = 0; i < count; ++i)
    {
        cl_dev_cmd_desc* cmd = cmds[i];
        if (!cmd)
            return CL_DEV_INVALID_VALUE;
        SharedPtr<ITaskBase> task;
        // A type without a factory (outside 1 to 16, or not served) fails like
        // a failing factory: its failure is reported in list order.
        CommandFactory factory =
            cmd->type < CL_DEV_CMD_MAX_COMMAND_TYPE ? m_commandFactories[cmd->type] : nullptr;
        cl_dev_err_code err = factory ? factory(this, cmd, task, list) : CL_DEV_ERROR_FAIL;
        // A factory that reports success but leaves no task counts as failed too, with
        // CL_DEV_ERROR_FAIL as its code.
        if (CL_DEV_FAILED(err) || !task)
        {
            // Cleared so that the descriptor does not point at a task that was never made.
            cmd->device_agent_data = nullptr;
            cl_dev_err_code notified = NotifyFailure(list, cmd, CL_DEV_FAILED(err) ? err : CL_DEV_ERROR_FAIL);
            if (CL_DEV_FAILED(notified))
                return notified;
            continue;
        }
        // The descriptor keeps its own reference until clDevReleaseCommand.
        task->IncRefCnt();
        // Stored as an ITaskBase pointer, so code reading it back must cast to that same type.
        // This and the extra reference come before Enqueue, since the command may run and finish
        // as soon as the list has it.
        cmd->device_agent_data = static_cast<ITaskBase*>(task.GetPtr());
        list->Enqueue(task);
    }
    return CL_DEV_SUCCESS;
}

cl_dev_err_code TaskDispatcher::NotifyFailure(const SharedPtr<ITaskList>& list, cl_dev_cmd_desc* cmd,
                                              cl_int)
{
    SharedPtr<ITaskBase> notification(new (std::nothrow) TaskFailureNotification(this, cmd));
    // No report will reach the framework for this command, so the error goes back to
    // SubmitTaskArray, which stops there.
    if (!notification)
        return CL_DEV_OUT_OF_MEMORY;
    list->Enqueue(notification);
    return CL_DEV_SUCCESS;
}

void TaskDispatcher::NotifyCommandStatusChange(const cl_dev_cmd_desc* cmd, cl_uint status,
                                               cl_int error)
{
    // The clock is read only for commands with profiling on; the others report time 0.
    const cl_ulong time = cmd->profiling ? Utils::HostTime() : 0;
    // The callbacks are used unchecked. Init fails without them, because the executor comes from
    // them.
    m_pFrameworkCallBacks->clDevCmdStatusChanged(cmd->id, cmd->data, status, error, time);
}

// Call after init, as the list is made on the root device. Concurrent first callers wait until the
// one creation is done. A failed creation is not repeated, so the returned reference can hold
// null.
const SharedPtr<ITaskList>& TaskDispatcher::GetTaskSeqQueue()
{
    // One flag per dispatcher, so a device made after the last close gets its
    // own list.
    std::call_once(m_taskSeqQueueOnce, [this] {
        createCommandList(CL_DEV_LIST_OUT_OF_ORDER, m_pRootDevice, &m_pTaskSeqQueue);
    });
    return m_pTaskSeqQueue;
}

// Runs on the entering thread itself, so pinning and memory policy apply to that thread. Every
// path returns the executor pointer.
void* TaskDispatcher::OnThreadEntry(bool bFirstTime)
{
    void* threadValue = m_pTaskExecutor;
    const unsigned int position = m_pTaskExecutor->GetPosition(0);
    // Application threads are left alone unless the observer allows pinning them; this return
    // skips the memory policy below as well.
    if (m_pTaskExecutor->IsMaster() && !m_pObserver->IsPinMasterAllowed())
        return threadValue;
    if (isThreadAffinityRequired())
    {
        auto* desc = static_cast<SubdeviceDesc*>(m_pTaskExecutor->GetCurrentDevice().second);
        // A sub-device with an explicit list pins on every entry, not just the first, as a worker
        // may have been pinned elsewhere before. With units {4, 6}, position 1 goes to unit 6,
        // while position 2 is out of range and stays unpinned.
        if (desc && desc->pComputeUnits)
        {
            if (position < desc->uiNumComputeUnits)
                m_pObserver->NotifyAffinity(clMyThreadId(), desc->pComputeUnits[position], false, false);
        }
        else if (bFirstTime)
            m_pObserver->NotifyAffinity(clMyThreadId(), position, false, true);
        else
            return threadValue;
    }
    // The allocation policy belongs to the thread, so it is set once, on first entry.
    if (bFirstTime && isDestributedAllocationRequired())
        clNUMASetLocalNodeAlloc();
    return threadValue;
}

} // namespace Zemyx::OpenCL::CPUDevice
