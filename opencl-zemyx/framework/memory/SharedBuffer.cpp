/*
 * Tests whether an address range lies within one allocation.
 */
#include "SharedBuffer.h"

#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

bool SharedBuffer::Holds(const void* address, size_t size) const
{
    const auto base = reinterpret_cast<uintptr_t>(GetAddress());
    const auto start = reinterpret_cast<uintptr_t>(address);
    const size_t length = GetSize();
    if (start < base || start - base > length)
        return false;
    // Offset 12 of 16 leaves 4 bytes: size 4 passes, 5 fails.
    return size <= length - (start - base);
}

} // namespace Zemyx::OpenCL::Framework
