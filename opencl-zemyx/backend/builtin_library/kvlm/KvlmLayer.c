// Vector-math entry points of one processor tier over SLEEF's per-ISA
// routines. Built once per tier with that tier's -march flags and these
// macros:
//   KVLM_SFX   tier suffix token (a1 ... a5)
//   KVLM_ISA   SLEEF ISA token (sse4, avx, avx2, avx512f)
//   KVLM_NF    floats per register (4, 8, 16); doubles per register are half
// Every entry point takes and returns vectors of exactly the register width,
// so the C calling convention and the one compiled kernels use agree. No
// run-time dispatch: the routines of the tier's ISA are called directly.

#include <sleef.h>
#include <xmmintrin.h>

#if KVLM_NF == 4
typedef __m128 vf;
typedef __m128d vd;
#define KVLM_ND 2
#elif KVLM_NF == 8
typedef __m256 vf;
typedef __m256d vd;
#define KVLM_ND 4
#elif KVLM_NF == 16
typedef __m512 vf;
typedef __m512d vd;
#define KVLM_ND 8
#else
#error "KVLM_NF must be 4, 8 or 16"
#endif

#define KVLM_CAT_(a, b) a##b
#define KVLM_CAT(a, b) KVLM_CAT_(a, b)
#define KVLM_EXPORT __attribute__((visibility("default")))

// __ocl_kvlm_<sfx>_<name>f<NF> and __ocl_kvlm_<sfx>_<name>d<ND>.
#define ENTRY_F(name) KVLM_CAT(KVLM_CAT(KVLM_CAT(KVLM_CAT(__ocl_kvlm_, KVLM_SFX), _), name), KVLM_CAT(f, KVLM_NF))
#define ENTRY_D(name) KVLM_CAT(KVLM_CAT(KVLM_CAT(KVLM_CAT(__ocl_kvlm_, KVLM_SFX), _), name), KVLM_CAT(d, KVLM_ND))
// Sleef_<name>f<NF>_<acc><isa>; acc is empty for the exact routines.
#define SLEEF_F(name, acc) KVLM_CAT(KVLM_CAT(KVLM_CAT(Sleef_, name), KVLM_CAT(f, KVLM_NF)), KVLM_CAT(KVLM_CAT(_, acc), KVLM_ISA))
#define SLEEF_D(name, acc) KVLM_CAT(KVLM_CAT(KVLM_CAT(Sleef_, name), KVLM_CAT(d, KVLM_ND)), KVLM_CAT(KVLM_CAT(_, acc), KVLM_ISA))

// SLEEF's routines lose accuracy when their intermediate values flush to
// zero, so a caller running with FTZ or DAZ (kernels built with
// -cl-denorms-are-zero) gets them computed with both cleared; its mode is
// restored before returning. The check costs one MXCSR read otherwise.
#define KVLM_FTZ_DAZ 0x8040u
#define WITH_DENORMALS(expr)                                                   \
    unsigned csr = _mm_getcsr();                                               \
    if (__builtin_expect((csr & KVLM_FTZ_DAZ) == 0, 1))                        \
        return expr;                                                           \
    _mm_setcsr(csr & ~KVLM_FTZ_DAZ);                                           \
    __typeof__(expr) r = expr;                                                 \
    _mm_setcsr(csr);                                                           \
    return r;

// SLEEF's log and log2 meet denormals only as inputs, so the MXCSR is read
// only when some lane holds one; the bit test costs two operations.
#define KVLM_ANY_DENORMAL_F(x) __builtin_reduce_or(((x) & 0x7f800000) == 0 & ((x) & 0x7fffffff) != 0)
#define KVLM_ANY_DENORMAL_D(x)                                                 \
    __builtin_reduce_or(((x) & 0x7ff0000000000000L) == 0 & ((x) & 0x7fffffffffffffffL) != 0)
typedef int kvlm_vfi __attribute__((ext_vector_type(KVLM_NF)));
typedef long kvlm_vdi __attribute__((ext_vector_type(KVLM_ND)));
// The registers as element vectors, for the routines written here.
typedef float vF __attribute__((ext_vector_type(KVLM_NF)));
typedef int vFi __attribute__((ext_vector_type(KVLM_NF)));
typedef unsigned vFu __attribute__((ext_vector_type(KVLM_NF)));
typedef double vD __attribute__((ext_vector_type(KVLM_ND)));
typedef long vDi __attribute__((ext_vector_type(KVLM_ND)));
typedef float vHF __attribute__((ext_vector_type(KVLM_ND)));
#define RINT __builtin_elementwise_rint
#define ABS __builtin_elementwise_abs
#define COPYSIGN __builtin_elementwise_copysign
// True when every lane of the condition holds; when some lane does.
#define ALL(c) (!__builtin_reduce_or(~(c)))
#define ANY(c) __builtin_reduce_or(c)
#define TO_D(v) __builtin_convertvector(v, vD)
#define TO_HF(v) __builtin_convertvector(v, vHF)
// A float vector from its low and high halves computed in double, each
// rounded to float once.
static inline vF kvlm_join_halves_f(vD lo, vD hi) {
    vF r;
    r.lo = TO_HF(lo);
    r.hi = TO_HF(hi);
    return r;
}
// A double routine of the tier over the two halves of a float register.
#define VIA_DOUBLE1(fn, x) kvlm_join_halves_f((vD)fn((vd)TO_D((x).lo)), (vD)fn((vd)TO_D((x).hi)))
#define VIA_DOUBLE2(fn, x, y)                                                  \
    kvlm_join_halves_f((vD)fn((vd)TO_D((x).lo), (vd)TO_D((y).lo)), (vD)fn((vd)TO_D((x).hi), (vd)TO_D((y).hi)))
#define WITH_DENORMAL_INPUTS_F(name, x)                                        \
    if (!KVLM_ANY_DENORMAL_F((kvlm_vfi)x)) return SLEEF_F(name, u10)(x);       \
    WITH_DENORMALS(SLEEF_F(name, u10)(x))
#define WITH_DENORMAL_INPUTS_D(name, x)                                        \
    if (!KVLM_ANY_DENORMAL_D((kvlm_vdi)x)) return SLEEF_D(name, u10)(x);       \
    WITH_DENORMALS(SLEEF_D(name, u10)(x))
// expm1 and log10 are of this kind too: with every input ordinary their
// results do not change when intermediates flush (every float, and samples
// of doubles near 0, 1 and the overflow bounds).
#define UNARY_DENORMAL_INPUTS(name)                                            \
    KVLM_EXPORT vf ENTRY_F(name)(vf x) { WITH_DENORMAL_INPUTS_F(name, x) }     \
    KVLM_EXPORT vd ENTRY_D(name)(vd x) { WITH_DENORMAL_INPUTS_D(name, x) }

// With FMA, float sin, cos and tan change under flushing only in the
// Payne-Hanek reduction of arguments of 2^74 and beyond (every float
// checked), so the MXCSR is read only when some lane is denormal or at least
// 2^64, or not finite. Without FMA, SLEEF splits small arguments into parts
// that flush, and every call reads it.
#define UNARY_BY(name, ff, fd)                                                 \
    KVLM_EXPORT vf ENTRY_F(name)(vf x) { WITH_DENORMALS(ff(x)) }               \
    KVLM_EXPORT vd ENTRY_D(name)(vd x) { WITH_DENORMALS(fd(x)) }
#define BINARY_BY(name, ff, fd)                                                \
    KVLM_EXPORT vf ENTRY_F(name)(vf x, vf y) { WITH_DENORMALS(ff(x, y)) }      \
    KVLM_EXPORT vd ENTRY_D(name)(vd x, vd y) { WITH_DENORMALS(fd(x, y)) }
#define UNARY(name, accf, accd) UNARY_BY(name, SLEEF_F(name, accf), SLEEF_D(name, accd))
#define BINARY(name, accf, accd) BINARY_BY(name, SLEEF_F(name, accf), SLEEF_D(name, accd))

#if defined(__FMA__)
#define KVLM_TRIG_ORDINARY_F(x)                                                \
    !__builtin_reduce_or(((x) & 0x7f800000) == 0 & ((x) & 0x7fffffff) != 0 |  \
                         ((x) & 0x7fffffff) >= 0x5f800000)
#define TRIG_F_BY(name, ff, fd)                                                \
    KVLM_EXPORT vf ENTRY_F(name)(vf x) {                                       \
        if (KVLM_TRIG_ORDINARY_F((kvlm_vfi)x)) return ff(x);                   \
        WITH_DENORMALS(ff(x))                                                  \
    }                                                                          \
    KVLM_EXPORT vd ENTRY_D(name)(vd x) { WITH_DENORMALS(fd(x)) }
#else
#define TRIG_F_BY(name, ff, fd) UNARY_BY(name, ff, fd)
#endif
#define TRIG_F(name) TRIG_F_BY(name, SLEEF_F(name, u10), SLEEF_D(name, u10))

// Repairs over SLEEF's routines. Each tests its inputs first, so that the
// common case costs a comparison or two and then SLEEF's routine:
// - tan, asinh and log1p of a tiny x are x (correctly rounded there):
//   SLEEF gives +0 for the smallest negative denormals.
// - sinh and cosh near the overflow edge (float |x| > 88, double |x| > 700),
//   where e^|x| overflows before the result does: e^(|x|/2)^2 / 2, the
//   other exponential being negligible there.
// - asinh and acosh of |x| > 2^28, whose intermediates overflow:
//   log|x| + log 2 (the rest of the series is below 2^-58 of it); log1p of
//   float x > 1e30 and double x > 1e300: log x.
// - float tgamma below -20, where SLEEF's float routine loses up to 2^14 ulp
//   and gives +0 for negative results, and float lgamma above 1e30, where it
//   overflows on the way: the double routines, rounded once. A result of
//   tgamma that underflows to zero takes the sign of the exact one, which is
//   negative for x in (-2k - 1, -2k). Double tgamma above 171, where SLEEF's
//   routine overflows just before the result does: (x - 1) tgamma(x - 1),
//   x - 1 being exact there.
// - sinpi and cospi: x reduced modulo 2 first (exactly: x - 2 rint(x / 2))
//   where it is large, as SLEEF's reduction fails from about 2^22 (float)
//   and 2^28 (double) up; sinpi of an integer is a zero of x's sign,
//   cospi's zeros are +0.
// - fmod and remainder where x / y overflows (SLEEF's routines form the
//   quotient and give NaN): float in double, where the quotient is below
//   2^277; double first reduced exactly by y 2^1100 and y 2^101 (multiples
//   of y, so the remainder is unchanged), remainder by 2y.
#define LN2_F 0x1.62e430p-1f
#define LN2_D 0x1.62e42fefa39efp-1
// The repaired lanes are computed out of line, so that the common case ends
// in a plain call of SLEEF's routine and keeps nothing across it.
#define SLOW static __attribute__((noinline))
// FAST_OR_SLOW(cond, fast, slow): fast when no lane meets cond.
#define FAST_OR_SLOW(cond, fast, slow)                                         \
    if (!ANY(cond))                                                            \
        return fast;                                                           \
    return slow;

SLOW vf kvlm_tan_slow_f(vf xv) {
    vF x = (vF)xv;
    return (vf)(ABS(x) < 0x1p-20f ? x : (vF)SLEEF_F(tan, u10)(xv));
}
SLOW vd kvlm_tan_slow_d(vd xv) {
    vD x = (vD)xv;
    return (vd)(ABS(x) < 0x1p-30 ? x : (vD)SLEEF_D(tan, u10)(xv));
}
static inline vf kvlm_tan_f(vf x) { FAST_OR_SLOW(ABS((vF)x) < 0x1p-20f, SLEEF_F(tan, u10)(x), kvlm_tan_slow_f(x)) }
static inline vd kvlm_tan_d(vd x) { FAST_OR_SLOW(ABS((vD)x) < 0x1p-30, SLEEF_D(tan, u10)(x), kvlm_tan_slow_d(x)) }

SLOW vf kvlm_sinh_slow_f(vf xv) {
    vF x = (vF)xv, a = ABS(x);
    vF h = (vF)SLEEF_F(exp, u10)((vf)(a * 0.5f));
    return (vf)(a > 88.0f ? COPYSIGN(h * 0.5f * h, x) : (vF)SLEEF_F(sinh, u10)(xv));
}
SLOW vd kvlm_sinh_slow_d(vd xv) {
    vD x = (vD)xv, a = ABS(x);
    vD h = (vD)SLEEF_D(exp, u10)((vd)(a * 0.5));
    return (vd)(a > 700.0 ? COPYSIGN(h * 0.5 * h, x) : (vD)SLEEF_D(sinh, u10)(xv));
}
static inline vf kvlm_sinh_f(vf x) { FAST_OR_SLOW(ABS((vF)x) > 88.0f, SLEEF_F(sinh, u10)(x), kvlm_sinh_slow_f(x)) }
static inline vd kvlm_sinh_d(vd x) { FAST_OR_SLOW(ABS((vD)x) > 700.0, SLEEF_D(sinh, u10)(x), kvlm_sinh_slow_d(x)) }
// cosh r of |x| = a near the edge, with h = e^(a/2) by the tier's exp.
#define COSH_EDGE(r, a, edge, exp_half)                                        \
    if (ANY(a > edge)) {                                                       \
        __typeof__(a) h = exp_half;                                            \
        r = a > edge ? h * 0.5f * h : r;                                       \
    }

SLOW vf kvlm_asinh_slow_f(vf xv) {
    vF x = (vF)xv, a = ABS(x), r = (vF)SLEEF_F(asinh, u10)(xv);
    r = a > 0x1p28f ? COPYSIGN((vF)SLEEF_F(log, u10)((vf)a) + LN2_F, x) : r;
    return (vf)(a < 0x1p-12f ? x : r);
}
SLOW vd kvlm_asinh_slow_d(vd xv) {
    vD x = (vD)xv, a = ABS(x), r = (vD)SLEEF_D(asinh, u10)(xv);
    r = a > 0x1p28 ? COPYSIGN((vD)SLEEF_D(log, u10)((vd)a) + LN2_D, x) : r;
    return (vd)(a < 0x1p-27 ? x : r);
}
static inline vf kvlm_asinh_f(vf x) {
    vF a = ABS((vF)x);
    FAST_OR_SLOW((a > 0x1p28f) | (a < 0x1p-12f), SLEEF_F(asinh, u10)(x), kvlm_asinh_slow_f(x))
}
static inline vd kvlm_asinh_d(vd x) {
    vD a = ABS((vD)x);
    FAST_OR_SLOW((a > 0x1p28) | (a < 0x1p-27), SLEEF_D(asinh, u10)(x), kvlm_asinh_slow_d(x))
}
SLOW vf kvlm_acosh_slow_f(vf xv) {
    vF r = (vF)SLEEF_F(acosh, u10)(xv);
    return (vf)((vF)xv > 0x1p28f ? (vF)SLEEF_F(log, u10)(xv) + LN2_F : r);
}
SLOW vd kvlm_acosh_slow_d(vd xv) {
    vD r = (vD)SLEEF_D(acosh, u10)(xv);
    return (vd)((vD)xv > 0x1p28 ? (vD)SLEEF_D(log, u10)(xv) + LN2_D : r);
}
static inline vf kvlm_acosh_f(vf x) { FAST_OR_SLOW((vF)x > 0x1p28f, SLEEF_F(acosh, u10)(x), kvlm_acosh_slow_f(x)) }
static inline vd kvlm_acosh_d(vd x) { FAST_OR_SLOW((vD)x > 0x1p28, SLEEF_D(acosh, u10)(x), kvlm_acosh_slow_d(x)) }
SLOW vf kvlm_log1p_slow_f(vf xv) {
    vF x = (vF)xv, r = (vF)SLEEF_F(log1p, u10)(xv);
    r = x > 1e30f ? (vF)SLEEF_F(log, u10)(xv) : r;
    return (vf)(ABS(x) < 0x1p-25f ? x : r);
}
SLOW vd kvlm_log1p_slow_d(vd xv) {
    vD x = (vD)xv, r = (vD)SLEEF_D(log1p, u10)(xv);
    r = x > 1e300 ? (vD)SLEEF_D(log, u10)(xv) : r;
    return (vd)(ABS(x) < 0x1p-54 ? x : r);
}
static inline vf kvlm_log1p_f(vf x) {
    vF v = (vF)x;
    FAST_OR_SLOW((v > 1e30f) | (ABS(v) < 0x1p-25f), SLEEF_F(log1p, u10)(x), kvlm_log1p_slow_f(x))
}
static inline vd kvlm_log1p_d(vd x) {
    vD v = (vD)x;
    FAST_OR_SLOW((v > 1e300) | (ABS(v) < 0x1p-54), SLEEF_D(log1p, u10)(x), kvlm_log1p_slow_d(x))
}

// The sign of tgamma for a zero result r of a negative non-integer x.
#define TGAMMA_ZERO_SIGN(T, r, x)                                              \
    {                                                                          \
        T f = __builtin_elementwise_floor(x), h = f * 0.5f;                    \
        T z = __builtin_elementwise_floor(h) == h ? (T)0.0f : (T)-0.0f;        \
        r = ((r == 0) & (x < 0) & (f != x)) ? z : r;                           \
    }
SLOW vf kvlm_tgamma_slow_f(vf xv) {
    vF x = (vF)xv, r = (vF)SLEEF_F(tgamma, u10)(xv), d = VIA_DOUBLE1(SLEEF_D(tgamma, u10), x);
    r = x < -20.0f ? d : r;
    TGAMMA_ZERO_SIGN(vF, r, x)
    return (vf)r;
}
static inline vf kvlm_tgamma_f(vf x) { FAST_OR_SLOW((vF)x < -20.0f, SLEEF_F(tgamma, u10)(x), kvlm_tgamma_slow_f(x)) }
static inline vd kvlm_sinpi_d(vd xv);
// Double tgamma in (-190, -170), whose results SLEEF's routine loses in the
// denormals, by reflection and duplication, y = 1 - x (exact here):
//   tgamma(x) = pi / (sinpi(x) tgamma(y)),
//   tgamma(y) = 2^(y-1) tgamma(y/2) tgamma(y/2 + 1/2) / sqrt(pi),
// so every factor stays normal; the power 2^(1 - floor(y)) comes last and
// rounds a denormal result once. Below -170 every result is denormal or
// zero (or NaN).
#define PI_SQRT_PI 0x1.645f7c63f2c6bp+2
SLOW vd kvlm_tgamma_slow_d(vd xv) {
    vD x = (vD)xv, r = (vD)SLEEF_D(tgamma, u10)(xv);
    vDi top = x > 171.0;
    if (ANY(top)) {
        vD xm = top ? x - 1.0 : (vD)170.5;
        r = top ? xm * (vD)SLEEF_D(tgamma, u10)((vd)xm) : r;
    }
    vDi tail = (x < -170.0) & (x > -190.0) & (__builtin_elementwise_floor(x) != x);
    if (ANY(tail)) {
        vD xt = tail ? x : (vD)-170.5, y = 1.0 - xt, n = __builtin_elementwise_floor(y);
        vD g = (vD)SLEEF_D(tgamma, u10)((vd)(y * 0.5)) * (vD)SLEEF_D(tgamma, u10)((vd)(y * 0.5 + 0.5));
        vD q = PI_SQRT_PI / ((vD)kvlm_sinpi_d((vd)xt) * g) * (vD)SLEEF_D(exp2, u10)((vd)(n - y));
        vD t = q * (vD)((__builtin_convertvector(n, vDi) * -1 + 1024) << 52);
        r = tail ? t : r;
    }
    TGAMMA_ZERO_SIGN(vD, r, x)
    return (vd)r;
}
static inline vd kvlm_tgamma_d(vd x) {
    vD v = (vD)x;
    FAST_OR_SLOW((v < -170.0) | (v > 171.0), SLEEF_D(tgamma, u10)(x), kvlm_tgamma_slow_d(x))
}
SLOW vf kvlm_lgamma_slow_f(vf xv) {
    vF x = (vF)xv, r = (vF)SLEEF_F(lgamma, u10)(xv);
    return (vf)(x > 1e30f ? VIA_DOUBLE1(SLEEF_D(lgamma, u10), x) : r);
}
static inline vf kvlm_lgamma_f(vf x) { FAST_OR_SLOW((vF)x > 1e30f, SLEEF_F(lgamma, u10)(x), kvlm_lgamma_slow_f(x)) }
#define kvlm_lgamma_d SLEEF_D(lgamma, u10)

// x - 2 rint(x / 2): every step is exact, and infinities become NaN. SLEEF's
// routines are right below 2^22 (float) and 2^28 (double), except for the
// signs of the zeros: sinpi of an integer and cospi of a half-integer.
#define MOD2(x) ((x) - 2.0f * RINT((x) * 0.5f))
SLOW vf kvlm_sinpi_slow_f(vf xv) {
    vF x = (vF)xv, s = (vF)SLEEF_F(sinpi, u05)((vf)MOD2(x));
    return (vf)(s == 0 ? COPYSIGN((vF)0.0f, x) : s);
}
SLOW vd kvlm_sinpi_slow_d(vd xv) {
    vD x = (vD)xv, s = (vD)SLEEF_D(sinpi, u05)((vd)MOD2(x));
    return (vd)(s == 0 ? COPYSIGN((vD)0.0, x) : s);
}
// Lanes that need the reduction or a zero's sign: large ones, and the
// integers and half-integers (every float from 2^22 up is one).
#define PI_HARD_F(x) (RINT((x) + (x)) == (x) + (x))
#define PI_HARD_D(x) ((ABS(x) >= 0x1p26) | (RINT((x) + (x)) == (x) + (x)))
static inline vf kvlm_sinpi_f(vf x) { FAST_OR_SLOW(PI_HARD_F((vF)x), SLEEF_F(sinpi, u05)(x), kvlm_sinpi_slow_f(x)) }
static inline vd kvlm_sinpi_d(vd x) { FAST_OR_SLOW(PI_HARD_D((vD)x), SLEEF_D(sinpi, u05)(x), kvlm_sinpi_slow_d(x)) }
// Adding +0 turns -0 into +0 and leaves every other value.
SLOW vf kvlm_cospi_slow_f(vf xv) { return (vf)((vF)SLEEF_F(cospi, u05)((vf)MOD2((vF)xv)) + 0.0f); }
SLOW vd kvlm_cospi_slow_d(vd xv) { return (vd)((vD)SLEEF_D(cospi, u05)((vd)MOD2((vD)xv)) + 0.0); }
static inline vf kvlm_cospi_f(vf x) { FAST_OR_SLOW(PI_HARD_F((vF)x), SLEEF_F(cospi, u05)(x), kvlm_cospi_slow_f(x)) }
static inline vd kvlm_cospi_d(vd x) { FAST_OR_SLOW(PI_HARD_D((vD)x), SLEEF_D(cospi, u05)(x), kvlm_cospi_slow_d(x)) }

// Float fmod and remainder: lanes whose quotient exceeds 2^120 in double.
#define REM_F(name)                                                            \
    SLOW vf kvlm_##name##_slow_f(vf xv, vf yv) {                               \
        vF x = (vF)xv, y = (vF)yv, r = (vF)SLEEF_F(name, )(xv, yv);            \
        return (vf)(ABS(x) > ABS(y) * 0x1p120f ? VIA_DOUBLE2(SLEEF_D(name, ), x, y) : r); \
    }                                                                          \
    static inline vf kvlm_##name##_f(vf x, vf y) {                             \
        FAST_OR_SLOW(ABS((vF)x) > ABS((vF)y) * 0x1p120f, SLEEF_F(name, )(x, y), \
                     kvlm_##name##_slow_f(x, y))                               \
    }
REM_F(fmod)
REM_F(remainder)
// x reduced exactly modulo b, for lanes whose quotient exceeds 2^1000 (it
// is below 2^2100): by b 2^1100 where that is finite (the quotient is then
// below 2^1000), by b 2^101 (below 2^999 after the first step), then by b.
static inline vD kvlm_fmod_wide_d(vD x, vD b) {
    vD b1 = b * 0x1p550 * 0x1p550, b2 = b * 0x1p101;
    vD s = (vD)SLEEF_D(fmod, )((vd)x, (vd)b1);
    s = b1 == __builtin_inf() ? x : s;
    s = (vD)SLEEF_D(fmod, )((vd)s, (vd)b2);
    return (vD)SLEEF_D(fmod, )((vd)s, (vd)b);
}
#define WIDE_QUOTIENT(x, y) (ABS((vD)(x)) > ABS((vD)(y)) * 0x1p1000)
SLOW vd kvlm_fmod_slow_d(vd xv, vd yv) {
    vD r = (vD)SLEEF_D(fmod, )(xv, yv);
    return (vd)(WIDE_QUOTIENT(xv, yv) ? kvlm_fmod_wide_d((vD)xv, ABS((vD)yv)) : r);
}
// remainder(x, y) = remainder(fmod(x, 2y), y): the reduction keeps the
// quotient's parity (2|y| is finite where the quotient is that large).
SLOW vd kvlm_remainder_slow_d(vd xv, vd yv) {
    vD r = (vD)SLEEF_D(remainder, )(xv, yv);
    vD s = (vD)SLEEF_D(remainder, )((vd)kvlm_fmod_wide_d((vD)xv, 2.0 * ABS((vD)yv)), yv);
    return (vd)(WIDE_QUOTIENT(xv, yv) ? s : r);
}
static inline vd kvlm_fmod_d(vd x, vd y) {
    FAST_OR_SLOW(WIDE_QUOTIENT(x, y), SLEEF_D(fmod, )(x, y), kvlm_fmod_slow_d(x, y))
}
static inline vd kvlm_remainder_d(vd x, vd y) {
    FAST_OR_SLOW(WIDE_QUOTIENT(x, y), SLEEF_D(remainder, )(x, y), kvlm_remainder_slow_d(x, y))
}

// The u10 forms wherever the OpenCL limit is 3 ulp or below; the u05 forms
// of sinpi, cospi and hypot are what SLEEF has.
TRIG_F(sin)
TRIG_F(cos)
TRIG_F_BY(tan, kvlm_tan_f, kvlm_tan_d)
UNARY(asin, u10, u10)
UNARY(acos, u10, u10)
UNARY(atan, u10, u10)
UNARY_BY(sinh, kvlm_sinh_f, kvlm_sinh_d)
UNARY(tanh, u10, u10)
UNARY_BY(asinh, kvlm_asinh_f, kvlm_asinh_d)
UNARY_BY(acosh, kvlm_acosh_f, kvlm_acosh_d)
UNARY(atanh, u10, u10)
UNARY_DENORMAL_INPUTS(log10)
UNARY_BY(log1p, kvlm_log1p_f, kvlm_log1p_d)
UNARY(cbrt, u10, u10)
UNARY(erf, u10, u10)
UNARY(erfc, u15, u15)
UNARY_BY(tgamma, kvlm_tgamma_f, kvlm_tgamma_d)
UNARY_BY(lgamma, kvlm_lgamma_f, kvlm_lgamma_d)
UNARY_BY(sinpi, kvlm_sinpi_f, kvlm_sinpi_d)
UNARY_BY(cospi, kvlm_cospi_f, kvlm_cospi_d)
BINARY(atan2, u10, u10)
BINARY(hypot, u05, u05)
BINARY_BY(fmod, kvlm_fmod_f, kvlm_fmod_d)
BINARY_BY(remainder, kvlm_remainder_f, kvlm_remainder_d)

// Relaxed float sin, cos and tan (the native_ and _rm forms): SLEEF's
// 3.5-ulp routines, called straight; what flushing costs them stays far
// inside the relaxed bounds.
#define RELAXED_F(name)                                                        \
    KVLM_EXPORT vf ENTRY_F(KVLM_CAT(native_, name))(vf x) { return SLEEF_F(name, u35)(x); }
RELAXED_F(sin)
RELAXED_F(cos)
RELAXED_F(tan)

#if defined(__FMA__)
// Our own exp, exp2, expm1, cosh, pow, and double log and log2 on tiers
// with FMA. They keep their accuracy whether or not denormals are flushed, so
// they skip the MXCSR read above, which costs more than a whole exp. Where
// every lane is ordinary (the common case) a routine takes a short path;
// otherwise every lane takes the general path, whose special inputs are
// patched by selects.
// The element-wise builtins want equal operand types; these splat scalars.
static inline vF kvlm_fma_f(vF a, vF b, vF c) { return __builtin_elementwise_fma(a, b, c); }
static inline vD kvlm_fma_d(vD a, vD b, vD c) { return __builtin_elementwise_fma(a, b, c); }
static inline vF kvlm_clamp_f(vF x, vF lo, vF hi) { return __builtin_elementwise_min(__builtin_elementwise_max(x, lo), hi); }
static inline vD kvlm_clamp_d(vD x, vD lo, vD hi) { return __builtin_elementwise_min(__builtin_elementwise_max(x, lo), hi); }
#define FMA(a, b, c) _Generic((a), vF: kvlm_fma_f, vD: kvlm_fma_d)(a, b, c)
#define CLAMP(x, lo, hi) _Generic((x), vF: kvlm_clamp_f, vD: kvlm_clamp_d)(x, lo, hi)

// p * 2^k for integral k in [-152, 130]: two exact power-of-two factors, so
// a denormal result is rounded once, by the second multiplication.
static inline vF kvlm_scale_f(vF p, vF k) {
    vFi ki = __builtin_convertvector(k, vFi);
    vFi k1 = ki >> 1, k2 = ki - k1;
    return p * (vF)((k1 + 127) << 23) * (vF)((k2 + 127) << 23);
}
// p * 2^k for integral k in [-1080, 1030].
static inline vD kvlm_scale_d(vD p, vD k) {
    vDi ki = __builtin_convertvector(k, vDi);
    vDi k1 = ki >> 1, k2 = ki - k1;
    return p * (vD)((k1 + 1023) << 52) * (vD)((k2 + 1023) << 52);
}

// 2^f for |f| <= 1/2: Taylor series of exp(f ln 2), truncated where the
// next term is below 2^-30 (float) and 2^-60 (double) of the result.
static inline vF kvlm_exp2_poly_f(vF f) {
    vF p = 0x1.ffcbfcp-17f;
    p = FMA(p, f, 0x1.430912p-13f);
    p = FMA(p, f, 0x1.5d87fep-10f);
    p = FMA(p, f, 0x1.3b2ab6p-7f);
    p = FMA(p, f, 0x1.c6b08ep-5f);
    p = FMA(p, f, 0x1.ebfbe0p-3f);
    p = FMA(p, f, 0x1.62e430p-1f);
    return FMA(p, f, 1.0f);
}
static inline vD kvlm_exp2_poly_d(vD f) {
    vD p = 0x1.816193166d0f9p-40;
    p = FMA(p, f, 0x1.c3bd650fc2986p-36);
    p = FMA(p, f, 0x1.e8cac7351bb25p-32);
    p = FMA(p, f, 0x1.e4cf5158b8ecap-28);
    p = FMA(p, f, 0x1.b5253d395e7c4p-24);
    p = FMA(p, f, 0x1.62c0223a5c824p-20);
    p = FMA(p, f, 0x1.ffcbfc588b0c7p-17);
    p = FMA(p, f, 0x1.430912f86c787p-13);
    p = FMA(p, f, 0x1.5d87fe78a6731p-10);
    p = FMA(p, f, 0x1.3b2ab6fba4e77p-7);
    p = FMA(p, f, 0x1.c6b08d704a0c0p-5);
    p = FMA(p, f, 0x1.ebfbdff82c58fp-3);
    p = FMA(p, f, 0x1.62e42fefa39efp-1);
    return FMA(p, f, 1.0);
}

// e^r for |r| <= ln2/2, by Taylor series to the same depth.
static inline vF kvlm_exp_poly_f(vF r) {
    vF p = 1.0f / 5040;
    p = FMA(p, r, 1.0f / 720);
    p = FMA(p, r, 1.0f / 120);
    p = FMA(p, r, 1.0f / 24);
    p = FMA(p, r, 1.0f / 6);
    p = FMA(p, r, 0.5f);
    p = FMA(p, r, 1.0f);
    return FMA(p, r, 1.0f);
}
static inline vD kvlm_exp_poly_d(vD r) {
    vD p = 1.0 / 6227020800.0;
    p = FMA(p, r, 1.0 / 479001600);
    p = FMA(p, r, 1.0 / 39916800);
    p = FMA(p, r, 1.0 / 3628800);
    p = FMA(p, r, 1.0 / 362880);
    p = FMA(p, r, 1.0 / 40320);
    p = FMA(p, r, 1.0 / 5040);
    p = FMA(p, r, 1.0 / 720);
    p = FMA(p, r, 1.0 / 120);
    p = FMA(p, r, 1.0 / 24);
    p = FMA(p, r, 1.0 / 6);
    p = FMA(p, r, 0.5);
    p = FMA(p, r, 1.0);
    return FMA(p, r, 1.0);
}

#define LN2_HI_F 0x1.62e430p-1f
#define LN2_LO_F -0x1.05c610p-29f
#define LN2_HI_D 0x1.62e42fefa39efp-1
#define LN2_LO_D 0x1.abc9e3b39803fp-56
#define LOG2E_HI_D 0x1.71547652b82fep+0
#define LOG2E_LO_D 0x1.777d0ffda0d24p-56
#define TWO_THIRDS_HI 0x1.5555555555555p-1
#define TWO_THIRDS_LO 0x1.5555555555555p-55

// exp: x = k ln2 + r. ln2's high part times k is exact in the first FMA
// (both sides are multiples of ulp(ln2) and the difference is below 1/2).
// Clamping keeps k where the result has already overflowed or rounded to 0.
static inline vF kvlm_exp_f(vF x) {
    vF xc = CLAMP(x, -104.0f, 89.0f);
    vF k = RINT(xc * 0x1.715476p+0f);
    vF r = FMA(-k, LN2_HI_F, xc);
    r = FMA(-k, LN2_LO_F, r);
    vF e = kvlm_scale_f(kvlm_exp_poly_f(r), k);
    return x != x ? x : e;
}
// 2^k for integral k in [-1022, 1023].
static inline vD kvlm_pow2_d(vD k) {
    return (vD)((__builtin_convertvector(k, vDi) + 1023) << 52);
}
// Lanes within +-708 (the common case) need neither the clamp, nor the
// NaN patch, nor the split scaling.
static inline vD kvlm_exp_d(vD x) {
    if (ALL(ABS(x) < 708.0)) {
        vD k = RINT(x * LOG2E_HI_D);
        vD r = FMA(-k, LN2_LO_D, FMA(-k, LN2_HI_D, x));
        return kvlm_exp_poly_d(r) * kvlm_pow2_d(k);
    }
    vD xc = CLAMP(x, -746.0, 710.0);
    vD k = RINT(xc * LOG2E_HI_D);
    vD r = FMA(-k, LN2_HI_D, xc);
    r = FMA(-k, LN2_LO_D, r);
    vD e = kvlm_scale_d(kvlm_exp_poly_d(r), k);
    return x != x ? x : e;
}
static inline vF kvlm_exp2_f(vF x) {
    vF xc = CLAMP(x, -152.0f, 130.0f);
    vF k = RINT(xc);
    vF e = kvlm_scale_f(kvlm_exp2_poly_f(xc - k), k);
    return x != x ? x : e;
}
static inline vD kvlm_exp2_d(vD x) {
    if (ALL(ABS(x) < 1022.0)) {
        vD k = RINT(x);
        return kvlm_exp2_poly_d(x - k) * kvlm_pow2_d(k);
    }
    vD xc = CLAMP(x, -1080.0, 1030.0);
    vD k = RINT(xc);
    vD e = kvlm_scale_d(kvlm_exp2_poly_d(xc - k), k);
    return x != x ? x : e;
}

// Double log and log2. x = 2^e m, m in [sqrt(1/2), sqrt(2)) (subtracting
// the bits of sqrt(1/2) puts e in the exponent field and m's mantissa in the
// rest), f = m - 1 exact, and
//   log1p(f) = f - f^2/2 + s (f^2/2 + R(s^2)), s = f / (2 + f),
// where s R(s^2) is the tail of 2 atanh(s) = 2s + 2s^3/3 + ..., R(z) = z P(z)
// with P below. Only the small correction s (...) carries the
// division's error. log1p(f) is returned as hi + lo with f - hi exact.
// A denormal x is scaled by 2^54 first; DAZ may make that scaled value 0,
// which is why zero is recognised on it.
#define SQRT_HALF_BITS 0x3fe6a09e667f3bcdL
#define MANT_MASK 0x000fffffffffffffL
// P(z) = (2 atanh(s)/s - 2)/z = 2/3 + 2z/5 + ... for z = s^2 <= 0.0295, a
// Chebyshev fit good to 2^-57 of 2 atanh(s).
static inline vD kvlm_atanh_tail_d(vD z) {
    vD P = 0x1.2b9f7fb41f751p-3;
    P = FMA(P, z, 0x1.39f8963cc68c6p-3);
    P = FMA(P, z, 0x1.7462e17b4d065p-3);
    P = FMA(P, z, 0x1.c71c6247410dap-3);
    P = FMA(P, z, 0x1.2492492e6dfddp-2);
    P = FMA(P, z, 0x1.9999999994e76p-2);
    return FMA(P, z, 0x1.5555555555558p-1);
}
// `normal` says every lane is positive, normal and finite (a constant where
// this is inlined, so each path keeps only the work it needs).
static inline vD kvlm_log1p_parts_d(vD x, int normal, vD *xs_out, vD *e_out, vD *lo_out) {
    vDi den = normal ? (vDi)0 : x < 0x1p-1022;
    vD xs = normal ? x : den ? x * 0x1p54 : x;
    vDi u = (vDi)xs - SQRT_HALF_BITS;
    vD f = (vD)((u & MANT_MASK) + SQRT_HALF_BITS) - 1.0;
    vD s = f / (2.0 + f);
    vD z = s * s;
    vD P = kvlm_atanh_tail_d(z);
    vD hfsq = 0.5 * f * f;
    vD hi = f - hfsq;
    *lo_out = ((f - hi) - hfsq) + s * FMA(P, z, hfsq);
    *e_out = __builtin_convertvector((u >> 52) - (den & 54), vD);
    *xs_out = xs;
    return hi;
}
// Zero, negative, infinite and NaN inputs. A negative denormal may give
// either -inf (read as -0) or NaN; both are right for one reading.
#define LOG_SPECIALS(x, xs, r)                                                 \
    r = xs == 0 ? -__builtin_inf() : r;                                        \
    r = x < 0 ? __builtin_nan("") : r;                                         \
    r = x == __builtin_inf() ? x : r;                                          \
    r = x != x ? x : r;
#define LOG_NORMAL(x) ALL((x >= 0x1p-1022) & (x < __builtin_inf()))
static inline vD kvlm_log_from_parts(vD hi, vD lo, vD e) {
    return FMA(e, LN2_HI_D, hi) + FMA(e, LN2_LO_D, lo);
}
static inline vD kvlm_log2_from_parts(vD hi, vD lo, vD e) {
    return FMA(hi, LOG2E_HI_D, e) + FMA(lo, LOG2E_HI_D, hi * LOG2E_LO_D);
}
#define LOG_BODY(x, combine)                                                   \
    vD xs, e, lo, hi;                                                          \
    if (LOG_NORMAL(x)) {                                                       \
        hi = kvlm_log1p_parts_d(x, 1, &xs, &e, &lo);                           \
        return combine(hi, lo, e);                                             \
    }                                                                          \
    hi = kvlm_log1p_parts_d(x, 0, &xs, &e, &lo);                               \
    vD r = combine(hi, lo, e);                                                 \
    LOG_SPECIALS(x, xs, r)                                                     \
    return r;
static inline vD kvlm_log_d(vD x) { LOG_BODY(x, kvlm_log_from_parts) }
static inline vD kvlm_log2_d(vD x) { LOG_BODY(x, kvlm_log2_from_parts) }

// cosh = (e^|x| + e^-|x|) / 2, and e^(|x|/2)^2 / 2 near the overflow edge,
// where e^|x| overflows before the result does.
static inline vF kvlm_cosh_f(vF x) {
    vF a = ABS(x), e = kvlm_exp_f(a), r = 0.5f * e + 0.5f / e;
    COSH_EDGE(r, a, 88.0f, kvlm_exp_f(a * 0.5f))
    return r;
}
static inline vD kvlm_cosh_d(vD x) {
    vD a = ABS(x), e = kvlm_exp_d(a), r = 0.5 * e + 0.5 / e;
    COSH_EDGE(r, a, 700.0, kvlm_exp_d(a * 0.5))
    return r;
}

// expm1: x = k ln2 + r as in exp, and e^r - 1 = r + r^2 q(r), q the Taylor
// series of (e^r - 1 - r) / r^2, truncated where the next term is below 2^-30
// (float) and 2^-61 (double) of the result. Then
//   expm1(x) = 2^k (e^r - 1) + (2^k - 1),
// one FMA, where 2^k - 1 is exact for the k that matter (for larger k the 1
// is lost anyway, for smaller ones the result is -1). Near the overflow
// edge 2^k itself does not exist and the result is 2^k e^r by the split
// scaling. k = 0 gives e^r - 1 with r = x, except that x = -0 gives +0, which
// the zero patch mends (a denormal x gives x).
static inline vF kvlm_expm1_poly_f(vF r) {
    vF q = 1.0f / 40320;
    q = FMA(q, r, 1.0f / 5040);
    q = FMA(q, r, 1.0f / 720);
    q = FMA(q, r, 1.0f / 120);
    q = FMA(q, r, 1.0f / 24);
    q = FMA(q, r, 1.0f / 6);
    q = FMA(q, r, 0.5f);
    return FMA(r * r, q, r);
}
static inline vD kvlm_expm1_poly_d(vD r) {
    vD q = 1.0 / 87178291200.0;
    q = FMA(q, r, 1.0 / 6227020800.0);
    q = FMA(q, r, 1.0 / 479001600);
    q = FMA(q, r, 1.0 / 39916800);
    q = FMA(q, r, 1.0 / 3628800);
    q = FMA(q, r, 1.0 / 362880);
    q = FMA(q, r, 1.0 / 40320);
    q = FMA(q, r, 1.0 / 5040);
    q = FMA(q, r, 1.0 / 720);
    q = FMA(q, r, 1.0 / 120);
    q = FMA(q, r, 1.0 / 24);
    q = FMA(q, r, 1.0 / 6);
    q = FMA(q, r, 0.5);
    return FMA(r * r, q, r);
}
// Clamped below where the result is -1 and above where it has overflowed.
static inline vF kvlm_expm1_f(vF x) {
    vF xc = CLAMP(x, -30.0f, 89.0f);
    vF k = RINT(xc * 0x1.715476p+0f);
    vF r = FMA(-k, LN2_HI_F, xc);
    r = FMA(-k, LN2_LO_F, r);
    vF p = kvlm_expm1_poly_f(r);
    vF two_k = (vF)((__builtin_convertvector(__builtin_elementwise_min(k, (vF)120.0f), vFi) + 127) << 23);
    vF e = k > 120.0f ? kvlm_scale_f(p + 1.0f, k) : FMA(two_k, p, two_k - 1.0f);
    e = x == 0 ? x : e;
    return x != x ? x : e;
}
static inline vD kvlm_expm1_d(vD x) {
    vD xc = CLAMP(x, -40.0, 710.0);
    vD k = RINT(xc * LOG2E_HI_D);
    vD r = FMA(-k, LN2_LO_D, FMA(-k, LN2_HI_D, xc));
    vD p = kvlm_expm1_poly_d(r);
    vD two_k = kvlm_pow2_d(__builtin_elementwise_min(k, (vD)1000.0));
    vD e = k > 1000.0 ? kvlm_scale_d(p + 1.0, k) : FMA(two_k, p, two_k - 1.0);
    e = x == 0 ? x : e;
    return x != x ? x : e;
}

// pow(|x|, y) = 2^(y log2|x|) for float, through double, half a register at
// a time. t = y log2|x| keeps about 2^-35 of itself (only |t| <= 150
// matters), so 2^t is well within an ulp of float and the one conversion
// rounds a denormal result once. Float inputs are never denormal in double
// (DAZ may turn them into zeros on the way).
//
// log2|x| = e + log1p(f) log2(e) as in the double log, with a shorter fit
// of P, good to 2^-35 of the result.
static inline vD kvlm_pow_log2(vD ax, int finite_nonzero) {
    vDi u = (vDi)ax - SQRT_HALF_BITS;
    vD e = __builtin_convertvector(u >> 52, vD);
    vD f = (vD)((u & MANT_MASK) + SQRT_HALF_BITS) - 1.0;
    vD s = f / (2.0 + f);
    vD z = s * s;
    vD P = 0x1.ddd4dad98e4c5p-3;
    P = FMA(P, z, 0x1.245c273432202p-2);
    P = FMA(P, z, 0x1.9999eb9d6ddfep-2);
    P = FMA(P, z, 0x1.5555554ba8b0ep-1);
    vD l = FMA(P, z, 2.0) * s;
    vD r = FMA(l, LOG2E_HI_D, e);
    if (finite_nonzero)
        return r;
    r = ax == 0 ? -__builtin_inf() : r;
    return ax == __builtin_inf() ? ax : r;
}
// 2^f for |f| <= 1/2 to 2^-27 (Taylor series of degree 7).
static inline vD kvlm_exp2_poly_lowd(vD f) {
    vD p = 0x1.ffcbfc588b0c7p-17;
    p = FMA(p, f, 0x1.430912f86c787p-13);
    p = FMA(p, f, 0x1.5d87fe78a6731p-10);
    p = FMA(p, f, 0x1.3b2ab6fba4e77p-7);
    p = FMA(p, f, 0x1.c6b08d704a0c0p-5);
    p = FMA(p, f, 0x1.ebfbdff82c58fp-3);
    p = FMA(p, f, 0x1.62e42fefa39efp-1);
    return FMA(p, f, 1.0);
}
// The general way: zero and infinity get log2 = -inf and +inf, which the
// clamp of t turns into 0 or infinity; t = 0 * inf (y = 0 with x zero or
// infinite) is NaN and stands for pow(x, 0) = 1, which keeps y = 0 right
// even where DAZ reads a denormal x or y as zero in some operations and not
// in others. The remaining special cases are patched by the caller.
static inline vD kvlm_pow_abs_f(vD ax, vD y) {
    vD t = y * kvlm_pow_log2(ax, 0);
    t = CLAMP(t != t ? 0.0 : t, -160.0, 140.0);
    vD k = RINT(t);
    return kvlm_exp2_poly_lowd(t - k) * kvlm_pow2_d(k);
}

// Double pow(|x|, y) = e^(y log|x|) with log|x| as a head and a tail, so
// that t = y log|x| (up to 745 in magnitude) is known to about 2^-60 of
// itself and e^t is within an ulp or two:
// - s = f/(2 + f) as s + s_lo from the division's exact residual;
// - log1p(f) = 2s + 2s_lo + (2/3)s^3 + 2 z s_lo + s^5 Q(z), z = s^2;
// - e ln2 with ln2 as a head and tail, and every addition's error kept.
// Denormal x is scaled by 2^54 first (which DAZ may turn into a zero).
// Zero and infinity get -inf and +inf, as in the float form.
static inline vD kvlm_pow_log_dd(vD ax, int normal, vD *lo_out) {
    vDi den = normal ? (vDi)0 : ax < 0x1p-1022;
    vD xs = normal ? ax : den ? ax * 0x1p54 : ax;
    vDi u = (vDi)xs - SQRT_HALF_BITS;
    vD e = __builtin_convertvector((u >> 52) - (den & 54), vD);
    vD f = (vD)((u & MANT_MASK) + SQRT_HALF_BITS) - 1.0;
    vD d = 2.0 + f;
    vD d_lo = (2.0 - d) + f;
    vD s = f / d;
    vD s_lo = (FMA(-s, d, f) - s * d_lo) / d;
    // 2 atanh(s) = 2s + (2/3)s^3 + s^5 Q(z), z = s^2. The cubic term is
    // about 1% of the result and is kept as a head and a tail too, or its
    // rounding, magnified up to 745 / log(sqrt(2)) times in t, would cost
    // several ulps; Q's terms (Taylor, 2/5, 2/7, ...) are small enough.
    vD z = s * s;
    vD z_lo = FMA(s, s, -z);
    vD cube = z * s;
    vD cube_lo = FMA(z, s, -cube) + z_lo * s;
    vD c3 = TWO_THIRDS_HI * cube;
    vD c3_lo = FMA(cube, TWO_THIRDS_HI, -c3) + (TWO_THIRDS_HI * cube_lo + TWO_THIRDS_LO * cube);
    vD Q = 2.0 / 23;
    Q = FMA(Q, z, 2.0 / 21);
    Q = FMA(Q, z, 2.0 / 19);
    Q = FMA(Q, z, 2.0 / 17);
    Q = FMA(Q, z, 2.0 / 15);
    Q = FMA(Q, z, 2.0 / 13);
    Q = FMA(Q, z, 2.0 / 11);
    Q = FMA(Q, z, 2.0 / 9);
    Q = FMA(Q, z, 2.0 / 7);
    Q = FMA(Q, z, 2.0 / 5);
    // |2s| > |c3|, so the sum's error is exact.
    vD l = 2.0 * s + c3;
    vD l_lo = ((2.0 * s - l) + c3) + (c3_lo + FMA(cube * z, Q, FMA(2.0 * z, s_lo, 2.0 * s_lo)));
    vD a = e * LN2_HI_D;
    vD a_lo = FMA(e, LN2_HI_D, -a) + e * LN2_LO_D;
    // |a| >= 0.69 > |l| unless e = 0, where a = 0: the sum's error is exact.
    vD hi = a + l;
    vD lo = ((a - hi) + l) + (a_lo + l_lo);
    vD r = hi + lo;
    *lo_out = (hi - r) + lo;
    if (normal)
        return r;
    r = xs == 0 ? -__builtin_inf() : r;
    return ax == __builtin_inf() ? ax : r;
}
static inline vD kvlm_pow_abs_d(vD ax, vD y) {
    vD l_lo, l = kvlm_pow_log_dd(ax, 0, &l_lo);
    vD t = y * l;
    vD t_lo = FMA(y, l, -t) + y * l_lo;
    vD tc = CLAMP(t != t ? 0.0 : t, -746.0, 710.0);
    // A clamped (or infinite, or NaN) t has no tail worth keeping.
    t_lo = tc == t ? t_lo : 0.0;
    vD k = RINT(tc * LOG2E_HI_D);
    vD r = FMA(-k, LN2_HI_D, tc) + FMA(-k, LN2_LO_D, t_lo);
    return kvlm_scale_d(kvlm_exp_poly_d(r), k);
}

// C99's special cases of pow over r = pow(|x|, y) of the main path, for
// vector type T with lane mask type TI. Signs are read from the bits, so -0
// and negative denormals read as zero under DAZ behave as zeros. Infinite y
// counts as an even integer.
#define POW_SPECIALS(T, TI, x, y, r)                                           \
    {                                                                          \
        T ax = ABS(x), ay = ABS(y), inf = (T)__builtin_inf();                  \
        TI x_neg = (TI)x < 0;                                                  \
        TI y_int = __builtin_elementwise_trunc(y) == y;                        \
        T half_y = y * 0.5f;                                                   \
        TI y_odd = y_int & (__builtin_elementwise_trunc(half_y) != half_y);    \
        r = (ax == 0) ? (y < 0 ? inf : (T)0) : r;                              \
        r = (ax == inf) ? (y < 0 ? (T)0 : inf) : r;                            \
        r = (ay == inf) ? (((ax < 1) ^ (y > 0)) ? inf : (T)0) : r;             \
        r = (x_neg & y_odd) ? -r : r;                                          \
        r = (x_neg & (ax != 0) & (ax != inf) & ~y_int) ? (T)__builtin_nan("") : r; \
        r = ((x != x) | (y != y)) ? x + y : r;                                 \
        r = ((ax == 1) & (ay == inf)) ? (T)1 : r;                              \
        r = ((x == 1) | (y == 0)) ? (T)1 : r;                                  \
    }
// True when every lane has a finite positive x and a finite y: no patch.
#define POW_ORDINARY(x, y)                                                     \
    !__builtin_reduce_or(~((x > 0) & (x < __builtin_inf()) & (ABS(y) < __builtin_inf())))


#if defined(__AVX512F__) || defined(__AVX2__)
#include <immintrin.h>
// Bits of 0.703125: subtracting them from a normal float's bits leaves the
// exponent of x / m with m in [0.703125, 1.40625), and the top four mantissa
// bits of the difference number the 16 intervals of the log tables.
#define POW_M_LO_BITS_F 0x3f340000
#endif

#if defined(__AVX512F__)
// log2 of a normal positive float, half a register at a time, without a
// division: x = 2^e m with m in [0.703125, 1.40625) (subtracting the bits of
// 0.703125 puts e in the exponent field), and the top four mantissa bits of
// that difference pick one of 16 intervals of m, 1/32 wide below 1 and 1/16
// above, whose centre c is approximated by 1/invc. Then
//   log2 x = e - log2(invc) + log2(1 + r),  r = m invc - 1, |r| <= 2^-5.
// invc has 20 significant bits, so m invc and r are exact; the interval
// holding 1, [0.984375, 1.03125), has invc = 1 and log2(invc) = 0, so near
// x = 1 the result is r's series alone and keeps its relative accuracy. log2(1 + r) = r p(r) with p a degree 4 fit
// good to 2^-31.7 over the r of all intervals; |log2(1 + r)| never exceeds
// |log2 x|, so t = y log2 x keeps 2^-31.7 of itself, and for |t| <= 126 2^t
// is off by at most 2^-25 of itself from it, a fifth of a float ulp.
static inline __m512d kvlm_pow_table_pick(vDi i, __m512d lo8, __m512d hi8) {
    return _mm512_permutex2var_pd(lo8, (__m512i)i, hi8);
}
static inline vD kvlm_pow_log2_table(vD m, vD e, vDi i) {
    const __m512d inv_lo = {0x1.642c8p+0, 0x1.55556p+0, 0x1.47ae2p+0, 0x1.3b13cp+0,
                            0x1.2f684p+0, 0x1.24924p+0, 0x1.1a7bap+0, 0x1.11112p+0};
    const __m512d inv_hi = {0x1.08422p+0, 0x1.0p+0, 0x1.e1e1ep-1, 0x1.c71c8p-1,
                            0x1.af286p-1, 0x1.9999ap-1, 0x1.86186p-1, 0x1.745d2p-1};
    const __m512d log_lo = {-0x1.e7df48cff117ep-2, -0x1.a8ffc5429eb79p-2, -0x1.6cb12a763c489p-2,
                            -0x1.32c03376e3769p-2, -0x1.f5fd1725fca86p-3, -0x1.8a892456dccd2p-3,
                            -0x1.22db440a72bd4p-3, -0x1.7d618c96da670p-4};
    const __m512d log_hi = {-0x1.773c011bdf1ecp-5, 0.0, 0x1.663f86c1d8a22p-4, 0x1.5c01474aa1452p-3,
                            0x1.fbc1bc5aa17d8p-3, 0x1.49a76da78a81bp-2, 0x1.91bbae57434ccp-2,
                            0x1.d6751b6343f11p-2};
    vD invc = (vD)kvlm_pow_table_pick(i, inv_lo, inv_hi);
    vD logc = (vD)kvlm_pow_table_pick(i, log_lo, log_hi);
    vD r = FMA(m, invc, -1.0);
    vD p = 0x1.26a0182440e79p-2;
    p = FMA(p, r, -0x1.719ca28979a24p-2);
    p = FMA(p, r, 0x1.ec70cb0587d10p-2);
    p = FMA(p, r, -0x1.715474339ab1ap-1);
    p = FMA(p, r, 0x1.715476527aa4ap+0);
    return FMA(r, p, e + logc);
}
#endif
// Every lane through double, special cases patched.
static inline vF kvlm_pow_f_general(vF x, vF y) {
    vF ax = ABS(x);
    vF r = kvlm_join_halves_f(kvlm_pow_abs_f(TO_D(ax.lo), TO_D(y.lo)),
                              kvlm_pow_abs_f(TO_D(ax.hi), TO_D(y.hi)));
    if (POW_ORDINARY(x, y))
        return r;
    POW_SPECIALS(vF, vFi, x, y, r)
    return r;
}
#if defined(__AVX512F__)
// The common case has x normal, positive and finite, y finite and
// |k| = |rint(t)| <= 125 in every lane: 2^t = 2^f 2^k is a normal float,
// f in [-1/2, 1/2] loses a sixth of an ulp in the conversion, and vscalefps
// applies 2^k with no integer work.
static inline vF kvlm_pow_f(vF x, vF y) {
    // x normal, positive and finite and y finite, from the bits.
    vFu x_off = (vFu)x - 0x00800000u, y_mag = (vFu)y & 0x7fffffffu;
    if (ALL((x_off < 0x7f000000u) & (y_mag < 0x7f800000u))) {
        vFi u = (vFi)x - POW_M_LO_BITS_F;
        vF m = (vF)((u & 0x007fffff) + POW_M_LO_BITS_F);
        vFi e = u >> 23, i = u >> 19;
        vD t_lo = TO_D(y.lo) * kvlm_pow_log2_table(TO_D(m.lo), TO_D(e.lo), __builtin_convertvector(i.lo, vDi));
        vD t_hi = TO_D(y.hi) * kvlm_pow_log2_table(TO_D(m.hi), TO_D(e.hi), __builtin_convertvector(i.hi, vDi));
        vD k_lo = RINT(t_lo), k_hi = RINT(t_hi);
        vF f = kvlm_join_halves_f(t_lo - k_lo, t_hi - k_hi);
        vF k = kvlm_join_halves_f(k_lo, k_hi);
        if (ALL(ABS(k) <= 125.0f))
            return (vF)_mm512_scalef_ps((__m512)kvlm_exp2_poly_f(f), (__m512)k);
    }
    return kvlm_pow_f_general(x, y);
}
#else
// The common case has x positive and finite (nonzero also after a
// conversion under DAZ), y finite and |t| < 126 in every lane: the result is
// a normal float and needs no clamp and no patch.
static inline vF kvlm_pow_f(vF x, vF y) {
    if (POW_ORDINARY(x, y)) {
        vD x_lo = TO_D(x.lo), x_hi = TO_D(x.hi);
        if (ALL((x_lo > 0) & (x_hi > 0))) {
            vD t_lo = TO_D(y.lo) * kvlm_pow_log2(x_lo, 1), t_hi = TO_D(y.hi) * kvlm_pow_log2(x_hi, 1);
            if (ALL((ABS(t_lo) < 126.0) & (ABS(t_hi) < 126.0))) {
                // 2^t = 2^k 2^f in float: f in [-1/2, 1/2] loses a sixth of
                // an ulp on the way, and 2^k is normal.
                vD k_lo = RINT(t_lo), k_hi = RINT(t_hi);
                vF f = kvlm_join_halves_f(t_lo - k_lo, t_hi - k_hi);
                vF k = kvlm_join_halves_f(k_lo, k_hi);
                return kvlm_exp2_poly_f(f) * (vF)((__builtin_convertvector(k, vFi) + 127) << 23);
            }
        }
    }
    return kvlm_pow_f_general(x, y);
}
#endif
// Lanes with a normal positive x, a finite y and |t| < 708 (the common
// case) skip the scaling of denormals, the clamp and the split scaling.
static inline vD kvlm_pow_d(vD x, vD y) {
    if (ALL((x >= 0x1p-1022) & (x < __builtin_inf()) & (ABS(y) < __builtin_inf()))) {
        vD l_lo, l = kvlm_pow_log_dd(x, 1, &l_lo);
        vD t = y * l;
        if (ALL(ABS(t) < 708.0)) {
            vD t_lo = FMA(y, l, -t) + y * l_lo;
            vD k = RINT(t * LOG2E_HI_D);
            vD r = FMA(-k, LN2_HI_D, t) + FMA(-k, LN2_LO_D, t_lo);
            return kvlm_exp_poly_d(r) * kvlm_pow2_d(k);
        }
    }
    vD r = kvlm_pow_abs_d(ABS(x), y);
    if (POW_ORDINARY(x, y))
        return r;
    POW_SPECIALS(vD, vDi, x, y, r)
    return r;
}

// exp10 = 2^(x log2 10). Float in double: t keeps 2^-45 of itself and 2^t
// is good to 2^-27 before the one rounding to float, which also rounds a
// denormal result once. Double: x ln10 as a head and a tail, as pow keeps
// y log|x|, then e^t as in exp. Clamping keeps k where the result has
// already overflowed or rounded to 0; NaN passes the selects.
#define LOG2_10_D 0x1.a934f0979a371p+1
#define LN10_HI_D 0x1.26bb1bbb55516p+1
#define LN10_LO_D -0x1.f48ad494ea3e9p-53
#define CLAMP_KEEP_NAN(x, lo, hi)                                               \
    ((x) < (lo) ? (__typeof__(x))(lo) : (x) > (hi) ? (__typeof__(x))(hi) : (x))
static inline vD kvlm_exp10_half_f(vD x) {
    vD t = CLAMP_KEEP_NAN(x * LOG2_10_D, -160.0, 140.0);
    vD k = RINT(t);
    return kvlm_exp2_poly_lowd(t - k) * kvlm_pow2_d(k);
}
static inline vF kvlm_exp10_f(vF x) {
    return kvlm_join_halves_f(kvlm_exp10_half_f(TO_D(x.lo)), kvlm_exp10_half_f(TO_D(x.hi)));
}
static inline vD kvlm_exp10_d(vD x) {
    vD xc = CLAMP_KEEP_NAN(x, -325.0, 310.0);
    vD t = xc * LN10_HI_D;
    vD t_lo = FMA(xc, LN10_HI_D, -t) + xc * LN10_LO_D;
    vD k = RINT(t * LOG2E_HI_D);
    vD r = FMA(-k, LN2_HI_D, t) + FMA(-k, LN2_LO_D, t_lo);
    if (ALL(ABS(x) < 307.0))
        return kvlm_exp_poly_d(r) * kvlm_pow2_d(k);
    return kvlm_scale_d(kvlm_exp_poly_d(r), k);
}

// Relaxed float exp10, log, log2 and pow: the native_ forms, which the
// relaxed-math redirect also reaches (exp and exp2 are OpenCL C in the
// bitcode). They keep OpenCL's relaxed bounds (exp10 3 + floor(|2x|) ulp,
// log and log2 2^-21 absolute on
// [0.5, 2] and 3 ulp elsewhere) and stay within a few hundred ulp of every
// result over the whole domain; denormal results may be flushed.
//
// 2^f for |f| <= 1/2, a degree 6 fit good to 2^-25.9 of the result.
static inline vF kvlm_exp2_poly_relaxed(vF f) {
    vF p = 0x1.41fbc0p-13f;
    p = FMA(p, f, 0x1.5f3e54p-10f);
    p = FMA(p, f, 0x1.3b2d4cp-7f);
    p = FMA(p, f, 0x1.c6aee8p-5f);
    p = FMA(p, f, 0x1.ebfbdcp-3f);
    p = FMA(p, f, 0x1.62e430p-1f);
    return FMA(p, f, 1.0f);
}
// p 2^k for integral k in [-160, 160] (k may be NaN when p is).
static inline vF kvlm_scale_relaxed(vF p, vF k) {
#if defined(__AVX512F__)
    return (vF)_mm512_scalef_ps((__m512)p, (__m512)k);
#else
    return kvlm_scale_f(p, CLAMP_KEEP_NAN(k, -152.0f, 130.0f));
#endif
}
// 2^(x c) for c = c_hi + c_lo (c_lo = 0 for exp2: f = x - k is exact). The
// input is clamped where the result is 0 or infinite (NaN passes), k is
// the nearest integer to x c and f = x c - k keeps about 2^-25 of itself.
static inline vF kvlm_exp2_scaled_relaxed(vF x, float c_hi, float c_lo, float lo, float hi) {
    vF xc = CLAMP_KEEP_NAN(x, lo, hi);
    vF k = RINT(xc * c_hi);
    vF f = FMA(xc, (vF)c_lo, FMA(xc, (vF)c_hi, -k));
    return kvlm_scale_relaxed(kvlm_exp2_poly_relaxed(f), k);
}
static inline vF kvlm_native_exp10_f(vF x) {
    return kvlm_exp2_scaled_relaxed(x, 0x1.a934f0p+1f, 0x1.2f346ep-24f, -46.0f, 39.0f);
}

#if defined(__AVX512F__) || defined(__AVX2__)
// Entry i & 15 of a 16-float table for every lane: one permutation on
// AVX-512, two and a blend on bit 3 of i on AVX2.
static inline vF kvlm_table16(vFi i, const float *table) {
#if defined(__AVX512F__)
    return (vF)_mm512_permutexvar_ps((__m512i)i, _mm512_loadu_ps(table));
#else
    __m256 lo = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), (__m256i)i);
    __m256 hi = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8), (__m256i)i);
    return (vF)_mm256_blendv_ps(lo, hi, (__m256)(i << 28));
#endif
}
// Relaxed float log and log2 of a normal positive x: the intervals of the
// pow table above, in float (16 entries, one permutation each):
//   log x = e ln2 + log(c) + log1p(r),  r = m invc - 1 (one rounding),
// log1p(r) = r q(r) with q a degree 3 fit good to 2^-25.8 over |r| <= 2^-5.
// The interval holding 1 has invc = 1 and log c = 0, so near x = 1 the
// result is r q(r) with its relative accuracy. Other lanes (zero, negative,
// denormal, infinite, NaN) take the full routine.
static const float kvlm_log_invc[16] = {
    0x1.642c8p+0f, 0x1.55556p+0f, 0x1.47ae2p+0f, 0x1.3b13cp+0f, 0x1.2f684p+0f, 0x1.24924p+0f,
    0x1.1a7bap+0f, 0x1.11112p+0f, 0x1.08422p+0f, 0x1p+0f, 0x1.e1e1ep-1f, 0x1.c71c8p-1f,
    0x1.af286p-1f, 0x1.9999ap-1f, 0x1.86186p-1f, 0x1.745d2p-1f};
static const float kvlm_log_lnc[16] = {
    -0x1.522adp-2f, -0x1.269642p-2f, -0x1.f9920ep-3f, -0x1.a93f34p-3f, -0x1.5bf3b6p-3f, -0x1.1178a8p-3f,
    -0x1.933676p-4f, -0x1.085a6cp-4f, -0x1.0417b8p-5f, 0.0f, 0x1.f0a32cp-5f, 0x1.e26ff6p-4f,
    0x1.5ff34p-3f, 0x1.c8ff5cp-3f, 0x1.1675cep-2f, 0x1.4618a4p-2f};
static const float kvlm_log_log2c[16] = {
    -0x1.e7df48p-2f, -0x1.a8ffc6p-2f, -0x1.6cb12ap-2f, -0x1.32c034p-2f, -0x1.f5fd18p-3f, -0x1.8a8924p-3f,
    -0x1.22db44p-3f, -0x1.7d618cp-4f, -0x1.773c02p-5f, 0.0f, 0x1.663f86p-4f, 0x1.5c0148p-3f,
    0x1.fbc1bcp-3f, 0x1.49a76ep-2f, 0x1.91bbaep-2f, 0x1.d6751cp-2f};
#define LOG_NORMAL_F(x) ALL((vFu)(x) - 0x00800000u < 0x7f000000u)
// e, log2 c or log c (per `table`) and r of a normal positive x.
static inline vF kvlm_log_reduce_f(vF x, const float *table, vF *e_out, vF *logc_out) {
    vFi u = (vFi)x - POW_M_LO_BITS_F;
    vF m = (vF)((u & 0x007fffff) + POW_M_LO_BITS_F);
    vFi i = u >> 19;
    vF invc = kvlm_table16(i, kvlm_log_invc);
    *logc_out = kvlm_table16(i, table);
    *e_out = __builtin_convertvector(u >> 23, vF);
    return FMA(m, invc, (vF)-1.0f);
}
static inline vF kvlm_log1p_poly_relaxed(vF r) {
    vF q = -0x1.f88cecp-3f;
    q = FMA(q, r, 0x1.556e28p-2f);
    q = FMA(q, r, -0x1.000024p-1f);
    return FMA(q, r, 1.0f);
}
// log2(1 + r) / r, degree 3, good to 2^-25.8.
static inline vF kvlm_log2_1p_poly_relaxed(vF r) {
    vF q = -0x1.6bf97cp-2f;
    q = FMA(q, r, 0x1.ec9b8ep-2f);
    q = FMA(q, r, -0x1.7154b2p-1f);
    return FMA(q, r, 0x1.715476p+0f);
}
static inline vF kvlm_native_log_normal(vF x) {
    vF e, logc, r = kvlm_log_reduce_f(x, kvlm_log_lnc, &e, &logc);
    return FMA(r, kvlm_log1p_poly_relaxed(r), FMA(e, (vF)LN2_HI_F, logc));
}
static inline vF kvlm_native_log2_normal(vF x) {
    vF e, logc, r = kvlm_log_reduce_f(x, kvlm_log_log2c, &e, &logc);
    return FMA(r, kvlm_log2_1p_poly_relaxed(r), e + logc);
}
#define KVLM_NATIVE_LOG(name)                                                  \
    static inline vf kvlm_full_##name##_f(vf x) { WITH_DENORMAL_INPUTS_F(name, x) } \
    static inline vF kvlm_native_##name##_f(vF x) {                            \
        if (LOG_NORMAL_F(x))                                                   \
            return kvlm_native_##name##_normal(x);                             \
        return (vF)kvlm_full_##name##_f((vf)x);                                \
    }
KVLM_NATIVE_LOG(log)
KVLM_NATIVE_LOG(log2)
// Relaxed pow = 2^(y log2 x) where x is normal and positive, y finite and
// t = y log2 x below 127.5 in every lane; t is clamped below where the
// result is 0. Any other lane sends the register to the full routine: t in
// float is off by up to 2^-17 near the top, enough to round a finite result
// such as pow(MAX, 1) up to t = 128 and infinity.
static inline vF kvlm_native_pow_f(vF x, vF y) {
    vFu y_mag = (vFu)y & 0x7fffffffu;
    if (LOG_NORMAL_F(x) & ALL(y_mag < 0x7f800000u)) {
        vF t = y * kvlm_native_log2_normal(x);
        if (ALL(t < 127.5f)) {
            t = __builtin_elementwise_max(t, (vF)-160.0f);
            vF k = RINT(t);
            return kvlm_scale_relaxed(kvlm_exp2_poly_relaxed(t - k), k);
        }
    }
    return kvlm_pow_f(x, y);
}
#else
// Without a permutation of lanes the relaxed log, log2 and pow are the full
// routines.
static inline vf kvlm_full_log_f(vf x) { WITH_DENORMAL_INPUTS_F(log, x) }
static inline vf kvlm_full_log2_f(vf x) { WITH_DENORMAL_INPUTS_F(log2, x) }
static inline vF kvlm_native_log_f(vF x) { return (vF)kvlm_full_log_f((vf)x); }
static inline vF kvlm_native_log2_f(vF x) { return (vF)kvlm_full_log2_f((vf)x); }
static inline vF kvlm_native_pow_f(vF x, vF y) { return kvlm_pow_f(x, y); }
#endif

#define OWN_UNARY(name)                                                        \
    KVLM_EXPORT vf ENTRY_F(name)(vf x) { return (vf)kvlm_##name##_f((vF)x); }  \
    KVLM_EXPORT vd ENTRY_D(name)(vd x) { return (vd)kvlm_##name##_d((vD)x); }
#define OWN_RELAXED(name)                                                      \
    KVLM_EXPORT vf ENTRY_F(KVLM_CAT(native_, name))(vf x) { return (vf)kvlm_native_##name##_f((vF)x); }
OWN_UNARY(exp)
OWN_UNARY(exp2)
OWN_UNARY(exp10)
OWN_RELAXED(exp10)
OWN_RELAXED(log)
OWN_RELAXED(log2)
KVLM_EXPORT vf ENTRY_F(native_pow)(vf x, vf y) { return (vf)kvlm_native_pow_f((vF)x, (vF)y); }
KVLM_EXPORT vf ENTRY_F(log)(vf x) { WITH_DENORMAL_INPUTS_F(log, x) }
KVLM_EXPORT vd ENTRY_D(log)(vd x) { return (vd)kvlm_log_d((vD)x); }
KVLM_EXPORT vf ENTRY_F(log2)(vf x) { WITH_DENORMAL_INPUTS_F(log2, x) }
KVLM_EXPORT vd ENTRY_D(log2)(vd x) { return (vd)kvlm_log2_d((vD)x); }
OWN_UNARY(cosh)
OWN_UNARY(expm1)
KVLM_EXPORT vf ENTRY_F(pow)(vf x, vf y) { return (vf)kvlm_pow_f((vF)x, (vF)y); }
KVLM_EXPORT vd ENTRY_D(pow)(vd x, vd y) { return (vd)kvlm_pow_d((vD)x, (vD)y); }
#else
UNARY_DENORMAL_INPUTS(log)
UNARY_DENORMAL_INPUTS(log2)
UNARY(exp, u10, u10)
UNARY(exp2, u10, u10)
UNARY(exp10, u10, u10)
static inline vf kvlm_sleef_cosh_f(vf x) {
    vF a = ABS((vF)x);
    if (!ANY(a > 88.0f))
        return SLEEF_F(cosh, u10)(x);
    vF r = (vF)SLEEF_F(cosh, u10)(x);
    COSH_EDGE(r, a, 88.0f, (vF)SLEEF_F(exp, u10)((vf)(a * 0.5f)))
    return (vf)r;
}
static inline vd kvlm_sleef_cosh_d(vd x) {
    vD a = ABS((vD)x);
    if (!ANY(a > 700.0))
        return SLEEF_D(cosh, u10)(x);
    vD r = (vD)SLEEF_D(cosh, u10)(x);
    COSH_EDGE(r, a, 700.0, (vD)SLEEF_D(exp, u10)((vd)(a * 0.5)))
    return (vd)r;
}
UNARY_BY(cosh, kvlm_sleef_cosh_f, kvlm_sleef_cosh_d)
UNARY_DENORMAL_INPUTS(expm1)
// SLEEF's double pow overflows just below the top (pow(MAX, 1) is
// infinite): a result that overflowed although x and y are finite is
// recomputed as 2 (h/2) h, h = pow(|x|, y/2), negated for a negative x and
// an odd y. Where h's error alone takes (h/2) h up to two ulps past 2^1023,
// the result is the largest double, within those ulps of the exact one.
static inline vd kvlm_sleef_pow_d(vd xv, vd yv) {
    vD x = (vD)xv, y = (vD)yv, p = (vD)SLEEF_D(pow, u10)(xv, yv), inf = (vD)__builtin_inf();
    if (!ANY(ABS(p) == inf))
        return (vd)p;
    vDi edge = (ABS(p) == inf) & (ABS(x) < inf) & (ABS(y) < inf) & (x != 0);
    vD half_y = y * 0.5, h = (vD)SLEEF_D(pow, u10)((vd)ABS(x), (vd)half_y);
    vD half_q = h * 0.5 * h, q = half_q * 2.0;
    q = ((q == inf) & (half_q <= 0x1.0000000000002p+1023)) ? (vD)__DBL_MAX__ : q;
    q = ((x < 0) & (__builtin_elementwise_trunc(half_y) != half_y)) ? -q : q;
    return (vd)(edge ? q : p);
}
BINARY_BY(pow, SLEEF_F(pow, u10), kvlm_sleef_pow_d)
// Without FMA the relaxed forms are the full routines.
KVLM_EXPORT vf ENTRY_F(native_exp10)(vf x) { WITH_DENORMALS(SLEEF_F(exp10, u10)(x)) }
KVLM_EXPORT vf ENTRY_F(native_log)(vf x) { WITH_DENORMAL_INPUTS_F(log, x) }
KVLM_EXPORT vf ENTRY_F(native_log2)(vf x) { WITH_DENORMAL_INPUTS_F(log2, x) }
KVLM_EXPORT vf ENTRY_F(native_pow)(vf x, vf y) { WITH_DENORMALS(SLEEF_F(pow, u10)(x, y)) }
#endif
