// Math built-ins whose bodies call the vector-math layer. Compiled once per
// tier with BIF_NF, the number of floats a register of the tier holds (4, 8
// or 16). Every call into the layer passes whole registers: narrower vectors
// are padded, wider ones are split. The layer's names begin with
// "__ocl_kvlm_shared"; the import renames them to the tier's entry points.
#include "bif.h"

#ifndef BIF_NF
#error "BIF_NF must be defined"
#endif
#if BIF_NF == 4
#define BIF_ND 2
#elif BIF_NF == 8
#define BIF_ND 4
#else
#define BIF_ND 8
#endif

typedef V(float, BIF_NF) kf_t;
typedef V(double, BIF_ND) kd_t;

#define KF(fn) CAT(CAT(CAT(__ocl_kvlm_shared_, fn), f), BIF_NF)
#define KD(fn) CAT(CAT(CAT(__ocl_kvlm_shared_, fn), d), BIF_ND)

// Layer declarations: pure functions of their arguments.
#define KDECL1(fn) __attribute__((const)) kf_t KF(fn)(kf_t); __attribute__((const)) kd_t KD(fn)(kd_t);
#define KDECL2(fn) __attribute__((const)) kf_t KF(fn)(kf_t, kf_t); __attribute__((const)) kd_t KD(fn)(kd_t, kd_t);

// Calls into the layer, as internal helpers __bif_<fn> for element type T
// (float or double) with register type K of width NW. The padded buffer holds
// whole registers and the widest vector's storage (a 3-vector stores 4). Its
// padding repeats the vector's own lanes: a routine that takes a slower
// road when any lane is out of its short path's range (a zero, a denormal)
// decides on the caller's lanes alone, so a narrow vector costs what a full
// register of the same values costs and its result does not depend on
// whatever the padding held.
#define PAD(n, NW) ((((n) == 3 ? 4 : (n)) + (NW) - 1) / (NW) * (NW))
#define PAD_REPEAT(n, NW, b) for (int i = (n); i < PAD(n, NW); ++i) b[i] = b[i - (n)];
#define KV1_S(T, K, KN, fn) BIF_INLINE T __bif_##fn(T x) { return KN(fn)((K)(x)).s0; }
#define KV1_V(n, T, K, KN, NW, fn)                                             \
BIF_INLINE V(T, n) __bif_##fn(V(T, n) x) {                                    \
    __attribute__((aligned(128))) T b[PAD(n, NW)];                             \
    *(V(T, n) *)b = x;                                                        \
    PAD_REPEAT(n, NW, b)                                                       \
    for (int i = 0; i < PAD(n, NW); i += NW) *(K *)(b + i) = KN(fn)(*(K *)(b + i)); \
    return *(V(T, n) *)b;                                                     \
}
#define KV2_S(T, K, KN, fn) BIF_INLINE T __bif_##fn(T x, T y) { return KN(fn)((K)(x), (K)(y)).s0; }
#define KV2_V(n, T, K, KN, NW, fn)                                             \
BIF_INLINE V(T, n) __bif_##fn(V(T, n) x, V(T, n) y) {                         \
    __attribute__((aligned(128))) T b[PAD(n, NW)];                             \
    __attribute__((aligned(128))) T c[PAD(n, NW)];                             \
    *(V(T, n) *)b = x;                                                        \
    *(V(T, n) *)c = y;                                                        \
    PAD_REPEAT(n, NW, b) PAD_REPEAT(n, NW, c)                                  \
    for (int i = 0; i < PAD(n, NW); i += NW) *(K *)(b + i) = KN(fn)(*(K *)(b + i), *(K *)(c + i)); \
    return *(V(T, n) *)b;                                                     \
}
#define HELPERS1(fn)                                                           \
    KDECL1(fn)                                                                 \
    KV1_S(float, kf_t, KF, fn) FOR_VWIDTHS(KV1_V, float, kf_t, KF, BIF_NF, fn) \
    KV1_S(double, kd_t, KD, fn) FOR_VWIDTHS(KV1_V, double, kd_t, KD, BIF_ND, fn)
#define HELPERS2(fn)                                                           \
    KDECL2(fn)                                                                 \
    KV2_S(float, kf_t, KF, fn) FOR_VWIDTHS(KV2_V, float, kf_t, KF, BIF_NF, fn) \
    KV2_S(double, kd_t, KD, fn) FOR_VWIDTHS(KV2_V, double, kd_t, KD, BIF_ND, fn)
#define PUB1(n, T, fn) OVL V(T, n) fn(V(T, n) x) { return __bif_##fn(x); }
#define PUB2(n, T, fn) OVL V(T, n) fn(V(T, n) x, V(T, n) y) { return __bif_##fn(x, y); }

// Half forms compute in float and round once.
#define HALF1(n, fn) OVL V(half, n) fn(V(half, n) x) { return CVT(n, fn(CVT(n, x, float)), half); }
#define HALF2(n, fn) OVL V(half, n) fn(V(half, n) x, V(half, n) y) { return CVT(n, fn(CVT(n, x, float), CVT(n, y, float)), half); }

// mad: one fused multiply-add per lane. half computes in float: the
// product of two halves is exact there, and mad may round twice. 8 and 16
// halves are computed as independent parts of 4 on every tier (the code
// generator keeps the parts' roundings apart): a chain of mads waits on
// each rounding to half and back, and the 128-bit conversions take about
// two thirds as long as the 256-bit ones and little more than half as long
// as the 512-bit ones, so four parts of 4 finish before one rounding of 16.
// Every lane computes the same either way.
#define HALF_MAD(n, _)                                                         \
OVL V(half, n) mad(V(half, n) x, V(half, n) y, V(half, n) z) {                \
    return CVT(n, __builtin_elementwise_fma(CVT(n, x, float), CVT(n, y, float), CVT(n, z, float)), half); }
#define FLOAT_MAD(n, T) OVL V(T, n) mad(V(T, n) x, V(T, n) y, V(T, n) z) { return __builtin_elementwise_fma(x, y, z); }
FOR_WIDTHS(FLOAT_MAD, float)
FOR_WIDTHS(FLOAT_MAD, double)
HALF_MAD(1, _) HALF_MAD(2, _) HALF_MAD(3, _) HALF_MAD(4, _)
OVL half8 mad(half8 x, half8 y, half8 z) { return (half8)(mad(x.lo, y.lo, z.lo), mad(x.hi, y.hi, z.hi)); }
OVL half16 mad(half16 x, half16 y, half16 z) { return (half16)(mad(x.lo, y.lo, z.lo), mad(x.hi, y.hi, z.hi)); }

#define MATH1(fn) HELPERS1(fn) FOR_WIDTHS(PUB1, float, fn) FOR_WIDTHS(PUB1, double, fn) FOR_WIDTHS(HALF1, fn)
#define MATH2(fn) HELPERS2(fn) FOR_WIDTHS(PUB2, float, fn) FOR_WIDTHS(PUB2, double, fn) FOR_WIDTHS(HALF2, fn)

MATH1(sin)
MATH1(cos)
HELPERS1(tan)
MATH1(asin)
MATH1(acos)
MATH1(atan)
MATH1(tanh)
MATH1(atanh)
HELPERS1(exp)
MATH1(exp2)
MATH1(exp10)
MATH1(expm1)
MATH1(log)
MATH1(log2)
MATH1(log10)
MATH1(cbrt)
MATH1(erf)
MATH1(erfc)
// The layer's tgamma and lgamma keep the tails (tiny and denormal results of
// large negative x, huge float x) and the signs of zero results; its fmod and
// remainder are exact for every quotient, tiny divisors included.
MATH1(lgamma)
MATH1(tgamma)
MATH2(fmod)
MATH2(remainder)
MATH2(atan2)
MATH2(hypot)

// exp of a double near the overflow edge: the layer's narrower routines
// overflow early, so exp(x) = exp(x - 1) * e there (x - 1 is exact; e as a
// sum of two doubles).
#define E_HI 0x1.5bf0a8b145769p+1
#define E_LO 0x1.4d57ee2b1013ap-53
#define EXP_TAN(n, _)                                                          \
OVL V(double, n) exp(V(double, n) x) {                                        \
    V(double, n) r = __bif_exp(x);                                             \
    if (ANY(n, x > 709.0)) { V(double, n) y = __bif_exp(x - 1.0);              \
        r = x > 709.0 ? __builtin_elementwise_fma(y, (V(double, n))(E_HI), y * E_LO) : r; } \
    return r; }                                                               \
PUB1(n, float, exp) HALF1(n, exp)                                              \
PUB1(n, double, tan) PUB1(n, float, tan)                                      \
HALF1(n, tan)
FOR_WIDTHS(EXP_TAN, _)

// pow: a result that overflowed although the exact one is finite is
// recomputed as pow(|x|, y/2)^2 with the sign of an odd integer power.
HELPERS2(pow)
#define POW(n, _)                                                              \
OVL V(double, n) pow(V(double, n) x, V(double, n) y) {                        \
    V(double, n) p = __bif_pow(x, y);                                          \
    if (!ANY(n, __builtin_elementwise_abs(p) == INFINITY)) return p;           \
    V(double, n) h = __bif_pow(__builtin_elementwise_abs(x), y * 0.5);         \
    V(double, n) q = h * h;                                                    \
    V(double, n) half_y = y * 0.5;                                             \
    /* Sign and zero tests on the bits: under DAZ a denormal compares as 0. */ \
    V(long, n) xb; __builtin_memcpy(&xb, &x, sizeof(x));                       \
    q = ((xb < 0) & (__builtin_elementwise_trunc(half_y) != half_y)) ? -q : q; \
    return ((__builtin_elementwise_abs(p) == INFINITY) & (__builtin_elementwise_abs(x) < INFINITY) & \
            (__builtin_elementwise_abs(y) < INFINITY) & ((xb << 1) != 0)) ? q : p; } \
OVL V(float, n) pow(V(float, n) x, V(float, n) y) { return __bif_pow(x, y); } \
HALF2(n, pow)
FOR_WIDTHS(POW, _)

// sinh, cosh, asinh, acosh, log1p, sinpi and cospi are the layer's routines,
// which keep the overflow edges, large arguments and zeros' signs themselves;
// tanpi (below) reduces modulo 1 and drops the cosine's sign, so that halves
// give +inf for even and -inf for odd integer parts.
HELPERS1(sinh) HELPERS1(cosh) HELPERS1(asinh) HELPERS1(acosh) HELPERS1(log1p) HELPERS1(sinpi) HELPERS1(cospi)
#define REPAIRED(n, _)                                                         \
PUB1(n, double, sinh) PUB1(n, double, cosh) PUB1(n, double, asinh) PUB1(n, double, acosh) \
PUB1(n, float, sinh) PUB1(n, float, cosh) PUB1(n, float, asinh) PUB1(n, float, acosh) \
PUB1(n, double, log1p) PUB1(n, float, log1p)                                  \
HALF1(n, sinh) HALF1(n, cosh) HALF1(n, asinh) HALF1(n, acosh) HALF1(n, log1p)   \
PI_REDUCED(n, float) PI_REDUCED(n, double) HALF1(n, sinpi) HALF1(n, cospi)
#define PI_REDUCED(n, T) PUB1(n, T, sinpi) PUB1(n, T, cospi)
FOR_WIDTHS(REPAIRED, _)

// Functions the layer lacks. The float forms compute in double, where one
// rounding of an accurate double result is within the float limits.
#define WIDEN(n, x) CVT(n, x, double)
#define NARROW(n, x) CVT(n, x, float)
#define PI_FORMS(n, _)                                                         \
OVL V(float, n) asinpi(V(float, n) x) { return NARROW(n, asin(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) acospi(V(float, n) x) { return NARROW(n, acos(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) atanpi(V(float, n) x) { return NARROW(n, atan(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) atan2pi(V(float, n) y, V(float, n) x) { return NARROW(n, atan2(WIDEN(n, y), WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) tanpi(V(float, n) x) { return NARROW(n, tanpi(WIDEN(n, x))); } \
OVL V(double, n) asinpi(V(double, n) x) { return asin(x) * M_1_PI; }          \
OVL V(double, n) acospi(V(double, n) x) { return acos(x) * M_1_PI; }          \
OVL V(double, n) atanpi(V(double, n) x) { return atan(x) * M_1_PI; }          \
OVL V(double, n) atan2pi(V(double, n) y, V(double, n) x) { return atan2(y, x) * M_1_PI; } \
OVL V(double, n) tanpi(V(double, n) x) { V(double, n) r = x - __builtin_elementwise_rint(x); \
    V(double, n) t = __bif_sinpi(r) / __builtin_elementwise_abs(__bif_cospi(r)); \
    /* An integer n gives a zero of n's sign when n is even, of -n's when odd. */ \
    V(double, n) h = x * 0.5;                                                  \
    V(double, n) z = __builtin_elementwise_copysign((V(double, n))(0),        \
        __builtin_elementwise_rint(h) == h ? x : -x);                          \
    return r == 0.0 ? z : t; } \
HALF1(n, asinpi) HALF1(n, acospi) HALF1(n, atanpi) HALF2(n, atan2pi) HALF1(n, tanpi)
FOR_WIDTHS(PI_FORMS, _)

// pown: the exponent is exact in double. powr: pow restricted to x >= 0.
// powr: pow restricted to x >= 0. The sign test reads the sign bit, so a
// negative denormal read as zero under DAZ is treated as zero.
#define POWR_FIX(T)                                                            \
BIF_INLINE T __bif_powr_fix(T x, T y, T p) {                                  \
    if (x != x || y != y) return x + y;                                       \
    if (x == 0) { if (y == 0) return (T)NAN; return y < 0 ? (T)INFINITY : (T)0; } \
    if (__builtin_signbit(x)) return (T)NAN;                                  \
    if (x == 1) return __builtin_isinf(y) ? (T)NAN : (T)1;                    \
    if (__builtin_isinf(x) && y == 0) return (T)NAN;                          \
    return p;                                                                 \
}
POWR_FIX(float)
POWR_FIX(double)
// rootn in double: pow with 1/n, then one Newton step for the error of 1/n.
BIF_INLINE double __bif_rootn(double x, int n) {
    if (n == 0 || x != x) return __builtin_nan("");
    int odd = n & 1;
    if (x < 0 && !odd) return __builtin_nan("");
    // Under DAZ a denormal x compares equal to zero here: its root is then
    // that of the zero, not x itself.
    if (x == 0) {
        if (n > 0) return odd ? __builtin_elementwise_copysign(0.0, x) : 0.0;
        return odd ? __builtin_elementwise_copysign(__builtin_inf(), x) : __builtin_inf();
    }
    double a = __builtin_elementwise_abs(x);
    // Move a near 1 by a multiple of n in the exponent (exact), so that the
    // correction's power stays normal; the root moves by the quotient.
    int s = 0;
    if (__builtin_isfinite(a)) {
        int e = ilogb(a);
        s = e / n;
        a = ldexp(a, -s * n);
    }
    double y = pow(a, 1.0 / (double)n);
    if (__builtin_isfinite(a) && y != 0 && __builtin_isfinite(y)) {
        double p = pow(y, (double)n);
        if (p >= 0x1p-1000 && p <= 0x1p1000) y = y - y * (p / a - 1.0) / (double)n;
    }
    y = ldexp(y, s);
    return x < 0 ? -y : y;
}
#define POW_FORMS(n, _)                                                        \
OVL V(float, n) pown(V(float, n) x, V(int, n) k) { return NARROW(n, pow(WIDEN(n, x), CVT(n, k, double))); } \
OVL V(double, n) pown(V(double, n) x, V(int, n) k) { return pow(x, CVT(n, k, double)); } \
OVL V(half, n) pown(V(half, n) x, V(int, n) k) { return CVT(n, pown(CVT(n, x, float), k), half); } \
OVL V(float, n) powr(V(float, n) x, V(float, n) y) {                          \
    V(float, n) p = NARROW(n, pow(WIDEN(n, x), WIDEN(n, y)));                 \
    for (int i = 0; i < n; ++i) ((float *)&p)[i] = __bif_powr_fix(((float *)&x)[i], ((float *)&y)[i], ((float *)&p)[i]); \
    return p; }                                                               \
OVL V(double, n) powr(V(double, n) x, V(double, n) y) {                       \
    V(double, n) p = pow(x, y);                                               \
    for (int i = 0; i < n; ++i) ((double *)&p)[i] = __bif_powr_fix(((double *)&x)[i], ((double *)&y)[i], ((double *)&p)[i]); \
    return p; }                                                               \
HALF2(n, powr)                                                                 \
OVL V(float, n) rootn(V(float, n) x, V(int, n) k) { V(float, n) r; for (int i = 0; i < n; ++i) ((float *)&r)[i] = (float)__bif_rootn((double)((float *)&x)[i], ((int *)&k)[i]); return r; } \
OVL V(double, n) rootn(V(double, n) x, V(int, n) k) { V(double, n) r; for (int i = 0; i < n; ++i) ((double *)&r)[i] = __bif_rootn(((double *)&x)[i], ((int *)&k)[i]); return r; } \
OVL V(half, n) rootn(V(half, n) x, V(int, n) k) { return CVT(n, rootn(CVT(n, x, float), k), half); }
FOR_WIDTHS(POW_FORMS, _)

// sincos, lgamma_r and remquo take a result pointer in every address space.
#define SIGNGAM(T) BIF_INLINE int __bif_signgam(T x) {                         \
    if (x != x) return 0;                                                     \
    if (x > 0) return 1;                                                      \
    if (x == 0) return __builtin_signbit(x) ? -1 : 1;                         \
    T f = __builtin_elementwise_floor(x);                                                 \
    if (f == x) return 0;                                                     \
    T h = f * (T)0.5; return __builtin_elementwise_floor(h) == h ? 1 : -1;                             \
}
SIGNGAM(float)
SIGNGAM(double)
// remquo: the remainder is exact; the quotient's low seven bits come from the
// operands reduced modulo 128*|y|, where the quotient is small and exact.
#define REMQUO(T, IT)                                                         \
BIF_INLINE T __bif_remquo(T x, T y, int *q) {                                 \
    T r = remainder(x, y);                                                    \
    *q = 0;                                                                   \
    if (r != r || __builtin_isinf(x) || y == 0) return r;                     \
    T ay = __builtin_elementwise_abs(y), ax = __builtin_elementwise_abs(x);                         \
    T m = ay * (T)128;                                                        \
    if (__builtin_isfinite(m)) ax = fmod(ax, m);                              \
    T rr = remainder(ax, ay);                                                 \
    /* Near the top of the range ax - rr can overflow: halved, the quotient  \
       is the same (no operand is tiny there). */                            \
    T n = (ax - rr) / ay;                                                     \
    if (!__builtin_isfinite(n)) n = (ax * (T)0.5 - rr * (T)0.5) / (ay * (T)0.5); \
    int k = (int)__builtin_elementwise_rint(n) & 127;                         \
    *q = (__builtin_signbit(x) != __builtin_signbit(y)) ? -k : k;             \
    return r;                                                                 \
}
REMQUO(float, int)
REMQUO(double, int)

#define PTR_FORMS(AS, T)                                                       \
OVL T sincos(T x, AS T *c) { *c = cos(x); return sin(x); }                    \
OVL T lgamma_r(T x, AS int *s) { *s = __bif_signgam(x); return lgamma(x); }   \
OVL T remquo(T x, T y, AS int *q) { int k; T r = __bif_remquo(x, y, &k); *q = k; return r; }
#define PTR_VFORMS(n, AS, T)                                                   \
OVL V(T, n) sincos(V(T, n) x, AS V(T, n) *c) { *c = cos(x); return sin(x); }  \
EWP(n, T, T, int, AS, lgamma_r) EWP2(n, T, T, int, AS, remquo)
#define PTR_HFORMS(n, AS)                                                      \
OVL V(half, n) sincos(V(half, n) x, AS V(half, n) *c) { *c = cos(x); return sin(x); } \
OVL V(half, n) lgamma_r(V(half, n) x, AS V(int, n) *s) { V(int, n) t; V(float, n) r = lgamma_r(CVT(n, x, float), &t); *s = t; return CVT(n, r, half); } \
OVL V(half, n) remquo(V(half, n) x, V(half, n) y, AS V(int, n) *q) { V(int, n) t; V(float, n) r = remquo(CVT(n, x, float), CVT(n, y, float), &t); *q = t; return CVT(n, r, half); }
#define ALL_PTR(AS, _)                                                         \
    PTR_FORMS(AS, float) PTR_FORMS(AS, double)                                 \
    FOR_VWIDTHS(PTR_VFORMS, AS, float) FOR_VWIDTHS(PTR_VFORMS, AS, double)     \
    FOR_WIDTHS(PTR_HFORMS, AS)
FOR_AS(ALL_PTR, _)

// native_rsqrt of float: the processor's estimate of 1 / sqrt(x). The
// 512-bit tiers' estimate is within 2^-14 of the result (1024 ulp) and gets
// zero, infinity and inputs below the normal range right: it is the result.
// The other tiers' estimate is within 1.5 * 2^-12 (6144 ulp) and reads
// inputs below the normal range as zero: one Newton step brings it within a
// few ulp. Where a lane is below the normal range or infinite, such lanes
// are scaled by 2^24 (their results by 2^12), and the zeros and infinities
// the step turns into NaN keep the estimate (+-inf, 0). A lane's result
// depends on its own input alone. The scalar form is the full function,
// which the loop vectoriser widens where it cannot widen the estimate (the
// kernel vectoriser's calls take the vector forms). double and half are
// the full function; half_rsqrt is the float native_rsqrt.
#if BIF_NF == 16
__attribute__((const)) float4 __bif_rsqrt14_4(float4 x, float4 passthrough, uchar lanes) __asm("llvm.x86.avx512.rsqrt14.ps.128");
__attribute__((const)) float8 __bif_rsqrt14_8(float8 x, float8 passthrough, uchar lanes) __asm("llvm.x86.avx512.rsqrt14.ps.256");
__attribute__((const)) float16 __bif_rsqrt14_16(float16 x, float16 passthrough, ushort lanes) __asm("llvm.x86.avx512.rsqrt14.ps.512");
#define RSQRT_ESTIMATE4(x) __bif_rsqrt14_4(x, x, (uchar)0xff)
#define RSQRT_ESTIMATE8(x) __bif_rsqrt14_8(x, x, (uchar)0xff)
#define RSQRT_ESTIMATE16(x) __bif_rsqrt14_16(x, x, (ushort)0xffff)
#else
__attribute__((const)) float4 __bif_rsqrtps_4(float4 x) __asm("llvm.x86.sse.rsqrt.ps");
#define RSQRT_ESTIMATE4(x) __bif_rsqrtps_4(x)
#if BIF_NF == 8
__attribute__((const)) float8 __bif_rsqrtps_8(float8 x) __asm("llvm.x86.avx.rsqrt.ps.256");
#define RSQRT_ESTIMATE8(x) __bif_rsqrtps_8(x)
#else
#define RSQRT_ESTIMATE8(x) (float8)(RSQRT_ESTIMATE4((x).lo), RSQRT_ESTIMATE4((x).hi))
#endif
#define RSQRT_ESTIMATE16(x) (float16)(RSQRT_ESTIMATE8((x).lo), RSQRT_ESTIMATE8((x).hi))
#endif
BIF_INLINE float2 __bif_rsqrt_estimate(float2 x) { return RSQRT_ESTIMATE4(x.s0101).s01; }
BIF_INLINE float3 __bif_rsqrt_estimate(float3 x) { return RSQRT_ESTIMATE4(x.s0120).s012; }
BIF_INLINE float4 __bif_rsqrt_estimate(float4 x) { return RSQRT_ESTIMATE4(x); }
BIF_INLINE float8 __bif_rsqrt_estimate(float8 x) { return RSQRT_ESTIMATE8(x); }
BIF_INLINE float16 __bif_rsqrt_estimate(float16 x) { return RSQRT_ESTIMATE16(x); }
#if BIF_NF == 16
#define NATIVE_RSQRT_F(n)                                                      \
OVL V(float, n) native_rsqrt(V(float, n) x) { return __bif_rsqrt_estimate(x); }
#else
#define NATIVE_RSQRT_F(n)                                                      \
BIF_INLINE V(float, n) __bif_rsqrt_step(V(float, n) x, V(float, n) e) {       \
    return (e * -0.5f) * (x * e * e - 3.0f); }                                 \
OVL V(float, n) native_rsqrt(V(float, n) x) {                                  \
    if (!ANY(n, (x < 0x1p-126f) | (x == INFINITY)))                           \
        return __bif_rsqrt_step(x, __bif_rsqrt_estimate(x));                   \
    V(float, n) xs = x < 0x1p-126f ? x * 0x1p24f : x;                          \
    V(float, n) e = __bif_rsqrt_estimate(xs);                                  \
    V(float, n) r = __bif_rsqrt_step(xs, e);                                   \
    r = r != r ? e : r;                                                        \
    return x < 0x1p-126f ? r * 0x1p12f : r; }
#endif
OVL float native_rsqrt(float x) { return rsqrt(x); }
#define NATIVE_RSQRT(n, _)                                                     \
NATIVE_RSQRT_F(n)                                                              \
OVL V(double, n) native_rsqrt(V(double, n) x) { return rsqrt(x); }             \
OVL V(half, n) native_rsqrt(V(half, n) x) { return rsqrt(x); }                \
OVL V(float, n) half_rsqrt(V(float, n) x) { return native_rsqrt(x); }
FOR_VWIDTHS(NATIVE_RSQRT, _)
OVL double native_rsqrt(double x) { return rsqrt(x); }
OVL half native_rsqrt(half x) { return rsqrt(x); }
OVL float half_rsqrt(float x) { return native_rsqrt(x); }

// native_ forms: sin, cos and tan of float from the layer's relaxed
// routines, which keep 3.5 ulp up to |x| = 2^16 (beyond it the full
// functions run); exp10, log, log2 and pow from the layer's relaxed
// routines (exp and exp2 are below); the others are the full-precision functions (they meet
// any bound). half_ forms: the float functions.
#define KDECL1F(fn) __attribute__((const)) kf_t KF(fn)(kf_t);
#define HELPERS1F(fn) KDECL1F(fn) KV1_S(float, kf_t, KF, fn) FOR_VWIDTHS(KV1_V, float, kf_t, KF, BIF_NF, fn)
HELPERS1F(native_sin) HELPERS1F(native_cos) HELPERS1F(native_tan)
HELPERS1F(native_exp10)
HELPERS1F(native_log) HELPERS1F(native_log2)
__attribute__((const)) kf_t KF(native_pow)(kf_t, kf_t);
KV2_S(float, kf_t, KF, native_pow) FOR_VWIDTHS(KV2_V, float, kf_t, KF, BIF_NF, native_pow)
#define RELAXED_TRIG(n, fn)                                                    \
OVL V(float, n) native_##fn(V(float, n) x) {                                   \
    if (ANY(n, __builtin_elementwise_abs(x) > 0x1p16f)) return fn(x);          \
    return __bif_native_##fn(x); }
// exp10, log, log2 and pow (whose native_ form is the relaxed redirect's
// target) from the layer's relaxed routines.
#define NATIVE(n, _)                                                           \
RELAXED_TRIG(n, sin) RELAXED_TRIG(n, cos) RELAXED_TRIG(n, tan)                 \
PUB1(n, float, native_exp10)                                                   \
PUB1(n, float, native_log) PUB1(n, float, native_log2) PUB2(n, float, native_pow) \
OVL V(float, n) native_log10(V(float, n) x) { return log10(x); }             \
OVL V(float, n) native_powr(V(float, n) x, V(float, n) y) { return powr(x, y); } \
OVL V(float, n) half_sin(V(float, n) x) { return sin(x); }                    \
OVL V(float, n) half_cos(V(float, n) x) { return cos(x); }                    \
OVL V(float, n) half_tan(V(float, n) x) { return tan(x); }                    \
OVL V(float, n) half_exp(V(float, n) x) { return exp(x); }                    \
OVL V(float, n) half_exp2(V(float, n) x) { return exp2(x); }                  \
OVL V(float, n) half_exp10(V(float, n) x) { return exp10(x); }                \
OVL V(float, n) half_log(V(float, n) x) { return log(x); }                    \
OVL V(float, n) half_log2(V(float, n) x) { return log2(x); }                  \
OVL V(float, n) half_log10(V(float, n) x) { return log10(x); }                \
OVL V(float, n) half_powr(V(float, n) x, V(float, n) y) { return powr(x, y); }
FOR_WIDTHS(NATIVE, _)
// native_sincos of float runs the native_ sine and cosine, so that a sin/cos
// pair folded into one call gives the bits the two calls give, and so does
// the relaxed redirect of sincos (its _rm twin calls this body).
#define NATIVE_SINCOS(n, AS)                                                   \
OVL V(float, n) native_sincos(V(float, n) x, AS V(float, n) *c) {             \
    *c = native_cos(x); return native_sin(x); }
#define NATIVE_SINCOS_AS(AS, _) FOR_WIDTHS(NATIVE_SINCOS, AS)
FOR_AS(NATIVE_SINCOS_AS, _)

// Relaxed float exp and exp2 (the native_ forms and, through them, the _rm
// twins, which must sit in the file of exp and exp2), OpenCL C so that they
// inline into the caller: a call into the vector-math layer costs about as
// much as the routine. 2^(x c) = 2^f 2^k, k the nearest integer to x c,
// f = x c - k (contracted to one rounding where the tier fuses), 2^f by a
// degree 6 fit good to 2^-25.9 of the result. They
// keep OpenCL's relaxed bound of 3 + floor(|2x|) ulp, denormal results
// included (the device keeps denormals). x is clamped (NaN passes the selects) where
// the result is already 0 or infinite, and at most at 2^128 (k <= 128,
// which the scaling below handles).
#if BIF_NF == 16
// One scaling instruction on the 512-bit tiers, denormal results included.
#define SCALE_RELAXED(n, p, k) __builtin_elementwise_ldexp(p, CVT(n, k, int))
#else
// One power of two elsewhere (a libm call per lane otherwise), doubled
// once more for k = 128 (results just below the overflow edge). Below the
// normal range the power is taken 2^64 higher and the product scaled down
// once, so that a denormal result is rounded once and not flushed.
#define SCALE_RELAXED(n, p, k) __bif_scale_relaxed(p, k)
#define SCALE_BITS(n, _)                                                       \
BIF_INLINE V(float, n) __bif_scale_relaxed(V(float, n) p, V(float, n) k) {    \
    V(float, n) kc = k < -126.0f ? k + 64.0f : k;                              \
    kc = kc > 127.0f ? (V(float, n))(127.0f) : kc;                             \
    V(float, n) r = p * __builtin_astype((CVT(n, kc, int) + 127) << 23, V(float, n)); \
    r = k < -126.0f ? r * 0x1p-64f : r;                                        \
    return k > 127.0f ? r * 2.0f : r; }
FOR_WIDTHS(SCALE_BITS, _)
#endif
// Where every lane of a vector has |x| below `direct` (k within [-126,
// 126], the common case), the clamps change nothing and one power of two
// scales as SCALE_RELAXED would: the same result without the selects of
// either. A scalar keeps one road, which the loop vectoriser widens without
// computing both.
#define RETURN_SCALED_DIRECTLY(n, x, c_hi, c_lo, direct)                       \
    CAT(RETURN_SCALED_DIRECTLY_, n)(n, x, c_hi, c_lo, direct)
#define RETURN_SCALED_DIRECTLY_1(n, x, c_hi, c_lo, direct)
#define RETURN_SCALED_DIRECTLY_2 RETURN_SCALED_DIRECTLY_V
#define RETURN_SCALED_DIRECTLY_3 RETURN_SCALED_DIRECTLY_V
#define RETURN_SCALED_DIRECTLY_4 RETURN_SCALED_DIRECTLY_V
#define RETURN_SCALED_DIRECTLY_8 RETURN_SCALED_DIRECTLY_V
#define RETURN_SCALED_DIRECTLY_16 RETURN_SCALED_DIRECTLY_V
#if BIF_NF == 16
#define RETURN_SCALED_DIRECTLY_V(n, x, c_hi, c_lo, direct)
#else
#define RETURN_SCALED_DIRECTLY_V(n, x, c_hi, c_lo, direct)                     \
    if (!ANY(n, !(__builtin_elementwise_abs(x) < direct))) {                   \
        V(float, n) k = __builtin_elementwise_rint(x * c_hi);                  \
        V(float, n) f = x * c_hi - k;                                          \
        f = x * c_lo + f;                                                      \
        return __bif_exp2_poly_relaxed(f) *                                    \
               __builtin_astype((CVT(n, k, int) + 127) << 23, V(float, n)); }
#endif
#define EXP2_RELAXED(n, _)                                                     \
BIF_INLINE V(float, n) __bif_exp2_poly_relaxed(V(float, n) f) {               \
    V(float, n) p = 0x1.41fbc0p-13f;                                           \
    p = p * f + 0x1.5f3e54p-10f;                                               \
    p = p * f + 0x1.3b2d4cp-7f;                                                \
    p = p * f + 0x1.c6aee8p-5f;                                                \
    p = p * f + 0x1.ebfbdcp-3f;                                                \
    p = p * f + 0x1.62e430p-1f;                                                \
    return p * f + 1.0f; }                                                     \
BIF_INLINE V(float, n) __bif_exp2_relaxed(V(float, n) x, float c_hi, float c_lo, float lo, float hi, \
                                          float direct) {                      \
    RETURN_SCALED_DIRECTLY(n, x, c_hi, c_lo, direct)                           \
    V(float, n) xc = x < lo ? (V(float, n))(lo) : x;                           \
    xc = xc > hi ? (V(float, n))(hi) : xc;                                     \
    V(float, n) k = __builtin_elementwise_rint(xc * c_hi);                     \
    V(float, n) f = xc * c_hi - k;                                             \
    f = xc * c_lo + f;                                                         \
    return SCALE_RELAXED(n, __bif_exp2_poly_relaxed(f), k); }                  \
OVL V(float, n) native_exp(V(float, n) x) { return __bif_exp2_relaxed(x, 0x1.715476p+0f, 0x1.4ae0c0p-26f, -104.0f, 89.0f, 87.0f); } \
OVL V(float, n) native_exp2(V(float, n) x) { return __bif_exp2_relaxed(x, 1.0f, 0.0f, -150.0f, 128.0f, 126.0f); }
FOR_WIDTHS(EXP2_RELAXED, _)
