#include "ClHeap.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <sys/mman.h>

namespace Zemyx::OpenCL::Utils
{

namespace
{
constexpr size_t PageSize = 4096;
constexpr size_t LargeAllocSize = 8192;
constexpr size_t MinMemalignAlignment = 8;
constexpr size_t kHugePageBytes = size_t(2) << 20;
constexpr size_t kHalfPage = PageSize / 2;

struct HeapRecord
{
    /// Most bytes that may be outstanding; all bits set means no limit.
    uint64_t limit;
    uint64_t allocated = 0;
    uint64_t committed = 0;
    std::map<void*, ClHeapEntry_t> blocks;
    std::mutex lock;
};

HeapRecord* AsRecord(ClHeap heap) { return static_cast<HeapRecord*>(heap); }

void ReleaseBlock(void* ptr, const ClHeapEntry_t& entry)
{
    // A mapped block starts in the first page of its mapping.
    if (entry.mapped)
        munmap(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(ptr) & ~(PageSize - 1)),
               entry.realSize);
    else
        free(ptr);
}

int AdvisePages(void* ptr, size_t size, int advice)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(ptr) & ~static_cast<uintptr_t>(PageSize - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(ptr) + size;
    return madvise(reinterpret_cast<void*>(start), end - start, advice);
}
} // namespace

int clCreateHeap(int unused, size_t limit, ClHeap* heap)
{
    auto* record = new HeapRecord;
    record->limit = limit ? limit : std::numeric_limits<uint64_t>::max();
    *heap = record;
    return 0;
}

int clDeleteHeap(ClHeap heap)
{
    HeapRecord* record = AsRecord(heap);
    {
        std::lock_guard<std::mutex> guard(record->lock);
        for (const auto& [ptr, entry] : record->blocks)
            ReleaseBlock(ptr, entry);
        record->blocks.clear();
    }
    delete record;
    return 0;
}

void* clAllocateFromHeap(ClHeap heap, size_t size, size_t alignment, bool forceMapping)
{
    HeapRecord* record = AsRecord(heap);
    std::lock_guard<std::mutex> guard(record->lock);

    // allocated never exceeds limit, so this cannot wrap for any size.
    if (size > record->limit - record->allocated)
        return nullptr;

    void* block = nullptr;
    size_t realSize = size;
    uint32_t mapped = 0;
    if (forceMapping || (isLargeAllocSize(size) && alignment <= PageSize))
    {
        // A block of huge-page size starts half a page into its mapping
        // when its alignment allows: a bulk copy between it and the
        // application's memory (malloc'ed, just past a page start, or
        // page-aligned) then never has source and destination a few bytes
        // apart modulo the page, where the C library's large copy runs at a
        // third of its rate.
        const size_t start =
            !forceMapping && size >= kHugePageBytes && alignment <= kHalfPage ? kHalfPage : 0;
        if (size > std::numeric_limits<size_t>::max() - (PageSize - 1) - start)
            return nullptr;
        realSize = (size + start + PageSize - 1) & ~(PageSize - 1);
        block = mmap(nullptr, realSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                     0);
        if (block == MAP_FAILED)
            return nullptr;
        mapped = 1;
        if (realSize >= kHugePageBytes)
            madvise(block, realSize, MADV_HUGEPAGE);
        block = static_cast<char*>(block) + start;
    }
    else
    {
        if (alignment < MinMemalignAlignment)
            alignment = MinMemalignAlignment;
        if (posix_memalign(&block, alignment, size) != 0)
            return nullptr;
    }

    // The block is the caller's only once it is recorded: a record that
    // cannot be made (out of memory) gives it back and fails the allocation.
    const ClHeapEntry_t entry{size, realSize, mapped};
    try
    {
        record->blocks[block] = entry;
    }
    catch (...)
    {
        ReleaseBlock(block, entry);
        return nullptr;
    }
    record->allocated += size;
    record->committed += realSize;
    return block;
}

int clFreeHeapPointer(ClHeap heap, void* ptr)
{
    HeapRecord* record = AsRecord(heap);
    std::lock_guard<std::mutex> guard(record->lock);
    auto it = record->blocks.find(ptr);
    if (it == record->blocks.end())
        return -1;
    record->allocated -= it->second.requestedSize;
    record->committed -= it->second.realSize;
    ReleaseBlock(it->first, it->second);
    record->blocks.erase(it);
    return 0;
}

bool isLargeAllocSize(size_t size) { return size >= LargeAllocSize; }

int clHeapMarkSafeForDMA(void* ptr, size_t size) { return AdvisePages(ptr, size, MADV_DONTFORK); }

int clHeapUnmarkSafeForDMA(void* ptr, size_t size) { return AdvisePages(ptr, size, MADV_DOFORK); }

uint64_t clHeapGetAllocatedSize(ClHeap heap)
{
    HeapRecord* record = AsRecord(heap);
    std::lock_guard<std::mutex> guard(record->lock);
    return record->allocated;
}

uint64_t clHeapGetCommittedSize(ClHeap heap)
{
    HeapRecord* record = AsRecord(heap);
    std::lock_guard<std::mutex> guard(record->lock);
    return record->committed;
}

} // namespace Zemyx::OpenCL::Utils
