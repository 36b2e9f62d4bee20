/*
 * Drives a memory object through its queries, its child and map flag checks, its destructor
 * callbacks and above all the life of host mappings. A mapping starts in CreateMappedRegion, which
 * yields a record and a host pointer; it ends either by claiming the record through
 * GetMappedRegionInfo and then releasing it, or by releasing the record directly. The tests watch
 * the map count, the context module's registry of mapped objects and the counters of a fake device
 * to see that the three stay in step. The later tests repeat map and unmap from several threads
 * and check the state once all have joined.
 */
#include "TestSupport.h"

#include <CL/cl_ext_zemyx.h>

#include <array>
#include <memory>
#include <thread>

using namespace MemoryTests;

namespace
{

// Gives each test its own context on the CPU device. Tests that count device calls, make them fail
// or need two devices build a separate context around FakeDevice instead.
class MemoryObjectTest : public ::testing::Test
{
protected:
    TestContext cpu{{OpenCpuDevice()}};
};

// Gathers what one map call returns, so a test can compare two mappings field by field or hand the
// record and pointer to a later release.
struct MapResult
{
    cl_int result;
    cl_dev_cmd_param_map* record;
    void* ptr;
    size_t rowPitch;
    size_t slicePitch;
};

MapResult Map(MemoryObject& object, const SharedPtr<FissionableDevice>& device, cl_map_flags flags,
              std::array<size_t, 3> origin, std::array<size_t, 3> region)
{
    // Zeroed first, so a field the call leaves unwritten reads as null or zero instead of an
    // indeterminate value.
    MapResult r{};
    // The device that really holds the mapping is dropped here. A test that cares about it has to
    // call CreateMappedRegion itself.
    ConstSharedPtr<FissionableDevice> mappedDevice;
    r.result = object.CreateMappedRegion(device, flags, origin.data(), region.data(), &r.rowPitch,
                                         &r.slicePitch, &r.record, &r.ptr, &mappedDevice);
    return r;
}

/// Unmaps the way the unmap command does: claim at initialisation, release at
/// completion.
cl_int Unmap(MemoryObject& object, void* ptr)
{
    cl_dev_cmd_param_map* record = nullptr;
    ConstSharedPtr<FissionableDevice> device;
    // The final true claims one reference on the mapping found at this address, so a second unmap
    // cannot take the same one. The overwrite output is not wanted, hence the null.
    const cl_int found = object.GetMappedRegionInfo(device, ptr, &record, &device, nullptr, true);
    if (found != CL_SUCCESS)
        return found;
    // The final true says that the reference was already claimed by the lookup above. Callers that
    // release a record without that lookup pass false.
    return object.ReleaseMappedRegion(record, ptr, true);
}

cl_uint MapCount(const MemoryObject& object)
{
    // Starts at a value no test expects, so a query that succeeds without writing the count cannot
    // pass for zero mappings.
    cl_uint count = 0xFFFF;
    EXPECT_EQ(CL_SUCCESS, object.GetInfo(CL_MEM_MAP_COUNT, sizeof(count), &count, nullptr));
    return count;
}

} // namespace

TEST_F(MemoryObjectTest, InfoTable)
{
    std::vector<char> host(256, 3);
    SharedPtr<GenericMemObject> buffer =
        MakeBuffer(cpu.context, 256, CL_MEM_USE_HOST_PTR | CL_MEM_READ_WRITE, host.data());
    // Each row gives a query, the byte size it must report and its value widened to 64 bits. The
    // property list starts out with size 0, meaning that nothing is written for it.
    struct Case
    {
        cl_mem_info name;
        size_t size;
        uint64_t value;
    } cases[] = {
        {CL_MEM_TYPE, 4, CL_MEM_OBJECT_BUFFER},
        {CL_MEM_FLAGS, 8, CL_MEM_USE_HOST_PTR | CL_MEM_READ_WRITE},
        {CL_MEM_SIZE, 8, 256},
        {CL_MEM_HOST_PTR, 8, reinterpret_cast<uint64_t>(host.data())},
        {CL_MEM_MAP_COUNT, 4, 0},
        {CL_MEM_REFERENCE_COUNT, 4, 1},
        {CL_MEM_CONTEXT, 8, reinterpret_cast<uint64_t>(cpu.context->GetHandle())},
        {CL_MEM_ASSOCIATED_MEMOBJECT, 8, 0},
        {CL_MEM_OFFSET, 8, 0},
        {CL_MEM_USES_SVM_POINTER, 4, 0},
        {CL_MEM_PROPERTIES, 0, 0},
        {CL_MEM_ALLOC_BASE_PTR_ZEMYX, 8,
         reinterpret_cast<uint64_t>(buffer->GetBackingStoreData(nullptr))},
    };
    for (const Case& c : cases)
    {
        // Zeroed on every pass because a 4-byte answer fills just the low half on a little-endian
        // host, and the comparison reads all eight bytes. The 99 in size likewise shows that a
        // reported size of 0 was really written.
        uint64_t value = 0;
        size_t size = 99;
        ASSERT_EQ(CL_SUCCESS, buffer->GetInfo(c.name, sizeof(value), &value, &size))
            << std::hex << c.name;
        EXPECT_EQ(c.size, size) << std::hex << c.name;
        EXPECT_EQ(c.value, value) << std::hex << c.name;
        // A one-byte buffer must be refused for the 4-byte and 8-byte answers. The property list
        // is skipped, since no buffer is too small for an empty answer.
        if (c.size > 1)
        {
            char tiny = 0;
            EXPECT_EQ(CL_INVALID_VALUE, buffer->GetInfo(c.name, 1, &tiny, nullptr));
        }
    }
    uint64_t value = 0;
    EXPECT_EQ(CL_INVALID_VALUE, buffer->GetInfo(0x1234, sizeof(value), &value, nullptr));

    // A list holding nothing but its terminator is not the same as no list: the reported size goes
    // from 0 to the size of one element.
    std::vector<cl_mem_properties> properties = {0};
    buffer->SetProperties(properties);
    size_t size = 0;
    // A null value pointer with size 0 asks for the needed size alone and must succeed.
    EXPECT_EQ(CL_SUCCESS, buffer->GetInfo(CL_MEM_PROPERTIES, 0, nullptr, &size));
    EXPECT_EQ(sizeof(cl_mem_properties), size);
}

namespace
{
// Global because the callbacks are plain functions, and two of them ignore their user pointer. It
// outlives a single test run, so the test using it has to clear it first.
std::vector<std::pair<char, cl_mem>> g_calls;
void CallbackA(cl_mem mem, void*) { g_calls.emplace_back('A', mem); }
void CallbackB(cl_mem mem, void*) { g_calls.emplace_back('B', mem); }
// Takes its letter from the user pointer, which proves that the pointer given at registration is
// the one passed back.
void CallbackC(cl_mem mem, void* user) { g_calls.emplace_back(*static_cast<char*>(user), mem); }
} // namespace

TEST_F(MemoryObjectTest, DestructorCallbacksRunInReverseOnce)
{
    g_calls.clear();
    // Declared outside the inner scope because CallbackC reads it while the buffer is being
    // destroyed.
    char c = 'C';
    // Kept for comparison after the buffer is gone. Just the handle's value is used then; it is
    // not dereferenced.
    cl_mem handle = nullptr;
    {
        // The inner scope ends the last shared pointer to the buffer, so the callbacks run at its
        // closing brace.
        SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 16);
        handle = buffer->GetHandle();
        EXPECT_EQ(buffer.GetPtr(), MemoryObject::FromHandle(handle));
        EXPECT_EQ(CL_SUCCESS, buffer->registerDtorNotifierCallback(CallbackA, nullptr));
        EXPECT_EQ(CL_SUCCESS, buffer->registerDtorNotifierCallback(CallbackB, nullptr));
        EXPECT_EQ(CL_SUCCESS, buffer->registerDtorNotifierCallback(CallbackC, &c));
        // A null callback is refused and adds no entry, which is why three calls are expected
        // later and not four.
        EXPECT_EQ(CL_INVALID_VALUE, buffer->registerDtorNotifierCallback(nullptr, nullptr));
        EXPECT_TRUE(g_calls.empty());
    }
    const std::vector<std::pair<char, cl_mem>> expected = {{'C', handle}, {'B', handle},
                                                           {'A', handle}};
    // Comparing the whole list checks order, handle and number of calls at once: a callback run
    // twice would make it longer.
    EXPECT_EQ(expected, g_calls);
}

TEST_F(MemoryObjectTest, ApiReferenceCount)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 16);
    // Retain reports 0 for success, while Release reports the count that remains. Starting from
    // one reference, the count goes to 2, then 1, then 0, and one release too many gives -1. The
    // shared pointer is a separate hold, so the object can still be called after the count reaches
    // 0.
    EXPECT_EQ(0, buffer->Retain());
    EXPECT_EQ(1, buffer->Release());
    EXPECT_EQ(0, buffer->Release());
    EXPECT_EQ(-1, buffer->Release());
}

TEST_F(MemoryObjectTest, ValidateChildFlagsTable)
{
    // A child may keep or narrow its parent's access but not widen it: read-only under read-write
    // passes, read-write under read-only fails. The same holds for host access. The three host
    // pointer flags are refused on a child even when the parent carries the same flag.
    struct Case
    {
        cl_mem_flags parent;
        cl_mem_flags child;
        cl_int result;
    } cases[] = {
        {CL_MEM_READ_ONLY, CL_MEM_READ_WRITE, CL_INVALID_VALUE},
        {CL_MEM_READ_ONLY, CL_MEM_WRITE_ONLY, CL_INVALID_VALUE},
        {CL_MEM_READ_ONLY, CL_MEM_READ_ONLY, CL_SUCCESS},
        {CL_MEM_WRITE_ONLY, CL_MEM_READ_ONLY, CL_INVALID_VALUE},
        {CL_MEM_WRITE_ONLY, CL_MEM_WRITE_ONLY, CL_SUCCESS},
        {CL_MEM_HOST_NO_ACCESS, CL_MEM_HOST_READ_ONLY, CL_INVALID_VALUE},
        {CL_MEM_HOST_WRITE_ONLY, CL_MEM_HOST_READ_ONLY, CL_INVALID_VALUE},
        {CL_MEM_HOST_READ_ONLY, CL_MEM_HOST_WRITE_ONLY, CL_INVALID_VALUE},
        {CL_MEM_HOST_READ_ONLY, CL_MEM_HOST_READ_ONLY, CL_SUCCESS},
        {CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, CL_MEM_USE_HOST_PTR, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, CL_MEM_COPY_HOST_PTR, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, CL_MEM_ALLOC_HOST_PTR, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, CL_MEM_READ_ONLY, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        std::vector<char> host(64);
        // OpenCL wants a host pointer exactly when the use or copy flag is set, so the other
        // parents must be created with null.
        const bool needsHost = c.parent & (CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR);
        SharedPtr<GenericMemObject> parent =
            MakeBuffer(cpu.context, 64, c.parent, needsHost ? host.data() : nullptr);
        EXPECT_EQ(c.result, parent->ValidateChildFlags(c.child))
            << std::hex << c.parent << " " << c.child;
    }
}

TEST_F(MemoryObjectTest, ValidateMapFlagsTable)
{
    // Two errors are kept apart: CL_INVALID_OPERATION for a well-formed map that the buffer's host
    // access forbids, and CL_INVALID_VALUE for flags that are wrong in themselves.
    // Write-invalidate counts as a write, so a host-read-only buffer refuses it, and it may not be
    // combined with read or write.
    struct Case
    {
        cl_mem_flags flags;
        cl_map_flags map;
        cl_int result;
    } cases[] = {
        {CL_MEM_HOST_WRITE_ONLY, CL_MAP_READ, CL_INVALID_OPERATION},
        {CL_MEM_HOST_NO_ACCESS, CL_MAP_READ, CL_INVALID_OPERATION},
        {CL_MEM_HOST_READ_ONLY, CL_MAP_READ, CL_SUCCESS},
        {CL_MEM_HOST_READ_ONLY, CL_MAP_WRITE, CL_INVALID_OPERATION},
        {CL_MEM_HOST_READ_ONLY, CL_MAP_WRITE_INVALIDATE_REGION, CL_INVALID_OPERATION},
        {CL_MEM_HOST_NO_ACCESS, CL_MAP_WRITE, CL_INVALID_OPERATION},
        {CL_MEM_HOST_WRITE_ONLY, CL_MAP_WRITE, CL_SUCCESS},
        {CL_MEM_READ_WRITE, CL_MAP_READ | CL_MAP_WRITE, CL_SUCCESS},
        {CL_MEM_READ_WRITE, CL_MAP_WRITE_INVALIDATE_REGION, CL_SUCCESS},
        // Malformed flags are refused before the host access is looked at.
        {CL_MEM_READ_WRITE, CL_MAP_READ | 0x40, CL_INVALID_VALUE},
        {CL_MEM_HOST_NO_ACCESS, CL_MAP_READ | 0x40, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, CL_MAP_WRITE_INVALIDATE_REGION | CL_MAP_READ, CL_INVALID_VALUE},
        {CL_MEM_READ_WRITE, CL_MAP_WRITE_INVALIDATE_REGION | CL_MAP_WRITE, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 64, c.flags);
        EXPECT_EQ(c.result, buffer->ValidateMapFlags(c.map)) << std::hex << c.flags << " " << c.map;
    }
}

TEST_F(MemoryObjectTest, IdenticalMapsShareOneRecord)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 256);
    // Fetched after MakeBuffer because the fake device's object for this buffer exists from then
    // on. Its counters show how many calls reached the device.
    FakeDevMemoryObject& devObject = *fake->agent.lastObject;

    // Both calls agree in device, flags, origin and size, which is what lets the second reuse the
    // first one's record.
    MapResult first = Map(*buffer, fake, CL_MAP_READ, {16, 0, 0}, {32, 1, 1});
    MapResult second = Map(*buffer, fake, CL_MAP_READ, {16, 0, 0}, {32, 1, 1});
    ASSERT_EQ(CL_SUCCESS, first.result);
    ASSERT_EQ(CL_SUCCESS, second.result);
    EXPECT_EQ(first.ptr, second.ptr);
    EXPECT_EQ(first.record, second.record);
    // The host address is the backing store plus the byte origin, here 16.
    EXPECT_EQ(static_cast<char*>(buffer->GetBackingStoreData(nullptr)) + 16, first.ptr);
    // The count follows map calls, not records: two maps give 2 although the device was asked to
    // map once.
    EXPECT_EQ(2u, MapCount(*buffer));
    EXPECT_EQ(1, devObject.createdMaps.load());
    EXPECT_TRUE(context.module.IsMappedMemoryObjectRegistered(buffer.GetPtr()));

    // The first unmap merely drops one of the two references. The device release must wait for the
    // last, since the other user still holds the same address.
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, first.ptr));
    EXPECT_EQ(0, devObject.releasedMaps.load());
    EXPECT_EQ(1u, MapCount(*buffer));
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, first.ptr));
    EXPECT_EQ(1, devObject.releasedMaps.load());
    EXPECT_EQ(0u, MapCount(*buffer));
    // Two maps allow two unmaps; a third finds no mapping at this address.
    EXPECT_EQ(CL_INVALID_VALUE, Unmap(*buffer, first.ptr));
}

TEST_F(MemoryObjectTest, DifferentFlagsMakeASecondRecord)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 256);
    // Same range, different flags: the addresses are equal but the records are not, and the device
    // maps twice. An address alone therefore does not identify a mapping.
    MapResult read = Map(*buffer, fake, CL_MAP_READ, {0, 0, 0}, {64, 1, 1});
    MapResult write = Map(*buffer, fake, CL_MAP_WRITE, {0, 0, 0}, {64, 1, 1});
    EXPECT_EQ(read.ptr, write.ptr);
    EXPECT_NE(read.record, write.record);
    EXPECT_EQ(2, fake->agent.lastObject->createdMaps.load());

    // The release names its record even when two share the host address.
    EXPECT_EQ(CL_SUCCESS, buffer->ReleaseMappedRegion(write.record, write.ptr, false));
    // Releasing the same record again must fail and must not fall back to the read mapping at that
    // address, so the count stays 1.
    EXPECT_EQ(CL_INVALID_VALUE, buffer->ReleaseMappedRegion(write.record, write.ptr, false));
    EXPECT_EQ(1u, MapCount(*buffer));
    EXPECT_EQ(CL_SUCCESS, buffer->ReleaseMappedRegion(read.record, read.ptr, false));
    EXPECT_EQ(0u, MapCount(*buffer));
}

TEST_F(MemoryObjectTest, WholeImageWriteInvalidateSetsTheOverwriteFlag)
{
    SharedPtr<GenericMemObject> image = MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE2D, 2, {16, 8});
    // The overwrite flag needs both the invalidate flag and a region covering the full 16 by 8
    // image. The other rows each break one condition: one row short, a start at column 1, and a
    // plain write.
    struct Case
    {
        std::array<size_t, 3> origin, region;
        cl_map_flags flags;
        bool overwrite;
    } cases[] = {
        {{0, 0, 0}, {16, 8, 1}, CL_MAP_WRITE_INVALIDATE_REGION, true},
        {{0, 0, 0}, {16, 7, 1}, CL_MAP_WRITE_INVALIDATE_REGION, false},
        {{1, 0, 0}, {15, 8, 1}, CL_MAP_WRITE_INVALIDATE_REGION, false},
        {{0, 0, 0}, {16, 8, 1}, CL_MAP_WRITE, false},
    };
    for (const Case& c : cases)
    {
        MapResult map = Map(*image, OpenCpuDevice(), c.flags, c.origin, c.region);
        ASSERT_EQ(CL_SUCCESS, map.result);
        cl_dev_cmd_param_map* record = nullptr;
        ConstSharedPtr<FissionableDevice> device;
        // Starts as the opposite of the expected answer, so a lookup that leaves it untouched
        // fails the test.
        bool overwrite = !c.overwrite;
        // The final false looks the mapping up without claiming it, which is why the release below
        // passes false too.
        EXPECT_EQ(CL_SUCCESS,
                  image->GetMappedRegionInfo(device, map.ptr, &record, &device, &overwrite, false));
        EXPECT_EQ(c.overwrite, overwrite);
        EXPECT_EQ(map.record, record);
        // 64 bytes for 16 pixels, so four bytes a pixel with no padding.
        EXPECT_EQ(64u, map.rowPitch);
        EXPECT_EQ(CL_SUCCESS, image->ReleaseMappedRegion(map.record, map.ptr, false));
    }
}

TEST_F(MemoryObjectTest, OneDimensionalImageArraySlicePitchIsItsRowPitch)
{
    SharedPtr<GenericMemObject> array =
        MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE1D_ARRAY, 2, {16, 4});
    // In a 1D image array the second coordinate picks the layer. Layers lie one row apart, so
    // starting at layer 1 moves the address by one pitch, 64 bytes, and the slice pitch equals the
    // row pitch.
    MapResult map = Map(*array, OpenCpuDevice(), CL_MAP_READ, {0, 1, 0}, {16, 2, 1});
    ASSERT_EQ(CL_SUCCESS, map.result);
    EXPECT_EQ(64u, map.rowPitch);
    EXPECT_EQ(map.rowPitch, map.slicePitch);
    EXPECT_EQ(static_cast<char*>(array->GetBackingStoreData(nullptr)) + 64, map.ptr);
    EXPECT_EQ(CL_SUCCESS, Unmap(*array, map.ptr));
}

TEST_F(MemoryObjectTest, InvalidationCanBeUndone)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 64);
    MapResult map = Map(*buffer, OpenCpuDevice(), CL_MAP_READ, {0, 0, 0}, {64, 1, 1});
    cl_dev_cmd_param_map* record = nullptr;
    ConstSharedPtr<FissionableDevice> device;
    ASSERT_EQ(CL_SUCCESS, buffer->GetMappedRegionInfo(device, map.ptr, &record, &device, nullptr,
                                                      true));
    // The only reference is claimed: a second unmap finds nothing.
    EXPECT_EQ(CL_INVALID_VALUE,
              buffer->GetMappedRegionInfo(device, map.ptr, &record, &device, nullptr, true));
    // A claimed mapping still counts until it is released, as between the start and the completion
    // of an unmap command.
    EXPECT_EQ(1u, MapCount(*buffer));
    // Undoing returns the claim, so the mapping can be unmapped again, as happens further down. A
    // second undo fails because no claim is left to return.
    EXPECT_EQ(CL_SUCCESS, buffer->UndoMappedRegionInvalidation(record));
    EXPECT_EQ(CL_INVALID_VALUE, buffer->UndoMappedRegionInvalidation(record));
    // A record this buffer did not hand out must be rejected, not changed.
    cl_dev_cmd_param_map unknown{};
    EXPECT_EQ(CL_INVALID_VALUE, buffer->UndoMappedRegionInvalidation(&unknown));
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, map.ptr));
    // The address of a local variable stands for a pointer that was never mapped.
    int never = 0;
    EXPECT_EQ(CL_INVALID_VALUE, Unmap(*buffer, &never));
    EXPECT_EQ(0u, MapCount(*buffer));
}

TEST_F(MemoryObjectTest, NextMapMayUseAnotherDeviceOnceAllAreUnmapped)
{
    SharedPtr<FakeDevice> first(new FakeDevice);
    SharedPtr<FakeDevice> second(new FakeDevice);
    TestContext context({first, second});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 64);
    ConstSharedPtr<FissionableDevice> mappedDevice;
    MapResult a = Map(*buffer, first, CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
    cl_dev_cmd_param_map* record = nullptr;
    void* ptr = nullptr;
    // While a mapping lives, a map asked on another device stays on the first.
    size_t origin[3] = {8, 0, 0}, region[3] = {8, 1, 1};
    ASSERT_EQ(CL_SUCCESS, buffer->CreateMappedRegion(second, CL_MAP_READ, origin, region, nullptr,
                                                     nullptr, &record, &ptr, &mappedDevice));
    EXPECT_EQ(static_cast<const FissionableDevice*>(first.GetPtr()), mappedDevice.GetPtr());
    // Both mappings have to go before the buffer may choose a device again; after that, the same
    // request lands on the second one.
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, a.ptr));
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, ptr));
    ASSERT_EQ(CL_SUCCESS, buffer->CreateMappedRegion(second, CL_MAP_READ, origin, region, nullptr,
                                                     nullptr, &record, &ptr, &mappedDevice));
    EXPECT_EQ(static_cast<const FissionableDevice*>(second.GetPtr()), mappedDevice.GetPtr());
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, ptr));
}

TEST_F(MemoryObjectTest, FailedDeviceMapChangesNothing)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 64);
    // Set after the buffer is made, because the device object that carries the switch is created
    // with it.
    fake->agent.lastObject->failMaps = true;
    MapResult map = Map(*buffer, fake, CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
    EXPECT_EQ(CL_OUT_OF_RESOURCES, map.result);
    // The failed map must leave no trace: no count, and no registration that would keep the buffer
    // held with nothing mapped.
    EXPECT_EQ(0u, MapCount(*buffer));
    EXPECT_FALSE(context.module.IsMappedMemoryObjectRegistered(buffer.GetPtr()));
    // The CPU device is not part of this context, so the map is refused with a device error and
    // not a resource error.
    MapResult foreign = Map(*buffer, OpenCpuDevice(), CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
    EXPECT_EQ(CL_INVALID_DEVICE, foreign.result);
}

TEST_F(MemoryObjectTest, FailedDeviceReleaseStillFreesTheRecord)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 64);
    MapResult map = Map(*buffer, fake, CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
    ASSERT_EQ(CL_SUCCESS, map.result);
    // Switched on after the map succeeded, so the release alone fails.
    fake->agent.lastObject->failReleases = true;
    // The device error reaches the caller, yet the record is gone: the count is 0 and a later
    // unmap finds nothing. A caller must not retry the release.
    EXPECT_EQ(CL_INVALID_VALUE, buffer->ReleaseMappedRegion(map.record, map.ptr, false));
    EXPECT_EQ(0u, MapCount(*buffer));
    EXPECT_EQ(CL_INVALID_VALUE, Unmap(*buffer, map.ptr));
}

TEST_F(MemoryObjectTest, AliasedHostPointerMapsToTheApplicationsAddress)
{
    std::vector<char> host(16384 + 128);
    // Moves up to the next 128-byte boundary. A remainder of 16 adds 112, and an address already
    // aligned adds a full 128, which the extra 128 bytes in the vector allow for.
    char* aligned = host.data() + (128 - reinterpret_cast<uintptr_t>(host.data()) % 128);
    SharedPtr<GenericMemObject> image(new GenericMemObject(cpu.context, CL_MEM_OBJECT_IMAGE2D));
    // Four channels of one byte make four bytes a pixel, so a row of 32 pixels takes 128 bytes.
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    const size_t dims[2] = {32, 32};
    ASSERT_EQ(CL_SUCCESS, image->Initialize(CL_MEM_USE_HOST_PTR, &format, 2, dims, nullptr,
                                            aligned, 0, 0));
    MapResult map = Map(*image, OpenCpuDevice(), CL_MAP_READ, {2, 3, 0}, {4, 4, 1});
    ASSERT_EQ(CL_SUCCESS, map.result);
    // Row 3 and column 2 give 3 * 128 + 2 * 4 = 392 bytes from the start of the application's
    // memory.
    EXPECT_EQ(aligned + 3 * 128 + 2 * 4, map.ptr);
    // Nothing has to be copied, because the backing store works directly in the application's
    // memory.
    EXPECT_FALSE(image->IsSynchDataWithHostRequired(map.record, map.ptr));
    EXPECT_EQ(CL_SUCCESS, Unmap(*image, map.ptr));
}

TEST_F(MemoryObjectTest, CopiedHostPointerMapsToTheApplicationsAddressAndSynchronises)
{
    // Read-only over a misaligned 16 KiB block: the store keeps its own copy.
    std::vector<char> host(16384 + 256, 0);
    // Aligns to 128 and then adds 64, so the address is off that boundary by exactly half. At most
    // 192 bytes are skipped, within the 256 spare ones.
    char* misaligned = host.data() + (128 - reinterpret_cast<uintptr_t>(host.data()) % 128) + 64;
    SharedPtr<GenericMemObject> buffer =
        MakeBuffer(cpu.context, 16384, CL_MEM_USE_HOST_PTR | CL_MEM_READ_ONLY, misaligned);
    // Checks the premise of the test: without a separate copy, the steps below would prove nothing
    // about synchronisation.
    ASSERT_NE(misaligned, buffer->GetBackingStoreData(nullptr));
    // Fills the store alone while the host block stays zero, so any 0x5A found there later must
    // have come from SynchDataToHost.
    std::memset(buffer->GetBackingStoreData(nullptr), 0x5A, 16384);
    MapResult map = Map(*buffer, OpenCpuDevice(), CL_MAP_READ, {100, 0, 0}, {50, 1, 1});
    ASSERT_EQ(CL_SUCCESS, map.result);
    EXPECT_EQ(misaligned + 100, map.ptr);
    EXPECT_TRUE(buffer->IsSynchDataWithHostRequired(map.record, map.ptr));
    // Copies just the mapped range, 50 bytes from offset 100. Bytes 100 and 149 are its two ends,
    // and byte 150, the first one past it, must stay zero.
    EXPECT_EQ(CL_SUCCESS, buffer->SynchDataToHost(map.record, map.ptr));
    EXPECT_EQ(0x5A, misaligned[100]);
    EXPECT_EQ(0x5A, misaligned[149]);
    EXPECT_EQ(0, misaligned[150]);
    EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, map.ptr));
}

TEST_F(MemoryObjectTest, ShutdownReleasesEveryMapping)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    auto context = std::make_unique<TestContext>(std::vector<SharedPtr<FissionableDevice>>{fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context->context, 64);
    FakeDevMemoryObject& devObject = *fake->agent.lastObject;
    // The two maps differ in flags and offset, so they make two records and shutdown has two to
    // release.
    Map(*buffer, fake, CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
    Map(*buffer, fake, CL_MAP_WRITE, {8, 0, 0}, {8, 1, 1});
    context->module.RemoveAllMemObjects();
    // Shutdown is counted by a separate counter, not by the one for ordinary releases, and it must
    // reach both mappings without any unmap call.
    EXPECT_EQ(2, devObject.unmappedAndReleased.load());
    EXPECT_EQ(0u, MapCount(*buffer));
}

TEST_F(MemoryObjectTest, RegistryHoldsTheObjectExactlyWhileAMappingLives)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 64);
    auto registered = [&] { return context.module.IsMappedMemoryObjectRegistered(buffer.GetPtr()); };
    // The second round shows that a buffer dropped from the registry is entered again by its next
    // first mapping.
    for (int round = 0; round < 2; ++round)
    {
        MapResult a = Map(*buffer, fake, CL_MAP_READ, {0, 0, 0}, {8, 1, 1});
        MapResult b = Map(*buffer, fake, CL_MAP_WRITE, {8, 0, 0}, {8, 1, 1});
        ASSERT_EQ(CL_SUCCESS, a.result);
        ASSERT_EQ(CL_SUCCESS, b.result);
        EXPECT_TRUE(registered()) << round;
        EXPECT_EQ(CL_SUCCESS, Unmap(*buffer, a.ptr));
        // One of the two mappings is still live, so the registration has to stay.
        EXPECT_TRUE(registered()) << round;
        // The last mapping goes through a map's own release, not an unmap.
        EXPECT_EQ(CL_SUCCESS, buffer->ReleaseMappedRegion(b.record, b.ptr, false));
        EXPECT_FALSE(registered()) << round;
    }
}

TEST_F(MemoryObjectTest, ConcurrentMapsAndUnmapsLeaveTheRegistryAsTheMappings)
{
    // Registration happens outside the mapped-region lock; an unregistration
    // overtaking a registration would pin the object with nothing mapped.
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> buffer = MakeBuffer(context.context, 4096);
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Each thread has its own 64-byte range, at 0, 64, 128 or 192, so no record is
                // shared. The buffer often drops to no mapping and gains one again, which is when
                // registering and unregistering can cross.
                MapResult map = Map(*buffer, fake, CL_MAP_READ, {size_t(t) * 64, 0, 0},
                                    {64, 1, 1});
                // A failed ASSERT leaves the lambda only, so this thread stops while the others
                // run on and are still joined.
                ASSERT_EQ(CL_SUCCESS, map.result);
                ASSERT_EQ(CL_SUCCESS, Unmap(*buffer, map.ptr));
            }
        });
    // The count and the registry are final only after the join; before it, another thread may
    // still hold a mapping.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0u, MapCount(*buffer));
    EXPECT_FALSE(context.module.IsMappedMemoryObjectRegistered(buffer.GetPtr()));
}

TEST_F(MemoryObjectTest, ConcurrentMapsUnmapsAndQueries)
{
    SharedPtr<GenericMemObject> buffer = MakeBuffer(cpu.context, 4096);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Two threads share each region, so records are both reused and new.
                const size_t offset = (t % 2) * 64;
                MapResult map = Map(*buffer, OpenCpuDevice(), CL_MAP_READ, {offset, 0, 0}, {64, 1, 1});
                ASSERT_EQ(CL_SUCCESS, map.result);
                cl_uint count = 0;
                buffer->GetInfo(CL_MEM_MAP_COUNT, sizeof(count), &count, nullptr);
                // This thread's own mapping is live, so the count is at least 1. Other threads
                // come and go, so no exact value can be expected.
                EXPECT_GE(count, 1u);
                // Releases by record, without a claim first, because another thread may hold a
                // mapping at the same address.
                ASSERT_EQ(CL_SUCCESS, buffer->ReleaseMappedRegion(map.record, map.ptr, false));
                IOCLDevBackingStore* store = nullptr;
                buffer->GetBackingStore(CL_DEV_BS_GET_ALWAYS, &store);
                // Adds and removes a pendency on the backing store in pairs, while other threads
                // map and release the same buffer.
                store->AddPendency();
                store->RemovePendency();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0u, MapCount(*buffer));
}
