// Forms the built-in lowering passes call by name: vector integer division
// and remainder, the relaxed float division, and the native_ forms of
// reciprocals and divisions that no base function provides.
#include "bif.h"

// idiv, udiv, irem, urem of 1 to 64 lanes. They never trap: a zero divisor
// and the signed pair (minimum, -1) divide by 1 instead, so x / 0 = x,
// x % 0 = 0, INT_MIN / -1 = INT_MIN and INT_MIN % -1 = 0, lane by lane.
//
// x86 has no vector integer division, so the quotient is a vector double
// division truncated toward zero, which is exact for 32-bit operands: a
// quotient x / y that is not an integer lies at least 1 / |y| from the
// nearest integer, more than the rounding of the division moves it
// (|x / y| 2^-53, below 1 / |y| as |x| < 2^53). The remainder is
// x - q y, which cannot overflow since |q y| <= |x|.
#define DIVISIONS(n, _)                                                        \
BIF_INLINE V(int, n) truncated_quotient(V(int, n) x, V(int, n) y) {            \
    return CVT(n, CVT(n, x, double) / CVT(n, y, double), int); }               \
BIF_INLINE V(uint, n) truncated_quotient(V(uint, n) x, V(uint, n) y) {         \
    return CVT(n, CVT(n, x, double) / CVT(n, y, double), uint); }              \
BIF_INLINE V(int, n) safe_divisor(V(int, n) x, V(int, n) y) {                  \
    V(int, n) bad = (y == 0) | ((x == INT_MIN) & (y == -1));                   \
    return bad ? (V(int, n))(1) : y; }                                         \
BIF_INLINE V(uint, n) safe_divisor(V(uint, n) x, V(uint, n) y) {               \
    return y == 0 ? (V(uint, n))(1) : y; }                                     \
OVL V(int, n) idiv(V(int, n) x, V(int, n) y) {                                 \
    return truncated_quotient(x, safe_divisor(x, y)); }                        \
OVL V(int, n) irem(V(int, n) x, V(int, n) y) {                                 \
    V(int, n) d = safe_divisor(x, y);                                          \
    return x - truncated_quotient(x, d) * d; }                                 \
OVL V(uint, n) udiv(V(uint, n) x, V(uint, n) y) {                              \
    return truncated_quotient(x, safe_divisor(x, y)); }                        \
OVL V(uint, n) urem(V(uint, n) x, V(uint, n) y) {                              \
    V(uint, n) d = safe_divisor(x, y);                                         \
    return x - truncated_quotient(x, d) * d; }
DIVISIONS(8, _)
DIVISIONS(16, _)
// The vectoriser widens the scalar calls the division replacement makes to
// 4, 8, 16, 32 or 64 lanes; the built-in lowering calls 8 and 16.
DIVISIONS(32, _) DIVISIONS(64, _)
DIVISIONS(1, _) DIVISIONS(2, _) DIVISIONS(3, _) DIVISIONS(4, _)

// divide_rm is native_divide; rcbrt, recip and divide have no base function
// whose twin the generator could make.
#define RECIPROCALS(n, _)                                                      \
OVL V(float, n) divide_rm(V(float, n) x, V(float, n) y) { return native_divide(x, y); } \
OVL V(float, n) native_rcbrt(V(float, n) x) { return CVT(n, 1.0 / cbrt(CVT(n, x, double)), float); } \
OVL V(double, n) native_rcbrt(V(double, n) x) { return 1.0 / cbrt(x); }        \
OVL V(double, n) native_recip(V(double, n) x) { return 1.0 / x; }              \
OVL V(double, n) native_divide(V(double, n) x, V(double, n) y) { return x / y; }
FOR_WIDTHS(RECIPROCALS, _)

// The vectoriser calls native_recip and native_divide of float16 (and of
// float8) on several work-items' vectors at once, which takes forms of 32
// and 64 elements.
#define WIDE_RECIPROCALS(n, _)                                                 \
OVL V(float, n) native_recip(V(float, n) x) { return 1.0f / x; }              \
OVL V(float, n) native_divide(V(float, n) x, V(float, n) y) { return x / y; } \
OVL V(double, n) native_recip(V(double, n) x) { return 1.0 / x; }             \
OVL V(double, n) native_divide(V(double, n) x, V(double, n) y) { return x / y; }
WIDE_RECIPROCALS(32, _) WIDE_RECIPROCALS(64, _)
