#include "event_callback.h"

#include "FrameworkUserLogger.h"

#include <cstdio>
#include <string>

namespace Zemyx::OpenCL::Framework
{

cl_int EventCallback::ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status)
{
    // The status asked for, whichever stage the notification comes from (a
    // CL_RUNNING callback of a command that completes without a running
    // report hears CL_RUNNING), or the error of a failed event.
    cl_int reported = status < 0 ? status : m_expectedStatus;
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
