#include "TestSupport.h"

#include "GenericMemObjectBackingStore.h"

#include <CL/cl_ext_zemyx.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace MemoryTests;
using Zemyx::OpenCL::Utils::ClHeap;

namespace
{

struct HeapHolder
{
    HeapHolder() { Zemyx::OpenCL::Utils::clCreateHeap(0, 0, &heap); }
    ~HeapHolder() { Zemyx::OpenCL::Utils::clDeleteHeap(heap); }
    ClHeap heap = nullptr;
};

/// Owns one pendency of a store.
struct StoreRef
{
    explicit StoreRef(GenericMemObjectBackingStore* store) : store(store) {}
    ~StoreRef() { store->RemovePendency(); }
    GenericMemObjectBackingStore* operator->() const { return store; }
    GenericMemObjectBackingStore* store;
};

StoreRef MakeStore(ClHeap heap, cl_mem_flags flags, const cl_image_format* format,
                   cl_uint dimCount, std::vector<size_t> dims, const size_t* pitches,
                   void* hostPtr = nullptr)
{
    dims.resize(3, 0);
    return StoreRef(new GenericMemObjectBackingStore(flags, format, dimCount, dims.data(), pitches,
                                                     hostPtr, 128, 128, false, heap, 0, nullptr));
}

struct AlignedBlock
{
    AlignedBlock(size_t size, size_t alignment, size_t misalign = 0)
        : raw(static_cast<char*>(std::aligned_alloc(alignment * 2, size + alignment * 2)))
    {
        ptr = raw + misalign;
        for (size_t i = 0; i < size; ++i)
            ptr[i] = static_cast<char>(i * 7);
    }
    ~AlignedBlock() { std::free(raw); }
    char* raw;
    char* ptr;
};

} // namespace

TEST(BackingStoreTest, ElementSizeFollowsTheFormatTables)
{
    struct Case
    {
        cl_image_format format;
        size_t size;
    } cases[] = {
        {{CL_RGBA, CL_UNSIGNED_INT8}, 4},  {{CL_RGBA, CL_FLOAT}, 16},
        {{CL_RGB, CL_UNORM_SHORT_565}, 2}, {{CL_ABGR, CL_UNORM_INT8}, 0},
        {{CL_RG, CL_HALF_FLOAT}, 4},       {{CL_sBGRA, CL_UNORM_INT8}, 4},
        {{CL_R, 0x1234}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, GenericMemObjectBackingStore::get_element_size(&c.format))
            << std::hex << c.format.image_channel_order << " " << c.format.image_channel_data_type;
    EXPECT_EQ(1u, GenericMemObjectBackingStore::get_element_size(nullptr));
}

TEST(BackingStoreTest, LayoutTakesTheLargerOfGivenAndNeededPitch)
{
    HeapHolder heap;
    const cl_image_format rgba8 = {CL_RGBA, CL_UNSIGNED_INT8};
    struct Case
    {
        const cl_image_format* format;
        cl_uint dimCount;
        std::vector<size_t> dims;
        std::vector<size_t> pitches;
        size_t rowPitch, slicePitch, size;
    } cases[] = {
        {&rgba8, 2, {100, 10}, {}, 400, 4000, 4000},
        {&rgba8, 2, {100, 10}, {512, 0}, 512, 5120, 5120},
        {&rgba8, 2, {100, 10}, {256, 0}, 400, 4000, 4000},
        {nullptr, 3, {10, 10, 4}, {0, 10000}, 10, 10000, 40000},
        {nullptr, 1, {1000}, {}, 0, 0, 1000},
    };
    for (const Case& c : cases)
    {
        StoreRef store = MakeStore(heap.heap, CL_MEM_READ_WRITE, c.format, c.dimCount, c.dims,
                                   c.pitches.empty() ? nullptr : c.pitches.data());
        EXPECT_EQ(c.rowPitch, store->GetPitch()[0]);
        EXPECT_EQ(c.slicePitch, store->GetPitch()[1]);
        EXPECT_EQ(c.size, store->GetRawDataSize());
        EXPECT_TRUE(store->AllocateData());
    }
}

TEST(BackingStoreTest, RawDataOffsetIgnoresCoordinatesBeyondTheDimensionCount)
{
    HeapHolder heap;
    const cl_image_format rgba8 = {CL_RGBA, CL_UNSIGNED_INT8};
    StoreRef store = MakeStore(heap.heap, CL_MEM_READ_WRITE, &rgba8, 2, {100, 10}, nullptr);
    const size_t origin[3] = {3, 2, 1};
    EXPECT_EQ(812u, store->GetRawDataOffset(origin));
}

TEST(BackingStoreTest, RejectsLayoutsWhoseSizeWraps)
{
    HeapHolder heap;
    const cl_image_format rgbaF = {CL_RGBA, CL_FLOAT};
    const size_t huge = SIZE_MAX / 2 + 1;
    struct Case
    {
        const cl_image_format* format;
        cl_uint dimCount;
        std::vector<size_t> dims;
        std::vector<size_t> pitches;
    } cases[] = {
        {&rgbaF, 1, {huge}, {}},
        {&rgbaF, 2, {huge, 2}, {}},
        {nullptr, 2, {16, 3}, {huge, 0}},
        {nullptr, 3, {16, 1 << 30, 1 << 30}, {1 << 20, 0}},
        {nullptr, 3, {16, 16, 3}, {0, huge}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dims[0]);
        StoreRef store = MakeStore(heap.heap, CL_MEM_READ_WRITE, c.format, c.dimCount, c.dims,
                                   c.pitches.empty() ? nullptr : c.pitches.data());
        EXPECT_FALSE(store->HasValidLayout());
        EXPECT_FALSE(store->AllocateData());
        EXPECT_EQ(nullptr, store->GetRawData());
    }
}

TEST(BackingStoreTest, HostPointerPolicy)
{
    HeapHolder heap;
    const cl_mem_flags use = CL_MEM_USE_HOST_PTR;
    const cl_mem_flags usm = CL_MEM_USM_ALLOCATION_ZEMYX;
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        size_t size;
        size_t misalign;
        bool aliased;
        bool pointerKept;
    } cases[] = {
        {"use, 64-aligned", use, 16384, 64, true, true},
        {"read-only use, 64-aligned", use | CL_MEM_READ_ONLY, 16384, 64, false, true},
        {"read-only use, 128-aligned", use | CL_MEM_READ_ONLY, 16384, 0, true, true},
        {"read-only use, below 8 KiB", use | CL_MEM_READ_ONLY, 4096, 64, true, true},
        {"read-only use, flag bit 50", use | CL_MEM_READ_ONLY | usm, 16384, 64, true, true},
        {"copy", CL_MEM_COPY_HOST_PTR, 16384, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AlignedBlock block(c.size, 128, c.misalign);
        StoreRef store = MakeStore(heap.heap, c.flags, nullptr, 1, {c.size}, nullptr, block.ptr);
        ASSERT_TRUE(store->AllocateData());
        EXPECT_EQ(c.aliased, store->GetRawData() == block.ptr);
        EXPECT_EQ(c.pointerKept ? block.ptr : nullptr, store->GetUserProvidedHostMapPtr());
        EXPECT_EQ(0, std::memcmp(store->GetRawData(), block.ptr, c.size));
        if (!c.aliased)
        {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(store->GetRawData()) % 128);
        }
        EXPECT_TRUE(store->IsDataValid());
    }
}

TEST(BackingStoreTest, ReadOnlyHostPointerOfAtLeastOneGibIsUsedInPlace)
{
    HeapHolder heap;
    // Never touched: the policy looks only at the address and the size.
    char* fake = reinterpret_cast<char*>(uintptr_t(0x10000040));
    const size_t size = size_t(1) << 30;
    auto* store = new GenericMemObjectBackingStore(CL_MEM_USE_HOST_PTR | CL_MEM_READ_ONLY, nullptr,
                                                   1, &size, nullptr, fake, 128, 128, false,
                                                   heap.heap, 0, nullptr);
    EXPECT_EQ(fake, store->GetRawData());
    store->RemovePendency();
}

TEST(BackingStoreTest, HeapLimitFailsTheAllocation)
{
    ClHeap heap = nullptr;
    Zemyx::OpenCL::Utils::clCreateHeap(0, 1024, &heap);
    {
        StoreRef store = MakeStore(heap, CL_MEM_READ_WRITE, nullptr, 1, {4096}, nullptr);
        EXPECT_FALSE(store->AllocateData());
        EXPECT_EQ(nullptr, store->GetRawData());
    }
    Zemyx::OpenCL::Utils::clDeleteHeap(heap);
}

TEST(BackingStoreTest, PendenciesKeepTheStoreAlive)
{
    HeapHolder heap;
    auto* store = new GenericMemObjectBackingStore(CL_MEM_READ_WRITE, nullptr, 1,
                                                   std::vector<size_t>{64, 0, 0}.data(), nullptr,
                                                   nullptr, 128, 128, false, heap.heap, 0, nullptr);
    ASSERT_TRUE(store->AllocateData());
    EXPECT_EQ(2, store->AddPendency());
    EXPECT_EQ(1, store->RemovePendency());
    std::memset(store->GetRawData(), 1, 64);
    EXPECT_EQ(0, store->RemovePendency());
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(heap.heap));
}
