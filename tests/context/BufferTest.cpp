/*
 * Drives buffer and sub-buffer creation through the module's API entry points and checks error
 * codes, registration and lifetime. A created object is found by its handle in both the module's
 * map and its context's map until its API reference count reaches zero; a SharedPtr can keep it
 * alive after that. Sub-buffer requests go to a parent that records what it was asked, which shows
 * whether the module refused a request itself or passed it on, and with which flags. The last
 * tests go to the creator factory directly and check which class it builds for each object type.
 */
#include "ContextTestSupport.h"

#include "GenericImageArray.h"
#include "GenericMemObj.h"
#include "MemoryObjectCreators.h"
#include "MemoryObjectFactory.h"

#include <cstring>
#include <limits>
#include <vector>

using namespace ContextTests;

namespace
{

// A helper that returns a value can't use the ASSERT macros, which return nothing, so a failed
// query is recorded by EXPECT and the function carries on with size 0.
cl_ulong MaxAllocSize()
{
    cl_ulong size = 0;
    EXPECT_EQ(CL_SUCCESS, CpuRootDevice()->GetInfo(CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(size),
                                                   &size, nullptr));
    return size;
}

// The context is a member, so each test gets a new one and can expect its map of memory objects to
// start empty.
class BufferTest : public ::testing::Test
{
protected:
    ScopedContext context;
};

TEST_F(BufferTest, CreationChecksFlagsHostPointerAndSize)
{
    char host[64] = {};
    // The smallest size that must be refused for being over the device's limit.
    const size_t tooLarge = MaxAllocSize() + 1;
    // Rows that break two rules fix the order of the checks: flags, then host pointer, then size.
    // Flags 0x40 with a stray host pointer give CL_INVALID_VALUE, and size 0 with a stray host
    // pointer gives CL_INVALID_HOST_PTR, not CL_INVALID_BUFFER_SIZE.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        size_t size;
        void* hostPtr;
        cl_int expected;
    } cases[] = {
        {"no flags", 0, 64, nullptr, CL_SUCCESS},
        {"every accepted bit that fits together",
         CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_HOST_NO_ACCESS, 64,
         host, CL_SUCCESS},
        {"bit 0x40", 0x40, 64, nullptr, CL_INVALID_VALUE},
        {"bit 0x400", 0x400, 64, nullptr, CL_INVALID_VALUE},
        {"bit 63", cl_mem_flags(1) << 63, 64, nullptr, CL_INVALID_VALUE},
        {"RO|WO", CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY, 64, nullptr, CL_INVALID_VALUE},
        {"RO|RW", CL_MEM_READ_ONLY | CL_MEM_READ_WRITE, 64, nullptr, CL_INVALID_VALUE},
        {"RW|WO", CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY, 64, nullptr, CL_INVALID_VALUE},
        {"USE|ALLOC", CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR, 64, host, CL_INVALID_VALUE},
        {"USE|COPY", CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR, 64, host, CL_INVALID_VALUE},
        {"host WO|RO", CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY, 64, nullptr,
         CL_INVALID_VALUE},
        {"host WO|none", CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS, 64, nullptr,
         CL_INVALID_VALUE},
        {"host RO|none", CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS, 64, nullptr,
         CL_INVALID_VALUE},
        {"bad flags before host pointer", 0x40, 64, host, CL_INVALID_VALUE},
        {"host pointer without USE or COPY", 0, 64, host, CL_INVALID_HOST_PTR},
        {"host pointer with ALLOC only", CL_MEM_ALLOC_HOST_PTR, 64, host, CL_INVALID_HOST_PTR},
        {"USE without pointer", CL_MEM_USE_HOST_PTR, 64, nullptr, CL_INVALID_HOST_PTR},
        {"COPY without pointer", CL_MEM_COPY_HOST_PTR, 64, nullptr, CL_INVALID_HOST_PTR},
        {"host pointer rule before size", 0, 0, host, CL_INVALID_HOST_PTR},
        {"size 0", 0, 0, nullptr, CL_INVALID_BUFFER_SIZE},
        {"one above the device maximum", 0, tooLarge, nullptr, CL_INVALID_BUFFER_SIZE},
        {"largest size_t", 0, std::numeric_limits<size_t>::max(), nullptr, CL_INVALID_BUFFER_SIZE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // OpenCL error codes are zero or negative, so a leftover 1 would show that the call never
        // wrote its result.
        cl_int error = 1;
        cl_mem buffer = Module().CreateBuffer(context.handle, c.flags, c.size, c.hostPtr, &error);
        EXPECT_EQ(c.expected, error);
        // A handle comes back exactly when the call succeeds; an error with a handle, or a success
        // without one, fails here.
        EXPECT_EQ(c.expected == CL_SUCCESS, buffer != nullptr);
        if (buffer)
        {
            EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer));
        }
    }
    EXPECT_EQ(0u, context.Get()->GetMemObjectsMap().Count()) << "no failure left an object";
}

TEST_F(BufferTest, UnknownContextComesBeforeAnyFlagCheck)
{
    int local = 0;
    cl_int error = 1;
    // The flags, the size and the host pointer are all wrong as well, yet the context error is the
    // one reported.
    EXPECT_EQ(nullptr, Module().CreateBuffer(reinterpret_cast<cl_context>(&local), 0x40, 0, &local,
                                             &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    // The name 0x1234 appears twice, which is an error in the list itself. It is paired with the
    // same unknown context to show which of the two is reported.
    const cl_mem_properties dup[] = {0x1234, 1, 0x1234, 2, 0};
    EXPECT_EQ(nullptr, Module().CreateBufferWithProperties(reinterpret_cast<cl_context>(&local),
                                                           dup, 0, 16, nullptr, &error));
    EXPECT_EQ(CL_INVALID_PROPERTY, error) << "the property walk comes first";
}

TEST_F(BufferTest, BufferHoldsCopiedDataAndIsRegisteredTwice)
{
    std::vector<unsigned char> host(256);
    // Since 7 is odd, the 256 bytes are all different (i = 37 gives 259, stored as 3), so a
    // shifted, repeated or missing byte shows up in the comparison.
    for (size_t i = 0; i < host.size(); ++i)
        host[i] = static_cast<unsigned char>(i * 7);
    ScopedBuffer buffer(context.handle, host.size(), CL_MEM_COPY_HOST_PTR, host.data());
    SharedPtr<MemoryObject> object = Module().GetMemoryObject(buffer.handle);
    ASSERT_TRUE(object);
    // The module and the context each keep a map; both must lead to the very same object, not to
    // two objects for one handle.
    EXPECT_EQ(object.GetPtr(), context.Get()->GetMemObject(buffer.handle).GetPtr());
    EXPECT_STREQ("GenericMemObject", object->GetTypeName());
    std::vector<unsigned char> back(host.size());
    // For a buffer the first region entry counts bytes and the other two stay 1, so this reads all
    // 256 bytes from offset 0.
    const size_t origin[3] = {0, 0, 0}, region[3] = {host.size(), 1, 1};
    ASSERT_EQ(CL_SUCCESS, object->ReadData(back.data(), origin, region, 0, 0));
    EXPECT_EQ(host, back);
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(buffer.handle, CL_MEM_CONTEXT, sizeof(owner),
                                                    &owner, nullptr));
    EXPECT_EQ(context.handle, owner);

    // The handle record carries the context's dispatch tables and its parent
    // is the context; registration gave the object an id of its kind.
    const auto* record = reinterpret_cast<const _cl_mem_int*>(buffer.handle);
    const ocl_entry_points& contextTables = context.Get()->GetEntryPoints();
    EXPECT_EQ(contextTables.icdDispatch, record->entryPoints.icdDispatch);
    EXPECT_EQ(contextTables.crtDispatch, record->entryPoints.crtDispatch);
    EXPECT_EQ(object.GetPtr(), MemoryObject::FromHandle(buffer.handle));
    EXPECT_EQ(reinterpret_cast<_cl_context_int*>(context.handle), object->GetParentHandle());
    ScopedBuffer second(context.handle, 16);
    const uint32_t firstId = object->GetId();
    EXPECT_NE(0u, firstId);
    // Ids grow in order of creation, so the later buffer has the larger one.
    EXPECT_LT(firstId, Module().GetMemoryObject(second.handle)->GetId());
}

// No memory-object property name is supported: any name is refused.
TEST_F(BufferTest, PropertyListsAreKeptOrRefused)
{
    const cl_mem_properties onlyZero[] = {0};
    const cl_mem_properties onePair[] = {0x5555, 7, 0};
    const cl_mem_properties twice[] = {0x5555, 7, 0x6666, 1, 0x5555, 7, 0};
    // The stored list is expected with its closing zero: a list of only the terminator reads back
    // as one entry, while a null list reads back as none.
    struct Case
    {
        const cl_mem_properties* list;
        cl_int expected;
        std::vector<cl_mem_properties> stored;
    } cases[] = {{nullptr, CL_SUCCESS, {}},
                 {onlyZero, CL_SUCCESS, {0}},
                 {onePair, CL_INVALID_PROPERTY, {}},
                 {twice, CL_INVALID_PROPERTY, {}}};
    for (const Case& c : cases)
    {
        cl_int error = 1;
        cl_mem buffer =
            Module().CreateBufferWithProperties(context.handle, c.list, 0, 32, nullptr, &error);
        EXPECT_EQ(c.expected, error);
        // A refused list must leave nothing in the context. The count can be 0 on each pass
        // because the accepted buffers are released at the end of theirs.
        if (!buffer)
        {
            EXPECT_EQ(0u, context.Get()->GetMemObjectsMap().Count());
            continue;
        }
        // Starts at a value no case expects, so a null list passes only if the query really writes
        // 0.
        size_t size = 99;
        std::vector<cl_mem_properties> stored(8, 0);
        ASSERT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(buffer, CL_MEM_PROPERTIES,
                                                        stored.size() * 8, stored.data(), &size));
        // The query reports bytes: 8 bytes become one entry, 0 bytes an empty vector that equals
        // the null list's expectation.
        stored.resize(size / sizeof(cl_mem_properties));
        EXPECT_EQ(c.stored, stored);
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer));
    }
}

TEST_F(BufferTest, ReleaseToZeroUnregistersWhileHoldersKeepTheMemory)
{
    ScopedBuffer buffer(context.handle, 64, CL_MEM_READ_WRITE);
    cl_mem handle = buffer.handle;
    // The test counts the API references by hand down to zero, so the scoped holder has to give up
    // the handle first.
    buffer.handle = nullptr;
    EXPECT_EQ(CL_INVALID_VALUE, Module().SetMemObjectDestructorCallback(handle, nullptr, nullptr));
    // A lambda without captures can convert to the plain function pointer the callback needs, and
    // it can still reach a static. The reset below keeps repeated runs in one process from
    // starting at an old count.
    static int destroyed = 0;
    destroyed = 0;
    ASSERT_EQ(CL_SUCCESS, Module().SetMemObjectDestructorCallback(
                              handle, [](cl_mem, void*) { ++destroyed; }, nullptr));

    // The API count goes from 1 to 2 here, then back to 1 and to 0 through the two releases. The
    // SharedPtr taken next stands for a queued command and is not part of that count.
    EXPECT_EQ(CL_SUCCESS, Module().RetainMemObject(handle));
    SharedPtr<MemoryObject> command = Module().GetMemoryObject(handle);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(handle));
    EXPECT_TRUE(Module().GetMemoryObject(handle)) << "one API reference is left";
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(handle));
    EXPECT_FALSE(Module().GetMemoryObject(handle));
    EXPECT_FALSE(context.Get()->GetMemObject(handle));
    EXPECT_EQ(0, command->GetApiRefCount());
    EXPECT_EQ(0, destroyed) << "the command's reference keeps the object";
    const char pattern[4] = {1, 2, 3, 4};
    const size_t origin[3] = {0, 0, 0}, region[3] = {4, 1, 1};
    // The handle is already unknown to both maps, but the memory must still accept writes through
    // the remaining holder.
    EXPECT_EQ(CL_SUCCESS, command->WriteData(pattern, origin, region, 0, 0));

    // The object still exists at this point, so these refusals come from the handle no longer
    // being registered and not from the memory being gone.
    for (cl_int result : {Module().ReleaseMemObject(handle), Module().RetainMemObject(handle),
                          Module().GetMemObjectInfo(handle, CL_MEM_SIZE, 0, nullptr, nullptr),
                          Module().SetMemObjectDestructorCallback(
                              handle, [](cl_mem, void*) {}, nullptr)})
        EXPECT_EQ(CL_INVALID_MEM_OBJECT, result);
    EXPECT_EQ(-1, command->Release()) << "a count of 0 stays 0";
    EXPECT_EQ(0, command->GetApiRefCount());
    // Dropping the last holder destroys the object, and only then does the destructor callback
    // run.
    command = nullptr;
    EXPECT_EQ(1, destroyed);
}

TEST_F(BufferTest, BadMemoryHandlesAreRefused)
{
    int local = 0;
    // Covers null, an address that belongs to other data, an address that may not be mapped at
    // all, and a live handle of another kind. A check that read through the handle before looking
    // it up could crash on the third.
    const cl_mem bad[] = {nullptr, reinterpret_cast<cl_mem>(&local),
                          reinterpret_cast<cl_mem>(uintptr_t(0xBAD000)),
                          reinterpret_cast<cl_mem>(context.handle)};
    // The region itself is valid, so the handle is the only reason left to refuse the sub-buffer.
    const cl_buffer_region region = {0, 16};
    for (cl_mem handle : bad)
    {
        cl_int error = 1;
        EXPECT_EQ(CL_INVALID_MEM_OBJECT, Module().RetainMemObject(handle));
        EXPECT_EQ(CL_INVALID_MEM_OBJECT, Module().ReleaseMemObject(handle));
        EXPECT_EQ(CL_INVALID_MEM_OBJECT,
                  Module().GetMemObjectInfo(handle, CL_MEM_SIZE, 0, nullptr, nullptr));
        EXPECT_EQ(nullptr, Module().CreateSubBuffer(handle, 0, CL_BUFFER_CREATE_TYPE_REGION,
                                                    &region, &error));
        EXPECT_EQ(CL_INVALID_MEM_OBJECT, error);
    }
}

/// A buffer that records the sub-buffer request it is asked for and answers
/// with a plain buffer.
class RecordingBuffer : public GenericMemObject
{
public:
    using GenericMemObject::GenericMemObject;

    // Notes the request before answering, so the record holds whatever the result. The region is
    // copied because createInfo belongs to the caller, and the cast relies on the module having
    // refused null regions and other creation types already.
    cl_int CreateSubBuffer(cl_mem_flags flags, cl_uint createType, const void* createInfo,
                           SharedPtr<MemoryObject>* out, bool checkAlignment) override
    {
        askedFlags = flags;
        askedRegion = *static_cast<const cl_buffer_region*>(createInfo);
        askedAlignmentCheck = checkAlignment;
        // The answer is an independent buffer that knows the context but not this object; the
        // tests need only a valid object to register, not shared memory.
        SharedPtr<GenericMemObject> sub(new GenericMemObject(m_context, CL_MEM_OBJECT_BUFFER));
        size_t size = askedRegion.size;
        // Bits are masked off only for the buffer handed back. askedFlags keeps the full value,
        // and that is what the inheritance test compares.
        cl_int result = sub->Initialize(flags & ~cl_mem_flags(0x38), nullptr, 1, &size, nullptr,
                                        nullptr, 0, 0);
        *out = sub;
        return result;
    }

    // Tests that check whether a request arrived first overwrite this with a marker value and look
    // afterwards whether it changed.
    cl_mem_flags askedFlags = 0;
    cl_buffer_region askedRegion = {};
    bool askedAlignmentCheck = false;
};

// Parents are built by hand, because the module's own creation call would not produce a
// RecordingBuffer. Each MakeParent needs a matching Unregister.
class SubBufferTest : public BufferTest
{
protected:
    /// A registered parent of 1024 bytes with the given flags.
    SharedPtr<RecordingBuffer> MakeParent(cl_mem_flags flags, void* hostPtr = nullptr)
    {
        SharedPtr<RecordingBuffer> parent(new RecordingBuffer(context.Get(), CL_MEM_OBJECT_BUFFER));
        size_t size = 1024;
        EXPECT_EQ(CL_SUCCESS,
                  parent->Initialize(flags, nullptr, 1, &size, nullptr, hostPtr, 0, 0));
        // Enters the parent in both maps, as a buffer made through the API is. CreateSubBuffer
        // finds its parent by handle, so an unregistered one would be refused as an invalid
        // object.
        EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectsMap().AddObject(parent, true));
        context.Get()->GetMemObjectsMap().AddObject(parent, false);
        return parent;
    }
    // Drops the one API reference, which takes the handle out of the maps. The caller's SharedPtr
    // still owns the object afterwards.
    void Unregister(const SharedPtr<RecordingBuffer>& parent)
    {
        Module().ReleaseMemObject(parent->GetHandle());
    }
};

TEST_F(SubBufferTest, RequestsAreCheckedBeforeTheParentIsAsked)
{
    SharedPtr<RecordingBuffer> parent = MakeParent(CL_MEM_READ_WRITE);
    // 2^63 twice adds up to 2^64, which wraps to 0 in a 64-bit size_t; a check of origin + size
    // against 1024 would let that region through.
    const size_t half = size_t(1) << 63;
    const size_t max = std::numeric_limits<size_t>::max();
    const cl_buffer_region inside = {128, 256};
    const cl_buffer_region wholeParent = {0, 1024};
    const cl_buffer_region empty = {0, 0};
    // Ends at 1025, one byte beyond the 1024-byte parent, although its size alone would fit.
    const cl_buffer_region onePast = {1, 1024};
    // Here the origin is already outside, so 1024 - origin would wrap to a huge remainder; the
    // origin has to be compared before any subtraction.
    const cl_buffer_region originPast = {1025, 1};
    // The sum wraps to 7, well inside the parent. The next region swaps the two values, so neither
    // field can be trusted to be small.
    const cl_buffer_region wrapsBySize = {16, max - 8};
    const cl_buffer_region wrapsByOrigin = {max - 8, 16};
    const cl_buffer_region hugeBoth = {half, half};
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        cl_buffer_create_type type;
        const cl_buffer_region* region;
        cl_int expected;
    } cases[] = {
        {"inside", 0, CL_BUFFER_CREATE_TYPE_REGION, &inside, CL_SUCCESS},
        {"whole parent", 0, CL_BUFFER_CREATE_TYPE_REGION, &wholeParent, CL_SUCCESS},
        {"bad flags", 0x40, CL_BUFFER_CREATE_TYPE_REGION, &inside, CL_INVALID_VALUE},
        {"USE", CL_MEM_USE_HOST_PTR, CL_BUFFER_CREATE_TYPE_REGION, &inside, CL_INVALID_VALUE},
        {"ALLOC", CL_MEM_ALLOC_HOST_PTR, CL_BUFFER_CREATE_TYPE_REGION, &inside, CL_INVALID_VALUE},
        {"COPY", CL_MEM_COPY_HOST_PTR, CL_BUFFER_CREATE_TYPE_REGION, &inside, CL_INVALID_VALUE},
        {"other creation type", 0, 0x1221, &inside, CL_INVALID_VALUE},
        {"null region", 0, CL_BUFFER_CREATE_TYPE_REGION, nullptr, CL_INVALID_VALUE},
        {"size 0", 0, CL_BUFFER_CREATE_TYPE_REGION, &empty, CL_INVALID_BUFFER_SIZE},
        {"one past the parent", 0, CL_BUFFER_CREATE_TYPE_REGION, &onePast, CL_INVALID_VALUE},
        {"origin past the parent", 0, CL_BUFFER_CREATE_TYPE_REGION, &originPast, CL_INVALID_VALUE},
        {"size near 2^64", 0, CL_BUFFER_CREATE_TYPE_REGION, &wrapsBySize, CL_INVALID_VALUE},
        {"origin near 2^64", 0, CL_BUFFER_CREATE_TYPE_REGION, &wrapsByOrigin, CL_INVALID_VALUE},
        {"both 2^63", 0, CL_BUFFER_CREATE_TYPE_REGION, &hugeBoth, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A marker with all bits set, which no accepted request can carry because it contains bits
        // and combinations the flag check refuses.
        parent->askedFlags = ~cl_mem_flags(0);
        cl_int error = 1;
        cl_mem sub = Module().CreateSubBuffer(parent->GetHandle(), c.flags, c.type, c.region, &error);
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(c.expected == CL_SUCCESS, sub != nullptr);
        // The parent is asked for valid requests alone; for a refused one the marker must survive.
        EXPECT_EQ(c.expected == CL_SUCCESS, parent->askedFlags != ~cl_mem_flags(0));
        if (!sub)
            continue;
        EXPECT_TRUE(parent->askedAlignmentCheck) << "the application's call checks alignment";
        // Reading the region is fine at this point, since the row with a null region expects an
        // error and has already left the loop body.
        EXPECT_EQ(c.region->origin, parent->askedRegion.origin);
        EXPECT_TRUE(Module().GetMemoryObject(sub));
        EXPECT_TRUE(context.Get()->GetMemObject(sub));
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
    }
    Unregister(parent);
}

TEST_F(SubBufferTest, FlagsAreInheritedFromTheParent)
{
    // Has the size of the parent that MakeParent builds, and is declared outside the loop so that
    // it outlives the parent using it as storage.
    char host[1024];
    // Access bits and host-access bits are taken from the parent when the request names none, and
    // may not widen what the parent allows. Host-pointer bits are always added: asking for
    // CL_MEM_READ_ONLY under CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR hands the parent
    // CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR. Refused rows leave the last field at 0, which is not
    // compared.
    struct Case
    {
        const char* name;
        cl_mem_flags parent;
        void* hostPtr;
        cl_mem_flags asked;
        cl_int expected;
        cl_mem_flags given;
    } cases[] = {
        {"access from a read-only parent", CL_MEM_READ_ONLY, nullptr, 0, CL_SUCCESS,
         CL_MEM_READ_ONLY},
        {"write-only under read-only", CL_MEM_READ_ONLY, nullptr, CL_MEM_WRITE_ONLY,
         CL_INVALID_VALUE, 0},
        {"read-write under write-only", CL_MEM_WRITE_ONLY, nullptr, CL_MEM_READ_WRITE,
         CL_INVALID_VALUE, 0},
        {"host-pointer bits always", CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, host,
         CL_MEM_READ_ONLY, CL_SUCCESS, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR},
        {"host access when none asked", CL_MEM_READ_WRITE | CL_MEM_HOST_READ_ONLY, nullptr,
         CL_MEM_WRITE_ONLY, CL_SUCCESS, CL_MEM_WRITE_ONLY | CL_MEM_HOST_READ_ONLY},
        {"host write under host read", CL_MEM_HOST_READ_ONLY, nullptr, CL_MEM_HOST_WRITE_ONLY,
         CL_INVALID_VALUE, 0},
        {"asked host access kept", CL_MEM_READ_WRITE, nullptr, CL_MEM_HOST_NO_ACCESS, CL_SUCCESS,
         CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS},
    };
    const cl_buffer_region region = {0, 512};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedPtr<RecordingBuffer> parent = MakeParent(c.parent, c.hostPtr);
        cl_int error = 1;
        cl_mem sub = Module().CreateSubBuffer(parent->GetHandle(), c.asked,
                                              CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
        EXPECT_EQ(c.expected, error);
        if (sub)
        {
            // Compares what the parent received, because the buffer it returns has some of these
            // bits removed.
            EXPECT_EQ(c.given, parent->askedFlags);
            EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
        }
        Unregister(parent);
    }
}

TEST_F(SubBufferTest, OnlyPlainBuffersAreDivided)
{
    SharedPtr<MemoryObject> image;
    ASSERT_EQ(CL_SUCCESS, MemoryObjectFactory::GetInstance()->CreateMemoryObject(
                              CL_DEVICE_TYPE_CPU, CL_MEM_OBJECT_IMAGE2D, 0, context.Get(), &image,
                              0));
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    const size_t dims[2] = {16, 16};
    ASSERT_EQ(CL_SUCCESS, image->Initialize(CL_MEM_READ_WRITE, &format, 2, dims, nullptr, nullptr,
                                            0, 0));
    // The image goes into the module's map alone and is later taken out with RemoveObject, so the
    // API reference count plays no part in its cleanup.
    ASSERT_EQ(CL_SUCCESS, Module().GetMemObjectsMap().AddObject(image, true));
    const cl_buffer_region region = {0, 16};
    cl_int error = 1;
    EXPECT_EQ(nullptr, Module().CreateSubBuffer(image->GetHandle(), 0, CL_BUFFER_CREATE_TYPE_REGION,
                                                &region, &error));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, error);
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectsMap().RemoveObject(
                              reinterpret_cast<_cl_mem_int*>(image->GetHandle())));

    // A buffer that answers a parent is itself a sub-buffer.
    struct ChildBuffer : RecordingBuffer
    {
        using RecordingBuffer::RecordingBuffer;
        // Answers only the question about a parent and leaves every other name to the base class,
        // so the child still looks like an ordinary buffer in type and size.
        cl_int GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const override
        {
            if (name != CL_MEM_ASSOCIATED_MEMOBJECT)
                return RecordingBuffer::GetInfo(name, size, value, sizeRet);
            const cl_mem parent = parentHandle;
            std::memcpy(value, &parent, sizeof(parent));
            return CL_SUCCESS;
        }
        cl_mem parentHandle = nullptr;
    };
    SharedPtr<RecordingBuffer> parent = MakeParent(CL_MEM_READ_WRITE);
    SharedPtr<ChildBuffer> child(new ChildBuffer(context.Get(), CL_MEM_OBJECT_BUFFER));
    size_t size = 64;
    ASSERT_EQ(CL_SUCCESS, child->Initialize(0, nullptr, 1, &size, nullptr, nullptr, 0, 0));
    // With a handle set here the child reports a parent. Its 64 bytes would hold the 16-byte
    // region, so size can't be the reason for the refusal.
    child->parentHandle = parent->GetHandle();
    ASSERT_EQ(CL_SUCCESS, Module().GetMemObjectsMap().AddObject(child, true));
    // A marker that must still be there after the call, showing that the module refused by itself.
    child->askedFlags = 0x1234;
    EXPECT_EQ(nullptr, Module().CreateSubBuffer(child->GetHandle(), 0, CL_BUFFER_CREATE_TYPE_REGION,
                                                &region, &error));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, error);
    EXPECT_EQ(0x1234u, child->askedFlags) << "the child was never asked";
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectsMap().RemoveObject(
                              reinterpret_cast<_cl_mem_int*>(child->GetHandle())));
    Unregister(parent);
}

// Stands in for a creator that is found and called but produces no object.
SharedPtr<MemoryObject> CreateNothing(SharedPtr<Context>, cl_mem_object_type) { return {}; }

TEST(CreatorRegistryTest, RegistrationsAndLookups)
{
    // Read before this test registers a creator of its own further down.
    EXPECT_EQ(10u, RegisteredMemoryObjectCreators());
    ScopedContext scoped;
    SharedPtr<Context> context = scoped.Get();
    EXPECT_EQ(cl_device_type(CL_DEVICE_TYPE_CPU), context->GetDeviceTypes());
    MemoryObjectFactory* factory = MemoryObjectFactory::GetInstance();

    // The overExisting value is part of the lookup: a 3D image is created with 0 but fails with 1,
    // while a 1D buffer image is created with 1. A 2D image works with 1 here and with 0 in
    // OnlyPlainBuffersAreDivided.
    struct Case
    {
        cl_mem_object_type type;
        int overExisting;
        cl_int expected;
        const char* typeName;
    } cases[] = {
        {CL_MEM_OBJECT_BUFFER, 0, CL_SUCCESS, "GenericMemObject"},
        {CL_MEM_OBJECT_IMAGE1D, 0, CL_SUCCESS, "GenericMemObject"},
        {CL_MEM_OBJECT_IMAGE1D_BUFFER, 1, CL_SUCCESS, "GenericMemObject"},
        {CL_MEM_OBJECT_IMAGE2D, 1, CL_SUCCESS, "GenericMemObject"},
        {CL_MEM_OBJECT_IMAGE3D, 0, CL_SUCCESS, "GenericMemObject"},
        {CL_MEM_OBJECT_IMAGE1D_ARRAY, 0, CL_SUCCESS, "GenericImageArray"},
        {CL_MEM_OBJECT_IMAGE2D_ARRAY, 0, CL_SUCCESS, "GenericImageArray"},
        {CL_MEM_OBJECT_PIPE, 0, CL_SUCCESS, "Pipe"},
        {CL_MEM_OBJECT_IMAGE3D, 1, CL_ERR_FAILURE, nullptr},
        {CL_MEM_OBJECT_IMAGE1D, 1, CL_ERR_FAILURE, nullptr},
        {CL_MEM_OBJECT_BUFFER, 1, CL_ERR_FAILURE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        SharedPtr<MemoryObject> object;
        EXPECT_EQ(c.expected, factory->CreateMemoryObject(context->GetDeviceTypes(), c.type, 0,
                                                          context, &object, c.overExisting));
        // Failing rows have no type name, so they must leave the loop before the string
        // comparison. The output pointer has to stay empty for them.
        if (c.expected != CL_SUCCESS)
        {
            EXPECT_FALSE(object);
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(c.type, object->GetType());
        EXPECT_STREQ(c.typeName, object->GetTypeName());
    }

    // Nothing here takes the registration back, so the type has to be one that no other test
    // creates.
    constexpr cl_mem_object_type kUnusedType = 0x10FE;
    factory->RegisterMemoryObjectCreator(CL_DEVICE_TYPE_ALL, 0, kUnusedType, 0, CreateNothing);
    SharedPtr<MemoryObject> nothing;
    // The creator registered for all device types also answers for the CPU. Finding a creator that
    // returns nothing is reported as lack of memory, unlike CL_ERR_FAILURE above, where no creator
    // matches.
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, factory->CreateMemoryObject(CL_DEVICE_TYPE_CPU, kUnusedType,
                                                                 0, context, &nothing, 0));
}

TEST(CreatorRegistryTest, ImageArraysReportTheirSize)
{
    ScopedContext scoped;
    SharedPtr<Context> context = scoped.Get();
    const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    // The last dimension is the number of layers: {16, 5} is five rows of 16 pixels, {16, 8, 3} is
    // three images of 16 by 8.
    struct Case
    {
        cl_mem_object_type type;
        std::vector<size_t> dims;
        size_t count;
    } cases[] = {{CL_MEM_OBJECT_IMAGE1D_ARRAY, {16, 5}, 5},
                 {CL_MEM_OBJECT_IMAGE2D_ARRAY, {16, 8, 3}, 3}};
    for (const Case& c : cases)
    {
        SharedPtr<MemoryObject> object;
        ASSERT_EQ(CL_SUCCESS, MemoryObjectFactory::GetInstance()->CreateMemoryObject(
                                  CL_DEVICE_TYPE_CPU, c.type, 0, context, &object, 0));
        // The array interface is reached by a checked cast and comes back null if the factory
        // built a class without it. The pointer refers into the object, so it is valid only while
        // the SharedPtr holds it.
        auto* array = dynamic_cast<IMemoryObjectArray*>(object.GetPtr());
        ASSERT_NE(nullptr, array);
        EXPECT_EQ(0u, array->GetNumObjects()) << "nothing before initialisation";
        ASSERT_EQ(CL_SUCCESS,
                  object->Initialize(CL_MEM_READ_WRITE, &format,
                                     static_cast<cl_uint>(c.dims.size()), c.dims.data(), nullptr,
                                     nullptr, 0, 0));
        EXPECT_EQ(c.type, object->GetType());
        // The type is checked through the getter and through the info query, and both must name
        // the array type, not the type of a single layer.
        cl_mem_object_type reported = 0;
        EXPECT_EQ(CL_SUCCESS, object->GetInfo(CL_MEM_TYPE, sizeof(reported), &reported, nullptr));
        EXPECT_EQ(c.type, reported);
        EXPECT_EQ(c.count, array->GetNumObjects());
    }
}

} // namespace
