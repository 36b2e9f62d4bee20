/*
 * Tests GenericMemObject from creation to destruction against a real CPU device and a configurable
 * fake one. Initialize checks flags, dimensions and device limits, allocates the backing store
 * from the context's heap and creates an object on the devices it admits; the tests compare its
 * error codes with the counters of the fake and the heap's usage. The rest covers transfers
 * between host memory and the store, the bounds checks that callers run before them, the info
 * queries and device locks. Heap usage and live device objects are read after an object's scope
 * has closed, since its destruction is what releases them.
 */
#include "TestSupport.h"

#include <CL/cl_ext_zemyx.h>

#include <cstdint>
#include <numeric>

using namespace MemoryTests;

namespace
{

// Supplies a context with just the CPU device. Tests that need a limit, a refusal or a second
// device build their own context instead.
class GenericMemObjectTest : public ::testing::Test
{
protected:
    TestContext cpu{{OpenCpuDevice()}};
};

// Returns the code of Initialize unchecked, so a test can expect a refusal. The size is in bytes,
// as no format is given.
cl_int InitBuffer(GenericMemObject& object, size_t size, cl_mem_flags flags = 0)
{
    return object.Initialize(flags, nullptr, 1, &size, nullptr, nullptr, 0, 0);
}

} // namespace

TEST_F(GenericMemObjectTest, ZeroFlagsMeanReadWrite)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 256, 0);
    EXPECT_EQ(CL_MEM_READ_WRITE, buffer->GetFlags());
    EXPECT_EQ(256u, buffer->GetSize());
    // The default storage starts on a 128-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->GetBackingStoreData(nullptr)) % 128);
}

TEST_F(GenericMemObjectTest, RejectsBadDimensions)
{
    const size_t dims[3] = {16, 16, 16};
    // Just outside the accepted range of one to three dimensions on either side. The array holds
    // three valid entries, so only the count can be the cause.
    for (cl_uint count : {0u, 4u})
    {
        SharedPtr<GenericMemObject> object(new GenericMemObject(cpu.context, CL_MEM_OBJECT_BUFFER));
        EXPECT_EQ(CL_INVALID_VALUE, object->Initialize(0, nullptr, count, dims, nullptr, nullptr,
                                                       0, 0));
    }
    SharedPtr<GenericMemObject> object(new GenericMemObject(cpu.context, CL_MEM_OBJECT_BUFFER));
    EXPECT_EQ(CL_INVALID_VALUE, object->Initialize(0, nullptr, 1, nullptr, nullptr, nullptr, 0, 0));

    // A wrapped total size is refused before any device is asked.
    const cl_image_format rgbaF = {CL_RGBA, CL_FLOAT};
    // The row alone wraps: SIZE_MAX / 8 is 2^61 - 1, and times 16 bytes for a pixel that passes
    // 2^64.
    const size_t wraps[3] = {SIZE_MAX / 8, 4, 0};
    SharedPtr<GenericMemObject> image(new GenericMemObject(cpu.context, CL_MEM_OBJECT_IMAGE2D));
    EXPECT_EQ(CL_INVALID_VALUE,
              image->Initialize(0, &rgbaF, 2, wraps, nullptr, nullptr, 0, 0));
}

TEST_F(GenericMemObjectTest, BufferAboveTheMaximumAllocationIsRefused)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    fake->agent.maxAllocSize = 1024;
    TestContext context({fake});
    SharedPtr<GenericMemObject> object(new GenericMemObject(context.context, CL_MEM_OBJECT_BUFFER));
    // One byte above the limit of 1024.
    EXPECT_EQ(CL_INVALID_BUFFER_SIZE, InitBuffer(*object, 1025));
    // The size is checked before the device is asked to create anything.
    EXPECT_EQ(0, fake->agent.createdObjects.load());
}

TEST_F(GenericMemObjectTest, ImageOnADeviceWithoutImagesIsRefused)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    // The format and dimensions are ordinary, so the missing image support is the only reason to
    // refuse.
    fake->agent.imageSupport = false;
    TestContext context({fake});
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    const size_t dims[2] = {8, 8};
    SharedPtr<GenericMemObject> image(new GenericMemObject(context.context, CL_MEM_OBJECT_IMAGE2D));
    EXPECT_EQ(CL_INVALID_OPERATION,
              image->Initialize(0, &format, 2, dims, nullptr, nullptr, 0, 0));
}

TEST_F(GenericMemObjectTest, NonZeroLeadingWordIsRefusedAtOnce)
{
    SharedPtr<FakeDevice> good(new FakeDevice);
    SharedPtr<FakeDevice> bad(new FakeDevice);
    bad->agent.leadingWord = 1;
    TestContext context({good, bad});
    SharedPtr<GenericMemObject> object(new GenericMemObject(context.context, CL_MEM_OBJECT_BUFFER));
    EXPECT_EQ(CL_INVALID_VALUE, InitBuffer(*object, 64));
    // The good device comes first in the list and still has no object: the bad one was found
    // before creation began, so there is nothing to undo.
    EXPECT_EQ(0, good->agent.createdObjects.load());
}

TEST_F(GenericMemObjectTest, DeviceListedTwiceIsAdmittedTwice)
{
    // The list is taken as given, without removing duplicates: the agent appears twice, and
    // looking it up by device still works.
    TestContext twice({OpenCpuDevice(), OpenCpuDevice()});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(twice.context, 64);
    EXPECT_EQ(2u, buffer->GetDeviceAgentListSize());
    EXPECT_EQ(buffer->GetDeviceAgentList()[0], buffer->GetDeviceAgentList()[1]);
    ASSERT_NE(nullptr, buffer->get_device(OpenCpuDevice().GetPtr()));
    IOCLDevMemoryObject* devObject = nullptr;
    EXPECT_EQ(CL_SUCCESS, buffer->GetDeviceDescriptor(OpenCpuDevice(), &devObject, nullptr));
    EXPECT_NE(nullptr, devObject);
}

TEST_F(GenericMemObjectTest, HeapLimitGivesOutOfHostMemory)
{
    TestContext limited({OpenCpuDevice()}, 4096);
    SharedPtr<GenericMemObject> object(new GenericMemObject(limited.context, CL_MEM_OBJECT_BUFFER));
    // 8192 bytes exceed the context's heap limit of 4096. The refusal leaves the heap usable, as
    // the 2048 bytes below show.
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, InitBuffer(*object, 8192));
    SharedPtr<GenericMemObject> fits(new GenericMemObject(limited.context, CL_MEM_OBJECT_BUFFER));
    EXPECT_EQ(CL_SUCCESS, InitBuffer(*fits, 2048));
}

TEST_F(GenericMemObjectTest, RefusedDeviceObjectLeaksNothing)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    // The device accepts the buffer's parameters but fails when its object is created, so by then
    // there may be storage to give back.
    fake->agent.refuseObjects = true;
    TestContext context({fake});
    {
        SharedPtr<GenericMemObject> object(
            new GenericMemObject(context.context, CL_MEM_OBJECT_BUFFER));
        EXPECT_EQ(CL_OUT_OF_RESOURCES, InitBuffer(*object, 4096));
    }
    // Read after the inner scope, when the failed object has been destroyed.
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(context.context->GetMemoryHeap()));
    // The live count is a static member shared by the fake objects, so one left behind by an
    // earlier test would show up here too.
    EXPECT_EQ(0, FakeDevMemoryObject::s_live.load());
}

TEST_F(GenericMemObjectTest, DeviceObjectIsReleasedWithTheObject)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    {
        SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 64);
        EXPECT_EQ(1, fake->agent.createdObjects.load());
        EXPECT_EQ(1, FakeDevMemoryObject::s_live.load());
        // The device already has its object from Initialize, so the call succeeds and creates no
        // second one.
        EXPECT_EQ(CL_SUCCESS, buffer->CreateDeviceResource(fake));
        EXPECT_EQ(1, fake->agent.createdObjects.load());
        // The CPU device is not part of this context, so no resource can be made for it.
        EXPECT_EQ(CL_INVALID_DEVICE, buffer->CreateDeviceResource(OpenCpuDevice()));
    }
    // Destroying the buffer released the device object as well as the storage.
    EXPECT_EQ(0, FakeDevMemoryObject::s_live.load());
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(context.context->GetMemoryHeap()));
}

TEST_F(GenericMemObjectTest, DeviceWithoutRawAllocatorIsSkipped)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    fake->agent.needsRawAllocator = true;
    TestContext context({fake});
    SharedPtr<GenericMemObject> object(new GenericMemObject(context.context, CL_MEM_OBJECT_BUFFER));
    // A device that needs a raw allocator is left out rather than treated as an error, so
    // Initialize succeeds with an empty agent list.
    EXPECT_EQ(CL_SUCCESS, InitBuffer(*object, 64));
    EXPECT_EQ(0u, object->GetDeviceAgentListSize());
    EXPECT_EQ(0, fake->agent.createdObjects.load());
}

TEST_F(GenericMemObjectTest, DmaSafeStorageIsMarked)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    fake->agent.dmaSafe = true;
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 4096);
    // DMA-safe storage is a page mapping of its own.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->GetBackingStoreData(nullptr)) % 4096);
}

TEST_F(GenericMemObjectTest, UsmBufferMustBeItsHostMemory)
{
    std::vector<char> host(16384);
    // The vector's address is not aligned on purpose. With the usm flag the buffer must work on
    // exactly this memory, whatever its alignment.
    SharedPtr<GenericMemObject> buffer = MakeBuffer(
        cpu.context, host.size(), CL_MEM_USE_HOST_PTR | CL_MEM_USM_ALLOCATION_ZEMYX, host.data());
    EXPECT_EQ(host.data(), buffer->GetBackingStoreData(nullptr));
}

TEST_F(GenericMemObjectTest, AliasedHostPointerWritesShowInReadData)
{
    std::vector<char> host(16384 + 256, 0);
    // Finds an address that is 64-aligned but not 128-aligned. If the vector starts 16 bytes past
    // a 128 boundary, this adds 112 + 64 and lands 64 past one. The shift is at most 128 + 64 =
    // 192, which the 256 spare bytes cover.
    char* aligned64 = host.data() + (128 - reinterpret_cast<uintptr_t>(host.data()) % 128) + 64;
    SharedPtr<GenericMemObject> buffer =
        MakeBuffer(cpu.context, 16384, CL_MEM_USE_HOST_PTR, aligned64);
    // Written after the buffer was created, so the read below sees it only if the buffer works on
    // the host memory itself.
    aligned64[100] = 42;
    char out = 0;
    const size_t origin[3] = {100, 0, 0}, region[3] = {1, 1, 1};
    buffer->ReadData(&out, origin, region, 0, 0);
    EXPECT_EQ(42, out);
    void* hostPtr = nullptr;
    EXPECT_EQ(CL_SUCCESS, buffer->GetInfo(CL_MEM_HOST_PTR, sizeof(hostPtr), &hostPtr, nullptr));
    EXPECT_EQ(aligned64, hostPtr);

    // COPY_HOST_PTR takes the data and forgets the pointer.
    SharedPtr<GenericMemObject> copied =
        MakeBuffer(cpu.context, 16384, CL_MEM_COPY_HOST_PTR, aligned64);
    // The copy was taken while this byte was 42, so changing the host memory now must not reach
    // it.
    aligned64[100] = 7;
    copied->ReadData(&out, origin, region, 0, 0);
    EXPECT_EQ(42, out);
    EXPECT_EQ(CL_SUCCESS, copied->GetInfo(CL_MEM_HOST_PTR, sizeof(hostPtr), &hostPtr, nullptr));
    EXPECT_EQ(nullptr, hostPtr);
}

TEST_F(GenericMemObjectTest, HostPointerAndDescriptorUpdates)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 64);
    int other = 0;
    // The same pointer is refused with CL_MEM_READ_ONLY and accepted with CL_MEM_READ_WRITE, so
    // the flags decide.
    EXPECT_EQ(CL_INVALID_OPERATION, buffer->UpdateHostPtr(CL_MEM_READ_ONLY, &other));
    EXPECT_EQ(CL_SUCCESS, buffer->UpdateHostPtr(CL_MEM_READ_WRITE, &other));
    IOCLDevMemoryObject* devObject = nullptr;
    // Refused even though the device belongs to the context: this object does not let its device
    // descriptor be replaced from outside.
    EXPECT_EQ(CL_INVALID_OPERATION, buffer->UpdateDeviceDescriptor(OpenCpuDevice(), &devObject));
}

TEST_F(GenericMemObjectTest, ReadWriteRoundTripsWithForeignPitches)
{
    const cl_image_format r8 = {CL_R, CL_UNSIGNED_INT8};
    // The host pitches differ from the store's own, so rows must be copied one by one. The 2-D
    // case moves 20 bytes a row between host rows of 29 and store rows of 32. In the 3-D case the
    // slice pitch of 80 is more than the 5 * 13 = 65 bytes its rows need. A pitch of 0 means
    // tightly packed.
    struct Case
    {
        cl_mem_object_type type;
        cl_uint dimCount;
        std::vector<size_t> dims;
        size_t origin[3];
        size_t region[3];
        size_t hostRowPitch, hostSlicePitch;
    } cases[] = {
        {CL_MEM_OBJECT_BUFFER, 1, {100, 0, 0}, {10, 0, 0}, {50, 1, 1}, 0, 0},
        {CL_MEM_OBJECT_IMAGE2D, 2, {32, 16, 0}, {3, 2, 0}, {20, 10, 1}, 29, 0},
        {CL_MEM_OBJECT_IMAGE3D, 3, {16, 8, 4}, {1, 2, 1}, {10, 5, 3}, 13, 80},
    };
    for (const Case& c : cases)
    {
        SharedPtr<GenericMemObject> object(new GenericMemObject(cpu.context, c.type));
        ASSERT_EQ(CL_SUCCESS,
                  object->Initialize(0, c.type == CL_MEM_OBJECT_BUFFER ? nullptr : &r8,
                                     c.dimCount, c.dims.data(), nullptr, nullptr, 0, 0));
        // The transfers get the same origin and region, so the check comes first.
        ASSERT_EQ(CL_SUCCESS, object->CheckBounds(c.origin, c.region));
        // The outermost pitch given sets the buffer size: 80 * 3 = 240 bytes for the 3-D case, 29
        // * 10 = 290 for the 2-D case, and the bare 50 bytes of the region for the buffer.
        const size_t hostBytes = c.hostSlicePitch ? c.hostSlicePitch * c.region[2]
                                 : c.hostRowPitch ? c.hostRowPitch * c.region[1]
                                                  : c.region[0];
        std::vector<unsigned char> in(hostBytes), out(hostBytes, 0xEE);
        // The values count up and wrap after 255, so a row placed at the wrong offset gives a
        // mismatch.
        std::iota(in.begin(), in.end(), 1);
        EXPECT_EQ(0, object->WriteData(in.data(), c.origin, c.region, c.hostRowPitch,
                                       c.hostSlicePitch));
        EXPECT_EQ(0, object->ReadData(out.data(), c.origin, c.region, c.hostRowPitch,
                                      c.hostSlicePitch));
        // Bytes of the host rows that the region covers travel; the gaps stay.
        for (size_t z = 0; z < c.region[2]; ++z)
            for (size_t y = 0; y < c.region[1]; ++y)
                for (size_t x = 0; x < c.region[0]; ++x)
                {
                    // The position in host memory: in the 2-D case x = 4, y = 3 is byte 3 * 29 + 4
                    // = 91.
                    const size_t at = z * c.hostSlicePitch + y * c.hostRowPitch + x;
                    ASSERT_EQ(in[at], out[at]) << x << "," << y << "," << z;
                }
        // The element at the origin landed at the store's own offset.
        const unsigned char* origin =
            static_cast<const unsigned char*>(object->GetBackingStoreData(c.origin));
        // A round trip alone could hide an offset that is wrong in the same way both times.
        // Reading the store directly rules that out: for the 2-D case the origin is byte 2 * 32 +
        // 3 = 67.
        EXPECT_EQ(in[0], origin[0]);
    }
}

TEST_F(GenericMemObjectTest, CheckBoundsTable)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 100);
    SharedPtr<GenericMemObject> image1d = MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE1D, 1, {16});
    SharedPtr<GenericMemObject> image2d = MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE2D, 2, {16, 8});
    SharedPtr<GenericMemObject> image3d =
        MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE3D, 3, {16, 8, 4});
    // Chosen so that adding a small region wraps to a small number: SIZE_MAX - 5 plus 10 is 4,
    // which looks well inside a 100-byte buffer.
    const size_t big = SIZE_MAX - 5;
    // Dimensions the object lacks must have origin 0 and region 1, so a 1-D image refuses y = 1
    // and a 2-D image refuses a depth of 0. A region may end exactly at the edge: 90 + 10 fits in
    // 100, 90 + 11 does not. In the 3-D case that wraps, the sum would be 4, exactly the depth, so
    // comparing sums would let it through.
    struct Case
    {
        GenericMemObject* object;
        size_t origin[3];
        size_t region[3];
        cl_int result;
    } cases[] = {
        {buffer.GetPtr(), {90, 0, 0}, {10, 1, 1}, CL_SUCCESS},
        {buffer.GetPtr(), {90, 0, 0}, {11, 1, 1}, CL_INVALID_VALUE},
        {buffer.GetPtr(), {big, 0, 0}, {10, 1, 1}, CL_INVALID_VALUE},
        {buffer.GetPtr(), {10, 0, 0}, {big, 1, 1}, CL_INVALID_VALUE},
        {buffer.GetPtr(), {SIZE_MAX, 0, 0}, {1, 1, 1}, CL_INVALID_VALUE},
        {buffer.GetPtr(), {0, 0, 0}, {100, 1, 1}, CL_SUCCESS},
        {image1d.GetPtr(), {0, 1, 0}, {1, 1, 1}, CL_INVALID_VALUE},
        {image1d.GetPtr(), {0, 0, 0}, {16, 1, 1}, CL_SUCCESS},
        {image2d.GetPtr(), {0, 0, 0}, {16, 8, 0}, CL_INVALID_VALUE},
        {image2d.GetPtr(), {0, 0, 0}, {16, 8, 1}, CL_SUCCESS},
        {image2d.GetPtr(), {1, big, 0}, {1, 8, 1}, CL_INVALID_VALUE},
        {image3d.GetPtr(), {0, 0, 3}, {16, 8, 2}, CL_INVALID_VALUE},
        {image3d.GetPtr(), {0, 0, big}, {16, 8, 10}, CL_INVALID_VALUE},
        {image3d.GetPtr(), {0, 0, 3}, {16, 8, 1}, CL_SUCCESS},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, cases[i].object->CheckBounds(cases[i].origin, cases[i].region))
            << "case " << i;
}

TEST_F(GenericMemObjectTest, CheckBoundsRectCoversTheWholeRectangle)
{
    SharedPtr<GenericMemObject> small = MakeBuffer(cpu.context, 64);
    SharedPtr<GenericMemObject> hundred = MakeBuffer(cpu.context, 100);
    const size_t big = SIZE_MAX - 5;
    // The buffer is treated as rows and slices with the given pitches, and the last byte of the
    // rectangle decides. Four rows of 16 end at 3 * 16 + 16 = 64 and just fit; starting one row
    // lower ends at 80. With a slice pitch of 32, slice 1 with two rows ends at 32 + 16 + 16 = 64,
    // and a further slice at 96. A slice pitch of SIZE_MAX would wrap to an end of 15, so the
    // check has to notice the overflow itself.
    struct Case
    {
        GenericMemObject* object;
        size_t origin[3];
        size_t region[3];
        size_t rowPitch, slicePitch;
        cl_int result;
    } cases[] = {
        {hundred.GetPtr(), {90, 0, 0}, {10, 1, 1}, 0, 0, CL_SUCCESS},
        {hundred.GetPtr(), {90, 0, 0}, {11, 1, 1}, 0, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 0}, {16, 4, 1}, 16, 0, CL_SUCCESS},
        {small.GetPtr(), {0, 0, 0}, {16, 1000, 1}, 16, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 1, 0}, {16, 4, 1}, 16, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 1}, {16, 2, 1}, 16, 32, CL_SUCCESS},
        {small.GetPtr(), {0, 0, 1}, {16, 2, 2}, 16, 32, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 0}, {16, 2, 2}, 16, 32, CL_SUCCESS},
        {small.GetPtr(), {big, 0, 0}, {16, 1, 1}, 16, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, big, 0}, {16, 1, 1}, 16, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 0}, {16, 2, 1}, SIZE_MAX / 2 + 1, 0, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 0}, {16, 1, 2}, 16, SIZE_MAX, CL_INVALID_VALUE},
        {small.GetPtr(), {0, 0, 0}, {big, 1, 1}, 0, 0, CL_INVALID_VALUE},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.result, c.object->CheckBoundsRect(c.origin, c.region, c.rowPitch, c.slicePitch))
            << "case " << i;
    }
}

TEST_F(GenericMemObjectTest, ImageInfoTable)
{
    SharedPtr<GenericMemObject> array2d =
        MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE2D_ARRAY, 3, {16, 8, 5});
    SharedPtr<GenericMemObject> image2d = MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE2D, 2, {16, 8});
    SharedPtr<GenericMemObject> array1d =
        MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE1D_ARRAY, 2, {16, 6});
    // The layer count of an array is reported as the array size and not as a spatial dimension.
    // The 2-D array therefore has depth 0 and array size 5, and the 1-D array has height 0
    // although its second dimension is 6. A plain 2-D image reports slice pitch 0, while the array
    // gives 16 * 4 * 8 = 512.
    struct Case
    {
        GenericMemObject* object;
        cl_image_info name;
        size_t size;
        uint64_t value;
    } cases[] = {
        {array2d.GetPtr(), CL_IMAGE_NUM_SAMPLES, 4, 0},
        {array2d.GetPtr(), CL_IMAGE_NUM_MIP_LEVELS, 4, 0},
        {array2d.GetPtr(), CL_IMAGE_DEPTH, 8, 0},
        {array2d.GetPtr(), CL_IMAGE_ARRAY_SIZE, 8, 5},
        {array2d.GetPtr(), CL_IMAGE_SLICE_PITCH, 8, 16 * 4 * 8},
        {array2d.GetPtr(), CL_IMAGE_ELEMENT_SIZE, 8, 4},
        {image2d.GetPtr(), CL_IMAGE_ROW_PITCH, 8, 64},
        {image2d.GetPtr(), CL_IMAGE_SLICE_PITCH, 8, 0},
        {image2d.GetPtr(), CL_IMAGE_HEIGHT, 8, 8},
        {image2d.GetPtr(), CL_IMAGE_BUFFER, 8, 0},
        {array1d.GetPtr(), CL_IMAGE_HEIGHT, 8, 0},
        {array1d.GetPtr(), CL_IMAGE_ARRAY_SIZE, 8, 6},
        {array1d.GetPtr(), CL_IMAGE_WIDTH, 8, 16},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Start from a recognizable value, so that a query which succeeds without writing its full
        // eight bytes is noticed.
        uint64_t value = 0xDEADBEEFDEADBEEF;
        if (c.size == 4)
            value = 0xDEADBEEF00000000;
        size_t size = 0;
        ASSERT_EQ(CL_SUCCESS, c.object->GetImageInfo(c.name, sizeof(value), &value, &size))
            << "case " << i;
        EXPECT_EQ(c.size, size) << "case " << i;
        // A four-byte answer fills just the low half on a little-endian machine, so the other half
        // is left out of the comparison.
        const uint64_t mask = c.size == 4 ? 0xFFFFFFFF : ~uint64_t(0);
        EXPECT_EQ(c.value, value & mask) << "case " << i;
    }

    cl_image_format format{};
    EXPECT_EQ(CL_SUCCESS, image2d->GetImageInfo(CL_IMAGE_FORMAT, sizeof(format), &format, nullptr));
    EXPECT_EQ(cl_channel_order(CL_RGBA), format.image_channel_order);
    size_t size = 0;
    // Without a buffer the query only reports how many bytes the answer needs.
    EXPECT_EQ(CL_SUCCESS, image2d->GetImageInfo(CL_IMAGE_WIDTH, 0, nullptr, &size));
    EXPECT_EQ(sizeof(size_t), size);
    uint32_t shortBuffer = 0;
    // Four bytes are too few for a size_t, and in the next check a null buffer with a non-zero
    // size is refused as well.
    EXPECT_EQ(CL_INVALID_VALUE, image2d->GetImageInfo(CL_IMAGE_WIDTH, 4, &shortBuffer, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, image2d->GetImageInfo(CL_IMAGE_WIDTH, 8, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, image2d->GetImageInfo(0x1234, 8, &size, nullptr));
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 64);
    // The query itself is valid, but a buffer is not an image.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, buffer->GetImageInfo(CL_IMAGE_WIDTH, 8, &size, nullptr));
}

TEST_F(GenericMemObjectTest, SingleGroupLockIsANoOp)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 64);
    for (auto usage : {MemoryObject::MEMOBJ_READ_ONLY, MemoryObject::MEMOBJ_READ_WRITE,
                       MemoryObject::MEMOBJ_WRITE_ENTIRE})
    {
        // Starts as read-only, so for the two other usages the comparison below shows that the
        // call really set it.
        MemoryObject::MemObjUsage granted = MemoryObject::MEMOBJ_READ_ONLY;
        SharedPtr<OclEvent> event;
        EXPECT_EQ(CL_SUCCESS, buffer->LockOnDevice(OpenCpuDevice(), usage, &granted, event));
        EXPECT_EQ(usage, granted);
        // With a single device there is no data to move, so there is no event to wait for.
        EXPECT_FALSE(event);
        EXPECT_EQ(CL_SUCCESS, buffer->UnLockOnDevice(OpenCpuDevice(), usage));
    }
    // A completion report changes nothing for a group whose data is current.
    buffer->BackingStoreUpdateFinished(nullptr, CL_DEV_SUCCESS);
    // Even a failure report with a null first argument must pass without effect here, since no
    // update was under way.
    buffer->BackingStoreUpdateFinished(nullptr, CL_DEV_ERROR_FAIL);
}
