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
#define PAD(n, NW) ((n) > (NW) ? (n) : (NW))

// Layer declarations: pure functions of their arguments.
#define KDECL1(fn) __attribute__((const)) kf_t KF(fn)(kf_t); __attribute__((const)) kd_t KD(fn)(kd_t);
#define KDECL2(fn) __attribute__((const)) kf_t KF(fn)(kf_t, kf_t); __attribute__((const)) kd_t KD(fn)(kd_t, kd_t);

// One-argument forms over the layer, for element type T (float or double)
// with register type K and K's width NW.
#define KV1_S(T, K, KN, fn) OVL T fn(T x) { return KN(fn)((K)(x)).s0; }
#define KV1_V(n, T, K, KN, NW, fn)                                             \
OVL V(T, n) fn(V(T, n) x) {                                                   \
    __attribute__((aligned(128))) T b[PAD(n, NW)];                             \
    *(V(T, n) *)b = x;                                                        \
    for (int i = 0; i < PAD(n, NW); i += NW) *(K *)(b + i) = KN(fn)(*(K *)(b + i)); \
    return *(V(T, n) *)b;                                                     \
}
#define KV2_S(T, K, KN, fn) OVL T fn(T x, T y) { return KN(fn)((K)(x), (K)(y)).s0; }
#define KV2_V(n, T, K, KN, NW, fn)                                             \
OVL V(T, n) fn(V(T, n) x, V(T, n) y) {                                        \
    __attribute__((aligned(128))) T b[PAD(n, NW)];                             \
    __attribute__((aligned(128))) T c[PAD(n, NW)];                             \
    *(V(T, n) *)b = x;                                                        \
    *(V(T, n) *)c = y;                                                        \
    for (int i = 0; i < PAD(n, NW); i += NW) *(K *)(b + i) = KN(fn)(*(K *)(b + i), *(K *)(c + i)); \
    return *(V(T, n) *)b;                                                     \
}

// Half forms compute in float and round once.
#define HALF1(n, fn) OVL V(half, n) fn(V(half, n) x) { return CVT(n, fn(CVT(n, x, float)), half); }
#define HALF2(n, fn) OVL V(half, n) fn(V(half, n) x, V(half, n) y) { return CVT(n, fn(CVT(n, x, float), CVT(n, y, float)), half); }

#define MATH1(fn)                                                              \
    KDECL1(fn)                                                                 \
    KV1_S(float, kf_t, KF, fn) FOR_VWIDTHS(KV1_V, float, kf_t, KF, BIF_NF, fn) \
    KV1_S(double, kd_t, KD, fn) FOR_VWIDTHS(KV1_V, double, kd_t, KD, BIF_ND, fn) \
    FOR_WIDTHS(HALF1, fn)
#define MATH2(fn)                                                              \
    KDECL2(fn)                                                                 \
    KV2_S(float, kf_t, KF, fn) FOR_VWIDTHS(KV2_V, float, kf_t, KF, BIF_NF, fn) \
    KV2_S(double, kd_t, KD, fn) FOR_VWIDTHS(KV2_V, double, kd_t, KD, BIF_ND, fn) \
    FOR_WIDTHS(HALF2, fn)

MATH1(sin)
MATH1(cos)
MATH1(tan)
MATH1(asin)
MATH1(acos)
MATH1(atan)
MATH1(sinh)
MATH1(cosh)
MATH1(tanh)
MATH1(asinh)
MATH1(acosh)
MATH1(atanh)
MATH1(exp)
MATH1(exp2)
MATH1(exp10)
MATH1(expm1)
MATH1(log)
MATH1(log2)
MATH1(log10)
MATH1(log1p)
MATH1(cbrt)
MATH1(erf)
MATH1(erfc)
MATH1(tgamma)
MATH1(lgamma)
MATH1(sinpi)
MATH1(cospi)
MATH2(atan2)
MATH2(pow)
MATH2(hypot)
MATH2(fmod)
MATH2(remainder)

// Functions the layer lacks. The float forms compute in double, where one
// rounding of an accurate double result is within the float limits.
#define WIDEN(n, x) CVT(n, x, double)
#define NARROW(n, x) CVT(n, x, float)
#define PI_FORMS(n, _)                                                         \
OVL V(float, n) asinpi(V(float, n) x) { return NARROW(n, asin(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) acospi(V(float, n) x) { return NARROW(n, acos(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) atanpi(V(float, n) x) { return NARROW(n, atan(WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) atan2pi(V(float, n) y, V(float, n) x) { return NARROW(n, atan2(WIDEN(n, y), WIDEN(n, x)) * M_1_PI); } \
OVL V(float, n) tanpi(V(float, n) x) { return NARROW(n, sinpi(WIDEN(n, x)) / cospi(WIDEN(n, x))); } \
OVL V(double, n) asinpi(V(double, n) x) { return asin(x) * M_1_PI; }          \
OVL V(double, n) acospi(V(double, n) x) { return acos(x) * M_1_PI; }          \
OVL V(double, n) atanpi(V(double, n) x) { return atan(x) * M_1_PI; }          \
OVL V(double, n) atan2pi(V(double, n) y, V(double, n) x) { return atan2(y, x) * M_1_PI; } \
OVL V(double, n) tanpi(V(double, n) x) { return sinpi(x) / cospi(x); }        \
HALF1(n, asinpi) HALF1(n, acospi) HALF1(n, atanpi) HALF2(n, atan2pi) HALF1(n, tanpi)
FOR_WIDTHS(PI_FORMS, _)

// pown: the exponent is exact in double. powr: pow restricted to x >= 0.
BIF_INLINE float __bif_powr_fix(float x, float y, float p) {
    if (x != x || y != y || x < 0) return __builtin_nanf("");
    if (x == 0 && y == 0) return __builtin_nanf("");
    if (x == 1 && __builtin_isinf(y)) return __builtin_nanf("");
    if (__builtin_isinf(x) && y == 0) return __builtin_nanf("");
    return p;
}
BIF_INLINE double __bif_powr_fix(double x, double y, double p) {
    if (x != x || y != y || x < 0) return __builtin_nan("");
    if (x == 0 && y == 0) return __builtin_nan("");
    if (x == 1 && __builtin_isinf(y)) return __builtin_nan("");
    if (__builtin_isinf(x) && y == 0) return __builtin_nan("");
    return p;
}
// rootn in double: pow with 1/n, then one Newton step for the error of 1/n.
BIF_INLINE double __bif_rootn(double x, int n) {
    if (n == 0 || x != x) return __builtin_nan("");
    int odd = n & 1;
    if (x < 0 && !odd) return __builtin_nan("");
    if (x == 0) {
        if (n > 0) return odd ? x : 0.0;
        return odd ? __builtin_elementwise_copysign(__builtin_inf(), x) : __builtin_inf();
    }
    double a = __builtin_elementwise_abs(x);
    double y = pow(a, 1.0 / (double)n);
    if (__builtin_isfinite(a) && y != 0 && __builtin_isfinite(y)) {
        double r = pow(y, (double)n) / a;
        if (__builtin_isfinite(r)) y = y - y * (r - 1.0) / (double)n;
    }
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
    int k = (int)__builtin_elementwise_rint((ax - rr) / ay) & 127;                        \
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

// native_ forms: the full-precision functions (they meet any bound).
// half_ forms: the float functions.
#define NATIVE(n, _)                                                           \
OVL V(float, n) native_sin(V(float, n) x) { return sin(x); }                  \
OVL V(float, n) native_cos(V(float, n) x) { return cos(x); }                  \
OVL V(float, n) native_tan(V(float, n) x) { return tan(x); }                  \
OVL V(float, n) native_exp(V(float, n) x) { return exp(x); }                  \
OVL V(float, n) native_exp2(V(float, n) x) { return exp2(x); }                \
OVL V(float, n) native_exp10(V(float, n) x) { return exp10(x); }              \
OVL V(float, n) native_log(V(float, n) x) { return log(x); }                  \
OVL V(float, n) native_log2(V(float, n) x) { return log2(x); }                \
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
