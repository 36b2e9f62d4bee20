// Integer built-ins for the eight integer types and every width.
#include "bif.h"

// Per type: T, its unsigned counterpart UT, bit count, and minimum/maximum.
#define INT_SCALAR(T, UT, ST, BITS, TMIN, TMAX, SIGNED)                            \
OVL UT abs(T x) { return SIGNED && x < 0 ? (UT)(-(UT)x) : (UT)x; }            \
OVL UT abs_diff(T x, T y) { return x > y ? (UT)((UT)x - (UT)y) : (UT)((UT)y - (UT)x); } \
OVL T hadd(T x, T y) { return (T)((x >> 1) + (y >> 1) + (x & y & 1)); }        \
OVL T rhadd(T x, T y) { return (T)((x >> 1) + (y >> 1) + ((x | y) & 1)); }     \
OVL T clz(T x) { return (T)__builtin_clzg((UT)x, BITS); }                     \
OVL T ctz(T x) { return (T)__builtin_ctzg((UT)x, BITS); }                     \
OVL T popcount(T x) { return (T)__builtin_popcountg((UT)x); }                 \
OVL T rotate(T x, T n) { UT u = (UT)x; int s = (int)((UT)n & (BITS - 1)); return (T)(s == 0 ? u : (UT)((u << s) | (u >> (BITS - s)))); } \
OVL T mul_hi(T x, T y) { return __bif_mul_hi(x, y); }                         \
OVL T mad_hi(T x, T y, T z) { return (T)(mul_hi(x, y) + z); }                 \
OVL T mad_sat(T x, T y, T z) { return __bif_mad_sat(x, y, z); }               \
OVL T add_sat(T x, T y) { return __builtin_elementwise_add_sat(x, y); }       \
OVL T sub_sat(T x, T y) { return __builtin_elementwise_sub_sat(x, y); }       \
OVL T max(T x, T y) { return x > y ? x : y; }                                 \
OVL T min(T x, T y) { return x < y ? x : y; }                                 \
OVL T clamp(T x, T lo, T hi) { return min(max(x, lo), hi); }                  \
OVL T bit_reverse(T x) { return (T)__builtin_elementwise_bitreverse((UT)x); } \
OVL T bitfield_insert(T base, T ins, uint off, uint cnt) {                    \
    if (cnt == 0) return base;                                                \
    UT m = cnt >= BITS ? (UT)~(UT)0 : (UT)((((UT)1 << cnt) - 1) << off);      \
    return (T)(((UT)base & (UT)~m) | (((UT)ins << off) & m)); }               \
OVL ST bitfield_extract_signed(T base, uint off, uint cnt) {                   \
    if (cnt == 0) return 0;                                                   \
    return (ST)((long)((ulong)(UT)base << (64 - off - cnt)) >> (64 - cnt)); }  \
OVL UT bitfield_extract_unsigned(T base, uint off, uint cnt) {                \
    if (cnt == 0) return 0;                                                   \
    return (UT)(((ulong)(UT)base << (64 - off - cnt)) >> (64 - cnt)); }

// mul_hi and mad_sat: through the double width, or by halves for 64 bits.
#define MULHI_NARROW(T, W) BIF_INLINE T __bif_mul_hi(T x, T y) { return (T)(((W)x * (W)y) >> (sizeof(T) * 8)); }
#define MADSAT_NARROW(T, W, TMIN, TMAX) BIF_INLINE T __bif_mad_sat(T x, T y, T z) { \
    W r = (W)x * (W)y + (W)z; return (T)(r < (W)TMIN ? (W)TMIN : (r > (W)TMAX ? (W)TMAX : r)); }
MULHI_NARROW(char, short) MULHI_NARROW(uchar, ushort) MULHI_NARROW(short, int) MULHI_NARROW(ushort, uint)
MULHI_NARROW(int, long) MULHI_NARROW(uint, ulong)
MADSAT_NARROW(char, int, -128, 127) MADSAT_NARROW(uchar, uint, 0, 255)
MADSAT_NARROW(short, int, -32768, 32767) MADSAT_NARROW(ushort, uint, 0, 65535)
// 32-bit: the sum of a 64-bit product and a 32-bit value cannot overflow long.
MADSAT_NARROW(int, long, -2147483647 - 1, 2147483647)
BIF_INLINE uint __bif_mad_sat(uint x, uint y, uint z) { ulong r = (ulong)x * y + z; return r > 0xffffffffUL ? 0xffffffffU : (uint)r; }
BIF_INLINE ulong __bif_mul_hi(ulong x, ulong y) {
    ulong xl = x & 0xffffffffUL, xh = x >> 32, yl = y & 0xffffffffUL, yh = y >> 32;
    ulong ll = xl * yl, lh = xl * yh, hl = xh * yl, hh = xh * yh;
    ulong mid = (ll >> 32) + (lh & 0xffffffffUL) + (hl & 0xffffffffUL);
    return hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}
BIF_INLINE long __bif_mul_hi(long x, long y) {
    ulong h = __bif_mul_hi((ulong)x, (ulong)y);
    if (x < 0) h -= (ulong)y;
    if (y < 0) h -= (ulong)x;
    return (long)h;
}
BIF_INLINE ulong __bif_mad_sat(ulong x, ulong y, ulong z) {
    if (__bif_mul_hi(x, y) != 0) return ~0UL;
    ulong p = x * y, s = p + z;
    return s < p ? ~0UL : s;
}
// The exact 128-bit value hi:lo = x*y + z, saturated to long.
BIF_INLINE long __bif_mad_sat(long x, long y, long z) {
    long hi = __bif_mul_hi(x, y);
    ulong lo = (ulong)x * (ulong)y;
    ulong s = lo + (ulong)z;
    hi += (z < 0 ? -1L : 0L) + (s < lo ? 1L : 0L);
    if (hi != ((long)s >> 63)) return hi < 0 ? (long)0x8000000000000000UL : 0x7fffffffffffffffL;
    return (long)s;
}

INT_SCALAR(char, uchar, char, 8, -128, 127, 1)
INT_SCALAR(uchar, uchar, char, 8, 0, 255, 0)
INT_SCALAR(short, ushort, short, 16, -32768, 32767, 1)
INT_SCALAR(ushort, ushort, short, 16, 0, 65535, 0)
INT_SCALAR(int, uint, int, 32, 0, 0, 1)
INT_SCALAR(uint, uint, int, 32, 0, 0, 0)
INT_SCALAR(long, ulong, long, 64, 0, 0, 1)
INT_SCALAR(ulong, ulong, long, 64, 0, 0, 0)

#define INT_VECTOR(n, T, UT, ST)                                                   \
EW1(n, UT, T, abs) EW2(n, UT, T, T, abs_diff) EW2(n, T, T, T, hadd) EW2(n, T, T, T, rhadd) \
EW1(n, T, T, clz) EW1(n, T, T, ctz) EW1(n, T, T, popcount) EW2(n, T, T, T, rotate) \
EW2(n, T, T, T, mul_hi) EW3(n, T, T, mad_hi) EW3(n, T, T, mad_sat)            \
OVL V(T, n) add_sat(V(T, n) x, V(T, n) y) { return __builtin_elementwise_add_sat(x, y); } \
OVL V(T, n) sub_sat(V(T, n) x, V(T, n) y) { return __builtin_elementwise_sub_sat(x, y); } \
OVL V(T, n) max(V(T, n) x, V(T, n) y) { return __builtin_elementwise_max(x, y); } \
OVL V(T, n) min(V(T, n) x, V(T, n) y) { return __builtin_elementwise_min(x, y); } \
OVL V(T, n) max(V(T, n) x, T y) { return __builtin_elementwise_max(x, (V(T, n))(y)); } \
OVL V(T, n) min(V(T, n) x, T y) { return __builtin_elementwise_min(x, (V(T, n))(y)); } \
OVL V(T, n) clamp(V(T, n) x, V(T, n) lo, V(T, n) hi) { return min(max(x, lo), hi); } \
OVL V(T, n) clamp(V(T, n) x, T lo, T hi) { return min(max(x, lo), hi); }      \
OVL V(T, n) bit_reverse(V(T, n) x) { return __builtin_elementwise_bitreverse(x); } \
OVL V(T, n) bitfield_insert(V(T, n) b, V(T, n) i, uint o, uint c) { V(T, n) r; for (int k = 0; k < n; ++k) r[k] = bitfield_insert(b[k], i[k], o, c); return r; } \
OVL V(ST, n) bitfield_extract_signed(V(T, n) b, uint o, uint c) { V(ST, n) r; for (int k = 0; k < n; ++k) r[k] = bitfield_extract_signed(b[k], o, c); return r; } \
OVL V(UT, n) bitfield_extract_unsigned(V(T, n) b, uint o, uint c) { V(UT, n) r; for (int k = 0; k < n; ++k) r[k] = bitfield_extract_unsigned(b[k], o, c); return r; }
#define INT_VECTORS(T, UT, ST) FOR_VWIDTHS(INT_VECTOR, T, UT, ST)
INT_VECTORS(char, uchar, char)
INT_VECTORS(uchar, uchar, char)
INT_VECTORS(short, ushort, short)
INT_VECTORS(ushort, ushort, short)
INT_VECTORS(int, uint, int)
INT_VECTORS(uint, uint, int)
INT_VECTORS(long, ulong, long)
INT_VECTORS(ulong, ulong, long)

// upsample, mul24 and mad24.
#define UPS(n, HT, LT, RT, BITS) OVL V(RT, n) upsample(V(HT, n) h, V(LT, n) l) { return (CVT(n, h, RT) << BITS) | CVT(n, l, RT); }
#define UPS_ALL(n, _) UPS(n, char, uchar, short, 8) UPS(n, uchar, uchar, ushort, 8) UPS(n, short, ushort, int, 16) \
    UPS(n, ushort, ushort, uint, 16) UPS(n, int, uint, long, 32) UPS(n, uint, uint, ulong, 32)
FOR_WIDTHS(UPS_ALL, _)
#define M24(n, T) OVL V(T, n) mul24(V(T, n) x, V(T, n) y) { return x * y; } OVL V(T, n) mad24(V(T, n) x, V(T, n) y, V(T, n) z) { return x * y + z; }
FOR_WIDTHS(M24, int)
FOR_WIDTHS(M24, uint)

// Integer dot products of four 8-bit lanes, plain and packed in a 32-bit
// word, with and without a saturating accumulation.
#define DOT4(RT, AT, BT) OVL RT dot(V(AT, 4) a, V(BT, 4) b) { return (RT)((int)a.x * b.x + (int)a.y * b.y + (int)a.z * b.z + (int)a.w * b.w); } \
OVL RT dot_acc_sat(V(AT, 4) a, V(BT, 4) b, RT acc) { return add_sat(dot(a, b), acc); }
DOT4(uint, uchar, uchar) DOT4(int, char, char) DOT4(int, uchar, char) DOT4(int, char, uchar)
#define DOTP(NAME, RT, AT, BT) OVL RT dot_4x8packed_##NAME(uint a, uint b) { return dot(as_##AT##4(a), as_##BT##4(b)); } \
OVL RT dot_acc_sat_4x8packed_##NAME(uint a, uint b, RT acc) { return add_sat(dot_4x8packed_##NAME(a, b), acc); }
DOTP(uu_uint, uint, uchar, uchar) DOTP(ss_int, int, char, char) DOTP(us_int, int, uchar, char) DOTP(su_int, int, char, uchar)
