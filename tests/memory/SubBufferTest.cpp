/*
 * Divides buffers into sub-buffers on a context over the CPU device, in places joined or replaced
 * by a fake one, and checks the result from the host side, the device side and through object
 * lifetime. Most tests follow one path: MakeBuffer makes a parent, Divide asks it for a window,
 * and the window is then compared with the parent at the matching offset. Parent and window share
 * one backing store, so pendencies on that store and the live count of fake device objects show
 * whether a refused division left something behind. Tables of cases hold the inputs together with
 * the result expected for them.
 */
#include "TestSupport.h"

#include "GenericMemObjectSubBuffer.h"

#include <CL/cl_ext_zemyx.h>

#include <cstdint>
#include <numeric>

using namespace MemoryTests;

namespace
{

class SubBufferTest : public ::testing::Test
{
protected:
    // A fixture member, so it outlives the buffers and sub-buffers that the test bodies hold in
    // local pointers.
    TestContext cpu{{OpenCpuDevice()}};

    // Wraps origin and size, both in bytes, in the region struct that CreateSubBuffer takes, and
    // returns its error code unchanged so that refusals can be tested too. Alignment is checked
    // unless the caller turns it off, and passing 0 as flags makes the sub-buffer take over its
    // parent's flags.
    static cl_int Divide(const SharedPtr<GenericMemObject>& parent, size_t origin, size_t size,
                         SharedPtr<MemoryObject>* out, bool checkAlignment = true,
                         cl_mem_flags flags = CL_MEM_READ_WRITE)
    {
        const cl_buffer_region region = {origin, size};
        return parent->CreateSubBuffer(flags, CL_BUFFER_CREATE_TYPE_REGION, &region, out,
                                       checkAlignment);
    }

    // Reads one property and also expects the reported size to be exactly sizeof(T). Asking for a
    // property with the wrong T therefore fails the test instead of yielding a half-filled value.
    template <class T> static T Info(const MemoryObject& object, cl_mem_info name)
    {
        T value{};
        size_t size = 0;
        EXPECT_EQ(CL_SUCCESS, object.GetInfo(name, sizeof(value), &value, &size));
        EXPECT_EQ(sizeof(value), size);
        return value;
    }

    /// The device's view of `object` on the CPU device.
    static _cl_mem_obj_descriptor* DeviceView(MemoryObject& object)
    {
        IOCLDevMemoryObject* devObject = nullptr;
        EXPECT_EQ(CL_SUCCESS, object.GetDeviceDescriptor(OpenCpuDevice(), &devObject, nullptr));
        _cl_mem_obj_descriptor* descriptor = nullptr;
        // When the lookup failed there is no object to ask, so the result stays null. Callers
        // assert on the returned pointer before they read it.
        if (devObject)
        {
            EXPECT_EQ(CL_DEV_SUCCESS,
                      devObject->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor));
        }
        return descriptor;
    }

    /// Pendencies on a store, read by adding and removing one.
    static long Pendencies(GenericMemObjectBackingStore* store)
    {
        // AddPendency returns the count after the increment, so subtracting one gives the count
        // before the call. The removal that follows restores it; for a store with 3 pendencies the
        // call yields 4, the result is 3, and 3 remain.
        const long count = store->AddPendency() - 1;
        store->RemovePendency();
        return count;
    }
};

// The window covers bytes 256 to 383 of a 1024-byte parent. That one offset has to show up in the
// queried properties, in the host pointer, in the device descriptor and in the data itself.
TEST_F(SubBufferTest, IsAWindowIntoTheParentForHostAndDevice)
{
    SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, 1024);
    SharedPtr<MemoryObject> sub;
    ASSERT_EQ(CL_SUCCESS, Divide(parent, 256, 128, &sub));

    EXPECT_STREQ("GenericMemObjectSubBuffer", sub->GetTypeName());
    EXPECT_EQ(128u, sub->GetSize());
    EXPECT_EQ(CL_MEM_OBJECT_BUFFER, sub->GetType());
    EXPECT_EQ(256u, Info<size_t>(*sub, CL_MEM_OFFSET));
    EXPECT_EQ(parent->GetHandle(), Info<cl_mem>(*sub, CL_MEM_ASSOCIATED_MEMOBJECT));
    char* parentData = static_cast<char*>(parent->GetBackingStoreData(nullptr));
    EXPECT_EQ(parentData + 256, Info<void*>(*sub, CL_MEM_ALLOC_BASE_PTR_ZEMYX));
    EXPECT_EQ(parentData + 256, sub->GetBackingStoreData(nullptr));

    // The device object is a sub-object of the parent's: same storage, own size.
    _cl_mem_obj_descriptor* parentView = DeviceView(*parent);
    _cl_mem_obj_descriptor* subView = DeviceView(*sub);
    // Both views are dereferenced below, so the test has to stop here if either is missing.
    ASSERT_NE(nullptr, parentView);
    ASSERT_NE(nullptr, subView);
    EXPECT_EQ(static_cast<char*>(parentView->pData) + 256, subView->pData);
    EXPECT_EQ(128u, subView->dimensions.buffer_size);

    // Bytes written through either object are the same bytes, and a write
    // through the window touches nothing outside it.
    const size_t zero[3] = {0, 0, 0};
    // A buffer uses the first dimension only; the other two extents are 1, since a region with a
    // zero extent would cover no bytes.
    const size_t all[3] = {1024, 1, 1};
    // The parent is filled with 0xEE (238). The pattern written next runs from 1 to 128 and so has
    // no byte of that value, which makes the final count exact: 1024 - 128 = 896 filler bytes must
    // survive.
    std::vector<unsigned char> seen(1024, 0xEE);
    ASSERT_EQ(CL_SUCCESS, parent->WriteData(seen.data(), zero, all, 0, 0));
    std::vector<unsigned char> pattern(128);
    std::iota(pattern.begin(), pattern.end(), 1);
    const size_t whole[3] = {128, 1, 1};
    ASSERT_EQ(CL_SUCCESS, sub->WriteData(pattern.data(), zero, whole, 0, 0));
    ASSERT_EQ(CL_SUCCESS, parent->ReadData(seen.data(), zero, all, 0, 0));
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), seen.begin() + 256));
    EXPECT_EQ(1024 - 128, std::count(seen.begin(), seen.end(), 0xEE));

    // The opposite direction: parent offset 300 is window offset 300 - 256 = 44.
    const unsigned char marker = 0x5A;
    const size_t at300[3] = {300, 0, 0};
    const size_t one[3] = {1, 1, 1};
    ASSERT_EQ(CL_SUCCESS, parent->WriteData(&marker, at300, one, 0, 0));
    unsigned char read = 0;
    const size_t at44[3] = {44, 0, 0};
    ASSERT_EQ(CL_SUCCESS, sub->ReadData(&read, at44, one, 0, 0));
    EXPECT_EQ(marker, read);

    // Bounds are the sub-buffer's own.
    const size_t past[3] = {1, 1, 1};
    const size_t full[3] = {128, 1, 1};
    EXPECT_EQ(CL_INVALID_VALUE, sub->CheckBounds(past, full));
    EXPECT_EQ(CL_SUCCESS, sub->CheckBounds(zero, full));
}

// An origin that breaks the 128-byte rule is refused only while the check is on. With the check
// off the sub-buffer is created all the same, and the device then reports it as unsupported.
TEST_F(SubBufferTest, OriginMustMeetTheDeviceAlignmentWhenChecked)
{
    // The CPU device asks for 128-byte base addresses.
    struct Case
    {
        size_t origin;
        bool check;
        cl_int expected;
    } cases[] = {
        {64, true, CL_MISALIGNED_SUB_BUFFER_OFFSET},
        {1, true, CL_MISALIGNED_SUB_BUFFER_OFFSET},
        {128, true, CL_SUCCESS},
        {0, true, CL_SUCCESS},
        {64, false, CL_SUCCESS},
        {1, false, CL_SUCCESS},
    };
    SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, 1024);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " check " << c.check);
        SharedPtr<MemoryObject> sub;
        EXPECT_EQ(c.expected, Divide(parent, c.origin, 256, &sub, c.check));
        // The out pointer must agree with the error code: set on success, empty on failure.
        EXPECT_EQ(c.expected == CL_SUCCESS, bool(sub));
        if (sub)
        {
            EXPECT_EQ(c.origin % 128 == 0, sub->IsSupportedByDevice(OpenCpuDevice()));
        }
    }
}

TEST_F(SubBufferTest, DevicesThatCannotAddressTheOriginAreLeftOut)
{
    // The parent's largest alignment is the CPU's 128; the second device asks
    // for 48, which 128 is not a multiple of but 384 is.
    SharedPtr<FakeDevice> odd(new FakeDevice);
    // Set before the context and the buffer are built, so that the device already has this
    // alignment when they are made.
    odd->agent.alignment = 48;
    TestContext both({OpenCpuDevice(), odd});
    SharedPtr<GenericMemObject> parent = MakeBuffer(both.context, 1024);

    struct Case
    {
        size_t origin;
        bool check;
        // Whether the second device still hands out a descriptor for the sub-buffer. The CPU
        // device has to do so in each of the three cases.
        bool oddKept;
    } cases[] = {{128, true, false}, {384, true, true}, {64, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " check " << c.check);
        SharedPtr<MemoryObject> sub;
        ASSERT_EQ(CL_SUCCESS, Divide(parent, c.origin, 256, &sub, c.check));
        IOCLDevMemoryObject* devObject = nullptr;
        EXPECT_EQ(CL_SUCCESS, sub->GetDeviceDescriptor(OpenCpuDevice(), &devObject, nullptr));
        EXPECT_NE(nullptr, devObject);
        EXPECT_EQ(c.oddKept ? CL_SUCCESS : CL_INVALID_DEVICE,
                  sub->GetDeviceDescriptor(odd, &devObject, nullptr));
        // Support follows from the origin alone, whatever the check said: at the unchecked origin
        // 64 the device has a descriptor and yet does not support the object.
        EXPECT_EQ(c.origin % 48 == 0, sub->IsSupportedByDevice(odd));
    }
}

TEST_F(SubBufferTest, RefusedRequestsCreateNothing)
{
    SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, 1024);
    SharedPtr<MemoryObject> sub;
    // Made before the pendencies are counted, so that its own share is already in the baseline.
    ASSERT_EQ(CL_SUCCESS, Divide(parent, 0, 512, &sub));
    GenericMemObjectBackingStore* parentStore = parent->GetOwnBackingStore();
    const long storePendencies = Pendencies(parentStore);

    SharedPtr<GenericMemObject> image = MakeImage(cpu.context, CL_MEM_OBJECT_IMAGE2D, 2, {16, 16});
    struct Case
    {
        const char* name;
        // Held by the base type, so that buffer, sub-buffer and image all go through the same
        // CreateSubBuffer call.
        SharedPtr<MemoryObject> target;
        size_t origin;
        size_t size;
        cl_int expected;
    } cases[] = {
        {"an image", image, 0, 64, CL_INVALID_VALUE},
        {"a sub-buffer", sub, 0, 128, CL_INVALID_MEM_OBJECT},
        {"one byte past the end", parent, 128, 897, CL_INVALID_VALUE},
        {"an origin that wraps", parent, SIZE_MAX - 127, 256, CL_INVALID_VALUE},
        {"a size that wraps", parent, 128, SIZE_MAX, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedPtr<MemoryObject> out;
        const cl_buffer_region region = {c.origin, c.size};
        EXPECT_EQ(c.expected,
                  c.target->CreateSubBuffer(0, CL_BUFFER_CREATE_TYPE_REGION, &region, &out, true));
        EXPECT_FALSE(out);
    }
    // Five refusals later the store must have the same number of pendencies as before.
    EXPECT_EQ(storePendencies, Pendencies(parentStore));

    // A sub-buffer is set up by its parent only.
    const size_t size = 64;
    EXPECT_EQ(CL_INVALID_OPERATION, sub->Initialize(0, nullptr, 1, &size, nullptr, nullptr, 0, 0));
}

// Origin 128 meets the fake's default alignment and the range fits, so the request gets as far as
// the device. The device's failure has to come back as CL_OUT_OF_RESOURCES, with what was set up
// until then undone.
TEST_F(SubBufferTest, DeviceRefusingTheSubObjectReleasesEverything)
{
    // The fake device's objects cannot be divided.
    SharedPtr<FakeDevice> fake(new FakeDevice);
    TestContext context({fake});
    SharedPtr<GenericMemObject> parent = MakeBuffer(context.context, 1024);
    GenericMemObjectBackingStore* parentStore = parent->GetOwnBackingStore();
    const long storePendencies = Pendencies(parentStore);
    // The counter is shared by the whole process, so it is compared with an earlier reading and
    // not with a fixed number.
    const int liveObjects = FakeDevMemoryObject::s_live.load();

    SharedPtr<MemoryObject> sub;
    EXPECT_EQ(CL_OUT_OF_RESOURCES, Divide(parent, 128, 256, &sub));
    EXPECT_FALSE(sub);
    EXPECT_EQ(storePendencies, Pendencies(parentStore)) << "the window gave its pendency back";
    EXPECT_EQ(liveObjects, FakeDevMemoryObject::s_live.load());
}

TEST_F(SubBufferTest, HostPointerIsTheParentsShiftedByTheOrigin)
{
    // 16 KiB so that the read-only buffer over a misaligned pointer gets its
    // own storage and copies.
    constexpr size_t kSize = 16384;
    // The 128 spare bytes leave room for the pointer shifted by one: 1 + 16384 still lies inside
    // the array.
    alignas(128) static unsigned char host[kSize + 128];
    unsigned char* misaligned = host + 1;
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        unsigned char* hostPtr;
        // storageIsHost tells whether the backing store is the application's memory itself,
        // hasHostPtr whether CL_MEM_HOST_PTR is to report a pointer. The copied case separates the
        // two: the pointer is reported, but the storage lies elsewhere.
        bool storageIsHost;
        bool hasHostPtr;
    } cases[] = {
        {"use", CL_MEM_USE_HOST_PTR | CL_MEM_READ_WRITE, host, true, true},
        {"use, copied", CL_MEM_USE_HOST_PTR | CL_MEM_READ_ONLY, misaligned, false, true},
        {"copy", CL_MEM_COPY_HOST_PTR | CL_MEM_READ_WRITE, host, false, false},
        {"none", CL_MEM_READ_WRITE, nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, kSize, c.flags, c.hostPtr);
        SharedPtr<MemoryObject> sub;
        ASSERT_EQ(CL_SUCCESS, Divide(parent, 256, 512, &sub, true, 0));
        EXPECT_EQ(c.flags, sub->GetFlags()) << "flags 0 take the parent's";
        EXPECT_EQ(c.hasHostPtr ? c.hostPtr + 256 : nullptr, Info<void*>(*sub, CL_MEM_HOST_PTR));
        // Without a host pointer there is no address to compare the storage with.
        if (c.hostPtr)
        {
            EXPECT_EQ(c.storageIsHost, sub->GetBackingStoreData(nullptr) == c.hostPtr + 256);
        }

        // A mapping of the sub-buffer hands out the application's memory when
        // there is some, else the storage itself.
        cl_dev_cmd_param_map record{};
        record.dim_count = 1;
        record.origin[0] = 16;
        record.region[0] = 32;
        void* mapped = nullptr;
        ASSERT_EQ(CL_SUCCESS, sub->MemObjCreateDevMappedRegion(OpenCpuDevice(), &record, &mapped));
        // The window starts at 256 and the mapping at 16 inside it, so both addresses lie 272
        // bytes from their bases. The record holds the address in the storage, while the pointer
        // handed out may be in the application's memory.
        EXPECT_EQ(static_cast<char*>(parent->GetBackingStoreData(nullptr)) + 272, record.ptr);
        EXPECT_EQ(c.hasHostPtr ? c.hostPtr + 272 : record.ptr, mapped);
        EXPECT_EQ(CL_SUCCESS,
                  sub->MemObjReleaseDevMappedRegion(OpenCpuDevice(), &record, mapped, true));
    }

    // The value is pointer-sized.
    SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, kSize, CL_MEM_USE_HOST_PTR, host);
    SharedPtr<MemoryObject> sub;
    ASSERT_EQ(CL_SUCCESS, Divide(parent, 128, 64, &sub));
    void* value[2] = {nullptr, nullptr};
    size_t size = 0;
    // Seven bytes are one too few for a 64-bit pointer. The call has to fail without writing to
    // the value, which the next line checks; a null value with size 0 just asks for the size.
    EXPECT_EQ(CL_INVALID_VALUE, sub->GetInfo(CL_MEM_HOST_PTR, 7, value, &size));
    EXPECT_EQ(nullptr, value[0]);
    EXPECT_EQ(CL_SUCCESS, sub->GetInfo(CL_MEM_HOST_PTR, 0, nullptr, &size));
    EXPECT_EQ(sizeof(void*), size);
}

TEST_F(SubBufferTest, KeepsItsParentAlive)
{
    // Static because the callback is a lambda without captures, as a plain function pointer
    // requires. It is reset on entry so that running the test again in one process starts from
    // zero.
    static int parentDestroyed;
    parentDestroyed = 0;
    SharedPtr<GenericMemObject> parent = MakeBuffer(cpu.context, 1024);
    ASSERT_EQ(CL_SUCCESS, parent->registerDtorNotifierCallback(
                              [](cl_mem, void*) { ++parentDestroyed; }, nullptr));
    SharedPtr<MemoryObject> first;
    SharedPtr<MemoryObject> second;
    ASSERT_EQ(CL_SUCCESS, Divide(parent, 0, 256, &first));
    ASSERT_EQ(CL_SUCCESS, Divide(parent, 128, 256, &second));
    // The explicit Release and the emptied smart pointer give up the test's hold on the parent.
    // From here on the two sub-buffers are what keeps it alive.
    parent->Release();
    parent = SharedPtr<GenericMemObject>();

    // Overlapping windows share bytes; the parent's storage is still there.
    const unsigned char value = 0xA7;
    // The windows cover bytes 0 to 255 and 128 to 383. Offset 200 in the first is parent byte 200,
    // which is 200 - 128 = 72 in the second.
    const size_t at200[3] = {200, 0, 0};
    const size_t one[3] = {1, 1, 1};
    ASSERT_EQ(CL_SUCCESS, first->WriteData(&value, at200, one, 0, 0));
    unsigned char read = 0;
    const size_t at72[3] = {72, 0, 0};
    ASSERT_EQ(CL_SUCCESS, second->ReadData(&read, at72, one, 0, 0));
    EXPECT_EQ(value, read);

    // One remaining window is enough to hold the parent; its destructor callback may run only once
    // the second is gone.
    first = SharedPtr<MemoryObject>();
    EXPECT_EQ(0, parentDestroyed);
    second = SharedPtr<MemoryObject>();
    EXPECT_EQ(1, parentDestroyed);
}

} // namespace
