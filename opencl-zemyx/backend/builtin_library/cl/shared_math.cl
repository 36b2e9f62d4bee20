// Math built-ins that need no vector-math routine: exact and correctly
// rounded operations, sqrt and the reciprocal forms, and the native_ and
// half_ forms of the arithmetic operations.
#include "bif.h"

// Element-wise operations that Clang lowers to LLVM intrinsics for any width.
#define EWB1(n, T, fn, b) OVL V(T, n) fn(V(T, n) x) { return b(x); }
#define EWB2(n, T, fn, b) OVL V(T, n) fn(V(T, n) x, V(T, n) y) { return b(x, y); }
#define EWB3(n, T, fn, b) OVL V(T, n) fn(V(T, n) x, V(T, n) y, V(T, n) z) { return b(x, y, z); }

#define BASIC(n, T)                                                            \
EWB1(n, T, fabs, __builtin_elementwise_abs)                                    \
EWB1(n, T, ceil, __builtin_elementwise_ceil)                                   \
EWB1(n, T, floor, __builtin_elementwise_floor)                                 \
EWB1(n, T, rint, __builtin_elementwise_rint)                                   \
EWB1(n, T, round, __builtin_elementwise_round)                                 \
EWB1(n, T, trunc, __builtin_elementwise_trunc)                                 \
EWB2(n, T, copysign, __builtin_elementwise_copysign)                           \
EWB2(n, T, fmax, __builtin_elementwise_max)                                    \
EWB2(n, T, fmin, __builtin_elementwise_min)                                    \
EWB3(n, T, fma, __builtin_elementwise_fma)                                     \
OVL V(T, n) fdim(V(T, n) x, V(T, n) y) {                                       \
    V(T, n) d = x - y; return (x != x || y != y) ? x + y : (x > y ? d : (V(T, n))(0)); }
#define BASIC_S(T)                                                             \
OVL T fdim(T x, T y) { if (x != x || y != y) return x + y; return x > y ? x - y : (T)0; }

// fdim's vector select needs vector comparisons; the scalar form is separate.
#define BASIC_ALL(T)                                                           \
EWB1(1, T, fabs, __builtin_elementwise_abs) EWB1(1, T, ceil, __builtin_elementwise_ceil) \
EWB1(1, T, floor, __builtin_elementwise_floor) EWB1(1, T, rint, __builtin_elementwise_rint) \
EWB1(1, T, round, __builtin_elementwise_round) EWB1(1, T, trunc, __builtin_elementwise_trunc) \
EWB2(1, T, copysign, __builtin_elementwise_copysign) EWB2(1, T, fmax, __builtin_elementwise_max) \
EWB2(1, T, fmin, __builtin_elementwise_min) EWB3(1, T, fma, __builtin_elementwise_fma) \
BASIC_S(T)                                                                     \
FOR_VWIDTHS(BASIC, T)
BASIC_ALL(float)
BASIC_ALL(double)

// half: fmax/fmin spelled out, since the promoted intrinsics do not keep the
// number when the other operand is a NaN.
#define HALF_MINMAX(n, _)                                                      \
OVL V(half, n) fmax(V(half, n) x, V(half, n) y) { return x != x ? y : (y != y ? x : (x < y ? y : x)); } \
OVL V(half, n) fmin(V(half, n) x, V(half, n) y) { return x != x ? y : (y != y ? x : (y < x ? y : x)); }
FOR_WIDTHS(HALF_MINMAX, _)
// mad is in the tier file, whose wide half forms follow the tier's registers.
// fma rounds once. In float, the sum is rounded to float first; as every
// midpoint of two halves is a float, rounding that float to half gives the
// single rounding unless the float landed exactly on such a midpoint. Those
// sums, and those in half's subnormal range, are redone in double, where
// the product is exact too and a finite half result spans few enough bits
// that rounding the double sum to half gives the correctly rounded value.
#define HALF_FMA(n, _)                                                         \
OVL V(half, n) fma(V(half, n) x, V(half, n) y, V(half, n) z) {                \
    V(float, n) r = __builtin_elementwise_fma(CVT(n, x, float), CVT(n, y, float), CVT(n, z, float)); \
    V(uint, n) b = __builtin_astype(r, V(uint, n)), a = b & 0x7fffffffu;       \
    if (ANY(n, ((b & 0x1fffu) == 0x1000u) | ((a < 0x38800000u) & (a != 0u)))) \
        return __bif_double_to_half(__builtin_elementwise_fma(CVT(n, x, double), CVT(n, y, double), CVT(n, z, double))); \
    return CVT(n, r, half); }
FOR_WIDTHS(HALF_FMA, _)
EWB1(1, half, fabs, __builtin_elementwise_abs) EWB1(1, half, ceil, __builtin_elementwise_ceil)
EWB1(1, half, floor, __builtin_elementwise_floor) EWB1(1, half, rint, __builtin_elementwise_rint)
EWB1(1, half, round, __builtin_elementwise_round) EWB1(1, half, trunc, __builtin_elementwise_trunc)
EWB2(1, half, copysign, __builtin_elementwise_copysign)
BASIC_S(half)
#define BASIC_H(n, T)                                                          \
EWB1(n, T, fabs, __builtin_elementwise_abs)                                    \
EWB1(n, T, ceil, __builtin_elementwise_ceil)                                   \
EWB1(n, T, floor, __builtin_elementwise_floor)                                 \
EWB1(n, T, rint, __builtin_elementwise_rint)                                   \
EWB1(n, T, round, __builtin_elementwise_round)                                 \
EWB1(n, T, trunc, __builtin_elementwise_trunc)                                 \
EWB2(n, T, copysign, __builtin_elementwise_copysign)                           \
OVL V(T, n) fdim(V(T, n) x, V(T, n) y) {                                       \
    V(T, n) d = x - y; return (x != x || y != y) ? x + y : (x > y ? d : (V(T, n))(0)); }
FOR_VWIDTHS(BASIC_H, half)

// fmax/fmin with a scalar second operand.
#define MINMAX_S(n, T)                                                         \
OVL V(T, n) fmax(V(T, n) x, T y) { return fmax(x, (V(T, n))(y)); }             \
OVL V(T, n) fmin(V(T, n) x, T y) { return fmin(x, (V(T, n))(y)); }
FOR_VWIDTHS(MINMAX_S, float)
FOR_VWIDTHS(MINMAX_S, double)
FOR_VWIDTHS(MINMAX_S, half)

// sqrt is correctly rounded (the hardware instruction); rsqrt is one
// division of a correctly rounded root in the same precision: two roundings of
// half an ulp each keep a float within its 2 ulp.
// native_rsqrt and half_rsqrt are the processor's estimate (the tier files).
#define ROOTS(n, _)                                                            \
OVL V(float, n) sqrt(V(float, n) x) { return __builtin_elementwise_sqrt(x); }  \
OVL V(double, n) sqrt(V(double, n) x) { return __builtin_elementwise_sqrt(x); } \
OVL V(half, n) sqrt(V(half, n) x) { return CVT(n, __builtin_elementwise_sqrt(CVT(n, x, float)), half); } \
OVL V(float, n) rsqrt(V(float, n) x) { return 1.0f / __builtin_elementwise_sqrt(x); } \
OVL V(double, n) rsqrt(V(double, n) x) { return 1.0 / __builtin_elementwise_sqrt(x); } \
OVL V(half, n) rsqrt(V(half, n) x) { return CVT(n, rsqrt(CVT(n, x, float)), half); } \
OVL V(float, n) native_sqrt(V(float, n) x) { return sqrt(x); }                \
OVL V(float, n) native_recip(V(float, n) x) { return 1.0f / x; }              \
OVL V(float, n) native_divide(V(float, n) x, V(float, n) y) { return x / y; } \
OVL V(float, n) half_sqrt(V(float, n) x) { return sqrt(x); }                  \
OVL V(float, n) half_recip(V(float, n) x) { return 1.0f / x; }                \
OVL V(float, n) half_divide(V(float, n) x, V(float, n) y) { return x / y; }
FOR_WIDTHS(ROOTS, _)

// Bit-level scalar operations; vector forms apply them per element.
#define BITS(T, UT, IT, AS_U, AS_T, MBITS, EBIAS, EMAX)                        \
OVL int ilogb(T x) {                                                          \
    if (x != x) return FP_ILOGBNAN;                                           \
    if (x == 0) return FP_ILOGB0;                                             \
    if (__builtin_isinf(x)) return 2147483647;                                \
    UT b = AS_U(__builtin_elementwise_abs(x));                                           \
    int e = (int)(b >> MBITS);                                                \
    if (e == 0) { int p = (int)(sizeof(UT) * 8 - 1) - (int)__builtin_clzg(b); return p + 1 - EBIAS - MBITS; } \
    return e - EBIAS;                                                         \
}                                                                             \
OVL T logb(T x) {                                                             \
    if (x != x) return x;                                                     \
    if (__builtin_isinf(x)) return __builtin_elementwise_abs(x);                         \
    if (x == 0) return -__builtin_inf();                                      \
    return (T)ilogb(x);                                                       \
}                                                                             \
/* Decided on integers ordered as the values are (both zeros are 0): under  \
   DAZ a denormal compares equal to zero, and a test of the bits that the   \
   optimiser may turn into a comparison would do the same. */                \
OVL T nextafter(T x, T y) {                                                   \
    if (x != x || y != y) return x + y;                                       \
    UT b = AS_U(x), c = AS_U(y), sign = (UT)1 << (sizeof(UT) * 8 - 1);        \
    IT kx = (b & sign) ? -(IT)(b & ~sign) : (IT)b;                            \
    IT ky = (c & sign) ? -(IT)(c & ~sign) : (IT)c;                            \
    if (kx == ky) return y;                                                   \
    if (kx == 0) { UT t = (c & sign) | (UT)1; return AS_T(t); }               \
    UT nb = ((kx < ky) == !(b & sign)) ? (UT)(b + 1) : (UT)(b - 1);           \
    return AS_T(nb);                                                          \
}                                                                             \
OVL T maxmag(T x, T y) {                                                      \
    T ax = __builtin_elementwise_abs(x), ay = __builtin_elementwise_abs(y);                         \
    if (ax > ay) return x;                                                    \
    if (ay > ax) return y;                                                    \
    return fmax(x, y);                                                        \
}                                                                             \
OVL T minmag(T x, T y) {                                                      \
    T ax = __builtin_elementwise_abs(x), ay = __builtin_elementwise_abs(y);                         \
    if (ax < ay) return x;                                                    \
    if (ay < ax) return y;                                                    \
    return fmin(x, y);                                                        \
}                                                                             \
OVL T nan(UT c) { UT q = (UT)(((UT)EMAX << MBITS) | ((UT)1 << (MBITS - 1)) | (c & (((UT)1 << (MBITS - 1)) - 1))); return AS_T(q); } \
OVL T ldexp(T x, int k) {                                                     \
    if (x == 0 || x != x || __builtin_isinf(x)) return x;                     \
    k = k > 4000 ? 4000 : (k < -4000 ? -4000 : k);                            \
    /* Scale in steps that stay exact, rounding once at the end. */           \
    while (k > EBIAS) { x *= AS_T((UT)((UT)(2 * EBIAS) << MBITS)); k -= EBIAS; if (__builtin_isinf(x)) return x; } \
    if (k > 0) return x * AS_T((UT)((UT)(k + EBIAS) << MBITS));               \
    int e = ilogb(x);                                                         \
    if (e + k >= 1 - EBIAS) {                                                 \
        /* Normal result: every step is exact. */                             \
        while (k < 1 - EBIAS) { x *= AS_T((UT)((UT)1 << MBITS)); k -= 1 - EBIAS; } \
        return x * AS_T((UT)((UT)(k + EBIAS) << MBITS));                      \
    }                                                                         \
    /* Denormal result: scale exactly down to the smallest normal exponent,  \
       then one multiplication rounds. */                                     \
    while (e > 1 - EBIAS) {                                                   \
        int t = e - (1 - EBIAS); if (t > EBIAS - 1) t = EBIAS - 1;            \
        x *= AS_T((UT)((UT)(EBIAS - t) << MBITS)); k += t; e -= t; }          \
    if (k < -(MBITS + 2)) return x * (T)0;                                    \
    return x * AS_T((UT)((UT)(k + EBIAS) << MBITS));                          \
}                                                                             \
OVL T frexp(T x, __private int *e) {                                          \
    if (x == 0 || x != x || __builtin_isinf(x)) { *e = 0; return x; }         \
    int k = ilogb(x) + 1;                                                     \
    *e = k;                                                                   \
    return ldexp(x, -k);                                                      \
}                                                                             \
OVL T modf(T x, __private T *ip) {                                            \
    T t = __builtin_elementwise_trunc(x);                                     \
    *ip = t;                                                                  \
    if (__builtin_isinf(x)) return __builtin_elementwise_copysign((T)0, x);               \
    return __builtin_elementwise_copysign(x - t, x);                                      \
}                                                                             \
OVL T fract(T x, __private T *ip) {                                           \
    T f = __builtin_elementwise_floor(x);                                     \
    *ip = f;                                                                  \
    if (x != x) return x;                                                     \
    /* A zero keeps its sign, also one a flushed denormal compares equal to. */ \
    if (x == 0) return *ip = __builtin_elementwise_copysign((T)0, x);         \
    if (__builtin_isinf(x)) return __builtin_elementwise_copysign((T)0, x);               \
    T r = x - f;                                                              \
    T lim = AS_T((UT)(AS_U((T)1) - 1));                                       \
    return r < lim ? r : lim;                                                 \
}
BITS(float, uint, int, as_uint, as_float, 23, 127, 255)
BITS(double, ulong, long, as_ulong, as_double, 52, 1023, 2047)
BITS(half, ushort, short, as_ushort, as_half, 10, 15, 31)

#define SCALARK(n, T)                                                          \
EW1(n, int, T, ilogb) EW1(n, T, T, logb) EW2(n, T, T, T, nextafter)           \
EW2(n, T, T, T, maxmag) EW2(n, T, T, T, minmag) EW2(n, T, T, int, ldexp)      \
OVL V(T, n) ldexp(V(T, n) x, int k) { return ldexp(x, (V(int, n))(k)); }
FOR_VWIDTHS(SCALARK, float)
FOR_VWIDTHS(SCALARK, double)
FOR_VWIDTHS(SCALARK, half)
#define NANV(n, T, UT) EW1(n, T, UT, nan)
FOR_VWIDTHS(NANV, float, uint)
FOR_VWIDTHS(NANV, double, ulong)
FOR_VWIDTHS(NANV, half, ushort)

// Pointer forms in every address space; the private scalar forms above do
// the work.
#define PFORMS_S(AS, T)                                                        \
OVL T frexp(T x, AS int *e) { int t; T r = frexp(x, &t); *e = t; return r; }   \
OVL T modf(T x, AS T *ip) { T t; T r = modf(x, &t); *ip = t; return r; }      \
OVL T fract(T x, AS T *ip) { T t; T r = fract(x, &t); *ip = t; return r; }
#define PFORMS_V(n, AS, T)                                                     \
EWP(n, T, T, int, AS, frexp) EWP(n, T, T, T, AS, modf) EWP(n, T, T, T, AS, fract)
#define PFORMS(AS, _)                                                          \
    PFORMS_S(AS, float) PFORMS_S(AS, double) PFORMS_S(AS, half)                \
    FOR_VWIDTHS(PFORMS_V, AS, float) FOR_VWIDTHS(PFORMS_V, AS, double) FOR_VWIDTHS(PFORMS_V, AS, half)
#define PFORMS_NP(AS, _) PFORMS(AS, _)
PFORMS_NP(__generic, _)
PFORMS_NP(__global, _)
PFORMS_NP(__local, _)
// The private vector forms; the private scalar forms are the BITS ones.
FOR_VWIDTHS(PFORMS_V, __private, float)
FOR_VWIDTHS(PFORMS_V, __private, double)
FOR_VWIDTHS(PFORMS_V, __private, half)
