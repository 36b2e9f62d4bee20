//===- FloatCompare.h - Ulp distances and special inputs per float type ---===//

#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace Zemyx::OpenCL::Tests
{

template <typename T> struct FloatTraits;

/// Values every math case starts with: zeros, infinities, NaN, denormals,
/// extremes, small integers, large multiples of pi/2 and overflow edges.
template <typename T> std::vector<T> CommonSpecials(std::vector<long double> extra)
{
    using L = std::numeric_limits<T>;
    std::vector<long double> v = {0.0L, 1.0L, 0.5L, 2.0L, 3.0L, 4.0L, 5.0L, 10.0L, 0.25L, 1.5L, 2.5L, 100.0L,
                                  M_PIl / 2, M_PIl, 3 * M_PIl / 2, 2 * M_PIl, 1e4L * M_PIl / 2,
                                  1e6L * M_PIl / 2 + 1, 1e30L, 88.72L, 88.73L, 709.78L, 709.79L, 11.09L,
                                  (long double)L::denorm_min(), (long double)L::min(),
                                  (long double)L::min() - (long double)L::denorm_min(), (long double)L::max(),
                                  (long double)L::epsilon(), 1 - (long double)L::epsilon()};
    v.insert(v.end(), extra.begin(), extra.end());
    std::vector<T> out;
    for (long double x : v)
    {
        out.push_back(static_cast<T>(x));
        out.push_back(static_cast<T>(-x));
    }
    out.push_back(L::infinity());
    out.push_back(-L::infinity());
    out.push_back(L::quiet_NaN());
    return out;
}

template <> struct FloatTraits<float>
{
    static constexpr int kBits = 32, kMant = 24, kEmin = -126, kEmax = 127;
    static float FromBits(uint64_t b)
    {
        uint32_t u = uint32_t(b);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    static std::vector<float> Specials() { return CommonSpecials<float>({}); }
    static float Flush(float x) { return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x; }
};

template <> struct FloatTraits<double>
{
    static constexpr int kBits = 64, kMant = 53, kEmin = -1022, kEmax = 1023;
    static double FromBits(uint64_t b)
    {
        double f;
        std::memcpy(&f, &b, 8);
        return f;
    }
    static std::vector<double> Specials() { return CommonSpecials<double>({1e300L, 1e-300L}); }
    static double Flush(double x) { return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0, x) : x; }
};

template <> struct FloatTraits<_Float16>
{
    static constexpr int kBits = 16, kMant = 11, kEmin = -14, kEmax = 15;
    static _Float16 FromBits(uint64_t b)
    {
        uint16_t u = uint16_t(b);
        _Float16 f;
        std::memcpy(&f, &u, 2);
        return f;
    }
    static std::vector<_Float16> Specials()
    {
        std::vector<_Float16> v;
        for (float x : CommonSpecials<float>({65504.0L, 6.1035e-5L, 5.96e-8L}))
            v.push_back(static_cast<_Float16>(x));
        return v;
    }
    // Half computations run in float, where half denormals are normal.
    static _Float16 Flush(_Float16 x) { return x; }
};

/// Distance of `got` from the exact `ref` in ulps of T at `ref`. NaN must
/// meet NaN and infinity the same infinity; a result that overflowed counts
/// as the power of two above the largest finite value.
/// powr: pow restricted to x >= 0, with OpenCL's special cases.
inline long double Powr(long double x, long double y)
{
    if (std::isnan(x) || std::isnan(y) || x < 0)
        return NAN;
    if (x == 0)
        return y == 0 ? NAN : (y < 0 ? INFINITY : 0.0L);
    if (x == 1 && std::isinf(y))
        return NAN;
    if (std::isinf(x) && y == 0)
        return NAN;
    return powl(x, y);
}

template <typename T> double UlpError(T got, long double ref)
{
    using Tr = FloatTraits<T>;
    long double g = static_cast<long double>(got);
    if (std::isnan(ref))
        return std::isnan(g) ? 0 : INFINITY;
    if (std::isnan(g))
        return INFINITY;
    if (std::isinf(ref))
        return g == ref ? 0 : INFINITY;
    long double topUlp = ldexpl(1.0L, Tr::kEmax - (Tr::kMant - 1));
    long double maxFinite = static_cast<long double>(std::numeric_limits<T>::max());
    // A reference that rounds to infinity is met by infinity.
    if (std::isinf(g) && fabsl(ref) >= maxFinite + topUlp / 2 && std::signbit(g) == std::signbit(ref))
        return 0;
    if (std::isinf(g))
        g = copysignl(ldexpl(1.0L, Tr::kEmax + 1), g);
    // An exact zero carries its sign: the wrong zero is no zero error.
    if (ref == 0 && g == 0 && std::signbit(g) != std::signbit(ref))
        return INFINITY;
    int e = ref == 0 ? Tr::kEmin : std::max(ilogbl(ref), Tr::kEmin);
    long double ulp = ldexpl(1.0L, e - (Tr::kMant - 1));
    // Beyond the largest finite value, the ulp stays that of the top binade.
    if (e > Tr::kEmax)
        ulp = ldexpl(1.0L, Tr::kEmax - (Tr::kMant - 1));
    return static_cast<double>(fabsl(g - ref) / ulp);
}

/// Under FTZ a denormal result may come back as zero.
template <typename T> bool FlushedMatches(T got, long double ref)
{
    return got == T(0) && fabsl(ref) < ldexpl(1.0L, FloatTraits<T>::kEmin);
}

/// The neighbour of x toward y in T, by bits.
template <typename T> T NextAfter(T x, T y)
{
    if (x != x || y != y)
        return x + y;
    if (x == y)
        return y;
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
    U b;
    if (x == T(0))
    {
        b = 1;
        T m;
        std::memcpy(&m, &b, sizeof(T));
        return y > T(0) ? m : T(-m);
    }
    std::memcpy(&b, &x, sizeof(T));
    b = ((x < y) == (x > T(0))) ? U(b + 1) : U(b - 1);
    T r;
    std::memcpy(&r, &b, sizeof(T));
    return r;
}

template <typename T> std::string Show(T x)
{
    std::ostringstream s;
    s.precision(std::numeric_limits<double>::max_digits10);
    s << static_cast<double>(x);
    return s.str();
}

} // namespace Zemyx::OpenCL::Tests
