#include "ApiCallFrame.h"

namespace Zemyx::OpenCL::Framework
{

namespace Tracing = HostSideTracing;

ApiCallFrame::ApiCallFrame(const char* name, int tracingId, ApiFrameVariant variant,
                           __tvq_string_handle*& stringHandleCache)
    : m_name(name), m_tracingId(tracingId), m_variant(variant),
      m_stringHandleCache(stringHandleCache)
{
    Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
    if (userLogger != nullptr && userLogger->IsApiLoggingEnabled())
        m_logger.emplace(name);
}

ApiCallFrame::~ApiCallFrame()
{
    // Reached on every way out, so the caller count always goes back.
    if (m_traced)
    {
        m_traced = false;
        --Tracing::TracedCallDepth();
        Tracing::removeTracingClient();
    }
}

OutputParamsValueProvider* ApiCallFrame::Outputs()
{
    if (!m_logger)
        return nullptr;
    if (!m_outputs)
        m_outputs.emplace(&*m_logger);
    return &*m_outputs;
}

void ApiCallFrame::EnterTracing(const void* argBlock)
{
    if (m_tracingId < 0)
        return;
    if ((Tracing::tracingState.load(std::memory_order_relaxed) & Tracing::TRACING_ENABLED) == 0)
        return;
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

void ApiCallFrame::ExitTracing(void* resultPtr)
{
    if (!m_traced)
        return;
    m_record.site = Tracing::TRACING_SITE_EXIT;
    m_record.resultPtr = resultPtr;
    Tracing::Dispatch(static_cast<cl_uint>(m_tracingId), m_record, m_clientSlots);
    m_traced = false;
    --Tracing::TracedCallDepth();
    Tracing::removeTracingClient();
}

bool ApiCallFrame::BeginProfilerTask(FrameworkProxy& proxy)
{
    const ocl_prof_data& profData = proxy.GetProfData();
    if (!profData.bUseTracingApi || !profData.bEnableApiTracing)
        return false;
    const auto* domain = static_cast<const __tvq_domain*>(profData.pApiDomain);
    m_profilerDomain = (domain != nullptr && domain->flags != 0) ? domain : nullptr;
    m_taskId = __tvq_id{&m_taskId, 0, 0};
    if (m_profilerDomain != nullptr && __tvq_id_create != nullptr)
        __tvq_id_create(m_profilerDomain, m_taskId);
    if (m_stringHandleCache == nullptr && __tvq_string_handle_create_ptr__3_0 != nullptr)
        m_stringHandleCache = __tvq_string_handle_create_ptr__3_0(m_name);
    if (m_profilerDomain != nullptr && __tvq_task_begin != nullptr)
        __tvq_task_begin(m_profilerDomain, m_taskId, __tvq_id{}, m_stringHandleCache);
    return true;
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
