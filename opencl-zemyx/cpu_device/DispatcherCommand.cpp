#include "DispatcherCommand.h"

#include "TaskDispatcher.h"

namespace Zemyx::OpenCL::CPUDevice
{

DispatcherCommand::DispatcherCommand(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd)
    : m_pTaskDispatcher(dispatcher), m_pLogDescriptor(dispatcher ? dispatcher->GetLogDescriptor() : nullptr),
      m_logClientId(dispatcher ? dispatcher->GetLogClientId() : 0), m_pCmd(cmd),
      m_pProfData(dispatcher ? dispatcher->GetProfData() : nullptr)
{
    m_profilerId[0] = reinterpret_cast<uint64_t>(&m_profilerId[0]);
    m_profilerId[1] = reinterpret_cast<uint64_t>(this);
    m_profilerId[2] = 0;
}

void DispatcherCommand::NotifyCommandStatusChanged(cl_dev_cmd_desc* cmd, cl_uint status, cl_int error)
{
    if (status == CL_DEV_CMD_COMPLETE)
    {
        if (auto* task = static_cast<TaskExecutor::ITaskBase*>(cmd->device_agent_data))
            task->Release();
        m_bCompleted.store(true);
    }
    m_pTaskDispatcher->NotifyCommandStatusChange(cmd, status, error);
}

} // namespace Zemyx::OpenCL::CPUDevice
