/*
 * Declares the device object that stands for a partition. Identity, compute units and the
 * partition list are its own, while the agent, the size limits, the memory capabilities and the
 * timer are forwarded to the root device. Forwarding needs no null checks as long as the
 * constructor is given a live parent with a root.
 */
#pragma once

#include "Device.h"

#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// A partition of another device. Limits not specific to the partition come
/// from the root device; it holds one instance reference on the root.
class SubDevice : public FissionableDevice
{
public:
    SubDevice(const SharedPtr<FissionableDevice>& parent, size_t computeUnits,
              cl_dev_subdevice_id subdeviceId, const cl_device_partition_property* properties);
    ~SubDevice() override;

    cl_int GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const override;
    const char* GetTypeName() const override { return "SubDevice"; }

    SharedPtr<Device> GetRootDevice() override { return m_pRootDevice; }
    // Wraps the same root object in a const pointer type, so const callers share ownership without
    // gaining write access.
    ConstSharedPtr<Device> GetRootDevice() const override
    {
        return ConstSharedPtr<Device>(m_pRootDevice.GetPtr());
    }
    bool IsRootLevelDevice() const override { return false; }
    cl_dev_subdevice_id GetSubdeviceId() override { return m_pSubdeviceId; }
    cl_dev_subdevice_id GetSubdeviceId() const override { return m_pSubdeviceId; }
    IOCLDeviceAgent* GetDeviceAgent() override { return m_pRootDevice->GetDeviceAgent(); }
    const IOCLDeviceAgent* GetDeviceAgent() const override
    {
        // The cast to const Device selects the const overload of GetDeviceAgent.
        return static_cast<const Device*>(m_pRootDevice.GetPtr())->GetDeviceAgent();
    }
    cl_ulong GetMaxLocalMemorySize() const override { return m_pRootDevice->GetMaxLocalMemorySize(); }
    size_t GetMaxWorkGroupSize() const override { return m_pRootDevice->GetMaxWorkGroupSize(); }
    cl_uint GetMaxWorkItemDimensions() const override
    {
        return m_pRootDevice->GetMaxWorkItemDimensions();
    }
    const size_t* GetMaxWorkItemSizes() const override { return m_pRootDevice->GetMaxWorkItemSizes(); }
    bool GetSVMCapabilities(cl_ulong* capabilities) const override
    {
        return m_pRootDevice->GetSVMCapabilities(capabilities);
    }
    cl_ulong GetUSMCapabilities(cl_uint name) const override
    {
        return m_pRootDevice->GetUSMCapabilities(name);
    }
    cl_ulong GetDeviceTimer() const override { return m_pRootDevice->GetDeviceTimer(); }

    /// The device this one was partitioned from.
    const SharedPtr<FissionableDevice>& GetParentDevice() const { return m_pParentDevice; }

private:
    // Owning references: neither the root nor the parent can be destroyed while this partition
    // exists.
    SharedPtr<Device> m_pRootDevice;
    SharedPtr<FissionableDevice> m_pParentDevice;
    cl_dev_subdevice_id m_pSubdeviceId;
    size_t m_numComputeUnits;
    // Stays 0 when no properties were given, and GetInfo then treats the partition as none of its
    // special types.
    cl_uint m_partitionType = 0;
    /// The partition list up to and including its first 0 entry.
    std::vector<cl_device_partition_property> m_pProperties;
};

} // namespace Zemyx::OpenCL::Framework
