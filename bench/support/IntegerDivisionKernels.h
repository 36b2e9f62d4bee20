#pragma once

// The four divisions of 32-bit integers, one kernel each, that the division
// benchmark times and the vectoriser's API tests check:
//
//   kernel void sdiv / srem (global const int* a, global const int* b, global int* c)
//   kernel void udiv / urem (global const uint* a, global const uint* b, global uint* c)
//
// c[i] = a[i] / b[i] or a[i] % b[i] for work-item i, with OpenCL's values
// where the hardware would trap: x / 0 = x, x % 0 = 0, INT_MIN / -1 =
// INT_MIN, INT_MIN % -1 = 0.

#include <cstdint>
#include <string>

#define ZEMYX_INTEGER_DIVISION_KERNELS                                                        \
    "kernel void sdiv(global const int* a, global const int* b, global int* c) {\n"           \
    "  size_t i = get_global_id(0);\n"                                                        \
    "  c[i] = a[i] / b[i];\n"                                                                 \
    "}\n"                                                                                     \
    "kernel void srem(global const int* a, global const int* b, global int* c) {\n"           \
    "  size_t i = get_global_id(0);\n"                                                        \
    "  c[i] = a[i] % b[i];\n"                                                                 \
    "}\n"                                                                                     \
    "kernel void udiv(global const uint* a, global const uint* b, global uint* c) {\n"        \
    "  size_t i = get_global_id(0);\n"                                                        \
    "  c[i] = a[i] / b[i];\n"                                                                 \
    "}\n"                                                                                     \
    "kernel void urem(global const uint* a, global const uint* b, global uint* c) {\n"        \
    "  size_t i = get_global_id(0);\n"                                                        \
    "  c[i] = a[i] % b[i];\n"                                                                 \
    "}\n"

/// OpenCL's value of kernel `name` ("sdiv", "srem", "udiv" or "urem") for
/// the operands x and y, as unsigned 32-bit words.
inline uint32_t IntegerDivisionReference(const std::string& name, uint32_t x, uint32_t y)
{
    if (name[0] == 'u')
        return name == "udiv" ? (y == 0 ? x : x / y) : (y == 0 ? 0 : x % y);
    const int64_t p = static_cast<int32_t>(x), q = static_cast<int32_t>(y);
    const bool trap = q == 0 || (p == INT32_MIN && q == -1);
    return static_cast<uint32_t>(name == "sdiv" ? (trap ? p : p / q) : (trap ? 0 : p % q));
}
