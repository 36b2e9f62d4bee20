#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_phaseAllocations{0};
thread_local bool t_inPhase = false;

void Count()
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (t_inPhase)
        g_phaseAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint64_t BenchSupport::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void BenchSupport::SetThreadInCountedPhase(bool inside) { t_inPhase = inside; }
uint64_t BenchSupport::CountedPhaseAllocationCount()
{
    return g_phaseAllocations.load(std::memory_order_relaxed);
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
