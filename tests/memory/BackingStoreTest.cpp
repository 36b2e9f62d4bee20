/*
 * Exercises GenericMemObjectBackingStore, which lays out and then allocates or borrows the bytes
 * behind a memory object, and the windows (sub-stores) cut from such a store. A test builds a
 * store on a heap, which settles the layout, calls AllocateData and reads the result through the
 * getters. Lifetime runs on a pendency count: a new store starts with one, and removing the last
 * destroys it and returns its storage to the heap. A sub-store also holds a pendency on the store
 * its window lies in. The heap must therefore outlive the stores made on it.
 */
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

// Tests declare the holder before their stores. Locals are destroyed in reverse order, so the
// stores give back their memory before clDeleteHeap runs.
struct HeapHolder
{
    HeapHolder() { Zemyx::OpenCL::Utils::clCreateHeap(0, 0, &heap); }
    ~HeapHolder() { Zemyx::OpenCL::Utils::clDeleteHeap(heap); }
    ClHeap heap = nullptr;
};

/// Owns one pendency of a store.
struct StoreRef
{
    // Adds no pendency: it takes over the one a new store starts with, and the destructor gives
    // that one back. Two StoreRefs on the same pendency would remove it twice.
    explicit StoreRef(GenericMemObjectBackingStore* store) : store(store) {}
    ~StoreRef() { store->RemovePendency(); }
    GenericMemObjectBackingStore* operator->() const { return store; }
    GenericMemObjectBackingStore* store;
};

// The StoreRef is returned as a temporary, so it is built directly in the caller's variable and no
// copy ever removes the pendency early.
StoreRef MakeStore(ClHeap heap, cl_mem_flags flags, const cl_image_format* format,
                   cl_uint dimCount, std::vector<size_t> dims, const size_t* pitches,
                   void* hostPtr = nullptr)
{
    // Pads with zeros to three entries, so a case may list just the dimensions it uses. The vector
    // is taken by value, so the case table keeps its short form.
    dims.resize(3, 0);
    return StoreRef(new GenericMemObjectBackingStore(flags, format, dimCount, dims.data(), pitches,
                                                     hostPtr, 128, 128, false, heap, 0, nullptr));
}

// Host memory with a chosen misalignment. Since raw is aligned to twice the requested alignment,
// the address of ptr is known exactly: with alignment 128 and misalign 64 it is a multiple of 64
// but not of 128. The extra alignment * 2 bytes leave room for the shift, and misalign must not
// exceed them.
struct AlignedBlock
{
    AlignedBlock(size_t size, size_t alignment, size_t misalign = 0)
        : raw(static_cast<char*>(std::aligned_alloc(alignment * 2, size + alignment * 2)))
    {
        ptr = raw + misalign;
        // The pattern repeats only after 256 bytes, because 7 is odd, so a copy shifted by less
        // than that does not compare equal.
        for (size_t i = 0; i < size; ++i)
            ptr[i] = static_cast<char>(i * 7);
    }
    // Frees raw, not ptr: ptr may point into the middle of the allocation.
    ~AlignedBlock() { std::free(raw); }
    char* raw;
    char* ptr;
};

} // namespace

TEST(BackingStoreTest, ElementSizeFollowsTheFormatTables)
{
    // Channel count times channel size gives 4 * 4 = 16 for RGBA float, while the packed 565 type
    // is 2 bytes for the whole pixel. A size of 0 is the answer for a pair that is not supported,
    // be it the order and type together (CL_ABGR with CL_UNORM_INT8) or an unknown type (0x1234).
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
    // No format means one-byte elements, which is why the dimensions of stores made without a
    // format are plain byte counts.
    EXPECT_EQ(1u, GenericMemObjectBackingStore::get_element_size(nullptr));
}

TEST(BackingStoreTest, LayoutTakesTheLargerOfGivenAndNeededPitch)
{
    HeapHolder heap;
    const cl_image_format rgba8 = {CL_RGBA, CL_UNSIGNED_INT8};
    // The needed row pitch is width times element size, here 100 * 4 = 400. A given 512 wins and
    // makes the size 512 * 10 = 5120; a given 256 is too small and gives way to 400. In the 3-D
    // case the needed slice pitch is 10 * 10 = 100, so the given 10000 wins and four slices take
    // 40000 bytes. A 1-D store reports both pitches as 0, and its size comes from the width alone.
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
    // 3 * 4 + 2 * 400 = 812. The third coordinate is 1, but the store has two dimensions; counting
    // it would add a slice of 4000 bytes.
    EXPECT_EQ(812u, store->GetRawDataOffset(origin));
}

TEST(BackingStoreTest, RejectsLayoutsWhoseSizeWraps)
{
    HeapHolder heap;
    const cl_image_format rgbaF = {CL_RGBA, CL_FLOAT};
    // With a 64-bit size_t this is 2^63, the smallest power of two that wraps when doubled.
    const size_t huge = SIZE_MAX / 2 + 1;
    // Some products wrap to values that look harmless. 2^63 elements of 16 bytes give 0, and so do
    // 2^20 * 2^30 * 2^30 bytes, although the slice pitch of 2^50 still fits. Three rows of 2^63
    // bytes wrap back to 2^63. The check has to cover each multiplication, not just look at the
    // final number.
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
        // A bad layout does not stop the construction. The store remembers it, refuses to allocate
        // and has no data, yet it is still released through its pendency like a good one.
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
    // Plain CL_MEM_USE_HOST_PTR works directly on a 64-aligned block. Adding CL_MEM_READ_ONLY
    // makes the 16384-byte block at that address a copy, whereas 128-byte alignment, the smaller
    // 4096-byte size or the extra usm flag keeps it in place.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        size_t size;
        // 64 yields an address that is 64-aligned but not 128-aligned; 0 yields one that satisfies
        // both.
        size_t misalign;
        bool aliased;
        // Independent of aliased: a read-only store that copied the data still reports the
        // application's pointer, while CL_MEM_COPY_HOST_PTR reports null.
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
        // For an aliased store this compares the block with itself; for the copying cases it shows
        // that the host data arrived.
        EXPECT_EQ(0, std::memcmp(store->GetRawData(), block.ptr, c.size));
        if (!c.aliased)
        {
            // Storage of the store's own follows the alignment of 128 that MakeStore passes in; an
            // aliased block keeps whatever address the host gave it.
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
    // The address ends in 0x40, so it is 64-aligned but not 128-aligned, just like the 16384-byte
    // case that is copied. Here the size of 2^30 bytes turns the decision to use in place.
    const size_t size = size_t(1) << 30;
    auto* store = new GenericMemObjectBackingStore(CL_MEM_USE_HOST_PTR | CL_MEM_READ_ONLY, nullptr,
                                                   1, &size, nullptr, fake, 128, 128, false,
                                                   heap.heap, 0, nullptr);
    // Asked without AllocateData: the constructor has already taken the host address as the data
    // pointer.
    EXPECT_EQ(fake, store->GetRawData());
    store->RemovePendency();
}

TEST(BackingStoreTest, HeapLimitFailsTheAllocation)
{
    ClHeap heap = nullptr;
    Zemyx::OpenCL::Utils::clCreateHeap(0, 1024, &heap);
    {
        // 4096 bytes do not fit under the heap limit of 1024. The inner scope ends the store
        // before the heap is deleted below.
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
    // Both calls return the new count, so the first pendency belongs to whoever created the store.
    EXPECT_EQ(2, store->AddPendency());
    EXPECT_EQ(1, store->RemovePendency());
    // One pendency is left, so the storage must still be writable here.
    std::memset(store->GetRawData(), 1, 64);
    // The last pendency destroys the store; the pointer must not be used after this, and the heap
    // is asked instead.
    EXPECT_EQ(0, store->RemovePendency());
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(heap.heap));
}

namespace
{

/// Pendencies currently held on `store`.
long PendencyOf(IOCLDevBackingStore* store)
{
    // AddPendency returns the new count, so one less is what was held before. The caller must know
    // the store is alive with at least one pendency; otherwise the removal below would be the last
    // one.
    const long count = store->AddPendency() - 1;
    store->RemovePendency();
    return count;
}

/// A store a device published in place of the object's own: its own bytes and
/// a pendency count that deletes nothing, so the test can read it to the end.
class PublishedStore : public IOCLDevBackingStore
{
public:
    explicit PublishedStore(size_t size) : bytes(size, 0) {}
    ~PublishedStore() override = default;

    void* GetRawData() const override { return const_cast<char*>(bytes.data()); }
    size_t GetRawDataSize() const override { return bytes.size(); }
    const size_t* GetDimentions() const override { return dims; }
    const size_t* GetPitch() const override { return pitches; }
    size_t GetElementSize() const override { return 1; }
    long AddPendency() override { return ++pendency; }
    long RemovePendency() override { return --pendency; }

    std::vector<char> bytes;
    // The dimensions and pitches stay zero: the window test passes a separate store as the source
    // of the layout.
    size_t dims[3] = {0, 0, 0};
    size_t pitches[2] = {0, 0};
    // Starts at 1 for the test itself. The object lives on the stack, so reaching 0 must not
    // delete it.
    long pendency = 1;
};

} // namespace

TEST(BackingStoreTest, SubStoreIsAWindowWithTheParentsLayoutAndHostPointer)
{
    HeapHolder heap;
    const cl_image_format rgba8 = {CL_RGBA, CL_UNSIGNED_INT8};
    const cl_mem_flags use = CL_MEM_USE_HOST_PTR;
    // The window starts at origin[1] * row pitch + origin[0] * element size and spans whole rows
    // of the parent. The 2-D case gives 2 * 400 + 3 * 4 = 812 and 3 * 400 = 1200 bytes. The case
    // at 15360 ends exactly at 16384, the last position allowed.
    struct Case
    {
        const char* name;
        cl_mem_flags parentFlags;
        const cl_image_format* format;
        cl_uint dimCount;
        std::vector<size_t> parentDims;
        size_t misalign;  // of the host block, when the parent has one
        bool hostPtr;      // the parent is given the host block
        bool hostPtrKept;  // the sub-store reports the host block shifted
        std::vector<size_t> origin, size;
        size_t offset, rawSize;
    } cases[] = {
        {"no host pointer", CL_MEM_READ_WRITE, nullptr, 1, {16384}, 0, false, false,
         {256, 0, 0}, {1024, 0, 0}, 256, 1024},
        {"host memory used", use, nullptr, 1, {16384}, 0, true, true, {256, 0, 0},
         {1024, 0, 0}, 256, 1024},
        {"host memory copied, kept", use | CL_MEM_READ_ONLY, nullptr, 1, {16384}, 64, true, true,
         {256, 0, 0}, {1024, 0, 0}, 256, 1024},
        {"host memory copied, forgotten", CL_MEM_COPY_HOST_PTR, nullptr, 1, {16384}, 0, true,
         false, {256, 0, 0}, {1024, 0, 0}, 256, 1024},
        {"window reaching the end", CL_MEM_READ_WRITE, nullptr, 1, {16384}, 0, false, false,
         {15360, 0, 0}, {1024, 0, 0}, 15360, 1024},
        {"2-D parent", use, &rgba8, 2, {100, 10}, 0, true, true, {3, 2, 0}, {10, 3, 0}, 812,
         1200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the parent, so the host memory is still there when the parent and its
        // window are destroyed.
        AlignedBlock block(16384, 128, c.misalign);
        StoreRef parent = MakeStore(heap.heap, c.parentFlags, c.format, c.dimCount, c.parentDims,
                                    nullptr, c.hostPtr ? block.ptr : nullptr);
        ASSERT_TRUE(parent->AllocateData());
        char* parentData = static_cast<char*>(parent->GetRawData());

        const cl_mem_flags subFlags = CL_MEM_READ_ONLY;
        // The parent is passed twice: as the store whose bytes the window lies in, and as the one
        // whose layout it takes over. In the other tests these can be two different stores.
        StoreRef sub(new GenericMemObjectBackingStore(subFlags, parent.store, c.origin.data(),
                                                      c.size.data(), *parent.store));
        ASSERT_TRUE(sub->HasValidLayout());
        EXPECT_EQ(parentData + c.offset, sub->GetRawData());
        // With a read-only parent that copied its host block, the two pointers part: the data lies
        // in the parent's copy, while the reported host pointer is the same offset into the
        // application's block.
        EXPECT_EQ(c.hostPtrKept ? block.ptr + c.offset : nullptr,
                  sub->GetUserProvidedHostMapPtr());
        EXPECT_EQ(c.rawSize, sub->GetRawDataSize());
        EXPECT_EQ(c.dimCount, sub->GetDimCount());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.size[i], sub->GetDimentions()[i]) << i;
        EXPECT_EQ(parent->GetPitch()[0], sub->GetPitch()[0]);
        EXPECT_EQ(parent->GetPitch()[1], sub->GetPitch()[1]);
        EXPECT_EQ(parent->GetElementSize(), sub->GetElementSize());
        EXPECT_EQ(parent->GetFormat()->image_channel_order,
                  sub->GetFormat()->image_channel_order);
        EXPECT_EQ(parent->GetFormat()->image_channel_data_type,
                  sub->GetFormat()->image_channel_data_type);
        EXPECT_EQ(parent->GetAlignment(), sub->GetAlignment());
        // The flags are the sub-store's own, even where the parent was made with different ones.
        EXPECT_EQ(subFlags, sub->GetFlags());
        EXPECT_TRUE(sub->IsDataValid());
        EXPECT_EQ(parent.store, sub->GetParentStore());

        // The window has nothing to allocate and nothing to copy in: the
        // parent's bytes stay where they are, whatever the sub-store records
        // as the application's memory.
        std::memset(parentData + c.offset, 0x5A, c.rawSize);
        EXPECT_TRUE(sub->AllocateData());
        EXPECT_EQ(parentData + c.offset, sub->GetRawData());
        // Looks at the last byte of the window. Had AllocateData copied the host block in, byte
        // 1279 would hold 1279 * 7 modulo 256 = 0xF9 instead of 0x5A.
        EXPECT_EQ(0x5A, static_cast<unsigned char>(parentData[c.offset + c.rawSize - 1]));
    }
}

TEST(BackingStoreTest, SubStoreHoldsThePublishedParentStoreUntilItIsDestroyed)
{
    HeapHolder heap;
    StoreRef layout = MakeStore(heap.heap, CL_MEM_READ_WRITE, nullptr, 1, {4096}, nullptr);
    ASSERT_TRUE(layout->AllocateData());
    // A device replaced the parent's published store: the window lies in the
    // published bytes and keeps that store, not the parent's own one.
    PublishedStore published(4096);
    const size_t origin[3] = {512, 0, 0};
    const size_t size[3] = {256, 0, 0};

    // The window is cut from published, while the layout comes from the store passed last. Only
    // the first is kept alive by the sub-store, so the count of layout stays at 1 throughout.
    auto* sub = new GenericMemObjectBackingStore(CL_MEM_READ_WRITE, &published, origin, size,
                                                 *layout.store);
    EXPECT_EQ(published.bytes.data() + 512, sub->GetRawData());
    EXPECT_EQ(2, published.pendency);
    EXPECT_EQ(1, PendencyOf(layout.store));

    // The sub-store's own pendencies are its own.
    EXPECT_EQ(2, sub->AddPendency());
    EXPECT_EQ(1, sub->RemovePendency());
    EXPECT_EQ(2, published.pendency);

    // Removing the last pendency destroys the sub-store, which is when it gives back the one it
    // held on published.
    EXPECT_EQ(0, sub->RemovePendency());
    EXPECT_EQ(1, published.pendency);
    EXPECT_EQ(1, PendencyOf(layout.store));
}

TEST(BackingStoreTest, SubStoreKeepsTheParentsStorageAfterTheParentIsLetGo)
{
    HeapHolder heap;
    auto* parent = new GenericMemObjectBackingStore(CL_MEM_READ_WRITE, nullptr, 1,
                                                    std::vector<size_t>{4096, 0, 0}.data(),
                                                    nullptr, nullptr, 128, 128, false, heap.heap,
                                                    0, nullptr);
    ASSERT_TRUE(parent->AllocateData());
    const size_t origin[3] = {1024, 0, 0};
    const size_t size[3] = {1024, 0, 0};
    auto* sub = new GenericMemObjectBackingStore(CL_MEM_READ_WRITE, parent, origin, size, *parent);
    EXPECT_EQ(2, PendencyOf(parent));

    // The creator's pendency is gone, but the one the sub-store holds keeps the parent and its
    // 4096 bytes.
    EXPECT_EQ(1, parent->RemovePendency());
    std::memset(sub->GetRawData(), 3, 1024);
    EXPECT_EQ(4096u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(heap.heap));

    // The sub-store frees nothing of its own; its last pendency lets the
    // parent go, and the parent frees the storage.
    EXPECT_EQ(0, sub->RemovePendency());
    // Zero proves the chain: the sub-store's end removed the parent's last pendency, and with it
    // the storage.
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(heap.heap));
}

TEST(BackingStoreTest, SubStoreOutsideTheParentsStorageHasNoWindow)
{
    HeapHolder heap;
    const cl_image_format rgba8 = {CL_RGBA, CL_UNSIGNED_INT8};
    // 3072 + 1025 ends one byte past 4096, and an origin of 4097 is refused even for an empty
    // window. SIZE_MAX - 15 plus 32 wraps to 16, which a simple comparison of the sum would
    // accept. Rows 8 to 10 of a ten-row image would end at 3200 + 1200 = 4400, beyond its 4000
    // bytes.
    struct Case
    {
        const char* name;
        const cl_image_format* format;
        cl_uint dimCount;
        std::vector<size_t> parentDims;
        std::vector<size_t> origin, size;
    } cases[] = {
        {"one past the end", nullptr, 1, {4096}, {3072, 0, 0}, {1025, 0, 0}},
        {"origin past the end", nullptr, 1, {4096}, {4097, 0, 0}, {0, 0, 0}},
        {"origin and size wrap", nullptr, 1, {4096}, {SIZE_MAX - 15, 0, 0}, {32, 0, 0}},
        {"size wraps", &rgba8, 1, {1024}, {0, 0, 0}, {SIZE_MAX / 2, 0, 0}},
        {"row offset wraps", &rgba8, 2, {100, 10}, {0, SIZE_MAX / 100, 0}, {1, 1, 0}},
        {"rows past the end", &rgba8, 2, {100, 10}, {0, 8, 0}, {100, 3, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreRef parent =
            MakeStore(heap.heap, CL_MEM_READ_WRITE, c.format, c.dimCount, c.parentDims, nullptr);
        ASSERT_TRUE(parent->AllocateData());
        {
            StoreRef sub(new GenericMemObjectBackingStore(CL_MEM_READ_WRITE, parent.store,
                                                          c.origin.data(), c.size.data(),
                                                          *parent.store));
            EXPECT_FALSE(sub->HasValidLayout());
            EXPECT_EQ(nullptr, sub->GetRawData());
            EXPECT_EQ(nullptr, sub->GetUserProvidedHostMapPtr());
            EXPECT_FALSE(sub->AllocateData());
            // A sub-store without a window still holds its pendency on the parent, so its
            // destructor has to release it in this case as well; the count of 1 below confirms
            // that.
            EXPECT_EQ(2, PendencyOf(parent.store));
        }
        EXPECT_EQ(1, PendencyOf(parent.store));
    }
}
