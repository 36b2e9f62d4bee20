#pragma once

// Stand-ins for back-end classes whose owners have not defined them yet. They
// carry names of their own, so nothing can collide with the real classes at
// link time; the run-time built-ins switch to the real ones when they exist.

#include "cl_dev_backend_api.h"
#include "cl_device_api.h"
#include "program/CPUBlockToKernelMapper.h"

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend
{

/// Stands in for the back end's service factory.
class ServiceFactoryStandIn : public ICLDevBackendServiceFactory
{
public:
    /// The back end's factory; null before back-end initialisation. The
    /// stand-in definition is weak and answers null.
    static ServiceFactoryStandIn* GetInstanceInternal();
};

} // namespace Zemyx::OpenCL::DeviceBackend
