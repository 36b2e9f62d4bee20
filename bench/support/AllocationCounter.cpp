#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <stdlib.h>

namespace
{
/// Counts kept per thread (by a slot drawn once per thread), on cache lines
/// of their own: a bench whose workers allocate at once must not meet on one
/// counter, which would make the counting itself a cost of what it measures.
struct alignas(64) Shard
{
    std::atomic<uint64_t> allocations{0};
    std::atomic<uint64_t> phaseAllocations{0};
};
constexpr unsigned kShards = 64;
Shard g_shards[kShards];
std::atomic<unsigned> g_nextShard{0};
thread_local Shard* t_shard = nullptr;
thread_local bool t_inPhase = false;

void Count()
{
    Shard* shard = t_shard;
    if (!shard)
        shard = t_shard = &g_shards[g_nextShard.fetch_add(1, std::memory_order_relaxed) % kShards];
    shard->allocations.fetch_add(1, std::memory_order_relaxed);
    if (t_inPhase)
        shard->phaseAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint64_t BenchSupport::AllocationCount()
{
    uint64_t total = 0;
    for (const Shard& shard : g_shards)
        total += shard.allocations.load(std::memory_order_relaxed);
    return total;
}
void BenchSupport::SetThreadInCountedPhase(bool inside) { t_inPhase = inside; }
uint64_t BenchSupport::CountedPhaseAllocationCount()
{
    uint64_t total = 0;
    for (const Shard& shard : g_shards)
        total += shard.phaseAllocations.load(std::memory_order_relaxed);
    return total;
}

void* operator new(size_t size)
{
    Count();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    Count();
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// The aligned forms, which LLVM's containers use for their buffers
// (allocate_buffer): left to the library's own operators they would not be
// counted, and a table's growth would look free.
namespace
{
void* AlignedAllocate(size_t size, std::align_val_t align) noexcept
{
    size_t alignment = static_cast<size_t>(align);
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}
} // namespace

void* operator new(size_t size, std::align_val_t align)
{
    Count();
    if (void* p = AlignedAllocate(size, align))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    Count();
    return AlignedAllocate(size, align);
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    return operator new(size, align, tag);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
