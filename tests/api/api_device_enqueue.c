/* Kernels that enqueue kernels, through the ICD loader alone, with the
 * library's real back end and workers: children over 1-, 2- and 3-D ranges
 * with offsets and local sizes under each enqueue flag, blocks capturing
 * scalars, pointers and structures, blocks with local-memory arguments,
 * nested enqueue to depth 8, a recursive subdivision of 2^16 items and a
 * chain of 200,000 children each enqueuing the next and one ending in a
 * child of nearly a stack of private memory,
 * child events, markers and user events, profiling of a child, the block
 * queries, enqueue errors and failed children, a full device queue, as many
 * events as the device advertises, and many application threads launching
 * parents at once, like children folded into one command of which one's
 * child fails, with nested children and their events and kernels
 * released early, and kernels that flush denormals run in turn with
 * kernels that keep them. Each program is
 * built as OpenCL C 2.0, as 3.0, with -cl-opt-disable, from the binary
 * of the first build and, given the SPIR-V of the same kernels as the first
 * argument, from that SPIR-V with and without -cl-std=CL2.0; every result is
 * checked against a host model. Exit
 * status 0 when every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CBuild.h"

/* What enqueue_kernel and enqueue_marker answer a kernel (OpenCL C). */
#define CLK_ENQUEUE_FAILURE -101
#define CLK_DEVICE_QUEUE_FULL -161
#define CLK_OUT_OF_RESOURCES -5

static const char* kSource =
    /* r: dims, offsets[3], global sizes[3], local sizes[3]. The child counts
     * each of its work-items by its place in the range; `bad` counts
     * work-items that saw another offset, global or enqueued local size. */
    "kernel void ranges(global int* hits, global int* bad, global const ulong* r, int flags,\n"
    "                   global int* rc) {\n"
    "  uint dims = (uint)r[0];\n"
    "  size_t o[3] = {r[1], r[2], r[3]}, g[3] = {r[4], r[5], r[6]}, l[3] = {r[7], r[8], r[9]};\n"
    "  ndrange_t nd;\n"
    "  size_t o2d[2] = {o[0], o[1]}, g2d[2] = {g[0], g[1]}, l2d[2] = {l[0], l[1]};\n"
    "  if (dims == 1) nd = l[0] ? ndrange_1D(o[0], g[0], l[0]) : ndrange_1D(g[0]);\n"
    "  else if (dims == 2) nd = l[0] ? ndrange_2D(o2d, g2d, l2d) : ndrange_2D(g2d);\n"
    "  else nd = l[0] ? ndrange_3D(o, g, l) : ndrange_3D(g);\n"
    "  kernel_enqueue_flags_t f = flags == 0 ? CLK_ENQUEUE_FLAGS_NO_WAIT\n"
    "      : flags == 1 ? CLK_ENQUEUE_FLAGS_WAIT_KERNEL : CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP;\n"
    "  size_t o0 = l[0] ? o[0] : 0, o1 = l[0] ? o[1] : 0, o2 = l[0] ? o[2] : 0;\n"
    "  size_t g0 = g[0], g1 = g[1], g2 = g[2], l0 = l[0], l1 = l[1], l2 = l[2];\n"
    "  rc[0] = enqueue_kernel(get_default_queue(), f, nd, ^{\n"
    "    size_t x = get_global_id(0) - o0, y = get_global_id(1) - o1, z = get_global_id(2) - o2;\n"
    "    atomic_inc(&hits[(z * g1 + y) * g0 + x]);\n"
    "    int wrong = get_work_dim() != dims || get_global_offset(0) != o0 ||\n"
    "                get_global_size(0) != g0 || (dims > 1 && get_global_size(1) != g1) ||\n"
    "                (dims > 2 && get_global_size(2) != g2);\n"
    "    if (l0) wrong |= get_enqueued_local_size(0) != l0 ||\n"
    "                     (dims > 1 && (get_enqueued_local_size(1) != l1 || get_global_offset(1) != o1)) ||\n"
    "                     (dims > 2 && (get_enqueued_local_size(2) != l2 || get_global_offset(2) != o2));\n"
    "    if (wrong) atomic_inc(bad);\n"
    "  });\n"
    "}\n"
    /* Groups of 8 parents; work-item 0 of each enqueues a child, then every
     * work-item marks itself. A child that waits for the kernel sees every
     * mark, one that waits for the work-group its group's marks. */
    "kernel void order(global int* marks, global int* seen, int flags) {\n"
    "  size_t group = get_group_id(0), n = get_global_size(0);\n"
    "  if (get_local_id(0) == 0) {\n"
    "    global int* s = seen + group;\n"
    "    if (flags == 1)\n"
    "      enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1), ^{\n"
    "        int c = 0; for (size_t i = 0; i < n; ++i) c += marks[i]; *s = c; });\n"
    "    else\n"
    "      enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP, ndrange_1D(1), ^{\n"
    "        int c = 0; for (size_t i = 0; i < 8; ++i) c += marks[group * 8 + i]; *s = c; });\n"
    "  }\n"
    "  marks[get_global_id(0)] = 1;\n"
    "}\n"
    /* The literal is copied at enqueue: every iteration's block carries its
     * own values although its literal's storage is reused. */
    "typedef struct { int a; float b; long c; char d[3]; } Record;\n"
    "kernel void captures(global long* out, global int* flags) {\n"
    "  int gid = (int)get_global_id(0);\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    Record t = {gid * 10 + i, 0.5f * i, ((long)gid << 33) | i, {(char)i, 2, 3}};\n"
    "    global int* p = flags + gid * 4 + i;\n"
    "    uchar small = (uchar)(200 + i);\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), ^{\n"
    "      size_t k = (size_t)(gid * 4 + i) * 4;\n"
    "      out[k] = t.a; out[k + 1] = (long)(t.b * 4.0f); out[k + 2] = t.c;\n"
    "      out[k + 3] = t.d[0] + t.d[1] * 10 + t.d[2] * 100 + small * 1000;\n"
    "      *p = gid * 4 + i + 1; });\n"
    "  }\n"
    "}\n"
    /* Local-memory arguments: one, two and three, of different sizes. */
    "kernel void localmem(global int* out) {\n"
    "  queue_t q = get_default_queue();\n"
    "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(64, 16), ^(local void* a) {\n"
    "    local int* x = a; size_t l = get_local_id(0);\n"
    "    x[l] = (int)get_global_id(0); barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    if (l == 0) { int s = 0; for (int k = 0; k < 16; ++k) s += x[k]; out[get_group_id(0)] = s; }\n"
    "  }, (uint)(16 * sizeof(int)));\n"
    "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(32, 8), ^(local void* a, local void* b) {\n"
    "    local int* x = a; local short* y = b; size_t l = get_local_id(0);\n"
    "    x[l] = (int)get_global_id(0); y[7 - l] = (short)(l + 1); barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    if (l == 0) { int s = 0; for (int k = 0; k < 8; ++k) s += x[k] * y[7 - k]; out[4 + get_group_id(0)] = s; }\n"
    "  }, (uint)(8 * sizeof(int)), (uint)(8 * sizeof(short)));\n"
    "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(4, 4),\n"
    "                 ^(local void* a, local void* b, local void* c) {\n"
    "    local char* x = a; local long* y = b; local int* z = c; size_t l = get_local_id(0);\n"
    "    x[l] = (char)l; y[l] = 1000 * (long)l; z[l * 256] = 7; barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    if (l == 0) { long s = 0; for (int k = 0; k < 4; ++k) s += x[k] + y[k] + z[k * 256]; out[8] = (int)s; }\n"
    "  }, 4u, (uint)(4 * sizeof(long)), (uint)(1024 * sizeof(int)));\n"
    "}\n"
    /* Each level counts itself and enqueues two children of the next, to
     * depth 8. */
    "void level(global int* out, int depth) {\n"
    "  atomic_inc(&out[depth]);\n"
    "  if (depth < 8)\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(2),\n"
    "                   ^{ level(out, depth + 1); });\n"
    "}\n"
    "kernel void nested(global int* out) { level(out, 0); }\n"
    /* Each level enqueues its two halves; a range of 64 items or fewer is a
     * child over those items. */
    "void subdivide(global int* out, uint begin, uint count) {\n"
    "  queue_t q = get_default_queue();\n"
    "  if (count <= 64) {\n"
    "    enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(begin, count, count),\n"
    "                   ^{ out[get_global_id(0)] += 1 + (int)get_local_id(0); });\n"
    "    return;\n"
    "  }\n"
    "  uint first = count / 2;\n"
    "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), ^{ subdivide(out, begin, first); });\n"
    "  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1),\n"
    "                 ^{ subdivide(out, begin + first, count - first); });\n"
    "}\n"
    "kernel void subdivision(global int* out, uint count) { subdivide(out, 0, count); }\n"
    /* A chain: each link enqueues the next, waiting for its parent. The
     * enqueue that would run the worker's stack out is refused. */
    "void link(global int* out, uint left) {\n"
    "  atomic_inc(&out[0]);\n"
    "  if (left == 0) return;\n"
    "  int r = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1),\n"
    "                         ^{ link(out, left - 1); });\n"
    "  if (r != CLK_SUCCESS) { atomic_inc(&out[1]); out[2] = r; }\n"
    "}\n"
    "kernel void chain(global int* out, uint links) { link(out, links); }\n"
    /* The same chain whose last link enqueues a child of 7.2 MB of private
     * memory, nearly a worker's whole stack, where most of it is taken. */
    "void linkToLarge(global int* out, uint left) {\n"
    "  atomic_inc(&out[0]);\n"
    "  int r = left == 0\n"
    "      ? enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1), ^{\n"
    "          int scratch[1800000];\n"
    "          for (int i = 0; i < 1800000; i += 997) scratch[i] = i;\n"
    "          out[3] = scratch[(out[0] * 997) % 1800000 / 997 * 997] + 1;\n"
    "        })\n"
    "      : enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1),\n"
    "                       ^{ linkToLarge(out, left - 1); });\n"
    "  if (r != CLK_SUCCESS) { atomic_inc(&out[1]); out[2] = r; }\n"
    "}\n"
    "kernel void chainToLarge(global int* out, uint links) { linkToLarge(out, links); }\n"
    /* Child events: a chain through a returned event, a marker over two
     * events, a user event, retain and release, and profiling of a child. */
    "kernel void events(global int* v, global ulong* prof, global int* rc) {\n"
    "  queue_t q = get_default_queue();\n"
    "  clk_event_t a, b, m;\n"
    "  rc[0] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), 0, NULL, &a,\n"
    "                         ^{ for (int i = 0; i < 1000; ++i) v[0] += 1; });\n"
    "  rc[1] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), 1, &a, &b,\n"
    "                         ^{ v[1] = v[0] + 1; });\n"
    "  clk_event_t both[2] = {a, b};\n"
    "  rc[2] = enqueue_marker(q, 2, both, &m);\n"
    "  rc[3] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), 1, &m, NULL,\n"
    "                         ^{ v[2] = v[1] + 1; });\n"
    "  clk_event_t u = create_user_event();\n"
    "  rc[4] = is_valid_event(u) ? 1 : 0;\n"
    "  rc[5] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), 1, &u, NULL,\n"
    "                         ^{ v[3] = 7; });\n"
    "  rc[6] = is_valid_event(a) ? 1 : 0;\n"
    "  retain_event(a);\n"
    "  release_event(a);\n"
    "  capture_event_profiling_info(b, CLK_PROFILING_COMMAND_EXEC_TIME, prof);\n"
    "  set_user_event_status(u, CL_COMPLETE);\n"
    "  release_event(a); release_event(b); release_event(m); release_event(u);\n"
    "}\n"
    "kernel void queries(global uint* out) {\n"
    "  out[0] = get_kernel_work_group_size(^{ out[9] = 1; });\n"
    "  out[1] = get_kernel_preferred_work_group_size_multiple(^{ out[9] = 1; });\n"
    "  out[2] = get_kernel_work_group_size(^(local void* p) { ((local int*)p)[0] = 1; });\n"
    "}\n"
    /* Errors the kernel sees: a range that wraps, a work-group too large,
     * an empty marker wait list; and a child whose user event fails, which
     * fails the parent. */
    "kernel void refused(global int* rc) {\n"
    "  queue_t q = get_default_queue();\n"
    "  rc[0] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D((size_t)-4, 16, 1),\n"
    "                         ^{ rc[9] = 1; });\n"
    "  rc[1] = enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(16, 100000), ^{ rc[9] = 1; });\n"
    "  clk_event_t m;\n"
    "  rc[2] = enqueue_marker(q, 0, NULL, &m);\n"
    "}\n"
    "kernel void failing(global int* v) {\n"
    "  clk_event_t u = create_user_event();\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), 1, &u, NULL,\n"
    "                 ^{ v[0] = 1; });\n"
    "  set_user_event_status(u, -1);\n"
    "  release_event(u);\n"
    "}\n"
    /* Every work-item enqueues children until one is refused; `ran` counts
     * the children that ran, rc[i] holds work-item i's last result and
     * done[i] its accepted enqueues. */
    "kernel void storm(global int* ran, global int* rc, global int* done, int tries) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int result = 0, n = 0;\n"
    "  for (int t = 0; t < tries && result == 0; ++t) {\n"
    "    result = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1),\n"
    "                            ^{ atomic_inc(ran); });\n"
    "    n += result == 0;\n"
    "  }\n"
    "  rc[i] = result; done[i] = n;\n"
    "}\n"
    /* Every work-item of one group holds a user event at once; then one
     * more is asked for. */
    "kernel void eventLimit(global int* valid, global int* extra) {\n"
    "  clk_event_t e = create_user_event();\n"
    "  valid[get_global_id(0)] = is_valid_event(e);\n"
    "  work_group_barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (get_local_id(0) == 0) {\n"
    "    clk_event_t x = create_user_event();\n"
    "    *extra = is_valid_event(x);\n"
    "    if (is_valid_event(x)) { set_user_event_status(x, CL_COMPLETE); release_event(x); }\n"
    "  }\n"
    "  work_group_barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (is_valid_event(e)) { set_user_event_status(e, CL_COMPLETE); release_event(e); }\n"
    "}\n"
    /* A child that holds until the application lets it go, after the
     * parent said it enqueued it. */
    "kernel void held(global int* out, global atomic_int* sync) {\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64), ^{\n"
    "    while (atomic_load_explicit(&sync[1], memory_order_acquire,\n"
    "                                memory_scope_all_svm_devices) == 0) {}\n"
    "    out[get_global_id(0)] = 1; });\n"
    "  atomic_store_explicit(&sync[0], 1, memory_order_release, memory_scope_all_svm_devices);\n"
    "}\n"
    /* One child of 64 items per parent work-item. */
    "kernel void fan(global int* out) {\n"
    "  size_t base = get_global_id(0) * 64;\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64),\n"
    "                 ^{ out[base + get_global_id(0)] += 1; });\n"
    "}\n";

/* Many parents at once on every worker: each work-item enqueues a child of
   64 items (counted per item; `shape` counts child work-items whose groups
   do not tile the range), and every 64th also a child capturing a literal
   larger than a command holds inside itself, and every 16th a 3-D child of
   several groups with given local sizes whose items meet at a barrier over
   local memory, without atomics (per child, `tiles` counts each of its 96
   items, then each of its 8 groups whose items saw exactly its own ids), and
   every 8th a child of 64 items without a local size whose groups each add
   their items' ids by a work-group reduction (`reduced`: 0 + ... + 63 more
   each round, whatever groups the device chose). */
static const char* kWide =
    "typedef struct { long v[160]; } Big;\n"
    "kernel void wide(global int* out, global int* shape, global long* big, global int* tiles,\n"
    "                 global int* reduced) {\n"
    "  size_t p = get_global_id(0), base = p * 64;\n"
    "  if (p % 8 == 0) {\n"
    "    global int* r = reduced + p / 8;\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64), ^{\n"
    "      int s = work_group_reduce_add((int)get_global_id(0));\n"
    "      if (get_local_id(0) == 0) atomic_add(r, s);\n"
    "    });\n"
    "  }\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(64), ^{\n"
    "    atomic_inc(&out[base + get_global_id(0)]);\n"
    "    if (get_local_size(0) == 0 || get_local_size(0) * get_num_groups(0) != 64) atomic_inc(shape);\n"
    "  });\n"
    "  if (p % 64 == 0) {\n"
    "    Big b;\n"
    "    for (int i = 0; i < 160; ++i) b.v[i] = (long)p * 1000 + i;\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1), ^{\n"
    "      long s = 0; for (int i = 0; i < 160; ++i) s += b.v[i]; big[p / 64] = s; });\n"
    "  }\n"
    "  if (p % 16 == 0) {\n"
    "    size_t g[3] = {4, 4, 6}, l[3] = {2, 2, 3};\n"
    "    global int* t = tiles + (p / 16) * 104;\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP, ndrange_3D(g, l),\n"
    "                   ^(local void* scratch) {\n"
    "      local int* ids = (local int*)scratch;\n"
    "      int id = (int)(get_global_id(0) + 4 * (get_global_id(1) + 4 * get_global_id(2)));\n"
    "      ids[get_local_linear_id()] = id;\n"
    "      barrier(CLK_LOCAL_MEM_FENCE);\n"
    "      if (get_local_linear_id() == 0) {\n"
    "        int seen = 0, want = 0;\n"
    "        for (int i = 0; i < 12; ++i) seen += ids[i];\n"
    "        for (int z = 0; z < 3; ++z) for (int y = 0; y < 2; ++y) for (int x = 0; x < 2; ++x)\n"
    "          want += (int)(get_group_id(0) * 2 + x + 4 * (get_group_id(1) * 2 + y + 4 * (get_group_id(2) * 3 + z)));\n"
    "        t[96 + get_group_id(0) + 2 * (get_group_id(1) + 2 * get_group_id(2))] += seen == want;\n"
    "      }\n"
    "      t[id] += 1;\n"
    "    }, 12 * sizeof(int));\n"
    "  }\n"
    "}\n";

/* Children of one block behind each other in a group's batch, which run on
   the first one's set-up: each must still see its own captures, range and
   local memory. Every third work-item's child covers 32 items instead of 16
   (runs of like children broken and resumed), each gets (p % 4 + 1) * 16
   ints of local memory, and every 8th enqueues, from one of its items, a
   grandchild that waits for it and a marker on the grandchild's event. */
static const char* kFollowers =
    "kernel void followers(global int* out, global int* grand) {\n"
    "  size_t p = get_global_id(0);\n"
    "  int items = p % 3 == 0 ? 32 : 16;\n"
    "  uint words = (uint)(p % 4 + 1) * 16;\n"
    "  global int* o = out + p * 32;\n"
    "  enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(items),\n"
    "                 ^(local void* scratch) {\n"
    "    local int* s = (local int*)scratch;\n"
    "    size_t i = get_global_id(0);\n"
    "    for (uint k = get_local_id(0); k < words; k += get_local_size(0)) s[k] = (int)(p * 7 + k);\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    o[i] += s[words - 1 - i % words] + (int)get_global_size(0) * 100000;\n"
    "    if (p % 8 == 0 && i == 0) {\n"
    "      clk_event_t e, m;\n"
    "      if (enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1), 0, NULL, &e,\n"
    "                         ^{ atomic_add(&grand[p / 8], (int)p); }) == 0) {\n"
    "        if (enqueue_marker(get_default_queue(), 1, &e, &m) == 0) release_event(m);\n"
    "        release_event(e);\n"
    "      }\n"
    "    }\n"
    "  }, words * (uint)sizeof(int));\n"
    "}\n"
    /* Like children that wait for nothing until the queue is full: rc[i]
     * holds work-item i's last answer, done[i] its accepted enqueues, and
     * ran[i] counts its children's runs. */
    "kernel void follower_storm(global int* ran, global int* rc, global int* done, int tries) {\n"
    "  size_t i = get_global_id(0);\n"
    "  int result = 0, n = 0;\n"
    "  for (int t = 0; t < tries && result == 0; ++t) {\n"
    "    result = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(8),\n"
    "                            ^{ if (get_global_id(0) == 0) atomic_inc(&ran[i]); });\n"
    "    n += result == 0;\n"
    "  }\n"
    "  rc[i] = result; done[i] = n;\n"
    "}\n";

/* A kernel that calls the function Clang calls for enqueue_kernel with an
   invoke address that is no block of the program. */
static const char* kForged =
    "int __enqueue_kernel_basic(queue_t q, kernel_enqueue_flags_t f, __private ndrange_t* r,\n"
    "                           __generic void* invoke, __generic void* literal);\n"
    "kernel void forged(global int* out) {\n"
    "  ndrange_t r = ndrange_1D(1);\n"
    "  int literal[4] = {16, 8, 0, 0};\n"
    "  atomic_inc(&out[0]);\n"
    "  out[1] = __enqueue_kernel_basic(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, &r,\n"
    "                                  (__generic void*)(ulong)0x1234, (__generic void*)literal);\n"
    "  atomic_inc(&out[2]);\n"
    "}\n";

struct Run
{
    cl_context context;
    cl_device_id device;
    cl_command_queue queue;
    cl_program program;
    const char* label;
};

static cl_mem Buffer(struct Run* run, size_t bytes)
{
    cl_int error = CL_SUCCESS;
    cl_mem buffer = clCreateBuffer(run->context, CL_MEM_READ_WRITE, bytes, NULL, &error);
    CHECK(error == CL_SUCCESS, "clCreateBuffer(%zu): %d", bytes, error);
    if (buffer != NULL)
    {
        const cl_int zero = 0;
        CHECK_CALL(clEnqueueFillBuffer(run->queue, buffer, &zero, sizeof(zero), 0, bytes, 0, NULL,
                                       NULL));
        CHECK_CALL(clFinish(run->queue));
    }
    return buffer;
}

static void Read(struct Run* run, cl_mem buffer, void* to, size_t bytes)
{
    CHECK_CALL(clEnqueueReadBuffer(run->queue, buffer, CL_TRUE, 0, bytes, to, 0, NULL, NULL));
}

static cl_kernel Kernel(struct Run* run, const char* name)
{
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(run->program, name, &error);
    CHECK(error == CL_SUCCESS, "%s: clCreateKernel(%s): %d", run->label, name, error);
    return kernel;
}

/* Launches `kernel` over `global` items in groups of `local` (0: any) and
   answers the parent's status once it ended. */
static cl_int Launch(struct Run* run, cl_kernel kernel, size_t global, size_t local)
{
    cl_event event = NULL;
    cl_int error = clEnqueueNDRangeKernel(run->queue, kernel, 1, NULL, &global,
                                          local ? &local : NULL, 0, NULL, &event);
    CHECK(error == CL_SUCCESS, "%s: clEnqueueNDRangeKernel: %d", run->label, error);
    if (error != CL_SUCCESS)
        return error;
    clWaitForEvents(1, &event);
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    clReleaseEvent(event);
    return status;
}

static void Ranges(struct Run* run)
{
    static const cl_ulong rows[][10] = {
        {1, 0, 0, 0, 1000, 1, 1, 0, 0, 0},
        {1, 5, 0, 0, 96, 1, 1, 8, 1, 1},
        {1, 3, 0, 0, 100, 1, 1, 7, 1, 1}, /* a last group of 2 */
        {2, 0, 0, 0, 33, 17, 1, 0, 0, 0},
        {2, 7, 9, 0, 32, 12, 1, 4, 3, 1},
        {3, 0, 0, 0, 9, 5, 4, 0, 0, 0},
        {3, 1, 2, 3, 8, 6, 10, 2, 3, 5},
    };
    cl_kernel kernel = Kernel(run, "ranges");
    cl_mem hits = Buffer(run, 4096 * sizeof(cl_int));
    cl_mem bad = Buffer(run, sizeof(cl_int));
    cl_mem rc = Buffer(run, sizeof(cl_int));
    cl_mem range = Buffer(run, sizeof(rows[0]));
    for (int flags = 0; flags < 3; ++flags)
        for (size_t r = 0; r < sizeof(rows) / sizeof(rows[0]); ++r)
        {
            const cl_int zero = 0;
            CHECK_CALL(clEnqueueFillBuffer(run->queue, hits, &zero, sizeof(zero), 0,
                                           4096 * sizeof(cl_int), 0, NULL, NULL));
            CHECK_CALL(clEnqueueFillBuffer(run->queue, bad, &zero, sizeof(zero), 0, sizeof(zero), 0,
                                           NULL, NULL));
            CHECK_CALL(clEnqueueWriteBuffer(run->queue, range, CL_TRUE, 0, sizeof(rows[r]), rows[r],
                                            0, NULL, NULL));
            clSetKernelArg(kernel, 0, sizeof(hits), &hits);
            clSetKernelArg(kernel, 1, sizeof(bad), &bad);
            clSetKernelArg(kernel, 2, sizeof(range), &range);
            clSetKernelArg(kernel, 3, sizeof(flags), &flags);
            clSetKernelArg(kernel, 4, sizeof(rc), &rc);
            const cl_int status = Launch(run, kernel, 1, 0);
            CHECK(status == CL_COMPLETE, "%s: ranges row %zu flags %d: status %d", run->label, r,
                  flags, status);
            static cl_int counts[4096];
            cl_int wrong = -1, result = -1;
            Read(run, hits, counts, sizeof(counts));
            Read(run, bad, &wrong, sizeof(wrong));
            Read(run, rc, &result, sizeof(result));
            const size_t items = rows[r][4] * rows[r][5] * rows[r][6];
            size_t off = 0;
            for (size_t i = 0; i < 4096; ++i)
                off += counts[i] != (i < items ? 1 : 0);
            CHECK(result == 0 && wrong == 0 && off == 0,
                  "%s: ranges row %zu flags %d: enqueue %d, %d work-items saw a wrong range, "
                  "%zu items not run exactly once",
                  run->label, r, flags, result, wrong, off);
        }
    clReleaseMemObject(hits);
    clReleaseMemObject(bad);
    clReleaseMemObject(rc);
    clReleaseMemObject(range);
    clReleaseKernel(kernel);
}

static void Order(struct Run* run)
{
    enum { Items = 256, Groups = Items / 8 };
    cl_kernel kernel = Kernel(run, "order");
    cl_mem marks = Buffer(run, Items * sizeof(cl_int));
    cl_mem seen = Buffer(run, Groups * sizeof(cl_int));
    for (int flags = 1; flags <= 2; ++flags)
    {
        const cl_int zero = 0;
        CHECK_CALL(clEnqueueFillBuffer(run->queue, marks, &zero, sizeof(zero), 0,
                                       Items * sizeof(cl_int), 0, NULL, NULL));
        clSetKernelArg(kernel, 0, sizeof(marks), &marks);
        clSetKernelArg(kernel, 1, sizeof(seen), &seen);
        clSetKernelArg(kernel, 2, sizeof(flags), &flags);
        CHECK(Launch(run, kernel, Items, 8) == CL_COMPLETE, "%s: order %d", run->label, flags);
        cl_int counts[Groups];
        Read(run, seen, counts, sizeof(counts));
        for (int g = 0; g < Groups; ++g)
            CHECK(counts[g] == (flags == 1 ? Items : 8),
                  "%s: a child with flags %d of group %d saw %d marks", run->label, flags, g,
                  counts[g]);
    }
    clReleaseMemObject(marks);
    clReleaseMemObject(seen);
    clReleaseKernel(kernel);
}

static void Captures(struct Run* run)
{
    enum { Parents = 64 };
    cl_kernel kernel = Kernel(run, "captures");
    cl_mem out = Buffer(run, Parents * 4 * 4 * sizeof(cl_long));
    cl_mem flags = Buffer(run, Parents * 4 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(flags), &flags);
    CHECK(Launch(run, kernel, Parents, 0) == CL_COMPLETE, "%s: captures", run->label);
    static cl_long values[Parents * 16];
    static cl_int marks[Parents * 4];
    Read(run, out, values, sizeof(values));
    Read(run, flags, marks, sizeof(marks));
    int wrong = 0;
    for (int gid = 0; gid < Parents; ++gid)
        for (int i = 0; i < 4; ++i)
        {
            const cl_long* v = values + (gid * 4 + i) * 4;
            wrong += v[0] != gid * 10 + i || v[1] != 2 * i ||
                     v[2] != (((cl_long)gid << 33) | i) || v[3] != i + 20 + 300 + (200 + i) * 1000 ||
                     marks[gid * 4 + i] != gid * 4 + i + 1;
        }
    CHECK(wrong == 0, "%s: %d children saw other captured values", run->label, wrong);
    clReleaseMemObject(out);
    clReleaseMemObject(flags);
    clReleaseKernel(kernel);
}

static void LocalMemory(struct Run* run)
{
    cl_kernel kernel = Kernel(run, "localmem");
    cl_mem out = Buffer(run, 16 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: localmem", run->label);
    cl_int v[16];
    Read(run, out, v, sizeof(v));
    for (int g = 0; g < 4; ++g)
        CHECK(v[g] == 16 * 16 * g + 120, "%s: local group %d: %d", run->label, g, v[g]);
    for (int g = 0; g < 4; ++g)
    {
        int expect = 0;
        for (int k = 0; k < 8; ++k)
            expect += (g * 8 + k) * (k + 1);
        CHECK(v[4 + g] == expect, "%s: two local arguments, group %d: %d, not %d", run->label, g,
              v[4 + g], expect);
    }
    CHECK(v[8] == 6 + 6000 + 28, "%s: three local arguments: %d", run->label, v[8]);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
}

static void Nesting(struct Run* run)
{
    cl_kernel kernel = Kernel(run, "nested");
    cl_mem out = Buffer(run, 9 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: nested", run->label);
    cl_int v[9];
    Read(run, out, v, sizeof(v));
    for (int d = 0; d <= 8; ++d)
        CHECK(v[d] == 1 << d, "%s: depth %d ran %d times", run->label, d, v[d]);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);

    enum { Count = 1 << 16 };
    kernel = Kernel(run, "subdivision");
    out = Buffer(run, Count * sizeof(cl_int));
    const cl_uint count = Count;
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(count), &count);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: subdivision", run->label);
    static cl_int items[Count];
    Read(run, out, items, sizeof(items));
    int wrong = 0;
    for (int i = 0; i < Count; ++i)
        wrong += items[i] != 1 + i % 64;
    CHECK(wrong == 0, "%s: subdivision: %d of %d items wrong", run->label, wrong, Count);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
}

static void Events(struct Run* run, int profiling)
{
    cl_kernel kernel = Kernel(run, "events");
    cl_mem v = Buffer(run, 4 * sizeof(cl_int));
    cl_mem prof = Buffer(run, 2 * sizeof(cl_ulong));
    cl_mem rc = Buffer(run, 8 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(v), &v);
    clSetKernelArg(kernel, 1, sizeof(prof), &prof);
    clSetKernelArg(kernel, 2, sizeof(rc), &rc);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: events", run->label);
    cl_int values[4], results[8];
    cl_ulong times[2];
    Read(run, v, values, sizeof(values));
    Read(run, rc, results, sizeof(results));
    Read(run, prof, times, sizeof(times));
    CHECK(results[0] == 0 && results[1] == 0 && results[2] == 0 && results[3] == 0 &&
              results[5] == 0,
          "%s: event enqueues answered %d %d %d %d %d", run->label, results[0], results[1],
          results[2], results[3], results[5]);
    CHECK(results[4] == 1 && results[6] == 1, "%s: is_valid_event: %d %d", run->label, results[4],
          results[6]);
    CHECK(values[0] == 1000 && values[1] == 1001 && values[2] == 1002 && values[3] == 7,
          "%s: the event chain gave %d %d %d %d", run->label, values[0], values[1], values[2],
          values[3]);
    if (profiling)
        CHECK(times[1] > 0 && times[1] >= times[0],
              "%s: profiling times %llu %llu", run->label, (unsigned long long)times[0],
              (unsigned long long)times[1]);
    else
        CHECK(times[0] == 0 && times[1] == 0, "%s: times without profiling", run->label);
    clReleaseMemObject(v);
    clReleaseMemObject(prof);
    clReleaseMemObject(rc);
    clReleaseKernel(kernel);
}

static void Queries(struct Run* run)
{
    size_t maximum = 0;
    CHECK_CALL(clGetDeviceInfo(run->device, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(maximum),
                               &maximum, NULL));
    cl_kernel kernel = Kernel(run, "queries");
    cl_mem out = Buffer(run, 10 * sizeof(cl_uint));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: queries", run->label);
    cl_uint v[10];
    Read(run, out, v, sizeof(v));
    CHECK(v[0] > 0 && v[0] <= maximum && v[2] > 0 && v[2] <= maximum,
          "%s: block work-group sizes %u %u (device %zu)", run->label, v[0], v[2], maximum);
    CHECK(v[1] > 0 && v[1] <= v[0], "%s: preferred multiple %u of %u", run->label, v[1], v[0]);
    CHECK(v[9] == 0, "%s: a queried block ran", run->label);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
}

static void Failures(struct Run* run)
{
    cl_kernel kernel = Kernel(run, "refused");
    cl_mem rc = Buffer(run, 10 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(rc), &rc);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: refused", run->label);
    cl_int results[10];
    Read(run, rc, results, sizeof(results));
    CHECK(results[0] == CLK_ENQUEUE_FAILURE && results[1] == CLK_ENQUEUE_FAILURE &&
              results[2] == CLK_ENQUEUE_FAILURE && results[9] == 0,
          "%s: refused enqueues answered %d %d %d (a child ran: %d)", run->label, results[0],
          results[1], results[2], results[9]);
    clReleaseMemObject(rc);
    clReleaseKernel(kernel);

    kernel = Kernel(run, "failing");
    cl_mem v = Buffer(run, sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(v), &v);
    const cl_int status = Launch(run, kernel, 1, 0);
    cl_int ran = -1;
    Read(run, v, &ran, sizeof(ran));
    CHECK(status < 0 && ran == 0, "%s: a failed child: parent status %d, child ran %d", run->label,
          status, ran);
    clReleaseMemObject(v);
    clReleaseKernel(kernel);
}

static cl_command_queue DeviceQueue(cl_context context, cl_device_id device,
                                    cl_command_queue_properties extra, cl_uint size)
{
    cl_queue_properties properties[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | extra,
        size ? CL_QUEUE_SIZE : 0, size, 0};
    cl_int error = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, properties, &error);
    CHECK(error == CL_SUCCESS, "device queue (bits %llx, size %u): %d", (unsigned long long)extra,
          size, error);
    return queue;
}

/* A kernel holds as many events at once as the device advertises, and no
   more. Runs before any other kernel, so no event of earlier work is still
   being freed. */
static void EventLimit(struct Run* run)
{
    cl_uint events = 0;
    CHECK_CALL(clGetDeviceInfo(run->device, CL_DEVICE_MAX_ON_DEVICE_EVENTS, sizeof(events), &events,
                               NULL));
    cl_kernel kernel = Kernel(run, "eventLimit");
    size_t groupLimit = 0;
    CHECK_CALL(clGetKernelWorkGroupInfo(kernel, run->device, CL_KERNEL_WORK_GROUP_SIZE,
                                        sizeof(groupLimit), &groupLimit, NULL));
    CHECK(events > 0 && events <= groupLimit, "%u events, work-groups of %zu", events, groupLimit);
    if (events == 0 || events > groupLimit)
        return;
    cl_mem valid = Buffer(run, events * sizeof(cl_int));
    cl_mem extra = Buffer(run, sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(valid), &valid);
    clSetKernelArg(kernel, 1, sizeof(extra), &extra);
    CHECK(Launch(run, kernel, events, events) == CL_COMPLETE, "%s: eventLimit", run->label);
    cl_int* held = malloc(events * sizeof(cl_int));
    cl_int beyond = -1;
    Read(run, valid, held, events * sizeof(cl_int));
    Read(run, extra, &beyond, sizeof(beyond));
    cl_uint count = 0;
    for (cl_uint i = 0; i < events; ++i)
        count += held[i] == 1;
    CHECK(count == events && beyond == 0, "%s: %u of %u events held, one more: %d", run->label,
          count, events, beyond);
    free(held);
    clReleaseMemObject(valid);
    clReleaseMemObject(extra);
    clReleaseKernel(kernel);
}

/* On a default queue of 1 KiB every work-item enqueues children until one
   is refused: the queue's places (its size over the bytes each command
   takes) are taken while the parent runs, since its children wait for it;
   every other enqueue answers that the queue is full; the parent completes,
   and the places come back with the children, round after round. */
static void FullQueue(struct Run* run, cl_command_queue original)
{
    enum { Items = 256, Tries = 4, Places = 1024 / 128 };
    cl_command_queue small = DeviceQueue(run->context, run->device, 0, 1024);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, small));
    cl_kernel kernel = Kernel(run, "storm");
    cl_mem ran = Buffer(run, sizeof(cl_int));
    cl_mem rc = Buffer(run, Items * sizeof(cl_int));
    cl_mem done = Buffer(run, Items * sizeof(cl_int));
    const cl_int tries = Tries;
    clSetKernelArg(kernel, 0, sizeof(ran), &ran);
    clSetKernelArg(kernel, 1, sizeof(rc), &rc);
    clSetKernelArg(kernel, 2, sizeof(done), &done);
    clSetKernelArg(kernel, 3, sizeof(tries), &tries);
    for (int round = 0; round < 3; ++round)
    {
        const cl_int zero = 0;
        CHECK_CALL(clEnqueueFillBuffer(run->queue, ran, &zero, sizeof(zero), 0, sizeof(zero), 0,
                                       NULL, NULL));
        const cl_int status = Launch(run, kernel, Items, 16);
        cl_int children = -1, results[Items], accepted[Items];
        Read(run, ran, &children, sizeof(children));
        Read(run, rc, results, sizeof(results));
        Read(run, done, accepted, sizeof(accepted));
        int taken = 0, other = 0, mismatched = 0;
        for (int i = 0; i < Items; ++i)
        {
            taken += accepted[i];
            other += results[i] != 0 && results[i] != CLK_DEVICE_QUEUE_FULL;
            mismatched += (results[i] == 0) != (accepted[i] == Tries);
        }
        CHECK(status == CL_COMPLETE && taken == Places && children == Places && other == 0 &&
                  mismatched == 0,
              "%s: full queue, round %d: status %d, %d accepted, %d ran, %d other answers, "
              "%d inconsistent",
              run->label, round, status, taken, children, other, mismatched);
    }
    clReleaseMemObject(ran);
    clReleaseMemObject(rc);
    clReleaseMemObject(done);
    clReleaseKernel(kernel);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(small);
}

/* The default device queue and a context reference released while a
   child is pending: the child completes and computes its result, then the
   parent; afterwards a kernel finds no default queue and its enqueue is
   refused. */
static void ReleaseWhilePending(struct Run* run, cl_command_queue original)
{
    cl_command_queue transient = DeviceQueue(run->context, run->device, 0, 0);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, transient));
    CHECK_CALL(clRetainContext(run->context));
    cl_kernel kernel = Kernel(run, "held");
    cl_mem out = Buffer(run, 64 * sizeof(cl_int));
    atomic_int* sync = clSVMAlloc(run->context, CL_MEM_SVM_FINE_GRAIN_BUFFER | CL_MEM_SVM_ATOMICS,
                                  2 * sizeof(atomic_int), 0);
    CHECK(sync != NULL, "fine-grained SVM with atomics");
    if (sync == NULL)
        return;
    atomic_init(&sync[0], 0);
    atomic_init(&sync[1], 0);
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArgSVMPointer(kernel, 1, sync);
    const size_t global = 1;
    cl_event event = NULL;
    CHECK_CALL(clEnqueueNDRangeKernel(run->queue, kernel, 1, NULL, &global, NULL, 0, NULL, &event));
    CHECK_CALL(clFlush(run->queue));
    while (atomic_load(&sync[0]) == 0)
        sched_yield();
    CHECK_CALL(clReleaseCommandQueue(transient));
    CHECK_CALL(clReleaseContext(run->context));
    atomic_store(&sync[1], 1);
    CHECK_CALL(clWaitForEvents(1, &event));
    cl_int status = 1;
    CHECK_CALL(clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                              NULL));
    clReleaseEvent(event);
    cl_int values[64];
    Read(run, out, values, sizeof(values));
    int wrong = 0;
    for (int i = 0; i < 64; ++i)
        wrong += values[i] != 1;
    CHECK(status == CL_COMPLETE && wrong == 0,
          "%s: queue released while pending: status %d, %d items wrong", run->label, status, wrong);
    clSVMFree(run->context, sync);

    cl_kernel refused = Kernel(run, "refused");
    cl_mem rc = Buffer(run, 10 * sizeof(cl_int));
    clSetKernelArg(refused, 0, sizeof(rc), &rc);
    CHECK(Launch(run, refused, 1, 0) == CL_COMPLETE, "%s: without a default queue", run->label);
    cl_int results[10];
    Read(run, rc, results, sizeof(results));
    CHECK(results[0] == CLK_ENQUEUE_FAILURE && results[9] == 0,
          "%s: an enqueue without a default queue answered %d", run->label, results[0]);
    clReleaseMemObject(rc);
    clReleaseKernel(refused);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
}

/* 4,096 parents, a child each and a large-literal child every 64: every
   child item runs once per round and every large literal arrives whole. */
static void Wide(struct Run* run)
{
    enum { Parents = 4096, Items = Parents * 64, Bigs = Parents / 64, Tiles = Parents / 16 * 104,
           Reduced = Parents / 8 };
    struct Run wide = *run;
    wide.program = BuildFromSource(run->context, run->device, kWide, "-cl-std=CL2.0");
    if (wide.program == NULL)
        return;
    cl_kernel kernel = Kernel(&wide, "wide");
    cl_mem out = Buffer(run, Items * sizeof(cl_int));
    cl_mem shape = Buffer(run, sizeof(cl_int));
    cl_mem big = Buffer(run, Bigs * sizeof(cl_long));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(shape), &shape);
    clSetKernelArg(kernel, 2, sizeof(big), &big);
    cl_mem tiles = Buffer(run, Tiles * sizeof(cl_int));
    clSetKernelArg(kernel, 3, sizeof(tiles), &tiles);
    cl_mem reduced = Buffer(run, Reduced * sizeof(cl_int));
    clSetKernelArg(kernel, 4, sizeof(reduced), &reduced);
    const cl_int zero = 0;
    CHECK_CALL(clEnqueueFillBuffer(run->queue, reduced, &zero, sizeof(zero), 0,
                                   Reduced * sizeof(cl_int), 0, NULL, NULL));
    CHECK_CALL(clEnqueueFillBuffer(run->queue, tiles, &zero, sizeof(zero), 0, Tiles * sizeof(cl_int),
                                   0, NULL, NULL));
    CHECK_CALL(clEnqueueFillBuffer(run->queue, out, &zero, sizeof(zero), 0, Items * sizeof(cl_int),
                                   0, NULL, NULL));
    CHECK_CALL(clEnqueueFillBuffer(run->queue, shape, &zero, sizeof(zero), 0, sizeof(zero), 0,
                                   NULL, NULL));
    static cl_int counts[Items];
    static cl_int tileCounts[Tiles];
    static cl_int reducedSums[Reduced];
    for (int round = 1; round <= 3; ++round)
    {
        const cl_long none = -1;
        CHECK_CALL(clEnqueueFillBuffer(run->queue, big, &none, sizeof(none), 0,
                                       Bigs * sizeof(cl_long), 0, NULL, NULL));
        const cl_int status = Launch(run, kernel, Parents, 0);
        Read(run, out, counts, sizeof(counts));
        cl_long sums[Bigs];
        cl_int badShape = -1;
        Read(run, big, sums, sizeof(sums));
        Read(run, shape, &badShape, sizeof(badShape));
        Read(run, tiles, tileCounts, sizeof(tileCounts));
        Read(run, reduced, reducedSums, sizeof(reducedSums));
        int wrong = 0, wrongSums = 0, wrongReductions = 0;
        for (int i = 0; i < Reduced; ++i)
            wrongReductions += reducedSums[i] != round * (63 * 64 / 2);
        for (int i = 0; i < Items; ++i)
            wrong += counts[i] != round;
        for (int i = 0; i < Tiles; ++i)
            wrong += tileCounts[i] != round;
        for (int k = 0; k < Bigs; ++k)
            wrongSums += sums[k] != 160LL * 1000 * (k * 64) + 159 * 160 / 2;
        CHECK(status == CL_COMPLETE && wrong == 0 && wrongSums == 0 && badShape == 0 &&
                  wrongReductions == 0,
              "%s: wide round %d: status %d, %d items not run once more, %d large literals "
              "wrong, %d child items in untiled groups, %d children whose groups' reductions "
              "do not add up",
              run->label, round, status, wrong, wrongSums, badShape, wrongReductions);
    }
    clReleaseMemObject(reduced);
    clReleaseMemObject(out);
    clReleaseMemObject(shape);
    clReleaseMemObject(big);
    clReleaseMemObject(tiles);
    clReleaseKernel(kernel);
    clReleaseProgram(wide.program);
}

/* 1,024 parents' children of one block (kFollowers), three rounds: every
   child item adds its value once per round, every grandchild once; then
   like children until a small queue is full. `original` is the default
   device queue to restore. */
static void Followers(struct Run* run, cl_command_queue original)
{
    enum { Parents = 1024, Slots = Parents * 32, Grand = Parents / 8 };
    struct Run own = *run;
    own.program = BuildFromSource(run->context, run->device, kFollowers, "-cl-std=CL2.0");
    if (own.program == NULL)
        return;
    cl_kernel kernel = Kernel(&own, "followers");
    cl_mem out = Buffer(run, Slots * sizeof(cl_int));
    cl_mem grand = Buffer(run, Grand * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(grand), &grand);
    static cl_int values[Slots];
    cl_int grandSums[Grand];
    for (int round = 1; round <= 3; ++round)
    {
        const cl_int status = Launch(run, kernel, Parents, 0);
        Read(run, out, values, sizeof(values));
        Read(run, grand, grandSums, sizeof(grandSums));
        int wrong = 0, wrongGrand = 0;
        for (int p = 0; p < Parents; ++p)
        {
            const int items = p % 3 == 0 ? 32 : 16, words = (p % 4 + 1) * 16;
            for (int i = 0; i < 32; ++i)
            {
                const int once = i < items ? p * 7 + (words - 1 - i % words) + items * 100000 : 0;
                wrong += values[p * 32 + i] != round * once;
            }
        }
        for (int g = 0; g < Grand; ++g)
            wrongGrand += grandSums[g] != round * g * 8;
        CHECK(status == CL_COMPLETE && wrong == 0 && wrongGrand == 0,
              "%s: followers round %d: status %d, %d child items wrong, %d grandchildren wrong", run->label,
              round, status, wrong, wrongGrand);
    }
    clReleaseMemObject(out);
    clReleaseMemObject(grand);
    clReleaseKernel(kernel);

    /* On a default queue of 8 places: every child accepted runs once and
       every refusal is the queue's being full, however many places children
       that ended gave back meanwhile. */
    enum { Items = 256, Tries = 4, Places = 1024 / 128 };
    cl_command_queue small = DeviceQueue(run->context, run->device, 0, 1024);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, small));
    cl_kernel storm = Kernel(&own, "follower_storm");
    cl_mem ran = Buffer(run, Items * sizeof(cl_int));
    cl_mem rc = Buffer(run, Items * sizeof(cl_int));
    cl_mem done = Buffer(run, Items * sizeof(cl_int));
    const cl_int tries = Tries;
    clSetKernelArg(storm, 0, sizeof(ran), &ran);
    clSetKernelArg(storm, 1, sizeof(rc), &rc);
    clSetKernelArg(storm, 2, sizeof(done), &done);
    clSetKernelArg(storm, 3, sizeof(tries), &tries);
    for (int round = 0; round < 3; ++round)
    {
        const cl_int zero = 0;
        CHECK_CALL(clEnqueueFillBuffer(run->queue, ran, &zero, sizeof(zero), 0, Items * sizeof(cl_int), 0,
                                       NULL, NULL));
        const cl_int status = Launch(run, storm, Items, 16);
        cl_int runs[Items], results[Items], accepted[Items];
        Read(run, ran, runs, sizeof(runs));
        Read(run, rc, results, sizeof(results));
        Read(run, done, accepted, sizeof(accepted));
        int taken = 0, other = 0, mismatched = 0;
        for (int i = 0; i < Items; ++i)
        {
            taken += accepted[i];
            other += results[i] != 0 && results[i] != CLK_DEVICE_QUEUE_FULL;
            mismatched += (results[i] == 0) != (accepted[i] == Tries) || runs[i] != accepted[i];
        }
        CHECK(status == CL_COMPLETE && taken >= Places && other == 0 && mismatched == 0,
              "%s: like children on a full queue, round %d: status %d, %d accepted, %d other answers, "
              "%d work-items whose children ran otherwise than accepted",
              run->label, round, status, taken, other, mismatched);
    }
    clReleaseMemObject(ran);
    clReleaseMemObject(rc);
    clReleaseMemObject(done);
    clReleaseKernel(storm);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(small);
    clReleaseProgram(own.program);
}

/* A forged block invoke ends its work-group and fails the command; the
   platform keeps working. */
static void Forged(struct Run* run)
{
    struct Run forged = *run;
    forged.program = BuildFromSource(run->context, run->device, kForged, "-cl-std=CL2.0");
    if (forged.program == NULL)
        return;
    cl_kernel kernel = Kernel(&forged, "forged");
    cl_mem out = Buffer(run, 3 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    const cl_int status = Launch(run, kernel, 4, 1);
    cl_int v[3];
    Read(run, out, v, sizeof(v));
    CHECK(status < 0 && v[0] > 0 && v[1] == 0 && v[2] == 0,
          "a forged block: status %d, %d work-items started, answer %d, %d went on", status, v[0],
          v[1], v[2]);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(forged.program);
    Captures(run);
}

/* Builds the kernels with `options`; null when the build failed. */
static cl_program Build(cl_context context, cl_device_id device, const char* options)
{
    return BuildFromSource(context, device, kSource, options);
}

static void RunAll(struct Run* run, int profiling)
{
    Ranges(run);
    Order(run);
    Captures(run);
    LocalMemory(run);
    Nesting(run);
    Events(run, profiling);
    Queries(run);
    Failures(run);
}

static cl_program FromBinary(cl_context context, cl_device_id device, cl_program built)
{
    size_t size = 0;
    CHECK_CALL(clGetProgramInfo(built, CL_PROGRAM_BINARY_SIZES, sizeof(size), &size, NULL));
    unsigned char* bytes = malloc(size ? size : 1);
    unsigned char* pointers[1] = {bytes};
    CHECK_CALL(clGetProgramInfo(built, CL_PROGRAM_BINARIES, sizeof(pointers), pointers, NULL));
    cl_int status = CL_SUCCESS, error = CL_SUCCESS;
    const unsigned char* constBytes = bytes;
    cl_program program =
        clCreateProgramWithBinary(context, 1, &device, &size, &constBytes, &status, &error);
    free(bytes);
    CHECK(error == CL_SUCCESS && status == CL_SUCCESS, "clCreateProgramWithBinary: %d %d", error,
          status);
    if (program == NULL)
        return NULL;
    return BuildWithLog(program, device, "");
}


/* The device's claims agree with themselves and with what builds. */
static void DeviceAnswers(cl_device_id device)
{
    cl_device_device_enqueue_capabilities capabilities = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES, sizeof(capabilities),
                               &capabilities, NULL));
    CHECK(capabilities == (CL_DEVICE_QUEUE_SUPPORTED | CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT),
          "device enqueue capabilities %llx", (unsigned long long)capabilities);
    cl_command_queue_properties properties = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_PROPERTIES, sizeof(properties),
                               &properties, NULL));
    CHECK(properties == (CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE),
          "on-device queue properties %llx", (unsigned long long)properties);
    cl_uint preferred = 0, maximum = 0, queues = 0, events = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE,
                               sizeof(preferred), &preferred, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(maximum),
                               &maximum, NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_ON_DEVICE_QUEUES, sizeof(queues), &queues,
                               NULL));
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_MAX_ON_DEVICE_EVENTS, sizeof(events), &events,
                               NULL));
    CHECK(preferred > 0 && preferred <= maximum && queues > 0 && events > 0,
          "on-device queue sizes %u %u, queues %u, events %u", preferred, maximum, queues, events);
    cl_device_command_buffer_capabilities_khr recorded = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR, sizeof(recorded),
                               &recorded, NULL));
    CHECK((recorded & CL_COMMAND_BUFFER_CAPABILITY_DEVICE_SIDE_ENQUEUE_KHR) != 0,
          "command buffers without device-side enqueue: %llx", (unsigned long long)recorded);

    size_t size = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_ALL_VERSIONS, 0, NULL, &size));
    cl_name_version* versions = malloc(size ? size : 1);
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_ALL_VERSIONS, size, versions, NULL));
    int listed = 0;
    for (size_t i = 0; i < size / sizeof(cl_name_version); ++i)
        listed |= versions[i].version == CL_MAKE_VERSION(2, 0, 0);
    CHECK(listed, "OpenCL C 2.0 is not among the device's OpenCL C versions");
    free(versions);

    size = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_FEATURES, 0, NULL, &size));
    cl_name_version* features = malloc(size ? size : 1);
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_FEATURES, size, features, NULL));
    /* Every feature OpenCL C 2.0 has, since OpenCL C 2.0 is listed. */
    static const char* const required[] = {
        "__opencl_c_device_enqueue", "__opencl_c_generic_address_space", "__opencl_c_pipes",
        "__opencl_c_program_scope_global_variables", "__opencl_c_atomic_order_acq_rel",
        "__opencl_c_atomic_order_seq_cst", "__opencl_c_atomic_scope_device",
        "__opencl_c_atomic_scope_all_devices", "__opencl_c_work_group_collective_functions",
        "__opencl_c_read_write_images", "__opencl_c_images", "__opencl_c_3d_image_writes"};
    for (size_t r = 0; r < sizeof(required) / sizeof(required[0]); ++r)
    {
        int found = 0;
        for (size_t i = 0; i < size / sizeof(cl_name_version); ++i)
            found |= strcmp(features[i].name, required[r]) == 0;
        CHECK(found, "OpenCL C feature %s is not listed", required[r]);
    }
    free(features);
}

/* OpenCL C 3.0 defines the device-enqueue feature macro, as the device
   lists the feature. */
static void FeatureMacro(cl_context context, cl_device_id device)
{
    static const char* const source = "#ifndef __opencl_c_device_enqueue\n"
                                      "#error the device-enqueue feature is not defined\n"
                                      "#endif\n"
                                      "kernel void defined(global int* out) { out[0] = 1; }\n";
    cl_program program = BuildFromSource(context, device, source, "-cl-std=CL3.0");
    CHECK(program != NULL, "-cl-std=CL3.0 without __opencl_c_device_enqueue");
    if (program != NULL)
        clReleaseProgram(program);
}

/* Device queue rules through the API. */
static void QueueRules(cl_context context, cl_device_id device, cl_command_queue host)
{
    cl_uint maximum = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(maximum),
                               &maximum, NULL));
    cl_int error = CL_SUCCESS;
    if (maximum < 0xFFFFFFFFu)
    {
        const cl_queue_properties tooLarge[] = {
            CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
            CL_QUEUE_SIZE, (cl_queue_properties)maximum + 1, 0};
        CHECK(clCreateCommandQueueWithProperties(context, device, tooLarge, &error) == NULL &&
                  error == CL_INVALID_QUEUE_PROPERTIES,
              "a queue above the largest size: %d", error);
    }
    const cl_queue_properties inOrder[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE, 0};
    CHECK(clCreateCommandQueueWithProperties(context, device, inOrder, &error) == NULL &&
              error == CL_INVALID_VALUE,
          "an in-order device queue: %d", error);

    cl_command_queue first = DeviceQueue(context, device, CL_QUEUE_ON_DEVICE_DEFAULT, 4096);
    cl_command_queue second = DeviceQueue(context, device, CL_QUEUE_ON_DEVICE_DEFAULT, 0);
    CHECK(first != NULL && first == second, "a second default device queue is another queue");
    cl_uint size = 0;
    CHECK_CALL(clGetCommandQueueInfo(first, CL_QUEUE_SIZE, sizeof(size), &size, NULL));
    CHECK(size == 4096, "CL_QUEUE_SIZE %u", size);
    cl_command_queue answered = NULL;
    CHECK_CALL(clGetCommandQueueInfo(host, CL_QUEUE_DEVICE_DEFAULT, sizeof(answered), &answered,
                                     NULL));
    CHECK(answered == first, "CL_QUEUE_DEVICE_DEFAULT answers another queue");

    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, NULL, &error);
    char bytes[64] = {0};
    CHECK(clEnqueueWriteBuffer(first, buffer, CL_TRUE, 0, sizeof(bytes), bytes, 0, NULL, NULL) ==
              CL_INVALID_COMMAND_QUEUE,
          "a host enqueue to a device queue was taken");
    CHECK(clEnqueueMarkerWithWaitList(first, 0, NULL, NULL) == CL_INVALID_COMMAND_QUEUE,
          "a marker on a device queue was taken");
    clReleaseMemObject(buffer);
    clReleaseCommandQueue(second);
    clReleaseCommandQueue(first);
}

struct Parallel
{
    struct Run* run;
    int rounds;
    int wrong;
};

/* One application thread: its own host queue, parents of 16 items each
   fanning out 64-item children, checked every round. */
static void* ParallelParents(void* data)
{
    struct Parallel* job = data;
    struct Run run = *job->run;
    cl_int error = CL_SUCCESS;
    run.queue = clCreateCommandQueueWithProperties(run.context, run.device, NULL, &error);
    cl_kernel kernel = clCreateKernel(run.program, "fan", &error);
    cl_mem out = clCreateBuffer(run.context, CL_MEM_READ_WRITE, 16 * 64 * sizeof(cl_int), NULL,
                                &error);
    const cl_int zero = 0;
    clEnqueueFillBuffer(run.queue, out, &zero, sizeof(zero), 0, 16 * 64 * sizeof(cl_int), 0, NULL,
                        NULL);
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    for (int round = 1; round <= job->rounds; ++round)
    {
        if (Launch(&run, kernel, 16, 0) != CL_COMPLETE)
            ++job->wrong;
        cl_int values[16 * 64];
        Read(&run, out, values, sizeof(values));
        for (int i = 0; i < 16 * 64; ++i)
            job->wrong += values[i] != round;
    }
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseCommandQueue(run.queue);
    return NULL;
}

static void ManyThreads(struct Run* run)
{
    enum { Threads = 8 };
    pthread_t threads[Threads];
    struct Parallel jobs[Threads];
    for (int t = 0; t < Threads; ++t)
    {
        jobs[t] = (struct Parallel){run, 40, 0};
        pthread_create(&threads[t], NULL, ParallelParents, &jobs[t]);
    }
    for (int t = 0; t < Threads; ++t)
    {
        pthread_join(threads[t], NULL);
        CHECK(jobs[t].wrong == 0, "%s: thread %d: %d wrong results", run->label, t, jobs[t].wrong);
    }
}

/* Like children of a parent whose groups keep every worker busy: each
   parent item enqueues three children of one block over 16 items, one after
   another, waiting for nothing (they fold into the first and run where their
   group ends). Several application threads launch such parents at once on a
   default device queue that does not profile, checked every round. */
static const char* kCrowd =
    "kernel void crowd(global int* out) {\n"
    "  global int* o = out + get_global_id(0) * 48;\n"
    "  for (int k = 0; k < 3; ++k)\n"
    "    if (enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(16),\n"
    "                       ^{ o[k * 16 + get_global_id(0)] += k + 1; }) != 0)\n"
    "      o[k * 16] = -1000000;\n"
    "}\n";

static void* CrowdThread(void* data)
{
    enum { Parents = 256, Slots = Parents * 48 };
    struct Parallel* job = data;
    struct Run run = *job->run;
    cl_int error = CL_SUCCESS;
    run.queue = clCreateCommandQueueWithProperties(run.context, run.device, NULL, &error);
    cl_kernel kernel = clCreateKernel(run.program, "crowd", &error);
    cl_mem out = clCreateBuffer(run.context, CL_MEM_READ_WRITE, Slots * sizeof(cl_int), NULL, &error);
    const cl_int zero = 0;
    clEnqueueFillBuffer(run.queue, out, &zero, sizeof(zero), 0, Slots * sizeof(cl_int), 0, NULL, NULL);
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    cl_int values[Slots];
    for (int round = 1; round <= job->rounds; ++round)
    {
        if (Launch(&run, kernel, Parents, 16) != CL_COMPLETE)
            ++job->wrong;
        Read(&run, out, values, sizeof(values));
        for (int i = 0; i < Slots; ++i)
            job->wrong += values[i] != round * (i % 48 / 16 + 1);
    }
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseCommandQueue(run.queue);
    return NULL;
}

/* `original` is the default device queue to restore. */
static void Crowd(struct Run* run, cl_command_queue original)
{
    enum { Threads = 6 };
    struct Run own = *run;
    own.program = BuildFromSource(run->context, run->device, kCrowd, "-cl-std=CL2.0");
    if (own.program == NULL)
        return;
    cl_command_queue plain = DeviceQueue(run->context, run->device, 0, 16 * 1024 * 1024);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, plain));
    pthread_t threads[Threads];
    struct Parallel jobs[Threads];
    for (int t = 0; t < Threads; ++t)
    {
        jobs[t] = (struct Parallel){&own, 20, 0};
        pthread_create(&threads[t], NULL, CrowdThread, &jobs[t]);
    }
    for (int t = 0; t < Threads; ++t)
    {
        pthread_join(threads[t], NULL);
        CHECK(jobs[t].wrong == 0, "%s: like children from thread %d: %d wrong results", run->label, t,
              jobs[t].wrong);
    }
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(plain);
    clReleaseProgram(own.program);
}

/* Like children of a parent whose groups keep every worker busy, which
   fold into one command (no atomics in the block: those would keep its
   groups apart): the first enqueues a child whose forged block invoke
   fails it, and the last, once that child started, waits a while and
   enqueues a child that waits for its kernel. The failure is the
   first's alone: the waiting child runs, and the parent's status is the
   failure. */
static const char* kFoldedFailure =
    "int __enqueue_kernel_basic(queue_t q, kernel_enqueue_flags_t f, __private ndrange_t* r,\n"
    "                           __generic void* invoke, __generic void* literal);\n"
    "kernel void folded_failure(global int* out) {\n"
    "  if (get_global_id(0) != 0)\n"
    "    return;\n"
    "  for (int k = 0; k < 3; ++k)\n"
    "    if (enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, ndrange_1D(1), ^{\n"
    "          if (k == 0)\n"
    "            out[2] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT,\n"
    "                                    ndrange_1D(1), ^{\n"
    "              ndrange_t r = ndrange_1D(1);\n"
    "              int literal[4] = {16, 8, 0, 0};\n"
    "              atomic_xchg(&out[0], 1);\n"
    "              __enqueue_kernel_basic(get_default_queue(), CLK_ENQUEUE_FLAGS_NO_WAIT, &r,\n"
    "                                     (__generic void*)(ulong)0x1234, (__generic void*)literal);\n"
    "            });\n"
    "          if (k == 2) {\n"
    "            volatile global int* started = out;\n"
    "            int seen = 0;\n"
    "            for (int spin = 0; spin < (1 << 22) && seen < (1 << 20); ++spin)\n"
    "              seen += *started;\n"
    "            out[3] = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL,\n"
    "                                    ndrange_1D(1), ^{ out[1] += 1; });\n"
    "          }\n"
    "        }) != 0)\n"
    "      out[4] = -1;\n"
    "}\n";

/* `original` is the default device queue to restore. */
static void FoldedFailure(struct Run* run, cl_command_queue original)
{
    struct Run own = *run;
    own.program = BuildFromSource(run->context, run->device, kFoldedFailure, "-cl-std=CL2.0");
    if (own.program == NULL)
        return;
    cl_uint units = 1;
    CHECK_CALL(clGetDeviceInfo(run->device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units,
                               NULL));
    cl_command_queue plain = DeviceQueue(run->context, run->device, 0, 0);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, plain));
    cl_kernel kernel = Kernel(&own, "folded_failure");
    cl_mem out = Buffer(run, 5 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    for (int round = 0; round < 8; ++round)
    {
        const cl_int zero[5] = {0, 0, 0, 0, 0};
        CHECK_CALL(clEnqueueWriteBuffer(run->queue, out, CL_TRUE, 0, sizeof(zero), zero, 0, NULL,
                                        NULL));
        const cl_int status = Launch(run, kernel, 16 * (size_t)units, 16);
        cl_int v[5];
        Read(run, out, v, sizeof(v));
        CHECK(status < 0 && v[0] == 1 && v[1] == 1 && v[2] == 0 && v[3] == 0 && v[4] == 0,
              "folded children, round %d: status %d, failing child started %d, waiting child "
              "ran %d times, answers %d %d %d",
              round, status, v[0], v[1], v[2], v[3], v[4]);
    }
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(plain);
    clReleaseProgram(own.program);
}

/* Parents whose work-groups enqueue children of both kinds of waiting, one
   child enqueuing grandchildren, while the events returned to the parent
   are released with the children still pending. */
static const char* kTangle =
    "void grand(global int* o, global int* fail, int seed, size_t c) {\n"
    "  o[1 + c] = seed * 2 + (int)c;\n"
    "  kernel_enqueue_flags_t f =\n"
    "      c ? CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP : CLK_ENQUEUE_FLAGS_WAIT_KERNEL;\n"
    "  clk_event_t e;\n"
    "  if (enqueue_kernel(get_default_queue(), f, ndrange_1D(1), 0, NULL, &e,\n"
    "                     ^{ atomic_add(&o[3], seed); }) != 0) atomic_inc(fail);\n"
    "  else release_event(e);\n"
    "}\n"
    "kernel void tangle(global int* out, global int* fail, int seed) {\n"
    "  size_t g = get_global_id(0);\n"
    "  global int* o = out + g * 4;\n"
    "  queue_t q = get_default_queue();\n"
    "  clk_event_t e;\n"
    "  if (enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_WORK_GROUP, ndrange_1D(1), 0, NULL, &e,\n"
    "                     ^{ o[0] = seed + (int)g; }) != 0) atomic_inc(fail);\n"
    "  else release_event(e);\n"
    "  if (enqueue_kernel(q, CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(2),\n"
    "                     ^{ grand(o, fail, seed + (int)g, get_global_id(0)); }) != 0)\n"
    "    atomic_inc(fail);\n"
    "}\n";

/* Each item scales a denormal; the parent's child does the same. */
static const char* kDenormal =
    "kernel void scale(global float* out, global const float* in, float s) {\n"
    "  size_t i = get_global_id(0);\n"
    "  out[i] = in[i] * s;\n"
    "}\n"
    "kernel void scaleChild(global float* out, global const float* in, float s) {\n"
    "  size_t n = get_global_size(0);\n"
    "  if (get_global_id(0) == 0)\n"
    "    enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(n),\n"
    "                   ^{ size_t i = get_global_id(0); out[n + i] = in[i] * s; });\n"
    "}\n";

struct Tangle
{
    struct Run* run;
    int thread;
    int wrong;
};

/* One application thread with its own host queue: a kernel made, launched
   and released before its parent ends, each round; every other round the
   event is released before the wait. */
static void* TangleThread(void* data)
{
    enum { Parents = 32, Rounds = 60 };
    struct Tangle* job = data;
    struct Run run = *job->run;
    cl_int error = CL_SUCCESS;
    run.queue = clCreateCommandQueueWithProperties(run.context, run.device, NULL, &error);
    cl_mem out = clCreateBuffer(run.context, CL_MEM_READ_WRITE, Parents * 4 * sizeof(cl_int), NULL,
                                &error);
    cl_mem fail = clCreateBuffer(run.context, CL_MEM_READ_WRITE, sizeof(cl_int), NULL, &error);
    const cl_int zero = 0;
    clEnqueueFillBuffer(run.queue, out, &zero, sizeof(zero), 0, Parents * 4 * sizeof(cl_int), 0,
                        NULL, NULL);
    clEnqueueFillBuffer(run.queue, fail, &zero, sizeof(zero), 0, sizeof(zero), 0, NULL, NULL);
    long sums[Parents] = {0};
    for (int round = 0; round < Rounds && job->wrong == 0; ++round)
    {
        const cl_int seed = job->thread * 100000 + round * 1000;
        cl_kernel kernel = clCreateKernel(run.program, "tangle", &error);
        clSetKernelArg(kernel, 0, sizeof(out), &out);
        clSetKernelArg(kernel, 1, sizeof(fail), &fail);
        clSetKernelArg(kernel, 2, sizeof(seed), &seed);
        const size_t global = Parents, local = 8;
        cl_event event = NULL;
        error = clEnqueueNDRangeKernel(run.queue, kernel, 1, NULL, &global, &local, 0, NULL,
                                       &event);
        clReleaseKernel(kernel);
        if (error != CL_SUCCESS)
        {
            ++job->wrong;
            break;
        }
        cl_int status = CL_COMPLETE;
        if (round % 2)
        {
            clReleaseEvent(event);
            clFinish(run.queue);
        }
        else
        {
            clWaitForEvents(1, &event);
            clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                           NULL);
            clReleaseEvent(event);
        }
        cl_int values[Parents * 4], failed = -1;
        Read(&run, out, values, sizeof(values));
        Read(&run, fail, &failed, sizeof(failed));
        job->wrong += status != CL_COMPLETE || failed != 0;
        for (int g = 0; g < Parents; ++g)
        {
            const cl_int s = seed + g;
            sums[g] += 2L * s;
            job->wrong += values[g * 4] != s || values[g * 4 + 1] != 2 * s ||
                          values[g * 4 + 2] != 2 * s + 1 || values[g * 4 + 3] != (cl_int)sums[g];
        }
    }
    clReleaseMemObject(out);
    clReleaseMemObject(fail);
    clReleaseCommandQueue(run.queue);
    return NULL;
}

static void Tangles(struct Run* run)
{
    enum { Threads = 8 };
    struct Run tangle = *run;
    tangle.program = BuildFromSource(run->context, run->device, kTangle, "-cl-std=CL2.0");
    if (tangle.program == NULL)
        return;
    pthread_t threads[Threads];
    struct Tangle jobs[Threads];
    for (int t = 0; t < Threads; ++t)
    {
        jobs[t] = (struct Tangle){&tangle, t, 0};
        pthread_create(&threads[t], NULL, TangleThread, &jobs[t]);
    }
    for (int t = 0; t < Threads; ++t)
    {
        pthread_join(threads[t], NULL);
        CHECK(jobs[t].wrong == 0, "tangled parents, thread %d: %d wrong results", t, jobs[t].wrong);
    }
    clReleaseProgram(tangle.program);
}

/* Kernels built with denormals flushed and kernels built without, launched
   in turn on the same workers and as children: each sees its own mode,
   whatever ran on the worker before. */
static void DenormalModes(struct Run* run)
{
    enum { Items = 1024, Rounds = 40 };
    static const char* const options[2] = {"-cl-std=CL2.0", "-cl-std=CL2.0 -cl-denorms-are-zero"};
    cl_program programs[2];
    for (int p = 0; p < 2; ++p)
        programs[p] = BuildFromSource(run->context, run->device, kDenormal, options[p]);
    if (programs[0] == NULL || programs[1] == NULL)
        return;
    static float inputs[Items], values[2 * Items];
    for (int i = 0; i < Items; ++i)
        inputs[i] = (float)(i + 1) * 0x1p-140f; /* every one denormal */
    cl_mem in = Buffer(run, sizeof(inputs));
    cl_mem out = Buffer(run, sizeof(values));
    CHECK_CALL(clEnqueueWriteBuffer(run->queue, in, CL_TRUE, 0, sizeof(inputs), inputs, 0, NULL,
                                    NULL));
    const float one = 1.0f;
    static const char* const names[2] = {"scale", "scaleChild"};
    for (int round = 0; round < Rounds; ++round)
        for (int p = 0; p < 2; ++p)
        {
            const int child = round % 2;
            struct Run build = *run;
            build.program = programs[p];
            cl_kernel kernel = Kernel(&build, names[child]);
            clSetKernelArg(kernel, 0, sizeof(out), &out);
            clSetKernelArg(kernel, 1, sizeof(in), &in);
            clSetKernelArg(kernel, 2, sizeof(one), &one);
            const cl_int status = Launch(run, kernel, Items, 64);
            Read(run, out, values, sizeof(values));
            int wrong = 0;
            for (int i = 0; i < Items; ++i)
            {
                const float expect = p ? 0.0f : inputs[i];
                wrong += values[child * Items + i] != expect;
            }
            CHECK(status == CL_COMPLETE && wrong == 0,
                  "%s, round %d%s: status %d, %d of %d items wrong", options[p], round,
                  child ? " (a child)" : "", status, wrong, Items);
            clReleaseKernel(kernel);
        }
    clReleaseMemObject(in);
    clReleaseMemObject(out);
    clReleaseProgram(programs[0]);
    clReleaseProgram(programs[1]);
}

/* The kernels of a SPIR-V file, built with `options`; null (a failed check)
   when they do not load or build. */
static cl_program FromIL(cl_context context, cl_device_id device, const char* path,
                         const char* options)
{
    static unsigned char il[1 << 18];
    const size_t size = ReadFileBytes(path, il, sizeof(il));
    return size == 0 ? NULL : BuildFromIL(context, device, il, size, options);
}

/* Far more links than a worker's stack holds if each ran inside its
 * parent's wait: the chain ends at one refused enqueue, the launch
 * completes. */
static void LongChain(struct Run* run, cl_command_queue original)
{
    /* The largest queue, so that its places do not end the chain first. */
    cl_uint largest = 0;
    CHECK_CALL(clGetDeviceInfo(run->device, CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(largest),
                               &largest, NULL));
    cl_command_queue large = DeviceQueue(run->context, run->device, 0, largest);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, large));
#if defined(__SANITIZE_THREAD__)
    /* ThreadSanitizer keeps for good the whole call stack of each block and
     * lock made, and the links nest ever deeper: a chain to the end of the
     * stack stores more of them than the machine has memory. A short chain
     * still nests. */
    const cl_uint links = 64;
#else
    const cl_uint links = 200000;
#endif
    cl_kernel kernel = Kernel(run, "chain");
    cl_mem out = Buffer(run, 3 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(links), &links);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: chain", run->label);
    cl_int chain[3];
    Read(run, out, chain, sizeof(chain));
    CHECK(chain[1] == 0 ? chain[0] == (cl_int)links + 1 : chain[1] == 1 && chain[0] > 1000 &&
                                                            chain[2] == CLK_OUT_OF_RESOURCES,
          "%s: chain: %d links ran, %d refused (%d)", run->label, chain[0], chain[1], chain[2]);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);

    /* Three quarters as deep, then a child of nearly a stack's private
     * memory: it runs, off the stack. */
    const cl_uint deep = (cl_uint)(chain[0] > 4 ? chain[0] / 4 * 3 : 1);
    kernel = Kernel(run, "chainToLarge");
    out = Buffer(run, 4 * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(deep), &deep);
    CHECK(Launch(run, kernel, 1, 0) == CL_COMPLETE, "%s: chain to a large child", run->label);
    cl_int toLarge[4];
    Read(run, out, toLarge, sizeof(toLarge));
    const cl_int expected = (cl_int)((deep + 1) * 997 % 1800000 / 997 * 997) + 1;
    CHECK(toLarge[1] == 0 ? toLarge[0] == (cl_int)deep + 1 && toLarge[3] == expected
                          : toLarge[1] == 1 && toLarge[2] == CLK_OUT_OF_RESOURCES,
          "%s: chain of %u to a large child: %d links ran, %d refused (%d), child wrote %d",
          run->label, deep, toLarge[0], toLarge[1], toLarge[2], toLarge[3]);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(large);
}

/* A group of a kernel with a device-wide barrier goes on after it on another
 * thread's stack or on one of the thread library's own (eight groups on four
 * workers): the chain each group then starts ends at one refused enqueue
 * before the end of the stack it runs on, and the launch completes. */
static const char* kChainAfterBarrier =
    "void __attribute__((overloadable)) zemyx_device_barrier(uint flags);\n"
    "void link(global int* out, uint left) {\n"
    "  atomic_inc(&out[0]);\n"
    "  if (left == 0) return;\n"
    "  int r = enqueue_kernel(get_default_queue(), CLK_ENQUEUE_FLAGS_WAIT_KERNEL, ndrange_1D(1),\n"
    "                         ^{ link(out, left - 1); });\n"
    "  if (r != CLK_SUCCESS) { atomic_inc(&out[1]); out[2] = r; }\n"
    "}\n"
    "kernel void chainAfterBarrier(global int* out, global int* marks, uint links) {\n"
    "  size_t g = get_group_id(0), n = get_num_groups(0);\n"
    "  marks[g] = 1;\n"
    "  zemyx_device_barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  int met = 0;\n"
    "  for (size_t i = 0; i < n; ++i)\n"
    "    met += marks[i];\n"
    "  marks[n + g] = met;\n"
    "  link(out + 3 * g, links);\n"
    "}\n";

static void ChainAfterDeviceBarrier(struct Run* run, cl_command_queue original)
{
#if defined(__SANITIZE_THREAD__)
    /* ThreadSanitizer cannot follow the stack switches of a group suspended
     * at the device barrier (the thread library makes no fiber annotations). */
    (void)run;
    (void)original;
    return;
#endif
    enum
    {
        GROUPS = 8
    };
    cl_program program = BuildFromSource(run->context, run->device, kChainAfterBarrier, "-cl-std=CL2.0");
    CHECK(program != NULL, "chain after a device barrier: build");
    if (program == NULL)
        return;
    cl_uint largest = 0;
    CHECK_CALL(clGetDeviceInfo(run->device, CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(largest),
                               &largest, NULL));
    cl_command_queue large = DeviceQueue(run->context, run->device, 0, largest);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, large));
    struct Run barrier = *run;
    barrier.program = program;
    barrier.label = "chain after a device barrier";
    const cl_uint links = 200000;
    cl_kernel kernel = Kernel(&barrier, "chainAfterBarrier");
    cl_mem out = Buffer(&barrier, 3 * GROUPS * sizeof(cl_int));
    cl_mem marks = Buffer(&barrier, 2 * GROUPS * sizeof(cl_int));
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(marks), &marks);
    clSetKernelArg(kernel, 2, sizeof(links), &links);
    CHECK(Launch(&barrier, kernel, GROUPS, 1) == CL_COMPLETE, "%s", barrier.label);
    cl_int chains[3 * GROUPS], met[2 * GROUPS];
    Read(&barrier, out, chains, sizeof(chains));
    Read(&barrier, marks, met, sizeof(met));
    for (int g = 0; g < GROUPS; ++g)
    {
        const cl_int* chain = chains + 3 * g;
        CHECK(met[GROUPS + g] == GROUPS, "%s: group %d met %d groups", barrier.label, g, met[GROUPS + g]);
        /* Eight chains share the queue's places: a link may also be refused
           for a full queue. */
        CHECK(chain[1] == 0 ? chain[0] == (cl_int)links + 1
                            : chain[1] == 1 && chain[0] > 1 &&
                                  (chain[2] == CLK_OUT_OF_RESOURCES || chain[2] == CLK_DEVICE_QUEUE_FULL),
              "%s: group %d: %d links ran, %d refused (%d)", barrier.label, g, chain[0], chain[1], chain[2]);
    }
    clReleaseMemObject(marks);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(run->context, run->device, original));
    clReleaseCommandQueue(large);
}

int main(int argc, char** argv)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    cl_device_id device = NULL;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    if (device == NULL)
        return 1;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(error == CL_SUCCESS, "clCreateContext: %d", error);
    cl_command_queue host = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    DeviceAnswers(device);
    FeatureMacro(context, device);
    QueueRules(context, device, host);

    /* The default device queue profiles, and is large enough for the
       subdivision's children. */
    cl_command_queue deviceQueue = DeviceQueue(
        context, device, CL_QUEUE_ON_DEVICE_DEFAULT | CL_QUEUE_PROFILING_ENABLE, 0);
    struct Run run = {context, device, host, NULL, "OpenCL C 2.0"};
    run.program = Build(context, device, "-cl-std=CL2.0");
    if (run.program == NULL)
        return 1;
    EventLimit(&run);
    RunAll(&run, 1);
    ManyThreads(&run);
    Crowd(&run, deviceQueue);
    FoldedFailure(&run, deviceQueue);
    Wide(&run);
    Followers(&run, deviceQueue);
    Tangles(&run);
    DenormalModes(&run);
    FullQueue(&run, deviceQueue);
    ReleaseWhilePending(&run, deviceQueue);
    Forged(&run);
    LongChain(&run, deviceQueue);
    ChainAfterDeviceBarrier(&run, deviceQueue);

    cl_program binary = FromBinary(context, device, run.program);
    if (binary != NULL)
    {
        struct Run again = {context, device, host, binary, "from a binary"};
        RunAll(&again, 1);
        clReleaseProgram(binary);
    }
    /* SPIR-V names no OpenCL C version: its device-side enqueue builds
       without -cl-std too. */
    static const char* const spirvVariants[][2] = {{"", "SPIR-V"},
                                                   {"-cl-std=CL2.0", "SPIR-V, -cl-std=CL2.0"}};
    for (size_t v = 0; argc > 1 && v < 2; ++v)
    {
        struct Run fromIL = {context, device, host,
                             FromIL(context, device, argv[1], spirvVariants[v][0]),
                             spirvVariants[v][1]};
        if (fromIL.program == NULL)
            continue;
        RunAll(&fromIL, 1);
        clReleaseProgram(fromIL.program);
    }
    static const char* const variants[][2] = {{"-cl-std=CL3.0", "OpenCL C 3.0"},
                                              {"-cl-std=CL2.0 -cl-opt-disable", "-cl-opt-disable"}};
    for (size_t v = 0; v < 2; ++v)
    {
        struct Run other = {context, device, host, Build(context, device, variants[v][0]),
                            variants[v][1]};
        if (other.program == NULL)
            continue;
        RunAll(&other, 1);
        clReleaseProgram(other.program);
    }

    /* A replaced default without profiling. */
    cl_command_queue replacement = DeviceQueue(context, device, 0, 0);
    CHECK_CALL(clSetDefaultDeviceCommandQueue(context, device, replacement));
    run.label = "a replaced default queue";
    Events(&run, 0);
    Captures(&run);

    clReleaseProgram(run.program);
    clReleaseCommandQueue(replacement);
    clReleaseCommandQueue(deviceQueue);
    clReleaseCommandQueue(host);
    clReleaseContext(context);
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("device-side enqueue through the loader: passed\n");
    return 0;
}
