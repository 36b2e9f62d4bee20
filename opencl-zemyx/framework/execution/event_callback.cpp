#include "event_callback.h"

#include "FrameworkUserLogger.h"

#include <cstdio>
#include <string>

namespace Zemyx::OpenCL::Framework
{

cl_int EventCallback::ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status)
{
    cl_int reported = event->GetEventExecState() == CL_COMPLETE ? status : m_expectedStatus;
    cl_event handle = event->GetHandle();

    Utils::FrameworkUserLogger* logger = Utils::FrameworkUserLogger::GetInstance();
    if (logger && logger->IsApiLoggingEnabled())
    {
        char line[96];
        std::snprintf(line, sizeof(line), "EventCallback(%p, %p)\n", static_cast<void*>(handle),
                      m_pUserData);
        logger->PrintStringInternal(line);
    }
    m_pfnNotify(handle, reported, m_pUserData);
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
