#include "OpenCLBackendWrapper.h"

// Weak references: the back end defines the entry points in the library; a
// test links a back end of its own instead.
extern "C" {
__attribute__((weak)) cl_dev_err_code
InitDeviceBackend(const Zemyx::OpenCL::DeviceBackend::ICLDevBackendOptions* options);
__attribute__((weak)) Zemyx::OpenCL::DeviceBackend::ICLDevBackendServiceFactory*
GetDeviceBackendFactory();
__attribute__((weak)) void TerminateDeviceBackend();
}

namespace Zemyx::OpenCL::CPUDevice
{

cl_dev_err_code OpenCLBackendWrapper::Init(const DeviceBackend::ICLDevBackendOptions* options,
                                           uint32_t mode)
{
    m_deviceMode = mode;
    if (!&InitDeviceBackend)
        return CL_DEV_ERROR_FAIL;
    m_initCalled = true;
    return InitDeviceBackend(options);
}

void OpenCLBackendWrapper::Terminate()
{
    if (m_initCalled && &TerminateDeviceBackend)
        TerminateDeviceBackend();
    m_initCalled = false;
}

DeviceBackend::ICLDevBackendServiceFactory* OpenCLBackendWrapper::GetBackendFactory()
{
    return &GetDeviceBackendFactory ? GetDeviceBackendFactory() : nullptr;
}

} // namespace Zemyx::OpenCL::CPUDevice
