#pragma once

#include "OCLObject.h"
#include "SharedPtr.h"
#include "cl_device_api.h"
#include "ocl_entry_points.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

using Utils::ConstSharedPtr;
using Utils::SharedPtr;

class Device;
class OclCommandQueue;

/// The runtime object behind a cl_device_id: a root device or a sub-device.
/// Framework references (SharedPtr) keep it alive; the API reference count is
/// separate and only sub-devices honour it.
class FissionableDevice : public OCLObject<_cl_device_id_int, _cl_platform_id_int>
{
public:
    /// `parentHandle` is the platform's handle for a root device and the
    /// parent device's handle for a sub-device; only its address is kept.
    FissionableDevice(const ocl_entry_points& entryPoints, void* parentHandle);
    ~FissionableDevice() override = default;

    /// Asks the agent to partition this device: see the partition property
    /// list forms of clCreateSubDevices. `handles` may be null (count only).
    virtual cl_int FissionDevice(const cl_device_partition_property* properties,
                                 cl_uint numEntries, cl_dev_subdevice_id* handles, cl_uint* count,
                                 size_t* computeUnits);
    virtual SharedPtr<Device> GetRootDevice() = 0;
    virtual ConstSharedPtr<Device> GetRootDevice() const = 0;
    virtual bool IsRootLevelDevice() const = 0;
    virtual cl_dev_subdevice_id GetSubdeviceId() = 0;
    virtual IOCLDeviceAgent* GetDeviceAgent() = 0;
    virtual const IOCLDeviceAgent* GetDeviceAgent() const = 0;
    virtual cl_ulong GetMaxLocalMemorySize() const = 0;
    virtual size_t GetMaxWorkGroupSize() const = 0;
    virtual cl_uint GetMaxWorkItemDimensions() const = 0;
    virtual const size_t* GetMaxWorkItemSizes() const = 0;
    virtual bool GetSVMCapabilities(cl_ulong* capabilities) const = 0;
    virtual cl_ulong GetUSMCapabilities(cl_uint name) const = 0;
    virtual cl_ulong GetDeviceTimer() const = 0;
    virtual cl_dev_subdevice_id GetSubdeviceId() const = 0;

    /// Stores the queue, then makes `list` the agent's default command list.
    cl_int SetDefaultDeviceQueue(OclCommandQueue* queue, cl_dev_cmd_list list);
    /// Unsets the default only when it is `queue`.
    cl_int UnsetDefaultQueueIfEqual(OclCommandQueue* queue);
    OclCommandQueue* GetDefaultDeviceQueue();
    /// Whether the agent lists the format for these flags and image type.
    bool IsImageFormatSupported(const cl_image_format& format, cl_mem_flags flags,
                                cl_mem_object_type imageType) const;

    cl_device_id GetHandle() const { return reinterpret_cast<cl_device_id>(GetHandleRecord()); }
    uint16_t GetFissionId() const { return m_uiFissionId; }

protected:
    /// Passes a device query to the agent under the given agent device id; an
    /// unanswered query or a short buffer gives -30.
    static cl_int AgentInfoAnswer(cl_uint agentDeviceId, cl_uint name, size_t size, void* value,
                                  size_t* sizeRet);

    uint16_t m_uiFissionId;
    std::mutex m_defaultQueueMutex;
    std::atomic<OclCommandQueue*> m_pDefaultDeviceQueue{nullptr};

private:
    /// The agent's format lists per (flags, image type): asked on every image
    /// enqueue, so asked of the agent once.
    mutable std::mutex m_imageFormatsMutex;
    mutable std::map<std::pair<cl_mem_flags, cl_mem_object_type>, std::vector<cl_image_format>>
        m_imageFormats;
};

} // namespace Zemyx::OpenCL::Framework
