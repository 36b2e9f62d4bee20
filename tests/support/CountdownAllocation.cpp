#include "CountdownAllocation.h"

#include <cstdlib>
#include <new>

namespace
{
/// 0: allocations succeed. n > 0: the n-th operator new of this thread from
/// now throws std::bad_alloc.
thread_local int t_failingAllocation = 0;
thread_local bool t_failed = false;
thread_local uint64_t t_allocations = 0;
} // namespace

namespace ZemyxTest
{

void FailAllocationAfter(int n)
{
    t_failingAllocation = n;
    t_failed = false;
}

bool DisarmAllocationFailure()
{
    t_failingAllocation = 0;
    return t_failed;
}

uint64_t ThreadAllocationCount() { return t_allocations; }

} // namespace ZemyxTest

// Every ordinary form of the global allocation functions, so that each block
// is freed by the family that made it (the aligned forms stay the runtime's).
void* operator new(std::size_t size)
{
    ++t_allocations;
    if (t_failingAllocation > 0 && --t_failingAllocation == 0)
    {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
