#include "AlignedMapping.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils
{

namespace
{
/// `bytes` rounded up to a multiple of the power of two `unit`; false when
/// that wraps.
bool RoundUp(size_t bytes, size_t unit, size_t& rounded)
{
    if (bytes > SIZE_MAX - (unit - 1))
        return false;
    rounded = (bytes + unit - 1) & ~(unit - 1);
    return true;
}
} // namespace

size_t SystemPageSize()
{
    static const size_t page = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<size_t>(value) : size_t(4096);
    }();
    return page;
}

void* MapAlignedPages(size_t bytes, size_t alignment, size_t pageBytes)
{
    size_t span = 0;
    size_t mapped = 0;
    if (bytes == 0 || !RoundUp(bytes, pageBytes, span) || span > SIZE_MAX - alignment)
        return nullptr;
    // Over-map by the alignment and trim both ends to the aligned span.
    mapped = span + alignment;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    const uintptr_t end = aligned + span;
    const bool headGone = aligned == start || munmap(raw, aligned - start) == 0;
    const bool tailGone =
        end == start + mapped || munmap(reinterpret_cast<void*>(end), start + mapped - end) == 0;
    if (headGone && tailGone)
        return reinterpret_cast<void*>(aligned);
    // Unmapping what is already gone is no error.
    munmap(raw, mapped);
    return nullptr;
}

bool UnmapAlignedPages(void* start, size_t bytes, size_t pageBytes)
{
    size_t span = 0;
    if (start == nullptr || !RoundUp(bytes, pageBytes, span))
        return false;
    return munmap(start, span) == 0;
}

} // namespace Zemyx::OpenCL::Utils
