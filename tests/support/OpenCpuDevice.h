#pragma once

// The process's CPU device as the framework sees it, for the tests that build
// framework objects over the real device agent.

#include "Device.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <gtest/gtest.h>

namespace FrameworkTests
{

/// The process's CPU device with its agent instance open; opened on the first
/// call and kept for the process.
inline Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::Framework::Device> OpenCpuDevice()
{
    using namespace Zemyx::OpenCL::Framework;
    static Zemyx::OpenCL::Utils::SharedPtr<Device> device = [] {
        cl_device_id handle = nullptr;
        PlatformModule& platform = *FrameworkProxy::Instance()->GetPlatformModule();
        EXPECT_EQ(CL_SUCCESS,
                  platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle, nullptr));
        Zemyx::OpenCL::Utils::SharedPtr<Device> root = platform.GetDevice(handle).DynamicCast<Device>();
        EXPECT_EQ(CL_SUCCESS, root->CreateInstance());
        return root;
    }();
    return device;
}

} // namespace FrameworkTests
