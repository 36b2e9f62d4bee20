#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
