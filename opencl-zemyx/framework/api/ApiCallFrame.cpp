#include "ApiCallFrame.h"

namespace Zemyx::OpenCL::Framework
{

namespace Tracing = HostSideTracing;

cl_int ApiCallFrame::CurrentExceptionCode() noexcept
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    catch (...)
    {
        return CL_OUT_OF_RESOURCES;
    }
}

void ApiCallFrame::PublishFrameState(FrameworkProxy& proxy)
{
    const ocl_prof_data& profData = proxy.GetProfData();
    const bool profilerTasks = profData.bUseTracingApi && profData.bEnableApiTracing;
    ApiFrameState::Publish(
        proxy, profilerTasks || Utils::FrameworkUserLogger::GetInstance()->IsApiLoggingEnabled());
}

void ApiCallFrame::LeaveTracing()
{
    m_traced = false;
    --Tracing::TracedCallDepth();
    Tracing::removeTracingClient();
}

OutputParamsValueProvider* ApiCallFrame::Outputs()
{
    if (!m_logger)
        return nullptr;
    if (!m_outputs)
        m_outputs.emplace(&*m_logger);
    return &*m_outputs;
}

void ApiCallFrame::EnterTracingSlow(const void* argBlock)
{
    if (!Tracing::addTracingClient())
        return;
    m_traced = true;
    ++Tracing::TracedCallDepth();
    m_record.site = Tracing::TRACING_SITE_ENTER;
    m_record.callId = Tracing::tracingCorrelationId.fetch_add(1);
    m_record.apiName = m_name;
    m_record.argBlock = argBlock;
    m_record.resultPtr = nullptr;
    Tracing::Dispatch(static_cast<cl_uint>(m_tracingId), m_record, m_clientSlots);
}

void ApiCallFrame::ExitTracingSlow(void* resultPtr)
{
    m_record.site = Tracing::TRACING_SITE_EXIT;
    m_record.resultPtr = resultPtr;
    Tracing::Dispatch(static_cast<cl_uint>(m_tracingId), m_record, m_clientSlots);
    LeaveTracing();
}

void ApiCallFrame::BeginProfilerTaskSlow(const ocl_prof_data& profData)
{
    const auto* domain = static_cast<const __tvq_domain*>(profData.pApiDomain);
    m_profilerDomain = (domain != nullptr && domain->flags != 0) ? domain : nullptr;
    m_taskId = __tvq_id{&m_taskId, 0, 0};
    if (m_profilerDomain != nullptr && __tvq_id_create != nullptr)
        __tvq_id_create(m_profilerDomain, m_taskId);
    __tvq_string_handle*& stringHandle = m_stringHandleCache();
    if (stringHandle == nullptr && __tvq_string_handle_create_ptr__3_0 != nullptr)
        stringHandle = __tvq_string_handle_create_ptr__3_0(m_name);
    if (m_profilerDomain != nullptr && __tvq_task_begin != nullptr)
        __tvq_task_begin(m_profilerDomain, m_taskId, __tvq_id{}, stringHandle);
}

void ApiCallFrame::EndProfilerTask()
{
    if (m_profilerDomain == nullptr)
        return;
    if (__tvq_task_end != nullptr)
        __tvq_task_end(m_profilerDomain);
    if (__tvq_id_destroy != nullptr)
        __tvq_id_destroy(m_profilerDomain, m_taskId);
}

} // namespace Zemyx::OpenCL::Framework
