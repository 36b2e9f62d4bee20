/* Sub-group built-ins in kernels that are not vectorised, through the ICD
 * loader with the library's real back end: every family over every type,
 * the queries, ballots, block I/O and sub_group_barrier, checked against a
 * host model of the sub-groups, at OpenCL C 3.0 default and -cl-opt-disable,
 * each with and without -g. Sub-groups are cut along dimension 0: each row
 * of the work-group (one value of local ids 1 and 2) is cut into runs of S
 * work-items, the last run keeps the remainder, and sub-groups are numbered
 * row by row.
 *
 * Arguments: the expected sub-group size S ("any" when it is the processor
 * tier's default, reported by the kernel and by clGetKernelSubGroupInfo),
 * then "rows" (every family and geometry), "reqd" (kernels asking for sizes
 * by attribute), "refuse" (sub-group calls under divergence: computed in
 * vector clones, refused without optimisation), "off" (emulation switched
 * off in CL_CONFIG_LLVM_OPTIONS) or "mode1"/"mode2"/"linear" (the sub-group
 * construction mode of CL_CONFIG_CPU_SUB_GROUP_CONSTRUCTION: sub-groups along
 * user dimension 1 or 2, or along the linearised work-group) or "threads" (application threads that each build
 * the program and check it on a queue of their own, all at once). Exit status
 * 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "CChecks.h"
#include "HostTier.h"

/* Fields of a work-item's record in the queries kernel. */
enum
{
    kQSize, kQMax, kQNum, kQEnqNum, kQId, kQLocalId, kQGlobal0, kQGlobal1, kQGlobal2,
    kQExchanged, kQWritten, kQFields
};

/* Fields of a record of the typed families. */
enum
{
    kFReduceAdd, kFReduceMin, kFReduceMax, kFScanInAdd, kFScanExAdd, kFScanInMax, kFScanExMin,
    kFBroadcast, kFShuffle, kFShuffleXor, kFShuffleUp, kFShuffleDown, kFClustered, kFAllEqual,
    kFBroadcastFirst, kFWritten, kFFields
};

/* Fields of a record of the ballot, vote and block kernel. */
enum
{
    kBAll, kBAny, kBBallotLo, kBBallotHi, kBInverse, kBCount, kBInScan, kBExScan, kBLsb, kBMsb,
    kBEqLo, kBEqHi, kBGeLo, kBGeHi, kBGtLo, kBGtHi, kBLeLo, kBLeHi, kBLtLo, kBLtHi, kBElect,
    kBNuAll, kBNuAny, kBNuAnd, kBNuOr, kBNuXor, kBNuLogicalAnd, kBBlockRead0, kBBlockRead1,
    kBBlockWritten, kBBroadcast3, kBBitOwn, kBBitOther, kBBitHigh, kBBitOutside, kBWritten, kBFields
};

/* A placeholder for a shuffle whose source lane is outside the sub-group. */
#define SENTINEL -12345.0

static const char* kQueries =
    "size_t slot(void) {\n"
    "  size_t s = 0;\n"
    "  for (int d = 2; d >= 0; --d)\n"
    "    s = s * get_global_size(d) + get_global_id(d) - get_global_offset(d);\n"
    "  return s;\n"
    "}\n"
    "kernel void queries(global double* out) {\n"
    "  local int exchange[1024];\n"
    "  global double* o = out + slot() * 11;\n"
    "  uint lid = get_sub_group_local_id();\n"
    "  uint size = get_sub_group_size();\n"
    "  size_t row = get_local_linear_id() - lid;\n"
    "  float4 keep = (float4)(lid, 1.0f, 2.0f, 3.0f);\n"
    "  bool odd = (lid & 1) != 0;\n"
    "  float priv[5];\n"
    "  for (int i = 0; i < 5; ++i) priv[i] = lid * 10 + i;\n"
    "  exchange[get_local_linear_id()] = (int)(get_global_id(0) * 3 + 1);\n"
    /* The writes of the neighbours are visible after the sub-group barrier. */
    "  sub_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  int n = exchange[row + (lid + 1) % size];\n"
    "  work_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  o[0] = size;\n"
    "  o[1] = get_max_sub_group_size();\n"
    "  o[2] = get_num_sub_groups();\n"
    "  o[3] = get_enqueued_num_sub_groups();\n"
    "  o[4] = get_sub_group_id();\n"
    "  o[5] = lid + keep.x - lid + (odd ? 0 : 0) + priv[lid % 5] - (lid * 10 + lid % 5) - keep.x + lid;\n"
    "  o[6] = get_global_id(0);\n"
    "  o[7] = get_global_id(1);\n"
    "  o[8] = get_global_id(2);\n"
    "  o[9] = n;\n"
    "  o[10] += 1;\n"
    "}\n";

/* The typed families; T, NAME and the conversions come from macros. */
static const char* kFamilies =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#define FAMILY(T, NAME)\\\n"
    "kernel void NAME(global double* out) {\\\n"
    "  size_t g = get_global_id(0) - get_global_offset(0)\\\n"
    "      + get_global_size(0) * (get_global_id(1) - get_global_offset(1));\\\n"
    "  global double* o = out + g * 16;\\\n"
    "  T x = (T)((g * 7 + 3) % 23 + 1);\\\n"
    "  uint lid = get_sub_group_local_id();\\\n"
    "  uint size = get_sub_group_size();\\\n"
    "  T shuffled = sub_group_shuffle(x, (lid + 1) % size);\\\n"
    "  T xored = sub_group_shuffle_xor(x, 1u);\\\n"
    "  T up = sub_group_shuffle_up(x, 1u);\\\n"
    "  T down = sub_group_shuffle_down(x, 1u);\\\n"
    "  o[0] = (double)sub_group_reduce_add(x);\\\n"
    "  o[1] = (double)sub_group_reduce_min(x);\\\n"
    "  o[2] = (double)sub_group_reduce_max(x);\\\n"
    "  o[3] = (double)sub_group_scan_inclusive_add(x);\\\n"
    "  o[4] = (double)sub_group_scan_exclusive_add(x);\\\n"
    "  o[5] = (double)sub_group_scan_inclusive_max(x);\\\n"
    "  o[6] = (double)sub_group_scan_exclusive_min(x);\\\n"
    "  o[7] = (double)sub_group_broadcast(x, (size - 1) / 2);\\\n"
    "  o[8] = (double)shuffled;\\\n"
    "  o[9] = (lid ^ 1) < size ? (double)xored : -12345.0;\\\n"
    "  o[10] = lid >= 1 ? (double)up : -12345.0;\\\n"
    "  o[11] = lid + 1 < size ? (double)down : -12345.0;\\\n"
    "  o[12] = (double)sub_group_clustered_reduce_add(x, 2u);\\\n"
    "  o[13] = (double)sub_group_non_uniform_all_equal(x);\\\n"
    "  o[14] = (double)sub_group_broadcast_first(x);\\\n"
    "  o[15] += 1;\\\n"
    "}\n"
    "FAMILY(char, f_char) FAMILY(uchar, f_uchar) FAMILY(short, f_short) FAMILY(ushort, f_ushort)\n"
    "FAMILY(int, f_int) FAMILY(uint, f_uint) FAMILY(long, f_long) FAMILY(ulong, f_ulong)\n"
    "FAMILY(float, f_float) FAMILY(double, f_double) FAMILY(half, f_half)\n";

static const char* kBallots =
    "kernel void ballots(global double* out, global const uint* in, global uint* written) {\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\n"
    "  global double* o = out + g * 36;\n"
    "  uint lid = get_sub_group_local_id();\n"
    "  uint x = (uint)((g * 7 + 3) % 23 + 1);\n"
    "  uint4 b = sub_group_ballot((x & 1) != 0);\n"
    "  o[0] = sub_group_all(x > 2);\n"
    "  o[1] = sub_group_any(x > 20);\n"
    "  o[2] = b.x;\n"
    "  o[3] = b.y;\n"
    "  o[4] = sub_group_inverse_ballot(b);\n"
    "  o[5] = sub_group_ballot_bit_count(b);\n"
    "  o[6] = sub_group_ballot_inclusive_scan(b);\n"
    "  o[7] = sub_group_ballot_exclusive_scan(b);\n"
    "  o[8] = sub_group_ballot_find_lsb(b);\n"
    "  o[9] = sub_group_ballot_find_msb(b);\n"
    "  uint4 m = get_sub_group_eq_mask(); o[10] = m.x; o[11] = m.y;\n"
    "  m = get_sub_group_ge_mask(); o[12] = m.x; o[13] = m.y;\n"
    "  m = get_sub_group_gt_mask(); o[14] = m.x; o[15] = m.y;\n"
    "  m = get_sub_group_le_mask(); o[16] = m.x; o[17] = m.y;\n"
    "  m = get_sub_group_lt_mask(); o[18] = m.x; o[19] = m.y;\n"
    "  o[20] = sub_group_elect();\n"
    "  o[21] = sub_group_non_uniform_all(x > 2);\n"
    "  o[22] = sub_group_non_uniform_any(x > 20);\n"
    "  o[23] = sub_group_non_uniform_reduce_and(x);\n"
    "  o[24] = sub_group_non_uniform_reduce_or(x);\n"
    "  o[25] = sub_group_non_uniform_reduce_xor(x);\n"
    "  o[26] = sub_group_non_uniform_reduce_logical_and(x > 1);\n"
    /* Block I/O from the sub-group's first item: element k of lane l is
       p[k * size + l]. */
    "  size_t base = g - lid;\n"
    "  uint2 r = zemyx_sub_group_block_read2(in + base * 2);\n"
    "  o[27] = r.x;\n"
    "  o[28] = r.y;\n"
    "  zemyx_sub_group_block_write(written + base, x * 5);\n"
    "  o[30] = zemyx_sub_group_shuffle(x, 3u % get_sub_group_size());\n"
    /* Bits of the ballot, of the lane's own four words (above the ballot's
       lanes) and at indices of 128 and more. */
    "  o[31] = sub_group_ballot_bit_extract(b, lid);\n"
    "  o[32] = sub_group_ballot_bit_extract(b, (lid + 5) % get_sub_group_size());\n"
    "  o[33] = sub_group_ballot_bit_extract((uint4)(x, ~x, (uint)g * 2654435761u, 0x80000001u),\n"
    "                                       32 + (lid * 7) % 100);\n"
    "  o[34] = sub_group_ballot_bit_extract((uint4)(~0u), 128 + lid) + 2 * sub_group_ballot_bit_extract(b, ~0u);\n"
    "  o[35] += 1;\n"
    "}\n";

/* Kernels calling one built-in alone, which must still run with sub-groups
   of the program's size: two values per work-item. */
static const char* kLone =
    "#define LONE_MASK(N) kernel void lone_##N(global double* out) {\\\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\\\n"
    "  uint4 m = get_sub_group_##N##_mask();\\\n"
    "  out[g * 2] = m.x;\\\n"
    "  out[g * 2 + 1] = m.y;\\\n"
    "}\n"
    "LONE_MASK(eq) LONE_MASK(ge) LONE_MASK(gt) LONE_MASK(le) LONE_MASK(lt)\n"
    "kernel void lone_elect(global double* out) {\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\n"
    "  out[g * 2] = sub_group_elect();\n"
    "}\n"
    /* Elect as a branch condition: only the first lane stores 1. */
    "kernel void lone_elect_if(global double* out) {\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\n"
    "  if (sub_group_elect()) out[g * 2] = 1;\n"
    "}\n"
    "kernel void lone_first(global double* out) {\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\n"
    "  out[g * 2] = sub_group_broadcast_first((int)g * 3 + 1);\n"
    "}\n"
    /* No sub-groups: its helper's local id must not gain a lane (the helper
       stays a call without optimisation). */
    "size_t local0(void) { return get_local_id(0); }\n"
    "kernel void no_sub_groups(global double* out) {\n"
    "  size_t g = get_global_id(0) - get_global_offset(0);\n"
    "  out[g * 2] = local0();\n"
    "}\n";

/* Sub-group calls inside control flow every lane takes alike: a loop whose
   trip count is the same for the whole work-group with a call in each arm
   of a branch on its counter, a loop that ends on a reduction's result, a
   helper calling a scan from two places, one on each side of a barrier, and
   xor rounds up to the sub-group's size, which a sub-group of one skips. */
static const char* kFlow =
    "__attribute__((noinline)) int scan_twice(int v) { return sub_group_scan_inclusive_add(v) * 2; }\n"
    "kernel void flow(global double* out) {\n"
    "  global double* o = out + slot() * 5;\n"
    "  int x = (int)((slot() * 5 + 1) % 17);\n"
    "  int lid = (int)get_sub_group_local_id();\n"
    "  int trips = (int)(get_local_size(0) % 3) + 2;\n"
    "  int acc = 0;\n"
    "  for (int i = 0; i < trips; ++i) {\n"
    "    if (i & 1) acc += sub_group_reduce_add(x + i);\n"
    "    else acc -= sub_group_broadcast(x, 0);\n"
    "  }\n"
    "  int m = x;\n"
    "  for (;;) {\n"
    "    if (sub_group_reduce_max(m) > 40) break;\n"
    "    m += lid + 1;\n"
    "  }\n"
    "  int before = scan_twice(x);\n"
    "  work_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  int after = scan_twice(x + lid);\n"
    "  int b = x;\n"
    "  for (uint k = 1; k < get_sub_group_size(); k <<= 1)\n"
    "    b += sub_group_shuffle_xor(b, k);\n"
    "  o[0] = acc;\n"
    "  o[1] = m;\n"
    "  o[2] = before;\n"
    "  o[3] = after;\n"
    "  o[4] = b;\n"
    "}\n"
    "kernel void chain(global double* out) {\n"
    "  global double* o = out + slot() * 4;\n"
    "  int x = (int)((slot() * 3 + 2) % 19);\n"
    "  int lid = (int)get_sub_group_local_id();\n"
    "  int y = sub_group_reduce_add(x) * 3 - lid;\n"
    "  int z = sub_group_scan_inclusive_add(y ^ (lid << 2));\n"
    "  float f = (float)sub_group_broadcast(z, 0) * 0.5f + (float)lid;\n"
    "  work_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  int w = sub_group_shuffle_xor(z - y, 1u) + (int)f;\n"
    "  o[0] = y;\n"
    "  o[1] = z;\n"
    "  o[2] = f;\n"
    "  o[3] = (lid ^ 1) < get_sub_group_size() ? w : -1;\n"
    "}\n"
    "kernel void guarded(global const int* a, global const int* b, global int* out, global int* outr) {\n"
    "  size_t g = get_global_id(0), n = get_global_size(0);\n"
    "  int x = a[g] * 3 + b[n - 1 - g];\n"
    "  int r = sub_group_reduce_add(x);\n"
    "  out[g] = r;\n"
    "  outr[n - 1 - g] = x;\n"
    "}\n"
    "kernel void access(global double* out) {\n"
    "  size_t i = slot();\n"
    "  size_t n = get_global_size(0) * get_global_size(1) * get_global_size(2);\n"
    "  int lid = (int)get_sub_group_local_id();\n"
    "  out[i] = (int)(i * 2 + 1);\n"
    "  int a = sub_group_reduce_add(lid);\n"
    "  double b = out[i] + a;\n"
    "  out[n + i * 2] = b;\n"
    "  int c = sub_group_scan_inclusive_add(a + lid);\n"
    "  out[n + i * 2 + 1] = out[n + i * 2] * 2 + c;\n"
    "}\n"
    /* A helper whose vector form the vectoriser gives up on (it calls a
       helper returning a float, whose vector form may round otherwise):
       its sub-group calls still see the whole sub-group. The vector read
       at an index that differs by lane is vector code of its own. */
    "__attribute__((noinline)) float half_of(float x) { return x * 0.5f; }\n"
    "__attribute__((noinline)) int bail_lanes(uint l) {\n"
    "  int4 a[4];\n"
    "  for (int i = 0; i < 4; ++i) a[i] = (int4)((int)l * 4 + i, i, -i, 7);\n"
    "  int4 v = a[(l * 3) & 3];\n"
    "  int x = (int)half_of((float)(v.x * 2));\n"
    "  return sub_group_reduce_add(x) * 1000 + sub_group_scan_inclusive_add((int)l);\n"
    "}\n"
    "kernel void bailing(global double* out) {\n"
    "  out[slot()] = bail_lanes(get_sub_group_local_id());\n"
    "}\n"
    /* Lane masks from helpers without arguments: one value per lane, and
       no bit past a short sub-group's end. */
    "#define MASK_OF(N) __attribute__((noinline)) ulong N##_of(void) {\\\n"
    "  uint4 m = get_sub_group_##N##_mask();\\\n"
    "  return m.x | ((ulong)m.y << 32);\\\n"
    "}\n"
    "MASK_OF(eq) MASK_OF(ge) MASK_OF(gt)\n"
    "kernel void helper_masks(global double* out) {\n"
    "  global double* o = out + slot() * 6;\n"
    "  ulong m[3] = {eq_of(), ge_of(), gt_of()};\n"
    "  for (int k = 0; k < 3; ++k) {\n"
    "    o[k * 2] = (uint)m[k];\n"
    "    o[k * 2 + 1] = (uint)(m[k] >> 32);\n"
    "  }\n"
    "}\n"
    /* A ballot's count and last bit of a value every lane shares, from
       helpers without arguments and in the kernel: the sub-group's bits
       only. */
    "__attribute__((noinline)) uint count_of(void) {\n"
    "  return sub_group_ballot_bit_count((uint4)(~0u, ~0u, 0, 0));\n"
    "}\n"
    "__attribute__((noinline)) uint msb_of(void) {\n"
    "  return sub_group_ballot_find_msb((uint4)(~0u, ~0u, 0, 0));\n"
    "}\n"
    "kernel void helper_ballots(global double* out) {\n"
    "  global double* o = out + slot() * 3;\n"
    "  o[0] = count_of();\n"
    "  o[1] = msb_of();\n"
    "  o[2] = sub_group_ballot_bit_count((uint4)(~0u, ~0u, 0, 0));\n"
    "}\n"
    "kernel void vectors(global double* out) {\n"
    "  global double* o = out + slot() * 8;\n"
    "  uint size = get_sub_group_size();\n"
    "  float s = (float)slot();\n"
    "  float4 x = sub_group_broadcast((float4)(s, s * 2.0f, s * 3.0f + 0.5f, -s), (size - 1) / 2);\n"
    "  int3 y = sub_group_broadcast((int3)((int)slot(), -(int)slot(), (int)slot() * 5), size - 1);\n"
    "  uchar16 c = sub_group_broadcast((uchar16)((uchar)slot()) + (uchar16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9,\n"
    "                                  10, 11, 12, 13, 14, 15), 0);\n"
    "  o[0] = x.x; o[1] = x.y; o[2] = x.z; o[3] = x.w;\n"
    "  o[4] = y.x; o[5] = y.y; o[6] = y.z;\n"
    "  o[7] = c.sf;\n"
    "}\n";

static unsigned g_expectedSize;

/* A failed comparison; the first twenty are printed. */
#define FAIL(...)                                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (atomic_fetch_add_explicit(&failures, 1, memory_order_relaxed) < 20)                     \
        {                                                                                          \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fputc('\n', stderr);                                                                   \
        }                                                                                          \
    } while (0)

typedef struct
{
    cl_uint dims;
    size_t global[3];
    size_t local[3];
    size_t offset[3];
} Geometry;

/* The host model of one work-item's sub-group. */
typedef struct
{
    size_t size, id, localId, count, enqueuedCount, rowStart;
} SubGroup;

static size_t CeilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

/* Work-item at global coordinates c (offsets removed) of geometry g, with
   sub-groups of at most s items along dimension `dim`. */
/* The construction mode that cuts sub-groups out of the linear work-group. */
enum { kLinear = 3 };

static SubGroup Model(const Geometry* g, const size_t c[3], size_t s, unsigned dim)
{
    size_t lid[3], lsz[3], elsz[3];
    for (int d = 0; d < 3; ++d)
    {
        size_t gs = d < (int)g->dims ? g->global[d] : 1;
        size_t ls = d < (int)g->dims ? g->local[d] : 1;
        size_t group = c[d] / ls;
        lid[d] = c[d] % ls;
        elsz[d] = ls;
        lsz[d] = gs - group * ls < ls ? gs - group * ls : ls;
    }
    if (dim == kLinear)
    {
        /* Runs of s over the work-group's linear local id. */
        size_t linear = lid[0] + lsz[0] * (lid[1] + lsz[1] * lid[2]);
        size_t items = lsz[0] * lsz[1] * lsz[2];
        SubGroup sg;
        sg.id = linear / s;
        sg.localId = linear % s;
        sg.size = items - sg.id * s < s ? items - sg.id * s : s;
        sg.count = CeilDiv(items, s);
        sg.enqueuedCount = CeilDiv(elsz[0] * elsz[1] * elsz[2], s);
        sg.rowStart = sg.id * s;
        return sg;
    }
    /* Dimension `dim` takes the place of dimension 0. */
    size_t t;
    t = lid[0], lid[0] = lid[dim], lid[dim] = t;
    t = lsz[0], lsz[0] = lsz[dim], lsz[dim] = t;
    t = elsz[0], elsz[0] = elsz[dim], elsz[dim] = t;
    SubGroup sg;
    size_t runs = CeilDiv(lsz[0], s);
    size_t run = lid[0] / s;
    sg.size = lsz[0] - run * s < s ? lsz[0] - run * s : s;
    sg.localId = lid[0] % s;
    sg.id = (lid[2] * lsz[1] + lid[1]) * runs + run;
    sg.count = runs * lsz[1] * lsz[2];
    sg.enqueuedCount = CeilDiv(elsz[0], s) * elsz[1] * elsz[2];
    sg.rowStart = run * s;
    return sg;
}

static cl_context g_context;
static cl_device_id g_device;
/* Each application thread enqueues on a queue of its own. */
static _Thread_local cl_command_queue g_queue;

static cl_program Build(const char* source, const char* options, int mustBuild)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(g_context, 1, &source, NULL, &error);
    if (error != CL_SUCCESS)
        return NULL;
    error = clBuildProgram(program, 1, &g_device, options, NULL, NULL);
    if (error != CL_SUCCESS && mustBuild)
    {
        char log[8192] = "";
        clGetProgramBuildInfo(program, g_device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
        FAIL("build with \"%s\" failed (%d):\n%s", options, error, log);
    }
    if (error != CL_SUCCESS)
    {
        clReleaseProgram(program);
        return NULL;
    }
    return program;
}

static double* Run(cl_kernel kernel, const Geometry* g, size_t fields, cl_mem extra1, cl_mem extra2)
{
    size_t items = 1;
    for (cl_uint d = 0; d < g->dims; ++d)
        items *= g->global[d];
    size_t bytes = items * fields * sizeof(double);
    double* host = calloc(items * fields, sizeof(double));
    cl_int error;
    cl_mem out = clCreateBuffer(g_context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, host, &error);
    CHECK_CALL(error);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
    if (extra1)
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(extra1), &extra1));
    if (extra2)
        CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(extra2), &extra2));
    CHECK_CALL(clEnqueueNDRangeKernel(g_queue, kernel, g->dims, g->offset, g->global, g->local, 0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(g_queue, out, CL_TRUE, 0, bytes, host, 0, NULL, NULL));
    clReleaseMemObject(out);
    return host;
}

/* The sub-group size the kernel runs with: the expected one, or the one it
   reports when the tier decides. */
static size_t KernelSize(cl_kernel kernel, const Geometry* g)
{
    size_t reported = 0;
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                     g->dims * sizeof(size_t), g->local, sizeof(reported), &reported, NULL));
    if (g_expectedSize != 0 && reported != g_expectedSize)
        FAIL("clGetKernelSubGroupInfo gives size %zu, expected %u", reported, g_expectedSize);
    if (g_expectedSize == 0 && reported != 4 && reported != 8 && reported != 16)
        FAIL("tier default size %zu", reported);
    return g_expectedSize ? g_expectedSize : reported;
}

static void Coordinates(const Geometry* g, size_t linear, size_t c[3])
{
    size_t g0 = g->global[0], g1 = g->dims > 1 ? g->global[1] : 1;
    c[0] = linear % g0;
    c[1] = (linear / g0) % g1;
    c[2] = linear / (g0 * g1);
}

static size_t Items(const Geometry* g)
{
    size_t items = 1;
    for (cl_uint d = 0; d < g->dims; ++d)
        items *= g->global[d];
    return items;
}

static void CheckQueries(cl_program program, const Geometry* g, unsigned dim, const char* what)
{
    cl_int error;
    cl_kernel kernel = clCreateKernel(program, "queries", &error);
    CHECK_CALL(error);
    size_t s = KernelSize(kernel, g);
    double* r = Run(kernel, g, kQFields, NULL, NULL);
    size_t items = Items(g);
    for (size_t i = 0; i < items; ++i)
    {
        size_t c[3];
        Coordinates(g, i, c);
        SubGroup m = Model(g, c, s, dim);
        const double* o = r + i * kQFields;
        const double want[] = {(double)m.size,
                               (double)s,
                               (double)m.count,
                               (double)m.enqueuedCount,
                               (double)m.id,
                               (double)m.localId,
                               (double)(c[0] + g->offset[0]),
                               (double)(c[1] + g->offset[1]),
                               (double)(c[2] + g->offset[2])};
        for (int f = 0; f < 9; ++f)
            if (o[f] != want[f])
            {
                FAIL("%s: item (%zu,%zu,%zu) query %d gives %g, model %g", what, c[0], c[1], c[2], f,
                     o[f], want[f]);
                break;
            }
        if (o[kQWritten] != 1)
            FAIL("%s: item %zu ran %g times", what, i, o[kQWritten]);
        /* The neighbour (lid + 1) % size in the same sub-group. */
        if (dim == 0 || dim == kLinear)
        {
            size_t n0 = c[0] - m.localId + (m.localId + 1) % m.size;
            if (dim == kLinear)
            {
                /* Dimension 0 of the neighbour's linear local id. */
                size_t l0 = g->local[0], start = c[0] - c[0] % l0;
                size_t width = g->global[0] - start < l0 ? g->global[0] - start : l0;
                n0 = start + (m.rowStart + (m.localId + 1) % m.size) % width;
            }
            double want = (double)((n0 + g->offset[0]) * 3 + 1);
            if (o[kQExchanged] != want)
                FAIL("%s: item (%zu,%zu,%zu) read %g from its neighbour, expected %g", what, c[0], c[1],
                     c[2], o[kQExchanged], want);
        }
    }
    free(r);
    clReleaseKernel(kernel);
}

/* Integer types wrap at their width; floating point values here are exact. */
typedef struct
{
    const char* kernel;
    int bits;
    int isSigned;
    int isFloat;
} Type;

static double Wrap(const Type* t, double v)
{
    if (t->isFloat)
        return v;
    int64_t i = (int64_t)v;
    if (t->bits == 64)
        return t->isSigned ? (double)i : (double)(uint64_t)i;
    uint64_t mask = (1ull << t->bits) - 1;
    uint64_t u = (uint64_t)i & mask;
    if (t->isSigned && (u >> (t->bits - 1)))
        return (double)((int64_t)u - (int64_t)(1ull << t->bits));
    return (double)u;
}

static double MaxOf(const Type* t)
{
    if (t->isFloat)
        return INFINITY;
    if (t->bits == 64)
        return t->isSigned ? (double)INT64_MAX : (double)UINT64_MAX;
    return t->isSigned ? (double)((1ll << (t->bits - 1)) - 1) : (double)((1ll << t->bits) - 1);
}

static double XOf(size_t g) { return (double)((g * 7 + 3) % 23 + 1); }

static void CheckFamilies(cl_program program, const Geometry* g, const char* what)
{
    static const Type types[] = {
        {"f_char", 8, 1, 0},  {"f_uchar", 8, 0, 0},  {"f_short", 16, 1, 0}, {"f_ushort", 16, 0, 0},
        {"f_int", 32, 1, 0},  {"f_uint", 32, 0, 0},  {"f_long", 64, 1, 0},  {"f_ulong", 64, 0, 0},
        {"f_float", 32, 1, 1}, {"f_double", 64, 1, 1}, {"f_half", 16, 1, 1},
    };
    for (size_t t = 0; t < sizeof(types) / sizeof(types[0]); ++t)
    {
        const Type* type = &types[t];
        cl_int error;
        cl_kernel kernel = clCreateKernel(program, type->kernel, &error);
        CHECK_CALL(error);
        size_t s = KernelSize(kernel, g);
        double* r = Run(kernel, g, kFFields, NULL, NULL);
        size_t items = Items(g);
        for (size_t i = 0; i < items; ++i)
        {
            size_t c[3];
            Coordinates(g, i, c);
            SubGroup m = Model(g, c, s, 0);
            size_t first = i - m.localId;
            double want[kFFields];
            double sum = 0, lo = INFINITY, hi = -INFINITY, scanAdd = 0, scanMax = -INFINITY, exMin = MaxOf(type);
            double x = XOf(i);
            for (size_t l = 0; l < m.size; ++l)
            {
                double v = XOf(first + l);
                sum += v;
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
                if (l < m.localId)
                {
                    exMin = v < exMin ? v : exMin;
                    scanAdd += v;
                }
                if (l <= m.localId)
                    scanMax = v > scanMax ? v : scanMax;
            }
            size_t cluster = m.localId & ~(size_t)1;
            double clustered = XOf(first + cluster) + (cluster + 1 < m.size ? XOf(first + cluster + 1) : 0);
            int allEqual = 1;
            for (size_t l = 0; l < m.size; ++l)
                allEqual &= XOf(first + l) == XOf(first);
            want[kFReduceAdd] = Wrap(type, sum);
            want[kFReduceMin] = lo;
            want[kFReduceMax] = hi;
            want[kFScanInAdd] = Wrap(type, scanAdd + x);
            want[kFScanExAdd] = Wrap(type, scanAdd);
            want[kFScanInMax] = scanMax;
            want[kFScanExMin] = exMin;
            want[kFBroadcast] = XOf(first + (m.size - 1) / 2);
            want[kFShuffle] = XOf(first + (m.localId + 1) % m.size);
            want[kFShuffleXor] = (m.localId ^ 1) < m.size ? XOf(first + (m.localId ^ 1)) : SENTINEL;
            want[kFShuffleUp] = m.localId >= 1 ? XOf(i - 1) : SENTINEL;
            want[kFShuffleDown] = m.localId + 1 < m.size ? XOf(i + 1) : SENTINEL;
            want[kFClustered] = Wrap(type, clustered);
            want[kFAllEqual] = allEqual;
            want[kFBroadcastFirst] = XOf(first);
            want[kFWritten] = 1;
            const double* o = r + i * kFFields;
            for (int f = 0; f < kFFields; ++f)
                if (o[f] != want[f])
                {
                    FAIL("%s %s: item %zu (lane %zu of %zu) field %d gives %g, model %g", what, type->kernel,
                         i, m.localId, m.size, f, o[f], want[f]);
                    break;
                }
        }
        free(r);
        clReleaseKernel(kernel);
    }
}

static void CheckBallots(cl_program program, const Geometry* g, const char* what)
{
    cl_int error;
    cl_kernel kernel = clCreateKernel(program, "ballots", &error);
    CHECK_CALL(error);
    size_t s = KernelSize(kernel, g);
    size_t items = Items(g);
    cl_uint* input = malloc(items * 2 * sizeof(cl_uint) + 64 * sizeof(cl_uint));
    for (size_t i = 0; i < items * 2 + 64; ++i)
        input[i] = (cl_uint)(i * 13 + 5);
    cl_mem in = clCreateBuffer(g_context, CL_MEM_COPY_HOST_PTR, items * 2 * sizeof(cl_uint) + 64 * sizeof(cl_uint),
                               input, &error);
    CHECK_CALL(error);
    cl_uint* zeros = calloc(items, sizeof(cl_uint));
    cl_mem written = clCreateBuffer(g_context, CL_MEM_COPY_HOST_PTR, items * sizeof(cl_uint), zeros, &error);
    CHECK_CALL(error);
    double* r = Run(kernel, g, kBFields, in, written);
    CHECK_CALL(clEnqueueReadBuffer(g_queue, written, CL_TRUE, 0, items * sizeof(cl_uint), zeros, 0, NULL, NULL));
    for (size_t i = 0; i < items; ++i)
    {
        size_t c[3];
        Coordinates(g, i, c);
        SubGroup m = Model(g, c, s, 0);
        size_t first = i - m.localId, l = m.localId;
        uint64_t ballot = 0, below = m.size >= 64 ? ~0ull : (1ull << m.size) - 1;
        int all = 1, any = 0, allAboveOne = 1;
        cl_uint andAll = ~0u, orAll = 0, xorAll = 0;
        for (size_t k = 0; k < m.size; ++k)
        {
            cl_uint v = (cl_uint)XOf(first + k);
            ballot |= (uint64_t)(v & 1) << k;
            all &= v > 2;
            any |= v > 20;
            allAboveOne &= v > 1;
            andAll &= v;
            orAll |= v;
            xorAll ^= v;
        }
        uint64_t eq = 1ull << l, lt = eq - 1, le = lt | eq;
        uint64_t ge = ~lt & below, gt = ~le & below;
        int lsb = -1, msb = -1;
        for (int k = 0; k < 64; ++k)
            if (ballot >> k & 1)
            {
                if (lsb < 0)
                    lsb = k;
                msb = k;
            }
        double want[kBFields] = {0};
        want[kBAll] = want[kBNuAll] = all;
        want[kBAny] = want[kBNuAny] = any;
        want[kBBallotLo] = (double)(cl_uint)ballot;
        want[kBBallotHi] = (double)(cl_uint)(ballot >> 32);
        want[kBInverse] = (double)(ballot >> l & 1);
        want[kBCount] = __builtin_popcountll(ballot);
        want[kBInScan] = __builtin_popcountll(ballot & le);
        want[kBExScan] = __builtin_popcountll(ballot & lt);
        want[kBLsb] = lsb < 0 ? (double)0xffffffffu : lsb;
        want[kBMsb] = msb < 0 ? (double)0xffffffffu : msb;
        want[kBEqLo] = (double)(cl_uint)eq, want[kBEqHi] = (double)(cl_uint)(eq >> 32);
        want[kBGeLo] = (double)(cl_uint)ge, want[kBGeHi] = (double)(cl_uint)(ge >> 32);
        want[kBGtLo] = (double)(cl_uint)gt, want[kBGtHi] = (double)(cl_uint)(gt >> 32);
        want[kBLeLo] = (double)(cl_uint)le, want[kBLeHi] = (double)(cl_uint)(le >> 32);
        want[kBLtLo] = (double)(cl_uint)lt, want[kBLtHi] = (double)(cl_uint)(lt >> 32);
        want[kBElect] = l == 0;
        want[kBNuAnd] = andAll;
        want[kBNuOr] = orAll;
        want[kBNuXor] = xorAll;
        want[kBNuLogicalAnd] = allAboveOne;
        want[kBBlockRead0] = input[first * 2 + l];
        want[kBBlockRead1] = input[first * 2 + m.size + l];
        want[kBBroadcast3] = XOf(first + 3 % m.size);
        want[kBBitOwn] = (double)(ballot >> l & 1);
        want[kBBitOther] = (double)(ballot >> ((l + 5) % m.size) & 1);
        const cl_uint x = (cl_uint)XOf(i), words[4] = {x, ~x, (cl_uint)i * 2654435761u, 0x80000001u};
        const size_t bit = 32 + (l * 7) % 100;
        want[kBBitHigh] = bit < 128 ? (double)(words[bit >> 5] >> (bit & 31) & 1) : 0;
        want[kBWritten] = 1;
        const double* o = r + i * kBFields;
        for (int f = 0; f < kBFields; ++f)
            if (f != kBBlockWritten && o[f] != want[f])
            {
                FAIL("%s ballots: item %zu (lane %zu of %zu) field %d gives %.0f, model %.0f", what, i, l, m.size,
                     f, o[f], want[f]);
                break;
            }
        if (zeros[i] != (cl_uint)XOf(i) * 5)
            FAIL("%s ballots: block write left %u at %zu, expected %u", what, zeros[i], i, (cl_uint)XOf(i) * 5);
    }
    free(r);
    free(zeros);
    free(input);
    clReleaseMemObject(in);
    clReleaseMemObject(written);
    clReleaseKernel(kernel);
}

/* The kernel `name` of `program`, or NULL after a failed check. */
static cl_kernel KernelOf(cl_program program, const char* name)
{
    cl_int error;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK_CALL(error);
    return error == CL_SUCCESS ? kernel : NULL;
}

/* Item i's sub-group at size s (cut along dimension 0), its coordinates, and
   the item of its lane 0: a sub-group's items are consecutive along
   dimension 0. */
static SubGroup ItemModel(const Geometry* g, size_t i, size_t s, size_t c[3], size_t* first)
{
    Coordinates(g, i, c);
    SubGroup sg = Model(g, c, s, 0);
    *first = i - sg.localId;
    return sg;
}

/* One item's check: the results `r` of all `items`, item i, its sub-group
   and the item of that sub-group's first lane; 0 once it has failed. */
typedef int (*ItemCheck)(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first,
                         const char* what);

/* Runs kernel `name` of `program` over g with `fields` doubles per item and
   checks the items in turn, up to the first that fails; nothing when the
   kernel is missing. */
static void CheckItems(cl_program program, const char* name, const Geometry* g, size_t fields, ItemCheck check,
                       const char* what)
{
    cl_kernel kernel = KernelOf(program, name);
    if (!kernel)
        return;
    const size_t s = KernelSize(kernel, g);
    double* r = Run(kernel, g, fields, NULL, NULL);
    clReleaseKernel(kernel);
    const size_t items = Items(g);
    for (size_t i = 0; i < items; ++i)
    {
        size_t c[3], first;
        SubGroup sg = ItemModel(g, i, s, c, &first);
        if (!check(r, items, i, &sg, first, what))
            break;
    }
    free(r);
}

/* Straight-line arithmetic between sub-group calls, some of it carried over
   a work-group barrier: the code of a region runs for the lanes past a short
   sub-group's end too, which must not show in any lane's result. */
static int ChainItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first, const char* what)
{
    (void)items;
    int sum = 0, y[64] = {0}, z[64] = {0};
    for (size_t l = 0; l < sg->size; ++l)
        sum += (int)(((first + l) * 3 + 2) % 19);
    for (size_t l = 0; l < sg->size; ++l)
    {
        y[l] = sum * 3 - (int)l;
        z[l] = (l ? z[l - 1] : 0) + (y[l] ^ ((int)l << 2));
    }
    const size_t l = sg->localId, partner = l ^ 1;
    const float f = (float)z[0] * 0.5f + (float)l;
    const double want[4] = {y[l], z[l], f, partner < sg->size ? z[partner] - y[partner] + (int)f : -1};
    const double* o = r + i * 4;
    if (o[0] == want[0] && o[1] == want[1] && o[2] == want[2] && o[3] == want[3])
        return 1;
    FAIL("%s chain: item %zu (lane %zu of %zu) gives (%g, %g, %g, %g), model (%g, %g, %g, %g)", what, i, l,
         sg->size, o[0], o[1], o[2], o[3], want[0], want[1], want[2], want[3]);
    return 0;
}

/* Global memory read and written between sub-group calls at addresses that
   vary by lane, consecutive and strided: the buffer holds exactly what the
   items write, and a short sub-group's missing lanes must neither read nor
   write past it nor change what its lanes see. */
static int AccessItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first, const char* what)
{
    (void)first;
    const int l = (int)sg->localId, a = (int)(sg->size * (sg->size - 1) / 2);
    const double b = (double)(i * 2 + 1) + a;
    const double want[3] = {(double)(i * 2 + 1), b, 2 * b + (l + 1) * a + l * (l + 1) / 2};
    const double got[3] = {r[i], r[items + i * 2], r[items + i * 2 + 1]};
    if (got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
        return 1;
    FAIL("%s access: item %zu (lane %d of %zu) gives (%g, %g, %g), model (%g, %g, %g)", what, i, l, sg->size,
         got[0], got[1], got[2], want[0], want[1], want[2]);
    return 0;
}

/* Broadcasts of vectors of four, three and sixteen elements, from the
   middle lane, the last and the first: every element of every lane comes
   from the source lane, in a short sub-group too. */
static int VectorsItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first, const char* what)
{
    (void)items;
    const float mid = (float)(first + (sg->size - 1) / 2);
    const int last = (int)(first + sg->size - 1);
    const double want[8] = {mid, mid * 2.0f, mid * 3.0f + 0.5f, -mid, last, -last, last * 5,
                            (unsigned char)(first + 15)};
    const double* o = r + i * 8;
    for (int k = 0; k < 8; ++k)
        if (o[k] != want[k])
        {
            FAIL("%s vectors: item %zu (lane %zu of %zu) element %d gives %g, model %g", what, i, sg->localId,
                 sg->size, k, o[k], want[k]);
            return 0;
        }
    return 1;
}

static int BailingItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first, const char* what)
{
    (void)items;
    (void)first;
    int sum = 0, scan = 0;
    for (size_t l = 0; l < sg->size; ++l)
    {
        sum += (int)(l * 4 + ((l * 3) & 3));
        if (l <= sg->localId)
            scan += (int)l;
    }
    const double want = sum * 1000.0 + scan;
    if (r[i] == want)
        return 1;
    FAIL("%s bailing: item %zu (lane %zu of %zu) gives %g, model %g", what, i, sg->localId, sg->size, r[i], want);
    return 0;
}

static int HelperMasksItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first,
                           const char* what)
{
    (void)items;
    (void)first;
    uint64_t want[3] = {0, 0, 0};
    for (size_t l = 0; l < sg->size; ++l)
    {
        const uint64_t bit = (uint64_t)1 << l;
        want[0] |= l == sg->localId ? bit : 0;
        want[1] |= l >= sg->localId ? bit : 0;
        want[2] |= l > sg->localId ? bit : 0;
    }
    const double* o = r + i * 6;
    for (int k = 0; k < 3; ++k)
        if (o[k * 2] != (double)(uint32_t)want[k] || o[k * 2 + 1] != (double)(uint32_t)(want[k] >> 32))
        {
            FAIL("%s helper_masks: item %zu (lane %zu of %zu) mask %d gives (%g, %g), model (%g, %g)", what, i,
                 sg->localId, sg->size, k, o[k * 2], o[k * 2 + 1], (double)(uint32_t)want[k],
                 (double)(uint32_t)(want[k] >> 32));
            return 0;
        }
    return 1;
}

static int HelperBallotsItem(const double* r, size_t items, size_t i, const SubGroup* sg, size_t first,
                             const char* what)
{
    (void)items;
    (void)first;
    const double want[3] = {(double)sg->size, (double)sg->size - 1, (double)sg->size};
    const double* o = r + i * 3;
    for (int k = 0; k < 3; ++k)
        if (o[k] != want[k])
        {
            FAIL("%s helper_ballots: item %zu (lane %zu of %zu) value %d gives %g, model %g", what, i,
                 sg->localId, sg->size, k, o[k], want[k]);
            return 0;
        }
    return 1;
}

/* `ints` ints of host memory against an inaccessible page: right after
   them (`after`) or right before. The mapping's start is in *base, its size
   in *span. */
static int* Guarded(size_t ints, int after, void** base, size_t* span)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t bytes = ints * sizeof(int);
    *span = CeilDiv(bytes, page) * page + page;
    char* m = mmap(NULL, *span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    CHECK(m != MAP_FAILED, "mmap of a guarded buffer");
    if (m == MAP_FAILED)
        return NULL;
    *base = m;
    if (after)
    {
        mprotect(m + *span - page, page, PROT_NONE);
        return (int*)(m + *span - page - bytes);
    }
    mprotect(m, page, PROT_NONE);
    return (int*)(m + page);
}

/* Short sub-groups at the very ends of buffers whose neighbouring pages
   cannot be touched: the lanes past a sub-group's end read and write
   nothing, forwards (a[g], out[g]) and backwards (b[n - 1 - g],
   outr[n - 1 - g]). The buffers use the host memory as it is where the
   runtime allows; elsewhere the check is only one of results. */
static void CheckGuarded(cl_program program, const char* what)
{
    cl_kernel kernel = KernelOf(program, "guarded");
    if (!kernel)
        return;
    enum { n = 992 };
    const Geometry g = {1, {n, 1, 1}, {20, 1, 1}, {0, 0, 0}};
    const size_t s = KernelSize(kernel, &g);
    void* bases[4] = {NULL, NULL, NULL, NULL};
    size_t spans[4];
    int* host[4];
    cl_mem mems[4];
    for (int k = 0; k < 4; ++k)
    {
        host[k] = Guarded(n, k % 2 == 0, &bases[k], &spans[k]);
        if (!host[k])
            goto done;
        for (size_t i = 0; i < n; ++i)
            host[k][i] = k < 2 ? (int)((i * (k + 5)) % 97) : -1;
        cl_int error;
        mems[k] = clCreateBuffer(g_context, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, n * sizeof(int), host[k], &error);
        CHECK_CALL(error);
        CHECK_CALL(clSetKernelArg(kernel, (cl_uint)k, sizeof(cl_mem), &mems[k]));
    }
    CHECK_CALL(clEnqueueNDRangeKernel(g_queue, kernel, 1, NULL, g.global, g.local, 0, NULL, NULL));
    int* got[2];
    for (int k = 0; k < 2; ++k)
    {
        cl_int error;
        got[k] = clEnqueueMapBuffer(g_queue, mems[k + 2], CL_TRUE, CL_MAP_READ, 0, n * sizeof(int), 0, NULL, NULL,
                                    &error);
        CHECK_CALL(error);
    }
    for (size_t i = 0; got[0] && got[1] && i < n; ++i)
    {
        size_t c[3], first;
        SubGroup sg = ItemModel(&g, i, s, c, &first);
        int sum = 0, x = 0;
        for (size_t l = 0; l < sg.size; ++l)
        {
            const size_t j = first + l;
            const int v = host[0][j] * 3 + host[1][n - 1 - j];
            sum += v;
            if (j == i)
                x = v;
        }
        if (got[0][i] != sum || got[1][n - 1 - i] != x)
        {
            FAIL("%s guarded: item %zu (lane %zu of %zu) gives (%d, %d), model (%d, %d)", what, i, sg.localId,
                 sg.size, got[0][i], got[1][n - 1 - i], sum, x);
            break;
        }
    }
    for (int k = 0; k < 2; ++k)
        if (got[k])
            CHECK_CALL(clEnqueueUnmapMemObject(g_queue, mems[k + 2], got[k], 0, NULL, NULL));
    CHECK_CALL(clFinish(g_queue));
    for (int k = 0; k < 4; ++k)
        clReleaseMemObject(mems[k]);
done:
    for (int k = 0; k < 4; ++k)
        if (bases[k])
            munmap(bases[k], spans[k]);
    clReleaseKernel(kernel);
}

enum { kChainSteps = 128 };

/* A chain of kChainSteps dependent sub-group calls (reduce, inclusive scan,
   a swap of neighbours by a constant xor, a rotation by shuffle, a broadcast
   of the last lane, in turn), each result
   folded into the next call's argument, built with `options` and run over
   every geometry against the host model. */
static void CheckLongChain(const char* options, const Geometry* geometries, size_t count)
{
    static const char* const steps[] = {"sub_group_reduce_add(x)", "sub_group_scan_inclusive_add(x)",
                                        "sub_group_shuffle_xor(x, 1u)",
                                        "sub_group_shuffle(x, (lid + 1) % get_sub_group_size())",
                                        "sub_group_broadcast(x, get_sub_group_size() - 1)"};
    char source[16384];
    size_t n = (size_t)snprintf(source, sizeof(source), "%s",
                                "size_t slot(void) {\n"
                                "  size_t s = 0;\n"
                                "  for (int d = 2; d >= 0; --d)\n"
                                "    s = s * get_global_size(d) + get_global_id(d) - get_global_offset(d);\n"
                                "  return s;\n"
                                "}\n"
                                "kernel void long_chain(global double* out) {\n"
                                "  uint lid = get_sub_group_local_id();\n"
                                "  int x = (int)(slot() * 7 % 1000);\n");
    for (int k = 0; k < kChainSteps && n < sizeof(source); ++k)
        n += (size_t)snprintf(source + n, sizeof(source) - n, "  x = (%s & 1023) + %d;\n", steps[k % 5], k & 7);
    if (n < sizeof(source))
        snprintf(source + n, sizeof(source) - n, "  out[slot()] = x;\n}\n");
    CHECK(n < sizeof(source), "the long chain's source does not fit");
    cl_program program = Build(source, options, 1);
    if (!program)
        return;
    cl_kernel kernel = KernelOf(program, "long_chain");
    for (size_t k = 0; kernel && k < count; ++k)
    {
        const Geometry* g = &geometries[k];
        const size_t s = KernelSize(kernel, g);
        double* r = Run(kernel, g, 1, NULL, NULL);
        const size_t items = Items(g);
        for (size_t i = 0; i < items; ++i)
        {
            size_t c[3], first;
            SubGroup sg = ItemModel(g, i, s, c, &first);
            int x[64], next[64];
            for (size_t l = 0; l < sg.size; ++l)
                x[l] = (int)((first + l) * 7 % 1000);
            for (int step = 0; step < kChainSteps; ++step)
            {
                int sum = 0;
                for (size_t l = 0; l < sg.size; ++l)
                {
                    sum += x[l];
                    // A neighbour past the sub-group's end leaves the lane its own value.
                    const size_t pair = (l ^ 1) < sg.size ? (l ^ 1) : l;
                    const int values[5] = {0, sum, x[pair], x[(l + 1) % sg.size], x[sg.size - 1]};
                    next[l] = values[step % 5];
                }
                for (size_t l = 0; l < sg.size; ++l)
                    x[l] = ((step % 5 == 0 ? sum : next[l]) & 1023) + (step & 7);
            }
            if (r[i] != x[sg.localId])
            {
                FAIL("\"%s\" geometry %zu long chain: item %zu (lane %zu of %zu) gives %g, model %d", options, k, i,
                     sg.localId, sg.size, r[i], x[sg.localId]);
                break;
            }
        }
        free(r);
    }
    if (kernel)
        clReleaseKernel(kernel);
    clReleaseProgram(program);
}

/* The flow kernel against the host model of its sub-groups at size s. */
static void CheckFlow(cl_program program, const Geometry* g, size_t s, const char* what)
{
    cl_kernel kernel = KernelOf(program, "flow");
    if (!kernel)
        return;
    if (KernelSize(kernel, g) != s)
        FAIL("%s flow: sub-group size %zu, the program's other kernels %zu", what, KernelSize(kernel, g), s);
    double* r = Run(kernel, g, 5, NULL, NULL);
    const size_t items = Items(g);
    for (size_t i = 0; i < items; ++i)
    {
        size_t c[3], first;
        SubGroup sg = ItemModel(g, i, s, c, &first);
        /* The last group along dimension 0 may be smaller. */
        const size_t start = c[0] / g->local[0] * g->local[0];
        const size_t local0 = g->global[0] - start < g->local[0] ? g->global[0] - start : g->local[0];
        const int trips = (int)(local0 % 3) + 2;
        int x[64], m[64];
        for (size_t l = 0; l < sg.size; ++l)
            x[l] = (int)(((first + l) * 5 + 1) % 17), m[l] = x[l];
        int acc = 0;
        for (int t = 0; t < trips; ++t)
            if (t & 1)
                for (size_t l = 0; l < sg.size; ++l)
                    acc += x[l] + t;
            else
                acc -= x[0];
        for (;;)
        {
            int top = m[0];
            for (size_t l = 1; l < sg.size; ++l)
                top = m[l] > top ? m[l] : top;
            if (top > 40)
                break;
            for (size_t l = 0; l < sg.size; ++l)
                m[l] += (int)l + 1;
        }
        int before = 0, after = 0;
        for (size_t l = 0; l <= sg.localId; ++l)
            before += x[l], after += x[l] + (int)l;
        /* A lane whose partner is outside the sub-group reads its own value. */
        int b[64], next[64];
        for (size_t l = 0; l < sg.size; ++l)
            b[l] = x[l];
        for (size_t k = 1; k < sg.size; k <<= 1)
        {
            for (size_t l = 0; l < sg.size; ++l)
                next[l] = b[l] + ((l ^ k) < sg.size ? b[l ^ k] : b[l]);
            for (size_t l = 0; l < sg.size; ++l)
                b[l] = next[l];
        }
        const double want[5] = {acc, m[sg.localId], 2.0 * before, 2.0 * after, b[sg.localId]};
        const double* o = r + i * 5;
        if (o[0] != want[0] || o[1] != want[1] || o[2] != want[2] || o[3] != want[3] || o[4] != want[4])
        {
            FAIL("%s flow: item %zu (lane %zu of %zu) gives (%g, %g, %g, %g, %g), model (%g, %g, %g, %g, %g)",
                 what, i, sg.localId, sg.size, o[0], o[1], o[2], o[3], o[4], want[0], want[1], want[2], want[3],
                 want[4]);
            break;
        }
    }
    free(r);
    clReleaseKernel(kernel);
}

/* The kernels of kLone at the size s of the program's other kernels. */
static void CheckLone(cl_program program, const Geometry* g, size_t s, const char* what)
{
    static const char* const kernels[] = {"lone_eq",    "lone_ge",    "lone_gt",       "lone_le",
                                          "lone_lt",    "lone_elect", "lone_first",    "no_sub_groups",
                                          "lone_elect_if"};
    for (size_t k = 0; k < sizeof(kernels) / sizeof(kernels[0]); ++k)
    {
        cl_int error;
        cl_kernel kernel = clCreateKernel(program, kernels[k], &error);
        CHECK_CALL(error);
        if (error != CL_SUCCESS)
            continue;
        size_t reported = k != 7 ? KernelSize(kernel, g) : s;
        if (reported != s)
            FAIL("%s %s: sub-group size %zu, the program's other kernels %zu", what, kernels[k], reported, s);
        double* r = Run(kernel, g, 2, NULL, NULL);
        for (size_t i = 0; i < Items(g); ++i)
        {
            size_t c[3];
            Coordinates(g, i, c);
            SubGroup m = Model(g, c, s, 0);
            size_t l = m.localId;
            uint64_t below = m.size >= 64 ? ~0ull : (1ull << m.size) - 1;
            uint64_t eq = 1ull << l, lt = eq - 1, le = lt | eq;
            const uint64_t masks[] = {eq, ~lt & below, ~le & below, le, lt};
            double want[2] = {0, 0};
            if (k < 5)
                want[0] = (double)(cl_uint)masks[k], want[1] = (double)(cl_uint)(masks[k] >> 32);
            else if (k == 5 || k == 8)
                want[0] = l == 0;
            else if (k == 6)
                want[0] = (double)((i - l) * 3 + 1);
            else
                want[0] = (double)(c[0] % g->local[0]);
            if (r[i * 2] != want[0] || r[i * 2 + 1] != want[1])
            {
                FAIL("%s %s: item %zu (lane %zu of %zu) gives (%.0f, %.0f), model (%.0f, %.0f)", what,
                     kernels[k], i, l, m.size, r[i * 2], r[i * 2 + 1], want[0], want[1]);
                break;
            }
        }
        free(r);
        clReleaseKernel(kernel);
    }
}

/* clGetKernelSubGroupInfo on the queries kernel against what the kernel
   itself reports when run, at the program's size s. */
static void CheckKernelQueries(cl_program program, size_t s, const char* what)
{
    cl_int error;
    cl_kernel kernel = clCreateKernel(program, "queries", &error);
    CHECK_CALL(error);
    if (error != CL_SUCCESS)
        return;
    /* ceil(20 / s) sub-groups in each of three rows: 9 at size 8. */
    const size_t local[3] = {20, 3, 1};
    size_t size = 0, count = 0;
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE, sizeof(local),
                                       local, sizeof(size), &size, NULL));
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(local),
                                       local, sizeof(count), &count, NULL));
    Geometry g = {3, {20, 3, 1}, {20, 3, 1}, {0, 0, 0}};
    double* r = Run(kernel, &g, kQFields, NULL, NULL);
    if (size != s || count != CeilDiv(20, s) * 3 || r[kQNum] != (double)count || r[kQMax] != (double)size)
        FAIL("%s: (20,3,1) queried size %zu count %zu, the kernel reports %g and %g, model %zu and %zu", what,
             size, count, r[kQMax], r[kQNum], s, CeilDiv(20, s) * 3);
    free(r);

    /* The local size given for a count runs with that many sub-groups. */
    for (size_t wanted = 1; wanted <= 3; wanted += 2)
    {
        size_t sizes[3] = {0, 0, 0};
        CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT,
                                           sizeof(wanted), &wanted, sizeof(sizes), sizes, NULL));
        if (sizes[0] * sizes[1] * sizes[2] == 0)
        {
            FAIL("%s: no local size for %zu sub-groups", what, wanted);
            continue;
        }
        Geometry t = {3, {sizes[0], sizes[1], sizes[2]}, {sizes[0], sizes[1], sizes[2]}, {0, 0, 0}};
        r = Run(kernel, &t, kQFields, NULL, NULL);
        for (size_t i = 0; i < Items(&t); ++i)
            if (r[i * kQFields + kQNum] != (double)wanted)
            {
                FAIL("%s: local size (%zu,%zu,%zu) for %zu sub-groups runs with %g", what, sizes[0], sizes[1],
                     sizes[2], wanted, r[i * kQFields + kQNum]);
                break;
            }
        free(r);
    }

    /* The largest work-group holds at most the maximum count; counts beyond
       it, and none, have no local size. */
    size_t maxCount = 0, compileCount = 1, largest = 0, largestCount = 0;
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_MAX_NUM_SUB_GROUPS, 0, NULL, sizeof(maxCount),
                                       &maxCount, NULL));
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_COMPILE_NUM_SUB_GROUPS, 0, NULL,
                                       sizeof(compileCount), &compileCount, NULL));
    CHECK_CALL(clGetKernelWorkGroupInfo(kernel, g_device, CL_KERNEL_WORK_GROUP_SIZE, sizeof(largest), &largest,
                                        NULL));
    CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(largest),
                                       &largest, sizeof(largestCount), &largestCount, NULL));
    if (compileCount != 0 || largestCount == 0 || largestCount > maxCount)
        FAIL("%s: compile count %zu, %zu sub-groups in the largest group of %zu, maximum %zu", what, compileCount,
             largestCount, largest, maxCount);
    const size_t unfit[] = {0, maxCount + 1, (size_t)-1};
    for (size_t i = 0; i < 3; ++i)
    {
        size_t sizes[3] = {7, 7, 7};
        CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT,
                                           sizeof(unfit[i]), &unfit[i], sizeof(sizes), sizes, NULL));
        if (sizes[0] || sizes[1] || sizes[2])
            FAIL("%s: %zu sub-groups get local size (%zu,%zu,%zu)", what, unfit[i], sizes[0], sizes[1], sizes[2]);
    }

    /* Input sizes that name no local size. */
    const size_t four[4] = {8, 1, 1, 1};
    size_t value = 0;
    const struct
    {
        cl_kernel_sub_group_info name;
        size_t inputSize;
        const void* input;
    } bad[] = {
        {CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, 0, NULL},
        {CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(size_t) + 1, four},
        {CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, sizeof(four), four},
        {CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE, sizeof(four), four},
        {CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT, sizeof(cl_uint), four},
        {CL_KERNEL_LOCAL_SIZE_FOR_SUB_GROUP_COUNT, sizeof(size_t), NULL},
    };
    for (size_t i = 0; i < sizeof(bad) / sizeof(bad[0]); ++i)
    {
        error = clGetKernelSubGroupInfo(kernel, g_device, bad[i].name, bad[i].inputSize, bad[i].input,
                                        sizeof(value), &value, NULL);
        if (error != CL_INVALID_VALUE)
            FAIL("%s: query 0x%x with %zu input bytes gives %d", what, (unsigned)bad[i].name, bad[i].inputSize,
                 error);
    }
    clReleaseKernel(kernel);
}

/* Every geometry the rows run over, for a sub-group size s. */
static size_t Geometries(size_t s, Geometry* out)
{
    size_t n = 0;
    out[n++] = (Geometry){2, {40, 6, 1}, {20, 3, 1}, {3, 5, 0}};
    out[n++] = (Geometry){1, {7, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    out[n++] = (Geometry){1, {3 * (s - 1), 1, 1}, {s - 1, 1, 1}, {2, 0, 0}};
    out[n++] = (Geometry){1, {2 * (s + 1), 1, 1}, {s + 1, 1, 1}, {0, 0, 0}};
    out[n++] = (Geometry){1, {512, 1, 1}, {256, 1, 1}, {1, 0, 0}};
    out[n++] = (Geometry){3, {10, 8, 6}, {5, 4, 3}, {1, 2, 3}};
    /* The last group of 100 / 32 holds 4 items. */
    out[n++] = (Geometry){1, {100, 1, 1}, {32, 1, 1}, {0, 0, 0}};
    return n;
}

static const char* const kOptions[] = {"-cl-std=CL3.0", "-cl-std=CL3.0 -cl-opt-disable", "-cl-std=CL3.0 -g",
                                       "-cl-std=CL3.0 -g -cl-opt-disable"};

/* The program of every family with `options`, the sub-group size s it runs
   with, and the geometries for s; NULL when the build failed. */
static cl_program BuildFamilies(const char* options, size_t* s, Geometry geometries[8], size_t* count)
{
    char source[16384];
    snprintf(source, sizeof(source), "%s%s%s%s%s", kQueries, kFamilies, kBallots, kLone, kFlow);
    cl_program program = Build(source, options, 1);
    if (!program)
        return NULL;
    cl_int error;
    cl_kernel probe = clCreateKernel(program, "queries", &error);
    CHECK_CALL(error);
    Geometry one = {1, {16, 1, 1}, {16, 1, 1}, {0, 0, 0}};
    *s = KernelSize(probe, &one);
    clReleaseKernel(probe);
    *count = Geometries(*s, geometries);
    return program;
}

/* The families, ballots and lone calls of `program` over geometry g. */
static void CheckGeometry(cl_program program, const Geometry* g, size_t s, const char* what)
{
    CheckQueries(program, g, 0, what);
    CheckFlow(program, g, s, what);
    CheckItems(program, "chain", g, 4, ChainItem, what);
    CheckItems(program, "access", g, 3, AccessItem, what);
    CheckItems(program, "vectors", g, 8, VectorsItem, what);
    CheckItems(program, "bailing", g, 1, BailingItem, what);
    CheckItems(program, "helper_masks", g, 6, HelperMasksItem, what);
    CheckItems(program, "helper_ballots", g, 3, HelperBallotsItem, what);
    if (g->dims <= 2)
        CheckFamilies(program, g, what);
    if (g->dims == 1)
    {
        CheckBallots(program, g, what);
        CheckLone(program, g, s, what);
    }
}

static void Rows(void)
{
    for (size_t o = 0; o < sizeof(kOptions) / sizeof(kOptions[0]); ++o)
    {
        size_t s = 0, count = 0;
        Geometry geometries[8];
        cl_program program = BuildFamilies(kOptions[o], &s, geometries, &count);
        if (!program)
            continue;
        char what[128];
        snprintf(what, sizeof(what), "\"%s\" kernel queries", kOptions[o]);
        CheckKernelQueries(program, s, what);
        CheckGuarded(program, what);
        for (size_t i = 0; i < count; ++i)
        {
            snprintf(what, sizeof(what), "\"%s\" geometry %zu", kOptions[o], i);
            CheckGeometry(program, &geometries[i], s, what);
        }
        clReleaseProgram(program);
        CheckLongChain(kOptions[o], geometries, count);
    }
}

/* Required sizes by attribute: every size the device lists. */
static void Required(void)
{
    static const unsigned sizes[] = {4, 8, 16, 32, 64};
    for (size_t i = 0; i < 5; ++i)
    {
        char source[2048];
        snprintf(source, sizeof(source),
                 "kernel __attribute__((zemyx_reqd_sub_group_size(%u)))\n"
                 "void k(global double* out) {\n"
                 "  size_t g = get_global_id(0);\n"
                 "  out[g * 3] = sub_group_reduce_add((int)g);\n"
                 "  out[g * 3 + 1] = get_sub_group_size();\n"
                 "  out[g * 3 + 2] = sub_group_shuffle_down((int)g, 1u);\n"
                 "}\n",
                 sizes[i]);
        cl_program program = Build(source, "-cl-std=CL3.0", 1);
        if (!program)
            continue;
        cl_int error;
        cl_kernel kernel = clCreateKernel(program, "k", &error);
        CHECK_CALL(error);
        Geometry g = {1, {200, 1, 1}, {100, 1, 1}, {0, 0, 0}};
        size_t reported = 0, required = 0;
        CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                         sizeof(size_t), g.local, sizeof(reported), &reported, NULL));
        clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_COMPILE_SUB_GROUP_SIZE_ZEMYX, 0, NULL,
                                sizeof(required), &required, NULL);
        if (reported != sizes[i] || required != sizes[i])
            FAIL("required size %u: reported %zu, compile size %zu", sizes[i], reported, required);
        double* r = Run(kernel, &g, 3, NULL, NULL);
        for (size_t item = 0; item < 200; ++item)
        {
            size_t c[3] = {item, 0, 0};
            SubGroup m = Model(&g, c, sizes[i], 0);
            size_t first = item - m.localId;
            double sum = 0;
            for (size_t l = 0; l < m.size; ++l)
                sum += (double)(first + l);
            double down = m.localId + 1 < m.size ? (double)(item + 1) : r[item * 3 + 2];
            if (r[item * 3] != sum || r[item * 3 + 1] != (double)m.size || r[item * 3 + 2] != down)
            {
                FAIL("required size %u: item %zu gives (%g, %g, %g), model (%g, %zu, %g)", sizes[i], item,
                     r[item * 3], r[item * 3 + 1], r[item * 3 + 2], sum, m.size, down);
                break;
            }
        }
        free(r);
        clReleaseKernel(kernel);
        clReleaseProgram(program);
    }
}

/* Builds that must fail with a message naming the kernel. */
static void Refused(void)
{
    static const struct
    {
        const char* attribute;
        const char* message;
    } rows[] = {
        {"__attribute__((zemyx_reqd_sub_group_size(1)))", "kernel \"k\": Required subgroup size can't be 1"},
        {"__attribute__((zemyx_reqd_sub_group_size(3)))", "kernel \"k\": Vectorization width 3 is not a power of 2"},
        {"__attribute__((zemyx_reqd_sub_group_size(12)))", "kernel \"k\": Vectorization width 12"},
        {"__attribute__((zemyx_reqd_sub_group_size(2)))", "kernel \"k\": Unimplemented function(s)"},
        {"__attribute__((zemyx_reqd_sub_group_size(128)))", "kernel \"k\": Unimplemented function(s)"},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        char source[1024];
        snprintf(source, sizeof(source),
                 "kernel %s void k(global int* out) { out[get_global_id(0)] = sub_group_reduce_add(1); }\n",
                 rows[i].attribute);
        const char* text = source;
        cl_int error;
        cl_program program = clCreateProgramWithSource(g_context, 1, &text, NULL, &error);
        CHECK_CALL(error);
        error = clBuildProgram(program, 1, &g_device, "-cl-std=CL3.0", NULL, NULL);
        char log[8192] = "";
        clGetProgramBuildInfo(program, g_device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
        if (error != CL_BUILD_PROGRAM_FAILURE || !strstr(log, rows[i].message))
            FAIL("%s: build gives %d, log:\n%s", rows[i].attribute, error, log);
        clReleaseProgram(program);
    }
}

static double ExpectOdd(size_t l, size_t size)
{
    double sum = 0;
    for (size_t k = 1; k < size; k += 2)
        sum += (double)k;
    return (l & 1) ? sum : -1;
}

static double ExpectElected(size_t l, size_t size)
{
    (void)size;
    return l == 0 ? 1 : -1;
}

static double ExpectCalled(size_t l, size_t size) { return l < 2 ? (double)(size < 2 ? size : 2) : -1; }

static double ExpectScanned(size_t l, size_t size)
{
    if (l < 2)
        return -1;
    double scan = 0;
    for (size_t k = 2; k <= l; ++k)
        scan += (double)k;
    return scan + (size > 3 ? 1000 : 0) + 100 * 2;
}

/* Odd lanes: the low word of the lane's lt mask plus 2^32 times the count
   of the odd lanes from 3 on (their ballot), and 2^40 times the find_msb
   of it (the highest such lane, or -1 when there is none). */
static double ExpectMasked(size_t l, size_t size)
{
    if (!(l & 1))
        return -1;
    const double low = l >= 32 ? 4294967295.0 : (double)((1ull << l) - 1);
    double count = 0, msb = -1;
    for (size_t k = 3; k < size; k += 2)
    {
        count += 1;
        msb = (double)k;
    }
    return low + 4294967296.0 * count + 1099511627776.0 * msb;
}

/* The same without the search. */
static double ExpectMaskedCount(size_t l, size_t size)
{
    if (!(l & 1))
        return -1;
    double msb = -1;
    for (size_t k = 3; k < size; k += 2)
        msb = (double)k;
    return ExpectMasked(l, size) - 1099511627776.0 * msb;
}

/* Sub-group calls only some lanes make, also from a helper: in a vector
   clone each call takes the lanes that reach it; without optimisation the
   kernels stay scalar and the build refuses them. */
static const struct
{
    const char* name;
    const char* source;
    /* The record of lane `l` of a sub-group of `size` lanes; -1 when the
       lane writes nothing. */
    double (*expected)(size_t l, size_t size);
    /* Bytes of a second argument, all zero, or 0 for none. */
    size_t zeroArgBytes;
} kDivergent[] = {
    {"odd",
     "kernel void odd(global double* out) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l & 1) out[get_global_id(0) - get_global_offset(0)] = sub_group_non_uniform_reduce_add((int)l);\n"
     "}\n",
     ExpectOdd, 0},
    {"elected",
     "kernel void elected(global double* out) {\n"
     "  if (sub_group_elect()) out[get_global_id(0) - get_global_offset(0)] = sub_group_non_uniform_reduce_add(1);\n"
     "}\n",
     ExpectElected, 0},
    {"called",
     "__attribute__((noinline)) int helper(int x) { return sub_group_non_uniform_reduce_add(x); }\n"
     "kernel void called(global double* out) {\n"
     "  if (get_sub_group_local_id() < 2) out[get_global_id(0) - get_global_offset(0)] = helper(1);\n"
     "}\n",
     ExpectCalled, 0},
    {"scanned",
     "kernel void scanned(global double* out) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l >= 2) out[get_global_id(0) - get_global_offset(0)] = sub_group_non_uniform_scan_inclusive_add((int)l)\n"
     "      + 1000 * sub_group_non_uniform_any(l == 3) + 100 * sub_group_broadcast_first((int)l);\n"
     "}\n",
     ExpectScanned, 0},
    /* The lane masks and the ballot's count and search under the
       condition: every lane of the sub-group counts, not only those on. */
    {"masked",
     "kernel void masked(global double* out) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l & 1) {\n"
     "    uint4 b = sub_group_ballot(l >= 3);\n"
     "    out[get_global_id(0) - get_global_offset(0)] = get_sub_group_lt_mask().x\n"
     "        + 4294967296.0 * sub_group_ballot_bit_count(b) + 1099511627776.0 * (int)sub_group_ballot_find_msb(b);\n"
     "  }\n"
     "}\n",
     ExpectMasked, 0},
    /* The mask and the count from a helper, whose clone takes its lanes
       for the sub-group. */
    {"masked_helper",
     "__attribute__((noinline)) ulong lanes(uint l) {\n"
     "  uint4 b = sub_group_ballot(l >= 3);\n"
     "  return get_sub_group_lt_mask().x + ((ulong)sub_group_ballot_bit_count(b) << 32);\n"
     "}\n"
     "kernel void masked_helper(global double* out) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l & 1) out[get_global_id(0) - get_global_offset(0)] = (double)lanes(l);\n"
     "}\n",
     ExpectMaskedCount, 0},
    /* A vector kernel argument named as the masked clone's mask, of as
       many elements as the clone's lanes: it is the application's value
       (zero), not the sub-group's lanes. */
    {"masked_arg4",
     "kernel void masked_arg4(global double* out, int4 mask) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l & 1) {\n"
     "    uint4 b = sub_group_ballot(l >= 3);\n"
     "    out[get_global_id(0) - get_global_offset(0)] = get_sub_group_lt_mask().x + mask.x\n"
     "        + 4294967296.0 * sub_group_ballot_bit_count(b) + 1099511627776.0 * (int)sub_group_ballot_find_msb(b);\n"
     "  }\n"
     "}\n",
     ExpectMasked, 4 * sizeof(cl_int)},
    {"masked_arg8",
     "kernel void masked_arg8(global double* out, int8 mask) {\n"
     "  uint l = get_sub_group_local_id();\n"
     "  if (l & 1) {\n"
     "    uint4 b = sub_group_ballot(l >= 3);\n"
     "    out[get_global_id(0) - get_global_offset(0)] = get_sub_group_lt_mask().x + mask.s7\n"
     "        + 4294967296.0 * sub_group_ballot_bit_count(b) + 1099511627776.0 * (int)sub_group_ballot_find_msb(b);\n"
     "  }\n"
     "}\n",
     ExpectMasked, 8 * sizeof(cl_int)},
};

static void Divergent(void)
{
    /* Sub-groups of 1, 7, 8, 9 and 64 items; groups that leave a partial
       sub-group, and a last group smaller than the others. */
    static const Geometry geometries[] = {
        {1, {1}, {1}, {0}},   {1, {7}, {7}, {0}},     {1, {8}, {8}, {3}},   {1, {9}, {9}, {0}},
        {1, {64}, {64}, {0}}, {1, {37}, {8}, {5}},    {1, {64}, {20}, {0}}, {1, {100}, {36}, {0}},
    };
    for (size_t i = 0; i < sizeof(kDivergent) / sizeof(kDivergent[0]); ++i)
        for (int o = 0; o < 2; ++o)
        {
            const char* options = o ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0";
            cl_int error;
            const char* text = kDivergent[i].source;
            cl_program program = clCreateProgramWithSource(g_context, 1, &text, NULL, &error);
            CHECK_CALL(error);
            error = clBuildProgram(program, 1, &g_device, options, NULL, NULL);
            char log[8192] = "", message[160];
            clGetProgramBuildInfo(program, g_device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
            snprintf(message, sizeof(message),
                     "Function \"%s\": a non-uniform sub-group call under lane-varying control flow",
                     kDivergent[i].name);
            if (o)
            {
                if (error != CL_BUILD_PROGRAM_FAILURE || !strstr(log, message))
                    FAIL("%s with \"%s\": build gives %d, log:\n%s", kDivergent[i].name, options, error, log);
                clReleaseProgram(program);
                continue;
            }
            if (error != CL_SUCCESS)
            {
                FAIL("%s: build gives %d, log:\n%s", kDivergent[i].name, error, log);
                clReleaseProgram(program);
                continue;
            }
            cl_kernel kernel = KernelOf(program, kDivergent[i].name);
            for (size_t k = 0; k < sizeof(geometries) / sizeof(geometries[0]); ++k)
            {
                const Geometry* g = &geometries[k];
                const size_t s = KernelSize(kernel, g), items = Items(g);
                /* Lanes that write nothing keep -1. */
                double* initial = malloc(items * sizeof(double));
                for (size_t j = 0; j < items; ++j)
                    initial[j] = -1;
                cl_mem out = clCreateBuffer(g_context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                            items * sizeof(double), initial, &error);
                CHECK_CALL(error);
                CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
                const cl_int zeros[16] = {0};
                if (kDivergent[i].zeroArgBytes)
                    CHECK_CALL(clSetKernelArg(kernel, 1, kDivergent[i].zeroArgBytes, zeros));
                CHECK_CALL(clEnqueueNDRangeKernel(g_queue, kernel, 1, g->offset, g->global, g->local, 0, NULL,
                                                  NULL));
                CHECK_CALL(clEnqueueReadBuffer(g_queue, out, CL_TRUE, 0, items * sizeof(double), initial, 0,
                                               NULL, NULL));
                clReleaseMemObject(out);
                for (size_t j = 0; j < items; ++j)
                {
                    size_t c[3] = {j, 0, 0};
                    const SubGroup sg = Model(g, c, s, 0);
                    const double want = kDivergent[i].expected(sg.localId, sg.size);
                    if (initial[j] != want)
                        FAIL("%s, global %zu local %zu: item %zu gives %g, model %g", kDivergent[i].name,
                             g->global[0], g->local[0], j, initial[j], want);
                }
                free(initial);
            }
            clReleaseKernel(kernel);
            clReleaseProgram(program);
        }
}

/* Every non-uniform operation of every type under a lane condition: the
   lanes whose local id is not a multiple of 3 run it, so lane 0 is off, lane
   1 is the first on, and a sub-group of one item runs nothing. Item j's
   value is (j * 5 + j / 4) % 3 and its factor 1 + (j % 13 == 2), so that no
   result leaves char; lane 1 and the lanes of value 1 vote. REQD, when
   defined, is the required sub-group size. */
static const char* kDivergentFamilies =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#ifdef REQD\n"
    "#define ATTR __attribute__((zemyx_reqd_sub_group_size(REQD)))\n"
    "#else\n"
    "#define ATTR\n"
    "#endif\n"
    "#define ARITHMETIC(T)\\\n"
    "  o[0] = (double)sub_group_non_uniform_reduce_add(v);\\\n"
    "  o[1] = (double)sub_group_non_uniform_reduce_min(v);\\\n"
    "  o[2] = (double)sub_group_non_uniform_reduce_max(v);\\\n"
    "  o[3] = (double)sub_group_non_uniform_reduce_mul(m);\\\n"
    "  o[4] = (double)sub_group_non_uniform_scan_inclusive_add(v);\\\n"
    "  o[5] = (double)sub_group_non_uniform_scan_exclusive_add(v);\\\n"
    "  o[6] = (double)sub_group_non_uniform_scan_inclusive_min(v);\\\n"
    "  o[7] = (double)sub_group_non_uniform_scan_exclusive_max(v);\\\n"
    "  o[8] = (double)sub_group_non_uniform_scan_inclusive_mul(m);\\\n"
    "  o[9] = (double)sub_group_broadcast_first(v);\\\n"
    "  o[11] = sub_group_non_uniform_all_equal(v);\\\n"
    "  o[12] = sub_group_non_uniform_all_equal((T)3);\\\n"
    "  o[13] = (double)sub_group_non_uniform_scan_exclusive_min(v);\\\n"
    "  o[14] = (double)sub_group_non_uniform_scan_exclusive_mul(m);\n"
    "#define BITWISE\\\n"
    "  o[15] = (double)sub_group_non_uniform_reduce_and(v);\\\n"
    "  o[16] = (double)sub_group_non_uniform_reduce_or(v);\\\n"
    "  o[17] = (double)sub_group_non_uniform_reduce_xor(v);\\\n"
    "  o[18] = (double)sub_group_non_uniform_scan_inclusive_xor(v);\\\n"
    "  o[19] = (double)sub_group_non_uniform_scan_exclusive_or(v);\\\n"
    "  o[20] = (double)sub_group_non_uniform_scan_exclusive_and(v);\\\n"
    "  o[21] = (double)sub_group_non_uniform_scan_inclusive_and(v);\n"
    "#define BROADCAST\\\n"
    "  o[10] = (double)sub_group_non_uniform_broadcast(v, 1u);\\\n"
    "  o[22] = (double)sub_group_non_uniform_broadcast(v, last);\n"
    "#define FAMILY(T, NAME, MORE)\\\n"
    "kernel ATTR void NAME(global double* out) {\\\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\\\n"
    "  global double* o = out + j * 24;\\\n"
    "  T v = (T)((j * 5 + j / 4) % 3), m = (T)(1 + (j % 13 == 2));\\\n"
    "  uint last = get_sub_group_size() - 1;\\\n"
    "  last -= last % 3 == 0;\\\n"
    "  if (get_sub_group_local_id() % 3 != 0) {\\\n"
    "    ARITHMETIC(T) MORE\\\n"
    "    o[23] = 1;\\\n"
    "  }\\\n"
    "}\n"
    "FAMILY(char, d_char, BITWISE BROADCAST) FAMILY(uchar, d_uchar, BITWISE BROADCAST)\n"
    "FAMILY(short, d_short, BITWISE BROADCAST) FAMILY(ushort, d_ushort, BITWISE BROADCAST)\n"
    "FAMILY(int, d_int, BITWISE BROADCAST) FAMILY(uint, d_uint, BITWISE BROADCAST)\n"
    "FAMILY(long, d_long, BITWISE BROADCAST) FAMILY(ulong, d_ulong, BITWISE BROADCAST)\n"
    "FAMILY(float, d_float, BROADCAST) FAMILY(double, d_double, BROADCAST) FAMILY(half, d_half, BROADCAST)\n"
    /* Votes, logical operations and ballots under the same condition. */
    "kernel ATTR void d_votes(global double* out) {\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\n"
    "  global double* o = out + j * 24;\n"
    "  int v = (j * 5 + j / 4) % 3;\n"
    "  uint lid = get_sub_group_local_id();\n"
    /* Every lane's vote, lane 0's and those the condition leaves off
       included. */
    "  uint4 u = sub_group_ballot(v == 0);\n"
    "  if (lid % 3 != 0) {\n"
    "    uint4 b = sub_group_ballot(v == 1 || get_sub_group_local_id() == 1);\n"
    "    o[0] = sub_group_non_uniform_all(v < 2);\n"
    "    o[1] = sub_group_non_uniform_any(v == 2);\n"
    "    o[2] = sub_group_non_uniform_reduce_logical_and(v);\n"
    "    o[3] = sub_group_non_uniform_reduce_logical_or(v == 2);\n"
    "    o[4] = sub_group_non_uniform_reduce_logical_xor(v == 1);\n"
    "    o[5] = sub_group_non_uniform_scan_inclusive_logical_or(v == 2);\n"
    "    o[6] = sub_group_non_uniform_scan_exclusive_logical_and(v);\n"
    "    o[7] = sub_group_non_uniform_scan_inclusive_logical_xor(v == 1);\n"
    "    o[8] = b.x;\n"
    "    o[9] = b.y;\n"
    "    o[10] = sub_group_ballot_bit_count(b);\n"
    "    o[11] = sub_group_ballot_inclusive_scan(b);\n"
    "    o[12] = sub_group_ballot_exclusive_scan(b);\n"
    "    o[13] = (int)sub_group_ballot_find_lsb(b);\n"
    "    o[14] = (int)sub_group_ballot_find_msb(b);\n"
    "    o[16] = sub_group_inverse_ballot(b);\n"
    "    o[17] = sub_group_elect();\n"
    /* A broadcast's uniform value in scalar arithmetic, beside a value
       every lane holds. */
    "    o[18] = sub_group_non_uniform_broadcast(v, 1u) * 100 + sub_group_broadcast_first(v);\n"
    /* Bits of the lanes on, of lanes off (lane 0 and the multiples of 3),
       of a lane's own words, and at indices of 128 and more. */
    "    o[15] = sub_group_ballot_bit_extract(b, lid);\n"
    "    o[19] = sub_group_ballot_bit_extract(u, 0u);\n"
    "    o[20] = sub_group_ballot_bit_extract(u, (lid + 2) % get_sub_group_size());\n"
    "    o[21] = sub_group_ballot_bit_extract((uint4)(0, ~0u, 0, (uint)j * 37u ^ 0x5a5a5a5au), 96 + lid);\n"
    "    o[22] = sub_group_ballot_bit_extract(b, 128 + lid) + 2 * sub_group_ballot_bit_extract(u, ~0u);\n"
    "    o[23] = 1;\n"
    "  }\n"
    "}\n";

/* Which values a family kernel writes and how an integer result wraps. */
typedef struct
{
    const char* name;
    int bitwise;
    int isFloat;
    int bits;
    int isSigned;
} DivergentType;

/* `x` as the type holds it, as a double. */
static double DivergentWrap(const DivergentType* t, int64_t x)
{
    if (t->isFloat)
        return (double)x;
    const uint64_t mask = t->bits == 64 ? ~0ull : (1ull << t->bits) - 1;
    uint64_t u = (uint64_t)x & mask;
    if (t->isSigned && t->bits < 64 && (u >> (t->bits - 1)))
        return (double)(int64_t)(u | ~mask);
    return t->isSigned ? (double)(int64_t)u : (double)u;
}

static double DivergentLimit(const DivergentType* t, int max)
{
    if (t->isFloat)
        return max ? INFINITY : -INFINITY;
    if (t->isSigned)
        return max ? DivergentWrap(t, (int64_t)((1ull << (t->bits - 1)) - 1))
                   : DivergentWrap(t, (int64_t)(1ull << (t->bits - 1)));
    return max ? DivergentWrap(t, -1) : 0;
}

/* The host's 24 fields of item j, lane l of a sub-group of `size` items
   whose first item is `base`; kernel `type` (null for d_votes). */
static void DivergentExpected(const DivergentType* t, size_t base, size_t l, size_t size, double* e)
{
    for (int f = 0; f < 24; ++f)
        e[f] = 0;
    if (l % 3 == 0)
        return;
    e[23] = 1;
    int64_t sum = 0, prod = 1, scanIn = 0, scanEx = 0, prodIn = 1, prodEx = 1;
    int64_t lo = INT64_MAX, hi = INT64_MIN, exMax = INT64_MIN, inMin = INT64_MAX, exMin = INT64_MAX;
    int64_t andAll = -1, orAll = 0, xorAll = 0, xorIn = 0, orEx = 0, andEx = -1, andIn = -1;
    int allLow = 1, anyTwo = 0, allNonZero = 1, orTwo = 0, xorOne = 0, scanOrTwo = 0, scanAndEx = 1,
        scanXorOne = 0;
    uint64_t ballot = 0, votes = 0;
    int64_t first = -1, atOne = -1, atLast = -1;
    /* The broadcast's second source: the last active lane. */
    const size_t last = size - 1 - ((size - 1) % 3 == 0);
    int allEqual = 1;
    for (size_t k = 0; k < size; ++k)
    {
        const size_t j = base + k;
        const int64_t v = (int64_t)((j * 5 + j / 4) % 3), m = 1 + (j % 13 == 2);
        votes |= (uint64_t)(v == 0) << k;
        if (k % 3 == 0)
            continue;
        if (first < 0)
            first = v;
        else if (v != first)
            allEqual = 0;
        if (k == 1)
            atOne = v;
        if (k == last)
            atLast = v;
        sum += v, prod *= m;
        lo = v < lo ? v : lo, hi = v > hi ? v : hi;
        andAll &= v, orAll |= v, xorAll ^= v;
        allLow &= v < 2, anyTwo |= v == 2, allNonZero &= v != 0, orTwo |= v == 2, xorOne ^= v == 1;
        if (v == 1 || k == 1)
            ballot |= 1ull << k;
        if (k < l)
        {
            scanEx += v, prodEx *= m, exMax = v > exMax ? v : exMax, exMin = v < exMin ? v : exMin;
            orEx |= v, andEx &= v, scanAndEx &= v != 0;
        }
        if (k <= l)
        {
            scanIn += v, prodIn *= m, inMin = v < inMin ? v : inMin, xorIn ^= v, andIn &= v;
            scanOrTwo |= v == 2, scanXorOne ^= v == 1;
        }
    }
    if (!t)
    {
        e[0] = allLow, e[1] = anyTwo, e[2] = allNonZero, e[3] = orTwo, e[4] = xorOne;
        e[5] = scanOrTwo, e[6] = scanAndEx, e[7] = scanXorOne;
        e[8] = (double)(uint32_t)ballot, e[9] = (double)(uint32_t)(ballot >> 32);
        int count = 0, inclusive = 0, exclusive = 0, lsb = -1, msb = -1;
        for (size_t k = 0; k < 64; ++k)
            if (ballot >> k & 1)
            {
                ++count;
                inclusive += k <= l, exclusive += k < l;
                lsb = lsb < 0 ? (int)k : lsb, msb = (int)k;
            }
        e[10] = count, e[11] = inclusive, e[12] = exclusive, e[13] = lsb, e[14] = msb;
        e[16] = (double)(ballot >> l & 1), e[17] = l == 1, e[18] = (double)(atOne * 100 + first);
        e[15] = e[16], e[19] = (double)(votes & 1), e[20] = (double)(votes >> ((l + 2) % size) & 1);
        e[21] = l < 32 ? (double)(((uint32_t)(base + l) * 37u ^ 0x5a5a5a5au) >> l & 1) : 0;
        return;
    }
    e[0] = DivergentWrap(t, sum), e[1] = DivergentWrap(t, lo), e[2] = DivergentWrap(t, hi);
    e[3] = DivergentWrap(t, prod), e[4] = DivergentWrap(t, scanIn), e[5] = DivergentWrap(t, scanEx);
    e[6] = DivergentWrap(t, inMin);
    e[7] = exMax == INT64_MIN ? DivergentLimit(t, 0) : DivergentWrap(t, exMax);
    e[8] = DivergentWrap(t, prodIn), e[9] = DivergentWrap(t, first), e[10] = DivergentWrap(t, atOne);
    e[22] = DivergentWrap(t, atLast);
    e[11] = allEqual, e[12] = 1;
    e[13] = exMin == INT64_MAX ? DivergentLimit(t, 1) : DivergentWrap(t, exMin);
    e[14] = DivergentWrap(t, prodEx);
    if (!t->bitwise)
        return;
    e[15] = DivergentWrap(t, andAll), e[16] = DivergentWrap(t, orAll), e[17] = DivergentWrap(t, xorAll);
    e[18] = DivergentWrap(t, xorIn), e[19] = DivergentWrap(t, orEx), e[20] = DivergentWrap(t, andEx);
    e[21] = DivergentWrap(t, andIn);
}

/* The families at the tier's size and at required sizes 8, 32 and 64, in
   sub-groups of every length from 1 to the size and in groups that leave a
   partial one. */
/* The geometries both families sweep: sub-groups of 1, 7, 9 and 64 items,
   partial sub-groups and last groups, groups of 65 and 192; and the required
   sub-group sizes each is built with (0: none). */
static const Geometry kFamilyGeometries[] = {
    {1, {1}, {1}, {0}},    {1, {7}, {7}, {0}},    {1, {9}, {9}, {3}},     {1, {64}, {64}, {0}},
    {1, {37}, {8}, {5}},   {1, {100}, {36}, {0}}, {1, {192}, {64}, {0}}, {1, {130}, {65}, {2}},
};
static const unsigned kRequiredSizes[] = {0, 8, 32, 64};

/* The build options of a family program: REQD is the required sub-group
   size, when one is set. */
static void FamilyOptions(char* options, size_t size, unsigned required)
{
    if (required)
        snprintf(options, size, "-cl-std=CL3.0 -DREQD=%u", required);
    else
        snprintf(options, size, "-cl-std=CL3.0");
}

/* A family kernel's type and road (1: under the lane condition). */
typedef struct
{
    const DivergentType* type;
    int divergent;
} FamilyCase;

/* Fills `want` with the model's fields for item `j` of sub-group `sg`. */
typedef void (*FamilyModel)(const FamilyCase* c, const Geometry* g, size_t j, const SubGroup* sg, double* want);

/* Runs `kernel` over kFamilyGeometries and holds every item's `fields`
   results to the model, its sub-group size to `required` when one is set. */
static void CheckFamilyKernel(cl_kernel kernel, const char* name, const char* options, unsigned required,
                              size_t fields, FamilyModel model, const FamilyCase* c)
{
    for (size_t k = 0; k < sizeof(kFamilyGeometries) / sizeof(kFamilyGeometries[0]); ++k)
    {
        const Geometry* g = &kFamilyGeometries[k];
        size_t s = 0;
        CHECK_CALL(clGetKernelSubGroupInfo(kernel, g_device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                         sizeof(size_t), g->local, sizeof(s), &s, NULL));
        if (required && s != required)
            FAIL("%s with \"%s\": sub-group size %zu", name, options, s);
        if (s == 0 || s > 64)
            continue;
        double* got = Run(kernel, g, fields, NULL, NULL);
        for (size_t j = 0; j < g->global[0]; ++j)
        {
            const size_t at[3] = {j, 0, 0};
            const SubGroup sg = Model(g, at, s, 0);
            double want[24];
            model(c, g, j, &sg, want);
            for (size_t f = 0; f < fields; ++f)
                if (!(got[j * fields + f] == want[f]))
                {
                    FAIL("%s with \"%s\", global %zu local %zu: item %zu field %zu gives %g, model %g", name,
                         options, g->global[0], g->local[0], j, f, got[j * fields + f], want[f]);
                    break;
                }
        }
        free(got);
    }
}

static void DivergentModel(const FamilyCase* c, const Geometry* g, size_t j, const SubGroup* sg, double* want)
{
    (void)g;
    DivergentExpected(c->type, j - sg->localId, sg->localId, sg->size, want);
}

static void DivergentFamilies(void)
{
    static const DivergentType types[] = {
        {"d_char", 1, 0, 8, 1},    {"d_uchar", 1, 0, 8, 0},  {"d_short", 1, 0, 16, 1},
        {"d_ushort", 1, 0, 16, 0}, {"d_int", 1, 0, 32, 1},  {"d_uint", 1, 0, 32, 0},
        {"d_long", 1, 0, 64, 1},  {"d_ulong", 1, 0, 64, 0}, {"d_float", 0, 1, 32, 1},
        {"d_double", 0, 1, 64, 1}, {"d_half", 0, 1, 16, 1}, {"d_votes", 0, 0, 32, 1},
    };
    for (size_t r = 0; r < sizeof(kRequiredSizes) / sizeof(kRequiredSizes[0]); ++r)
    {
        char options[64];
        FamilyOptions(options, sizeof(options), kRequiredSizes[r]);
        cl_program program = Build(kDivergentFamilies, options, 1);
        if (!program)
            continue;
        for (size_t t = 0; t < sizeof(types) / sizeof(types[0]); ++t)
        {
            FamilyCase c = {strcmp(types[t].name, "d_votes") ? &types[t] : NULL, 0};
            cl_kernel kernel = KernelOf(program, types[t].name);
            CheckFamilyKernel(kernel, types[t].name, options, kRequiredSizes[r], 24, DivergentModel, &c);
            clReleaseKernel(kernel);
        }
        clReleaseProgram(program);
    }
}

/* Sub-group operations on a value every lane of the sub-group holds alike,
   beside values that differ: a work-group's own number (which wraps char
   and short in the sums), and the maximum of the differing values, which
   a sub-group call gives. The first kernel of a type calls them in control
   flow every lane takes (the partial last sub-group of a group included);
   the second under the lane condition of kDivergentFamilies, so that the
   active lanes are not the first ones. REQD, when defined, is the required
   sub-group size. */
static const char* kUniformFamilies =
    "#ifdef REQD\n"
    "#define ATTR __attribute__((zemyx_reqd_sub_group_size(REQD)))\n"
    "#else\n"
    "#define ATTR\n"
    "#endif\n"
    "#define VALUES(T)\\\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\\\n"
    "  global double* o = out + j * 16;\\\n"
    "  T u = (T)(get_group_id(0) * 37 + 101), v = (T)((j * 5 + j / 4) % 3);\\\n"
    "  uint lid = get_sub_group_local_id();\n"
    "#define BITWISE\\\n"
    "  o[12] = (double)sub_group_non_uniform_reduce_and(u);\\\n"
    "  o[13] = (double)sub_group_non_uniform_scan_exclusive_and(u)\\\n"
    "      + 1000.0 * sub_group_non_uniform_scan_inclusive_or(u);\\\n"
    "  o[14] = (double)sub_group_non_uniform_scan_exclusive_or(u)\\\n"
    "      + 1000.0 * sub_group_non_uniform_scan_inclusive_and(u);\\\n"
    "  o[15] = (double)sub_group_non_uniform_reduce_or(u);\n"
    "#define FAMILY(T, NAME, MORE) UNIFORM(T, NAME, MORE) DIVERGENT(T, NAME, MORE)\n"
    "#define UNIFORM(T, NAME, MORE)\\\n"
    "kernel ATTR void u_##NAME(global double* out) {\\\n"
    "  VALUES(T)\\\n"
    "  T w = sub_group_reduce_max(v);\\\n"
    "  o[0] = (double)sub_group_reduce_add(u);\\\n"
    "  o[1] = (double)sub_group_reduce_min(u) + 1000.0 * sub_group_reduce_max(u);\\\n"
    "  o[2] = (double)sub_group_scan_inclusive_add(u);\\\n"
    "  o[3] = (double)sub_group_scan_exclusive_add(u);\\\n"
    "  o[4] = (double)sub_group_scan_inclusive_min(u) + 1000.0 * sub_group_scan_inclusive_max(w);\\\n"
    "  o[5] = (double)sub_group_scan_exclusive_min(u);\\\n"
    "  o[6] = (double)sub_group_scan_exclusive_max(u);\\\n"
    "  o[7] = (double)sub_group_broadcast(u, 0u) + 1000.0 * sub_group_broadcast(v, 0u);\\\n"
    "  T xored = sub_group_shuffle_xor(u, 1u), down = sub_group_shuffle_down(w, 1u);\\\n"
    "  o[8] = (lid ^ 1) < get_sub_group_size() ? (double)xored : -12345.0;\\\n"
    "  o[9] = lid + 1 < get_sub_group_size() ? (double)down : -12345.0;\\\n"
    "  o[10] = (double)sub_group_scan_inclusive_add(w) + 1000.0 * v;\\\n"
    "  o[11] = (double)sub_group_reduce_add(v) + 1000.0 * sub_group_reduce_add(w);\\\n"
    "  MORE\\\n"
    "}\n"
    "#ifdef DIVERGENT_OFF\n"
    "#define DIVERGENT(T, NAME, MORE)\n"
    "#else\n"
    "#define DIVERGENT(T, NAME, MORE)\\\n"
    "kernel ATTR void ud_##NAME(global double* out) {\\\n"
    "  VALUES(T)\\\n"
    "  if (lid % 3 != 0) {\\\n"
    "    o[0] = (double)sub_group_non_uniform_reduce_add(u);\\\n"
    "    o[1] = (double)sub_group_non_uniform_reduce_min(u) + 1000.0 * sub_group_non_uniform_reduce_max(u);\\\n"
    "    o[2] = (double)sub_group_non_uniform_scan_inclusive_add(u);\\\n"
    "    o[3] = (double)sub_group_non_uniform_scan_exclusive_add(u);\\\n"
    "    o[4] = (double)sub_group_non_uniform_scan_inclusive_min(u)\\\n"
    "        + 1000.0 * sub_group_non_uniform_scan_inclusive_max(u);\\\n"
    "    o[5] = (double)sub_group_non_uniform_scan_exclusive_min(u);\\\n"
    "    o[6] = (double)sub_group_non_uniform_scan_exclusive_max(u);\\\n"
    "    o[7] = (double)sub_group_non_uniform_broadcast(u, 1u) + 1000.0 * sub_group_broadcast_first(u);\\\n"
    "    T w = sub_group_non_uniform_reduce_max(v);\\\n"
    "    o[8] = (double)sub_group_non_uniform_scan_inclusive_add(w);\\\n"
    "    o[9] = (double)sub_group_non_uniform_reduce_add(v) + 1000.0 * sub_group_non_uniform_reduce_add(w);\\\n"
    "    o[10] = 1;\\\n"
    "    MORE\\\n"
    "  }\\\n"
    "}\n"
    "#endif\n"
    "FAMILY(char, char, BITWISE) FAMILY(uchar, uchar, BITWISE) FAMILY(short, short, BITWISE)\n"
    "FAMILY(ushort, ushort, BITWISE) FAMILY(int, int, BITWISE) FAMILY(uint, uint, BITWISE)\n"
    "FAMILY(long, long, BITWISE) FAMILY(ulong, ulong, BITWISE) FAMILY(float, float, )\n"
    "FAMILY(double, double, )\n";

/* The host's 16 fields of item j, lane l of a sub-group of `size` items
   whose first item is `base`, in work-group `group`: the kernel u_ of type t
   when `divergent` is 0, ud_ otherwise. */
static void UniformExpected(const DivergentType* t, int divergent, size_t group, size_t base, size_t l,
                            size_t size, double* e)
{
    for (int f = 0; f < 16; ++f)
        e[f] = 0;
    if (divergent && l % 3 == 0)
        return;
    const int64_t u = (int64_t)DivergentWrap(t, (int64_t)group * 37 + 101);
    const double uw = DivergentWrap(t, u);
    const int64_t vl = (int64_t)(((base + l) * 5 + (base + l) / 4) % 3);
    /* The lanes taking part, the rank of lane l among them, their values'
       sum and maximum. */
    size_t count = 0, rank = 0;
    int64_t sum = 0, hi = INT64_MIN;
    for (size_t k = 0; k < size; ++k)
    {
        if (divergent && k % 3 == 0)
            continue;
        const size_t j = base + k;
        const int64_t v = (int64_t)((j * 5 + j / 4) % 3);
        sum += v, hi = v > hi ? v : hi;
        rank += k < l;
        ++count;
    }
    const double allOnes = DivergentWrap(t, -1);
    e[0] = DivergentWrap(t, u * (int64_t)count);
    e[1] = uw + 1000.0 * uw;
    e[2] = DivergentWrap(t, u * (int64_t)(rank + 1));
    e[3] = DivergentWrap(t, u * (int64_t)rank);
    e[5] = rank == 0 ? DivergentLimit(t, 1) : uw;
    e[6] = rank == 0 ? DivergentLimit(t, 0) : uw;
    if (divergent)
    {
        e[4] = uw + 1000.0 * uw;
        e[7] = uw + 1000.0 * uw;
        e[8] = DivergentWrap(t, hi * (int64_t)(rank + 1));
        e[9] = DivergentWrap(t, sum) + 1000.0 * DivergentWrap(t, hi * (int64_t)count);
        e[10] = 1;
    }
    else
    {
        const int64_t v0 = (int64_t)((base * 5 + base / 4) % 3);
        e[4] = uw + 1000.0 * (double)hi;
        e[7] = uw + 1000.0 * (double)v0;
        e[8] = (l ^ 1) < size ? uw : SENTINEL;
        e[9] = l + 1 < size ? (double)hi : SENTINEL;
        e[10] = DivergentWrap(t, hi * (int64_t)(l + 1)) + 1000.0 * (double)vl;
        e[11] = DivergentWrap(t, sum) + 1000.0 * DivergentWrap(t, hi * (int64_t)count);
    }
    if (!t->bitwise)
        return;
    e[12] = uw;
    e[13] = (rank == 0 ? allOnes : uw) + 1000.0 * uw;
    e[14] = (rank == 0 ? 0 : uw) + 1000.0 * uw;
    e[15] = uw;
}

/* The uniform families at the tier's size and at required sizes 8, 32 and
   64, over the geometries of the divergent families; `divergent` 0 runs
   only the kernels in control flow every lane takes (which need no vector
   clone). */
static void UniformModel(const FamilyCase* c, const Geometry* g, size_t j, const SubGroup* sg, double* want)
{
    UniformExpected(c->type, c->divergent, j / g->local[0], j - sg->localId, sg->localId, sg->size, want);
}

static void UniformFamilies(int divergent)
{
    static const DivergentType types[] = {
        {"char", 1, 0, 8, 1},    {"uchar", 1, 0, 8, 0}, {"short", 1, 0, 16, 1},  {"ushort", 1, 0, 16, 0},
        {"int", 1, 0, 32, 1},    {"uint", 1, 0, 32, 0}, {"long", 1, 0, 64, 1},   {"ulong", 1, 0, 64, 0},
        {"float", 0, 1, 32, 1},  {"double", 0, 1, 64, 1},
    };
    for (size_t r = 0; r < sizeof(kRequiredSizes) / sizeof(kRequiredSizes[0]); ++r)
    {
        char options[64];
        FamilyOptions(options, sizeof(options), kRequiredSizes[r]);
        char source[8192];
        snprintf(source, sizeof(source), "%s%s", divergent ? "" : "#define DIVERGENT_OFF\n", kUniformFamilies);
        cl_program program = Build(source, options, 1);
        if (!program)
            continue;
        for (size_t t = 0; t < sizeof(types) / sizeof(types[0]); ++t)
            for (int d = 0; d <= divergent; ++d)
            {
                char name[32];
                snprintf(name, sizeof(name), "%s_%s", d ? "ud" : "u", types[t].name);
                cl_kernel kernel = KernelOf(program, name);
                if (!kernel)
                    continue;
                FamilyCase c = {&types[t], d};
                CheckFamilyKernel(kernel, name, options, kRequiredSizes[r], 16, UniformModel, &c);
                clReleaseKernel(kernel);
            }
        clReleaseProgram(program);
    }
}

/* Helpers taking and returning vector-typed values (a ballot's uint4, a
   uint2, float4, double2, an int3), whose sub-group calls run where the
   kernel calls them: k_ under a lane condition, which only vector clones
   take (their helpers' masked variants widen each vector argument lane by
   lane), and f_ where every lane runs, emulated without the vectoriser as
   well. The ballot's votes, its queries and the inverse ballot, a ballot of
   the helper's own, votes and elections, reductions, scans and broadcasts
   of the vectors' elements, a helper called from another, and broadcasts
   from a lane the helper takes as a parameter (0 from one kernel, 1 from
   the other, so it stays a parameter). REQD, when defined, is the required
   sub-group size. */
static const char* kVectorHelpers =
    "#ifdef REQD\n"
    "#define ATTR __attribute__((zemyx_reqd_sub_group_size(REQD)))\n"
    "#else\n"
    "#define ATTR\n"
    "#endif\n"
    "__attribute__((noinline)) uint4 queries(uint4 b, uint k) {\n"
    "  return (uint4)(sub_group_ballot_bit_count(b),\n"
    "                 sub_group_ballot_inclusive_scan(b) + 100 * sub_group_ballot_exclusive_scan(b),\n"
    "                 sub_group_ballot_find_lsb(b) + 100 * sub_group_ballot_find_msb(b),\n"
    "                 sub_group_inverse_ballot(b) + 2 * sub_group_ballot_bit_extract(b, k));\n"
    "}\n"
    "__attribute__((noinline)) uint nested(uint4 b) {\n"
    "  return queries(b, get_sub_group_local_id()).w + 10 * sub_group_ballot_bit_count(b ^ (uint4)(~0u, 0, 0, 0));\n"
    "}\n"
    "__attribute__((noinline)) uint votes(uint2 a) {\n"
    "  uint4 m = sub_group_ballot(a.x > a.y);\n"
    "  return sub_group_ballot_bit_count(m) + 100 * sub_group_non_uniform_scan_inclusive_add(a.y)\n"
    "      + 10000 * sub_group_elect();\n"
    "}\n"
    "__attribute__((noinline)) float folds(float4 a) {\n"
    "  return sub_group_non_uniform_reduce_add(a.x) + 100.0f * sub_group_non_uniform_reduce_max(a.y)\n"
    "      + 10000.0f * sub_group_broadcast_first(a.z) + 100000.0f * sub_group_non_uniform_scan_inclusive_min(a.w);\n"
    "}\n"
    "__attribute__((noinline)) float4 scans(float4 a, uint k) {\n"
    "  return (float4)(sub_group_non_uniform_scan_inclusive_add(a.x), sub_group_non_uniform_reduce_min(a.y + k),\n"
    "                  sub_group_non_uniform_reduce_max(a.z), sub_group_non_uniform_scan_exclusive_add(a.w));\n"
    "}\n"
    "__attribute__((noinline)) double pairs(double2 a) {\n"
    "  return sub_group_non_uniform_reduce_min(a.x) + 10.0 * sub_group_non_uniform_reduce_add(a.y);\n"
    "}\n"
    "__attribute__((noinline)) int triples(int3 c) {\n"
    "  return sub_group_non_uniform_reduce_max(c.z) + 10 * sub_group_non_uniform_scan_inclusive_add(c.x)\n"
    "      + 1000 * sub_group_non_uniform_all(c.y == 0);\n"
    "}\n"
    "__attribute__((noinline)) float pick(float4 a, char c, uint from) {\n"
    "  return sub_group_non_uniform_broadcast(a.y, from) + 100.0f * sub_group_non_uniform_broadcast(c, from);\n"
    "}\n"
    "#define BODY(FIRST)\\\n"
    "    uint4 b = sub_group_ballot(v == 1 || lid <= 1);\\\n"
    "    uint4 q = queries(b, (lid + 1) % get_sub_group_size());\\\n"
    "    o[0] = q.x; o[1] = q.y; o[2] = q.z; o[3] = q.w;\\\n"
    "    o[4] = votes((uint2)(v, lid & 1));\\\n"
    "    o[5] = folds((float4)(v, v + 1, lid, 7 - v));\\\n"
    "    float4 s = scans((float4)(v, 2 * v, lid, 1), lid & 1);\\\n"
    "    o[6] = s.x; o[7] = s.y; o[8] = s.z; o[9] = s.w;\\\n"
    "    o[10] = nested(b);\\\n"
    "    o[11] = pairs((double2)(v + 0.5, lid));\\\n"
    "    o[12] = triples((int3)(v, lid & 2, 2 - v));\\\n"
    "    o[13] = pick((float4)(v, 2 * v + 1, lid, 0), (char)(v + 3), FIRST);\\\n"
    "    o[14] = 1;\n"
    "#define VALUES\\\n"
    "  size_t j = get_global_id(0) - get_global_offset(0);\\\n"
    "  global double* o = out + j * 15;\\\n"
    "  uint v = (j * 5 + j / 4) % 3;\\\n"
    "  uint lid = get_sub_group_local_id();\n"
    "kernel ATTR void f_helpers(global double* out) {\n"
    "  VALUES\n"
    "  BODY(0)\n"
    "}\n"
    "#ifndef DIVERGENT_OFF\n"
    "kernel ATTR void k_helpers(global double* out) {\n"
    "  VALUES\n"
    "  if (lid % 3 != 0) {\n"
    "    BODY(1)\n"
    "  }\n"
    "}\n"
    "#endif\n";

static unsigned PopCount64(uint64_t x)
{
    unsigned n = 0;
    for (; x; x &= x - 1)
        ++n;
    return n;
}

/* The host's 15 fields of lane l of a sub-group of `size` items whose first
   item is `base`: kernel k_helpers when `divergent`, f_helpers otherwise. */
static void VectorHelpersExpected(int divergent, size_t base, size_t l, size_t size, double* e)
{
    for (int f = 0; f < 15; ++f)
        e[f] = 0;
    if (divergent && l % 3 == 0)
        return;
#define ON(k) (!divergent || (k) % 3 != 0)
#define VALUE(k) ((((base + (k)) * 5 + (base + (k)) / 4) % 3))
    uint64_t ballot = 0, mine = 0;
    size_t first = size;
    double add = 0, maxY = -INFINITY, minW = INFINITY, scanX = 0, maxLid = 0, before = 0, minX = INFINITY,
           addY = 0, minS = INFINITY, maxZ = -INFINITY, scanV = 0;
    int allY = 1;
    unsigned scanY = 0;
    for (size_t k = 0; k < size; ++k)
    {
        if (!ON(k))
            continue;
        const size_t v = VALUE(k);
        if (v == 1 || k <= 1)
            ballot |= 1ull << k;
        if (v > (k & 1))
            mine |= 1ull << k;
        if (first == size)
            first = k;
        add += (double)v;
        maxY = maxY > v + 1.0 ? maxY : v + 1.0;
        minX = minX < v + 0.5 ? minX : v + 0.5;
        addY += (double)k;
        maxLid = (double)k;
        minS = minS < 2.0 * v + (k & 1) ? minS : 2.0 * v + (k & 1);
        maxZ = maxZ > 2.0 - v ? maxZ : 2.0 - v;
        allY &= (k & 2) == 0;
        if (k <= l)
        {
            minW = minW < 7.0 - v ? minW : 7.0 - v;
            scanX += (double)v;
            scanY += (unsigned)(k & 1);
            scanV += (double)v;
        }
        if (k < l)
            before += 1;
    }
    const uint64_t upTo = l == 63 ? ~0ull : (2ull << l) - 1;
    const unsigned bitL = (unsigned)(ballot >> l & 1), bitNext = (unsigned)(ballot >> ((l + 1) % size) & 1);
    unsigned msb = 0;
    for (unsigned k = 0; k < 64; ++k)
        if (ballot >> k & 1)
            msb = k;
    e[0] = PopCount64(ballot);
    e[1] = PopCount64(ballot & upTo) + 100.0 * PopCount64(ballot & (upTo >> 1));
    e[2] = (double)__builtin_ctzll(ballot) + 100.0 * msb;
    e[3] = bitL + 2.0 * bitNext;
    e[4] = PopCount64(mine) + 100.0 * scanY + 10000.0 * (first == l);
    e[5] = add + 100.0 * maxY + 10000.0 * (double)first + 100000.0 * minW;
    e[6] = scanX;
    e[7] = minS;
    e[8] = maxLid;
    e[9] = before;
    /* The count reads only the sub-group's bits of the first word flipped. */
    const unsigned low = size < 32 ? (unsigned)size : 32;
    e[10] = 3.0 * bitL + 10.0 * (low - PopCount64(ballot & 0xffffffffull) + PopCount64(ballot >> 32));
    e[11] = minX + 10.0 * addY;
    e[12] = maxZ + 10.0 * scanV + 1000.0 * allY;
    /* The broadcasts from the lane the kernel names: 0, or 1 under the
       condition. */
    const size_t from = divergent ? 1 : 0;
    e[13] = 2.0 * VALUE(from) + 1 + 100.0 * (VALUE(from) + 3);
    e[14] = 1;
#undef ON
#undef VALUE
}

static void VectorHelpersModel(const FamilyCase* c, const Geometry* g, size_t j, const SubGroup* sg, double* want)
{
    (void)g;
    VectorHelpersExpected(c->divergent, j - sg->localId, sg->localId, sg->size, want);
}

/* kVectorHelpers at the tier's size and the required ones; without
   `divergent` only the kernel whose lanes all call the helpers. */
static void VectorHelpers(int divergent)
{
    for (size_t r = 0; r < sizeof(kRequiredSizes) / sizeof(kRequiredSizes[0]); ++r)
    {
        char options[64];
        FamilyOptions(options, sizeof(options), kRequiredSizes[r]);
        char source[8192];
        snprintf(source, sizeof(source), "%s%s", divergent ? "" : "#define DIVERGENT_OFF\n", kVectorHelpers);
        cl_program program = Build(source, options, 1);
        if (!program)
            continue;
        for (int d = 0; d <= divergent; ++d)
        {
            const char* name = d ? "k_helpers" : "f_helpers";
            cl_kernel kernel = KernelOf(program, name);
            if (!kernel)
                continue;
            FamilyCase c = {NULL, d};
            CheckFamilyKernel(kernel, name, options, kRequiredSizes[r], 15, VectorHelpersModel, &c);
            clReleaseKernel(kernel);
        }
        clReleaseProgram(program);
    }
}

/* With emulation switched off a sub-group kernel runs only as its vector
   clones: it builds and computes where the vectoriser takes it, and is
   refused where it stays scalar. */
static void EmulationOff(void)
{
    const char* source = "kernel void k(global double* out) {\n"
                         "  out[get_global_id(0)] = sub_group_reduce_add(1);\n"
                         "}\n";
    for (int o = 0; o < 2; ++o)
    {
        const char* options = o ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0";
        cl_int error;
        cl_program program = clCreateProgramWithSource(g_context, 1, &source, NULL, &error);
        CHECK_CALL(error);
        error = clBuildProgram(program, 1, &g_device, options, NULL, NULL);
        char log[8192] = "";
        clGetProgramBuildInfo(program, g_device, CL_PROGRAM_BUILD_LOG, sizeof(log), log, NULL);
        if (o)
        {
            if (error != CL_BUILD_PROGRAM_FAILURE ||
                !strstr(log, "kernel \"k\": Subgroup calls in scalar function can't be resolved"))
                FAIL("emulation off with \"%s\": build gives %d, log:\n%s", options, error, log);
            clReleaseProgram(program);
            continue;
        }
        if (error != CL_SUCCESS)
        {
            FAIL("emulation off: build gives %d, log:\n%s", error, log);
            clReleaseProgram(program);
            continue;
        }
        cl_kernel kernel = KernelOf(program, "k");
        const Geometry g = {1, {37}, {12}, {0}};
        const size_t s = KernelSize(kernel, &g);
        double* r = Run(kernel, &g, 1, NULL, NULL);
        for (size_t j = 0; j < 37; ++j)
        {
            size_t c[3] = {j, 0, 0};
            if (r[j] != (double)Model(&g, c, s, 0).size)
                FAIL("emulation off: item %zu gives %g, model %zu", j, r[j], Model(&g, c, s, 0).size);
        }
        free(r);
        clReleaseKernel(kernel);
        clReleaseProgram(program);
    }
}

/* Under construction mode 1 or 2 sub-groups run along that user dimension;
   in the linear mode along the linearised work-group. */
static void Modes(unsigned dim)
{
    cl_program program = Build(kQueries, "-cl-std=CL3.0", 1);
    if (!program)
        return;
    Geometry g = {3, {6, 12, 10}, {3, 12, 5}, {0, 1, 0}};
    if (dim == 1)
        g = (Geometry){2, {6, 40}, {3, 20}, {1, 0}};
    char what[64];
    snprintf(what, sizeof(what), "construction mode %u", dim);
    if (dim != kLinear)
        CheckQueries(program, &g, dim, what);
    else
    {
        /* 60-item groups, the last ones of dimension 1 holding two rows. */
        const Geometry linear[] = {{3, {6, 14, 10}, {3, 4, 5}, {1, 2, 3}}, {2, {20, 6}, {20, 3}, {0, 5}},
                                   {1, {100}, {32}, {7}}};
        for (size_t i = 0; i < sizeof(linear) / sizeof(linear[0]); ++i)
        {
            snprintf(what, sizeof(what), "linear construction, geometry %zu", i);
            CheckQueries(program, &linear[i], dim, what);
        }
    }
    clReleaseProgram(program);
}

/* One application thread: its own queue, its own build (options by thread),
   and the checks of two geometries, while the other threads do the same. */
static void* ThreadChecks(void* arg)
{
    const size_t t = (size_t)arg;
    cl_int error;
    g_queue = clCreateCommandQueueWithProperties(g_context, g_device, NULL, &error);
    CHECK_CALL(error);
    if (error != CL_SUCCESS)
        return NULL;
    const char* options = kOptions[t % (sizeof(kOptions) / sizeof(kOptions[0]))];
    size_t s = 0, count = 0;
    Geometry geometries[8];
    cl_program program = BuildFamilies(options, &s, geometries, &count);
    if (program)
    {
        /* A 1-dimensional geometry for the ballots, and one by thread. */
        size_t picks[2] = {4, t % count};
        for (size_t i = 0; i < 2; ++i)
        {
            char what[128];
            snprintf(what, sizeof(what), "thread %zu \"%s\" geometry %zu", t, options, picks[i]);
            CheckGeometry(program, &geometries[picks[i]], s, what);
        }
        clReleaseProgram(program);
    }
    clReleaseCommandQueue(g_queue);
    return NULL;
}

static void Threads(void)
{
    enum { kThreads = 6 };
    pthread_t threads[kThreads];
    int started[kThreads] = {0};
    for (size_t t = 0; t < kThreads; ++t)
    {
        started[t] = pthread_create(&threads[t], NULL, ThreadChecks, (void*)t) == 0;
        CHECK(started[t], "thread %zu not started", t);
    }
    for (size_t t = 0; t < kThreads; ++t)
        if (started[t])
            pthread_join(threads[t], NULL);
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s <size|any> rows|reqd|refuse|divergent|uniform|uniform_flow|off|mode1|mode2|linear|threads\n", argv[0]);
        return 2;
    }
    if (!ZemyxHostRunsForcedTier())
        return ZEMYX_SKIP_STATUS;
    g_expectedSize = strcmp(argv[1], "any") == 0 ? 0 : (unsigned)atoi(argv[1]);
    cl_platform_id platform;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &g_device, NULL));
    cl_int error;
    g_context = clCreateContext(NULL, 1, &g_device, NULL, NULL, &error);
    CHECK_CALL(error);
    g_queue = clCreateCommandQueueWithProperties(g_context, g_device, NULL, &error);
    CHECK_CALL(error);

    if (strcmp(argv[2], "rows") == 0)
        Rows();
    else if (strcmp(argv[2], "reqd") == 0)
        Required();
    else if (strcmp(argv[2], "refuse") == 0)
    {
        Refused();
        Divergent();
    }
    else if (strcmp(argv[2], "divergent") == 0)
    {
        DivergentFamilies();
        VectorHelpers(1);
    }
    else if (strcmp(argv[2], "uniform") == 0)
        UniformFamilies(1);
    else if (strcmp(argv[2], "uniform_flow") == 0)
    {
        UniformFamilies(0);
        VectorHelpers(0);
    }
    else if (strcmp(argv[2], "off") == 0)
        EmulationOff();
    else if (strcmp(argv[2], "mode1") == 0)
        Modes(1);
    else if (strcmp(argv[2], "mode2") == 0)
        Modes(2);
    else if (strcmp(argv[2], "linear") == 0)
        Modes(kLinear);
    else if (strcmp(argv[2], "threads") == 0)
        Threads();

    clReleaseCommandQueue(g_queue);
    clReleaseContext(g_context);
    if (failures)
        fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
