#pragma once

// The private-accumulator kernel that the structure-of-arrays benchmark
// times and the vectoriser's API tests check: every work-item keeps
// `float acc[8]` and adds 64 unit-stride inputs into `acc[t[j] & 7]`, where
// the table `t` is read at the same index by every work-item, so the array
// stays in memory and each access names the same element in all lanes.
//
//   kernel void private_acc(global const float* a, global const int* t,
//                           global float* out)
//
// reads a[i] to a[i + 63] for work-item i: `a` holds the global size plus
// kPrivateAccumulatorInputs - 1 floats, `t` kPrivateAccumulatorInputs ints.
// The array starts from a value of the work-item's own (a zero fill becomes
// a memset, a call on the array's address, and keeps one copy per lane).

namespace BenchSupport
{

constexpr int kPrivateAccumulatorInputs = 64;

constexpr const char* kPrivateAccumulatorSource =
    "kernel void private_acc(global const float* a, global const int* t, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float acc[8];\n"
    "  float x = a[i];\n"
    "  for (int k = 0; k < 8; ++k) acc[k] = x;\n"
    "  for (int j = 0; j < 64; ++j) acc[t[j] & 7] += a[i + j];\n"
    "  float r = 0.0f;\n"
    "  for (int k = 0; k < 8; ++k) r = r * 0.5f + acc[k];\n"
    "  out[i] = r;\n"
    "}\n";

} // namespace BenchSupport
