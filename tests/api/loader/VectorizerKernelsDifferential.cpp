//===- VectorizerKernelsDifferential.cpp - Vector kernels against scalar ones ===//
//
// Through the ICD loader alone, with the library's real back end: kernels
// the vectoriser widens (vector add, saxpy, a guarded store, a reversed
// store, private arrays (an accumulator array indexed through a table the
// lanes share among them), a division behind a branch whose divisor is 0
// where the branch is not taken, a division by a uniform argument that is 0
// in some runs behind a lane condition and a test of it, a per-item loop of
// 0 to 37 trips left by a break, ifs three deep, math built-ins and the
// native_ forms that are their full functions, a square root behind a lane
// condition whose other lanes are negative, a naive
// sgemm, mandelbrot, the benchmark's chain of dependent mads, the exact
// half built-ins, sub-group collectives and queries of int and float, and of
// values of vector type: ballots, lane masks, int4 and float4 broadcasts and
// shuffles), float4, int2, uchar4 and float3 reads and writes (under lane
// conditions, and at one address for all work-items), indexes of
// (int)get_global_id(0) forward, reversed and behind a test that fails on
// the first lanes, over global sizes 1, 3, 4, 7, 8, 9, 15, 16, 64, 1000 and 2^20, in groups
// that divide them and groups that do not; and at global offsets where
// (int)get_global_id(0) passes INT_MAX, or (uint)get_global_id(0) 2^32,
// inside a vector, with floats and chars stored behind lane conditions
// past the wrap, in kernels with and without sub-groups (there also through
// the id added up in 32 bits from the local id) and with barriers, through
// 32-bit values that wrap at other ids (the id minus 5, minus a min), and
// read past the wrap by helpers that kernels call. Guards on
// (long)(int), (int), (uint), (short) and (uchar) of the global id and on
// (char) of the local id run there too (and at offset 0), each checked
// against the host's reading of its source; so do ids converted to float
// under relaxed math at offsets up to 2^33.
//
//   api_vectorizer_kernels run [small]
//     builds and runs them here; prints a checksum line per kernel and
//     size on the standard output, and the build log on the standard error.
//     "small" keeps the sizes up to 1000.
//   api_vectorizer_kernels log
//     prints the build log's "Kernel ..." lines on the standard output.
//   api_vectorizer_kernels compare <width> [<kernel> ...]
//     runs "run" with the vectoriser on and with CL_CONFIG_USE_VECTORIZER
//     false, each in a child process: the checksums must be equal bit for
//     bit. With a width above 1 the log of the vectoriser's build must say
//     that the kernels named (vector_add, saxpy, guarded, reversed and
//     divide when none is) were vectorised at that width.
//   api_vectorizer_kernels options "<llvm options>"
//     runs "run" with the vectoriser on, once with CL_CONFIG_LLVM_OPTIONS
//     set to the options and once without: the checksums must be equal.
//   api_vectorizer_kernels widths <width> <kernel> ...
//     builds the kernels without running any: the log must say that the
//     kernels named were vectorised at that width. Nothing built for the
//     forced tier runs, so this holds on a host below the tier too.
//   api_vectorizer_kernels pairs <width> [<kernel> ...]
//     builds and runs kernels that compute a sine and a cosine of one
//     argument: every output within a bound of a double-precision
//     reference, and sinpi and cospi of zeros, integers, half-integers and
//     large values within OpenCL's rules; with a width above 1 the kernels
//     named must be vectorised at that width.
//   api_vectorizer_kernels assembly <width>
//     builds the kernels in a child with CL_CONFIG_DUMP_ASM set and reads
//     the assembly of vector_add, saxpy, sgemm and mandelbrot: each one's
//     arithmetic is packed at the tier's width (ymm for 8 lanes, zmm for
//     16) and never narrower, and its scalar form appears only in the
//     remainder after the vector loop, fewer than half the lanes' worth: a
//     body copied lane by lane would hold one per lane. Nothing runs, so no
//     tier skips.
//   api_vectorizer_kernels gathers none|some <width>
//     builds the private-accumulator kernel alone with the vectoriser's
//     output printed: its vector clone at <width> must hold no masked
//     gather or scatter ("none": the array laid out as structures of
//     arrays, one vector access per element), or some ("some": one copy
//     per lane, as with the layout off). Nothing runs, so no tier skips.
//   api_vectorizer_kernels helpers <width> [<kernel> ...]
//     runs kernels that call helpers of their own behind lane conditions of
//     the global id ("helpers-run") with the vectoriser on and with
//     CL_CONFIG_USE_VECTORIZER false, each in a child: the checksums must
//     be equal bit for bit, and the log of the vectoriser's build must say
//     that the kernels named were vectorised at <width>.
//   api_vectorizer_kernels int_gid_asm <width>
//     builds the kernels indexed by (int)get_global_id(0) with their
//     assembly dumped: each is vectorised at <width> and its code holds
//     wide vector moves and no gather or scatter. Nothing runs.
//   api_vectorizer_kernels wide_asm <width> <kernel> ...
//     the same for the kernels named.
//   api_vectorizer_kernels indirect <width> <fixture folder> [<kernel> ...]
//     builds the SPIR 1.2 kernels of "spir12_indirect_calls.bc" in
//     <fixture folder>, which call through tables of function pointers
//     ("indirect-run"), and runs them with the work-items' tables picked
//     one for all, two alternating, sixteen in turn and at random, with the
//     vectoriser on and with CL_CONFIG_USE_VECTORIZER false, each in a
//     child: the checksums must be equal bit for bit, and the log of the
//     vectoriser's build must say that the kernels named were vectorised
//     at <width>.
//   api_vectorizer_kernels hostile-indirect <width> <fixture folder> [<kernel> ...]
//     builds "spir12_indirect_hostile.bc" ("hostile-indirect-run"): calls
//     through an array of 64 tables with null slots, behind null tests and
//     lane conditions, over sizes 1, width - 1, width + 1 and 2^20 + 3 from
//     offsets in odd groups, and from four host threads on one queue and on
//     a queue each; on 1, 4 and 15 workers with the vectoriser against 4
//     workers without it, bit for bit; the kernels named are vector code at
//     <width>.
//   api_vectorizer_kernels hostile-math <factor> ...
//     math built-ins behind divergent ifs and half mad chains of every
//     vector width ("hostile-math-run") with CL_CONFIG_CPU_VECTORIZER_MODE
//     at each factor against CL_CONFIG_USE_VECTORIZER false, bit for bit;
//     each lane of the halfN chains equals the half chain of its input.
//   api_vectorizer_kernels half-mad [<width> <kernel>...]
//     chains of half mads of every vector width, through loops, selects
//     and values that leave the chain, beside fma chains and single mads
//     ("half-mad-run promoted|rounded"), each in a child with the chains'
//     promotion to float on and off ("-sycl-kernel-promote-half-mad-chains=
//     false"), and each of those with the vectoriser on and off: every lane
//     equals the host's reading of its setting (the chain in float, rounded
//     where a value leaves it; or rounded at every mad), the vector kernels
//     the scalar ones bit for bit, and fma and single mads are the same
//     with the promotion on and off. The log of the build with the
//     promotion and the vectoriser must say that the kernels named were
//     vectorised at <width>.
//   api_vectorizer_kernels threads <count>
//     builds and runs the small sizes on <count> threads at once, each with
//     a context of its own, on the library's workers: every thread must
//     print what a child without the vectoriser prints.
//   api_vectorizer_kernels divisions <width>
//     c[i] = a[i] / b[i] and %, int and uint, and both of the same operands
//     in one kernel, with zero divisors and the pair (INT_MIN, -1) among
//     the others, each in a child: with the
//     vectoriser (the divisions become calls of the library's non-trapping
//     functions, and the vector loop must call their <width>-lane forms:
//     the IR after "vplan-vec"), with the vectoriser and
//     "-disable-mf-replacement", and without the vectoriser (the
//     replacement must not run, and the scalar divisions keep the guards
//     that make them non-trapping: the IR after
//     "sycl-kernel-prevent-div-crashes"). Every child's results must be
//     OpenCL's: x / 0 = x, x % 0 = 0, INT_MIN / -1 = INT_MIN,
//     INT_MIN % -1 = 0. On a host below the forced tier only the builds'
//     IR is checked, and the entry then skips.
//
// Exit status 0 when every check holds; ZEMYX_SKIP_STATUS when the forced
// tier cannot run here ("widths" never skips).
//
//===----------------------------------------------------------------------===//

#include "HostTier.h"
#include "IntegerDivisionKernels.h"
#include "LoaderDevice.h"
#include "PrivateAccumulatorKernel.h"

#include <CL/cl.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <sys/mman.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace LoaderTest;

const char* const kSource =
    "kernel void vector_add(global const float* a, global const float* b, global float* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n"
    "kernel void saxpy(global const float* x, global const float* y, global float* out, int s) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = (float)s * 0.25f * x[i] + y[i];\n"
    "}\n"
    "kernel void guarded(global const float* a, global const float* b, global float* out,\n"
    "                    int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i < (size_t)n) out[i] = a[i] * 2.0f - b[i];\n"
    "}\n"
    "kernel void reversed(global const int* a, global const int* b, global int* out, int n) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  out[n - 1 - i] = a[i] ^ b[i];\n"
    "}\n"
    "kernel void reverse_copy(global const int* a, global const int* b, global int* out,\n"
    "                         int n) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  out[n - 1 - i] = a[i];\n"
    "}\n"
    // Indexes of (int)get_global_id(0), forward and reversed, floats and
    // ints: id rewriting keeps the id in 32 bits and InstCombine folds its
    // sign extension with the scale into shl 32 / ashr 30.
    "kernel void int_gid_float(global const float* a, global const float* b, global float* out) {\n"
    "  out[(int)get_global_id(0)] = a[(int)get_global_id(0)] * 2.0f + b[(int)get_global_id(0)];\n"
    "}\n"
    "kernel void int_gid_int(global const int* a, global const int* b, global int* out) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  out[i] = a[i] * 3 + (b[i] ^ i);\n"
    "}\n"
    "kernel void int_gid_rev_float(global const float* a, global const float* b, global float* out,\n"
    "                              int n) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  out[i] = a[n - 1 - i] * 0.5f - b[i];\n"
    "}\n"
    "kernel void int_gid_rev_int(global const int* a, global const int* b, global int* out,\n"
    "                            int n) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  out[n - 1 - i] = a[i] + b[n - 1 - i];\n"
    "}\n"
    // An index behind its own test, below 0 on the first lanes: InstCombine
    // extends it as a non-negative zero extension, and the vector access
    // takes its address from the first lane, which is off.
    "kernel void int_gid_guarded(global const float* a, global const float* b,\n"
    "                            global float* out, int shift) {\n"
    "  int i = (int)get_global_id(0) - shift;\n"
    "  float v = -1.0f;\n"
    "  if (i >= 0) v = a[i] * 2.0f + b[i];\n"
    "  out[(int)get_global_id(0)] = v;\n"
    "}\n"
    // Run at global offsets where (int)get_global_id(0) passes INT_MAX inside
    // a vector: the index below takes the id's low 32 bits back to 0, the
    // masked kernel writes only past the wrap, through pointers 2^31
    // elements above its buffers.
    "kernel void int_gid_wrap(global const int* a, global const int* b, global int* out,\n"
    "                         int base) {\n"
    "  int i = (int)((uint)get_global_id(0) - (uint)base);\n"
    "  out[i] = a[i] * 2 + (b[i] ^ (int)get_global_id(0));\n"
    "}\n"
    "kernel void int_gid_wrap_masked(global const float* a, global const float* b,\n"
    "                                global float* out) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  global float* p = out + 0x80000000L;\n"
    "  global const float* q = a + 0x80000000L;\n"
    "  if (i < 0) p[i] = q[i] * 2.0f - b[get_global_id(0) - get_global_offset(0)];\n"
    "}\n"
    // Stores behind a lane condition through the extended 32-bit id, whose
    // index comes back to 0 past the wrap: signed (past INT_MAX) and
    // unsigned (past 2^32), of floats and of chars. The ids before the wrap
    // (skip of them, from base = the offset's low 32 bits) store nothing. A
    // vector step that crosses the wrap at a lane other than its first has
    // its base on the other side of the wrap, 2^32 elements away.
    "kernel void int_gid_wrap_store_float(global float* out, global const float* a, int base,\n"
    "                                     uint skip) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  if ((uint)i - (uint)base >= skip)\n"
    "    out[(long)i + 0x80000000L] = a[get_global_id(0) - get_global_offset(0)] * 2.0f + (float)i;\n"
    "}\n"
    "kernel void int_gid_wrap_store_char(global char* out, global const char* a, int base,\n"
    "                                    uint skip) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  if ((uint)i - (uint)base >= skip)\n"
    "    out[(long)i + 0x80000000L] = (char)(a[get_global_id(0) - get_global_offset(0)] + (char)(i * 7));\n"
    "}\n"
    // The same in kernels with sub-groups, whose groups keep their vector
    // steps where the wrap falls between two lanes. The id is read through
    // its 32-bit value alone.
    "kernel void int_gid_wrap_sg_store_float(global float* out, global const float* a, int base,\n"
    "                                        uint skip) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  uint r = (uint)i - (uint)base;\n"
    "  float v = a[r] * 2.0f + (float)i;\n"
    "  v += (float)sub_group_reduce_max((int)get_sub_group_local_id());\n"
    "  if (r >= skip)\n"
    "    out[(long)i + 0x80000000L] = v;\n"
    "}\n"
    "kernel void int_gid_wrap_sg_ustore_char(global char* out, global const char* a, int base,\n"
    "                                        uint skip) {\n"
    "  uint u = (uint)get_global_id(0);\n"
    "  uint r = u - (uint)base;\n"
    "  char v = (char)(a[r] ^ (char)(u * 5));\n"
    "  v += (char)sub_group_reduce_max((int)get_sub_group_local_id());\n"
    "  if (r >= skip)\n"
    "    out[u] = v;\n"
    "}\n"
    // The id added up in 32 bits from the local id and the group's first id:
    // the sum wraps where the id does, and a kernel with sub-groups keeps its
    // vector steps there.
    "kernel void int_gid_wrap_sg_sum_store_int(global int* out, global const int* a, int base,\n"
    "                                          uint skip) {\n"
    "  uint u = (uint)get_local_id(0) +\n"
    "           (uint)(get_group_id(0) * get_enqueued_local_size(0) + get_global_offset(0));\n"
    "  uint r = u - (uint)base;\n"
    "  int v = a[r & 1023] + sub_group_reduce_max((int)get_sub_group_local_id());\n"
    "  if (r >= skip)\n"
    "    out[(long)(int)u + 0x80000000L] = v;\n"
    "}\n"
    // Without sub-groups a group whose ids pass the wrap inside a vector step
    // runs one id at a time, but other 32-bit values consecutive across the
    // lanes wrap at other ids: the unsigned id minus 5, and the local id plus
    // a base 100 ids past the offset's. Only the ids past such a wrap store.
    "kernel void int_gid_wrap_minus_store_int(global int* out, global const int* a, int base,\n"
    "                                         uint skip) {\n"
    "  uint u = (uint)get_global_id(0) - 5u;\n"
    "  int i = (int)u;\n"
    "  int v = a[u & 511] + i * 3;\n"
    "  if ((uint)i - 0x80000000u < (uint)get_global_size(0))\n"
    "    out[(long)i + 0x80000000L] = v;\n"
    "}\n"
    "kernel void int_gid_wrap_lid_sum_store_int(global int* out, global const int* a, int base,\n"
    "                                           uint skip) {\n"
    "  uint u = (uint)get_local_id(0) + ((uint)base - 100u) +\n"
    "           (uint)get_group_id(0) * (uint)get_local_size(0);\n"
    "  int i = (int)u;\n"
    "  int v = a[u & 511] + i * 3;\n"
    "  if ((uint)i - 0x80000000u < (uint)get_global_size(0))\n"
    "    out[(long)i + 0x80000000L] = v;\n"
    "}\n"
    // Where no check before the vector steps covers such a value, its
    // extension is no stride: a part the steps compute themselves (a min
    // the check cannot repeat), a kernel with barriers (whose steps are not
    // split where the id wraps), and a helper given the unsigned id minus 5.
    "kernel void int_gid_wrap_min_store_int(global int* out, global const int* a, int base,\n"
    "                                       uint skip) {\n"
    "  uint u = (uint)get_global_id(0) - min((uint)base, 5u);\n"
    "  int i = (int)u;\n"
    "  int v = a[u & 511] + i * 3;\n"
    "  if ((uint)i - 0x80000000u < (uint)get_global_size(0))\n"
    "    out[(long)i + 0x80000000L] = v;\n"
    "}\n"
    "kernel void int_gid_wrap_barrier_store_int(global int* out, global const int* a, int base,\n"
    "                                           uint skip) {\n"
    "  local int tile[1024];\n"
    "  int i = (int)get_global_id(0);\n"
    "  uint r = (uint)i - (uint)base;\n"
    "  uint l = (uint)get_local_id(0);\n"
    "  tile[l] = a[r & 511];\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  int v = tile[(l + 1u) % (uint)get_local_size(0)] + i * 3;\n"
    "  if (r >= skip)\n"
    "    out[(long)i + 0x80000000L] = v;\n"
    "}\n"
    "__attribute__((noinline)) int h_wrap_minus(global const int* a, int i) {\n"
    "  int v = i * 3;\n"
    "  if ((uint)i - 0x80000000u < 512u) v += a[(long)i + 0x80000000L];\n"
    "  return v;\n"
    "}\n"
    "kernel void int_gid_wrap_helper_store_int(global int* out, global const int* a, int base,\n"
    "                                          uint skip) {\n"
    "  uint r = (uint)get_global_id(0) - (uint)base;\n"
    "  out[r] = h_wrap_minus(a, (int)((uint)get_global_id(0) - 5u));\n"
    "}\n"
    // A helper that is not inlined reads the id through its 32-bit value in
    // kernels with sub-groups: it indexes a program-scope table through the
    // extended id past the wrap (signed past INT_MAX, unsigned past 2^32).
    "global int g_wrap_table[1024];\n"
    "__attribute__((noinline)) int h_wrap_signed(int base, uint skip) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  int v = i * 3;\n"
    "  if ((uint)i - (uint)base >= skip) v += g_wrap_table[(long)i + 0x80000000L] + 1;\n"
    "  return v;\n"
    "}\n"
    "__attribute__((noinline)) int h_wrap_unsigned(int base, uint skip) {\n"
    "  uint u = (uint)get_global_id(0);\n"
    "  int v = (int)(u * 5);\n"
    "  if (u - (uint)base >= skip) v += g_wrap_table[u] + 1;\n"
    "  return v;\n"
    "}\n"
    "kernel void int_gid_wrap_sg_helper_store_int(global int* out, global const int* a, int base,\n"
    "                                             uint skip) {\n"
    "  uint r = (uint)get_global_id(0) - (uint)base;\n"
    "  out[r] = h_wrap_signed(base, skip) + a[r] +\n"
    "           sub_group_reduce_max((int)get_sub_group_local_id());\n"
    "}\n"
    "kernel void int_gid_wrap_sg_helper_ustore_int(global int* out, global const int* a, int base,\n"
    "                                              uint skip) {\n"
    "  uint r = (uint)get_global_id(0) - (uint)base;\n"
    "  out[r] = h_wrap_unsigned(base, skip) + a[r] +\n"
    "           sub_group_reduce_max((int)get_sub_group_local_id());\n"
    "}\n"
    "kernel void int_gid_wrap_ustore_float(global float* out, global const float* a, int base,\n"
    "                                      uint skip) {\n"
    "  uint u = (uint)get_global_id(0);\n"
    "  if (u - (uint)base >= skip)\n"
    "    out[u] = a[get_global_id(0) - get_global_offset(0)] * 0.5f - (float)u;\n"
    "}\n"
    "kernel void int_gid_wrap_ustore_char(global char* out, global const char* a, int base,\n"
    "                                     uint skip) {\n"
    "  uint u = (uint)get_global_id(0);\n"
    "  if (u - (uint)base >= skip)\n"
    "    out[u] = (char)(a[get_global_id(0) - get_global_offset(0)] ^ (char)(u * 5));\n"
    "}\n"
    // Guards on a truncated id: each stores a[j] * 3 + v at the index j its
    // guard keeps, where v is the truncated id. Past 2^31 (or 2^32, or the
    // narrow type's range) the truncated id wraps, and the ids the guard
    // keeps are no longer the ids below one bound.
    "kernel void guard_int_wrap(global const int* a, global int* out, long n) {\n"
    "  long k = (long)(int)get_global_id(0) + 0x80000000L;\n"
    "  if (k < n) out[k] = a[k] * 3 + (int)k;\n"
    "}\n"
    "kernel void guard_int_shift(global const int* a, global int* out, long n, long shift) {\n"
    "  long k = (long)(int)get_global_id(0) + shift;\n"
    "  if (k >= 0 && k < n) out[k] = a[k] * 3 + (int)k;\n"
    "}\n"
    "kernel void guard_int(global const int* a, global int* out, int m) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  if (i < m) out[j] = a[j] * 3 + i;\n"
    "}\n"
    "kernel void guard_uint(global const int* a, global int* out, uint m) {\n"
    "  uint u = (uint)get_global_id(0);\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  if (u < m) out[j] = a[j] * 3 + (int)u;\n"
    "}\n"
    "kernel void guard_short(global const int* a, global int* out, short m) {\n"
    "  short s = (short)get_global_id(0);\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  if (s < m) out[j] = a[j] * 3 + s;\n"
    "}\n"
    "kernel void guard_uchar(global const int* a, global int* out, uchar m) {\n"
    "  uchar c = (uchar)get_global_id(0);\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  if (c < m) out[j] = a[j] * 3 + c;\n"
    "}\n"
    // Both ids narrowed: a group reaching 2^31 in either dimension asks the
    // guard for each work-item.
    "kernel void guard_int_2d(global const int* a, global int* out, int w, int h) {\n"
    "  int x = (int)get_global_id(0), y = (int)get_global_id(1);\n"
    "  if (x >= w || y >= h) return;\n"
    "  size_t j = (get_global_id(1) - get_global_offset(1)) * get_global_size(0) +\n"
    "             (get_global_id(0) - get_global_offset(0));\n"
    "  out[j] = a[j] * 3 + x - y;\n"
    "}\n"
    "kernel void guard_local_char(global const int* a, global int* out, char m) {\n"
    "  char c = (char)get_local_id(0);\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  if (c < m) out[j] = a[j] * 3 + c;\n"
    "}\n"
    "kernel void divide(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int v = a[i];\n"
    "  if (i % 3) v = a[i] / b[i];\n"
    "  out[i] = v;\n"
    "}\n"
    "kernel void divide_uniform(global const int* a, global const int* b, global int* out,\n"
    "                           int d) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (b[i] > 0 && d != 0) out[i] = a[i] / d;\n"
    "}\n"
    "kernel void item_loop(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int n = (a[i] & 0x7fffffff) % 38, want = b[i] & 15, acc = b[i], j = 0;\n"
    "  for (; j < n; j++) {\n"
    "    acc = (acc * 3) ^ j;\n"
    "    if ((acc & 15) == want) break;\n"
    "  }\n"
    "  out[i] = acc + j * 64;\n"
    "}\n"
    "kernel void nest3(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int v = a[i], w = b[i], r;\n"
    "  if (v & 1) {\n"
    "    int s;\n"
    "    if (v & 2) {\n"
    "      int t;\n"
    "      if (v & 4) t = ((v * 3) ^ (w >> 2)) + (w << 3) * v;\n"
    "      else t = ((v + 5) * w) ^ ((v >> 7) + (w << 1));\n"
    "      s = (t ^ 1234) * (w | 1) + (t >> 5);\n"
    "    } else {\n"
    "      s = ((v - 1) * (w + 3)) ^ ((w >> 4) * v);\n"
    "    }\n"
    "    r = (s << 1) + ((s >> 9) ^ w) * 7;\n"
    "  } else {\n"
    "    r = ((v >> 3) * (w ^ 77)) + ((v << 2) ^ (w * 5));\n"
    "  }\n"
    "  out[i] = r;\n"
    "}\n"
    "kernel void private_array(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int t[4];\n"
    "  for (int k = 0; k < 4; ++k) t[k] = a[i] * (k + 1);\n"
    "  out[i] = t[b[i] & 3];\n"
    "}\n"
    "kernel void private_rows(global const float* a, global const float* b, global float* out,\n"
    "                         int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float tmp[16];\n"
    "  float x = a[i];\n"
    "  for (int k = 0; k < 16; ++k) tmp[k] = x * (float)(k + 1) + b[i];\n"
    "  float acc = 0.0f;\n"
    "  for (int k = 0; k < n; ++k) acc += tmp[(k * 7) & 15];\n"
    "  out[i] = acc;\n"
    "}\n"
    "kernel void private_rows_guarded(global const float* a, global const float* b,\n"
    "                                 global float* out, int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float tmp[16];\n"
    "  float x = a[i];\n"
    "  for (int k = 0; k < 16; ++k) tmp[k] = x * (float)k;\n"
    "  if (b[i] > 0.0f)\n"
    "    for (int k = 0; k < n; ++k) tmp[(k * 5) & 15] += b[i];\n"
    "  float acc = 0.0f;\n"
    "  for (int k = 0; k < n; ++k) acc = acc * 0.75f + tmp[(k + (int)i) & 15];\n"
    "  out[i] = acc;\n"
    "}\n"
    "kernel void math(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i];\n"
    "  out[i] = sin(x) + exp(b[i]) + sqrt(fabs(x));\n"
    "}\n"
    // The native_ forms that are their full functions: their vector forms
    // compute what the scalar ones do.
    "kernel void native_exact(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i], y = b[i];\n"
    "  out[i] = native_sqrt(fabs(x)) + native_divide(x, y) + native_recip(y) +\n"
    "           native_log10(fabs(x) + 1.0f) + native_powr(fabs(y) + 0.5f, x * 0.125f);\n"
    "}\n"
    // The scalar select overloads: a condition that is not 0, whatever its
    // bits, takes the second value.
    "kernel void scalar_select(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int x = a[i], y = b[i];\n"
    "  out[i] = select(x, y, (x ^ y) & 0x60000006) + select(y, x, x < y) +\n"
    "           (int)select((uint)y, (uint)x, (uint)(x & 0x80000000)) +\n"
    "           as_int(select(as_float(x), as_float(y), (x ^ y) & 0x10));\n"
    "}\n"
    "kernel void sqrt_select(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i];\n"
    "  out[i] = x > 0.0f ? sqrt(x) * 1.5f : x * x;\n"
    "}\n"
    "kernel void sgemm(global const float* a, global const float* b, global float* c, int n) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  int row = i / n, col = i % n;\n"
    "  float acc = 0.0f;\n"
    "  for (int k = 0; k < n; ++k) acc += a[row * n + k] * b[k * n + col];\n"
    "  c[i] = acc;\n"
    "}\n"
    // The bench's sgemm: columns along dimension 0, rows along dimension 1.
    "kernel void sgemm_rows(global const float* a, global const float* b, global float* c,\n"
    "                       int n) {\n"
    "  int row = (int)get_global_id(1), col = (int)get_global_id(0);\n"
    "  float acc = 0.0f;\n"
    "  for (int k = 0; k < n; ++k) acc += a[row * n + k] * b[k * n + col];\n"
    "  c[row * n + col] = acc;\n"
    "}\n"
    "kernel void mandelbrot(global const float* a, global const float* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float cr = a[i], ci = b[i], zr = 0.0f, zi = 0.0f;\n"
    "  int k = 0;\n"
    "  while (k < 64 && zr * zr + zi * zi < 4.0f) {\n"
    "    float t = zr * zr - zi * zi + cr;\n"
    "    zi = 2.0f * zr * zi + ci;\n"
    "    zr = t;\n"
    "    ++k;\n"
    "  }\n"
    "  out[i] = k;\n"
    "}\n"
    "kernel void mad_chain(global const float* a, global float* out, int s) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i], y = 0.5f;\n"
    "  for (int k = 0; k < 256; ++k) x = mad(x, 0.999f, y);\n"
    "  out[i] = x;\n"
    "}\n"
    // Arrays of records: fields read and written side by side per item.
    "kernel void complex_mul(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];\n"
    "  out[2 * i] = ar * br - ai * bi;\n"
    "  out[2 * i + 1] = ar * bi + ai * br;\n"
    "}\n"
    "kernel void rgb_grey(global const uchar* rgb, global const uchar* unused,\n"
    "                     global uchar* grey) {\n"
    "  size_t i = get_global_id(0);\n"
    "  uint r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];\n"
    "  grey[i] = (uchar)((77 * r + 150 * g + 29 * b) >> 8);\n"
    "}\n"
    "kernel void particle(global const float* p, global const float* v, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];\n"
    "  float vx = v[3 * i], vy = v[3 * i + 1] - 0.25f, vz = v[3 * i + 2];\n"
    "  out[3 * i] = x + 0.5f * vx;\n"
    "  out[3 * i + 1] = y + 0.5f * vy;\n"
    "  out[3 * i + 2] = z + 0.5f * vz;\n"
    "}\n"
    // One value stored to one element by the items that meet a condition
    // (a uniform store under a lane mask); every other element is the
    // item's own.
    "kernel void flag_store(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int d = a[i] - b[i];\n"
    "  if (i != 0) out[i] = d;\n"
    "  if ((d & 63) == 5) out[0] = 7;\n"
    "}\n"
    // The pair written under a lane condition, and read backwards.
    "kernel void pairs_guarded(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float re = a[2 * i], im = a[2 * i + 1];\n"
    "  if (b[i] > 0.0f) {\n"
    "    out[2 * i] = re * b[i];\n"
    "    out[2 * i + 1] = im - b[i];\n"
    "  }\n"
    "}\n"
    "kernel void pairs_reversed(global const int* a, global const int* b, global int* out,\n"
    "                           int n) {\n"
    "  int i = get_global_id(0), j = n - 1 - i;\n"
    "  out[2 * i] = a[2 * j + 1] + b[i];\n"
    "  out[2 * i + 1] = a[2 * j] ^ b[i];\n"
    "}\n"
    // Sub-group collectives and queries, also from a helper: the vector
    // clones call the library's masked forms with their lanes, the build
    // without the vectoriser emulates the sub-groups. Shuffles read only
    // lanes inside the sub-group (others are undefined).
    "__attribute__((noinline)) int sg_twice(int v) { return sub_group_scan_inclusive_add(v) * 2; }\n"
    "kernel void sg_int(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int x = a[i] >> 4;\n"
    "  uint l = get_sub_group_local_id(), n = get_sub_group_size();\n"
    "  int r = sub_group_reduce_add(x) ^ sub_group_scan_inclusive_max(x);\n"
    "  r += sub_group_scan_exclusive_add(x) - sub_group_reduce_min(x);\n"
    "  r ^= sub_group_broadcast(x, (n - 1) / 2) + sub_group_shuffle(x, (l + 3) % n);\n"
    "  int xored = sub_group_shuffle_xor(x, 1u), up = sub_group_shuffle_up(x, 1u);\n"
    "  int down = sub_group_shuffle_down(x, 2u);\n"
    "  r += ((l ^ 1) < n ? xored : 1) * 3 + (l >= 1 ? up : 5) - (l + 2 < n ? down : 7);\n"
    "  r += sg_twice(b[i] & 1023) + sub_group_clustered_reduce_max(x, 4u);\n"
    "  r += sub_group_all(x > 0) + 2 * sub_group_any(x > 0) + 4 * sub_group_non_uniform_all_equal(x);\n"
    "  out[i] = r + 1000 * get_sub_group_id() + 100000 * get_num_sub_groups()\n"
    "      + 10000000 * get_max_sub_group_size() + (int)l;\n"
    "}\n"
    // Half built-ins that give one rounding per lane in every form: the
    // vector clone calls their vector forms (mad computed in 128-bit parts),
    // and fma's lanes take its float or double road apart from each other
    // (the double one for results in half's subnormal range, a lane in
    // four).
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "kernel void half_math(global const float* a, global const float* b, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  half x = (half)a[i], y = (half)b[i] * 0.5h;\n"
    "  half m = x;\n"
    "  for (int k = 0; k < 24; ++k) m = mad(m, y, x);\n"
    "  half f = fma(m, y, x);\n"
    "  if ((i & 3) == 1) f = fma(x * 0x1p-12h, y, f * 0x1p-13h);\n"
    "  half r = sqrt(fabs(x)) + fmax(x, y) * fmin(x, y) - fdim(x, y) + floor(y) + rint(x * 3.0h)\n"
    "      + ceil(y) - trunc(x * 5.0h) + round(y * 7.0h) + copysign(m, y);\n"
    "  out[i] = (uint)as_ushort(f) | ((uint)as_ushort(r) << 16);\n"
    "}\n"
    // mad of 8 and 16 halves per item, whose parts' roundings the code
    // generator keeps apart.
    "kernel void half_wide(global const float* a, global const float* b, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  half x = (half)a[i], y = (half)b[i] * 0.5h;\n"
    "  half8 v = (half8)(x, y, x * y, x - y, -x, -y, y * 0.25h, x * 0.125h);\n"
    "  for (int k = 0; k < 6; ++k) v = mad(v, v.s12345670 * 0.25h, v.s76543210);\n"
    "  half16 w = (half16)(v, v * 0.5h);\n"
    "  for (int k = 0; k < 3; ++k) w = mad(w, w.sfedcba9876543210 * 0.25h, w);\n"
    "  out[i] = (uint)as_ushort(w.s0 + w.s5 + w.sa) | ((uint)as_ushort(w.sf + v.s3) << 16);\n"
    "}\n"
    // The exact half built-ins on raw bit patterns, one hash per item: NaNs
    // of every payload (quiet and signalling, either sign), subnormals,
    // infinities and both zeros (a's INT_MIN items pair +0 with -0; b's
    // small integers are subnormals and negative NaNs). fma's vector form
    // takes its double road for all lanes when one lane needs it. fma, mad
    // and fdim get at most one NaN operand (yf, zf and wf have no exponent
    // of all ones): which of two NaNs an addition or a fused multiply-add
    // returns depends on the operand order the code generator picks, in any
    // build.
    "kernel void half_bits(global const int* a, global const int* b, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  uint u = (uint)a[i], v = (uint)b[i];\n"
    "  half x = as_half((ushort)u), y = as_half((ushort)(u >> 16));\n"
    "  half z = as_half((ushort)v), w = as_half((ushort)(v >> 16));\n"
    "  half yf = as_half((ushort)((u >> 16) & 0xfbffu)), zf = as_half((ushort)(v & 0xfbffu));\n"
    "  half wf = as_half((ushort)((v >> 16) & 0xfbffu));\n"
    "  uint h = 2166136261u;\n"
    "#define HB(e) h = (h ^ as_ushort(e)) * 16777619u\n"
    "  HB(fabs(x)); HB(fabs(z)); HB(ceil(x)); HB(floor(z)); HB(rint(x)); HB(round(z));\n"
    "  HB(trunc(x)); HB(copysign(x, z)); HB(copysign(w, y)); HB(fmax(x, y)); HB(fmin(y, x));\n"
    "  HB(fmax(z, w)); HB(fmin(z, x)); HB(fdim(x, yf)); HB(fdim(zf, x)); HB(sqrt(x)); HB(sqrt(z));\n"
    "  HB(fma(x, yf, zf)); HB(fma(zf, x, wf)); HB(fma(yf, z, wf)); HB(mad(x, yf, zf));\n"
    "  HB(mad(zf, wf, x));\n"
    "#undef HB\n"
    "  out[i] = h;\n"
    "}\n"
    "kernel void sg_float(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 3.0f + b[i];\n"
    "  uint l = get_sub_group_local_id(), n = get_sub_group_size();\n"
    "  float r = sub_group_reduce_add(x) + sub_group_scan_inclusive_add(x) * 0.5f;\n"
    "  r -= sub_group_scan_exclusive_add(x) * sub_group_reduce_max(x);\n"
    "  r += sub_group_broadcast(x, n - 1) + sub_group_shuffle(x, (l + 1) % n);\n"
    "  out[i] = r + sub_group_broadcast_first(x) - sub_group_scan_exclusive_min(x);\n"
    "}\n"
    // Values of vector type per lane: ballots and lane masks (uint4), the
    // collectives of int4, float4 and int3, element reads and writes at
    // constant and lane-varying indexes, swizzles, and a vector carried
    // around a loop.
    "kernel void sg_vec_int(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int x = a[i] >> 4;\n"
    "  uint l = get_sub_group_local_id(), n = get_sub_group_size();\n"
    "  uint4 ball = sub_group_ballot((x & 1) != 0);\n"
    "  int r = (int)(ball.x * 3u + ball.y) + (int)sub_group_ballot_bit_count(ball) * 5;\n"
    "  r += (int)sub_group_inverse_ballot(ball) + 7 * (int)sub_group_ballot_inclusive_scan(ball);\n"
    "  r ^= (int)sub_group_ballot_exclusive_scan(ball) + 11 * (int)sub_group_ballot_find_lsb(ball);\n"
    "  r += (int)sub_group_ballot_find_msb(ball) * 13;\n"
    "  uint4 m = get_sub_group_eq_mask() + get_sub_group_ge_mask() * 3u + get_sub_group_gt_mask() * 5u;\n"
    "  m ^= get_sub_group_le_mask() * 7u + get_sub_group_lt_mask() * 9u;\n"
    "  r += (int)(m.x ^ (m.y << 3) ^ (m.z << 5) ^ m.w);\n"
    "  int4 v = (int4)(x, x + 1, b[i] & 255, x ^ (int)l);\n"
    "  int4 w = sub_group_broadcast(v, (n - 1) / 2) + zemyx_sub_group_shuffle(v.wzyx, (l + 1) % n);\n"
    "  int4 xv = zemyx_sub_group_shuffle_xor(v, 1u);\n"
    "  if ((l ^ 1) < n) w += xv;\n"
    "  int3 t = sub_group_broadcast(v.xyz * 2, n - 1);\n"
    "  w.s1 = t.y; w[(l + (uint)x) & 3] += t.z;\n"
    "  r += w[(uint)x & 3] * 17 + w.x - w.w + t.x;\n"
    "  int4 acc = v;\n"
    "  for (uint k = 0; k < (n & 3) + 1; ++k) acc = acc.yzwx * 3 + (int4)((int)k, 1, 2, 3);\n"
    "  r += acc.x ^ (acc.y << 1) ^ (acc.z << 2) ^ (acc.w << 3);\n"
    "  int4 c = v > w ? w : v;\n"
    "  r += c.x + c.y * 2 + c.z * 4 + c.w * 8;\n"
    // Element reads and writes at lane-varying indexes behind a lane
    // condition, some past the end on the lanes it leaves off.
    "  uint at = (uint)(b[i] >> 8) & 7u;\n"
    "  if (at < 4u) { c[at] = r; r += w[at] * 19 + c[(at + l) & 3]; }\n"
    "  out[i] = r;\n"
    "}\n"
    "kernel void sg_vec_float(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 3.0f + b[i];\n"
    "  uint l = get_sub_group_local_id(), n = get_sub_group_size();\n"
    "  float4 v = (float4)(x, x * 2.0f, b[i], -x);\n"
    "  float4 w = sub_group_broadcast(v, n - 1) * 0.5f + zemyx_sub_group_shuffle(v.yxwz, (l + 3) % n);\n"
    "  float4 xv = zemyx_sub_group_shuffle_xor(v, 1u);\n"
    "  if ((l ^ 1) < n) w -= xv;\n"
    "  float2 h = sub_group_broadcast(v.lo + v.hi, 0);\n"
    "  w.s3 = h.y;\n"
    "  out[i] = w.x + w.y * 2.0f - w.z * w.w + h.x + w[l & 3];\n"
    "}\n"
    // Work-items reading and writing values of vector type: float4s at
    // unit stride, int2s under lane conditions (a masked read and a masked
    // write), uchar4s, a float4 every work-item reads, and float3s 16 bytes
    // apart.
    "kernel void vec4_scale(global const float4* a, global const float4* b, global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = a[i] * 2.0f + b[i].wzyx;\n"
    "}\n"
    // Built-ins of vector-typed values: each lane's vectors go to the
    // library's overload on several lanes' elements at once (float2 and
    // float4 at 8 lanes call the float16 one, float8 at 16 lanes one
    // float16 call per pair of lanes). The forms are correctly rounded or
    // exact, so every width gives the same bits.
    "kernel void vec_math_float(global const float4* a, global const float4* b,\n"
    "                           global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 x = a[i], y = b[i];\n"
    "  float4 d = fabs(y) + 1.0f;\n"
    "  float2 p = x.xy, q = y.zw, e = d.xz;\n"
    "  float2 r2 = native_recip(e) + native_divide(p, e) + sqrt(fabs(q)) + fma(p, q, p) +\n"
    "              mad(q, p, e) + select(p, q, as_int2(p) < as_int2(q));\n"
    "  float4 r4 = native_divide(x, d) + native_recip(d.wzyx) + sqrt(fabs(x)) + fma(x, y, d) +\n"
    "              select(x, y, as_int4(x) > as_int4(y.yxwz));\n"
    "  float8 w = (float8)(x, y), v = (float8)(d, d.yxwz);\n"
    "  float8 r8 = native_divide(w, v) + fma(w, w.s76543210, v) + sqrt(fabs(w));\n"
    "  out[i] = r4 + (float4)(r2, r8.s01 + r8.s67) * (float4)(1.0f, 0.5f, r8.s23 + r8.s45);\n"
    "}\n"
    // float16 values: native_divide and native_recip are divisions of
    // float16 values, which the vector code takes several lanes' at once.
    "kernel void vec_math_wide(global const float4* a, global const float4* b,\n"
    "                          global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 x = a[i], y = b[i];\n"
    "  float16 w = (float16)(x, y, x.wzyx, y.yxwz);\n"
    "  float4 e = fabs(x) + 1.0f, f = fabs(y) + 1.0f;\n"
    "  float16 d = (float16)(f, e.wzyx, e, f.yxwz);\n"
    "  float16 r = native_divide(w, d) + native_recip(d + w.s0);\n"
    "  out[i] = r.lo.lo + r.lo.hi * 2.0f + r.hi.lo * 3.0f + r.hi.hi * 4.0f;\n"
    "}\n"
    // A work-item id converted to float seeds a chain of float arithmetic:
    // the conversion must not keep the kernel scalar.
    "kernel void vec_math_id_float(global const float4* a, global const float4* b,\n"
    "                              global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float y = (float)get_local_id(0);\n"
    "  float x = a[i].x;\n"
    "  for (int k = 0; k < 8; ++k) { x = x * y + b[i].x; y = y * x - a[i].y; }\n"
    "  out[i] = (float4)(x, y, (float)i, (float)get_local_id(0) * b[i].y);\n"
    "}\n"
    // The conversion alone, which on the 512-bit tier is a call of the
    // library's conversion of a 64-bit id.
    "kernel void vec_math_id_alone(global const float4* a, global const float4* b,\n"
    "                              global float* out) {\n"
    "  out[get_global_id(0)] = (float)get_local_id(0);\n"
    "}\n"
    // Conversions, scalar and of vectors, with rounding modes and
    // saturation: each calls the library's conversion of several lanes'
    // elements (convert_int of a float16 for four lanes' float4s). Out of
    // range only where the conversion saturates.
    "kernel void vec_math_convert(global const float4* a, global const int4* b,\n"
    "                             global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 x = a[i] * 100.0f;\n"
    "  int4 n = b[i];\n"
    "  int4 t = convert_int4(x) + convert_int4_rte(x) + convert_int4_sat_rtn(x * 1e8f);\n"
    "  uchar4 c = convert_uchar4_sat_rte(x) ^ convert_uchar4(n);\n"
    "  short2 s = convert_short2_sat(n.xy) + convert_short2_rtp(x.zw);\n"
    "  float4 f = convert_float4(n) + convert_float4_rtz(as_uint4(n)) + convert_float(t.x);\n"
    "  float r = convert_float_rtn(n.w) + convert_float(convert_int_sat(x.y * 3e9f));\n"
    "  float2 back = convert_float2_rtz(convert_double2(x.xy) * 1.1);\n"
    "  float4 h = convert_float4(convert_half4_rtz(x * 3.0f));\n"
    "  out[i] = f + h + convert_float4(t) * 0.5f + convert_float4(c) +\n"
    "           (float4)(convert_float2(s), back) + r;\n"
    "}\n"
    // Chains of 2048 half2, half4 and half8 mads seeded with the work-item
    // id converted to half, shaped as the benchmark's chains (a loop of 16
    // trips, which stays a loop): kept in float, their vector kernels must
    // not be priced as dear as the scalar kernel, whose one register runs
    // one dependent chain.
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#define VMH4 x = mad(y, s, x); y = mad(x, s, y); x = mad(y, s, x); y = mad(x, s, y);\n"
    "#define VMH16 VMH4 VMH4 VMH4 VMH4\n"
    "#define VEC_MATH_HALF(N, LANES, OUT) \\\n"
    "kernel void vec_math_half##N(global const float4* a, global const float4* b,\\\n"
    "                             global float4* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  half##N s = (half##N)((half)(b[i].x * 0x1p-12f));\\\n"
    "  half##N x = (half##N)((half)a[i].x) + (half##N)LANES * 0.125h;\\\n"
    "  half##N y = (half##N)((half)get_local_id(0) * 0.0625h);\\\n"
    "  for (int k = 0; k < 16; ++k) { VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 }\\\n"
    "  OUT;\\\n"
    "}\n"
    "VEC_MATH_HALF(2, (1.0h, -2.0h),\n"
    "  half2 z = x - y; out[i] = (float4)((float)x.s0, (float)x.s1, (float)z.s0, (float)z.s1))\n"
    "VEC_MATH_HALF(4, (1.0h, -2.0h, 3.0h, 0.5h),\n"
    "  half4 z = x - y; out[i] = (float4)((float)z.s0, (float)z.s1, (float)z.s2, (float)z.s3))\n"
    "VEC_MATH_HALF(8, (1.0h, -2.0h, 3.0h, 0.5h, -1.5h, 2.5h, -0.25h, 4.0h),\n"
    "  half4 z = x.lo - y.hi + (x.hi - y.lo) * 0.5h;\n"
    "  out[i] = (float4)((float)z.s0, (float)z.s1, (float)z.s2, (float)z.s3))\n"
    // The widest vectors: no overload takes two lanes' half16 or float16
    // values, and each lane's vector goes to a call of its own.
    "VEC_MATH_HALF(16, (1.0h, -2.0h, 3.0h, 0.5h, -1.5h, 2.5h, -0.25h, 4.0h,\n"
    "                   0.75h, -3.0h, 1.25h, -0.5h, 2.0h, -1.0h, 0.375h, 3.5h),\n"
    "  half4 z = x.lo.lo - y.hi.hi + (x.hi.lo - y.lo.hi) * 0.5h + x.lo.hi * y.hi.lo;\n"
    "  out[i] = (float4)((float)z.s0, (float)z.s1, (float)z.s2, (float)z.s3))\n"
    "kernel void vec_math_float16(global const float4* a, global const float4* b,\n"
    "                             global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float16 s = (float16)(b[i].x * 0x1p-12f);\n"
    "  float16 x = (float16)(a[i].x) + (float16)(1.0f, -2.0f, 3.0f, 0.5f, -1.5f, 2.5f, -0.25f,\n"
    "      4.0f, 0.75f, -3.0f, 1.25f, -0.5f, 2.0f, -1.0f, 0.375f, 3.5f) * 0.125f;\n"
    "  float16 y = (float16)((float)get_local_id(0) * 0.0625f);\n"
    "  for (int k = 0; k < 16; ++k) { VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 VMH16 }\n"
    "  float16 r = sqrt(fabs(x)) + y;\n"
    "  out[i] = r.lo.lo - r.hi.hi + (r.hi.lo - r.lo.hi) * 0.5f;\n"
    "}\n"
    // Behind lane conditions the float overloads compute every lane and
    // the lanes that are off keep their values.
    "kernel void vec_math_guarded(global const float4* a, global const float4* b,\n"
    "                             global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 x = a[i], y = b[i];\n"
    "  if (x.x > y.y)\n"
    "    x = sqrt(fabs(x)) + native_divide(y, fabs(x) + 1.0f) + fmod(y, fabs(x) + 1.0f);\n"
    "  else if (x.z > 0.0f)\n"
    "    x.xy = fma(x.xy, y.zw, x.yx);\n"
    "  out[i] = x;\n"
    "}\n"
    "kernel void vec_math_double(global const double2* a, global const double2* b,\n"
    "                            global double2* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  double2 x = a[i], y = b[i], d = fabs(y) + 1.0;\n"
    "  out[i] = fmax(x, y) + copysign(d.yx, x) + sqrt(fabs(x)) + fma(x, y, d) + rint(y * 8.0) +\n"
    "           mad(x, x, y) + select(x, y, as_long2(x) < as_long2(y));\n"
    "}\n"
    "kernel void vec_math_int(global const int4* a, global const int4* b, global int4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int4 x = a[i], y = b[i];\n"
    "  int2 p = x.xy, q = y.wz;\n"
    "  int4 r = max(x, y) + clamp(x, min(y, y.wzyx), max(y, y.wzyx)) + add_sat(x, y) +\n"
    "           mad_sat(x, y, x) + rotate(x, y) + as_int4(abs_diff(x, y.yxwz)) + select(x, y, x < y.zwxy);\n"
    "  int2 s = mul_hi(p, q) + sub_sat(p, q) + (int2)popcount(p) + hadd(p, q);\n"
    "  out[i] = r ^ (int4)(s, s.yx);\n"
    "}\n"
    "kernel void int2_guarded(global const int2* a, global const int2* b, global int2* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int2 v = b[i];\n"
    "  if (v.x & 1) v = a[i] ^ v.yx;\n"
    "  if (v.y & 2) out[i] = v + (int2)(3, -5);\n"
    "}\n"
    "kernel void uchar4_swap(global const uchar4* a, global const uchar4* b, global uchar4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = a[i].zyxw + b[i];\n"
    "}\n"
    "kernel void vec4_uniform(global const float4* a, global const float4* b, global float4* out,\n"
    "                         int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = b[i] * a[n] + (float4)((float)n);\n"
    "}\n"
    // Records of two float4s read together, and written together under a
    // lane condition.
    "kernel void vec4_pairs(global const float4* a, global const float4* b, global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float4 p = a[2 * i], v = a[2 * i + 1];\n"
    "  if (b[i].x > 0.5f) {\n"
    "    out[2 * i] = p + v * 0.5f;\n"
    "    out[2 * i + 1] = v - p;\n"
    "  }\n"
    "}\n"
    // int2 pairs read backwards, and records of three int2s of which the
    // first and the last are written (the middle one is a gap).
    "kernel void int2_records(global const int2* a, global const int2* b, global int2* out) {\n"
    "  size_t i = get_global_id(0), j = get_global_size(0) - 1 - i;\n"
    "  int2 x = a[2 * j], y = a[2 * j + 1];\n"
    "  out[3 * i] = x + b[i];\n"
    "  out[3 * i + 2] = (y ^ b[i]).yx;\n"
    "}\n"
    "kernel void float3_mix(global const float3* a, global const float4* b, global float4* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float3 v = a[i];\n"
    "  out[i] = (float4)(v.x * b[i].y, v.y - b[i].x, v.z, b[i].w);\n"
    "}\n";

/// The kernels the vectoriser must widen at the tier's width.
const char* const kWidened[] = {"vector_add", "saxpy", "guarded", "reversed", "divide"};

struct Shape
{
    size_t global;
    size_t local;
};

std::string LogLines(Device& device, cl_program program)
{
    std::string log(1 << 16, '\0');
    clGetProgramBuildInfo(program, device.device, CL_PROGRAM_BUILD_LOG, log.size() - 1,
                          log.data(), nullptr);
    log.resize(std::strlen(log.c_str()));
    return log;
}

/// Checks that the build log says each of `kernels` was vectorised at
/// `width`.
void CheckVectorised(const std::string& log, const std::vector<std::string>& kernels, int width)
{
    for (const std::string& name : kernels)
    {
        const std::string line = "Kernel \"" + name + "\" was successfully vectorized (" +
                                 std::to_string(width) + ")";
        Check(log.find(line) != std::string::npos, "missing in the build log: " + line);
    }
}

/// One guard kernel of a truncated id at one offset and shape, with its
/// scalar arguments (as raw bytes, in order after the two buffers).
struct GuardRun
{
    const char* kernel;
    std::vector<std::vector<unsigned char>> scalars;
};

template <typename T>
std::vector<unsigned char> ArgBytes(T value)
{
    std::vector<unsigned char> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

/// Checks a guard row's output against the host's reading of the kernel,
/// naming the first index that differs; returns the row's checksum line.
std::string CheckedAgainstHost(const std::string& what, const std::vector<cl_int>& out,
                               const std::vector<cl_int>& expected)
{
    size_t wrong = 0;
    while (wrong < out.size() && out[wrong] == expected[wrong])
        ++wrong;
    Check(wrong == out.size(),
          what + ": index " + std::to_string(wrong) + " holds " +
              (wrong < out.size()
                   ? std::to_string(out[wrong]) + ", not " + std::to_string(expected[wrong])
                   : std::string()));
    char line[200];
    std::snprintf(line, sizeof(line), "%s %016llx\n", what.c_str(),
                  static_cast<unsigned long long>(Fnv(out.data(), out.size() * 4)));
    return line;
}

/// The guard kernels of a truncated id at offsets where it wraps inside the
/// range (and at 0), each checked against the host's reading of its code:
/// the vectoriser on and off would agree on a wrong range. Returns their
/// checksum lines.
std::string RunTruncatedGuards(Device& device, cl_program program, cl_mem bia,
                               const std::vector<cl_int>& ia, size_t items)
{
    const size_t offsets[] = {0, (size_t(1) << 31) - 3, (size_t(1) << 31) - 8,
                              (size_t(1) << 32) - 5};
    const Shape shapes[] = {{7, 7},     {8, 8},     {16, 16},    {16, 8},    {1000, 100},
                            {1000, 16}, {1000, 7},  {1000, 64},  {15, 4},    {9, 2},
                            {1000, 250}, {1000, 1000}};
    std::string lines;
    for (size_t offset : offsets)
        for (const Shape& shape : shapes)
        {
            const size_t global = shape.global, local = shape.local;
            if (global > items)
                continue;
            const uint64_t first = offset, last = offset + global - 1, middle = offset + global / 2;
            const int64_t n = static_cast<int64_t>(global);
            // The low 32 bits of the first id taken to 0, or those of the last
            // id taken to the last index: the ids before the wrap, or after.
            const int64_t shiftFirst = -int64_t(int32_t(uint32_t(first)));
            const int64_t shiftLast = n - 1 - int64_t(int32_t(uint32_t(last)));
            std::vector<GuardRun> runs = {
                {"guard_int_wrap", {ArgBytes<cl_long>(n)}},
                {"guard_int_shift", {ArgBytes<cl_long>(n), ArgBytes<cl_long>(shiftFirst)}},
                {"guard_int_shift", {ArgBytes<cl_long>(n), ArgBytes<cl_long>(shiftLast)}},
                {"guard_int", {ArgBytes<cl_int>(int32_t(uint32_t(middle)))}},
                {"guard_int", {ArgBytes<cl_int>(INT32_MAX)}},
                {"guard_int", {ArgBytes<cl_int>(3)}},
                {"guard_uint", {ArgBytes<cl_uint>(uint32_t(middle))}},
                {"guard_uint", {ArgBytes<cl_uint>(3)}},
                {"guard_uint", {ArgBytes<cl_uint>(UINT32_MAX)}},
                {"guard_short", {ArgBytes<cl_short>(int16_t(uint16_t(middle)))}},
                {"guard_short", {ArgBytes<cl_short>(100)}},
                {"guard_uchar", {ArgBytes<cl_uchar>(uint8_t(middle))}},
                {"guard_uchar", {ArgBytes<cl_uchar>(100)}},
                {"guard_local_char", {ArgBytes<cl_char>(100)}},
                {"guard_local_char", {ArgBytes<cl_char>(int8_t(local / 2))}},
            };
            for (const GuardRun& run : runs)
            {
                const std::string kernel = run.kernel;
                std::vector<cl_int> expected(global, 0x7f7f7f7f), out(global, 0x7f7f7f7f);
                auto scalar = [&run, &kernel](size_t index) {
                    int64_t value = 0;
                    const auto& bytes = run.scalars[index];
                    if (bytes.size() == 1)
                        value = kernel == "guard_uchar" ? int64_t(bytes[0])
                                                        : int64_t(int8_t(bytes[0]));
                    else if (bytes.size() == 2)
                        value = int16_t(bytes[0] | bytes[1] << 8);
                    else if (bytes.size() == 4)
                    {
                        int32_t v;
                        std::memcpy(&v, bytes.data(), 4);
                        value = kernel == "guard_uint" ? int64_t(uint32_t(v)) : int64_t(v);
                    }
                    else
                        std::memcpy(&value, bytes.data(), 8);
                    return value;
                };
                for (uint64_t id = first; id <= last; ++id)
                {
                    const size_t j = id - first;
                    const int64_t i32 = int32_t(uint32_t(id));
                    if (kernel == "guard_int_wrap" || kernel == "guard_int_shift")
                    {
                        const int64_t k = i32 + (kernel == "guard_int_wrap"
                                                     ? int64_t(0x80000000LL)
                                                     : scalar(1));
                        if (k >= 0 && k < scalar(0))
                            expected[k] = ia[k] * 3 + int32_t(uint32_t(uint64_t(k)));
                        continue;
                    }
                    int64_t v = 0;
                    if (kernel == "guard_int")
                        v = i32;
                    else if (kernel == "guard_uint")
                        v = uint32_t(id);
                    else if (kernel == "guard_short")
                        v = int16_t(uint16_t(id));
                    else if (kernel == "guard_uchar")
                        v = uint8_t(id);
                    else
                        v = int8_t(uint8_t(j % local));
                    if (v < scalar(0))
                        expected[j] = int32_t(uint32_t(uint64_t(int64_t(ia[j]) * 3 + v)));
                }
                cl_mem bout = device.Buffer(global * 4, out.data());
                cl_int error = CL_SUCCESS;
                cl_kernel k = clCreateKernel(program, run.kernel, &error);
                Check(error == CL_SUCCESS, "clCreateKernel " + kernel);
                if (!k)
                {
                    clReleaseMemObject(bout);
                    continue;
                }
                clSetKernelArg(k, 0, sizeof(cl_mem), &bia);
                clSetKernelArg(k, 1, sizeof(cl_mem), &bout);
                for (size_t index = 0; index < run.scalars.size(); ++index)
                    clSetKernelArg(k, cl_uint(index + 2), run.scalars[index].size(),
                                   run.scalars[index].data());
                const std::string what = kernel + " (" + std::to_string(scalar(0)) +
                                         (run.scalars.size() > 1
                                              ? ", " + std::to_string(scalar(1))
                                              : std::string()) +
                                         ") at offset " + std::to_string(offset) + ", " +
                                         std::to_string(global) + "/" + std::to_string(local);
                Check(clEnqueueNDRangeKernel(device.queue, k, 1, &offset, &global, &local, 0,
                                             nullptr, nullptr) == CL_SUCCESS &&
                          clFinish(device.queue) == CL_SUCCESS,
                      "run " + what);
                clReleaseKernel(k);
                device.Read(bout, global * 4, out.data());
                clReleaseMemObject(bout);
                lines += CheckedAgainstHost(what, out, expected);
            }
        }
    return lines;
}

/// The 2-D guard at offsets where either truncated id wraps inside the
/// range, checked against the host's reading of its source; returns its
/// checksum lines.
std::string RunTruncatedGuards2D(Device& device, cl_program program, cl_mem bia,
                                 const std::vector<cl_int>& ia)
{
    const size_t offsets[][2] = {{0, 0},
                                 {(size_t(1) << 31) - 3, 0},
                                 {0, (size_t(1) << 31) - 2},
                                 {(size_t(1) << 31) - 19, (size_t(1) << 32) - 3},
                                 {(size_t(1) << 32) - 5, (size_t(1) << 31) - 1}};
    const size_t shapes[][4] = {{37, 9, 8, 3}, {37, 9, 37, 1}, {40, 6, 5, 6}, {64, 4, 16, 2}};
    std::string lines;
    for (const auto& offset : offsets)
        for (const auto& shape : shapes)
        {
            const size_t global[2] = {shape[0], shape[1]}, local[2] = {shape[2], shape[3]};
            const int32_t midX = int32_t(uint32_t(offset[0] + global[0] / 2));
            const int32_t midY = int32_t(uint32_t(offset[1] + global[1] / 2));
            const cl_int bounds[][2] = {{INT32_MAX, INT32_MAX}, {midX, INT32_MAX},
                                        {INT32_MAX, midY}, {midX, midY}, {3, 2}};
            for (const auto& bound : bounds)
            {
                const size_t count = global[0] * global[1];
                std::vector<cl_int> expected(count, 0x7f7f7f7f), out(count, 0x7f7f7f7f);
                for (size_t gy = 0; gy < global[1]; ++gy)
                    for (size_t gx = 0; gx < global[0]; ++gx)
                    {
                        const int32_t x = int32_t(uint32_t(offset[0] + gx));
                        const int32_t y = int32_t(uint32_t(offset[1] + gy));
                        const size_t j = gy * global[0] + gx;
                        if (x < bound[0] && y < bound[1])
                            expected[j] = int32_t(uint32_t(ia[j]) * 3u + uint32_t(x) - uint32_t(y));
                    }
                cl_mem bout = device.Buffer(count * 4, out.data());
                cl_int error = CL_SUCCESS;
                cl_kernel k = clCreateKernel(program, "guard_int_2d", &error);
                Check(error == CL_SUCCESS, "clCreateKernel guard_int_2d");
                if (!k)
                {
                    clReleaseMemObject(bout);
                    continue;
                }
                clSetKernelArg(k, 0, sizeof(cl_mem), &bia);
                clSetKernelArg(k, 1, sizeof(cl_mem), &bout);
                clSetKernelArg(k, 2, sizeof(cl_int), &bound[0]);
                clSetKernelArg(k, 3, sizeof(cl_int), &bound[1]);
                const std::string what =
                    "guard_int_2d (" + std::to_string(bound[0]) + ", " + std::to_string(bound[1]) +
                    ") at offset " + std::to_string(offset[0]) + "x" + std::to_string(offset[1]) +
                    ", " + std::to_string(global[0]) + "x" + std::to_string(global[1]) + "/" +
                    std::to_string(local[0]) + "x" + std::to_string(local[1]);
                Check(clEnqueueNDRangeKernel(device.queue, k, 2, offset, global, local, 0, nullptr,
                                             nullptr) == CL_SUCCESS &&
                          clFinish(device.queue) == CL_SUCCESS,
                      "run " + what);
                clReleaseKernel(k);
                device.Read(bout, count * 4, out.data());
                clReleaseMemObject(bout);
                lines += CheckedAgainstHost(what, out, expected);
            }
        }
    return lines;
}

/// Ids converted to float under relaxed math, at ids past 2^24 where a
/// float no longer holds every integer: each work-item's value is the
/// conversion of its own id (or of its id times a stride), never a float
/// stepped along from its neighbours'.
const char* const kFloatCarrySource =
    "kernel void carry_half(global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i - get_global_offset(0)] = (float)i * 0.5f;\n"
    "}\n"
    "kernel void carry_signed(global float* out, long stride) {\n"
    "  long i = (long)get_global_id(0) * stride;\n"
    "  out[get_global_id(0) - get_global_offset(0)] = (float)i * 0.25f;\n"
    "}\n";

/// Runs the float-carry kernels at offsets up to and past 2^24, 2^27 and
/// 2^28 and checks each value against the host's conversion; returns their
/// checksum lines.
std::string RunFloatCarry(Device& device)
{
    cl_program program = device.Build(kFloatCarrySource, "-cl-std=CL3.0 -cl-fast-relaxed-math");
    if (!program)
        return {};
    const size_t offsets[] = {0, (size_t(1) << 24) - 37, (size_t(1) << 27) + 3,
                              (size_t(1) << 28) - 999, (size_t(1) << 33) + 1};
    const Shape shapes[] = {{1000, 100}, {1000, 1000}, {4096, 256}, {999, 37}};
    struct Run
    {
        const char* kernel;
        cl_long stride;
    };
    const Run runs[] = {{"carry_half", 0}, {"carry_signed", 1}, {"carry_signed", 3},
                        {"carry_signed", -7}, {"carry_signed", 1 << 20}};
    std::string lines;
    for (const Run& run : runs)
        for (size_t offset : offsets)
            for (const Shape& shape : shapes)
            {
                const std::string kernel = run.kernel;
                std::vector<float> out(shape.global, -1.0f), expected(shape.global);
                for (size_t j = 0; j < shape.global; ++j)
                {
                    const uint64_t id = offset + j;
                    expected[j] = run.stride == 0
                                      ? static_cast<float>(id) * 0.5f
                                      : static_cast<float>(static_cast<int64_t>(id) * run.stride) *
                                            0.25f;
                }
                cl_mem bout = device.Buffer(shape.global * 4, out.data());
                cl_int error = CL_SUCCESS;
                cl_kernel k = clCreateKernel(program, run.kernel, &error);
                Check(error == CL_SUCCESS, "clCreateKernel " + kernel);
                if (k)
                {
                    clSetKernelArg(k, 0, sizeof(cl_mem), &bout);
                    if (run.stride)
                        clSetKernelArg(k, 1, sizeof(run.stride), &run.stride);
                }
                const std::string what = kernel + " (" + std::to_string(run.stride) +
                                         ") at offset " + std::to_string(offset) + ", " +
                                         std::to_string(shape.global) + "/" +
                                         std::to_string(shape.local);
                Check(k &&
                          clEnqueueNDRangeKernel(device.queue, k, 1, &offset, &shape.global,
                                                 &shape.local, 0, nullptr, nullptr) ==
                              CL_SUCCESS &&
                          clFinish(device.queue) == CL_SUCCESS,
                      "run " + what);
                if (k)
                    clReleaseKernel(k);
                device.Read(bout, shape.global * 4, out.data());
                clReleaseMemObject(bout);
                size_t wrong = 0, first = 0;
                for (size_t j = 0; j < shape.global; ++j)
                    if (std::memcmp(&out[j], &expected[j], 4) != 0 && wrong++ == 0)
                        first = j;
                Check(wrong == 0, what + ": " + std::to_string(wrong) + " values differ from the "
                                  "conversion of the id, the first at " + std::to_string(first) +
                                  " (" + std::to_string(out[first]) + ", not " +
                                  std::to_string(expected[first]) + ")");
                char line[160];
                std::snprintf(line, sizeof(line), "%s %lld +%zu %zu/%zu %016llx\n", run.kernel,
                              static_cast<long long>(run.stride), offset, shape.global,
                              shape.local,
                              static_cast<unsigned long long>(Fnv(out.data(), shape.global * 4)));
                lines += line;
            }
    clReleaseProgram(program);
    return lines;
}

/// Builds the kernels in a context of its own and runs each over the shapes
/// of at most `maxItems` items (none: the build alone): one checksum line
/// per kernel and shape, or an empty text when the device or the build
/// failed. The build log goes to
/// `log` when it is given. Callable from several threads at once.
std::string RunKernels(size_t maxItems, std::string* log)
{
    Device device;
    if (!device.OpenOrFail())
        return {};
    cl_program program =
        device.Build(std::string(kSource) + BenchSupport::kPrivateAccumulatorSource);
    if (!program)
        return {};
    if (log)
        *log = LogLines(device, program);
    if (maxItems == 0)
    {
        clReleaseProgram(program);
        return "built\n";
    }

    constexpr size_t kMax = size_t(1) << 20;
    std::mt19937 random(20261228u);
    constexpr size_t kPad = BenchSupport::kPrivateAccumulatorInputs - 1;
    std::vector<float> fa(kMax), fb(kMax), fpad(kMax + kPad);
    std::vector<cl_int> ia(kMax), ib(kMax);
    for (size_t i = 0; i < kMax; ++i)
    {
        fa[i] = static_cast<float>(random() % 4096) / 1024.0f - 2.0f;
        fb[i] = static_cast<float>(random() % 4096) / 1024.0f - 2.0f;
        ia[i] = static_cast<cl_int>(random());
        // Divisors are 0 or -1 (with INT_MIN) only where the division is
        // not taken.
        ib[i] = i % 3 == 0 ? (i % 2 ? 0 : -1) : static_cast<cl_int>(random() % 2001) - 1000;
        if (i % 3 == 0 && ib[i] == -1)
            ia[i] = INT32_MIN;
        if (i % 3 != 0 && ib[i] == 0)
            ib[i] = 7;
    }
    for (float& f : fpad)
        f = static_cast<float>(random() % 4096) / 1024.0f - 2.0f;
    // Sixteen bytes per item for the kernels of vector-typed values: words
    // whose exponent's top bit is clear, finite as floats and any bits as
    // integers.
    std::vector<cl_uint> va(kMax * 4), vb(kMax * 4);
    for (size_t i = 0; i < va.size(); ++i)
    {
        va[i] = static_cast<cl_uint>(random()) & 0xbfffffffu;
        vb[i] = static_cast<cl_uint>(random()) & 0xbfffffffu;
    }
    const size_t items = std::min(kMax, maxItems);
    cl_mem bfa = device.Buffer(items * 4, fa.data()), bfb = device.Buffer(items * 4, fb.data()),
           bia = device.Buffer(items * 4, ia.data()), bib = device.Buffer(items * 4, ib.data()),
           bpad = device.Buffer((items + kPad) * 4, fpad.data()),
           bva = device.Buffer(items * 16, va.data()), bvb = device.Buffer(items * 16, vb.data());
    // Groups of one item, odd groups, a last group cut short and sizes that
    // no width divides.
    const Shape shapes[] = {{1, 1},   {7, 7},       {7, 1},      {15, 15},    {15, 4},
                            {16, 16}, {16, 8},      {1000, 100}, {1000, 64},  {kMax, 256},
                            {kMax, 100}, {1000, 1}, {16, 3},     {kMax - 1, 7}, {262147, 1},
                            {9, 9},   {64, 64},     {64, 12},
                            // One short of 4 lanes, 4 and 8 lanes exactly.
                            {3, 3},   {3, 1},       {4, 4},      {4, 3},      {8, 8},
                            {8, 3}};
    std::string lines;
    std::vector<cl_int> out(items);
    for (const char* name :
         {"vector_add", "saxpy", "guarded", "reversed", "reverse_copy", "int_gid_float",
          "int_gid_int", "int_gid_rev_float", "int_gid_rev_int", "int_gid_guarded", "divide",
          "divide_uniform",
          "item_loop",
          "nest3", "private_array", "private_rows", "private_rows_guarded", "private_acc", "math",
          "native_exact", "sqrt_select", "scalar_select", "mandelbrot", "sgemm", "mad_chain", "complex_mul", "rgb_grey", "particle",
          "pairs_guarded", "pairs_reversed", "sg_int", "sg_float", "sg_vec_int", "sg_vec_float",
          "flag_store", "half_math", "half_wide", "half_bits", "vec4_scale", "int2_guarded",
          "uchar4_swap", "vec4_uniform", "float3_mix", "vec4_pairs", "int2_records",
          "vec_math_float", "vec_math_wide", "vec_math_id_float", "vec_math_id_alone",
          "vec_math_guarded", "vec_math_double",
          "vec_math_int", "vec_math_convert", "vec_math_half2", "vec_math_half4",
          "vec_math_half8", "vec_math_half16", "vec_math_float16"})
    {
        const std::string kernel = name;
        const bool floats = kernel == "vector_add" || kernel == "saxpy" || kernel == "guarded" ||
                            kernel == "int_gid_float" || kernel == "int_gid_rev_float" ||
                            kernel == "int_gid_guarded" ||
                            kernel == "math" || kernel == "native_exact" || kernel == "sqrt_select" ||
                            kernel == "mandelbrot" || kernel == "sgemm" ||
                            kernel == "mad_chain" || kernel == "private_rows" ||
                            kernel == "private_rows_guarded" || kernel == "complex_mul" ||
                            kernel == "rgb_grey" || kernel == "particle" ||
                            kernel == "pairs_guarded" || kernel == "sg_float" ||
                            kernel == "sg_vec_float" || kernel == "half_math" ||
                            kernel == "half_wide";
        // Records of up to three elements per item: a third of the items.
        const bool records = kernel == "complex_mul" || kernel == "rgb_grey" ||
                             kernel == "particle" || kernel == "pairs_guarded" ||
                             kernel == "pairs_reversed" || kernel == "vec4_pairs" ||
                             kernel == "int2_records";
        const bool vectors = kernel == "vec4_scale" || kernel == "int2_guarded" ||
                             kernel.compare(0, 9, "vec_math_") == 0 ||
                             kernel == "uchar4_swap" || kernel == "vec4_uniform" ||
                             kernel == "float3_mix" || kernel == "vec4_pairs" ||
                             kernel == "int2_records";
        for (const Shape& shape : shapes)
        {
            size_t global = shape.global;
            if (global > items)
                continue;
            std::vector<cl_int> ints;
            if (kernel == "sgemm")
            {
                // One C element per work-item of an n x n product.
                if (global != kMax && global != 1000 && global != 16)
                    continue;
                const cl_int n = global == kMax ? 256 : global == 1000 ? 31 : 4;
                global = size_t(n) * n;
                ints.push_back(n);
            }
            if (records)
                global = std::max<size_t>(1, global / 3);
            // 2048 mads of up to 16 lanes per item: the sizes up to 1000 (the
            // tiers without FMA compute each in software).
            if ((kernel.compare(0, 13, "vec_math_half") == 0 || kernel == "vec_math_float16") &&
                global > 1000)
                continue;
            if (kernel == "saxpy" || kernel == "mad_chain")
                ints.push_back(3);
            if (kernel == "guarded")
                ints.push_back(static_cast<cl_int>(global * 2 / 3));
            // Off on the first five lanes of the first vector at every width.
            if (kernel == "int_gid_guarded")
                ints.push_back(5);
            if (kernel == "reversed" || kernel == "reverse_copy" || kernel == "pairs_reversed" ||
                kernel == "int_gid_rev_float" || kernel == "int_gid_rev_int")
                ints.push_back(static_cast<cl_int>(global));
            // No lane divides by 0; -1 meets no INT_MIN on a lane that divides.
            if (kernel == "divide_uniform")
            {
                const size_t pick = (global + shape.local) % 3;
                ints.push_back(pick == 0 ? 0 : pick == 1 ? -1 : 7);
            }
            if (kernel == "private_rows" || kernel == "private_rows_guarded")
                ints.push_back(13);
            // The float4 every work-item reads: one past the middle.
            if (kernel == "vec4_uniform")
                ints.push_back(static_cast<cl_int>(global / 2));
            const size_t local = shape.local <= global ? shape.local : global;
            const size_t outBytes = vectors ? items * 16 : items * 4;
            out.assign(outBytes / 4, 0x7f7f7f7f);
            cl_mem bout = device.Buffer(outBytes, out.data());
            if (vectors)
                device.Run(program, kernel, {bva, bvb, bout}, ints, global, local);
            else if (kernel == "mad_chain")
                device.Run(program, kernel, {bfa, bout}, ints, global, local);
            else if (kernel == "private_acc")
                device.Run(program, kernel, {bpad, bib, bout}, ints, global, local);
            else if (floats)
                device.Run(program, kernel, {bfa, bfb, bout}, ints, global, local);
            else
                device.Run(program, kernel, {bia, bib, bout}, ints, global, local);
            device.Read(bout, outBytes, out.data());
            clReleaseMemObject(bout);
            char line[128];
            std::snprintf(line, sizeof(line), "%s %zu/%zu %016llx\n", name, global, local,
                          static_cast<unsigned long long>(Fnv(out.data(), outBytes)));
            lines += line;
        }
    }
    // (int)get_global_id(0) passing INT_MAX inside a vector, and the
    // unsigned id passing 2^32 (the index kernel only: the masked one would
    // write below its buffer there).
    const size_t wrapOffsets[] = {(size_t(1) << 31) - 3, (size_t(1) << 31) - 8,
                                  (size_t(1) << 31) - 999, (size_t(1) << 32) - 5};
    const Shape wrapShapes[] = {{7, 7},     {8, 8},      {16, 16},  {16, 8},  {1000, 100},
                                {1000, 16}, {1000, 7},   {1000, 64}, {15, 4},  {9, 2}};
    for (const char* name : {"int_gid_wrap", "int_gid_wrap_masked", "int_gid_wrap_store_float",
                             "int_gid_wrap_store_char", "int_gid_wrap_ustore_float",
                             "int_gid_wrap_ustore_char", "int_gid_wrap_sg_store_float",
                             "int_gid_wrap_sg_ustore_char", "int_gid_wrap_sg_sum_store_int",
                             "int_gid_wrap_sg_helper_store_int",
                             "int_gid_wrap_sg_helper_ustore_int", "int_gid_wrap_minus_store_int",
                             "int_gid_wrap_lid_sum_store_int", "int_gid_wrap_min_store_int",
                             "int_gid_wrap_barrier_store_int", "int_gid_wrap_helper_store_int"})
        for (size_t offset : wrapOffsets)
            for (const Shape& shape : wrapShapes)
            {
                const std::string kernel = name;
                const bool masked = kernel == "int_gid_wrap_masked";
                // The stores write only below n = the global size, into out.
                const bool stores = kernel.find("store") != std::string::npos;
                const bool floats = masked || kernel.find("float") != std::string::npos;
                if (shape.global > items || (masked && offset > (size_t(1) << 31)))
                    continue;
                out.assign(shape.global, 0x7f7f7f7f);
                cl_mem bout = device.Buffer(shape.global * 4, out.data());
                std::vector<cl_mem> buffers = {floats ? bfa : bia, floats ? bfb : bib, bout};
                if (stores)
                    buffers = {bout, floats ? bfa : bia};
                cl_int error = CL_SUCCESS;
                cl_kernel k = clCreateKernel(program, name, &error);
                Check(error == CL_SUCCESS, std::string("clCreateKernel ") + name);
                for (cl_uint index = 0; k && index < buffers.size(); ++index)
                    clSetKernelArg(k, index, sizeof(cl_mem), &buffers[index]);
                const cl_int base = static_cast<cl_int>(static_cast<uint32_t>(offset));
                // The ids before the wrap of the kernel's id: all of them
                // where it does not wrap inside the range.
                const uint64_t wrap = kernel.find("ustore") != std::string::npos
                                          ? uint64_t(1) << 32
                                          : uint64_t(1) << 31;
                const cl_uint skip = static_cast<cl_uint>(
                    offset < wrap ? std::min<uint64_t>(shape.global, wrap - offset)
                                  : shape.global);
                if (k && stores)
                {
                    clSetKernelArg(k, 2, sizeof(base), &base);
                    clSetKernelArg(k, 3, sizeof(skip), &skip);
                }
                else if (k && !masked)
                    clSetKernelArg(k, 3, sizeof(base), &base);
                Check(k && clEnqueueNDRangeKernel(device.queue, k, 1, &offset, &shape.global,
                                                  &shape.local, 0, nullptr, nullptr) ==
                                   CL_SUCCESS &&
                          clFinish(device.queue) == CL_SUCCESS,
                      std::string("run ") + name + " at offset " + std::to_string(offset));
                if (k)
                    clReleaseKernel(k);
                device.Read(bout, shape.global * 4, out.data());
                clReleaseMemObject(bout);
                char line[160];
                std::snprintf(line, sizeof(line), "%s +%zu %zu/%zu %016llx\n", name, offset,
                              shape.global, shape.local,
                              static_cast<unsigned long long>(Fnv(out.data(), shape.global * 4)));
                lines += line;
            }
    // The 2-D sgemm: n x n items, groups of whole rows, parts of rows and
    // columns, and the implementation's choice.
    struct Square
    {
        cl_int n;
        size_t local[2];
    };
    const Square squares[] = {{1, {1, 1}}, {4, {4, 1}}, {7, {7, 1}}, {7, {1, 7}}, {16, {16, 1}},
                              {16, {8, 2}}, {31, {0, 0}}, {33, {3, 11}}, {256, {64, 1}},
                              {256, {0, 0}}};
    for (const Square& square : squares)
    {
        const size_t side = static_cast<size_t>(square.n), global[2] = {side, side};
        if (side * side > items)
            continue;
        out.assign(side * side, 0x7f7f7f7f);
        cl_mem bout = device.Buffer(side * side * 4, out.data());
        cl_int error = CL_SUCCESS;
        cl_kernel k = clCreateKernel(program, "sgemm_rows", &error);
        Check(error == CL_SUCCESS, "clCreateKernel sgemm_rows");
        const cl_mem buffers[] = {bfa, bfb, bout};
        for (cl_uint index = 0; k && index < 3; ++index)
            clSetKernelArg(k, index, sizeof(cl_mem), &buffers[index]);
        if (k)
            clSetKernelArg(k, 3, sizeof(square.n), &square.n);
        Check(k &&
                  clEnqueueNDRangeKernel(device.queue, k, 2, nullptr, global,
                                         square.local[0] ? square.local : nullptr, 0, nullptr,
                                         nullptr) == CL_SUCCESS &&
                  clFinish(device.queue) == CL_SUCCESS,
              "run sgemm_rows at n = " + std::to_string(square.n));
        if (k)
            clReleaseKernel(k);
        device.Read(bout, side * side * 4, out.data());
        clReleaseMemObject(bout);
        char line[160];
        std::snprintf(line, sizeof(line), "sgemm_rows %d %zux%zu %016llx\n", square.n,
                      square.local[0], square.local[1],
                      static_cast<unsigned long long>(Fnv(out.data(), side * side * 4)));
        lines += line;
    }
    lines += RunTruncatedGuards(device, program, bia, ia, items);
    if (items >= 64 * 9)
        lines += RunTruncatedGuards2D(device, program, bia, ia);
    lines += RunFloatCarry(device);
    for (cl_mem m : {bfa, bfb, bia, bib, bpad, bva, bvb})
        clReleaseMemObject(m);
    clReleaseProgram(program);
    return lines;
}

/// Kernels that compute a sine and a cosine of one argument: in one block
/// (folded into the built-in sincos before the vectoriser), and where that
/// fold leaves them apart: the cosine behind a condition every work-item
/// meets, the pair under a lane condition, the pi forms, and a pair of
/// doubles. The vectoriser makes each pair one vector sincos call, whose
/// bits may differ from the scalar built-ins' within OpenCL's bounds.
const char* const kPairSource =
    "kernel void pair_block(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 8.0f;\n"
    "  out[i] = sin(x) * 2.0f + cos(x);\n"
    "}\n"
    "kernel void pair_split(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 8.0f;\n"
    "  float r = sin(x);\n"
    "  if (x > -100.0f) r = r * 2.0f + cos(x);\n"
    "  out[i] = r;\n"
    "}\n"
    "kernel void pair_masked(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 8.0f, r = b[i];\n"
    "  if (b[i] > 0.0f) {\n"
    "    r = sin(x);\n"
    "    if (x > -100.0f) r = r * 2.0f + cos(x);\n"
    "  }\n"
    "  out[i] = r;\n"
    "}\n"
    // The cosine lands in an element of a private array the item picks:
    // no widened private array of its own for the vector sincos to fill.
    "kernel void pair_array(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 8.0f;\n"
    "  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};\n"
    "  int k = (int)(i & 3);\n"
    "  float s = sincos(x, &c[k]);\n"
    "  out[i] = s * 2.0f + c[k] + c[(k + 1) & 3];\n"
    "}\n"
    "kernel void pair_pi(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i];\n"
    "  float r = sinpi(x);\n"
    "  if (x > -100.0f) r = r * 2.0f + cospi(x);\n"
    "  out[i] = r;\n"
    "}\n"
    "kernel void pair_double(global const float* a, global const float* b, global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  double x = (double)a[i] * 8.0;\n"
    "  double r = sin(x);\n"
    "  if (x > -100.0) r = r * 2.0 + cos(x);\n"
    "  out[i] = (float)r;\n"
    "}\n"
    "kernel void pi_parts(global const float* a, global float* s, global float* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i];\n"
    "  s[i] = sinpi(x);\n"
    "  c[i] = cospi(x);\n"
    "}\n";

/// OpenCL's rules for sinpi (sine) or cospi (cosine) of x: within 4 ulp of
/// the exact value, a zero where the exact value is zero with the sign the
/// built-in gives it (x's for sinpi of an integer, +0 for cospi of a
/// half-integer), NaN for infinite and NaN x. The error text, or empty.
std::string PiFormError(bool sine, float x, float got)
{
    char text[160];
    if (!std::isfinite(x))
    {
        if (std::isnan(got))
            return {};
        std::snprintf(text, sizeof(text), "%s(%a) = %a, not NaN", sine ? "sinpi" : "cospi", x, got);
        return text;
    }
    // x - 2 rint(x / 2) is exact: r in [-1, 1].
    const long double r = (long double)x - 2.0L * rintl((long double)x / 2.0L);
    const bool zero = sine ? r == rintl(r) : fabsl(r) == 0.5L;
    if (zero)
    {
        const bool negative = sine && std::signbit(x);
        if (got == 0.0f && std::signbit(got) == negative)
            return {};
        std::snprintf(text, sizeof(text), "%s(%a) = %a, not %s0", sine ? "sinpi" : "cospi", x, got,
                      negative ? "-" : "+");
        return text;
    }
    const long double want = sine ? sinl(M_PIl * r) : cosl(M_PIl * r);
    const float near = static_cast<float>(want);
    const long double ulp = ldexpl(1.0L, std::max(std::ilogb(near == 0.0f ? FLT_MIN : near) - 23, -149));
    const long double error = fabsl((long double)got - want) / ulp;
    if (error <= 4.0L)
        return {};
    std::snprintf(text, sizeof(text), "%s(%a) = %a, %.2Lf ulp from %La", sine ? "sinpi" : "cospi", x,
                  got, error, want);
    return text;
}

/// Runs pi_parts over zeros, integers and half-integers of every size
/// (where SLEEF's own routines give -0 and lose their reduction), their
/// neighbours, infinities, NaN, denormals and random values: every result
/// meets PiFormError's rules.
void CheckPiForms(Device& device, cl_program program)
{
    std::vector<float> x = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 0x1p-149f, -0x1p-149f, FLT_MAX, -FLT_MAX};
    for (int k = -40; k <= 40; ++k)
        x.push_back(k * 0.5f);
    for (float big : {0x1p22f, 0x1p23f, 0x1p24f, 0x1p30f, 1e30f})
        for (float v : {big, std::nextafter(big, 0.0f), std::nextafter(big, INFINITY)})
        {
            x.push_back(v);
            x.push_back(-v);
            x.push_back(v + 0.5f);
        }
    for (float k : {1.0f, 0.5f, 3.0f, 1e4f + 0.5f})
    {
        x.push_back(std::nextafter(k, 0.0f));
        x.push_back(std::nextafter(k, INFINITY));
        x.push_back(-std::nextafter(k, 0.0f));
    }
    std::mt19937 random(20261231u);
    // Groups of 16 run the vector kernel; the three items left over, the
    // scalar one.
    while (x.size() % 16 != 3 || x.size() < 4096)
        x.push_back(static_cast<float>(random() % 2000000) / 100.0f - 10000.0f);
    const size_t n = x.size();
    std::vector<float> s(n, -1e30f), c(n, -1e30f);
    cl_mem bx = device.Buffer(n * 4, x.data()), bs = device.Buffer(n * 4, s.data()),
           bc = device.Buffer(n * 4, c.data());
    device.Run(program, "pi_parts", {bx, bs, bc}, {}, n, 16);
    device.Read(bs, n * 4, s.data());
    device.Read(bc, n * 4, c.data());
    int reported = 0;
    for (size_t i = 0; i < n && reported < 8; ++i)
        for (bool sine : {true, false})
        {
            const std::string error = PiFormError(sine, x[i], sine ? s[i] : c[i]);
            if (error.empty())
                continue;
            ++reported;
            Check(false, "pi_parts: " + error);
        }
    for (cl_mem m : {bx, bs, bc})
        clReleaseMemObject(m);
}

/// Builds the pair kernels and runs each over sizes that divide the
/// widths and sizes that do not: every output within 16 FLT_EPSILON of
/// the double-precision reference (2 sin x + cos x is at most 3; OpenCL
/// allows 4 ulps for each function). With `width` above 1 the log must show
/// `widened` vectorised at that width.
int RunPairs(int width, const std::vector<std::string>& widened)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kPairSource);
    if (!program)
        return 1;
    const std::string log = LogLines(device, program);
    if (width > 1)
        CheckVectorised(log, widened, width);
    constexpr size_t kMax = size_t(1) << 20;
    std::mt19937 random(20261230u);
    std::vector<float> a(kMax), b(kMax), out(kMax);
    for (size_t i = 0; i < kMax; ++i)
    {
        a[i] = static_cast<float>(random() % 65536) / 32768.0f - 1.0f;
        b[i] = static_cast<float>(random() % 3) - 1.0f;
    }
    cl_mem ba = device.Buffer(kMax * 4, a.data()), bb = device.Buffer(kMax * 4, b.data());
    const Shape shapes[] = {{1, 1}, {7, 7}, {15, 4}, {16, 8}, {1000, 100}, {kMax, 256}, {kMax - 1, 7}};
    for (const char* name :
         {"pair_block", "pair_split", "pair_masked", "pair_array", "pair_pi", "pair_double"})
    {
        const std::string kernel = name;
        for (const Shape& shape : shapes)
        {
            std::fill(out.begin(), out.end(), -1e30f);
            cl_mem bout = device.Buffer(kMax * 4, out.data());
            device.Run(program, kernel, {ba, bb, bout}, {}, shape.global, shape.local);
            device.Read(bout, kMax * 4, out.data());
            clReleaseMemObject(bout);
            double worst = 0;
            for (size_t i = 0; i < shape.global; ++i)
            {
                const double x = kernel == "pair_pi" ? M_PI * a[i] : 8.0 * a[i];
                const double pair = 2.0 * std::sin(x) + std::cos(x);
                const double want = kernel == "pair_masked" && !(b[i] > 0.0f) ? b[i] : pair;
                worst = std::max(worst, std::fabs(out[i] - want) / FLT_EPSILON);
            }
            Check(worst <= 16, kernel + " over " + std::to_string(shape.global) +
                                   " items strays " + std::to_string(worst) +
                                   " FLT_EPSILON from the reference");
        }
    }
    for (cl_mem m : {ba, bb})
        clReleaseMemObject(m);
    CheckPiForms(device, program);
    clReleaseProgram(program);
    std::fprintf(stderr, "%s", log.c_str());
    return failures == 0 ? 0 : 1;
}

/// The four divisions of 32-bit integers, one per kernel.
const char* const kDivisionSource =
    ZEMYX_INTEGER_DIVISION_KERNELS
    // A quotient and a remainder of the same operands, which LLVM may pair
    // as x - (x / y) * y.
    "kernel void sdivrem(global const int* a, global const int* b, global int* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int x = a[i], y = b[i];\n"
    "  c[i] = (x / y) ^ (int)((uint)(x % y) << 16);\n"
    "}\n"
    "kernel void udivrem(global const uint* a, global const uint* b, global uint* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  uint x = a[i], y = b[i];\n"
    "  c[i] = (x / y) ^ ((x % y) << 16);\n"
    "}\n";

const char* const kDivisionKernels[] = {"sdiv", "srem", "udiv", "urem", "sdivrem", "udivrem"};

/// OpenCL's value of kernel `name` for x and y, which never traps.
uint32_t DivisionReference(const std::string& name, uint32_t x, uint32_t y)
{
    if (name == "sdivrem" || name == "udivrem")
    {
        const std::string kind = name.substr(0, 1);
        return DivisionReference(kind + "div", x, y) ^ (DivisionReference(kind + "rem", x, y) << 16);
    }
    return IntegerDivisionReference(name, x, y);
}

/// Builds the division kernels and, unless `buildOnly`, runs each over
/// shapes that the widths divide and shapes that they do not; every result
/// must equal DivisionReference. Prints the build log.
int RunDivisions(bool buildOnly)
{
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kDivisionSource);
    if (!program)
        return 1;
    std::printf("%s\n", LogLines(device, program).c_str());
    if (buildOnly)
    {
        clReleaseProgram(program);
        return failures == 0 ? 0 : 1;
    }
    constexpr size_t kItems = (size_t(1) << 20) + 3;
    std::mt19937 random(96u);
    std::vector<uint32_t> a(kItems), b(kItems);
    const uint32_t edges[] = {0, 1, 2, 7, 0x7fffffff, 0x80000000, 0x80000001, 0xffffffff, 0xfffffff9};
    for (size_t i = 0; i < kItems; ++i)
    {
        a[i] = i % 11 == 0 ? edges[i / 11 % std::size(edges)] : static_cast<uint32_t>(random());
        // Every fifth divisor 0, every seventh -1 under INT_MIN; the rest
        // small, large or edges, of both signs.
        if (i % 5 == 0)
            b[i] = 0;
        else if (i % 7 == 0)
        {
            a[i] = 0x80000000u;
            b[i] = 0xffffffffu;
        }
        else if (i % 13 == 0)
            b[i] = edges[i / 13 % std::size(edges)];
        else
            b[i] = random() % 3 == 0 ? static_cast<uint32_t>(random())
                                     : static_cast<uint32_t>(static_cast<int32_t>(random() % 2001) - 1000);
    }
    cl_mem ba = device.Buffer(kItems * 4, a.data()), bb = device.Buffer(kItems * 4, b.data());
    const Shape shapes[] = {{7, 7}, {16, 16}, {1000, 100}, {4096, 64}, {kItems - 3, 256}, {kItems, 1}, {kItems, 7}};
    std::vector<uint32_t> out(kItems);
    for (const char* name : kDivisionKernels)
        for (const Shape& shape : shapes)
        {
            std::fill(out.begin(), out.end(), 0x5a5a5a5au);
            cl_mem bout = device.Buffer(kItems * 4, out.data());
            device.Run(program, name, {ba, bb, bout}, {}, shape.global, shape.local);
            device.Read(bout, kItems * 4, out.data());
            clReleaseMemObject(bout);
            int reported = 0;
            for (size_t i = 0; i < shape.global && reported < 4; ++i)
            {
                const uint32_t want = DivisionReference(name, a[i], b[i]);
                if (out[i] == want)
                    continue;
                ++reported;
                Check(false, std::string(name) + " over " + std::to_string(shape.global) + "/" +
                                 std::to_string(shape.local) + ", item " + std::to_string(i) + ": (" +
                                 std::to_string(a[i]) + ", " + std::to_string(b[i]) + ") gives " +
                                 std::to_string(out[i]) + ", not " + std::to_string(want));
            }
            if (shape.global < kItems)
                Check(out[shape.global] == 0x5a5a5a5au, std::string(name) + " over " +
                                                            std::to_string(shape.global) +
                                                            " items wrote past them");
        }
    for (cl_mem m : {ba, bb})
        clReleaseMemObject(m);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// How often `text` holds `what`.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

/// The parent of "divisions": the three children and the checks of their
/// IR and logs.
int CheckDivisions(int width)
{
    const bool runs = ZemyxHostRunsForcedTier();
    const std::string mode = runs ? "divisions-run 2>&1" : "divisions-run build 2>&1";
    const std::string lanes = "<" + std::to_string(width) + " x i32>";
    int status = 0;
    // The vector road: the loop calls the library's forms of `width` lanes.
    const std::string vector =
        RunChild(mode, {{"CL_CONFIG_USE_VECTORIZER", ""}, {"CL_CONFIG_LLVM_OPTIONS", "-print-after=vplan-vec"}},
                 status);
    Check(status == 0, "the divisions with the vectoriser failed:\n" + vector);
    CheckVectorised(vector, {"sdiv", "srem", "udiv", "urem", "sdivrem", "udivrem"}, width);
    for (const char* form : {"idiv", "irem"})
        Check(Count(vector, "call " + lanes + " @_Z4" + std::string(form) + "Dv" + std::to_string(width) +
                                "_iS_(") > 0,
              std::string("no vector loop calls the ") + std::to_string(width) + "-lane " + form);
    for (const char* form : {"udiv", "urem"})
        Check(Count(vector, "call " + lanes + " @_Z4" + std::string(form) + "Dv" + std::to_string(width) +
                                "_jS_(") > 0,
              std::string("no vector loop calls the ") + std::to_string(width) + "-lane " + form);
    // Without the replacement the vector road still computes OpenCL's values.
    const std::string plain = RunChild(
        mode, {{"CL_CONFIG_USE_VECTORIZER", ""}, {"CL_CONFIG_LLVM_OPTIONS", "-disable-mf-replacement"}}, status);
    Check(status == 0, "the divisions with \"-disable-mf-replacement\" failed:\n" + plain);
    // The scalar road: no replacement, and the guards of the divisions.
    const std::string scalar = RunChild(
        mode,
        {{"CL_CONFIG_USE_VECTORIZER", "false"},
         {"CL_CONFIG_LLVM_OPTIONS",
          "-print-after=replace-with-math-library-functions -print-after=sycl-kernel-prevent-div-crashes"}},
        status);
    unsetenv("CL_CONFIG_LLVM_OPTIONS");
    Check(status == 0, "the divisions without the vectoriser failed:\n" + scalar);
    Check(Count(scalar, "IR Dump After MathLibraryFunctionsReplacementPass") == 0,
          "the division replacement ran without the vectoriser");
    for (const char* name : {"_Z4idivii", "_Z4iremii", "_Z4udivjj", "_Z4uremjj"})
        Check(Count(scalar, name) == 0, std::string("the scalar road calls ") + name);
    for (const char* name : kDivisionKernels)
        Check(Count(scalar, std::string("IR Dump After PreventDivCrashesPass on ") + name + " ") > 0,
              std::string("no guards for ") + name + " without the vectoriser");
    Check(Count(scalar, "%NewDivisor = select i1 %IsDivisorBad, i32 1") >= 4 &&
              Count(scalar, "%IsDividendMinInt = icmp eq i32") >= 2,
          "the scalar divisions lack their guards:\n" + scalar);
    if (failures == 0)
        std::fprintf(stderr, "%s", vector.c_str());
    if (!runs)
        return failures == 0 ? ZEMYX_SKIP_STATUS : 1;
    return failures == 0 ? 0 : 1;
}

/// Builds the private-accumulator kernel alone with "-print-after=vplan-vec"
/// added to the LLVM options and the printed IR caught from the standard
/// error; its vector clone at `width` must call no masked gather or scatter
/// when `none` is set, and some when it is not (the same kernel with one
/// copy of the array per lane, so the check sees what the layout removes).
int CheckGathers(bool none, int width);

/// Builds the kernels with "-print-after=vplan-vec" and the printed IR
/// caught from the standard error: the vector clone of `kernel` at `width`
/// is returned, empty when the build failed or printed none.
/// The line between the build log and the checksums of "indirect-run".
const char* const kIndirectResults = "--- indirect checksums\n";

/// The program of the SPIR 1.2 binary `path`, built, or null.
cl_program BuildBinary(Device& device, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Check(!bytes.empty(), "cannot read " + path);
    if (bytes.empty())
        return nullptr;
    const size_t size = bytes.size();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    cl_int status = CL_SUCCESS, error = CL_SUCCESS;
    cl_program program = clCreateProgramWithBinary(device.context, 1, &device.device, &size, &data,
                                                   &status, &error);
    Check(error == CL_SUCCESS && status == CL_SUCCESS, "clCreateProgramWithBinary of " + path);
    if (error != CL_SUCCESS)
        return nullptr;
    if (clBuildProgram(program, 1, &device.device, "-x spir", nullptr, nullptr) == CL_SUCCESS)
        return program;
    Check(false, "build of " + path + " failed:\n" + LogLines(device, program));
    clReleaseProgram(program);
    return nullptr;
}

/// The fixture's table function f<n> (n < 4), as "ind_private" calls it.
cl_int TableFunction(unsigned n, cl_int x)
{
    const uint32_t u = static_cast<uint32_t>(x);
    return static_cast<cl_int>((u * (3 + 2 * n) + 11 + 7919 * n) ^ (u >> (n + 1)));
}

/// Builds the kernels calling through function-pointer tables and runs
/// each over global sizes around both tiers' widths in groups the library
/// picks and of 1, 3, 8, 16 and 64 items, with the work-items' tables
/// (sel[i] & 15) one for all, alternating A B A B, 0..15 in turn, two of
/// them alternating in pairs, and random: one checksum line per kernel,
/// pattern and launch. What "ind_private" computes is also checked against
/// the host.
int RunIndirect(const std::string& folder)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = BuildBinary(device, folder + "/spir12_indirect_calls.bc");
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kIndirectResults);
    constexpr size_t kItems = 4099;
    std::mt19937 random(20270103u);
    std::vector<cl_int> in(kItems);
    for (cl_int& x : in)
        x = static_cast<cl_int>(random());
    struct Pattern
    {
        const char* name;
        std::vector<cl_int> sel;
    };
    std::vector<Pattern> patterns{{"one", {}}, {"alternating", {}}, {"distinct", {}},
                                  {"pairs", {}}, {"random", {}}};
    for (size_t i = 0; i < kItems; ++i)
    {
        patterns[0].sel.push_back(5);
        patterns[1].sel.push_back(i % 2 ? 12 : 3);
        patterns[2].sel.push_back(static_cast<cl_int>(i % 16));
        patterns[3].sel.push_back(i / 2 % 2 ? 7 : 0);
        patterns[4].sel.push_back(static_cast<cl_int>(random()));
    }
    cl_mem bin = device.Buffer(kItems * 4, in.data());
    for (const char* name :
         {"ind_plain", "ind_masked", "ind_two", "ind_pair", "ind_pair_picked", "ind_private"})
        for (const Pattern& pattern : patterns)
        {
            cl_mem bsel = device.Buffer(kItems * 4, pattern.sel.data());
            cl_int error = CL_SUCCESS;
            cl_kernel kernel = clCreateKernel(program, name, &error);
            Check(error == CL_SUCCESS, std::string("no kernel ") + name);
            if (error != CL_SUCCESS)
                continue;
            for (size_t global : {1, 7, 8, 9, 16, 17, 33, 1000, 4099})
                for (size_t local : {0, 1, 3, 8, 16, 64})
                {
                    if (local > global)
                        continue;
                    std::vector<cl_int> out(kItems, 0x7f7f7f7f);
                    cl_mem bout = device.Buffer(out.size() * 4, out.data());
                    const cl_mem buffers[] = {bin, bsel, bout};
                    for (cl_uint m = 0; m < 3; ++m)
                        clSetKernelArg(kernel, m, sizeof(cl_mem), &buffers[m]);
                    error = clEnqueueNDRangeKernel(device.queue, kernel, 1, nullptr, &global,
                                                   local ? &local : nullptr, 0, nullptr, nullptr);
                    Check(error == CL_SUCCESS, std::string("clEnqueueNDRangeKernel of ") + name);
                    Check(clFinish(device.queue) == CL_SUCCESS, "clFinish");
                    device.Read(bout, out.size() * 4, out.data());
                    clReleaseMemObject(bout);
                    if (std::string(name) == "ind_private")
                        for (size_t i = 0; i < global; ++i)
                        {
                            const unsigned k = static_cast<unsigned>(pattern.sel[i]) & 3;
                            if (out[i] != TableFunction(k == 3 ? 0 : k, in[i]))
                            {
                                Check(false, std::string("ind_private ") + pattern.name + " item " +
                                                 std::to_string(i) + " of " +
                                                 std::to_string(global));
                                break;
                            }
                        }
                    char line[160];
                    std::snprintf(line, sizeof(line), "%s %s %zu/%zu %016llx\n", name, pattern.name,
                                  global, local,
                                  static_cast<unsigned long long>(Fnv(out.data(), out.size() * 4)));
                    std::fputs(line, stdout);
                }
            clReleaseKernel(kernel);
            clReleaseMemObject(bsel);
        }
    clReleaseMemObject(bin);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

std::string VectorClone(const char* source, const std::string& kernel, int width,
                        std::string& log);

/// The reversed copy with a 32-bit index (out[n - 1 - i] = a[i]): its
/// vector clone at `width` stores through one reversed wide store, no
/// scatter.
int CheckReversedStore(int width)
{
    std::string log;
    const std::string body = VectorClone(kSource, "reverse_copy", width, log);
    Check(!body.empty(), "no vector clone of reverse_copy at width " + std::to_string(width));
    CheckVectorised(log, {"reverse_copy"}, width);
    Check(body.find("@llvm.masked.scatter") == std::string::npos,
          "the reversed store of reverse_copy is a scatter");
    Check(body.find("store <" + std::to_string(width) + " x i32>") != std::string::npos,
          "no wide store in the vector clone of reverse_copy");
    if (failures != 0)
        std::fprintf(stderr, "%s\n%s", log.c_str(), body.c_str());
    return failures == 0 ? 0 : 1;
}

/// The milestone kernels' assembly at `width` lanes (8: ymm, 16: zmm), from
/// a child's build with CL_CONFIG_DUMP_ASM: for each kernel, the
/// instructions of its arithmetic (`op` followed by "ps" packed, "ss"
/// scalar) within the kernel's own function.
int CheckAssembly(int width)
{
    Check(width == 8 || width == 16, "assembly checks 8 or 16 lanes");
    char dir[] = "/tmp/zemyx-asm-XXXXXX";
    Check(mkdtemp(dir) != nullptr, "no folder for the assembly");
    if (failures != 0)
        return 1;
    int status = -1;
    RunChild("widths " + std::to_string(width) + " vector_add saxpy sgemm mandelbrot",
             {{"CL_CONFIG_DUMP_ASM", "1"},
              {"CL_CONFIG_DUMP_FILE_NAME_PREFIX", std::string(dir) + "/k"}},
             status);
    Check(status == 0, "the build with the assembly dumped failed");
    std::string assembly;
    std::vector<std::string> files;
    if (DIR* d = opendir(dir))
    {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(std::string(dir) + "/" + e->d_name);
        closedir(d);
    }
    for (const std::string& file : files)
    {
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".s") == 0)
        {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            assembly += text.str();
        }
        unlink(file.c_str());
    }
    rmdir(dir);
    Check(!assembly.empty(), "no assembly was dumped");
    const std::string wide = width == 16 ? "%zmm" : "%ymm";
    struct Arithmetic
    {
        const char* kernel;
        const char* op;
    };
    // One operation each kernel's body computes on every item.
    const Arithmetic table[] = {
        {"vector_add", "vadd"}, {"saxpy", "vfmadd"}, {"sgemm", "vfmadd"}, {"mandelbrot", "vmul"}};
    for (const Arithmetic& a : table)
    {
        const std::string kernel = a.kernel;
        const size_t begin = assembly.find("\n" + kernel + ":\n");
        Check(begin != std::string::npos, "no function " + kernel + " in the assembly");
        if (begin == std::string::npos)
            continue;
        const size_t end = assembly.find("\n.Lfunc_end", begin);
        std::istringstream body(assembly.substr(begin, end - begin));
        int packed = 0, narrower = 0, scalar = 0;
        for (std::string line; std::getline(body, line);)
        {
            std::istringstream words(line);
            std::string mnemonic;
            words >> mnemonic;
            if (mnemonic.rfind(a.op, 0) != 0 || mnemonic.size() < 3)
                continue;
            const std::string form = mnemonic.substr(mnemonic.size() - 2);
            if (form == "ss")
                ++scalar;
            else if (form == "ps" && line.find(wide) != std::string::npos)
                ++packed;
            else if (form == "ps")
                ++narrower;
        }
        const std::string counts = std::to_string(packed) + " packed at the width, " +
                                   std::to_string(narrower) + " narrower, " +
                                   std::to_string(scalar) + " scalar";
        Check(packed > 0, kernel + ": no " + a.op + " on " + wide + " (" + counts + ")");
        Check(narrower == 0, kernel + ": " + a.op + " on narrower vectors (" + counts + ")");
        Check(2 * scalar < width, kernel + ": the body is copied lane by lane (" + counts + ")");
    }
    return failures == 0 ? 0 : 1;
}

/// With dynamic peeling forced, the vector clone of vector_add marks its
/// store, and only it, with the peel's target: one `width`-float vector,
/// 4 * `width` bytes.
int CheckPreferredAlignment(int width)
{
    std::string options = "-vplan-enable-peeling -vplan-force-dyn-alignment -print-module-scope";
    if (const char* given = std::getenv("CL_CONFIG_LLVM_OPTIONS"))
        options = std::string(given) + " " + options;
    setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
    std::string log;
    const std::string module = VectorClone(kSource, "vector_add", width, log);
    Check(!module.empty(), "no vector clone of vector_add at width " + std::to_string(width));
    CheckVectorised(log, {"vector_add"}, width);
    // The clone's definition: "define ... @_ZGV<isa>N<width>..._vector_add(".
    size_t define = std::string::npos;
    for (size_t at = module.find("\ndefine "); at != std::string::npos;
         at = module.find("\ndefine ", at + 1))
    {
        const std::string line = module.substr(at + 1, module.find('\n', at + 1) - at - 1);
        const size_t name = line.find("@_ZGV");
        if (name != std::string::npos &&
            line.find("N" + std::to_string(width), name) != std::string::npos &&
            line.find("_vector_add(", name) != std::string::npos)
            define = at;
    }
    const size_t end = define == std::string::npos ? define : module.find("\n}\n", define);
    if (define == std::string::npos || end == std::string::npos)
    {
        Check(false, "no definition of the vector clone in the printed module");
        return 1;
    }
    const std::string body = module.substr(define, end - define);
    const std::string mark = "!zemyx.preferred_alignment !";
    std::vector<std::string> marked;
    for (size_t at = 0; (at = body.find(mark, at)) != std::string::npos; at += mark.size())
    {
        const size_t line = body.rfind('\n', at) + 1;
        marked.push_back(body.substr(line, body.find('\n', at) - line));
    }
    Check(marked.size() == 1,
          std::to_string(marked.size()) + " accesses marked; the peeled store alone was wanted");
    if (marked.size() == 1)
    {
        const std::string& access = marked.front();
        Check(access.find("store <" + std::to_string(width) + " x float>") != std::string::npos,
              "the marked access is not the wide store: " + access);
        const size_t id = access.find(mark) + mark.size();
        const std::string node =
            "\n!" + access.substr(id, access.find_first_not_of("0123456789", id) - id) + " = ";
        const size_t at = module.find(node);
        const std::string value = "!{i32 " + std::to_string(4 * width) + "}";
        Check(at != std::string::npos && module.compare(at + node.size(), value.size(), value) == 0,
              "the mark does not hold " + value);
    }
    if (failures != 0)
        std::fprintf(stderr, "%s\n%s", log.c_str(), body.c_str());
    return failures == 0 ? 0 : 1;
}

/// `kernels` built for the forced tier with their assembly dumped
/// (CL_CONFIG_DUMP_ASM): each is vectorised at `width`, its vector clone
/// calls no masked gather or scatter (which the back end may lower to
/// lane-by-lane loads), and its code holds vector moves of the width's
/// registers and no gather or scatter instruction. Nothing runs, so no tier
/// skips.
int CheckWideAssembly(int width, const std::vector<std::string>& kernels)
{
    char folder[] = "/tmp/zemyx-int-gid-asm-XXXXXX";
    if (!mkdtemp(folder))
    {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("CL_CONFIG_DUMP_ASM", "1", 1);
    setenv("CL_CONFIG_DUMP_FILE_NAME_PREFIX", (std::string(folder) + "/").c_str(), 1);
    const char* given = std::getenv("CL_CONFIG_LLVM_OPTIONS");
    const std::string options = given ? given : "";
    std::string log;
    for (const std::string& kernel : kernels)
    {
        // VectorClone adds its printing option to what it finds.
        if (given)
            setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
        else
            unsetenv("CL_CONFIG_LLVM_OPTIONS");
        const std::string body = VectorClone(kSource, kernel, width, log);
        Check(!body.empty(), "no vector clone of " + kernel + " at width " + std::to_string(width));
        Check(body.find("@llvm.masked.gather") == std::string::npos &&
                  body.find("@llvm.masked.scatter") == std::string::npos,
              "the vector clone of " + kernel + " gathers or scatters");
        if (failures != 0)
            std::fprintf(stderr, "%s\n", body.c_str());
    }
    std::string listing;
    if (DIR* dir = opendir(folder))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name, path = std::string(folder) + "/" + name;
            if (name.size() > 2 && name.compare(name.size() - 2, 2, ".s") == 0)
            {
                std::ifstream in(path);
                std::stringstream text;
                text << in.rdbuf();
                listing += text.str();
            }
            if (name != "." && name != "..")
                unlink(path.c_str());
        }
        closedir(dir);
    }
    rmdir(folder);
    Check(!listing.empty(), "no assembly listing was dumped");
    CheckVectorised(log, kernels, width);
    const std::string wide = width >= 16 ? "%zmm" : "%ymm";
    for (const std::string& kernel : kernels)
    {
        const size_t at = listing.find("\n" + kernel + ":\n");
        const size_t end = at == std::string::npos ? at : listing.find(".Lfunc_end", at);
        Check(end != std::string::npos, "no code of " + kernel + " in the listing");
        if (end == std::string::npos)
            continue;
        const std::string body = listing.substr(at, end - at);
        Check(body.find("gather") == std::string::npos && body.find("scatter") == std::string::npos,
              kernel + " gathers or scatters");
        Check(body.find(wide) != std::string::npos, kernel + " has no " + wide + " access");
        if (failures != 0)
            std::fprintf(stderr, "%s\n", body.c_str());
    }
    if (failures != 0)
        std::fprintf(stderr, "%s\n", log.c_str());
    return failures == 0 ? 0 : 1;
}

int CheckGathers(bool none, int width)
{
    std::string log;
    const std::string body =
        VectorClone(BenchSupport::kPrivateAccumulatorSource, "private_acc", width, log);
    if (body.empty())
        return 1;
    CheckVectorised(log, {"private_acc"}, width);
    int gathers = 0;
    for (size_t at = 0; (at = body.find("call ", at)) != std::string::npos; ++at)
    {
        const size_t end = body.find('\n', at);
        const std::string call = body.substr(at, end == std::string::npos ? end : end - at);
        if (call.find("@llvm.masked.gather") != std::string::npos ||
            call.find("@llvm.masked.scatter") != std::string::npos)
            ++gathers;
    }
    if (none)
        Check(gathers == 0, std::to_string(gathers) +
                                " masked gathers and scatters in the vector clone; one vector "
                                "access per element of the array was wanted");
    else
        Check(gathers > 0, "no masked gather or scatter in the vector clone of the array with "
                           "one copy per lane");
    if (failures != 0)
        std::fprintf(stderr, "%s\n%s", log.c_str(), body.c_str());
    return failures == 0 ? 0 : 1;
}

/// Kernels of vector-typed values at the buffers' ends: each reads and
/// writes values of one element type and count (char2, char3, short3,
/// long2, ulong4, double3, float3, float8, float16, int16, half4, float4
/// through a cast pointer, records holding vectors), under `i < n` where
/// the launch has more items than the buffers elements, at unit stride,
/// reversed, in pairs, gathered and scattered, at one address for every
/// lane, and reinterpreted as other vectors.
const char* const kEdgeSource =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "kernel void e_char2(global const char2* a, global const char2* b, global char2* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] + b[i].yx * (char)3; }\n"
    "kernel void e_char3(global const char3* a, global const char3* b, global char3* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] ^ b[i].zxy; }\n"
    "kernel void e_short3(global const short3* a, global const short3* b, global short3* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * b[i] - (short3)(1, 2, 3); }\n"
    "kernel void e_long2(global const long2* a, global const long2* b, global long2* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * b[i] + (long2)((long)i, -(long)i); }\n"
    "kernel void e_ulong4(global const ulong4* a, global const ulong4* b, global ulong4* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = (a[i] >> 3) | b[i].wzyx; }\n"
    "kernel void e_double3(global const double3* a, global const double3* b, global double3* o,\n"
    "                      int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * 0.5 + b[i].yzx; }\n"
    "kernel void e_float3(global const float3* a, global const float3* b, global float3* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * 2.0f - b[i]; }\n"
    "kernel void e_float8(global const float8* a, global const float8* b, global float8* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i].s76543210 * b[i]; }\n"
    "kernel void e_float16(global const float16* a, global const float16* b, global float16* o,\n"
    "                      int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] + b[i].sfedcba9876543210; }\n"
    "kernel void e_int16(global const int16* a, global const int16* b, global int16* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * b[i] + (int16)(i); }\n"
    "kernel void e_half4(global const half4* a, global const half4* b, global half4* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[i] * b[i] + (half4)(1.0h); }\n"
    "kernel void e_float4_cast(global const float* a, global const float* b, global float* o,\n"
    "                          int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i < n)\n"
    "    ((global float4*)o)[i] = ((global const float4*)a)[i] * ((global const float4*)b)[i].yxwz; }\n"
    "kernel void e_int4_reversed(global const int4* a, global const int4* b, global int4* o,\n"
    "                            int n) {\n"
    "  size_t i = get_global_id(0), j = get_global_size(0) - 1 - i;\n"
    "  if (j < n) o[j] = a[j] - b[j].wzyx; }\n"
    "kernel void e_int2_gather(global const int2* a, global const int* b, global int2* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[i] = a[(uint)b[i] % (uint)n]; }\n"
    "kernel void e_int2_scatter(global const int2* a, global const int* b, global int2* o, int n) {\n"
    "  size_t i = get_global_id(0); if (i < n) o[(i * 7919) % n] = a[i] + (int2)(1, 2); }\n"
    "kernel void e_uniform(global const float4* a, global const float4* b, global float4* o,\n"
    "                      int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i == (size_t)n / 2) o[0] = a[i];\n"
    "  if (i < n && i > 0) o[i] = (i & 1) ? (float4)(n, -n, 0.5f, 3.0f) : a[0] + b[i]; }\n"
    "kernel void e_reinterpret(global const int4* a, global const uchar16* b, global long2* o,\n"
    "                          int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i < n) o[i] = as_long2(a[i]) + as_long2(b[i].s0123456789abcdef); }\n"
    "typedef struct { float4 v; int k; float2 w; char3 c; } Record;\n"
    "kernel void e_records(global const Record* r, global const float4* b, global Record* o,\n"
    "                      int n) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i < n) { Record t = r[i]; t.v = t.v * t.w.x + (float)t.k; t.w = b[i].zw;\n"
    "    t.c = t.c + (char3)(1); o[i] = t; } }\n"
    "kernel void e_float4_pairs(global const float4* a, global const float4* b, global float4* o,\n"
    "                           int n) {\n"
    "  size_t i = get_global_id(0); if (2 * i + 1 < n) o[i] = a[2 * i] - a[2 * i + 1]; }\n"
    "kernel void e_lane_loop(global const float4* a, global const int* b, global float4* o,\n"
    "                        int n) {\n"
    "  size_t i = get_global_id(0); float4 s = 0;\n"
    "  if (i < n) { int m = (uint)b[i] % 9u; for (int k = 0; k < m; ++k) s += a[(i + k) % n];\n"
    "    o[i] = s; } }\n";

/// The line between the build log and the checksums of "edges-run".
const char* const kEdgeResults = "--- checksums\n";

/// A buffer's bytes at the end of a mapping whose next page is
/// inaccessible: a read or write past the last element faults.
struct GuardedBytes
{
    unsigned char* region = nullptr;
    size_t length = 0;
    unsigned char* bytes = nullptr;

    explicit GuardedBytes(size_t size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t body = (size + page - 1) / page * page + page;
        void* map = mmap(nullptr, body + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        region = static_cast<unsigned char*>(map);
        length = body + page;
        if (mprotect(region + body, page, PROT_NONE) != 0)
            return;
        bytes = region + body - size;
    }
    ~GuardedBytes()
    {
        if (region)
            munmap(region, length);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
};

/// Builds the kernels at the buffers' ends and runs each over item counts
/// around both tiers' widths (1, 7, 8, 9, 15, 16, 17, 1000), in launches of
/// that many items and of 13 more, in groups the library picks and of 1, 3,
/// 5, 7 and 64 items: every buffer a kernel takes holds exactly its
/// elements and ends at an inaccessible page. One checksum line per kernel
/// and launch of the output and of the second input; the padding of
/// three-element vectors is left out, as OpenCL leaves its value open.
int RunEdges()
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kEdgeSource);
    if (!program)
        return 1;
    // The build log, then the results.
    std::printf("%s\n%s", LogLines(device, program).c_str(), kEdgeResults);
    struct Kernel
    {
        const char* name;
        size_t a, b, out; // bytes per element
    };
    const Kernel kernels[] = {
        {"e_char2", 2, 2, 2},        {"e_char3", 4, 4, 4},          {"e_short3", 8, 8, 8},
        {"e_long2", 16, 16, 16},     {"e_ulong4", 32, 32, 32},      {"e_double3", 32, 32, 32},
        {"e_float3", 16, 16, 16},    {"e_float8", 32, 32, 32},      {"e_float16", 64, 64, 64},
        {"e_int16", 64, 64, 64},     {"e_half4", 8, 8, 8},          {"e_float4_cast", 16, 16, 16},
        {"e_int4_reversed", 16, 16, 16}, {"e_int2_gather", 8, 4, 8}, {"e_int2_scatter", 8, 4, 8},
        {"e_uniform", 16, 16, 16},   {"e_reinterpret", 16, 16, 16}, {"e_records", 48, 16, 48},
        {"e_float4_pairs", 16, 16, 16}, {"e_lane_loop", 16, 4, 16}};
    std::mt19937 random(20270101u);
    for (const Kernel& k : kernels)
    {
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, k.name, &error);
        Check(error == CL_SUCCESS, std::string("no kernel ") + k.name);
        if (error != CL_SUCCESS)
            continue;
        const bool three = std::strstr(k.name, "3") != nullptr;
        for (size_t n : {1, 7, 8, 9, 15, 16, 17, 1000})
            for (size_t extra : {0, 13})
                for (size_t local : {0, 1, 3, 5, 7, 64})
                {
                    const size_t global = n + extra;
                    if (local > global)
                        continue;
                    // The reversed kernel indexes by the launch's size.
                    const size_t items = std::strcmp(k.name, "e_int4_reversed") ? n : global;
                    GuardedBytes a(items * k.a), b(items * k.b), out(items * k.out);
                    if (!a.bytes || !b.bytes || !out.bytes)
                    {
                        Check(false, "no guarded buffer");
                        continue;
                    }
                    // Bytes of 0 to 63: finite as floats, doubles and halves.
                    for (size_t i = 0; i < items * k.a; ++i)
                        a.bytes[i] = static_cast<unsigned char>(random() & 0x3f);
                    for (size_t i = 0; i < items * k.b; ++i)
                        b.bytes[i] = static_cast<unsigned char>(random() & 0x3f);
                    std::memset(out.bytes, 0x5a, items * k.out);
                    cl_mem buffers[3];
                    const GuardedBytes* guarded[3] = {&a, &b, &out};
                    const size_t sizes[3] = {items * k.a, items * k.b, items * k.out};
                    for (int m = 0; m < 3; ++m)
                    {
                        buffers[m] = clCreateBuffer(device.context,
                                                    CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR,
                                                    sizes[m], guarded[m]->bytes, &error);
                        Check(error == CL_SUCCESS, "clCreateBuffer");
                        clSetKernelArg(kernel, static_cast<cl_uint>(m), sizeof(cl_mem),
                                       &buffers[m]);
                    }
                    const cl_int count = static_cast<cl_int>(n);
                    clSetKernelArg(kernel, 3, sizeof(count), &count);
                    error = clEnqueueNDRangeKernel(device.queue, kernel, 1, nullptr, &global,
                                                   local ? &local : nullptr, 0, nullptr, nullptr);
                    Check(error == CL_SUCCESS, std::string("clEnqueueNDRangeKernel of ") + k.name);
                    Check(clFinish(device.queue) == CL_SUCCESS, "clFinish");
                    // The library works in the application's bytes: the
                    // reads see them after the run.
                    std::vector<unsigned char> bytes(out.bytes, out.bytes + sizes[2]);
                    if (three)
                        for (size_t i = 0; i < items; ++i)
                            std::memset(bytes.data() + i * k.out + k.out * 3 / 4, 0, k.out / 4);
                    // A record's padding: after the int and after the char3.
                    if (std::strcmp(k.name, "e_records") == 0)
                        for (size_t i = 0; i < items; ++i)
                        {
                            std::memset(bytes.data() + i * 48 + 20, 0, 4);
                            std::memset(bytes.data() + i * 48 + 35, 0, 13);
                        }
                    char line[160];
                    std::snprintf(line, sizeof(line), "%s %zu/%zu/%zu %016llx %016llx\n", k.name,
                                  n, global, local,
                                  static_cast<unsigned long long>(Fnv(bytes.data(), bytes.size())),
                                  static_cast<unsigned long long>(Fnv(b.bytes, sizes[1])));
                    std::fputs(line, stdout);
                    for (cl_mem m : buffers)
                        clReleaseMemObject(m);
                }
        clReleaseKernel(kernel);
    }
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// Kernels that call helpers of their own (kept out of line) behind lane
/// conditions of the global id: a mixing function, a helper that writes
/// through its pointer argument, ifs two deep with a helper on each side
/// (one with a uniform argument; one that writes through its pointer), a
/// helper that calls another behind a condition of its own, a helper's
/// result picking the word a read takes, a helper with an atomic add to
/// one word every work-item shares (through a pointer argument, and to
/// program-scope counters, called twice under nested conditions), a
/// helper that changes the copy of the
/// structure it takes by value, a float helper, and a helper called in a
/// per-item loop of 0 to 6 trips; helpers taking and giving vector-typed
/// values (an int4 and a scalar to an int4 under a lane condition, an int3
/// whose lanes lie packed, a float4 to an int, a uint2 to a uint2 where
/// every lane calls it). The vectoriser keeps the kernels whose helpers
/// take pointers or return floats scalar: they stay in the table for their
/// results.
const char* const kHelperSource =
    "__attribute__((noinline)) int h_mix(int x) {\n"
    "  uint m = (uint)x * 2654435761u; return (int)(m ^ (m >> 7)); }\n"
    "__attribute__((noinline)) void h_poke(global int* p, int v) { *p = v ^ 0x5a5a5a5a; }\n"
    "__attribute__((noinline)) int h_add(global int* s, int v) {\n"
    "  atomic_add(s, v & 255); return v * 3; }\n"
    "typedef struct { int x; int y; short z; } Pair;\n"
    "__attribute__((noinline)) int h_pair(Pair p) {\n"
    "  p.x = p.x * 3 + p.z; p.y ^= p.x; return p.x - p.y; }\n"
    "__attribute__((noinline)) float h_half(float x) { return x * 0.5f + 1.0f; }\n"
    "__attribute__((noinline)) int h_scale(int x, int k) { return x * k + (x >> 3); }\n"
    "global int g_sum;\n"
    "global uint g_calls;\n"
    "__attribute__((noinline)) int h_count(int x) {\n"
    "  atomic_add(&g_sum, x & 255); atomic_inc(&g_calls); return x * 3; }\n"
    "__attribute__((noinline)) int h_chain(int x, int y) {\n"
    "  int r = h_mix(x); if (r & 1) r = h_mix(y) + r; return r; }\n"
    "__attribute__((noinline)) int4 h_vec4(int4 v, int k) {\n"
    "  return (int4)(v.x * k + v.w, v.y ^ v.z, h_mix(v.x) + v.y, (v.w >> 2) - v.z); }\n"
    "__attribute__((noinline)) int h_vec3(int3 v) { return (v.x ^ (v.y << 3)) - v.z * 7; }\n"
    "__attribute__((noinline)) int h_vecf(float4 v) {\n"
    "  return (int)(v.x * 2.0f + v.y) ^ (int)(v.z - v.w); }\n"
    "__attribute__((noinline)) uint2 h_vec2(uint2 v) { return (uint2)(v.y * 3u + 1u, v.x ^ v.y); }\n"
    "kernel void hk_mod3(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i + 1] = (i % 3) ? h_mix(a[i]) : a[i]; }\n"
    "kernel void hk_poke(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 5) h_poke(&out[i + 1], a[i]); }\n"
    "kernel void hk_nested(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 2) { if (a[i] & 1) out[i + 1] = h_mix(b[i]);\n"
    "    else out[i + 1] = h_scale(a[i], (int)get_global_size(0)); } }\n"
    "kernel void hk_nested_poke(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 2) { if (a[i] & 1) out[i + 1] = h_mix(b[i]); else h_poke(&out[i + 1], a[i]); } }\n"
    "kernel void hk_chain(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 3 == 1) out[i + 1] = h_chain(a[i], b[i]); }\n"
    "kernel void hk_addr(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0), n = get_global_size(0);\n"
    "  if (i % 4) { uint k = (uint)h_mix(a[i]) & 15u; out[i + 1] = b[(i + k) % n] + (int)k; } }\n"
    "kernel void hk_atomic(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 3) out[i + 1] = h_add(out, a[i]); }\n"
    "kernel void hk_count(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 3) { int k = h_count(a[i]); if (b[i] & 1) out[i + 1] = k + h_count(b[i]); } }\n"
    "kernel void hk_totals(global const int* a, global const int* b, global int* out) {\n"
    "  out[0] = g_sum; out[1] = (int)g_calls; }\n"
    "kernel void hk_struct(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 3) { Pair p = {a[i], b[i], (short)i}; out[i + 1] = h_pair(p) + p.x; } }\n"
    "kernel void hk_float(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 7) out[i + 1] = as_int(h_half((float)(a[i] >> 8))); }\n"
    "kernel void hk_vec4(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 3) { int4 r = h_vec4((int4)(a[i], b[i], a[i] ^ b[i], (int)i), (int)(i & 7));\n"
    "    out[i + 1] = (r.x ^ r.y) + r.z - r.w; } }\n"
    "kernel void hk_vec3(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (a[i] & 2) out[i + 1] = h_vec3((int3)(a[i], b[i], (int)i)); }\n"
    "kernel void hk_vecf(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  if (i % 5) out[i + 1] = h_vecf((float4)((float)(a[i] >> 12), (float)(b[i] >> 12), (float)i, 0.5f)); }\n"
    "kernel void hk_vec2(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  uint2 r = h_vec2((uint2)((uint)a[i], (uint)b[i]));\n"
    "  out[i + 1] = (int)(r.x - r.y); }\n"
    "kernel void hk_loop(global const int* a, global const int* b, global int* out) {\n"
    "  size_t i = get_global_id(0); int s = b[i];\n"
    "  if (i % 3) for (int k = 0; k < (a[i] & 7) - 1; ++k) s = h_mix(s + k);\n"
    "  out[i + 1] = s; }\n";

/// The line between the build log and the checksums of "helpers-run".
const char* const kHelperResults = "--- checksums\n";

/// Builds the helper kernels and runs each over global sizes around both
/// tiers' widths (1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 1003 and 4099)
/// in groups the library picks and of 1, 3, 5, 7 and 64 items: one
/// checksum line per kernel and launch of the output words (word 0 is the
/// atomic kernel's sum) and of the program's counters after it.
int RunHelpers()
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kHelperSource);
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kHelperResults);
    constexpr size_t kItems = 4099;
    std::mt19937 random(20270102u);
    std::vector<cl_int> a(kItems), b(kItems);
    for (size_t i = 0; i < kItems; ++i)
    {
        a[i] = static_cast<cl_int>(random());
        b[i] = static_cast<cl_int>(random());
    }
    cl_mem ba = device.Buffer(kItems * 4, a.data()), bb = device.Buffer(kItems * 4, b.data());
    for (const char* name : {"hk_mod3", "hk_poke", "hk_nested", "hk_nested_poke", "hk_chain",
                             "hk_addr", "hk_atomic", "hk_count", "hk_struct", "hk_float",
                             "hk_loop", "hk_vec4", "hk_vec3", "hk_vecf", "hk_vec2"})
    {
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, name, &error);
        Check(error == CL_SUCCESS, std::string("no kernel ") + name);
        if (error != CL_SUCCESS)
            continue;
        for (size_t global : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 1003, 4099})
            for (size_t local : {0, 1, 3, 5, 7, 64})
            {
                if (local > global)
                    continue;
                std::vector<cl_int> out(kItems + 1, 0x7f7f7f7f);
                out[0] = 0;
                cl_mem bout = device.Buffer(out.size() * 4, out.data());
                const cl_mem buffers[] = {ba, bb, bout};
                for (cl_uint m = 0; m < 3; ++m)
                    clSetKernelArg(kernel, m, sizeof(cl_mem), &buffers[m]);
                error = clEnqueueNDRangeKernel(device.queue, kernel, 1, nullptr, &global,
                                               local ? &local : nullptr, 0, nullptr, nullptr);
                Check(error == CL_SUCCESS, std::string("clEnqueueNDRangeKernel of ") + name);
                Check(clFinish(device.queue) == CL_SUCCESS, "clFinish");
                device.Read(bout, out.size() * 4, out.data());
                // The program's counters, which every launch so far added to.
                cl_int totals[2] = {};
                cl_mem btotals = device.Buffer(sizeof(totals), totals);
                device.Run(program, "hk_totals", {ba, bb, btotals}, {}, 1, 1);
                device.Read(btotals, sizeof(totals), totals);
                clReleaseMemObject(btotals);
                clReleaseMemObject(bout);
                char line[160];
                std::snprintf(line, sizeof(line), "%s %zu/%zu %016llx %d %d\n", name, global, local,
                              static_cast<unsigned long long>(Fnv(out.data(), out.size() * 4)),
                              totals[0], totals[1]);
                std::fputs(line, stdout);
            }
        clReleaseKernel(kernel);
    }
    clReleaseMemObject(ba);
    clReleaseMemObject(bb);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

// 2D images read without a sampler and written, through the vector
// variants of read_imagef and write_imagef: a copy, a copy whose reads and
// writes reach outside both images (reads clamp, writes outside store
// nothing) and that changes the colours (rounding of every format), and a
// copy behind a lane condition. Formats with structure-of-arrays callbacks
// of their own (RGBA UNORM_INT8) and without (R FLOAT, BGRA UNORM_INT8, and
// RGBA UNSIGNED_INT8, whose float reads and writes the standard leaves
// undefined: the vector kernels must do what the scalar ones do).
const char* const kImageSource =
    "kernel void im_copy(read_only image2d_t src, write_only image2d_t dst) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  write_imagef(dst, c, read_imagef(src, c));\n"
    "}\n"
    "kernel void im_outside(read_only image2d_t src, write_only image2d_t dst, int dx, int dy) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  float4 p = read_imagef(src, c - (int2)(dx, dy));\n"
    "  write_imagef(dst, c + (int2)(dy, dx), p * 1.5f - 0.25f);\n"
    "}\n"
    "kernel void im_guarded(read_only image2d_t src, write_only image2d_t dst) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  if ((c.x ^ c.y) & 2) write_imagef(dst, c, read_imagef(src, c).wzyx);\n"
    "}\n"
    // Reads and writes under lane masks: the items whose diagonal x + y runs
    // from lo to hi - 1 and has the bits of odd set (a condition that varies
    // along either dimension, so the lanes of a vector have a mask whichever
    // the vectoriser takes). A read reaches dx columns left of the item and
    // a row up, a write dx columns right: the lanes left off have
    // coordinates inside the images as well as outside.
    "kernel void im_masked(read_only image2d_t src, write_only image2d_t dst,\n"
    "                      int lo, int hi, int odd, int dx) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  int d = c.x + c.y;\n"
    "  if (d >= lo && d < hi && (d & odd) == odd)\n"
    "    write_imagef(dst, c + (int2)(dx, 0), read_imagef(src, c - (int2)(dx, 1)) * 0.75f + 0.125f);\n"
    "}\n"
    "kernel void im_masked_read(read_only image2d_t src, write_only image2d_t dst,\n"
    "                           int lo, int hi, int odd, int dx) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  int d = c.x + c.y;\n"
    "  float4 p = (float4)(0.25f, 0.5f, 0.75f, 1.0f);\n"
    "  if (d >= lo && d < hi && (d & odd) == odd) p = read_imagef(src, c - (int2)(dx, 1));\n"
    "  write_imagef(dst, c, p);\n"
    "}\n"
    "kernel void im_masked_write(read_only image2d_t src, write_only image2d_t dst,\n"
    "                            int lo, int hi, int odd, int dx) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  int d = c.x + c.y;\n"
    "  float4 p = read_imagef(src, c);\n"
    "  if (d >= lo && d < hi && (d & odd) == odd) write_imagef(dst, c + (int2)(dx, 0), p.zyxw);\n"
    "}\n"
    "kernel void im_thirds(read_only image2d_t src, write_only image2d_t dst) {\n"
    "  int2 c = (int2)(get_global_id(0), get_global_id(1));\n"
    "  if ((get_global_id(1) * get_global_size(0) + get_global_id(0)) % 3)\n"
    "    write_imagef(dst, c, read_imagef(src, c) * 2.0f);\n"
    "}\n";

const char* const kImageResults = "--- image results\n";
const char* const kImageKernels[] = {"im_copy",        "im_outside",      "im_guarded", "im_masked",
                                     "im_masked_read", "im_masked_write", "im_thirds"};

/// The lane masks of the masked image kernels (lo, hi, odd, dx) for an
/// image `width` wide: every lane on (inside the images and, with dx,
/// reaching past their edges), none on, every other lane, and a run of
/// lanes that ends inside a vector of items or starts inside one.
std::vector<std::array<cl_int, 4>> ImageMasks(cl_int width)
{
    const cl_int all = INT_MAX, none = INT_MIN;
    return {{none, all, 0, 0},  {none, all, 0, 2},  {0, 0, 0, 0},      {5, 3, 0, -1},
            {none, all, 1, 0},  {none, all, 1, -1}, {none, all, 2, 3}, {0, width / 2 + 1, 0, 1},
            {3, width, 0, -2}, {1, width - 3, 1, 0}};
}

/// The checksum lines of every image kernel over every format, shape and
/// argument set, each launch on `device`'s queue with images of its own.
std::string ImageChecksums(Device& device, cl_program program)
{
    std::string lines;
    const struct
    {
        cl_channel_order order;
        cl_channel_type type;
        size_t pixel;
    } formats[] = {{CL_RGBA, CL_UNORM_INT8, 4},
                   {CL_R, CL_FLOAT, 4},
                   {CL_RGBA, CL_UNSIGNED_INT8, 4},
                   {CL_BGRA, CL_UNORM_INT8, 4}};
    const size_t shapes[][2] = {{1, 3}, {7, 2}, {2048, 3}};
    // (dx, dy): the kernel reads at (x - dx, y - dy) and writes at
    // (x + dy, y + dx), so each reaches past an edge of its image with some
    // items and stays inside with others (or none, at dy 2049).
    const cl_int offsets[][2] = {{0, 0}, {1, -3}, {-1, 5}, {-2, -1}, {0, 2049}};
    std::mt19937 random(20270101u);
    for (const auto& format : formats)
        for (const auto& shape : shapes)
        {
            const size_t width = shape[0], height = shape[1];
            const size_t bytes = width * height * format.pixel;
            std::vector<uint8_t> source(bytes);
            for (uint8_t& byte : source)
                byte = static_cast<uint8_t>(random());
            if (format.type == CL_FLOAT)
                for (size_t i = 0; i < bytes; i += 4)
                {
                    // Floats of a range whose sums round.
                    const float value = static_cast<float>(random() % 100000) / 7919.0f - 4.0f;
                    std::memcpy(&source[i], &value, 4);
                }
            const cl_image_format imageFormat = {format.order, format.type};
            cl_image_desc desc{};
            desc.image_type = CL_MEM_OBJECT_IMAGE2D;
            desc.image_width = width;
            desc.image_height = height;
            cl_int error = CL_SUCCESS;
            cl_mem src = clCreateImage(device.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                       &imageFormat, &desc, source.data(), &error);
            Check(error == CL_SUCCESS, "clCreateImage of the source");
            cl_mem dst = clCreateImage(device.context, CL_MEM_WRITE_ONLY, &imageFormat, &desc,
                                       nullptr, &error);
            Check(error == CL_SUCCESS, "clCreateImage of the destination");
            if (!src || !dst)
                continue;
            for (const char* name : kImageKernels)
            {
                cl_kernel kernel = clCreateKernel(program, name, &error);
                Check(error == CL_SUCCESS, std::string("no kernel ") + name);
                if (error != CL_SUCCESS)
                    continue;
                const bool shifted = std::strcmp(name, "im_outside") == 0;
                const bool masked = std::strncmp(name, "im_masked", 9) == 0;
                std::vector<std::array<cl_int, 4>> arguments;
                if (masked)
                    arguments = ImageMasks(static_cast<cl_int>(width));
                for (const auto& offset : offsets)
                    if (shifted || (!masked && !offset[0] && !offset[1]))
                        arguments.push_back({offset[0], offset[1], 0, 0});
                for (const auto& argument : arguments)
                {
                    const cl_int offset[2] = {argument[0], argument[1]};
                    // The destination starts as a pattern no kernel writes.
                    std::vector<uint8_t> out(bytes, 0xA5);
                    const size_t origin[3] = {0, 0, 0}, region[3] = {width, height, 1};
                    clEnqueueWriteImage(device.queue, dst, CL_TRUE, origin, region, 0, 0,
                                        out.data(), 0, nullptr, nullptr);
                    clSetKernelArg(kernel, 0, sizeof(cl_mem), &src);
                    clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst);
                    if (shifted || masked)
                        for (cl_uint k = 0; k < (masked ? 4u : 2u); ++k)
                            clSetKernelArg(kernel, 2 + k, sizeof(cl_int), &argument[k]);
                    // Groups that divide the width and, for the wide
                    // images, one that leaves a remainder.
                    for (size_t local : {size_t(0), size_t(5)})
                    {
                        if (local && width < 2048)
                            continue;
                        const size_t global[2] = {width, height}, group[2] = {local, 1};
                        error = clEnqueueNDRangeKernel(device.queue, kernel, 2, nullptr, global,
                                                       local ? group : nullptr, 0, nullptr,
                                                       nullptr);
                        Check(error == CL_SUCCESS, std::string("clEnqueueNDRangeKernel of ") + name);
                        Check(clFinish(device.queue) == CL_SUCCESS, "clFinish");
                        clEnqueueReadImage(device.queue, dst, CL_TRUE, origin, region, 0, 0,
                                           out.data(), 0, nullptr, nullptr);
                        char line[160];
                        std::snprintf(line, sizeof(line), "%s %04x/%04x %zux%zu %d,%d,%d,%d/%zu %016llx\n",
                                      name, format.order, format.type, width, height, offset[0],
                                      offset[1], argument[2], argument[3], local,
                                      static_cast<unsigned long long>(Fnv(out.data(), bytes)));
                        lines += line;
                    }
                }
                clReleaseKernel(kernel);
            }
            clReleaseMemObject(dst);
            clReleaseMemObject(src);
        }
    return lines;
}

int RunImages()
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kImageSource);
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kImageResults);
    std::printf("%s", ImageChecksums(device, program).c_str());
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// The image kernels run by `count` host threads at once, half of them on
/// one shared queue of one program and half on a context, program and
/// queue each, on the real workers: every thread's checksums are the
/// scalar build's.
int RunImageThreads(int count)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    int status = 0;
    const std::string off = RunChild("images-run", {{"CL_CONFIG_USE_VECTORIZER", "false"}}, status);
    Check(status == 0, "the run without the vectoriser failed:\n" + off);
    const size_t at = off.find(kImageResults);
    if (at == std::string::npos)
        return 1;
    const std::string expected = off.substr(at + std::strlen(kImageResults));
    Check(!expected.empty(),
          "the scalar run printed too few checksums:\n" + expected);
    unsetenv("CL_CONFIG_USE_VECTORIZER");
    Device shared;
    cl_program program = shared.Open() ? shared.Build(kImageSource) : nullptr;
    if (!program)
    {
        Check(false, "the shared program did not build");
        return 1;
    }
    std::vector<std::string> results(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            if (t % 2 == 0)
            {
                results[t] = ImageChecksums(shared, program);
                return;
            }
            Device own;
            if (cl_program mine = own.Open() ? own.Build(kImageSource) : nullptr)
            {
                results[t] = ImageChecksums(own, mine);
                clReleaseProgram(mine);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    clReleaseProgram(program);
    for (size_t t = 0; t < results.size(); ++t)
        Check(results[t] == expected, "thread " + std::to_string(t) +
                                          " computed other images than the scalar kernels:\n" +
                                          results[t] + "---\n" + expected);
    return failures == 0 ? 0 : 1;
}

/// The vector clone of each image kernel calls the vector variants of
/// read_imagef and write_imagef at `width` lanes, and no one-item form:
/// one call of each per `width` work-items.
int CheckImageCalls(int width);

std::string VectorClone(const char* source, const std::string& kernel, int width,
                        std::string& log)
{
    std::string options = "-print-after=vplan-vec";
    if (const char* given = std::getenv("CL_CONFIG_LLVM_OPTIONS"))
        options = std::string(given) + " " + options;
    setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
    char path[] = "/tmp/zemyx-vector-ir-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
    {
        std::perror("mkstemp");
        return {};
    }
    unlink(path);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    bool built = false;
    {
        Device device;
        if (device.Open())
            if (cl_program program = device.Build(source))
            {
                built = true;
                log = LogLines(device, program);
                clReleaseProgram(program);
            }
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string printed;
    char buffer[1 << 16];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof(buffer))) > 0;)
        printed.append(buffer, static_cast<size_t>(n));
    close(file);
    if (!built)
    {
        std::fprintf(stderr, "%s", printed.c_str());
        Check(false, kernel + " did not build");
        return {};
    }
    // The last printing of the clone: "; *** IR Dump After ... on
    // _ZGV<isa>N<width>..._<kernel> ***" up to the next printing.
    const std::string clone = "N" + std::to_string(width);
    std::string body;
    for (size_t at = printed.find("; *** IR Dump After "); at != std::string::npos;)
    {
        const size_t next = printed.find("; *** IR Dump After ", at + 1);
        const std::string section = printed.substr(at, next == std::string::npos ? next : next - at);
        const std::string header = section.substr(0, section.find('\n'));
        const size_t on = header.find(" on _ZGV");
        if (on != std::string::npos && header.find(clone, on) != std::string::npos &&
            header.find("_" + kernel + " ***", on) != std::string::npos)
            body = section;
        at = next;
    }
    if (body.empty())
        std::fprintf(stderr, "%s", printed.c_str());
    return body;
}

int CheckImageCalls(int width)
{
    const char* given = std::getenv("CL_CONFIG_LLVM_OPTIONS");
    const std::string options = given ? given : "";
    const std::string lanes = std::to_string(width);
    // The variants' vector functions: the lanes' coordinates (and colours)
    // one after the other, <2 x width> ints and <4 x width> floats.
    // The masked variants take the mask last, `width` uints.
    const std::string read = "@_Z11read_imagef14ocl_image2d_roDv" + std::to_string(2 * width) + "_i";
    const std::string write = "@_Z12write_imagef14ocl_image2d_woDv" + std::to_string(2 * width) +
                              "_iDv" + std::to_string(4 * width) + "_f";
    const std::string mask = "Dv" + lanes + "_j(";
    const struct
    {
        const char* kernel;
        bool readMasked, writeMasked;
    } kernels[] = {{"im_copy", false, false},       {"im_outside", false, false},
                   {"im_guarded", true, true},      {"im_masked", true, true},
                   {"im_masked_read", true, false}, {"im_masked_write", false, true},
                   {"im_thirds", true, true}};
    std::string log;
    for (const auto& [kernel, readMasked, writeMasked] : kernels)
    {
        if (given)
            setenv("CL_CONFIG_LLVM_OPTIONS", options.c_str(), 1);
        else
            unsetenv("CL_CONFIG_LLVM_OPTIONS");
        const std::string body = VectorClone(kImageSource, kernel, width, log);
        Check(!body.empty(), std::string("no vector clone of ") + kernel + " at width " + lanes);
        const std::string masked[] = {read + mask, write + mask};
        const std::string unmasked[] = {read + "(", write + "("};
        Check(Count(body, readMasked ? masked[0] : unmasked[0]) == 1 &&
                  Count(body, writeMasked ? masked[1] : unmasked[1]) == 1 &&
                  Count(body, readMasked ? unmasked[0] : masked[0]) == 0 &&
                  Count(body, writeMasked ? unmasked[1] : masked[1]) == 0,
              std::string("the vector clone of ") + kernel + " does not call each image variant" +
                  (readMasked || writeMasked ? " (masked where a lane condition holds it)" : "") +
                  " once per " + lanes + " items");
        // The scalar loop the clone was made from stays behind the vector
        // code, unreachable, until later passes drop it.
        const size_t from = body.find("\nvector.body:"), to = body.find("\nsimd.loop.header:");
        const std::string vector = from < to ? body.substr(from, to - from) : std::string();
        Check(!vector.empty() &&
                  vector.find("@_Z11read_imagef14ocl_image2d_roDv2_i(") == std::string::npos &&
                  vector.find("@_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(") == std::string::npos,
              std::string("the vector code of ") + kernel + " calls a one-item image built-in");
        if (failures != 0)
            std::fprintf(stderr, "%s\n", body.c_str());
    }
    CheckVectorised(log, {"im_copy", "im_outside", "im_guarded", "im_masked", "im_masked_read",
                          "im_masked_write", "im_thirds"},
                    width);
    if (failures != 0)
        std::fprintf(stderr, "%s\n", log.c_str());
    return failures == 0 ? 0 : 1;
}

/// The small sizes only: the runs of many threads at once stay short.
constexpr size_t kSmallItems = 1000;

int RunHere(bool logOnly, bool small)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    std::string log;
    const std::string lines = RunKernels(logOnly ? 0 : small ? kSmallItems : SIZE_MAX, &log);
    if (logOnly)
    {
        std::printf("%s\n", log.c_str());
        return failures == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "%s\n", log.c_str());
    std::fputs(lines.c_str(), stdout);
    return failures == 0 && !lines.empty() ? 0 : 1;
}

/// `count` threads build and run the small sizes at once; each must print
/// what the scalar kernels print in a child without the vectoriser.
int RunThreads(int count)
{
    int status = 0;
    const std::string off =
        RunChild("run small", {{"CL_CONFIG_USE_VECTORIZER", "false"}}, status);
    Check(status == 0 && !off.empty(), "the run without the vectoriser failed");
    unsetenv("CL_CONFIG_USE_VECTORIZER");
    std::vector<std::string> results(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] { results[t] = RunKernels(kSmallItems, nullptr); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        Check(results[t] == off, "thread " + std::to_string(t) +
                                     " computed other results than the scalar kernels:\n" +
                                     results[t] + "---\n" + off);
    return failures == 0 ? 0 : 1;
}

// ---- Hostile launches: tables with null slots, many workers and threads ----

/// The line between the build log and the checksums of the hostile runs.
const char* const kHostileResults = "--- hostile checksums\n";

/// The work-items' table slots of one pattern: `rotate` moves every slot
/// on by three at each launch, so that no two launches call the same
/// targets at the same items.
struct HostileSlots
{
    const char* name;
    std::vector<cl_int> sel;
    bool rotate = false;
};

/// The slot of `s` moved off a null slot of "tables64" (n % 7 == 3).
cl_int NonNullSlot(cl_int s)
{
    return (s & 63) % 7 == 3 ? (s & 63) + 1 : s & 63;
}

/// One launch of `kernel` over `global` items from `offset` in groups of
/// `local` (0: the library's), its output filled with 0x7f first: the
/// checksum of the whole output.
uint64_t HostileLaunch(cl_command_queue queue, cl_kernel kernel, cl_mem out, size_t items,
                       size_t offset, size_t global, size_t local)
{
    const cl_int fill = 0x7f7f7f7f;
    Check(clEnqueueFillBuffer(queue, out, &fill, sizeof(fill), 0, items * 4, 0, nullptr,
                              nullptr) == CL_SUCCESS,
          "clEnqueueFillBuffer");
    Check(clEnqueueNDRangeKernel(queue, kernel, 1, &offset, &global, local ? &local : nullptr, 0,
                                 nullptr, nullptr) == CL_SUCCESS,
          "clEnqueueNDRangeKernel");
    std::vector<cl_int> result(items);
    Check(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, items * 4, result.data(), 0, nullptr,
                              nullptr) == CL_SUCCESS,
          "clEnqueueReadBuffer");
    return Fnv(result.data(), items * 4);
}

/// Builds "spir12_indirect_hostile.bc" and runs its kernels over global
/// sizes 1, width - 1, width + 1 and 2^20 + 3, from offsets 0 and 1021, in
/// odd groups, with slots of one target, of mixed targets and null slots,
/// null on every other item, null on every item, and rotated at every
/// launch; "ih_cond" gets null slots only on items at or over its limit,
/// and its limit is INT_MIN where every slot is null. Then four host
/// threads, each with kernels of its own, run "ih_guard" and "ih_chain" on
/// one queue and on a queue each: their checksums must be the sequential
/// ones.
int RunHostileIndirect(const std::string& folder, size_t width)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = BuildBinary(device, folder + "/spir12_indirect_hostile.bc");
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kHostileResults);
    constexpr size_t kLarge = (size_t{1} << 20) + 3, kOffset = 1021, kItems = kLarge + kOffset;
    std::mt19937 random(20270104u);
    std::vector<cl_int> in(kItems);
    for (cl_int& x : in)
        x = static_cast<cl_int>(random());
    for (size_t i = 0; i < kItems; i += 97)
        in[i] = i % 2 ? INT_MIN : INT_MAX;
    std::vector<HostileSlots> patterns{{"one", {}}, {"mixed", {}}, {"null_odd", {}},
                                       {"all_null", {}}, {"rotating", {}, true}};
    for (size_t i = 0; i < kItems; ++i)
    {
        patterns[0].sel.push_back(5);
        patterns[1].sel.push_back(static_cast<cl_int>(random()));
        patterns[2].sel.push_back(i % 2 ? 10 : static_cast<cl_int>(i % 64));
        patterns[3].sel.push_back(3);
        patterns[4].sel.push_back(static_cast<cl_int>(i * 5));
    }
    cl_int error = CL_SUCCESS;
    cl_mem bin = device.Buffer(kItems * 4, in.data());
    cl_mem bsel = clCreateBuffer(device.context, CL_MEM_READ_WRITE, kItems * 4, nullptr, &error);
    cl_mem bout = clCreateBuffer(device.context, CL_MEM_READ_WRITE, kItems * 4, nullptr, &error);
    std::vector<size_t> sizes{1, width + 1, kLarge};
    if (width > 2)
        sizes.insert(sizes.begin() + 1, width - 1);
    std::vector<std::string> sequential;
    int launch = 0;
    for (const char* name : {"ih_guard", "ih_cond", "ih_chain", "ih_single"})
    {
        cl_kernel kernel = clCreateKernel(program, name, &error);
        Check(error == CL_SUCCESS, std::string("no kernel ") + name);
        if (error != CL_SUCCESS)
            continue;
        const bool cond = std::string(name) == "ih_cond";
        for (const HostileSlots& pattern : patterns)
            for (size_t global : sizes)
                for (size_t offset : {size_t{0}, kOffset})
                    for (size_t local : {0, 1, 3, 7, 13})
                    {
                        if (local > global || (global == kLarge && local > 0 && local < 7))
                            continue;
                        const cl_int step = pattern.rotate ? 3 * launch++ : 0;
                        const bool none = std::string(pattern.name) == "all_null";
                        const cl_int limit = none ? INT_MIN : 0;
                        std::vector<cl_int> sel(pattern.sel);
                        for (size_t i = 0; i < kItems; ++i)
                        {
                            sel[i] += step;
                            if (cond && !none)
                                sel[i] = in[i] < limit ? NonNullSlot(sel[i]) : 3;
                        }
                        Check(clEnqueueWriteBuffer(device.queue, bsel, CL_TRUE, 0, kItems * 4,
                                                   sel.data(), 0, nullptr,
                                                   nullptr) == CL_SUCCESS,
                              "clEnqueueWriteBuffer");
                        const cl_mem buffers[] = {bin, bsel, bout};
                        for (cl_uint m = 0; m < 3; ++m)
                            clSetKernelArg(kernel, m, sizeof(cl_mem), &buffers[m]);
                        if (cond)
                            clSetKernelArg(kernel, 3, sizeof(limit), &limit);
                        char line[160];
                        std::snprintf(line, sizeof(line), "%s %s %zu+%zu/%zu %016llx\n", name,
                                      pattern.name, offset, global, local,
                                      static_cast<unsigned long long>(HostileLaunch(
                                          device.queue, kernel, bout, kItems, offset, global,
                                          local)));
                        std::fputs(line, stdout);
                        if (std::string(pattern.name) == "mixed" && !cond && offset == kOffset &&
                            std::string(name) != "ih_single")
                            sequential.push_back(line);
                    }
        clReleaseKernel(kernel);
    }
    // The mixed slots again, from four host threads at once.
    Check(clEnqueueWriteBuffer(device.queue, bsel, CL_TRUE, 0, kItems * 4, patterns[1].sel.data(),
                               0, nullptr, nullptr) == CL_SUCCESS,
          "clEnqueueWriteBuffer");
    for (bool shared : {true, false})
    {
        std::vector<std::vector<std::string>> lines(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < lines.size(); ++t)
            threads.emplace_back([&, t] {
                cl_int failed = CL_SUCCESS;
                cl_command_queue queue =
                    shared ? device.queue
                           : clCreateCommandQueueWithProperties(device.context, device.device,
                                                                nullptr, &failed);
                cl_mem out =
                    clCreateBuffer(device.context, CL_MEM_READ_WRITE, kItems * 4, nullptr, &failed);
                Check(failed == CL_SUCCESS, "a thread's queue or buffer");
                for (const char* name : {"ih_guard", "ih_chain"})
                {
                    cl_kernel kernel = clCreateKernel(program, name, &failed);
                    const cl_mem buffers[] = {bin, bsel, out};
                    for (cl_uint m = 0; m < 3; ++m)
                        clSetKernelArg(kernel, m, sizeof(cl_mem), &buffers[m]);
                    for (size_t global : sizes)
                        for (size_t local : {0, 1, 3, 7, 13})
                        {
                            if (local > global || (global == kLarge && local > 0 && local < 7))
                                continue;
                            char line[160];
                            std::snprintf(line, sizeof(line), "%s mixed %zu+%zu/%zu %016llx\n",
                                          name, kOffset, global, local,
                                          static_cast<unsigned long long>(HostileLaunch(
                                              queue, kernel, out, kItems, kOffset, global, local)));
                            lines[t].push_back(line);
                        }
                    clReleaseKernel(kernel);
                }
                clReleaseMemObject(out);
                if (!shared)
                    clReleaseCommandQueue(queue);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t t = 0; t < lines.size(); ++t)
            Check(lines[t] == sequential, "host thread " + std::to_string(t) +
                                              (shared ? " on the shared queue" : " on its own queue") +
                                              " computed other results than the sequential launches");
    }
    for (cl_mem m : {bin, bsel, bout})
        clReleaseMemObject(m);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// Math built-ins behind divergent ifs (sin, cos and exp of float and of
/// double) and chains of half mads of every vector width, each under a
/// lane condition: the forms a forced factor can pump or cut.
const char* const kHostileMathSource =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "kernel void hm_trig(global const float* a, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i], r;\n"
    "  if (x > 0.25f) r = sin(x) * cos(x * 0.5f);\n"
    "  else if (x < -1.0f) r = exp(x);\n"
    "  else r = cos(x) - exp(x * 0.5f);\n"
    "  out[i] = as_uint(r);\n"
    "}\n"
    "kernel void hm_trig_d(global const float* a, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  double x = (double)a[i] * 1.5, r = 0.0;\n"
    "  if (x > 0.0) r = sin(x) - cos(x);\n"
    "  else if (x > -3.0) r = exp(x) + sin(x);\n"
    "  ulong b = as_ulong(r);\n"
    "  out[2 * i] = (uint)b;\n"
    "  out[2 * i + 1] = (uint)(b >> 32);\n"
    "}\n"
    "kernel void hm_mad1(global const float* a, global uint* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  half x = (half)a[i], y = (half)(a[i] * 0.375f), z = 0.125h;\n"
    "  for (int k = 0; k < 5; ++k) { x = mad(x, y, z); z = mad(z, x, y); }\n"
    "  if (a[i] > 1.0f) x = mad(x, x, z);\n"
    "  out[i] = as_ushort(x);\n"
    "}\n"
    "#define HM(N) kernel void hm_mad##N(global const float* a, global uint* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  half##N x = convert_half##N(vload##N(0, a + i)), y = x * 0.375h, z = (half##N)0.125h;\\\n"
    "  for (int k = 0; k < 5; ++k) { x = mad(x, y, z); z = mad(z, x, y); }\\\n"
    "  x = select(x, mad(x, x, z), convert_short##N(vload##N(0, a + i) > 1.0f));\\\n"
    "  vstore##N(convert_uint##N(as_ushort##N(x)), i, out);\\\n"
    "}\n"
    "HM(2) HM(3) HM(4) HM(8) HM(16)\n";

/// Runs the kernels of kHostileMathSource over global sizes around every
/// forced factor (1, 3, 5, 7, 9, 15, 17, 31, 33, 1000 and 4099), from
/// offsets 0 and 7, in groups the library picks and of 1, 3 and 5 items,
/// over inputs in [-4, 4) with NaN, infinities, signed zeros, huge and
/// tiny values among them: one checksum line per kernel and launch. Each
/// lane of the halfN chains must equal the half chain of its input.
int RunHostileMath()
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kHostileMathSource);
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kHostileResults);
    constexpr size_t kItems = 4099 + 7 + 16, kWords = kItems * 16;
    std::mt19937 random(20270105u);
    std::vector<float> a(kItems);
    for (float& x : a)
        x = static_cast<float>(random() % 4096) / 512.0f - 4.0f;
    const float specials[] = {NAN, INFINITY, -INFINITY, -0.0f, 0.0f, 1e30f, -1e30f, 1e-40f, 65504.0f, 70000.0f};
    for (size_t i = 0; i < kItems; i += 13)
        a[i] = specials[i / 13 % (sizeof(specials) / sizeof(*specials))];
    cl_int error = CL_SUCCESS;
    cl_mem ba = device.Buffer(kItems * 4, a.data());
    cl_mem bout = clCreateBuffer(device.context, CL_MEM_READ_WRITE, kWords * 4, nullptr, &error);
    for (const char* name : {"hm_trig", "hm_trig_d", "hm_mad1", "hm_mad2", "hm_mad3", "hm_mad4",
                             "hm_mad8", "hm_mad16"})
    {
        cl_kernel kernel = clCreateKernel(program, name, &error);
        Check(error == CL_SUCCESS, std::string("no kernel ") + name);
        if (error != CL_SUCCESS)
            continue;
        const cl_mem buffers[] = {ba, bout};
        for (cl_uint m = 0; m < 2; ++m)
            clSetKernelArg(kernel, m, sizeof(cl_mem), &buffers[m]);
        for (size_t global : {1, 3, 5, 7, 9, 15, 17, 31, 33, 1000, 4099})
            for (size_t offset : {0, 7})
                for (size_t local : {0, 1, 3, 5})
                {
                    if (local > global)
                        continue;
                    char line[160];
                    std::snprintf(line, sizeof(line), "%s %zu+%zu/%zu %016llx\n", name, offset,
                                  global, local,
                                  static_cast<unsigned long long>(HostileLaunch(
                                      device.queue, kernel, bout, kWords, offset, global, local)));
                    std::fputs(line, stdout);
                }
        clReleaseKernel(kernel);
    }
    // Lane j of item i of a chain of halfN mads reads a[i + j], as item
    // i + j of the chain of half mads does: both must round alike.
    constexpr size_t kChains = 1000;
    std::vector<cl_uint> one(kChains + 16), wide(kChains * 16);
    device.Run(program, "hm_mad1", {ba, bout}, {}, kChains + 16, 1);
    device.Read(bout, one.size() * 4, one.data());
    for (int n : {2, 3, 4, 8, 16})
    {
        const std::string name = "hm_mad" + std::to_string(n);
        device.Run(program, name, {ba, bout}, {}, kChains, 1);
        device.Read(bout, wide.size() * 4, wide.data());
        size_t differ = 0;
        for (size_t i = 0; i < kChains; ++i)
            for (int j = 0; j < n; ++j)
                differ += wide[i * static_cast<size_t>(n) + static_cast<size_t>(j)] !=
                          one[i + static_cast<size_t>(j)];
        Check(differ == 0, name + ": " + std::to_string(differ) +
                               " lanes round otherwise than the chain of half mads");
    }
    clReleaseMemObject(ba);
    clReleaseMemObject(bout);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// The part of a hostile run's output after its marker, or "" without one.
std::string HostileChecksums(const std::string& output)
{
    const size_t at = output.find(kHostileResults);
    return at == std::string::npos ? std::string() : output.substr(at);
}

/// "hostile-indirect": the vectoriser's kernels on 1, 4 and 15 workers
/// against the scalar ones on 4, bit for bit; the kernels named are vector
/// code at `width`. "hostile-math": the vectoriser's kernels at each forced
/// factor of `factors` against the scalar ones, bit for bit; the kernels
/// named are vector code at each factor up to 16.
int CompareHostile(const std::string& run, const std::vector<std::string>& factors, int width,
                   const std::vector<std::string>& kernels)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    int status = 0;
    const std::string off = RunChild(
        run, {{"CL_CONFIG_USE_VECTORIZER", "false"}, {"CL_CONFIG_CPU_TBB_NUM_WORKERS", "4"}}, status);
    Check(status == 0 && !HostileChecksums(off).empty(),
          "the run without the vectoriser failed:\n" + off);
    unsetenv("CL_CONFIG_USE_VECTORIZER");
    const char* const forced = std::getenv("CL_CONFIG_CPU_VECTORIZER_MODE");
    const std::string mode = forced ? forced : "";
    for (const std::string& factor : factors)
        for (const char* workers : {"1", "4", "15"})
        {
            if (run.rfind("hostile-math", 0) == 0 && std::string(workers) != "15")
                continue;
            const std::string on = RunChild(
                run,
                {{"CL_CONFIG_CPU_TBB_NUM_WORKERS", workers},
                 {"CL_CONFIG_CPU_VECTORIZER_MODE", factor == "-" ? mode : factor}},
                status);
            Check(status == 0 && HostileChecksums(on) == HostileChecksums(off),
                  "the vector kernels at factor " + factor + " on " + workers +
                      " workers compute other results than the scalar ones:\n" + on + "---\n" +
                      off);
            // The vectoriser takes no factor above 16: at 32 the kernels stay scalar.
            const int at = factor == "-" ? width : std::atoi(factor.c_str());
            if (!kernels.empty() && std::string(workers) == "15" && at <= 16)
                CheckVectorised(on.substr(0, on.find(kHostileResults)), kernels, at);
        }
    return failures == 0 ? 0 : 1;
}

/// Chains of half mads of every vector width: through a loop's carried
/// value, through selects, with values leaving the chain for a store of
/// its bits, a comparison and a half multiply; beside them chains of fma
/// and single mads, which no chain of mads reaches.
const char* const kHalfChainSource =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#define LD1(p) ((half)p[i])\n"
    "#define ST1(v) out[i] = as_ushort(v)\n"
    "#define LDN(N, p) convert_half##N(vload##N(i, p))\n"
    "#define STN(N, v) vstore##N(as_ushort##N(v), i, out)\n"
    "#define HC(N, T, LD, ST) \\\n"
    "kernel void hc_loop##N(global const float* a, global const float* b, global const float* c, global ushort* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  T x = LD(a), s = LD(b), y = LD(c);\\\n"
    "  for (int k = 0; k < 12; ++k) x = mad(x, s, y);\\\n"
    "  T z = y;\\\n"
    "  for (int k = 0; k < 12; ++k) z = mad(z, s, x);\\\n"
    "  ST(z);\\\n"
    "}\\\n"
    "kernel void hc_select##N(global const float* a, global const float* b, global const float* c, global ushort* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  T x = LD(a), s = LD(b), y = LD(c);\\\n"
    "  for (int k = 0; k < 6; ++k) { T p = mad(x, s, y), q = mad(y, s, x); x = (k & 1) ? p : q; y = p; }\\\n"
    "  x = y > (T)0.0h ? mad(x, s, x) : x;\\\n"
    "  ST(mad(x, s, y));\\\n"
    "}\\\n"
    "kernel void hc_leave##N(global const float* a, global const float* b, global const float* c, global ushort* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  T x = LD(a), s = LD(b), y = LD(c);\\\n"
    "  x = mad(mad(x, s, y), s, y);\\\n"
    "  T t = x * s;\\\n"
    "  T z = mad(t, s, x);\\\n"
    "  ST(mad(z, z, t));\\\n"
    "}\\\n"
    "kernel void hc_fma##N(global const float* a, global const float* b, global const float* c, global ushort* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  T x = LD(a), s = LD(b), y = LD(c);\\\n"
    "  for (int k = 0; k < 6; ++k) x = fma(x, s, y);\\\n"
    "  ST(x);\\\n"
    "}\\\n"
    "kernel void hc_single##N(global const float* a, global const float* b, global const float* c, global ushort* out) {\\\n"
    "  size_t i = get_global_id(0);\\\n"
    "  T x = LD(a), s = LD(b), y = LD(c);\\\n"
    "  ST(mad(x, s, y) * s);\\\n"
    "}\n"
    "#define LD2(p) LDN(2, p)\n#define ST2(v) STN(2, v)\n"
    "#define LD3(p) LDN(3, p)\n#define ST3(v) STN(3, v)\n"
    "#define LD4(p) LDN(4, p)\n#define ST4(v) STN(4, v)\n"
    "#define LD8(p) LDN(8, p)\n#define ST8(v) STN(8, v)\n"
    "#define LD16(p) LDN(16, p)\n#define ST16(v) STN(16, v)\n"
    "HC(1, half, LD1, ST1) HC(2, half2, LD2, ST2) HC(3, half3, LD3, ST3) HC(4, half4, LD4, ST4)\n"
    "HC(8, half8, LD8, ST8) HC(16, half16, LD16, ST16)\n";

const char* const kHalfChainResults = "-- half mad chains --\n";

/// float rounded to half and back.
float ToHalf(float v) { return static_cast<float>(static_cast<_Float16>(v)); }

uint16_t HalfBits(float v)
{
    const _Float16 h = static_cast<_Float16>(v);
    uint16_t bits = 0;
    std::memcpy(&bits, &h, sizeof(bits));
    return bits;
}

/// The bits kernel `kind` (hc_loop, hc_select, hc_leave, hc_single) stores
/// for one lane of inputs (a, b, c): with `promoted`, a value of a chain of
/// mads stays in float until it leaves the chain; without, every mad rounds.
uint16_t HalfChainModel(const std::string& kind, bool promoted, float a, float b, float c)
{
    auto keep = [promoted](float v) { return promoted ? v : ToHalf(v); };
    auto mad = [&keep](float x, float y, float z) { return keep(std::fma(x, y, z)); };
    float x = ToHalf(a), s = ToHalf(b), y = ToHalf(c);
    if (kind == "hc_loop")
    {
        for (int k = 0; k < 12; ++k)
            x = mad(x, s, y);
        float z = y;
        for (int k = 0; k < 12; ++k)
            z = mad(z, s, x);
        return HalfBits(z);
    }
    if (kind == "hc_select")
    {
        for (int k = 0; k < 6; ++k)
        {
            const float p = mad(x, s, y), q = mad(y, s, x);
            x = (k & 1) ? p : q;
            y = p;
        }
        x = ToHalf(y) > 0.0f ? mad(x, s, x) : x;
        return HalfBits(mad(x, s, y));
    }
    if (kind == "hc_leave")
    {
        x = mad(mad(x, s, y), s, y);
        const float t = ToHalf(ToHalf(x) * s);
        const float z = mad(t, s, x);
        return HalfBits(mad(z, z, t));
    }
    // hc_single: one mad, rounded before the half multiply.
    return HalfBits(ToHalf(std::fma(x, s, y)) * s);
}

bool SameHalf(uint16_t x, uint16_t y)
{
    auto isNaN = [](uint16_t v) { return (v & 0x7c00) == 0x7c00 && (v & 0x3ff) != 0; };
    return x == y || (isNaN(x) && isNaN(y));
}

/// Runs the kernels of kHalfChainSource over 4096 items in groups of 64 and
/// over 777 in groups of 7, on inputs in [-4, 4) (the factor in (-1, 1))
/// with NaN, infinities, signed zeros, half's largest value, values past
/// it and half subnormals among them: one checksum line per kernel and
/// launch. With `promoted` every lane must hold the chains computed in float,
/// without it the chains rounded at every mad (except fma, whose lanes are
/// only summed).
int RunHalfChains(bool promoted)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kHalfChainSource);
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kHalfChainResults);
    constexpr size_t kItems = 4096, kLanes = kItems * 16;
    std::mt19937 random(20270101u);
    std::vector<float> a(kLanes), b(kLanes), c(kLanes);
    for (size_t i = 0; i < kLanes; ++i)
    {
        a[i] = static_cast<float>(random() % 4096) / 512.0f - 4.0f;
        b[i] = static_cast<float>(random() % 2047) / 1024.0f - 0.999f;
        c[i] = static_cast<float>(random() % 4096) / 512.0f - 4.0f;
    }
    const float specials[] = {NAN, INFINITY, -INFINITY, -0.0f, 0.0f, 65504.0f, -70000.0f,
                              6e-8f, -3e-5f, 40000.0f, 1e-3f};
    for (size_t i = 0; i < kLanes; i += 29)
        (i % 3 == 0 ? a : i % 3 == 1 ? b : c)[i] = specials[i / 29 % std::size(specials)];
    cl_mem ba = device.Buffer(kLanes * 4, a.data()), bb = device.Buffer(kLanes * 4, b.data()),
           bc = device.Buffer(kLanes * 4, c.data());
    cl_int error = CL_SUCCESS;
    cl_mem bout = clCreateBuffer(device.context, CL_MEM_READ_WRITE, kLanes * 2, nullptr, &error);
    std::vector<uint16_t> out(kLanes);
    size_t modelsDiffer = 0;
    for (const char* kind : {"hc_loop", "hc_select", "hc_leave", "hc_fma", "hc_single"})
        for (int n : {1, 2, 3, 4, 8, 16})
        {
            const std::string name = kind + std::to_string(n);
            const size_t width = n == 3 ? 3 : static_cast<size_t>(n);
            for (const auto& [global, local] : {std::pair<size_t, size_t>{kItems, 64}, {777, 7}})
            {
                std::fill(out.begin(), out.end(), uint16_t(0xdead));
                Check(clEnqueueWriteBuffer(device.queue, bout, CL_TRUE, 0, out.size() * 2,
                                           out.data(), 0, nullptr, nullptr) == CL_SUCCESS,
                      "clEnqueueWriteBuffer");
                device.Run(program, name, {ba, bb, bc, bout}, {}, global, local);
                device.Read(bout, out.size() * 2, out.data());
                size_t wrong = 0;
                for (size_t lane = 0; std::string(kind) != "hc_fma" && lane < global * width; ++lane)
                {
                    const uint16_t want = HalfChainModel(kind, promoted, a[lane], b[lane], c[lane]);
                    wrong += !SameHalf(out[lane], want);
                    modelsDiffer +=
                        !SameHalf(want, HalfChainModel(kind, !promoted, a[lane], b[lane], c[lane]));
                }
                Check(wrong == 0, name + ": " + std::to_string(wrong) + " lanes of " +
                                      std::to_string(global * width) + " differ from the " +
                                      (promoted ? "float" : "rounded") + " chains");
                char line[160];
                std::snprintf(line, sizeof(line), "%s %zu/%zu %016llx\n", name.c_str(), global,
                              local,
                              static_cast<unsigned long long>(Fnv(out.data(), global * width * 2)));
                std::fputs(line, stdout);
            }
        }
    // The inputs must tell the two readings apart, or the rows prove nothing.
    Check(modelsDiffer > 0, "no lane tells the float chains from the rounded ones");
    for (cl_mem m : {ba, bb, bc, bout})
        clReleaseMemObject(m);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

/// The lines after kHalfChainResults of `output` whose kernel name starts
/// with one of `kinds`.
std::string HalfChainLines(const std::string& output, std::initializer_list<const char*> kinds)
{
    const size_t at = output.find(kHalfChainResults);
    std::string lines;
    if (at == std::string::npos)
        return lines;
    std::istringstream rest(output.substr(at + std::strlen(kHalfChainResults)));
    for (std::string line; std::getline(rest, line);)
        for (const char* kind : kinds)
            if (line.rfind(kind, 0) == 0)
                lines += line + "\n";
    return lines;
}

/// The chains with the promotion on and off, each with the vectoriser on
/// and off: each child against its own reading, the vector kernels bit for
/// bit as the scalar ones, and fma and the single mads alike both ways.
/// With the promotion on, the build log must say that `kernels` were
/// vectorised at `width`.
int CompareHalfChains(int width, const std::vector<std::string>& kernels)
{
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    const std::string off = "-sycl-kernel-promote-half-mad-chains=false";
    std::map<std::string, std::string> outputs;
    for (const bool promoted : {true, false})
        for (const char* vectorizer : {"", "false"})
        {
            int status = 0;
            const std::string key = std::string(promoted ? "on" : "off") + (*vectorizer ? "/scalar" : "/vector");
            outputs[key] = RunChild(promoted ? "half-mad-run promoted" : "half-mad-run rounded",
                                    {{"CL_CONFIG_USE_VECTORIZER", vectorizer},
                                     {"CL_CONFIG_LLVM_OPTIONS", promoted ? "" : off}},
                                    status);
            Check(status == 0 && outputs[key].find(kHalfChainResults) != std::string::npos,
                  "the half chains with the promotion " + key + " failed:\n" + outputs[key]);
        }
    const auto all = {"hc_"};
    for (const char* promotion : {"on", "off"})
    {
        const std::string vector = HalfChainLines(outputs[std::string(promotion) + "/vector"], all);
        const std::string scalar = HalfChainLines(outputs[std::string(promotion) + "/scalar"], all);
        Check(!vector.empty() && vector == scalar,
              std::string("with the promotion ") + promotion +
                  " the vector kernels compute other chains than the scalar ones:\n" + vector +
                  "---\n" + scalar);
    }
    const std::string& log = outputs["on/vector"];
    CheckVectorised(log.substr(0, log.find(kHalfChainResults)), kernels, width);
    const auto untouched = {"hc_fma", "hc_single"};
    Check(HalfChainLines(outputs["on/vector"], untouched) ==
              HalfChainLines(outputs["off/vector"], untouched),
          "fma or a single mad computes otherwise with the promotion");
    return failures == 0 ? 0 : 1;
}

} // namespace

// --- sincos into an element of an array -----------------------------------

/// Kernels whose sincos stores its cosine where an element of an array
/// says: a private array or a global buffer, at an index the same for the
/// work-group's items or the item's own, and under a condition of the
/// item. No call has a private of its own for a vector sincos to fill, so
/// each lane makes its own scalar call with its own pointer; the rest of
/// the kernel is vector code, enough of it that the vector kernel pays.
const char* const kSinCosLanesSource =
    "float work(float y, float s) {\n"
    "  float acc = s;\n"
    "  for (int j = 0; j < 24; ++j) acc = acc * y + (float)j * 0.5f;\n"
    "  return acc;\n"
    "}\n"
    "kernel void sc_private_varying(global const float* a, global const float* b, global float* c,\n"
    "                               global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float arr[4] = {0.0f, 0.0f, 0.0f, 0.0f};\n"
    "  int k = (int)(i & 3);\n"
    "  float s = sincos(a[i] * 8.0f, &arr[k]);\n"
    "  out[i] = work(b[i], s + arr[k] + arr[(k + 1) & 3]);\n"
    "}\n"
    "kernel void sc_private_uniform(global const float* a, global const float* b, global float* c,\n"
    "                               global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float arr[4] = {0.0f, 0.0f, 0.0f, 0.0f};\n"
    "  int k = (int)(get_group_id(0) & 3);\n"
    "  float s = sincos(a[i] * 8.0f, &arr[k]);\n"
    "  out[i] = work(b[i], s + arr[k] + arr[(k + 1) & 3]);\n"
    "}\n"
    "kernel void sc_global_varying(global const float* a, global const float* b, global float* c,\n"
    "                              global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float s = sincos(a[i] * 8.0f, &c[i]);\n"
    "  out[i] = work(b[i], s);\n"
    "}\n"
    // Every item of a group writes the group's element: the last one's
    // cosine stays, in either build.
    "kernel void sc_global_uniform(global const float* a, global const float* b, global float* c,\n"
    "                              global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float s = sincos(a[i] * 8.0f, &c[get_group_id(0)]);\n"
    "  out[i] = work(b[i], s);\n"
    "}\n"
    "kernel void sc_divergent(global const float* a, global const float* b, global float* c,\n"
    "                         global float* out) {\n"
    "  size_t i = get_global_id(0);\n"
    "  float x = a[i] * 8.0f, r = b[i];\n"
    "  float arr[4] = {0.0f, 0.0f, 0.0f, 0.0f};\n"
    "  int k = (int)(i & 3);\n"
    "  if (b[i] > 0.0f) {\n"
    "    r = sincos(x, &arr[k]) + arr[k];\n"
    "    r += sincos(r, &c[i]);\n"
    "  }\n"
    "  out[i] = work(b[i], work(a[i], work(b[i], r)));\n"
    "}\n";

const char* const kSinCosLanesResults = "--- sincos lanes\n";

/// Builds the sincos kernels, prints the build log, then a checksum of
/// every kernel's outputs and cosines for sizes the widths divide and sizes
/// they do not, with local sizes dividing them or not.
int RunSinCosLanes()
{
    Device device;
    if (!device.OpenOrFail())
        return 1;
    cl_program program = device.Build(kSinCosLanesSource);
    if (!program)
        return 1;
    std::printf("%s\n%s", LogLines(device, program).c_str(), kSinCosLanesResults);
    constexpr size_t kMax = 4099;
    std::mt19937 random(20270102u);
    std::vector<float> a(kMax), b(kMax);
    for (size_t i = 0; i < kMax; ++i)
    {
        a[i] = static_cast<float>(random() % 65536) / 32768.0f - 1.0f;
        // A third of the items skip the condition.
        b[i] = static_cast<float>(random() % 3) * 0.25f - 0.25f;
    }
    cl_mem ba = device.Buffer(kMax * 4, a.data()), bb = device.Buffer(kMax * 4, b.data());
    const Shape shapes[] = {{1, 1}, {7, 7}, {15, 5}, {16, 16}, {17, 17}, {1000, 100}, {4099, 4099}, {4096, 64}};
    for (const char* name : {"sc_private_varying", "sc_private_uniform", "sc_global_varying",
                             "sc_global_uniform", "sc_divergent"})
        for (const Shape& shape : shapes)
        {
            std::vector<float> c(kMax, -7.0f), out(kMax, -7.0f);
            cl_mem bc = device.Buffer(kMax * 4, c.data()), bout = device.Buffer(kMax * 4, out.data());
            device.Run(program, name, {ba, bb, bc, bout}, {}, shape.global, shape.local);
            device.Read(bc, kMax * 4, c.data());
            device.Read(bout, kMax * 4, out.data());
            clReleaseMemObject(bc);
            clReleaseMemObject(bout);
            std::printf("%s %zu/%zu %016llx %016llx\n", name, shape.global, shape.local,
                        static_cast<unsigned long long>(Fnv(out.data(), kMax * 4)),
                        static_cast<unsigned long long>(Fnv(c.data(), kMax * 4)));
        }
    for (cl_mem m : {ba, bb})
        clReleaseMemObject(m);
    clReleaseProgram(program);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run" || mode == "log")
        return RunHere(mode == "log", argc > 2 && std::string(argv[2]) == "small");
    if (mode == "widths" && argc > 3)
    {
        std::string log;
        Check(RunKernels(0, &log) == "built\n", "the build failed");
        CheckVectorised(log, std::vector<std::string>(argv + 3, argv + argc), std::atoi(argv[2]));
        std::fprintf(stderr, "%s", log.c_str());
        return failures == 0 ? 0 : 1;
    }
    if (mode == "divisions-run")
        return RunDivisions(argc > 2 && std::string(argv[2]) == "build");
    if (mode == "divisions" && argc > 2)
        return CheckDivisions(std::atoi(argv[2]));
    if (mode == "reversed_store" && argc > 2)
        return CheckReversedStore(std::atoi(argv[2]));
    if (mode == "assembly" && argc > 2)
        return CheckAssembly(std::atoi(argv[2]));
    if (mode == "preferred_alignment" && argc > 2)
        return CheckPreferredAlignment(std::atoi(argv[2]));
    if (mode == "int_gid_asm" && argc > 2)
        return CheckWideAssembly(std::atoi(argv[2]),
                                 {"int_gid_float", "int_gid_int", "int_gid_rev_float",
                                  "int_gid_rev_int", "int_gid_guarded"});
    if (mode == "wide_asm" && argc > 3)
        return CheckWideAssembly(std::atoi(argv[2]),
                                 std::vector<std::string>(argv + 3, argv + argc));
    if (mode == "gathers" && argc > 3)
        return CheckGathers(std::string(argv[2]) == "none", std::atoi(argv[3]));
    if (mode == "options" && argc > 2)
    {
        if (!ZemyxHostRunsForcedTier())
            return ZEMYX_SKIP_STATUS;
        int status = 0;
        const std::string with =
            RunChild("run", {{"CL_CONFIG_USE_VECTORIZER", ""}, {"CL_CONFIG_LLVM_OPTIONS", argv[2]}},
                     status);
        Check(status == 0 && !with.empty(), std::string("the run with ") + argv[2] + " failed");
        const std::string without = RunChild("run", {{"CL_CONFIG_LLVM_OPTIONS", ""}}, status);
        Check(status == 0 && !without.empty(), "the run without the options failed");
        Check(with == without, std::string("the kernels compute other results with ") + argv[2] +
                                   ":\n" + with + "---\n" + without);
        return failures == 0 ? 0 : 1;
    }
    if (mode == "edges-run")
        return RunEdges();
    if (mode == "images-run")
        return RunImages();
    if (mode == "images-threads" && argc > 2)
        return RunImageThreads(std::max(1, std::atoi(argv[2])));
    if (mode == "image_calls" && argc > 2)
        return CheckImageCalls(std::atoi(argv[2]));
    if (mode == "helpers-run")
        return RunHelpers();
    if (mode == "sincos-lanes-run")
        return RunSinCosLanes();
    if (mode == "indirect-run" && argc > 2)
        return RunIndirect(argv[2]);
    if ((mode == "edges" || mode == "helpers" || mode == "images" || mode == "sincos-lanes" ||
         (mode == "indirect" && argc > 3)) &&
        argc > 2)
    {
        if (!ZemyxHostRunsForcedTier())
            return ZEMYX_SKIP_STATUS;
        // The indirect kernels' folder follows the width.
        const int named = mode == "indirect" ? 4 : 3;
        const std::string run = mode + "-run" + (mode == "indirect" ? " " + std::string(argv[3]) : "");
        const char* const marker = mode == "edges"     ? kEdgeResults
                                   : mode == "helpers" ? kHelperResults
                                   : mode == "images"  ? kImageResults
                                   : mode == "sincos-lanes" ? kSinCosLanesResults
                                                       : kIndirectResults;
        int status = 0;
        const std::string on = RunChild(run, {{"CL_CONFIG_USE_VECTORIZER", ""}}, status);
        Check(status == 0, "the run with the vectoriser failed:\n" + on);
        const std::string off = RunChild(run, {{"CL_CONFIG_USE_VECTORIZER", "false"}}, status);
        Check(status == 0, "the run without the vectoriser failed:\n" + off);
        const size_t onAt = on.find(marker), offAt = off.find(marker);
        Check(onAt != std::string::npos && offAt != std::string::npos &&
                  on.substr(onAt) == off.substr(offAt),
              "the vector kernels compute other results than the scalar ones:\n" + on + "---\n" +
                  off);
        CheckVectorised(on.substr(0, onAt), std::vector<std::string>(argv + named, argv + argc),
                        std::atoi(argv[2]));
        return failures == 0 ? 0 : 1;
    }
    if (mode == "hostile-indirect-run" && argc > 3)
        return RunHostileIndirect(argv[2], static_cast<size_t>(std::atoi(argv[3])));
    if (mode == "hostile-math-run")
        return RunHostileMath();
    if (mode == "hostile-indirect" && argc > 3)
        return CompareHostile(std::string("hostile-indirect-run ") + argv[3] + " " + argv[2], {"-"},
                              std::atoi(argv[2]), std::vector<std::string>(argv + 4, argv + argc));
    if (mode == "hostile-math" && argc > 2)
        return CompareHostile("hostile-math-run", std::vector<std::string>(argv + 2, argv + argc), 0,
                              {"hm_trig", "hm_trig_d", "hm_mad1"});
    if (mode == "half-mad-run" && argc > 2)
        return RunHalfChains(std::string(argv[2]) == "promoted");
    if (mode == "half-mad")
        return CompareHalfChains(argc > 2 ? std::atoi(argv[2]) : 0,
                                 std::vector<std::string>(argv + std::min(argc, 3), argv + argc));
    if (mode == "pairs" && argc > 2)
        return RunPairs(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    if ((mode != "compare" && mode != "threads") || argc < 3)
    {
        std::fprintf(stderr,
                     "usage: %s run [small] | log | compare <width> | widths <width> <kernel>... "
                     "| gathers none|some <width> | reversed_store <width> | preferred_alignment <width> "
                     "| int_gid_asm <width> | wide_asm <width> <kernel>... "
                     "| threads <count> | divisions <width> "
                     "| options <llvm options> | edges <width> <kernel>... "
                     "| helpers <width> <kernel>... | images <width> <kernel>... | images-threads <count> "
                     "| image_calls <width> | indirect <width> <folder> <kernel>... "
                     "| sincos-lanes <width> <kernel>... "
                     "| half-mad [<width> <kernel>...]\n",
                     argv[0]);
        return 2;
    }
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    if (mode == "threads")
        return RunThreads(std::max(1, std::atoi(argv[2])));
    const int width = std::atoi(argv[2]);
    int status = 0;
    const std::string on = RunChild("run", {{"CL_CONFIG_USE_VECTORIZER", ""}}, status);
    Check(status == 0 && !on.empty(), "the run with the vectoriser failed");
    const std::string off = RunChild("run", {{"CL_CONFIG_USE_VECTORIZER", "false"}}, status);
    Check(status == 0 && !off.empty(), "the run without the vectoriser failed");
    Check(on == off, "the vector kernels compute other results than the scalar ones:\n" + on +
                         "---\n" + off);
    if (width > 1)
    {
        const std::string log = RunChild("log", {{"CL_CONFIG_USE_VECTORIZER", ""}}, status);
        std::vector<std::string> widened(kWidened, kWidened + sizeof(kWidened) / sizeof(*kWidened));
        if (argc > 3)
            widened.assign(argv + 3, argv + argc);
        CheckVectorised(log, widened, width);
        std::fprintf(stderr, "%s", log.c_str());
    }
    return failures == 0 ? 0 : 1;
}
