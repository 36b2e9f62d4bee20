#include "DispatcherCommand.h"

#include "TaskDispatcher.h"
#include "ocl_prof_data.h"

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
__tvq_id ProfilerId(const uint64_t (&words)[3])
{
    return __tvq_id{reinterpret_cast<void*>(words[0]), words[1], words[2]};
}
} // namespace

DispatcherCommand::DispatcherCommand(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd)
    : m_pTaskDispatcher(dispatcher), m_pLogDescriptor(dispatcher ? dispatcher->GetLogDescriptor() : nullptr),
      m_logClientId(dispatcher ? dispatcher->GetLogClientId() : 0), m_pCmd(cmd),
      m_pProfData(dispatcher ? dispatcher->GetProfData() : nullptr)
{
    m_profilerId[0] = reinterpret_cast<uint64_t>(&m_profilerId[0]);
    m_profilerId[1] = reinterpret_cast<uint64_t>(this);
    m_profilerId[2] = 0;
    if (IsProfilingOn() && __tvq_id_create)
        __tvq_id_create(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), ProfilerId(m_profilerId));
}

DispatcherCommand::~DispatcherCommand()
{
    if (IsProfilingOn() && __tvq_id_destroy)
        __tvq_id_destroy(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), ProfilerId(m_profilerId));
}

bool DispatcherCommand::IsProfilingOn() const
{
    if (m_pProfData == nullptr || !m_pProfData->bUseTracingApi)
        return false;
    const auto* domain = static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain);
    return domain != nullptr && domain->flags != 0;
}

void DispatcherCommand::BeginProfilerTask(void* nameHandle) const
{
    if (IsProfilingOn() && __tvq_task_begin)
        __tvq_task_begin(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), ProfilerId(m_profilerId),
                         __tvq_id{}, static_cast<__tvq_string_handle*>(nameHandle));
}

void DispatcherCommand::AddProfilerMetadata(void* key, int type, size_t count, const void* data) const
{
    if (IsProfilingOn() && __tvq_metadata_add)
        __tvq_metadata_add(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), ProfilerId(m_profilerId),
                           static_cast<__tvq_string_handle*>(key), type, count, data);
}

void* DispatcherCommand::ProfilerHandle(void* ocl_prof_data::*handle) const
{
    return m_pProfData ? m_pProfData->*handle : nullptr;
}

void DispatcherCommand::EndProfilerTask() const
{
    if (IsProfilingOn() && __tvq_task_end)
        __tvq_task_end(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain));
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
