// Common, geometric and relational built-ins, shuffles and selects.
#include "bif.h"

// Common functions for float, double and half.
#define COMMON(n, T)                                                           \
OVL V(T, n) clamp(V(T, n) x, V(T, n) lo, V(T, n) hi) { return fmin(fmax(x, lo), hi); } \
OVL V(T, n) degrees(V(T, n) r) { return r * (T)(180.0 / M_PI); }               \
OVL V(T, n) radians(V(T, n) d) { return d * (T)(M_PI / 180.0); }               \
OVL V(T, n) mix(V(T, n) x, V(T, n) y, V(T, n) a) { return x + (y - x) * a; }   \
OVL V(T, n) step(V(T, n) e, V(T, n) x) { V(T, n) r; for (int i = 0; i < n; ++i) ((T *)&r)[i] = ((T *)&x)[i] < ((T *)&e)[i] ? (T)0 : (T)1; return r; } \
OVL V(T, n) smoothstep(V(T, n) e0, V(T, n) e1, V(T, n) x) {                    \
    V(T, n) t = clamp((x - e0) / (e1 - e0), (V(T, n))(0), (V(T, n))(1));       \
    return t * t * ((T)3 - (T)2 * t); }                                        \
OVL V(T, n) sign(V(T, n) x) { V(T, n) r; for (int i = 0; i < n; ++i) { T v = ((T *)&x)[i]; \
    ((T *)&r)[i] = v != v ? (T)0 : (v > 0 ? (T)1 : (v < 0 ? (T)-1 : v)); } return r; }
#define COMMON_VS(n, T)                                                        \
OVL V(T, n) clamp(V(T, n) x, T lo, T hi) { return clamp(x, (V(T, n))(lo), (V(T, n))(hi)); } \
OVL V(T, n) mix(V(T, n) x, V(T, n) y, T a) { return mix(x, y, (V(T, n))(a)); } \
OVL V(T, n) step(T e, V(T, n) x) { return step((V(T, n))(e), x); }            \
OVL V(T, n) smoothstep(T e0, T e1, V(T, n) x) { return smoothstep((V(T, n))(e0), (V(T, n))(e1), x); } \
OVL V(T, n) max(V(T, n) x, V(T, n) y) { return fmax(x, y); }                    \
OVL V(T, n) min(V(T, n) x, V(T, n) y) { return fmin(x, y); }                    \
OVL V(T, n) max(V(T, n) x, T y) { return fmax(x, (V(T, n))(y)); }              \
OVL V(T, n) min(V(T, n) x, T y) { return fmin(x, (V(T, n))(y)); }
#define COMMON_ALL(T) FOR_WIDTHS(COMMON, T) FOR_VWIDTHS(COMMON_VS, T)          \
OVL T max(T x, T y) { return fmax(x, y); } OVL T min(T x, T y) { return fmin(x, y); }
COMMON_ALL(float)
COMMON_ALL(double)
COMMON_ALL(half)

// Geometric functions, widths 1 to 4. Lengths scale by the largest
// magnitude first so that squares neither overflow nor flush to zero.
#define GEOM_DOT(n, T)                                                         \
OVL T dot(V(T, n) x, V(T, n) y) { T s = 0; for (int i = 0; i < n; ++i) s = __builtin_elementwise_fma(((T *)&x)[i], ((T *)&y)[i], s); return s; }
// fmax passes over NaN components; a NaN among non-zero components reaches
// the result through the scaled vector, one among zeros or beside an
// infinity is taken care of where those rare cases return.
#define GEOM(n, T) GEOM_DOT(n, T)                                              \
OVL T length(V(T, n) x) {                                                     \
    T m = 0; for (int i = 0; i < n; ++i) m = fmax(m, __builtin_elementwise_abs(((T *)&x)[i])); \
    if (m == 0) return m + dot(x, x);                                         \
    if (__builtin_isinf(m) || m != m) return m;                               \
    V(T, n) y = x / m; return m * sqrt(dot(y, y)); }                          \
OVL T distance(V(T, n) x, V(T, n) y) { return length(x - y); }                \
OVL V(T, n) normalize(V(T, n) x) {                                            \
    T m = 0; for (int i = 0; i < n; ++i) m = fmax(m, __builtin_elementwise_abs(((T *)&x)[i])); \
    if (m == 0) return dot(x, x) == 0 ? x : (V(T, n))((T)NAN);               \
    if (__builtin_isinf(m)) { V(T, n) y; for (int i = 0; i < n; ++i) { T v = ((T *)&x)[i]; \
        ((T *)&y)[i] = __builtin_isinf(v) ? __builtin_elementwise_copysign((T)1, v) : v != v ? v : __builtin_elementwise_copysign((T)0, v); } x = y; m = 1; } \
    V(T, n) y = x / m; return y / sqrt(dot(y, y)); }
#define FASTGEOM(n, T)                                                         \
OVL T fast_length(V(T, n) x) { return length(x); }                            \
OVL T fast_distance(V(T, n) x, V(T, n) y) { return distance(x, y); }          \
OVL V(T, n) fast_normalize(V(T, n) x) { return normalize(x); }
#define GEOM_ALL(T) GEOM(1, T) GEOM(2, T) GEOM(3, T) GEOM(4, T)
GEOM_ALL(float)
GEOM_ALL(double)
GEOM_ALL(half)
// dot of 8 and 16 elements (no OpenCL C overload), the same sum.
GEOM_DOT(8, float) GEOM_DOT(16, float) GEOM_DOT(8, double) GEOM_DOT(16, double)

// cross: each component is one fused difference of products. Products of
// large or tiny doubles would overflow or flush although the difference does
// not, so such vectors are scaled by powers of two first (exactly) and the
// result once at the end; float and half work in the wider type, where
// their products are exact.
BIF_INLINE double3 __bif_cross(double3 a, double3 b) {
    return (double3)(__builtin_elementwise_fma(a.y, b.z, -(a.z * b.y)),
                     __builtin_elementwise_fma(a.z, b.x, -(a.x * b.z)),
                     __builtin_elementwise_fma(a.x, b.y, -(a.y * b.x))); }
OVL double3 cross(double3 a, double3 b) {
    double3 fa = __builtin_elementwise_abs(a), fb = __builtin_elementwise_abs(b);
    double ma = fmax(fmax(fa.x, fa.y), fa.z), mb = fmax(fmax(fb.x, fb.y), fb.z);
    int ordinary = ma > 0x1p-400 && ma < 0x1p400 && mb > 0x1p-400 && mb < 0x1p400;
    if (ordinary || ma == 0 || mb == 0 || !__builtin_isfinite(ma) || !__builtin_isfinite(mb))
        return __bif_cross(a, b);
    int ea = ilogb(ma), eb = ilogb(mb);
    return ldexp(__bif_cross(ldexp(a, -ea), ldexp(b, -eb)), ea + eb); }
OVL double4 cross(double4 a, double4 b) { return (double4)(cross(a.xyz, b.xyz), 0.0); }
OVL float3 cross(float3 a, float3 b) { return convert_float3(__bif_cross(convert_double3(a), convert_double3(b))); }
OVL float4 cross(float4 a, float4 b) { return (float4)(cross(a.xyz, b.xyz), 0.0f); }
OVL half3 cross(half3 a, half3 b) { return convert_half3(cross(convert_float3(a), convert_float3(b))); }
OVL half4 cross(half4 a, half4 b) { return (half4)(cross(a.xyz, b.xyz), (half)0); }
FASTGEOM(1, float) FASTGEOM(2, float) FASTGEOM(3, float) FASTGEOM(4, float)

// Relational functions: scalar results are 0 or 1, vector results 0 or -1
// in the integer type of the element's size.
#define REL_S(T, IT)                                                          \
OVL int isequal(T x, T y) { return x == y; }                                  \
OVL int isnotequal(T x, T y) { return x != y; }                               \
OVL int isgreater(T x, T y) { return x > y; }                                 \
OVL int isgreaterequal(T x, T y) { return x >= y; }                           \
OVL int isless(T x, T y) { return x < y; }                                    \
OVL int islessequal(T x, T y) { return x <= y; }                              \
OVL int islessgreater(T x, T y) { return x < y || x > y; }                    \
OVL int isfinite(T x) { return __builtin_isfinite(x); }                       \
OVL int isinf(T x) { return __builtin_isinf(x); }                             \
OVL int isnan(T x) { return x != x; }                                         \
OVL int isnormal(T x) { return __builtin_isnormal(x); }                       \
OVL int isordered(T x, T y) { return x == x && y == y; }                      \
OVL int isunordered(T x, T y) { return x != x || y != y; }                    \
OVL int signbit(T x) { return __builtin_signbit(x) != 0; }
#define REL_V(n, T, IT)                                                        \
OVL V(IT, n) isequal(V(T, n) x, V(T, n) y) { return x == y; }                 \
OVL V(IT, n) isnotequal(V(T, n) x, V(T, n) y) { return x != y; }              \
OVL V(IT, n) isgreater(V(T, n) x, V(T, n) y) { return x > y; }                \
OVL V(IT, n) isgreaterequal(V(T, n) x, V(T, n) y) { return x >= y; }          \
OVL V(IT, n) isless(V(T, n) x, V(T, n) y) { return x < y; }                   \
OVL V(IT, n) islessequal(V(T, n) x, V(T, n) y) { return x <= y; }             \
OVL V(IT, n) islessgreater(V(T, n) x, V(T, n) y) { return (x < y) | (x > y); } \
OVL V(IT, n) isfinite(V(T, n) x) { return __builtin_elementwise_abs(x) < (V(T, n))(INFINITY); } \
OVL V(IT, n) isinf(V(T, n) x) { return __builtin_elementwise_abs(x) == (V(T, n))(INFINITY); } \
OVL V(IT, n) isnan(V(T, n) x) { return x != x; }                              \
OVL V(IT, n) isnormal(V(T, n) x) { V(T, n) a = __builtin_elementwise_abs(x); return (a >= (V(T, n))(MINNORM_##T)) & (a < (V(T, n))(INFINITY)); } \
OVL V(IT, n) isordered(V(T, n) x, V(T, n) y) { return (x == x) & (y == y); }  \
OVL V(IT, n) isunordered(V(T, n) x, V(T, n) y) { return (x != x) | (y != y); } \
OVL V(IT, n) signbit(V(T, n) x) { V(IT, n) b; __builtin_memcpy(&b, &x, sizeof(x)); return b >> (V(IT, n))((IT)(sizeof(IT) * 8 - 1)); }
#define MINNORM_float FLT_MIN
#define MINNORM_double DBL_MIN
#define MINNORM_half HALF_MIN
REL_S(float, int) REL_S(double, long) REL_S(half, short)
FOR_VWIDTHS(REL_V, float, int)
FOR_VWIDTHS(REL_V, double, long)
FOR_VWIDTHS(REL_V, half, short)

// any/all on the sign bits of signed integers.
#define ANYALL(n, T)                                                           \
OVL int any(V(T, n) x) { for (int i = 0; i < n; ++i) if (((T *)&x)[i] < 0) return 1; return 0; } \
OVL int all(V(T, n) x) { for (int i = 0; i < n; ++i) if (((T *)&x)[i] >= 0) return 0; return 1; }
FOR_WIDTHS(ANYALL, char)
FOR_WIDTHS(ANYALL, short)
FOR_WIDTHS(ANYALL, int)
FOR_WIDTHS(ANYALL, long)
// all() of unsigned and floating types (no OpenCL C overload): the sign
// bits, read as the signed integers of the same size.
#define ALL_BITS(n, T, IT) OVL int all(V(T, n) x) { V(IT, n) b; __builtin_memcpy(&b, &x, sizeof(x)); return all(b); }
FOR_WIDTHS(ALL_BITS, uchar, char)
FOR_WIDTHS(ALL_BITS, ushort, short)
FOR_WIDTHS(ALL_BITS, uint, int)
FOR_WIDTHS(ALL_BITS, ulong, long)
FOR_WIDTHS(ALL_BITS, half, short)
FOR_WIDTHS(ALL_BITS, float, int)
FOR_WIDTHS(ALL_BITS, double, long)

// bitselect and select for every type.
#define BITSEL_I(n, T) OVL V(T, n) bitselect(V(T, n) a, V(T, n) b, V(T, n) c) { return (a & ~c) | (b & c); }
#define BITSEL_F(n, T, UT) OVL V(T, n) bitselect(V(T, n) a, V(T, n) b, V(T, n) c) { \
    V(UT, n) ua, ub, uc; ua = *(V(UT, n) *)&a; ub = *(V(UT, n) *)&b; uc = *(V(UT, n) *)&c; \
    V(UT, n) r = (ua & ~uc) | (ub & uc); return *(V(T, n) *)&r; }
#define SEL1(T, ST, UT) OVL T select(T a, T b, ST c) { return c ? b : a; } OVL T select(T a, T b, UT c) { return c ? b : a; }
#define SELV(n, T, ST, UT)                                                     \
OVL V(T, n) select(V(T, n) a, V(T, n) b, V(ST, n) c) { V(T, n) r; for (int i = 0; i < n; ++i) ((T *)&r)[i] = ((ST *)&c)[i] < 0 ? ((T *)&b)[i] : ((T *)&a)[i]; return r; } \
OVL V(T, n) select(V(T, n) a, V(T, n) b, V(UT, n) c) { V(T, n) r; for (int i = 0; i < n; ++i) ((T *)&r)[i] = (((UT *)&c)[i] >> (sizeof(UT) * 8 - 1)) ? ((T *)&b)[i] : ((T *)&a)[i]; return r; }
#define SEL_ALL(T, ST, UT) SEL1(T, ST, UT) FOR_VWIDTHS(SELV, T, ST, UT)
#define BSI(T) FOR_WIDTHS(BITSEL_I, T)
BSI(char) BSI(uchar) BSI(short) BSI(ushort) BSI(int) BSI(uint) BSI(long) BSI(ulong)
FOR_WIDTHS(BITSEL_F, float, uint)
FOR_WIDTHS(BITSEL_F, double, ulong)
FOR_WIDTHS(BITSEL_F, half, ushort)
SEL_ALL(char, char, uchar) SEL_ALL(uchar, char, uchar) SEL_ALL(short, short, ushort) SEL_ALL(ushort, short, ushort)
SEL_ALL(int, int, uint) SEL_ALL(uint, int, uint) SEL_ALL(long, long, ulong) SEL_ALL(ulong, long, ulong)
SEL_ALL(float, int, uint) SEL_ALL(double, long, ulong) SEL_ALL(half, short, ushort)

// shuffle and shuffle2: only the low bits of each mask element count.
#define SHUF(m, n, T, UT)                                                      \
OVL V(T, n) shuffle(V(T, m) x, V(UT, n) k) { V(T, n) r; for (int i = 0; i < n; ++i) ((T *)&r)[i] = ((T *)&x)[((UT *)&k)[i] & (m - 1)]; return r; } \
OVL V(T, n) shuffle2(V(T, m) x, V(T, m) y, V(UT, n) k) { V(T, n) r; for (int i = 0; i < n; ++i) { UT s = ((UT *)&k)[i] & (2 * m - 1); \
    ((T *)&r)[i] = s < m ? ((T *)&x)[s] : ((T *)&y)[s - m]; } return r; }
#define SHUF_N(n, T, UT) SHUF(2, n, T, UT) SHUF(4, n, T, UT) SHUF(8, n, T, UT) SHUF(16, n, T, UT)
#define SHUF_T(T, UT) SHUF_N(2, T, UT) SHUF_N(4, T, UT) SHUF_N(8, T, UT) SHUF_N(16, T, UT)
SHUF_T(char, uchar) SHUF_T(uchar, uchar) SHUF_T(short, ushort) SHUF_T(ushort, ushort) SHUF_T(int, uint)
SHUF_T(uint, uint) SHUF_T(long, ulong) SHUF_T(ulong, ulong) SHUF_T(half, ushort) SHUF_T(float, uint) SHUF_T(double, ulong)
