// Shared macros of the built-in library sources. Definitions are overloads
// that Clang's OpenCL C header or the generated declarations of the family
// list declare; a definition that matches neither shows up as a new
// overload in the name check.
#ifndef BIF_H
#define BIF_H

#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#pragma OPENCL EXTENSION cl_khr_fp64 : enable

// Every signature of the built-in name table that the library provides,
// declared with the return type the family list gives it (generated).
#include "BuiltinDeclarations.h"

#define OVL __attribute__((overloadable))
#define BIF_INLINE static inline __attribute__((always_inline, overloadable))

// Vector type of element type T and width n (width 1 is the scalar type).
#define V(T, n) V_I(T, n)
#define V_I(T, n) V_##n(T)
#define V_1(T) T
#define V_2(T) T##2
#define V_3(T) T##3
#define V_4(T) T##4
#define V_8(T) T##8
#define V_16(T) T##16
// Widths OpenCL C cannot spell, for the vectoriser's 32- and 64-lane forms
// (Clang mangles these as Dv32_ and Dv64_).
#define V_32(T) bif_##T##32_t
#define V_64(T) bif_##T##64_t
typedef int bif_int32_t __attribute__((ext_vector_type(32)));
typedef int bif_int64_t __attribute__((ext_vector_type(64)));
typedef uint bif_uint32_t __attribute__((ext_vector_type(32)));
typedef uint bif_uint64_t __attribute__((ext_vector_type(64)));
typedef double bif_double32_t __attribute__((ext_vector_type(32)));
typedef double bif_double64_t __attribute__((ext_vector_type(64)));
typedef float bif_float32_t __attribute__((ext_vector_type(32)));
typedef float bif_float64_t __attribute__((ext_vector_type(64)));

// Element-wise conversion to element type T at width n.
#define CVT(n, x, T) CVT_I(n, x, T)
#define CVT_I(n, x, T) CVT_##n(x, T)
#define CVT_1(x, T) ((T)(x))
#define CVT_2(x, T) __builtin_convertvector(x, T##2)
#define CVT_3(x, T) __builtin_convertvector(x, T##3)
#define CVT_4(x, T) __builtin_convertvector(x, T##4)
#define CVT_8(x, T) __builtin_convertvector(x, T##8)
#define CVT_16(x, T) __builtin_convertvector(x, T##16)
#define CVT_32(x, T) __builtin_convertvector(x, V_32(T))
#define CVT_64(x, T) __builtin_convertvector(x, V_64(T))

// True when the condition holds in some lane (vector conditions are -1/0).
#define ANY(n, c) ANY_I(n, c)
#define ANY_I(n, c) ANY_##n(c)
#define ANY_1(c) (c)
#define ANY_2(c) (__builtin_reduce_or(c) != 0)
#define ANY_3(c) (__builtin_reduce_or(c) != 0)
#define ANY_4(c) (__builtin_reduce_or(c) != 0)
#define ANY_8(c) (__builtin_reduce_or(c) != 0)
#define ANY_16(c) (__builtin_reduce_or(c) != 0)

#define CAT(a, b) CAT_I(a, b)
#define CAT_I(a, b) a##b

// Apply M(n, args...) to every vector width (without 1) or every width.
#define FOR_VWIDTHS(M, ...) M(2, __VA_ARGS__) M(3, __VA_ARGS__) M(4, __VA_ARGS__) M(8, __VA_ARGS__) M(16, __VA_ARGS__)
#define FOR_WIDTHS(M, ...) M(1, __VA_ARGS__) FOR_VWIDTHS(M, __VA_ARGS__)

// Vector forms that apply the scalar overload per element.
#define EW1(n, R, T, fn) OVL V(R, n) fn(V(T, n) x) { V(R, n) r; for (int i = 0; i < n; ++i) r[i] = fn(x[i]); return r; }
#define EW2(n, R, T, U, fn) OVL V(R, n) fn(V(T, n) x, V(U, n) y) { V(R, n) r; for (int i = 0; i < n; ++i) r[i] = fn(x[i], y[i]); return r; }
#define EW3(n, R, T, fn) OVL V(R, n) fn(V(T, n) x, V(T, n) y, V(T, n) z) { V(R, n) r; for (int i = 0; i < n; ++i) r[i] = fn(x[i], y[i], z[i]); return r; }
// Vector forms with a pointer result per element (modf, frexp, ...).
#define EWP(n, R, T, P, AS, fn) OVL V(R, n) fn(V(T, n) x, AS V(P, n) *p) { V(R, n) r; V(P, n) q; for (int i = 0; i < n; ++i) { P e; r[i] = fn(x[i], &e); q[i] = e; } *p = q; return r; }
#define EWP2(n, R, T, P, AS, fn) OVL V(R, n) fn(V(T, n) x, V(T, n) y, AS V(P, n) *p) { V(R, n) r; V(P, n) q; for (int i = 0; i < n; ++i) { P e; r[i] = fn(x[i], y[i], &e); q[i] = e; } *p = q; return r; }

// Address spaces of pointer arguments: the generic one and the named ones.
#define FOR_AS(M, ...) M(__generic, __VA_ARGS__) M(__global, __VA_ARGS__) M(__local, __VA_ARGS__) M(__private, __VA_ARGS__)

// Double to half, rounded to nearest even, without the software routine
// that code generation calls for a direct narrowing. The double is first
// rounded to float by round-to-odd (toward zero, the last bit set when
// inexact): float keeps more than two bits beyond half's precision, so the
// hardware's rounding of that float to half is the correctly rounded
// result (infinities, overflow past the float range and NaN included).
#define BIF_D2H(n, _)                                                          \
BIF_INLINE V(half, n) __bif_double_to_half(V(double, n) x) {                   \
    V(float, n) f = CVT(n, x, float);                                          \
    V(double, n) b = CVT(n, f, double);                                        \
    V(uint, n) away = CVT(n, __builtin_elementwise_abs(b) > __builtin_elementwise_abs(x), uint) & 1; \
    V(uint, n) inexact = CVT(n, b != x, uint) & 1;                             \
    V(uint, n) u = (__builtin_astype(f, V(uint, n)) - away) | inexact;          \
    return CVT(n, __builtin_astype(u, V(float, n)), half); }
FOR_WIDTHS(BIF_D2H, _)

#endif
