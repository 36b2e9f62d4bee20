#pragma once

#include <cstddef>

namespace Zemyx::OpenCL::Utils
{

/// The size of the system's pages (sysconf), read once.
size_t SystemPageSize();

/// A private anonymous read-write mapping of `bytes` rounded up to whole
/// pages of `pageBytes`, whose start is a multiple of `alignment`; null when
/// mapping fails or a size wraps. `pageBytes` is the system's page size or a
/// multiple of it; `alignment` a power of two and a multiple of `pageBytes`.
/// The pages around the aligned span are unmapped again; a failed trim gives
/// null, never a mapping with stray pages.
void* MapAlignedPages(size_t bytes, size_t alignment, size_t pageBytes);

/// Unmaps what MapAlignedPages(bytes, _, pageBytes) returned; false when the
/// system refuses.
bool UnmapAlignedPages(void* start, size_t bytes, size_t pageBytes);

} // namespace Zemyx::OpenCL::Utils
