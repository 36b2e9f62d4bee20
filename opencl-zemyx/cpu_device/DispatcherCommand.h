#pragma once

#include "ITaskExecutor.h"
#include "cl_device_api.h"

#include <atomic>
#include <cstdint>

namespace Zemyx::OpenCL::CPUDevice
{

class TaskDispatcher;
using Utils::SharedPtr;

/// The link from a device command task back to its descriptor, its dispatcher
/// and the framework's status callback.
class DispatcherCommand
{
public:
    DispatcherCommand(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd);
    virtual ~DispatcherCommand() = default;

    /// Status 0 marks the command completed before the framework hears of it.
    virtual void NotifyCommandStatusChanged(cl_dev_cmd_desc* cmd, cl_uint status, cl_int error);

    cl_dev_cmd_desc* GetCommandDescriptor() const { return m_pCmd; }
    TaskDispatcher* GetDispatcher() const { return m_pTaskDispatcher; }

protected:
    TaskDispatcher* m_pTaskDispatcher;
    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_logClientId;
    cl_dev_cmd_desc* m_pCmd;
    ocl_prof_data* m_pProfData;
    /// The task's id for tracing: the id's own address, this object, 0.
    uint64_t m_profilerId[3];
    std::atomic<bool> m_bCompleted{false};
    std::atomic<bool> m_bSyncPoint{false};
    std::atomic<bool> m_bCompletionChecked{false};
};

/// A task interface (ITask or ITaskSet) answered for a device command.
template <class TaskInterface>
class CommandBaseClass : public TaskInterface, public DispatcherCommand
{
public:
    CommandBaseClass(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd) : DispatcherCommand(dispatcher, cmd) {}

    int GetPriority() const override { return 2; }
    bool SetAsSyncPoint() override
    {
        bool expected = false;
        return m_bSyncPoint.compare_exchange_strong(expected, true);
    }
    bool CompleteAndCheckSyncPoint() override
    {
        bool expected = false;
        m_bCompletionChecked.compare_exchange_strong(expected, true);
        return m_bSyncPoint.load();
    }
    bool IsCompleted() const override { return m_bCompleted.load(); }
    void Cancel() override { NotifyCommandStatusChanged(m_pCmd, CL_DEV_CMD_COMPLETE, CL_DEV_COMMAND_CANCELLED); }
    long Release() override { return 0; }
    TaskExecutor::IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
};

} // namespace Zemyx::OpenCL::CPUDevice
