/* Kernels that synchronise their work-groups, built and run through the ICD
 * loader alone with the library's real back end, each with default options,
 * -cl-opt-disable and -g (the device barrier also with a called id query,
 * -g with and without -cl-opt-disable): work-group collectives against a
 * host fold in linear local-id order (float bit for bit; every family for
 * int, uint, long, ulong, float, double and half over 1-, 2- and 3-D ranges
 * and a single work-item), kernels calling kernels, and a
 * device-wide barrier over more groups than workers. Exit status 0 when every
 * check holds.
 *
 *   api_barrier_kernels loops
 *     runs barrier loops (tree reductions halving and doubling the stride, a
 *     scan, a reduction loop inside a loop, a loop whose trip count is read
 *     per group, a barrier behind a branch uniform per group, the local
 *     and enqueued sizes and the linear local id across a barrier, and ids
 *     and sizes in a kernel without a barrier) over local
 *     sizes fixed and drawn at random, uniform and not, with and without
 *     reqd_work_group_size; each against a host model of its steps, and
 *     prints one checksum line per kernel and range. At local sizes 1, 2,
 *     16, 17 and 256 also over 1,024 groups and a partial one, launched on
 *     three queues at once.
 *   api_barrier_kernels groups
 *     launches a device-barrier kernel over 1 to 2^16 groups of one and of
 *     four items; a launch that does not end within a minute fails the run.
 *   api_barrier_kernels compare <options>
 *     runs "loops" in a child with the default options and in one with
 *     CL_CONFIG_LLVM_OPTIONS=<options>: both must pass and print the same
 *     lines. */

#include <CL/cl.h>

#include <limits.h>
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CBuild.h"

static const char* kCollectives =
    "kernel void ints(global const int* in, global int* out) {\n"
    "  size_t g = get_global_linear_id();\n"
    "  int x = in[g];\n"
    "  global int* o = out + g * 6;\n"
    "  o[0] = work_group_reduce_add(x);\n"
    "  o[1] = work_group_scan_inclusive_add(x);\n"
    "  o[2] = work_group_scan_exclusive_min(x);\n"
    "  if (get_work_dim() == 1)\n"
    "    o[3] = work_group_broadcast(x, get_local_size(0) - 1);\n"
    "  else\n"
    "    o[3] = work_group_broadcast(x, get_local_size(0) - 1, get_local_size(1) - 1);\n"
    "  o[4] = work_group_all(x > 1);\n"
    "  o[5] = work_group_any(x > 1990);\n"
    "}\n"
    "kernel void floats(global const float* in, global float* out) {\n"
    "  size_t g = get_global_linear_id();\n"
    "  float x = in[g];\n"
    "  global float* o = out + g * 4;\n"
    "  o[0] = work_group_reduce_add(x);\n"
    "  o[1] = work_group_scan_inclusive_add(x);\n"
    "  o[2] = work_group_scan_exclusive_max(x);\n"
    "  o[3] = work_group_reduce_min(x);\n"
    "}\n";

/* Every reduction and scan and the broadcast of the group's last work-item,
   for each element type; each work-item writes 10 results. */
static const char* kTypedCollectives =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#define COLLECTIVES(T)                                                  \\\n"
    "  kernel void collectives_##T(global const T* in, global T* out) {     \\\n"
    "    size_t g = get_global_linear_id();                                  \\\n"
    "    T x = in[g];                                                        \\\n"
    "    global T* o = out + g * 10;                                         \\\n"
    "    o[0] = work_group_reduce_add(x);                                    \\\n"
    "    o[1] = work_group_reduce_min(x);                                    \\\n"
    "    o[2] = work_group_reduce_max(x);                                    \\\n"
    "    o[3] = work_group_scan_inclusive_add(x);                            \\\n"
    "    o[4] = work_group_scan_inclusive_min(x);                            \\\n"
    "    o[5] = work_group_scan_inclusive_max(x);                            \\\n"
    "    o[6] = work_group_scan_exclusive_add(x);                            \\\n"
    "    o[7] = work_group_scan_exclusive_min(x);                            \\\n"
    "    o[8] = work_group_scan_exclusive_max(x);                            \\\n"
    "    size_t l0 = get_local_size(0) - 1, l1 = get_local_size(1) - 1;      \\\n"
    "    if (get_work_dim() == 1)                                            \\\n"
    "      o[9] = work_group_broadcast(x, l0);                               \\\n"
    "    else if (get_work_dim() == 2)                                       \\\n"
    "      o[9] = work_group_broadcast(x, l0, l1);                           \\\n"
    "    else                                                                \\\n"
    "      o[9] = work_group_broadcast(x, l0, l1, get_local_size(2) - 1);    \\\n"
    "  }\n"
    "COLLECTIVES(int)\n"
    "COLLECTIVES(uint)\n"
    "COLLECTIVES(long)\n"
    "COLLECTIVES(ulong)\n"
    "COLLECTIVES(float)\n"
    "COLLECTIVES(double)\n"
    "COLLECTIVES(half)\n";

static const char* kCalledKernels =
    "kernel void B(global const int* in, global int* out) {\n"
    "  local int l[64];\n"
    "  size_t i = get_local_id(0), n = get_local_size(0);\n"
    "  l[i] = in[get_global_id(0)];\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  out[get_global_id(0)] = l[n - 1 - i];\n"
    "}\n"
    "kernel void A(global const int* in, global int* tmp, global int* out) {\n"
    "  local int mine[64];\n"
    "  size_t i = get_local_id(0), n = get_local_size(0);\n"
    "  mine[i] = in[get_global_id(0)] * 3;\n"
    "  B(in, tmp);\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  B(tmp, out);\n"
    "  out[get_global_id(0)] += mine[n - 1 - i];\n"
    "}\n";

/* A value a called function computes from the work-item's id crosses a
   barrier: every work-item keeps its own. */
static const char* kHelperIds =
    "size_t __attribute__((noinline)) local0(void) { return get_local_id(0); }\n"
    "kernel void helper_ids(global int* out) {\n"
    "  size_t v = local0();\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  out[get_global_id(0)] = (int)v;\n"
    "}\n";

/* Every group marks itself, meets the others at the device barrier and then
   sums all marks; its __local array must hold its own values after it. A
   worker runs other groups while one waits, and the waiting group may go on
   on another worker: the base it read before the barrier and the ids read
   after it must both be its own. With ITEM_CALLED a called function reads
   the ids (in debug code, from the worker's thread-local values). */
static const char* kDeviceBarrier =
    "void __attribute__((overloadable)) zemyx_device_barrier(uint flags);\n"
    "#ifdef ITEM_CALLED\n"
    "size_t __attribute__((noinline)) item(void) { return get_global_id(0); }\n"
    "#else\n"
    "#define item() get_global_id(0)\n"
    "#endif\n"
    "kernel void meet(global int* marks, global int* sums, global int* kept,\n"
    "                 global const int* bases) {\n"
    "  local int mine[16];\n"
    "  size_t g = get_group_id(0), l = get_local_id(0), n = get_local_size(0);\n"
    "  int base = bases[g];\n"
    "  mine[l] = (int)(g * 100 + l);\n"
    "  if (l == 0)\n"
    "    marks[g] = (int)g + 1;\n"
    "  zemyx_device_barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  int sum = 0;\n"
    "  for (size_t i = 0; i < get_num_groups(0); ++i)\n"
    "    sum += marks[i];\n"
    "  sums[item()] = sum + base;\n"
    "  kept[item()] = mine[(l + 1) % n];\n"
    "}\n";

static const char* const kOptions[] = {"-cl-std=CL3.0", "-cl-std=CL3.0 -cl-opt-disable",
                                       "-cl-std=CL3.0 -g"};

static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;

static cl_program Build(const char* source, const char* options)
{
    return BuildFromSource(context, device, source, options);
}

static cl_mem Buffer(size_t bytes, const void* host)
{
    cl_int error = 1;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | (host ? CL_MEM_COPY_HOST_PTR : 0),
                                   bytes, (void*)host, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    return buffer;
}

/* Runs `name` over the range with `count` buffer arguments and reads every
   buffer back into `hosts`. */
static void Run(cl_program program, const char* name, cl_uint dims, const size_t* global,
                const size_t* local, cl_uint count, void** hosts, const size_t* bytes)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", name, error);
    if (kernel == NULL)
        return;
    cl_mem buffers[4] = {NULL, NULL, NULL, NULL};
    for (cl_uint i = 0; i < count; ++i)
    {
        buffers[i] = Buffer(bytes[i], hosts[i]);
        CHECK_CALL(clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
    }
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, dims, NULL, global, local, 0, NULL, NULL));
    for (cl_uint i = 0; i < count; ++i)
        CHECK_CALL(clEnqueueReadBuffer(queue, buffers[i], CL_TRUE, 0, bytes[i], hosts[i], 0, NULL,
                                       NULL));
    for (cl_uint i = 0; i < count; ++i)
        clReleaseMemObject(buffers[i]);
    clReleaseKernel(kernel);
}

/* The work-items of a range of up to three dimensions: for each global
   linear id, the global linear id of every member of its group in local
   linear order. */
typedef struct
{
    size_t items;
    size_t* groupStart; /* index into `members` of the item's group */
    size_t* groupSize;
    size_t* localLinear;
    size_t* members;
} Groups;

static Groups MakeGroups(cl_uint dims, const size_t* global, const size_t* local)
{
    const size_t gx = global[0], gy = dims > 1 ? global[1] : 1, gz = dims > 2 ? global[2] : 1;
    const size_t lx = local[0], ly = dims > 1 ? local[1] : 1, lz = dims > 2 ? local[2] : 1;
    Groups g;
    g.items = gx * gy * gz;
    g.groupStart = malloc(g.items * sizeof(size_t));
    g.groupSize = malloc(g.items * sizeof(size_t));
    g.localLinear = malloc(g.items * sizeof(size_t));
    g.members = malloc(g.items * sizeof(size_t));
    size_t next = 0;
    for (size_t bz = 0; bz < gz; bz += lz)
        for (size_t by = 0; by < gy; by += ly)
            for (size_t bx = 0; bx < gx; bx += lx)
            {
                const size_t w = bx + lx <= gx ? lx : gx - bx;
                const size_t h = by + ly <= gy ? ly : gy - by;
                const size_t d = bz + lz <= gz ? lz : gz - bz;
                for (size_t z = 0; z < d; ++z)
                    for (size_t y = 0; y < h; ++y)
                        for (size_t x = 0; x < w; ++x)
                        {
                            const size_t item = ((bz + z) * gy + by + y) * gx + bx + x;
                            const size_t own = (z * h + y) * w + x;
                            g.groupStart[item] = next;
                            g.groupSize[item] = w * h * d;
                            g.localLinear[item] = own;
                            g.members[next + own] = item;
                        }
                next += w * h * d;
            }
    return g;
}

static void FreeGroups(Groups* g)
{
    free(g->groupStart);
    free(g->groupSize);
    free(g->localLinear);
    free(g->members);
}

static void Collectives(const char* options, cl_uint dims, const size_t* global,
                        const size_t* local)
{
    cl_program program = Build(kCollectives, options);
    if (program == NULL)
        return;
    Groups g = MakeGroups(dims, global, local);
    int* in = malloc(g.items * sizeof(int));
    int* out = malloc(g.items * 6 * sizeof(int));
    float* fin = malloc(g.items * sizeof(float));
    float* fout = malloc(g.items * 4 * sizeof(float));
    for (size_t i = 0; i < g.items; ++i)
    {
        in[i] = 1 + (int)((i * 7919) % 2000);
        fin[i] = (float)((i * 7919) % 1000) / 7.0f - 50.0f;
    }
    void* ints[2] = {in, out};
    const size_t intBytes[2] = {g.items * sizeof(int), g.items * 6 * sizeof(int)};
    Run(program, "ints", dims, global, local, 2, ints, intBytes);
    void* floats[2] = {fin, fout};
    const size_t floatBytes[2] = {g.items * sizeof(float), g.items * 4 * sizeof(float)};
    Run(program, "floats", dims, global, local, 2, floats, floatBytes);

    int reported = 0;
    for (size_t i = 0; i < g.items && reported < 5; ++i)
    {
        const size_t* members = g.members + g.groupStart[i];
        const size_t size = g.groupSize[i], own = g.localLinear[i];
        int sum = 0, prefix = 0, before = INT_MAX, all = 1, any = 0;
        float fsum = 0.0f, fprefix = 0.0f, fbefore = -INFINITY, fmin = INFINITY;
        for (size_t k = 0; k < size; ++k)
        {
            const int x = in[members[k]];
            const float f = fin[members[k]];
            sum += x;
            fsum += f;
            fmin = f < fmin ? f : fmin;
            all = all && x > 1;
            any = any || x > 1990;
            if (k < own)
            {
                before = x < before ? x : before;
                fbefore = f > fbefore ? f : fbefore;
            }
            if (k <= own)
            {
                prefix += x;
                fprefix += f;
            }
        }
        const int* o = out + i * 6;
        const float expected[4] = {fsum, fprefix, fbefore, fmin};
        const int ok = o[0] == sum && o[1] == prefix && o[2] == before &&
                       o[3] == in[members[size - 1]] && (o[4] != 0) == all && (o[5] != 0) == any &&
                       memcmp(fout + i * 4, expected, sizeof(expected)) == 0;
        CHECK(ok,
              "%s, %u-D, item %zu: ints %d %d %d %d %d %d (want %d %d %d %d %d %d), floats "
              "%a %a %a %a (want %a %a %a %a)",
              options, dims, i, o[0], o[1], o[2], o[3], o[4], o[5], sum, prefix, before,
              in[members[size - 1]], all, any, fout[i * 4], fout[i * 4 + 1], fout[i * 4 + 2],
              fout[i * 4 + 3], fsum, fprefix, fbefore, fmin);
        reported += !ok;
    }
    free(in);
    free(out);
    free(fin);
    free(fout);
    FreeGroups(&g);
    clReleaseProgram(program);
}

/* Half sums round to half after each step, as the kernel's do. */
static _Float16 HalfAdd(_Float16 a, _Float16 x)
{
    volatile _Float16 rounded = (_Float16)((float)a + (float)x);
    return rounded;
}

/* Inputs whose sums depend on the order of the fold where the type rounds
   or wraps. */
static long Spread(size_t i)
{
    return (long)((i * 7919 + 13) % 1000) - 500;
}

/* Runs collectives_<T> and compares each work-item's ten results, bit for
   bit, with a fold in linear local-id order. */
#define TYPED_COLLECTIVES(T, NAME, INPUT, ADD, LOWEST, HIGHEST)                                   \
    static void Collectives_##NAME(cl_program program, const char* options, cl_uint dims,         \
                                   const size_t* global, const size_t* local, const Groups* g)    \
    {                                                                                             \
        T* in = malloc(g->items * sizeof(T));                                                     \
        T* out = malloc(g->items * 10 * sizeof(T));                                               \
        for (size_t i = 0; i < g->items; ++i)                                                     \
            in[i] = INPUT;                                                                        \
        void* hosts[2] = {in, out};                                                               \
        const size_t bytes[2] = {g->items * sizeof(T), g->items * 10 * sizeof(T)};                \
        Run(program, "collectives_" #NAME, dims, global, local, 2, hosts, bytes);                 \
        int reported = 0;                                                                         \
        for (size_t i = 0; i < g->items && reported < 3; ++i)                                     \
        {                                                                                         \
            const size_t* members = g->members + g->groupStart[i];                                \
            const size_t size = g->groupSize[i], own = g->localLinear[i];                         \
            T sum = 0, low = HIGHEST, high = LOWEST;                                              \
            T expected[10];                                                                       \
            for (size_t k = 0; k < size; ++k)                                                     \
            {                                                                                     \
                const T x = in[members[k]];                                                       \
                if (k == own)                                                                     \
                    expected[6] = sum, expected[7] = low, expected[8] = high;                     \
                sum = ADD(sum, x);                                                                \
                low = x < low ? x : low;                                                          \
                high = x > high ? x : high;                                                       \
                if (k == own)                                                                     \
                    expected[3] = sum, expected[4] = low, expected[5] = high;                     \
            }                                                                                     \
            expected[0] = sum, expected[1] = low, expected[2] = high;                             \
            expected[9] = in[members[size - 1]];                                                  \
            const int ok = memcmp(out + i * 10, expected, sizeof(expected)) == 0;                 \
            for (int r = 0; r < 10 && !ok; ++r)                                                   \
                if (memcmp(out + i * 10 + r, expected + r, sizeof(T)) != 0)                       \
                {                                                                                 \
                    CHECK(0, "%s, %s, %u-D, item %zu: result %d (0-2 reduce add/min/max, 3-5 "    \
                          "inclusive, 6-8 exclusive, 9 broadcast) differs",                       \
                          options, #NAME, dims, i, r);                                            \
                    break;                                                                        \
                }                                                                                 \
            reported += !ok;                                                                      \
        }                                                                                         \
        free(in);                                                                                 \
        free(out);                                                                                \
    }

#define PLAIN_ADD(a, x) ((a) + (x))
TYPED_COLLECTIVES(int, int, (int)Spread(i), PLAIN_ADD, INT_MIN, INT_MAX)
TYPED_COLLECTIVES(unsigned, uint, (unsigned)(i * 2654435761u + 17), PLAIN_ADD, 0, UINT_MAX)
TYPED_COLLECTIVES(long long, long, Spread(i) * 10000000007LL, PLAIN_ADD, LLONG_MIN, LLONG_MAX)
TYPED_COLLECTIVES(unsigned long long, ulong, i * 0x9E3779B97F4A7C15ull + 3, PLAIN_ADD, 0,
                  ULLONG_MAX)
TYPED_COLLECTIVES(float, float, (float)Spread(i) / 7.0f, PLAIN_ADD, -INFINITY, INFINITY)
TYPED_COLLECTIVES(double, double, (double)Spread(i) / 7.0 + 1e-9 * (double)i, PLAIN_ADD,
                  -INFINITY, INFINITY)
TYPED_COLLECTIVES(_Float16, half, (_Float16)((float)((long)((i * 37) % 200) - 100) / 8.0f),
                  HalfAdd, (_Float16)-INFINITY, (_Float16)INFINITY)

static void TypedCollectives(const char* options, cl_uint dims, const size_t* global,
                             const size_t* local)
{
    cl_program program = Build(kTypedCollectives, options);
    if (program == NULL)
        return;
    Groups g = MakeGroups(dims, global, local);
    Collectives_int(program, options, dims, global, local, &g);
    Collectives_uint(program, options, dims, global, local, &g);
    Collectives_long(program, options, dims, global, local, &g);
    Collectives_ulong(program, options, dims, global, local, &g);
    Collectives_float(program, options, dims, global, local, &g);
    Collectives_double(program, options, dims, global, local, &g);
    Collectives_half(program, options, dims, global, local, &g);
    FreeGroups(&g);
    clReleaseProgram(program);
}

static void CalledKernels(const char* options)
{
    cl_program program = Build(kCalledKernels, options);
    if (program == NULL)
        return;
    const size_t global = 200, local = 64;
    Groups g = MakeGroups(1, &global, &local);
    int in[200], tmp[200], out[200];
    for (size_t i = 0; i < global; ++i)
        in[i] = (int)(i * 5 + 1);
    memset(tmp, 0xff, sizeof(tmp));
    memset(out, 0xff, sizeof(out));
    void* hosts[3] = {in, tmp, out};
    const size_t bytes[3] = {sizeof(in), sizeof(tmp), sizeof(out)};
    Run(program, "A", 1, &global, &local, 3, hosts, bytes);
    int reported = 0;
    for (size_t i = 0; i < global && reported < 5; ++i)
    {
        const size_t* members = g.members + g.groupStart[i];
        const int mirrored = in[members[g.groupSize[i] - 1 - g.localLinear[i]]];
        const int ok = tmp[i] == mirrored && out[i] == in[i] + 3 * mirrored;
        CHECK(ok, "%s, A, item %zu: tmp %d out %d (want %d %d)", options, i, tmp[i], out[i],
              mirrored, in[i] + 3 * mirrored);
        reported += !ok;
    }
    FreeGroups(&g);
    clReleaseProgram(program);
}

enum
{
    GROUPS = 8,
    GROUP_ITEMS = 16
};

static void HelperIds(const char* options)
{
    cl_program program = Build(kHelperIds, options);
    if (program == NULL)
        return;
    const size_t global = 16, local = 8;
    int out[16];
    memset(out, 0xff, sizeof(out));
    void* hosts[1] = {out};
    const size_t bytes[1] = {sizeof(out)};
    Run(program, "helper_ids", 1, &global, &local, 1, hosts, bytes);
    for (size_t i = 0; i < global; ++i)
        CHECK(out[i] == (int)(i % local), "%s, helper_ids, item %zu: %d", options, i, out[i]);
    clReleaseProgram(program);
}

static void DeviceBarrier(const char* options)
{
#if defined(__SANITIZE_THREAD__)
    /* A group waiting at the device barrier is suspended onto a stack of
     * TBB's own, and resumed from it on whichever worker: ThreadSanitizer
     * cannot follow such stack switches (TBB makes no fiber annotations),
     * and its run-time state breaks. */
    (void)options;
    return;
#endif
    cl_program program = Build(kDeviceBarrier, options);
    if (program == NULL)
        return;
    const size_t global = GROUPS * GROUP_ITEMS, local = GROUP_ITEMS;
    int marks[GROUPS] = {0}, sums[GROUPS * GROUP_ITEMS], kept[GROUPS * GROUP_ITEMS];
    int bases[GROUPS];
    memset(sums, 0xff, sizeof(sums));
    memset(kept, 0xff, sizeof(kept));
    for (size_t g = 0; g < GROUPS; ++g)
        bases[g] = (int)(1000 * (g + 1));
    void* hosts[4] = {marks, sums, kept, bases};
    const size_t bytes[4] = {sizeof(marks), sizeof(sums), sizeof(kept), sizeof(bases)};
    Run(program, "meet", 1, &global, &local, 4, hosts, bytes);
    const int total = GROUPS * (GROUPS + 1) / 2;
    int reported = 0;
    for (size_t i = 0; i < global && reported < 5; ++i)
    {
        const size_t group = i / GROUP_ITEMS, l = i % GROUP_ITEMS;
        const int own = (int)(group * 100 + (l + 1) % GROUP_ITEMS);
        const int sum = total + bases[group];
        const int ok = sums[i] == sum && kept[i] == own;
        CHECK(ok, "%s, meet, item %zu: sum %d kept %d (want %d %d)", options, i, sums[i], kept[i],
              sum, own);
        reported += !ok;
    }
    clReleaseProgram(program);
}


/* Groups meeting at the device barrier: each counts its arrival before it
   and reads the count after it, which must then be every group's. */
static const char* kArrivals =
    "void __attribute__((overloadable)) zemyx_device_barrier(uint flags);\n"
    "kernel void arrive(volatile global int* arrived, global int* seen) {\n"
    "  if (get_local_id(0) == 0)\n"
    "    atomic_inc(arrived);\n"
    "  zemyx_device_barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (get_local_id(0) == get_local_size(0) - 1)\n"
    "    seen[get_group_id(0)] = atomic_add(arrived, 0);\n"
    "}\n";

/* Launches of 1 to 2^16 groups of one and of four items on whatever workers
   the process has: every launch ends within a minute (a launch that does
   not is reported and ends the process, so that a hang fails); up to the
   device's limit every group saw all groups arrive, past it the launch
   fails and no group ran. */
static void ManyGroupsAtTheDeviceBarrier(void)
{
    static const size_t kGroups[] = {1, 4, 15, 16, 17, 64, 1000, 8192, 8193, 1u << 16};
    /* The most groups the device holds waiting at the barrier: a larger
       launch fails as a whole and runs no group. */
    const size_t kMostWaiting = 8192;
    static const size_t kItems[] = {1, 4};
    cl_program program = Build(kArrivals, "-cl-std=CL3.0");
    if (program == NULL)
        return;
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "arrive", &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(arrive): %d", error);
    if (kernel == NULL)
        return;
    const size_t most = kGroups[sizeof(kGroups) / sizeof(kGroups[0]) - 1];
    int* seen = malloc(most * sizeof(int));
    cl_mem arrivedBuffer = Buffer(sizeof(int), NULL);
    cl_mem seenBuffer = Buffer(most * sizeof(int), NULL);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &arrivedBuffer));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &seenBuffer));
    for (size_t i = 0; i < sizeof(kItems) / sizeof(kItems[0]) && !failures; ++i)
        for (size_t j = 0; j < sizeof(kGroups) / sizeof(kGroups[0]) && !failures; ++j)
        {
            const size_t groups = kGroups[j], local = kItems[i], global = groups * local;
            const int zero = 0, unseen = -1;
            CHECK_CALL(clEnqueueFillBuffer(queue, arrivedBuffer, &zero, sizeof(zero), 0, sizeof(int),
                                           0, NULL, NULL));
            CHECK_CALL(clEnqueueFillBuffer(queue, seenBuffer, &unseen, sizeof(unseen), 0,
                                           groups * sizeof(int), 0, NULL, NULL));
            cl_event done = NULL;
            CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, &done));
            CHECK_CALL(clFlush(queue));
            cl_int status = CL_QUEUED;
            for (int waited = 0; waited < 60000; ++waited)
            {
                CHECK_CALL(clGetEventInfo(done, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status),
                                          &status, NULL));
                if (status <= CL_COMPLETE)
                    break;
                usleep(1000);
            }
            if (status > CL_COMPLETE)
            {
                fprintf(stderr,
                        "%zu groups of %zu items at the device barrier: still running after "
                        "a minute\n",
                        groups, local);
                fflush(stderr);
                _exit(1);
            }
            const int refused = groups > kMostWaiting;
            CHECK(refused ? status < 0 : status == CL_COMPLETE, "%zu groups of %zu items: status %d",
                  groups, local, status);
            clReleaseEvent(done);
            int arrived = -1;
            CHECK_CALL(clEnqueueReadBuffer(queue, arrivedBuffer, CL_TRUE, 0, sizeof(int), &arrived, 0,
                                           NULL, NULL));
            CHECK_CALL(clEnqueueReadBuffer(queue, seenBuffer, CL_TRUE, 0, groups * sizeof(int), seen,
                                           0, NULL, NULL));
            CHECK(arrived == (refused ? 0 : (int)groups), "%zu groups of %zu items: %d arrived",
                  groups, local, arrived);
            size_t wrong = 0, first = 0;
            for (size_t g = 0; g < groups; ++g)
                if (seen[g] != (refused ? -1 : (int)groups) && wrong++ == 0)
                    first = g;
            CHECK(wrong == 0, "%zu groups of %zu items: %zu groups saw too few, group %zu saw %d",
                  groups, local, wrong, first, wrong ? seen[first] : 0);
        }
    clReleaseMemObject(arrivedBuffer);
    clReleaseMemObject(seenBuffer);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
    free(seen);
}


/* Barrier loops. Every kernel is a function of its inputs alone (uint
   arithmetic wraps), so that the host model below gives its exact output
   for any local size; ATTR is empty or a required work-group size. */
static const char* kLoops =
    "kernel ATTR void tree_halving(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t lid = get_local_id(0);\n"
    "  tmp[lid] = in[get_global_id(0)];\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  for (size_t s = get_local_size(0) / 2; s > 0; s >>= 1) {\n"
    "    if (lid < s)\n"
    "      tmp[lid] += tmp[lid + s];\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  out[get_global_id(0)] = lid == 0 ? tmp[0] : tmp[lid] ^ 0x5a5a5a5au;\n"
    "}\n"
    "kernel ATTR void tree_doubling(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t lid = get_local_id(0), n = get_local_size(0);\n"
    "  tmp[lid] = in[get_global_id(0)];\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  for (size_t s = 1; s < n; s <<= 1) {\n"
    "    if (lid % (2 * s) == 0 && lid + s < n)\n"
    "      tmp[lid] += tmp[lid + s];\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  out[get_global_id(0)] = tmp[0] + (uint)lid;\n"
    "}\n"
    "kernel ATTR void scan(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t lid = get_local_id(0), n = get_local_size(0);\n"
    "  uint v = in[get_global_id(0)];\n"
    "  tmp[lid] = v;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  for (size_t off = 1; off < n; off <<= 1) {\n"
    "    uint add = lid >= off ? tmp[lid - off] : 0u;\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    v += add;\n"
    "    tmp[lid] = v;\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  out[get_global_id(0)] = v;\n"
    "}\n"
    "kernel ATTR void nested(global const uint* in, global uint* out, local uint* tmp, uint rounds) {\n"
    "  size_t lid = get_local_id(0), n = get_local_size(0);\n"
    "  uint acc = 0;\n"
    "  for (uint r = 0; r < rounds; ++r) {\n"
    "    tmp[lid] = in[get_global_id(0)] * (r + 1);\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    for (size_t s = n / 2; s > 0; s >>= 1) {\n"
    "      if (lid < s)\n"
    "        tmp[lid] += tmp[lid + s];\n"
    "      barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    }\n"
    "    acc = acc * 3u + tmp[0] + tmp[n - 1 - lid];\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  out[get_global_id(0)] = acc;\n"
    "}\n"
    "kernel ATTR void uniform_trips(global const uint* in, global uint* out, local uint* tmp,\n"
    "                               global const uint* trips) {\n"
    "  size_t lid = get_local_id(0), n = get_local_size(0);\n"
    "  uint t = trips[get_group_id(0)];\n"
    "  uint v = in[get_global_id(0)];\n"
    "  for (uint i = 0; i < t; ++i) {\n"
    "    tmp[lid] = v;\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    v += tmp[(lid + 1) % n] * (i + 1) - tmp[n - 1 - lid];\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  if (get_group_id(0) & 1) {\n"
    "    tmp[lid] = v;\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    v ^= tmp[n - 1 - lid];\n"
    "  }\n"
    "  out[get_global_id(0)] = v;\n"
    "}\n"
    "kernel ATTR void sizes(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t lid = get_local_id(0);\n"
    "  tmp[lid] = (uint)(get_local_size(0) * 4096 + get_enqueued_local_size(0) * 8 +\n"
    "                    get_local_size(1) * 2 + get_local_size(2));\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  out[get_global_id(0)] = tmp[get_local_size(0) - 1 - lid] + (uint)get_local_linear_id() * 3u;\n"
    "}\n"
    "kernel ATTR void no_barrier(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t gid = get_global_id(0);\n"
    "  out[gid] = in[gid] * 3u + (uint)(get_local_id(0) * 5 + get_local_size(0) * 7 +\n"
    "                                   get_group_id(0));\n"
    "}\n";

enum { kLoopKernels = 7 };
static const char* const kLoopNames[kLoopKernels] = {"tree_halving", "tree_doubling", "scan",
                                                     "nested",       "uniform_trips", "sizes",
                                                     "no_barrier"};
enum { kRounds = 3 };

/* The host model of kernel `k` over one group of `n` items, of a launch in
   groups of `local`, whose inputs are `in` and whose trip count is `trips`;
   `out` gets the group's outputs. */
static void ModelGroup(int k, size_t n, size_t local, size_t group, const cl_uint* in,
                       cl_uint trips, cl_uint* tmp, cl_uint* v, cl_uint* out)
{
    switch (k)
    {
    case 6:
        for (size_t lid = 0; lid < n; ++lid)
            out[lid] = in[lid] * 3u + (cl_uint)(lid * 5 + n * 7 + group);
        break;
    case 5:
        for (size_t lid = 0; lid < n; ++lid)
            out[lid] = (cl_uint)(n * 4096 + local * 8 + 2 + 1) + (cl_uint)lid * 3u;
        break;
    case 0:
        memcpy(tmp, in, n * sizeof(cl_uint));
        for (size_t s = n / 2; s > 0; s >>= 1)
            for (size_t lid = 0; lid < s; ++lid)
                tmp[lid] += tmp[lid + s];
        for (size_t lid = 0; lid < n; ++lid)
            out[lid] = lid == 0 ? tmp[0] : tmp[lid] ^ 0x5a5a5a5au;
        break;
    case 1:
        memcpy(tmp, in, n * sizeof(cl_uint));
        for (size_t s = 1; s < n; s <<= 1)
            for (size_t lid = 0; lid < n; ++lid)
                if (lid % (2 * s) == 0 && lid + s < n)
                    tmp[lid] += tmp[lid + s];
        for (size_t lid = 0; lid < n; ++lid)
            out[lid] = tmp[0] + (cl_uint)lid;
        break;
    case 2:
        memcpy(v, in, n * sizeof(cl_uint));
        for (size_t off = 1; off < n; off <<= 1)
        {
            memcpy(tmp, v, n * sizeof(cl_uint));
            for (size_t lid = off; lid < n; ++lid)
                v[lid] += tmp[lid - off];
        }
        memcpy(out, v, n * sizeof(cl_uint));
        break;
    case 3:
        memset(v, 0, n * sizeof(cl_uint));
        for (cl_uint r = 0; r < kRounds; ++r)
        {
            for (size_t lid = 0; lid < n; ++lid)
                tmp[lid] = in[lid] * (r + 1);
            for (size_t s = n / 2; s > 0; s >>= 1)
                for (size_t lid = 0; lid < s; ++lid)
                    tmp[lid] += tmp[lid + s];
            for (size_t lid = 0; lid < n; ++lid)
                v[lid] = v[lid] * 3u + tmp[0] + tmp[n - 1 - lid];
        }
        memcpy(out, v, n * sizeof(cl_uint));
        break;
    default:
        memcpy(v, in, n * sizeof(cl_uint));
        for (cl_uint i = 0; i < trips; ++i)
        {
            memcpy(tmp, v, n * sizeof(cl_uint));
            for (size_t lid = 0; lid < n; ++lid)
                v[lid] += tmp[(lid + 1) % n] * (i + 1) - tmp[n - 1 - lid];
        }
        if (group & 1)
        {
            memcpy(tmp, v, n * sizeof(cl_uint));
            for (size_t lid = 0; lid < n; ++lid)
                v[lid] ^= tmp[n - 1 - lid];
        }
        memcpy(out, v, n * sizeof(cl_uint));
        break;
    }
}

static uint64_t Fnv(const cl_uint* words, size_t count)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ words[i]) * 1099511628211ull;
    return hash;
}

enum { kMaxCopies = 3 };
/* The queues the copies of a launch go to; the first is `queue`. */
static cl_command_queue copyQueues[kMaxCopies];

/* Every loop kernel of `program` over `global` items in groups of `local`,
   against the host model; one checksum line each. With `copies` above 1 the
   launch also runs on other queues at the same time, each into its own
   output, and every copy must match the model. */
static void RunLoops(cl_program program, const char* label, size_t global, size_t local,
                     int copies)
{
    const size_t groups = (global + local - 1) / local;
    cl_uint* in = malloc(global * sizeof(cl_uint));
    cl_uint* out = malloc(global * sizeof(cl_uint) * (size_t)copies);
    cl_uint* expected = malloc(global * sizeof(cl_uint));
    cl_uint* trips = malloc(groups * sizeof(cl_uint));
    cl_uint* tmp = malloc(local * sizeof(cl_uint));
    cl_uint* v = malloc(local * sizeof(cl_uint));
    for (size_t i = 0; i < global; ++i)
        in[i] = (cl_uint)((i * 2654435761u) >> 7) & 0xffffu;
    for (size_t g = 0; g < groups; ++g)
        trips[g] = (cl_uint)((g * 7 + local) % 5);
    cl_mem inBuffer = Buffer(global * sizeof(cl_uint), in);
    cl_mem outBuffers[kMaxCopies] = {NULL};
    for (int c = 0; c < copies; ++c)
        outBuffers[c] = Buffer(global * sizeof(cl_uint), NULL);
    cl_mem tripBuffer = Buffer(groups * sizeof(cl_uint), trips);
    for (int k = 0; k < kLoopKernels; ++k)
    {
        cl_int error = 1;
        cl_kernel kernel = clCreateKernel(program, kLoopNames[k], &error);
        CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(%s): %d", kLoopNames[k],
              error);
        if (kernel == NULL)
            continue;
        const cl_uint rounds = kRounds;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &inBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 2, local * sizeof(cl_uint), NULL));
        if (k == 3)
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(rounds), &rounds));
        if (k == 4)
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &tripBuffer));
        const cl_uint zero = 0;
        /* Each copy's arguments are taken at its enqueue. */
        for (int c = 0; c < copies; ++c)
        {
            cl_command_queue on = c == 0 ? queue : copyQueues[c];
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &outBuffers[c]));
            CHECK_CALL(clEnqueueFillBuffer(on, outBuffers[c], &zero, sizeof(zero), 0,
                                           global * sizeof(cl_uint), 0, NULL, NULL));
            CHECK_CALL(
                clEnqueueNDRangeKernel(on, kernel, 1, NULL, &global, &local, 0, NULL, NULL));
            CHECK_CALL(clFlush(on));
        }
        for (int c = 0; c < copies; ++c)
            CHECK_CALL(clEnqueueReadBuffer(c == 0 ? queue : copyQueues[c], outBuffers[c], CL_TRUE,
                                           0, global * sizeof(cl_uint), out + global * c, 0, NULL,
                                           NULL));
        clReleaseKernel(kernel);
        for (size_t g = 0; g < groups; ++g)
        {
            const size_t first = g * local, n = global - first < local ? global - first : local;
            ModelGroup(k, n, local, g, in + first, trips[g], tmp, v, expected + first);
        }
        for (int c = 0; c < copies; ++c)
        {
            const cl_uint* got = out + global * c;
            size_t wrong = 0, at = 0;
            for (size_t i = 0; i < global; ++i)
                if (got[i] != expected[i] && wrong++ == 0)
                    at = i;
            CHECK(wrong == 0,
                  "%s %s, %zu items in groups of %zu, copy %d: %zu wrong, first item %zu: %u, "
                  "not %u",
                  kLoopNames[k], label, global, local, c, wrong, at, got[at], expected[at]);
        }
        printf("%s %s %zu/%zu %016llx\n", kLoopNames[k], label, global, local,
               (unsigned long long)Fnv(out, global));
    }
    clReleaseMemObject(inBuffer);
    for (int c = 0; c < copies; ++c)
        clReleaseMemObject(outBuffers[c]);
    clReleaseMemObject(tripBuffer);
    free(in);
    free(out);
    free(expected);
    free(trips);
    free(tmp);
    free(v);
}

/* A kernel with a required size called by one launched in groups of 8, 16
   and 32 (one to four vector steps): its body reads the caller's size. */
static const char* kCalledSized =
    "kernel __attribute__((reqd_work_group_size(4, 1, 1))) void sized(global uint* out) {\n"
    "  local uint l[64];\n"
    "  l[get_local_id(0)] = (uint)get_local_size(0);\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  out[get_global_id(0)] = l[get_local_size(0) - 1 - get_local_id(0)];\n"
    "}\n"
    "kernel void caller(global uint* out) { sized(out); }\n";

static void CalledSized(const char* options)
{
    cl_program program = Build(kCalledSized, options);
    if (program == NULL)
        return;
    for (size_t size = 8; size <= 32; size *= 2)
    {
        cl_uint out[64];
        void* hosts[1] = {out};
        const size_t bytes[1] = {sizeof(out)};
        const size_t global[1] = {64}, local[1] = {size};
        memset(out, 0, sizeof(out));
        Run(program, "caller", 1, global, local, 1, hosts, bytes);
        for (size_t i = 0; i < 64; ++i)
            CHECK(out[i] == size, "%s: item %zu of the caller in groups of %zu reads local size %u",
                  options, i, size, out[i]);
    }
    clReleaseProgram(program);
}

/* A tree reduction over each row of a two-dimensional group: rows of the
   group are its dimension 1, and each item also reads the next row's sum. */
static const char* kRows =
    "kernel void rows(global const uint* in, global uint* out, local uint* tmp) {\n"
    "  size_t x = get_local_id(0), y = get_local_id(1), n = get_local_size(0);\n"
    "  size_t row = y * n;\n"
    "  size_t g = get_global_id(1) * get_global_size(0) + get_global_id(0);\n"
    "  uint v = in[g];\n"
    "  tmp[row + x] = v;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  for (size_t s = n / 2; s > 0; s >>= 1) {\n"
    "    if (x < s)\n"
    "      tmp[row + x] += tmp[row + x + s];\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  }\n"
    "  uint other = tmp[((y + 1) % get_local_size(1)) * n];\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  out[g] = tmp[row] * 3u + other + (uint)(x ^ y) + v;\n"
    "}\n";

/* `rows` over gx * gy items in groups of lx * ly (the last ones in each
   dimension may be smaller), against its host model; one checksum line. */
static void RunRows(cl_program program, size_t gx, size_t gy, size_t lx, size_t ly)
{
    const size_t total = gx * gy;
    cl_uint* in = malloc(total * sizeof(cl_uint));
    cl_uint* out = malloc(total * sizeof(cl_uint));
    cl_uint* expected = malloc(total * sizeof(cl_uint));
    cl_uint* tmp = malloc(lx * ly * sizeof(cl_uint));
    for (size_t i = 0; i < total; ++i)
        in[i] = (cl_uint)((i * 2654435761u) >> 9);
    for (size_t y0 = 0; y0 < gy; y0 += ly)
        for (size_t x0 = 0; x0 < gx; x0 += lx)
        {
            const size_t nx = gx - x0 < lx ? gx - x0 : lx, ny = gy - y0 < ly ? gy - y0 : ly;
            for (size_t y = 0; y < ny; ++y)
            {
                cl_uint* r = tmp + y * nx;
                for (size_t x = 0; x < nx; ++x)
                    r[x] = in[(y0 + y) * gx + x0 + x];
                for (size_t s = nx / 2; s > 0; s >>= 1)
                    for (size_t x = 0; x < s; ++x)
                        r[x] += r[x + s];
            }
            for (size_t y = 0; y < ny; ++y)
                for (size_t x = 0; x < nx; ++x)
                {
                    const size_t g = (y0 + y) * gx + x0 + x;
                    expected[g] =
                        tmp[y * nx] * 3u + tmp[((y + 1) % ny) * nx] + (cl_uint)(x ^ y) + in[g];
                }
        }
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "rows", &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(rows): %d", error);
    if (kernel != NULL)
    {
        cl_mem inBuffer = Buffer(total * sizeof(cl_uint), in);
        cl_mem outBuffer = Buffer(total * sizeof(cl_uint), NULL);
        const size_t global[2] = {gx, gy}, local[2] = {lx, ly};
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &inBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &outBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 2, lx * ly * sizeof(cl_uint), NULL));
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 2, NULL, global, local, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, outBuffer, CL_TRUE, 0, total * sizeof(cl_uint), out,
                                       0, NULL, NULL));
        size_t wrong = 0, at = 0;
        for (size_t i = 0; i < total; ++i)
            if (out[i] != expected[i] && wrong++ == 0)
                at = i;
        CHECK(wrong == 0, "rows, %zu x %zu items in groups of %zu x %zu: %zu wrong, first item %zu: "
              "%u, not %u", gx, gy, lx, ly, wrong, at, out[at], expected[at]);
        printf("rows %zux%zu/%zux%zu %016llx\n", gx, gy, lx, ly,
               (unsigned long long)Fnv(out, total));
        clReleaseMemObject(inBuffer);
        clReleaseMemObject(outBuffer);
        clReleaseKernel(kernel);
    }
    free(in);
    free(out);
    free(expected);
    free(tmp);
}

/* The local sizes: the edges, powers of two and not, a few whole numbers of
   vector steps, then eight drawn from a fixed seed; each over whole groups
   and over a last group that is not. */
static void Loops(void)
{
    CalledSized("-cl-std=CL3.0 -cl-uniform-work-group-size");
    CalledSized("-cl-std=CL1.2");
    enum { kFixed = 13, kSizes = kFixed + 8 };
    size_t sizes[kSizes] = {1, 2, 3, 7, 8, 16, 17, 24, 32, 48, 64, 100, 256};
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = kFixed; i < kSizes; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        sizes[i] = 1 + (size_t)((state >> 33) % 300);
    }
    /* Rows of 1 to 4 vector steps at either width, one step short, and odd;
       groups of one row and of two, the last ones partial in each
       dimension (a last group of one row among groups of two). */
    cl_program rows = Build(kRows, "-cl-std=CL3.0");
    if (rows != NULL)
    {
        static const size_t kRowSizes[] = {8, 15, 16, 17, 24, 32, 48, 64};
        for (size_t i = 0; i < sizeof(kRowSizes) / sizeof(kRowSizes[0]); ++i)
        {
            const size_t lx = kRowSizes[i];
            RunRows(rows, lx * 4, 3, lx, 1);
            RunRows(rows, lx * 3 + lx / 2, 5, lx, 2);
            RunRows(rows, lx * 2, 4, lx, 2);
        }
        clReleaseProgram(rows);
    }
    cl_program plain = Build(kLoops, "-cl-std=CL3.0 -DATTR=");
    if (plain == NULL)
        return;
    for (int i = 0; i < kSizes; ++i)
    {
        const size_t local = sizes[i];
        RunLoops(plain, "plain", local * 5, local, 1);
        RunLoops(plain, "plain", local * 4 + (local + 1) / 2, local, 1);
        /* Many groups at once on every worker, the last one partial, while
           the same launch runs on other queues. */
        const int wide =
            i < kFixed && (local <= 2 || local == 16 || local == 17 || local == 32 || local == 256);
        if (wide)
            RunLoops(plain, "plain-wide", local * 1024 + (local + 1) / 2, local, kMaxCopies);
        char options[96];
        snprintf(options, sizeof(options),
                 "-cl-std=CL3.0 -DATTR=__attribute__((reqd_work_group_size(%zu,1,1)))", local);
        cl_program reqd = Build(kLoops, options);
        if (reqd == NULL)
            continue;
        RunLoops(reqd, "reqd", local * 5, local, 1);
        RunLoops(reqd, "reqd", local * 4 + (local + 1) / 2, local, 1);
        if (wide)
            RunLoops(reqd, "reqd-wide", local * 1024 + (local + 1) / 2, local, kMaxCopies);
        clReleaseProgram(reqd);
        /* Uniform groups only: the required size holds for every group. */
        snprintf(options, sizeof(options),
                 "-cl-std=CL3.0 -cl-uniform-work-group-size "
                 "-DATTR=__attribute__((reqd_work_group_size(%zu,1,1)))",
                 local);
        reqd = Build(kLoops, options);
        if (reqd == NULL)
            continue;
        RunLoops(reqd, "reqd-uniform", local * 5, local, 1);
        clReleaseProgram(reqd);
        if (i >= 3 || local * 2 > 256)
            continue;
        /* A required size of 2 in dimension 1 under a 1-D launch: that
           dimension's size is 1. */
        snprintf(options, sizeof(options),
                 "-cl-std=CL3.0 -cl-uniform-work-group-size "
                 "-DATTR=__attribute__((reqd_work_group_size(%zu,2,1)))",
                 local);
        reqd = Build(kLoops, options);
        if (reqd == NULL)
            continue;
        RunLoops(reqd, "reqd-2", local * 5, local, 1);
        clReleaseProgram(reqd);
    }
    clReleaseProgram(plain);
}

/* The lines a child running "loops" prints, with `options` in
   CL_CONFIG_LLVM_OPTIONS when given; null when it failed. */
static char* LoopsInChild(const char* options)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    CHECK(length > 0, "cannot find this program");
    if (length <= 0)
        return NULL;
    self[length] = '\0';
    if (options)
        setenv("CL_CONFIG_LLVM_OPTIONS", options, 1);
    else
        unsetenv("CL_CONFIG_LLVM_OPTIONS");
    char command[4200];
    snprintf(command, sizeof(command), "'%s' loops", self);
    FILE* child = popen(command, "r");
    CHECK(child != NULL, "cannot start %s", command);
    if (child == NULL)
        return NULL;
    size_t size = 0, capacity = 1 << 16;
    char* text = malloc(capacity);
    size_t got = 0;
    while ((got = fread(text + size, 1, capacity - size - 1, child)) > 0)
    {
        size += got;
        if (capacity - size < 4096)
            text = realloc(text, capacity *= 2);
    }
    text[size] = '\0';
    const int status = pclose(child);
    CHECK(status == 0, "\"%s\" with CL_CONFIG_LLVM_OPTIONS=\"%s\": status %d", command,
          options ? options : "", status);
    if (status != 0)
    {
        free(text);
        return NULL;
    }
    return text;
}

/* The loops with the default options against the loops with `options`. */
static int CompareLoops(const char* options)
{
    char* on = LoopsInChild(NULL);
    char* off = LoopsInChild(options);
    if (on && off)
    {
        const char *a = on, *b = off;
        int line = 1;
        while (*a && *a == *b)
        {
            line += *a == '\n';
            ++a, ++b;
        }
        CHECK(*a == '\0' && *b == '\0', "line %d differs with \"%s\"", line, options);
        CHECK(strlen(on) > 0, "no lines");
    }
    free(on);
    free(off);
    return failures ? 1 : 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "compare") == 0)
        return CompareLoops(argv[2]);
    const int loops = argc == 2 && strcmp(argv[1], "loops") == 0;
    const int groups = argc == 2 && strcmp(argv[1], "groups") == 0;
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    if (failures)
        return 1;
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    if (failures)
        return 1;
    if (groups)
    {
#if !defined(__SANITIZE_THREAD__)
        ManyGroupsAtTheDeviceBarrier();
#endif
        clReleaseCommandQueue(queue);
        clReleaseContext(context);
        return failures ? 1 : 0;
    }
    if (loops)
    {
        copyQueues[0] = queue;
        for (int c = 1; c < kMaxCopies; ++c)
        {
            copyQueues[c] = clCreateCommandQueueWithProperties(context, device, NULL, &error);
            CHECK(copyQueues[c] != NULL && error == CL_SUCCESS,
                  "clCreateCommandQueueWithProperties: %d", error);
        }
        if (failures)
            return 1;
        Loops();
        for (int c = 1; c < kMaxCopies; ++c)
            clReleaseCommandQueue(copyQueues[c]);
        clReleaseCommandQueue(queue);
        clReleaseContext(context);
        return failures ? 1 : 0;
    }

    const size_t global1[1] = {1000}, local1[1] = {64};
    const size_t global2[2] = {10, 7}, local2[2] = {4, 3};
    const size_t global3[3] = {5, 4, 3}, local3[3] = {2, 2, 2};
    const size_t single[1] = {1};
    for (size_t k = 0; k < 2; ++k)
    {
        TypedCollectives(kOptions[k], 1, global1, local1);
        TypedCollectives(kOptions[k], 2, global2, local2);
        TypedCollectives(kOptions[k], 3, global3, local3);
        TypedCollectives(kOptions[k], 1, single, single);
    }
    for (size_t k = 0; k < sizeof(kOptions) / sizeof(kOptions[0]); ++k)
    {
        Collectives(kOptions[k], 1, global1, local1);
        Collectives(kOptions[k], 2, global2, local2);
        CalledKernels(kOptions[k]);
        DeviceBarrier(kOptions[k]);
    }
    HelperIds(kOptions[0]);
    HelperIds(kOptions[1]);
    /* In debug code a called function reads the group's ids from the
       worker's thread-local values after the device barrier. */
    DeviceBarrier("-cl-std=CL3.0 -g -DITEM_CALLED");
    DeviceBarrier("-cl-std=CL3.0 -g -cl-opt-disable -DITEM_CALLED");

    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
