#pragma once

#include "ITaskExecutor.h"
#include "SubdeviceDesc.h"
#include "cl_device_api.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Zemyx::OpenCL::CPUDevice
{

class CPUDeviceConfig;
class MemoryAllocator;
class ProgramService;

/// Turns device command descriptors into tasks of the task executor and
/// submits them to command lists; owns the device's worker pool (the root
/// task-executor device) and pins its workers to compute units.
class TaskDispatcher : public TaskExecutor::ITaskExecutorObserver
{
public:
    /// Makes the task for a descriptor; 0 on success.
    using CommandFactory = cl_dev_err_code (*)(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd,
                                               Utils::SharedPtr<TaskExecutor::ITaskBase>& task,
                                               const Utils::SharedPtr<TaskExecutor::ITaskList>& list);
    /// The factory of every command type (1 to 16); entry 0 is empty. A type
    /// without a factory fails like a failing factory.
    using CommandFactories = std::array<CommandFactory, CL_DEV_CMD_MAX_COMMAND_TYPE>;
    /// The device's own factories.
    static const CommandFactories& DeviceCommandFactories();

    TaskDispatcher(cl_int devId, IOCLFrameworkCallbacks* callbacks, ProgramService* programService,
                   MemoryAllocator* memoryAllocator, IOCLDevLogDescriptor* logDesc,
                   CPUDeviceConfig* config, IAffinityChangeObserver* observer,
                   const CommandFactories& factories = DeviceCommandFactories());

    void* OnThreadEntry(bool bFirstTime) override;
    void OnThreadExit(void*) override {}
    int MayThreadLeaveDevice(void*) override { return 2; }

    ~TaskDispatcher() override;

    /// Creates the root device and pins every worker once. 0, 0x80000000 when
    /// the root device cannot be made, 0x80000003 when the pinning list cannot.
    virtual cl_dev_err_code init();
    virtual cl_dev_err_code SetDefaultCommandList(const Utils::SharedPtr<TaskExecutor::ITaskList>& list);
    /// A null device means the root device; 0x80000003 when no list was made.
    virtual cl_dev_err_code createCommandList(cl_dev_cmd_list_props props,
                                              const Utils::SharedPtr<TaskExecutor::ITEDevice>& device,
                                              Utils::SharedPtr<TaskExecutor::ITaskList>* list);
    /// Without a list the commands run on a fresh in-order list, flushed here.
    virtual cl_dev_err_code commandListExecute(const Utils::SharedPtr<TaskExecutor::ITaskList>& list,
                                               cl_dev_cmd_desc** cmds, cl_uint count);
    /// The device's program service, as the device gave it.
    virtual ProgramService* getProgramService() { return m_pProgramService; }
    virtual bool isDestributedAllocationRequired();
    virtual bool isThreadAffinityRequired() { return true; }

    /// 0 dynamic, 1 affinity, 2 static, from SYCL_CPU_SCHEDULE (or its alias),
    /// read anew on every call.
    static int getPreferredScheduling();

    cl_dev_err_code SubmitTaskArray(const Utils::SharedPtr<TaskExecutor::ITaskList>& list,
                                    cl_dev_cmd_desc** cmds, cl_uint count);
    /// Queues a failure report for the descriptor on the list, behind the tasks
    /// before it. 0 or 0x80000003.
    cl_dev_err_code NotifyFailure(const Utils::SharedPtr<TaskExecutor::ITaskList>& list,
                                  cl_dev_cmd_desc* cmd, cl_int error);
    /// The one path by which commands report to the framework.
    void NotifyCommandStatusChange(const cl_dev_cmd_desc* cmd, cl_uint status, cl_int error);

    /// The out-of-order list of device-side task sequences, made on first use.
    const Utils::SharedPtr<TaskExecutor::ITaskList>& GetTaskSeqQueue();
    /// The device's default list: a reference of the caller's own, so the
    /// list stays alive while the caller uses it, whatever replaces it.
    Utils::SharedPtr<TaskExecutor::ITaskList> GetDefaultQueue() const;
    TaskExecutor::ITaskExecutor* GetTaskExecutor() const { return m_pTaskExecutor; }
    const Utils::SharedPtr<TaskExecutor::ITEDevice>& GetRootDevice() const { return m_pRootDevice; }
    unsigned int GetNumThreads() const { return m_uiNumThreads; }
    IOCLDevLogDescriptor* GetLogDescriptor() const { return m_pLogDescriptor; }
    cl_uint GetLogClientId() const { return m_logClientId; }
    ocl_prof_data* GetProfData() const { return m_pProfData; }
    /// Whether children of one kernel over the same ranges, behind each
    /// other in an executor task, run on the first one's set-up, and like
    /// children fold into the one before them in a batch
    /// ("CL_CONFIG_CPU_CHILDREN_SHARE_SETUP", on unless set false).
    bool ChildrenShareSetUp() const { return m_childrenShareSetUp; }
    /// Whether children that wait for nothing, of a launch that keeps every
    /// worker busy, run on the thread that ran their work-group as it ends
    /// ("CL_CONFIG_CPU_CHILDREN_RUN_WHERE_MADE", on unless set false).
    bool ChildrenRunWhereMade() const { return m_childrenRunWhereMade; }

private:
    class TaskFailureNotification;

    [[maybe_unused]] cl_int m_devId;
    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_logClientId = 0;
    ocl_prof_data* m_pProfData = nullptr;
    IOCLFrameworkCallbacks* m_pFrameworkCallBacks;
    ProgramService* m_pProgramService;
    [[maybe_unused]] MemoryAllocator* m_pMemoryAllocator;
    CPUDeviceConfig* m_pConfig;
    TaskExecutor::ITaskExecutor* m_pTaskExecutor = nullptr;
    Utils::SharedPtr<TaskExecutor::ITEDevice> m_pRootDevice;
    unsigned int m_uiNumThreads = 0;
    bool m_childrenShareSetUp = true;
    bool m_childrenRunWhereMade = true;
    bool m_bRootDeviceReady = false;
    /// Read and replaced under the lock: a running kernel may ask for it
    /// while the framework sets another.
    mutable std::mutex m_defaultQueueLock;
    Utils::SharedPtr<TaskExecutor::ITaskList> m_pDefaultQueue;
    Utils::SharedPtr<TaskExecutor::ITaskList> m_pTaskSeqQueue;
    std::once_flag m_taskSeqQueueOnce;
    IAffinityChangeObserver* m_pObserver;
    const CommandFactories m_commandFactories;
};

} // namespace Zemyx::OpenCL::CPUDevice
