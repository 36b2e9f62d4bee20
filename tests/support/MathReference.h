#pragma once

// Long double references for the OpenCL math built-ins, shared by the
// built-in library's tests and the loader's accuracy suite. Each takes
// (x, y) so that one table type holds unary and binary functions; the
// one-argument forms at the end give what f(x, &o) leaves in o.

#include "FloatCompare.h"

#include <climits>
#include <cmath>

namespace Zemyx::OpenCL::Tests
{

// sin(pi r) for r in [-2, 2], reduced exactly to [-1/2, 1/2] first, so that
// pi's rounding costs no relative accuracy near the zeros.
inline long double SinpiReduced(long double r)
{
    if (r > 1)
        r -= 2;
    else if (r < -1)
        r += 2;
    if (r > 0.5L)
        r = 1 - r;
    else if (r < -0.5L)
        r = -1 - r;
    return sinl(M_PIl * r);
}

// fmodl is exact however large x is: x - r is an even integer.
inline long double Sinpi(long double x, long double)
{
    if (std::isinf(x))
        return NAN;
    const long double r = fmodl(x, 2);
    return r == floorl(r) ? copysignl(0.0L, x) : SinpiReduced(r);
}

inline long double Cospi(long double x, long double)
{
    if (std::isinf(x))
        return NAN;
    return SinpiReduced(0.5L - fabsl(fmodl(x, 2)));
}

inline long double Tanpi(long double x, long double)
{
    if (std::isinf(x))
        return NAN;
    long double r = fmodl(x, 1);
    if (r == 0)
        return copysignl(0.0L, x);
    // tanpi(n + 1/2) is +inf for even n, -inf for odd n.
    if (fabsl(r) == 0.5L)
        return fmodl(floorl(x), 2) == 0 ? INFINITY : -INFINITY;
    if (r > 0.5L)
        r -= 1;
    else if (r < -0.5L)
        r += 1;
    // Near the poles, the cotangent of the exact distance to them.
    if (fabsl(r) > 0.25L)
        return copysignl(1.0L / tanl(M_PIl * (0.5L - fabsl(r))), r);
    return tanl(M_PIl * r);
}

// rootn(x, n), n an integer held in y.
inline long double Rootn(long double x, long double n)
{
    if (n == 0 || (x < 0 && fmodl(n, 2) == 0))
        return NAN;
    if (x == 0)
        return n < 0 ? copysignl(INFINITY, fmodl(n, 2) != 0 ? x : 1.0L) : (fmodl(n, 2) != 0 ? x : 0.0L);
    return x < 0 ? -powl(-x, 1.0L / n) : powl(x, 1.0L / n);
}

inline long double Fract(long double x, long double)
{
    if (std::isnan(x))
        return x;
    if (std::isinf(x))
        return copysignl(0.0L, x);
    // Unclamped: where the result rounds to the value below 1, that is
    // within an ulp of this.
    return x - floorl(x);
}

inline long double Ilogb(long double x, long double)
{
    if (std::isnan(x) || std::isinf(x))
        return INT_MAX;
    return x == 0 ? INT_MIN : ilogbl(x);
}

#define ZEMYX_MATH_REF(NAME, EXPR)                                                                     \
    inline long double NAME(long double x, long double y)                                              \
    {                                                                                                  \
        (void)y;                                                                                       \
        return EXPR;                                                                                   \
    }
ZEMYX_MATH_REF(Acos, acosl(x))
ZEMYX_MATH_REF(Acosh, acoshl(x))
ZEMYX_MATH_REF(Acospi, acosl(x) / M_PIl)
ZEMYX_MATH_REF(Asin, asinl(x))
ZEMYX_MATH_REF(Asinh, asinhl(x))
ZEMYX_MATH_REF(Asinpi, asinl(x) / M_PIl)
ZEMYX_MATH_REF(Atan, atanl(x))
ZEMYX_MATH_REF(Atan2, atan2l(x, y))
ZEMYX_MATH_REF(Atan2pi, atan2l(x, y) / M_PIl)
ZEMYX_MATH_REF(Atanh, atanhl(x))
ZEMYX_MATH_REF(Atanpi, atanl(x) / M_PIl)
ZEMYX_MATH_REF(Cbrt, cbrtl(x))
ZEMYX_MATH_REF(Cos, cosl(x))
ZEMYX_MATH_REF(Cosh, coshl(x))
ZEMYX_MATH_REF(Divide, x / y)
ZEMYX_MATH_REF(Erf, erfl(x))
ZEMYX_MATH_REF(Erfc, erfcl(x))
ZEMYX_MATH_REF(Exp, expl(x))
ZEMYX_MATH_REF(Exp10, exp10l(x))
ZEMYX_MATH_REF(Exp2, exp2l(x))
ZEMYX_MATH_REF(Expm1, expm1l(x))
ZEMYX_MATH_REF(Fdim, std::isnan(x) || std::isnan(y) ? NAN : (x > y ? x - y : 0.0L))
ZEMYX_MATH_REF(Fmax, fmaxl(x, y))
ZEMYX_MATH_REF(Fmin, fminl(x, y))
ZEMYX_MATH_REF(Fmod, fmodl(x, y))
ZEMYX_MATH_REF(Hypot, hypotl(x, y))
ZEMYX_MATH_REF(Log, logl(x))
ZEMYX_MATH_REF(Log10, log10l(x))
ZEMYX_MATH_REF(Log1p, log1pl(x))
ZEMYX_MATH_REF(Log2, log2l(x))
ZEMYX_MATH_REF(Logb, logbl(x))
ZEMYX_MATH_REF(Pow, powl(x, y))
ZEMYX_MATH_REF(Pown, powl(x, y))
ZEMYX_MATH_REF(PowrRef, Powr(x, y))
ZEMYX_MATH_REF(Recip, 1.0L / x)
ZEMYX_MATH_REF(Rsqrt, 1.0L / sqrtl(x))
ZEMYX_MATH_REF(Sin, sinl(x))
ZEMYX_MATH_REF(Sinh, sinhl(x))
ZEMYX_MATH_REF(Sqrt, sqrtl(x))
ZEMYX_MATH_REF(Tan, tanl(x))
ZEMYX_MATH_REF(Tanh, tanhl(x))
#undef ZEMYX_MATH_REF

// Second results: the cosine sincos leaves, the floor fract leaves.
inline long double CosOf(long double x) { return cosl(x); }
inline long double FloorOf(long double x) { return std::isnan(x) ? x : floorl(x); }

} // namespace Zemyx::OpenCL::Tests
