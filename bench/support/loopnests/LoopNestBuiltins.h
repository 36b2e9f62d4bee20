// Host forms of the built-ins the loop-nest kernels of loopnests.ll call
// (the math built-ins of loopnests.cl's `builtins`, and the library's
// unsigned division that the float3 walk's `i / 3` became), for tests that
// JIT loopnests.ll without the built-in library: each returns what the
// library's form returns for finite inputs and non-zero divisors, under its
// mangled name.

#ifndef ZEMYX_BENCH_SUPPORT_LOOPNESTS_LOOPNESTBUILTINS_H
#define ZEMYX_BENCH_SUPPORT_LOOPNESTS_LOOPNESTBUILTINS_H

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace LoopNestBuiltins {

inline float Fabs(float x) { return std::fabs(x); }
inline float Floor(float x) { return std::floor(x); }
inline float Fmax(float x, float y) { return std::fmax(x, y); }
inline float Fmin(float x, float y) { return std::fmin(x, y); }
/// abs(int) is unsigned: abs(INT_MIN) is 2^31.
inline uint32_t Abs(int32_t x) {
  return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}
inline int32_t Clamp(int32_t x, int32_t low, int32_t high) {
  return x < low ? low : x > high ? high : x;
}
inline int32_t Min(int32_t x, int32_t y) { return x < y ? x : y; }
/// The set divides by constants only; a zero divisor gives 0 here.
inline uint32_t Udiv(uint32_t x, uint32_t y) { return y ? x / y : 0; }

/// Mangled name and address of each.
inline std::array<std::pair<const char*, const void*>, 8> Symbols() {
  return {{{"_Z4fabsf", reinterpret_cast<const void*>(&Fabs)},
           {"_Z5floorf", reinterpret_cast<const void*>(&Floor)},
           {"_Z4fmaxff", reinterpret_cast<const void*>(&Fmax)},
           {"_Z4fminff", reinterpret_cast<const void*>(&Fmin)},
           {"_Z3absi", reinterpret_cast<const void*>(&Abs)},
           {"_Z5clampiii", reinterpret_cast<const void*>(&Clamp)},
           {"_Z3minii", reinterpret_cast<const void*>(&Min)},
           {"_Z4udivjj", reinterpret_cast<const void*>(&Udiv)}}};
}

} // namespace LoopNestBuiltins

#endif // ZEMYX_BENCH_SUPPORT_LOOPNESTS_LOOPNESTBUILTINS_H
