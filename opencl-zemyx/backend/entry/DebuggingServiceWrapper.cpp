/*
 * Keeps one process-wide wrapper whose release and lookup callbacks are used only while it is
 * enabled.
 */
#include "entry/DebuggingServiceWrapper.h"

namespace Zemyx::OpenCL::DeviceBackend {

DebuggingServiceWrapper DebuggingServiceWrapper::instance;

int DebuggingServiceWrapper::Init() { return 0; }

void DebuggingServiceWrapper::Terminate() {
  if (!m_enabled)
    return;
  // The callback needs the state, so it runs before the pointers are cleared.
  if (m_release)
    m_release(m_state);
  m_enabled = false;
  m_state = nullptr;
  m_release = nullptr;
  m_getService = nullptr;
}

ICLDebuggingService* DebuggingServiceWrapper::GetDebuggingService() const {
  return m_enabled && m_getService ? m_getService(m_state) : nullptr;
}

} // namespace Zemyx::OpenCL::DeviceBackend
