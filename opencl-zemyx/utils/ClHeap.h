#pragma once

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Utils
{

/// A per-context allocator of memory-object backing stores: a bookkept set of
/// aligned blocks with an optional limit on the bytes outstanding. Every
/// operation on one heap is serialised by the heap's mutex.
using ClHeap = void*;

/// One live block of a heap.
struct ClHeapEntry_t
{
    /// Bytes the caller asked for; they count against the limit.
    uint64_t requestedSize;
    /// Bytes actually taken, page-rounded for mapped blocks.
    uint64_t realSize;
    /// 1 when the block came from mmap, 0 when from posix_memalign.
    uint32_t mapped;
};

/// Creates an empty heap; a limit of 0 means none. Returns 0.
int clCreateHeap(int unused, size_t limit, ClHeap* heap);

/// Releases every live block, then the heap. Returns 0.
int clDeleteHeap(ClHeap heap);

/// A block of size bytes aligned to alignment, or null when the limit would be
/// exceeded or the system has no memory. Large blocks with page alignment or
/// less, and every block when forceMapping is set, come from anonymous
/// mappings rounded up to whole pages; a mapped block of 2 MiB or more asks
/// for huge pages and, unforced with alignment 2048 or less, starts half a
/// page into its mapping.
void* clAllocateFromHeap(ClHeap heap, size_t size, size_t alignment, bool forceMapping);

/// Releases the live block that starts at ptr: 0. -1, changing nothing, for any
/// other address (also one inside a block).
int clFreeHeapPointer(ClHeap heap, void* ptr);

/// True for sizes that get their own mapping (8192 bytes or more).
bool isLargeAllocSize(size_t size);

/// Keeps the pages of [ptr, ptr + size) out of child processes (MADV_DONTFORK),
/// so that a fork cannot move pages a device may be using. Returns the madvise
/// result.
int clHeapMarkSafeForDMA(void* ptr, size_t size);

/// Lets child processes inherit those pages again (MADV_DOFORK).
int clHeapUnmarkSafeForDMA(void* ptr, size_t size);

/// Bytes requested by the live blocks of heap.
uint64_t clHeapGetAllocatedSize(ClHeap heap);

/// Bytes actually held for the live blocks of heap.
uint64_t clHeapGetCommittedSize(ClHeap heap);

} // namespace Zemyx::OpenCL::Utils
