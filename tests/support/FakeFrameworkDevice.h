#pragma once

// A root-level framework device whose device agent is a test double, for the
// tests that put a fake agent behind the framework. It answers no device
// query; a test that needs answers overrides GetInfo.

#include "Device.h"
#include "FissionableDevice.h"

#include <CL/cl.h>

template <class Agent>
class FakeFrameworkDevice : public Zemyx::OpenCL::Framework::FissionableDevice
{
public:
    explicit FakeFrameworkDevice(const ocl_entry_points& entryPoints)
        : FissionableDevice(entryPoints, nullptr)
    {
    }

    Agent agent;

    cl_int GetInfo(cl_int, size_t, void*, size_t*) const override { return CL_INVALID_VALUE; }
    const char* GetTypeName() const override { return "FakeDevice"; }
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::Framework::Device> GetRootDevice() override
    {
        return {};
    }
    Zemyx::OpenCL::Utils::ConstSharedPtr<Zemyx::OpenCL::Framework::Device>
    GetRootDevice() const override
    {
        return {};
    }
    bool IsRootLevelDevice() const override { return true; }
    cl_dev_subdevice_id GetSubdeviceId() override { return nullptr; }
    cl_dev_subdevice_id GetSubdeviceId() const override { return nullptr; }
    IOCLDeviceAgent* GetDeviceAgent() override { return &agent; }
    const IOCLDeviceAgent* GetDeviceAgent() const override { return &agent; }
    cl_ulong GetMaxLocalMemorySize() const override { return 0; }
    size_t GetMaxWorkGroupSize() const override { return 1; }
    cl_uint GetMaxWorkItemDimensions() const override { return 3; }
    const size_t* GetMaxWorkItemSizes() const override { return nullptr; }
    bool GetSVMCapabilities(cl_ulong*) const override { return false; }
    cl_ulong GetUSMCapabilities(cl_uint) const override { return 0; }
    cl_ulong GetDeviceTimer() const override { return 0; }
};
