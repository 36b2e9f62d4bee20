#pragma once

#include <cstddef>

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

} // namespace Zemyx::OpenCL::Framework
