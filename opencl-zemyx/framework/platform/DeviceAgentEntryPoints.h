#pragma once

#include "cl_device_api.h"

namespace Zemyx::OpenCL::Framework
{

/// The C entry points of the device agent that the platform module calls. The
/// table defaults to the CPU device agent linked into this library; tests
/// replace it to reach failure paths the real agent never takes.
struct DeviceAgentEntryPoints
{
    cl_dev_err_code (*InitDeviceAgent)();
    cl_dev_err_code (*GetAvailableDeviceList)(size_t capacity, cl_uint* ids, size_t* count);
    cl_dev_err_code (*CreateDeviceInstance)(cl_uint devId, IOCLFrameworkCallbacks* callbacks,
                                            IOCLDevLogDescriptor* logDesc,
                                            IOCLDeviceAgent** device);
    cl_dev_err_code (*GetDeviceInfo)(cl_uint devId, cl_uint param, size_t valueSize, void* value,
                                     size_t* valueSizeRet);
    cl_ulong (*GetDeviceTimer)();
};

/// The table in use. Read without a lock: replace it only before the framework
/// starts.
const DeviceAgentEntryPoints& GetDeviceAgentEntryPoints();
void SetDeviceAgentEntryPoints(const DeviceAgentEntryPoints& entryPoints);
/// The CPU device agent's own table.
const DeviceAgentEntryPoints& CpuDeviceAgentEntryPoints();

} // namespace Zemyx::OpenCL::Framework
