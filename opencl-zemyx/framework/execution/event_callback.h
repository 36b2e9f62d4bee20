#pragma once

// The observer behind clSetEventCallback.

#include "ocl_event.h"

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

using EventCallbackFunction = void(CL_CALLBACK*)(cl_event event, cl_int status, void* userData);

/// Calls the application's callback once, when its event reaches the status
/// it asked for. Held only by its event's observer list.
class EventCallback : public IEventObserver
{
public:
    EventCallback(EventCallbackFunction pfnNotify, void* pUserData, cl_int expectedStatus)
        : m_pfnNotify(pfnNotify), m_pUserData(pUserData), m_expectedStatus(expectedStatus)
    {
    }

    const char* GetTypeName() const override { return "EventCallback"; }

    /// Calls the application on the notifying thread with the status it asked
    /// for, or with the negative error when the event failed.
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override;
    cl_int GetExpectedExecState() const override { return m_expectedStatus; }

private:
    EventCallbackFunction m_pfnNotify;
    void* m_pUserData;
    cl_int m_expectedStatus;
};

} // namespace Zemyx::OpenCL::Framework
