#pragma once

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

/// Sizes, origins, regions and pitches come from applications; every sum and
/// product over them goes through these helpers so that a wrapped value can
/// never pass a bounds check. Each returns false, leaving `result` unspecified,
/// when the exact value does not fit in size_t.
inline bool CheckedAdd(size_t a, size_t b, size_t& result)
{
    return !__builtin_add_overflow(a, b, &result);
}

inline bool CheckedMul(size_t a, size_t b, size_t& result)
{
    return !__builtin_mul_overflow(a, b, &result);
}

/// a·b + c without wrap-around.
inline bool CheckedMulAdd(size_t a, size_t b, size_t c, size_t& result)
{
    size_t product = 0;
    return CheckedMul(a, b, product) && CheckedAdd(product, c, result);
}

/// True when [origin, origin + region) lies inside [0, extent).
inline bool RangeFits(size_t origin, size_t region, size_t extent)
{
    return region <= extent && origin <= extent - region;
}

/// True when the `size` bytes at `start` lie below the top of the address
/// space. A range that wraps past it is no memory at all, whatever the
/// application says it is.
inline bool RangeFitsAddressSpace(const void* start, size_t size)
{
    return RangeFits(reinterpret_cast<uintptr_t>(start), size, UINTPTR_MAX);
}

/// The byte offset of `origin` (x in bytes, then rows and slices) and one
/// past the last byte of the pitched rectangle of `region` (x in bytes, each
/// extent at least 1) behind it; false when either does not fit in size_t.
inline bool PitchedRectangleEnd(const size_t* origin, const size_t* region, size_t rowPitch,
                                size_t slicePitch, size_t& start, size_t& end)
{
    size_t originBytes = 0;
    size_t extent = 0;
    return CheckedMulAdd(origin[2], slicePitch, origin[0], originBytes) &&
           CheckedMulAdd(origin[1], rowPitch, originBytes, start) &&
           CheckedMulAdd(region[2] - 1, slicePitch, region[0], extent) &&
           CheckedMulAdd(region[1] - 1, rowPitch, extent, extent) && CheckedAdd(start, extent, end);
}

/// The host side of a rectangular transfer is not an object the runtime can
/// bound, but every address the device computes must exist: true when the
/// rectangle's last byte, counted from `ptr`, lies within the address space.
inline bool HostRectangleFits(const void* ptr, const size_t* origin, const size_t* region,
                              size_t rowPitch, size_t slicePitch)
{
    size_t start = 0;
    size_t end = 0;
    return PitchedRectangleEnd(origin, region, rowPitch, slicePitch, start, end) &&
           RangeFitsAddressSpace(ptr, end);
}

} // namespace Zemyx::OpenCL::Framework
