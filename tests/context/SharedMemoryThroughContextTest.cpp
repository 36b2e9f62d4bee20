/*
 * Exercises memory shared between host and device: SVM and USM allocations, lookup by address,
 * frees, and buffers laid over SVM. The fixture gives each test a fresh context and a typed query
 * helper, and the tests compare the context's address lists with what they allocated and freed.
 * The two kinds are tracked apart, so an SVM pointer is refused by the USM frees. Later tests
 * register events that a blocking free must wait for, follow who holds those events' references,
 * and finally allocate and free from several threads.
 */
#include "ContextTestSupport.h"

#include "SharedBuffer.h"
#include "events_manager.h"
#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <thread>
#include <vector>

using namespace ContextTests;

namespace
{

// Reads the limit from the CPU device, so the size test adapts to the machine. A failed query is
// reported and returns 0.
cl_ulong MaxAllocSize()
{
    cl_ulong size = 0;
    EXPECT_EQ(CL_SUCCESS, CpuRootDevice()->GetInfo(CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(size),
                                                   &size, nullptr));
    return size;
}

// The alignment must not be 0, because it is the divisor. Callers replace 0 with a real alignment
// or skip the check.
bool AlignedTo(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

class SharedMemoryTest : public ::testing::Test
{
protected:
    // T must have exactly the size of the answer: the returned size is compared with sizeof(T), so
    // a caller that picks the wrong type fails here. If the query fails, the zeroed value is
    // returned. It asks the fixture's own context, so addresses of another context are not found
    // through it.
    template <class T> T AllocInfo(const void* pointer, cl_mem_info_zemyx name)
    {
        T value{};
        size_t size = 0;
        EXPECT_EQ(CL_SUCCESS, Module().GetMemAllocInfoZEMYX(context.handle, pointer, name,
                                                             sizeof(value), &value, &size));
        EXPECT_EQ(sizeof(T), size);
        return value;
    }

    // The test framework builds a new fixture object for each test, so allocations and address
    // lists start from an empty context.
    ScopedContext context;
};

TEST_F(SharedMemoryTest, SvmAllocationRefusesBadFlagsSizesAndAlignments)
{
    // One byte above the device's limit, the smallest size that must be refused for being too
    // large.
    const cl_ulong tooLarge = MaxAllocSize() + 1;
    // The access flags are the bits 1, 2 and 4 for read-write, write-only and read-only, and at
    // most one may be set: 1 | 2 = 3 and 2 | 4 = 6 are refused. Atomics need the fine grain flag
    // beside them. Alignments must be powers of two up to 128, with 0 asking for the default.
    struct Case
    {
        const char* name;
        cl_svm_mem_flags flags;
        size_t size;
        cl_uint alignment;
        bool succeeds;
    } cases[] = {
        {"flags 0", 0, 64, 0, true},
        {"read only", CL_MEM_READ_ONLY, 64, 0, true},
        {"fine grain", CL_MEM_SVM_FINE_GRAIN_BUFFER, 64, 0, true},
        {"fine grain with atomics", CL_MEM_SVM_FINE_GRAIN_BUFFER | CL_MEM_SVM_ATOMICS, 64, 0,
         true},
        {"atomics alone", CL_MEM_SVM_ATOMICS, 64, 0, false},
        {"access 3", CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY, 64, 0, false},
        {"access 6", CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY, 64, 0, false},
        {"a buffer flag", CL_MEM_USE_HOST_PTR, 64, 0, false},
        {"bit 63", cl_svm_mem_flags(1) << 63, 64, 0, false},
        {"size 0", 0, 0, 0, false},
        {"above the maximum", 0, static_cast<size_t>(tooLarge), 0, false},
        {"largest size", 0, std::numeric_limits<size_t>::max(), 0, false},
        {"alignment 3", 0, 64, 3, false},
        {"alignment 256", 0, 64, 256, false},
        {"alignment 2^31", 0, 64, 0x80000000u, false},
        {"alignment 128", 0, 64, 128, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This call has no error code, so null is the sole sign of a refusal.
        void* pointer = Module().SVMAlloc(context.handle, c.flags, c.size, c.alignment);
        EXPECT_EQ(c.succeeds, pointer != nullptr);
        if (pointer)
            Module().SVMFree(context.handle, pointer);
    }
    // Accepted rows were freed and refused rows must have recorded nothing, so the list has to be
    // empty.
    EXPECT_TRUE(context.Get()->GetSVMAddresses().empty());
    // The address of the local table is not a context, while the other arguments match the
    // accepted row with flags 0.
    EXPECT_EQ(nullptr, Module().SVMAlloc(reinterpret_cast<cl_context>(&cases), 0, 64, 0));
}

TEST_F(SharedMemoryTest, EveryAcceptedSvmAlignmentHoldsOnEveryCall)
{
    // The allocations stay live together until the end, so every call has to find new memory.
    // Freeing each at once could hand out the same well aligned block again and again.
    std::vector<void*> live;
    for (cl_uint alignment : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u})
    {
        SCOPED_TRACE(alignment);
        // Small and odd sizes, and one just past 4096, show that the alignment does not depend on
        // the size being a multiple of it.
        for (size_t size : {1u, 3u, 100u, 4097u})
        {
            void* pointer = Module().SVMAlloc(context.handle, 0, size, alignment);
            ASSERT_NE(nullptr, pointer);
            // Alignment 0 asks for the default, which must be as strict as the largest accepted
            // value, 128.
            EXPECT_TRUE(AlignedTo(pointer, alignment == 0 ? 128 : alignment));
            live.push_back(pointer);
        }
    }
    void* first = live.front();
    SharedPtr<SVMBuffer> buffer = context.Get()->GetSVMBufferContainingAddr(first);
    ASSERT_TRUE(buffer);
    // Flags 0 make a read-write allocation.
    EXPECT_EQ(cl_mem_flags(CL_MEM_READ_WRITE), buffer->GetFlags());
    for (void* pointer : live)
        Module().SVMFree(context.handle, pointer);
    EXPECT_TRUE(context.Get()->GetSVMAddresses().empty());
}

TEST_F(SharedMemoryTest, SvmLookupsAndFreesByAddress)
{
    // With 1000 bytes the allocation covers offsets 0 to 999, so base + 999 is inside and base +
    // 1000 is already outside.
    auto* base = static_cast<char*>(Module().SVMAlloc(context.handle, 0, 1000, 0));
    ASSERT_NE(nullptr, base);
    SharedPtr<Context> owner = context.Get();
    EXPECT_TRUE(owner->IsSVMPointer(base));
    EXPECT_TRUE(owner->IsSVMPointer(base + 999));
    EXPECT_FALSE(owner->IsSVMPointer(base + 1000));
    EXPECT_FALSE(owner->IsSVMPointer(base - 1));
    EXPECT_FALSE(owner->IsSVMPointer(nullptr));
    EXPECT_FALSE(owner->IsSVMPointer(reinterpret_cast<void*>(UINTPTR_MAX)));
    // Two addresses in one allocation must lead to the same buffer object, not to two that
    // describe the same memory.
    EXPECT_EQ(owner->GetSVMBufferContainingAddr(base),
              owner->GetSVMBufferContainingAddr(base + 500));

    // Neither an interior pointer, nor another context, nor null frees it.
    Module().SVMFree(context.handle, base + 1);
    Module().SVMFree(context.handle, nullptr);
    // Has no allocation of its own, so freeing base through it must leave the first context's
    // allocation in place.
    ScopedContext other;
    Module().SVMFree(other.handle, base);
    EXPECT_TRUE(owner->IsSVMPointer(base));

    Module().SVMFree(context.handle, base);
    EXPECT_FALSE(owner->IsSVMPointer(base));
    // A second free is harmless.
    Module().SVMFree(context.handle, base);
}

TEST_F(SharedMemoryTest, UsmAllocationChecksItsArguments)
{
    cl_device_id device = CpuDeviceId();
    // Each list is made of key and value pairs closed by 0. The value 0 here is data and not the
    // terminator, which is why a second 0 follows.
    const cl_mem_properties_zemyx flags0[] = {CL_MEM_ALLOC_FLAGS_ZEMYX, 0, 0};
    const cl_mem_properties_zemyx flags1[] = {CL_MEM_ALLOC_FLAGS_ZEMYX, 1, 0};
    const cl_mem_properties_zemyx flags2[] = {CL_MEM_ALLOC_FLAGS_ZEMYX, 2, 0};
    const cl_mem_properties_zemyx twice[] = {CL_MEM_ALLOC_FLAGS_ZEMYX, 1,
                                             CL_MEM_ALLOC_FLAGS_ZEMYX, 1, 0};
    const cl_mem_properties_zemyx unknown[] = {0x1234, 1, 0};
    const cl_mem_properties_zemyx empty[] = {0};
    // A made-up handle that is not null, so it is refused for not belonging to the context rather
    // than for being missing.
    const cl_device_id stranger = reinterpret_cast<cl_device_id>(uintptr_t(0x4000));
    // The order matters: the value is used as an index into the types array in the loop below.
    enum Kind
    {
        Host,
        Dev,
        Shared
    };
    // Rows with two bad arguments fix the order of the checks. Alignment 3 with size 0 answers
    // CL_INVALID_VALUE, so alignment comes before size; size 0 with an unknown key answers
    // CL_INVALID_BUFFER_SIZE, so size comes before properties.
    struct Case
    {
        const char* name;
        Kind kind;
        cl_device_id device;
        const cl_mem_properties_zemyx* properties;
        size_t size;
        cl_uint alignment;
        cl_int expected;
    } cases[] = {
        {"host", Host, nullptr, nullptr, 64, 0, CL_SUCCESS},
        {"host, alignment 4096", Host, nullptr, nullptr, 64, 4096, CL_SUCCESS},
        {"host, alignment 3", Host, nullptr, nullptr, 64, 3, CL_INVALID_VALUE},
        {"host, empty list", Host, nullptr, empty, 64, 0, CL_SUCCESS},
        {"host, flags 0", Host, nullptr, flags0, 64, 0, CL_INVALID_PROPERTY},
        {"host, flags 1", Host, nullptr, flags1, 64, 0, CL_SUCCESS},
        {"host, flags 2", Host, nullptr, flags2, 64, 0, CL_INVALID_PROPERTY},
        {"host, key twice", Host, nullptr, twice, 64, 0, CL_INVALID_PROPERTY},
        {"host, unknown key", Host, nullptr, unknown, 64, 0, CL_INVALID_PROPERTY},
        {"host, size 0", Host, nullptr, nullptr, 0, 0, CL_INVALID_BUFFER_SIZE},
        {"host, largest size", Host, nullptr, nullptr, std::numeric_limits<size_t>::max(), 0,
         CL_INVALID_BUFFER_SIZE},
        {"size before properties", Host, nullptr, unknown, 0, 0, CL_INVALID_BUFFER_SIZE},
        {"alignment before size", Host, nullptr, nullptr, 0, 3, CL_INVALID_VALUE},
        {"device", Dev, device, nullptr, 64, 0, CL_SUCCESS},
        {"device without a device", Dev, nullptr, nullptr, 64, 0, CL_INVALID_DEVICE},
        {"device not of the context", Dev, stranger, nullptr, 64, 0, CL_INVALID_DEVICE},
        {"shared", Shared, device, nullptr, 64, 0, CL_SUCCESS},
        {"shared without a device", Shared, nullptr, nullptr, 64, 0, CL_SUCCESS},
        {"shared, another device", Shared, stranger, nullptr, 64, 0, CL_INVALID_DEVICE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value that no row expects, so a call that leaves the code unwritten fails
        // the comparison.
        cl_int error = 1;
        void* pointer = nullptr;
        switch (c.kind)
        {
        case Host:
            pointer = Module().USMHostAlloc(context.handle, c.properties, c.size, c.alignment,
                                            &error);
            break;
        case Dev:
            pointer = Module().USMDeviceAlloc(context.handle, c.device, c.properties, c.size,
                                              c.alignment, &error);
            break;
        case Shared:
            pointer = Module().USMSharedAlloc(context.handle, c.device, c.properties, c.size,
                                              c.alignment, &error);
            break;
        }
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(c.expected == CL_SUCCESS, pointer != nullptr);
        if (!pointer)
            continue;
        // Alignment 0 names no particular alignment to check, and it would also be a division by
        // zero in AlignedTo.
        if (c.alignment != 0)
        {
            EXPECT_TRUE(AlignedTo(pointer, c.alignment));
        }
        const cl_unified_shared_memory_type_zemyx types[] = {
            CL_MEM_TYPE_HOST_ZEMYX, CL_MEM_TYPE_DEVICE_ZEMYX, CL_MEM_TYPE_SHARED_ZEMYX};
        EXPECT_EQ(types[c.kind], AllocInfo<cl_uint>(pointer, CL_MEM_ALLOC_TYPE_ZEMYX));
        // Compares the list's address, not its contents. Among the accepted rows only the one
        // using flags1 sets a flag; those with no list or an empty one must report 0.
        EXPECT_EQ(c.properties == flags1 ? 1u : 0u,
                  AllocInfo<cl_ulong>(pointer, CL_MEM_ALLOC_FLAGS_ZEMYX));
        // A host allocation reports no device. For the others the answer is the device passed in,
        // so shared memory allocated without one reports null.
        EXPECT_EQ(c.kind == Host ? nullptr : c.device,
                  AllocInfo<cl_device_id>(pointer, CL_MEM_ALLOC_DEVICE_ZEMYX));
        EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, pointer));
    }
    // Accepted rows have been freed one by one, so anything left here would come from a refused
    // row.
    EXPECT_TRUE(context.Get()->GetUSMAddresses().empty());

    cl_int error = 1;
    EXPECT_EQ(nullptr, Module().USMHostAlloc(reinterpret_cast<cl_context>(&cases), nullptr, 64, 0,
                                             &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    // No error pointer is fine.
    EXPECT_EQ(nullptr, Module().USMHostAlloc(context.handle, nullptr, 0, 0, nullptr));
}

TEST_F(SharedMemoryTest, LargestAlignmentIsHonouredOrRefusedCleanly)
{
    cl_int error = 1;
    // An alignment of 2^31 is a valid power of two that the platform may be unable to satisfy, so
    // both outcomes are accepted. A returned pointer must really have the alignment; a refusal
    // must come with an error code and leave nothing recorded.
    void* pointer = Module().USMHostAlloc(context.handle, nullptr, 64, 0x80000000u, &error);
    if (pointer)
    {
        EXPECT_EQ(CL_SUCCESS, error);
        EXPECT_TRUE(AlignedTo(pointer, 0x80000000u));
        EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, pointer));
    }
    else
        EXPECT_LT(error, 0);
    EXPECT_TRUE(context.Get()->GetUSMAddresses().empty());
}

TEST_F(SharedMemoryTest, AllocInfoAnswersForAnyAddressInside)
{
    auto* base = static_cast<char*>(
        Module().USMSharedAlloc(context.handle, CpuDeviceId(), nullptr, 256, 0, nullptr));
    ASSERT_NE(nullptr, base);
    // The first, a middle and the last byte of the 256 must all lead to the same base, size and
    // type.
    for (char* probe : {base, base + 100, base + 255})
    {
        EXPECT_EQ(base, AllocInfo<void*>(probe, CL_MEM_ALLOC_BASE_PTR_ZEMYX));
        EXPECT_EQ(256u, AllocInfo<size_t>(probe, CL_MEM_ALLOC_SIZE_ZEMYX));
        EXPECT_EQ(cl_uint(CL_MEM_TYPE_SHARED_ZEMYX),
                  AllocInfo<cl_uint>(probe, CL_MEM_ALLOC_TYPE_ZEMYX));
    }
    // An address outside is no error: the query succeeds with the unknown type, null pointers and
    // size 0. The ends are tested exactly, with base + 256 just past the allocation and base - 1
    // just before it. The highest address checks that the range comparison does not overflow.
    for (const void* outside : {static_cast<const void*>(base + 256),
                                static_cast<const void*>(base - 1), static_cast<const void*>(nullptr),
                                reinterpret_cast<const void*>(UINTPTR_MAX)})
    {
        EXPECT_EQ(cl_uint(CL_MEM_TYPE_UNKNOWN_ZEMYX),
                  AllocInfo<cl_uint>(outside, CL_MEM_ALLOC_TYPE_ZEMYX));
        EXPECT_EQ(nullptr, AllocInfo<void*>(outside, CL_MEM_ALLOC_BASE_PTR_ZEMYX));
        EXPECT_EQ(0u, AllocInfo<size_t>(outside, CL_MEM_ALLOC_SIZE_ZEMYX));
        EXPECT_EQ(nullptr, AllocInfo<cl_device_id>(outside, CL_MEM_ALLOC_DEVICE_ZEMYX));
    }

    // Eight bytes wide, so the unknown names below cannot be refused for a buffer that is too
    // small.
    cl_ulong value = 0;
    for (cl_mem_info_zemyx name : {0x4196u, 0x4199u, 0x1234u})
        EXPECT_EQ(CL_INVALID_VALUE, Module().GetMemAllocInfoZEMYX(context.handle, base, name,
                                                                   sizeof(value), &value, nullptr));
    // The size answer is a size_t of 8 bytes, so a 4-byte buffer must be refused rather than
    // filled with half the value.
    EXPECT_EQ(CL_INVALID_VALUE,
              Module().GetMemAllocInfoZEMYX(context.handle, base, CL_MEM_ALLOC_SIZE_ZEMYX, 4,
                                            &value, nullptr));
    // With no buffer the query reports just the needed size, the usual first step of a two-step
    // query.
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemAllocInfoZEMYX(context.handle, base,
                                                        CL_MEM_ALLOC_TYPE_ZEMYX, 0, nullptr,
                                                        &size));
    EXPECT_EQ(sizeof(cl_uint), size);
    // The allocation's own address is real memory but not a context handle, and that must be
    // noticed.
    EXPECT_EQ(CL_INVALID_CONTEXT,
              Module().GetMemAllocInfoZEMYX(reinterpret_cast<cl_context>(base), base,
                                            CL_MEM_ALLOC_SIZE_ZEMYX, 8, &value, nullptr));
    EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, base));
}

TEST_F(SharedMemoryTest, FreesTakeOnlyStartAddressesOfTheirOwnKind)
{
    // One allocation of each kind lives in the same context, so a free of the wrong kind can be
    // told from a free of an unknown address.
    auto* usm = static_cast<char*>(
        Module().USMHostAlloc(context.handle, nullptr, 128, 0, nullptr));
    void* svm = Module().SVMAlloc(context.handle, 0, 128, 0);
    ASSERT_NE(nullptr, usm);
    ASSERT_NE(nullptr, svm);

    // Freeing null succeeds and does nothing, in the plain and the blocking form alike.
    EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, nullptr));
    EXPECT_EQ(CL_SUCCESS, Module().USMBlockingFree(context.handle, nullptr));
    EXPECT_EQ(CL_INVALID_CONTEXT, Module().USMFree(reinterpret_cast<cl_context>(usm), usm));
    EXPECT_EQ(CL_INVALID_CONTEXT,
              Module().USMBlockingFree(reinterpret_cast<cl_context>(usm), usm));
    // An interior pointer is refused here, although AllocInfo accepts one: lookups take any
    // address inside, frees take the start.
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMFree(context.handle, usm + 1));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMBlockingFree(context.handle, usm + 1));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMFree(context.handle, svm));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMBlockingFree(context.handle, svm));
    // A valid start address is still refused when the context is not the one that allocated it.
    ScopedContext other;
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMFree(other.handle, usm));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMBlockingFree(other.handle, usm));

    // Succeeds just because the refused frees above left the allocation alone. Afterwards the
    // address is unknown, so both forms refuse it.
    EXPECT_EQ(CL_SUCCESS, Module().USMBlockingFree(context.handle, usm));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMFree(context.handle, usm));
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMBlockingFree(context.handle, usm));
    // The USM frees were given this pointer twice and must not have touched it.
    EXPECT_TRUE(context.Get()->IsSVMPointer(svm));
    Module().SVMFree(context.handle, svm);
}

TEST_F(SharedMemoryTest, GlobalVariableStorageIsADeviceAllocationOnlyAPlainFreeTakes)
{
    // Static storage outlives the context, so the registered address stays valid for as long as
    // the context may refer to it.
    alignas(64) static int variable[16];
    SharedPtr<Context> owner = context.Get();
    ASSERT_EQ(CL_SUCCESS,
              owner->USMDeviceAllocGlobalVariable(CpuDeviceId(), sizeof(variable), variable));
    // A second registration of the same address changes nothing.
    ASSERT_EQ(CL_SUCCESS,
              owner->USMDeviceAllocGlobalVariable(CpuDeviceId(), sizeof(variable), variable));
    EXPECT_EQ(1u, owner->GetUSMAddresses().size());
    // Element 3 lies 12 bytes into the array, so the lookup works by range here as for ordinary
    // allocations.
    EXPECT_EQ(static_cast<void*>(variable),
              AllocInfo<void*>(&variable[3], CL_MEM_ALLOC_BASE_PTR_ZEMYX));
    EXPECT_EQ(cl_uint(CL_MEM_TYPE_DEVICE_ZEMYX),
              AllocInfo<cl_uint>(variable, CL_MEM_ALLOC_TYPE_ZEMYX));

    // The refused blocking free must leave the entry in place, or the plain free on the next line
    // would find nothing.
    EXPECT_EQ(CL_INVALID_VALUE, Module().USMBlockingFree(context.handle, variable));
    EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, variable));
    EXPECT_TRUE(owner->GetUSMAddresses().empty());
    // The variable's storage is the program's: it is still there.
    variable[15] = 7;
    EXPECT_EQ(7, variable[15]);
}

TEST_F(SharedMemoryTest, BufferOverSvmSharesTheAllocation)
{
    auto* base = static_cast<unsigned char*>(Module().SVMAlloc(context.handle, 0, 1024, 0));
    ASSERT_NE(nullptr, base);
    cl_int error = 1;
    // The buffer covers bytes 256 to 511 of the allocation. Starting away from the base shows that
    // the offset is kept and not rounded back to the allocation's start.
    cl_mem buffer = Module().CreateBuffer(context.handle, CL_MEM_USE_HOST_PTR, 256, base + 256,
                                          &error);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, buffer);

    SharedPtr<MemoryObject> object = Module().GetMemoryObject(buffer);
    // With CL_MEM_USE_HOST_PTR over SVM the buffer works directly on the caller's memory and makes
    // no copy.
    EXPECT_EQ(static_cast<void*>(base + 256), object->GetBackingStoreData(nullptr));
    const unsigned char value = 0x5A;
    // For a buffer the first origin entry counts bytes and the other two stay 0. The unused
    // dimensions of the region below must be 1, since a 0 would make it empty.
    const size_t origin[3] = {10, 0, 0};
    const size_t one[3] = {1, 1, 1};
    ASSERT_EQ(CL_SUCCESS, object->WriteData(&value, origin, one, 0, 0));
    // Byte 10 of the buffer is byte 256 + 10 = 266 of the allocation.
    EXPECT_EQ(0x5A, base[266]);

    cl_bool usesSvm = CL_FALSE;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(buffer, CL_MEM_USES_SVM_POINTER,
                                                    sizeof(usesSvm), &usesSvm, nullptr));
    EXPECT_EQ(CL_TRUE, usesSvm);
    void* hostPtr = nullptr;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(buffer, CL_MEM_HOST_PTR, sizeof(hostPtr),
                                                    &hostPtr, nullptr));
    EXPECT_EQ(static_cast<void*>(base + 256), hostPtr);

    // A sub-buffer counts from the buffer, within the buffer.
    cl_buffer_region region = {128, 128};
    cl_mem sub = Module().CreateSubBuffer(buffer, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(static_cast<void*>(base + 384),
              Module().GetMemoryObject(sub)->GetBackingStoreData(nullptr));
    // Ends at 257, one byte past the buffer. The allocation continues there, so the limit has to
    // be the buffer's own size.
    region = {128, 129};
    EXPECT_EQ(nullptr,
              Module().CreateSubBuffer(buffer, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    // The sum SIZE_MAX + 2 wraps around to 1, so a check that simply adds origin and size would
    // let this region through.
    region = {SIZE_MAX, 2};
    EXPECT_EQ(nullptr,
              Module().CreateSubBuffer(buffer, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);

    // The buffers keep the memory after the allocation is freed.
    Module().SVMFree(context.handle, base);
    EXPECT_FALSE(context.Get()->IsSVMPointer(base));
    // Read through the object obtained before the free, which shows that the contents survived and
    // not just the handle.
    unsigned char back = 0;
    ASSERT_EQ(CL_SUCCESS, object->ReadData(&back, origin, one, 0, 0));
    EXPECT_EQ(0x5A, back);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer));
}

TEST_F(SharedMemoryTest, BufferOverSvmMustFitTheAllocation)
{
    auto* base = static_cast<unsigned char*>(Module().SVMAlloc(context.handle, 0, 1024, 0));
    ASSERT_NE(nullptr, base);
    // Offset and size together must stay within 1024 bytes: 1 + 1024 = 1025 is refused, and so is
    // 1000 + 100 for a copy, while 1000 + 24 just fits. The row that wraps uses 512 + (SIZE_MAX -
    // 100), which comes to 411 in size_t and would look small enough.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        size_t offset;
        size_t size;
        cl_int expected;
    } cases[] = {
        {"the whole allocation", CL_MEM_USE_HOST_PTR, 0, 1024, CL_SUCCESS},
        {"one byte past the end", CL_MEM_USE_HOST_PTR, 1, 1024, CL_INVALID_BUFFER_SIZE},
        {"a size that wraps", CL_MEM_USE_HOST_PTR, 512, SIZE_MAX - 100, CL_INVALID_BUFFER_SIZE},
        {"size 0", CL_MEM_USE_HOST_PTR, 16, 0, CL_INVALID_BUFFER_SIZE},
        {"a copy that runs past the end", CL_MEM_COPY_HOST_PTR, 1000, 100,
         CL_INVALID_BUFFER_SIZE},
        {"a copy inside", CL_MEM_COPY_HOST_PTR, 1000, 24, CL_SUCCESS},
    };
    // Filled before any buffer is made, since a copying buffer takes its contents at creation.
    std::memset(base, 0x33, 1024);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_int error = 1;
        cl_mem buffer =
            Module().CreateBuffer(context.handle, c.flags, c.size, base + c.offset, &error);
        EXPECT_EQ(c.expected, error);
        if (!buffer)
            continue;
        SharedPtr<MemoryObject> object = Module().GetMemoryObject(buffer);
        // Same address means shared memory. A buffer that uses the host pointer must have it, and
        // a copying one must have storage of its own.
        const bool shares = object->GetBackingStoreData(nullptr) == base + c.offset;
        EXPECT_EQ((c.flags & CL_MEM_USE_HOST_PTR) != 0, shares);
        unsigned char first = 0;
        const size_t origin[3] = {0, 0, 0};
        const size_t one[3] = {1, 1, 1};
        // The first byte must be 0x33 in both modes, whether it is read from the allocation or
        // from the copy.
        EXPECT_EQ(CL_SUCCESS, object->ReadData(&first, origin, one, 0, 0));
        EXPECT_EQ(0x33, first);
        EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer));
    }
    Module().SVMFree(context.handle, base);
}

TEST_F(SharedMemoryTest, BlockingFreeWaitsForTheRegisteredCommands)
{
    ExecutionModule* execution = FrameworkProxy::Instance()->GetExecutionModule();
    ASSERT_NE(nullptr, execution);
    void* pointer = Module().USMDeviceAlloc(context.handle, CpuDeviceId(), nullptr, 64, 0, nullptr);
    ASSERT_NE(nullptr, pointer);

    cl_int error = 1;
    // A user event stays incomplete until its status is set, so the test decides when the blocking
    // free may go on.
    cl_event gate = execution->CreateUserEvent(context.handle, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // Takes a second reference for the registration. The deleter below releases that one, and the
    // creator's own is released at the end of the test.
    ASSERT_EQ(CL_SUCCESS, execution->RetainEvent(gate));
    std::atomic<int> dropped{0};
    Module().RegisterUSMFreeWaitEvent(pointer,
                                      std::shared_ptr<_cl_event>(gate,
                                                                 [&, execution](cl_event event)
                                                                 {
                                                                     execution->ReleaseEvent(event);
                                                                     ++dropped;
                                                                 }));

    std::atomic<bool> freed{false};
    // The async policy forces a thread of its own. A deferred task would not start before get, and
    // wait_for would then answer deferred instead of timeout.
    auto blockingFree = std::async(std::launch::async,
                                   [&]
                                   {
                                       const cl_int result =
                                           Module().USMBlockingFree(context.handle, pointer);
                                       freed = true;
                                       return result;
                                   });
    // The gate is still open work, so the free must not have returned after 100 ms, and the
    // allocation must still be found by its address.
    EXPECT_EQ(std::future_status::timeout, blockingFree.wait_for(std::chrono::milliseconds(100)));
    EXPECT_FALSE(freed.load());
    EXPECT_TRUE(context.Get()->GetUSMBufferContainingAddr(pointer));

    // Completing the event is what releases the waiting thread; get then blocks until the free has
    // returned its result.
    EXPECT_EQ(CL_SUCCESS, execution->SetUserEventStatus(gate, CL_COMPLETE));
    EXPECT_EQ(CL_SUCCESS, blockingFree.get());
    EXPECT_FALSE(context.Get()->GetUSMBufferContainingAddr(pointer));
    // The free dropped the address's waits with their references.
    EXPECT_EQ(1, dropped.load());
    EXPECT_EQ(CL_SUCCESS, execution->ReleaseEvent(gate));
}

TEST_F(SharedMemoryTest, FreeWaitRegistryDropsOneEntryPerUnregistration)
{
    ExecutionModule* execution = FrameworkProxy::Instance()->GetExecutionModule();
    cl_int error = 1;
    cl_event first = execution->CreateUserEvent(context.handle, &error);
    cl_event second = execution->CreateUserEvent(context.handle, &error);
    // Serves as a key and is not an allocation: registering needs no known USM pointer. The
    // address after it is used below as a key that has no entry.
    const char address[1] = {};
    // Each registration holds a reference of its own; an entry that goes
    // drops it.
    std::atomic<int> dropped{0};
    // Pairs one retain with one release in the deleter, so the counter shows how many registry
    // entries have been let go.
    auto reference = [&, execution](cl_event event)
    {
        execution->RetainEvent(event);
        return std::shared_ptr<_cl_event>(event, [&, execution](cl_event e)
                                          {
                                              execution->ReleaseEvent(e);
                                              ++dropped;
                                          });
    };
    // The same event is registered twice, with another in between, to show that equal entries are
    // kept separately and go one at a time.
    Module().RegisterUSMFreeWaitEvent(address, reference(first));
    Module().RegisterUSMFreeWaitEvent(address, reference(second));
    Module().RegisterUSMFreeWaitEvent(address, reference(first));
    Module().UnregisterUSMFreeWaitEvent(address, first);
    EXPECT_EQ(1, dropped.load());
    // An address without entries and a null event both change nothing, so the counter stays at 1.
    Module().UnregisterUSMFreeWaitEvent(address + 1, first);
    Module().UnregisterUSMFreeWaitEvent(address, nullptr);
    EXPECT_EQ(1, dropped.load());
    // Takes the second entry of the first event, then the entry of the second event. A further
    // call for that event finds nothing and leaves the counter at 3.
    Module().UnregisterUSMFreeWaitEvent(address, first);
    EXPECT_EQ(2, dropped.load());
    Module().UnregisterUSMFreeWaitEvent(address, second);
    EXPECT_EQ(3, dropped.load());
    Module().UnregisterUSMFreeWaitEvent(address, second);
    EXPECT_EQ(3, dropped.load());
    // These are the creators' references; the registry's three have already been returned.
    EXPECT_EQ(CL_SUCCESS, execution->ReleaseEvent(first));
    EXPECT_EQ(CL_SUCCESS, execution->ReleaseEvent(second));
}

// Registrations hold their events through the events manager that is
// leaving: they go with it, while it still exists, and not with a manager
// that is not the one in use. A command that completes afterwards finds
// nothing to unregister.
TEST_F(SharedMemoryTest, FreeWaitsGoWithTheirLeavingEventsManager)
{
    ExecutionModule* execution = FrameworkProxy::Instance()->GetExecutionModule();
    ASSERT_NE(nullptr, execution);
    // The manager that owns the gate event, and the one the registration below depends on.
    EventsManager* manager = execution->GetEventsManager();
    cl_int error = 1;
    cl_event gate = execution->CreateUserEvent(context.handle, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const char address[1] = {};
    std::atomic<int> released{0};
    // The registration gets its own reference, so the gate is still usable after the entry has
    // been dropped.
    ASSERT_EQ(CL_SUCCESS, execution->RetainEvent(gate));
    Module().RegisterUSMFreeWaitEvent(address,
                                      std::shared_ptr<_cl_event>(gate,
                                                                 [&](cl_event event)
                                                                 {
                                                                     execution->ReleaseEvent(event);
                                                                     ++released;
                                                                 }));
    // A manager that was not in use. Naming it as the leaving one must not drop entries that
    // belong to another.
    EventsManager other;
    Module().SetFreeWaitEventsManager(nullptr, &other);
    EXPECT_EQ(0, released.load());

    // Now the leaving manager is the one in use, so the entry goes at once, inside this call and
    // not when the event completes.
    Module().SetFreeWaitEventsManager(nullptr, manager);
    EXPECT_EQ(1, released.load());
    Module().UnregisterUSMFreeWaitEvent(address, gate);
    EXPECT_EQ(1, released.load());

    // Puts the manager back before the gate completes, so completion runs with a manager in place
    // and no entry left for the address.
    Module().SetFreeWaitEventsManager(manager);
    EXPECT_EQ(CL_SUCCESS, execution->SetUserEventStatus(gate, CL_COMPLETE));
    EXPECT_EQ(CL_SUCCESS, execution->ReleaseEvent(gate));
}

TEST_F(SharedMemoryTest, ManyThreadsAllocateLookUpAndFree)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    // Threads count their failures here, and the total is compared once after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                SharedPtr<Context> owner = context.Get();
                for (int round = 0; round < kRounds; ++round)
                {
                    // Sizes run from 64 to 456 in steps of 8 and differ between threads. Thread 2
                    // in round 5 gets (62 + 5) % 50 = 17, so 64 + 136 = 200 bytes.
                    const size_t size = 64 + 8 * ((t * 31 + round) % 50);
                    auto* svm = static_cast<char*>(Module().SVMAlloc(context.handle, 0, size, 0));
                    auto* usm = static_cast<char*>(Module().USMSharedAlloc(
                        context.handle, nullptr, nullptr, size, 0, nullptr));
                    if (!svm || !usm)
                    {
                        ++failures;
                        continue;
                    }
                    // Each thread fills its memory with its own number, so overlapping allocations
                    // would show up in the check at the end of the round.
                    std::memset(svm, t, size);
                    std::memset(usm, t, size);
                    // Looks up the last byte, which must lead back to this thread's base. The
                    // reference is kept past the frees, so the memory is not given to another
                    // thread between the two SVM frees.
                    SharedPtr<SVMBuffer> found = owner->GetSVMBufferContainingAddr(svm + size - 1);
                    if (!found || found->GetAddress() != svm)
                        ++failures;
                    size_t got = 0;
                    Module().GetMemAllocInfoZEMYX(context.handle, usm + 1, CL_MEM_ALLOC_SIZE_ZEMYX,
                                                  sizeof(got), &got, nullptr);
                    if (got != size)
                        ++failures;
                    // Both frees race with the other threads; a double free
                    // is refused and changes nothing.
                    Module().SVMFree(context.handle, svm);
                    Module().SVMFree(context.handle, svm);
                    // The plain free must succeed once, after which the blocking form must refuse
                    // the same address.
                    if (Module().USMFree(context.handle, usm) != CL_SUCCESS ||
                        Module().USMBlockingFree(context.handle, usm) != CL_INVALID_VALUE)
                        ++failures;
                    // The reference taken before the free still reaches the
                    // memory.
                    if (found && static_cast<char*>(found->GetAddress())[0] != t)
                        ++failures;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Checked after the joins, when no thread can still add a failure or hold an allocation in the
    // lists.
    EXPECT_EQ(0, failures.load());
    EXPECT_TRUE(context.Get()->GetSVMAddresses().empty());
    EXPECT_TRUE(context.Get()->GetUSMAddresses().empty());
}

} // namespace
