#pragma once

#include "cl_dev_backend_api.h"

#include <cstdint>

namespace Zemyx::OpenCL::CPUDevice
{

/// The device's handle on the back end's three C entry points. The entry
/// points are linked like any other function of the library; a process that
/// carries no back end fails initialisation instead of crashing.
class OpenCLBackendWrapper
{
public:
    /// Stores the mode and initialises the back end.
    cl_dev_err_code Init(const DeviceBackend::ICLDevBackendOptions* options, uint32_t mode);
    /// Ends the initialisation Init began (a failed one counts too); does
    /// nothing when Init was not called.
    void Terminate();
    DeviceBackend::ICLDevBackendServiceFactory* GetBackendFactory();

private:
    uint32_t m_deviceMode = 0;
    bool m_initCalled = false;
};

} // namespace Zemyx::OpenCL::CPUDevice
