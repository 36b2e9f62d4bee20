// The shared headers come first so that this file shows they compile alone.
#include "cl_dev_backend_api.h"
#include "cl_device_api.h"
#include <CL/cl_ext_zemyx.h>

#include <gtest/gtest.h>

namespace
{

TEST(SharedHeader, LayoutsOthersCompileAgainst)
{
    using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;
    EXPECT_EQ(sizeof(_cl_mem_obj_descriptor), 80u);
    // Adding one element's size gives the end of the first pitch entry, so this fixes the field's
    // start at byte 24.
    EXPECT_EQ(offsetof(_cl_mem_obj_descriptor, pitch) + sizeof(uint64_t), 32u);
    EXPECT_EQ(sizeof(UniformKernelArgs), 264u);
    EXPECT_EQ(offsetof(UniformKernelArgs, LocalSize_[1]), 10u * 8);
    // Slot 24 of eight bytes is byte 192, which is 112 bytes past the same element of LocalSize_
    // at byte 80.
    EXPECT_EQ(offsetof(UniformKernelArgs, InternalLocalSize_[1]), 24u * 8);
    EXPECT_EQ(sizeof(Zemyx::OpenCL::ClangFE::CLANG_DEV_INFO), 24u);
    EXPECT_EQ(sizeof(cl_name_version), 68u);
    EXPECT_EQ(sizeof(cl_dev_cmd_param_native), 40u);
    EXPECT_EQ(offsetof(_ndrange_t, globalWorkOffset), 8u);
    EXPECT_EQ(sizeof(_ndrange_t), 80u);
    EXPECT_TRUE(CL_DEV_FAILED(CL_DEV_ERROR_FAIL));
    // The unsigned cast keeps a code with its top bit set from being compared as a negative
    // number.
    EXPECT_EQ(static_cast<uint32_t>(CL_DEV_NOT_POSSIBLE_IN_STATE), 0x8000001Eu);
    EXPECT_EQ(CL_DEVICE_IP_VERSION_ZEMYX, 0x4250);
    EXPECT_EQ(CL_DEVICE_COMMAND_BUFFER_REQUIRED_QUEUE_PROPERTIES_KHR, 0x12AA);
}

} // namespace
