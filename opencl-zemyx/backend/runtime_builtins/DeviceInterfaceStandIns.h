#pragma once

// Stand-ins for back-end classes whose owners have not defined them yet. They
// carry names of their own, so nothing can collide with the real classes at
// link time; the run-time built-ins switch to the real ones when they exist.

#include "cl_dev_backend_api.h"
#include "cl_device_api.h"

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend
{

/// Stands in for the program's block-to-kernel mapper: maps a block's invoke
/// address to the program's kernel for that block. Map throws for a key that
/// is not in the map.
class CPUBlockToKernelMapperStandIn
{
public:
    virtual ~CPUBlockToKernelMapperStandIn() = default;
    virtual const ICLDevBackendKernel_* Map(const void* key) const = 0;
};

/// Stands in for the back end's service factory.
class ServiceFactoryStandIn : public ICLDevBackendServiceFactory
{
public:
    /// The back end's factory; null before back-end initialisation. The
    /// stand-in definition is weak and answers null.
    static ServiceFactoryStandIn* GetInstanceInternal();
};

} // namespace Zemyx::OpenCL::DeviceBackend
