#pragma once

#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "MemoryObject.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <gtest/gtest.h>

namespace ContextTests
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

inline ContextModule& Module() { return *FrameworkProxy::Instance()->GetContextModule(); }
inline PlatformModule& Platform() { return *FrameworkProxy::Instance()->GetPlatformModule(); }

/// The handle of the process's CPU device.
inline cl_device_id CpuDeviceId()
{
    cl_device_id device = nullptr;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
    return device;
}

inline SharedPtr<Device> CpuRootDevice()
{
    return Platform().GetDevice(CpuDeviceId()).DynamicCast<Device>();
}

/// A context over the CPU device that the test releases unless it took the
/// handle over.
struct ScopedContext
{
    explicit ScopedContext(const cl_context_properties* properties = nullptr,
                           ContextNotifyFn notify = nullptr, void* userData = nullptr)
    {
        cl_device_id device = CpuDeviceId();
        cl_int error = 1;
        handle = Module().CreateContext(properties, 1, &device, notify, userData, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        EXPECT_NE(nullptr, handle);
    }
    ~ScopedContext()
    {
        if (handle)
            Module().ReleaseContext(handle);
    }
    SharedPtr<Context> Get() { return Module().GetContext(handle); }

    cl_context handle = nullptr;
};

/// A buffer of a context, released at the end of the scope unless taken.
struct ScopedBuffer
{
    ScopedBuffer(cl_context context, size_t size, cl_mem_flags flags = 0, void* hostPtr = nullptr)
    {
        cl_int error = 1;
        handle = Module().CreateBuffer(context, flags, size, hostPtr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        EXPECT_NE(nullptr, handle);
    }
    ~ScopedBuffer()
    {
        if (handle)
            Module().ReleaseMemObject(handle);
    }

    cl_mem handle = nullptr;
};

} // namespace ContextTests
