#pragma once

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

/// What a device status report reaches: the framework command whose address
/// travels in the device command descriptor. The descriptor must carry the
/// address of this interface part of the command.
class ICommandStatusTarget
{
public:
    virtual void NotifyCmdStatusChanged(cl_uint status, cl_int result, cl_ulong timestamp) = 0;

protected:
    virtual ~ICommandStatusTarget() = default;
};

} // namespace Zemyx::OpenCL::Framework
