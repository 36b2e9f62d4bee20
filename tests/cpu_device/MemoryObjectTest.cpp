/*
 * Checks the memory objects a CPU device builds over fake backing stores, and the offset
 * arithmetic used to address them. The fixture gives each of its tests a new device. A test
 * creates an object, reads its descriptor, maps or subdivides it, then releases it and looks at
 * the store's pendency count, which has to return to zero. A shared backend double counts live
 * image objects across the test, and teardown expects none left. The last test calls a static
 * function and needs no device.
 */
#include "CPUDevice.h"
#include "MemoryAllocator.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

class MemoryObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image count lives outside the fixture, so it is reset before the device exists;
        // otherwise a leak in an earlier test would fail this one's teardown.
        ResetBackendDouble();
        ASSERT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, &m_log, &m_device), CL_DEV_SUCCESS);
    }
    void TearDown() override
    {
        // The count is read only after the device is closed. A test that creates an image must
        // release it itself before it ends.
        m_device->clDevCloseDevice();
        EXPECT_EQ(BackendDoubleGetState()->imageObjects.load(), 0);
    }

    // The device receives the addresses of both fakes, so they have to outlive the close in
    // TearDown, as fixture members do.
    FakeCallbacks m_callbacks;
    FakeLog m_log;
    IOCLDeviceAgent* m_device = nullptr;
};

TEST_F(MemoryObjectTest, BufferDescriptorAndSubBuffer)
{
    FakeMemObject buffer(CL_MEM_OBJECT_BUFFER, 1, 4096);
    const size_t dims[1] = {4096};
    IOCLDevMemoryObject* object = nullptr;
    ASSERT_EQ(m_device->clDevCreateMemoryObject(nullptr, CL_MEM_READ_WRITE, nullptr, 1, dims, &buffer, &object),
              CL_DEV_SUCCESS);
    EXPECT_EQ(buffer.pendencies, 1);
    EXPECT_EQ(buffer.lastFlags, 2u);
    _cl_mem_obj_descriptor* descriptor = nullptr;
    ASSERT_EQ(object->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor), CL_DEV_SUCCESS);
    EXPECT_EQ(descriptor->dim_count, 1u);
    EXPECT_EQ(descriptor->dimensions.buffer_size, 4096u);
    EXPECT_EQ(descriptor->imageAuxData, nullptr);
    EXPECT_EQ(descriptor->memObjType, static_cast<cl_mem_object_type>(0x10F0));
    EXPECT_EQ(descriptor->pData, buffer.GetRawData());
    EXPECT_EQ(descriptor->uiElementSize, 1u);

    // A window of 512 bytes starting at byte 256 of the parent, ending at 768 and so well inside
    // its 4096.
    FakeMemObject subStore(buffer, 256, 512);
    const size_t origin[3] = {256, 0, 0}, size[3] = {512, 1, 1};
    IOCLDevMemoryObject* sub = nullptr;
    ASSERT_EQ(object->clDevMemObjCreateSubObject(CL_MEM_READ_ONLY, origin, size, &subStore, &sub),
              CL_DEV_SUCCESS);
    _cl_mem_obj_descriptor* subDescriptor = nullptr;
    sub->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &subDescriptor);
    // The sub-object shares the parent's memory: its data pointer is the parent's moved by the
    // origin, not a new allocation.
    EXPECT_EQ(static_cast<char*>(subDescriptor->pData), static_cast<char*>(descriptor->pData) + 256);
    EXPECT_EQ(subDescriptor->dimensions.buffer_size, 512u);
    EXPECT_EQ(subStore.pendencies, 1);
    EXPECT_EQ(buffer.pendencies, 1) << "one pendency per live object";

    FakeMemObject refusing(CL_MEM_OBJECT_BUFFER, 1, 16);
    refusing.refuseBackingStore = true;
    IOCLDevMemoryObject* failed = nullptr;
    // A refused store must leave the output pointer null and hold no pendency, since the caller
    // gets no object to release.
    EXPECT_EQ(object->clDevMemObjCreateSubObject(0, origin, size, &refusing, &failed), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(refusing.pendencies, 0);

    // Starts non-zero so that the 0 expected afterwards proves the call wrote the state.
    cl_dev_bs_update_state state = 7;
    EXPECT_EQ(object->clDevMemObjUpdateBackingStore(nullptr, &state), CL_DEV_SUCCESS);
    EXPECT_EQ(state, 0u);
    state = 7;
    EXPECT_EQ(object->clDevMemObjUpdateFromBackingStore(nullptr, &state), CL_DEV_SUCCESS);
    EXPECT_EQ(state, 0u);

    // Each release gives back the pendency on that object's own store, so the two counts are
    // checked separately.
    EXPECT_EQ(sub->clDevMemObjRelease(), CL_DEV_SUCCESS);
    EXPECT_EQ(subStore.pendencies, 0);
    EXPECT_EQ(object->clDevMemObjRelease(), CL_DEV_SUCCESS);
    EXPECT_EQ(buffer.pendencies, 0);
}

TEST_F(MemoryObjectTest, ImageDescriptorAndMappedRegion)
{
    FakeMemObject image(CL_MEM_OBJECT_IMAGE2D, 4, 640, 480, 1, /*rowPadding*/ 64);
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    const size_t dims[2] = {640, 480};
    IOCLDevMemoryObject* object = nullptr;
    ASSERT_EQ(m_device->clDevCreateMemoryObject(nullptr, 0, &format, 2, dims, &image, &object), CL_DEV_SUCCESS);
    _cl_mem_obj_descriptor* descriptor = nullptr;
    object->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor);
    EXPECT_EQ(descriptor->dim_count, 2u);
    EXPECT_EQ(descriptor->dimensions.dim[0], 640u);
    EXPECT_EQ(descriptor->dimensions.dim[1], 480u);
    EXPECT_EQ(descriptor->uiElementSize, 4u);
    // 640 pixels of 4 bytes plus 64 of padding make 2624, so a pitch computed from the width alone
    // (2560) would fail here.
    EXPECT_EQ(descriptor->pitch[0], 640u * 4 + 64);
    EXPECT_EQ(descriptor->format.image_channel_order, static_cast<cl_uint>(CL_RGBA));
    ASSERT_NE(descriptor->imageAuxData, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(descriptor->imageAuxData) % 128, 0u);
    EXPECT_EQ(BackendDoubleGetState()->imageObjects.load(), 1);

    cl_dev_cmd_param_map map{};
    // Column 3 is 3 * 4 = 12 bytes and row 2 is 2 * 2624 = 5248, so the mapped pointer lies 5260
    // bytes into the image.
    map.origin[0] = 3;
    map.origin[1] = 2;
    ASSERT_EQ(object->clDevMemObjCreateMappedRegion(&map), CL_DEV_SUCCESS);
    EXPECT_EQ(map.memObj, object);
    EXPECT_EQ(static_cast<char*>(map.ptr),
              static_cast<char*>(descriptor->pData) + 12 + 2 * descriptor->pitch[0]);
    EXPECT_EQ(map.pitch[0], descriptor->pitch[0]);
    EXPECT_EQ(map.pitch[1], descriptor->pitch[1]);
    EXPECT_EQ(object->clDevMemObjUnmapAndReleaseMappedRegion(&map), CL_DEV_SUCCESS);
    EXPECT_EQ(object->clDevMemObjRelease(), CL_DEV_SUCCESS);
    EXPECT_EQ(image.pendencies, 0);
}

TEST_F(MemoryObjectTest, FailedCreationsLeaveNothingBehind)
{
    FakeMemObject refusing(CL_MEM_OBJECT_BUFFER, 1, 16);
    refusing.refuseBackingStore = true;
    const size_t dims[1] = {16};
    IOCLDevMemoryObject* object = nullptr;
    EXPECT_EQ(m_device->clDevCreateMemoryObject(nullptr, 0, nullptr, 1, dims, &refusing, &object),
              CL_DEV_ERROR_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(refusing.pendencies, 0);
    // The store still refuses, yet the error differs from the one above: a dimension count of zero
    // is reported as an invalid value, not as a failed creation.
    EXPECT_EQ(m_device->clDevCreateMemoryObject(nullptr, 0, nullptr, 0, dims, &refusing, &object),
              CL_DEV_INVALID_VALUE);

    // An image description the image service throws on (a channel type it
    // has no callbacks for) fails the creation; nothing escapes the device.
    FakeMemObject image(CL_MEM_OBJECT_IMAGE2D, 4, 16, 16);
    const cl_image_format unknownType = {CL_RGBA, 0x7777};
    const size_t imageDims[2] = {16, 16};
    EXPECT_EQ(m_device->clDevCreateMemoryObject(nullptr, 0, &unknownType, 2, imageDims, &image, &object),
              CL_DEV_ERROR_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(image.pendencies, 0);
}

TEST_F(MemoryObjectTest, AllocationProperties)
{
    cl_dev_alloc_prop props{};
    ASSERT_EQ(m_device->clDevGetMemoryAllocProperties(CL_MEM_OBJECT_BUFFER, &props), CL_DEV_SUCCESS);
    EXPECT_EQ(props.memObjType, 0u);
    EXPECT_EQ(props.alignment, 128u);
    EXPECT_EQ(props.preferred_alignment, 128u);
    EXPECT_EQ(props.maxAllocSize, GetGlobalMemorySize());
    EXPECT_EQ(props.imagesSupported, 1u);
}

TEST(MemoryAllocatorOffsets, CalculateOffsetPointer)
{
    char base[1];
    const size_t pitch[2] = {100, 1000};
    const size_t origin[3] = {3, 2, 1};
    // With 4-byte elements, x = 3 gives 12, two rows of 100 bytes make it 212, and one slice of
    // 1000 makes it 1212. Coordinates beyond dims are ignored, and a null origin gives offset 0.
    struct Case
    {
        cl_uint dims;
        const size_t* origin;
        ptrdiff_t expected;
    } cases[] = {{1, origin, 12}, {2, origin, 212}, {3, origin, 1212}, {3, nullptr, 0}};
    // Two cases share dims 3, so tell them apart in a failure by the expected offset, 1212 or 0.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<char*>(MemoryAllocator::CalculateOffsetPointer(base, c.dims, c.origin, pitch, 4)) - base,
                  c.expected)
            << c.dims;
}

} // namespace
