#pragma once

#include "ITaskExecutor.h"
#include "TracingApi.h"
#include "ocl_prof_data.h"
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
    virtual ~DispatcherCommand();

    /// Status 0 marks the command completed before the framework hears of it.
    virtual void NotifyCommandStatusChanged(cl_dev_cmd_desc* cmd, cl_uint status, cl_int error);

protected:
    /// Profiling is on when the framework's record asks for the tracing API
    /// and its device domain is enabled; every profiler call below is guarded
    /// by it.
    bool IsProfilingOn() const;
    /// Begins a profiler task with this command's id, named by `nameHandle`
    /// (a string handle of the tracing API, or null).
    void BeginProfilerTask(void* nameHandle) const;
    /// Adds `count` values of `type` to the running task under `key`.
    void AddProfilerMetadata(void* key, int type, size_t count, const void* data) const;
    void EndProfilerTask() const;
    /// A name or key handle of the framework's profiler record; null without one.
    void* ProfilerHandle(void* ocl_prof_data::*handle) const;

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
