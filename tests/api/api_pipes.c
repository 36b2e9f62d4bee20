/* Pipes through the ICD loader alone, with the library's real back end:
 * kernels writing and reading int, int4 and 24-byte packets, full and empty
 * pipes, reservations committed out of order, reservations of work-groups
 * and of sub-groups, many groups on every worker,
 * a small pipe carrying many packets in order, and a pipe in the
 * application's storage whose positions start near their wrap. Every row
 * runs over the kernels built from OpenCL C and, given the SPIR-V files of
 * the same sources, again over the kernels built from those. Exit status 0
 * when every check holds. */

#include <CL/cl.h>

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CBuild.h"
#include "kernel_abi/pipe_header.h"

static const char* kSource =
    "typedef struct { int id; int pad; long twice; int tail[2]; } Record;\n"
    /* Each work-item writes its id; status per work-item. */
    "kernel void put(write_only pipe int p, global int* status, int base) {\n"
    "  int v = base + (int)get_global_id(0);\n"
    "  status[get_global_id(0)] = write_pipe(p, &v);\n"
    "}\n"
    "kernel void take(read_only pipe int p, global int* out, global int* status) {\n"
    "  int v = -1;\n"
    "  status[get_global_id(0)] = read_pipe(p, &v);\n"
    "  out[get_global_id(0)] = v;\n"
    "}\n"
    "kernel void put4(write_only pipe int4 p) {\n"
    "  int i = (int)get_global_id(0); int4 v = (int4)(i, 2 * i, 3 * i, 4 * i);\n"
    "  write_pipe(p, &v);\n"
    "}\n"
    "kernel void take4(read_only pipe int4 p, global int4* out) {\n"
    "  int4 v = (int4)(-1); read_pipe(p, &v); out[get_global_id(0)] = v;\n"
    "}\n"
    "kernel void putRecord(write_only pipe Record p) {\n"
    "  int i = (int)get_global_id(0);\n"
    "  Record r = {i, 0, 2L * i, {i + 1, i + 2}};\n"
    "  write_pipe(p, &r);\n"
    "}\n"
    "kernel void takeRecord(read_only pipe Record p, global Record* out) {\n"
    "  Record r = {-1, -1, -1, {-1, -1}}; read_pipe(p, &r); out[get_global_id(0)] = r;\n"
    "}\n"
    /* One work-item: n packets in one reservation, written last index first. */
    "kernel void putReserved(write_only pipe int p, int n, int base, global int* result) {\n"
    "  reserve_id_t r = reserve_write_pipe(p, (uint)n);\n"
    "  result[0] = is_valid_reserve_id(r);\n"
    "  if (!is_valid_reserve_id(r)) return;\n"
    "  for (int i = n - 1; i >= 0; --i) result[1] += write_pipe(p, r, (uint)i, &(int){base + i});\n"
    "  result[2] = write_pipe(p, r, (uint)n, &base);\n"
    "  commit_write_pipe(p, r);\n"
    "}\n"
    "kernel void takeReserved(read_only pipe int p, int n, global int* out, global int* result) {\n"
    "  reserve_id_t r = reserve_read_pipe(p, (uint)n);\n"
    "  result[0] = is_valid_reserve_id(r);\n"
    "  if (!is_valid_reserve_id(r)) return;\n"
    "  for (int i = 0; i < n; ++i) result[1] += read_pipe(p, r, (uint)i, &out[i]);\n"
    "  commit_read_pipe(p, r);\n"
    "}\n"
    /* Every work-item of a group reserves, all pass a barrier, then they
       commit in reverse local order; each writes its value. */
    "kernel void putLate(write_only pipe int p, local int* order, global int* status) {\n"
    "  size_t l = get_local_id(0), n = get_local_size(0);\n"
    "  int v = (int)get_global_id(0);\n"
    "  reserve_id_t r = reserve_write_pipe(p, 1);\n"
    "  int ok = is_valid_reserve_id(r) && write_pipe(p, r, 0, &v) == 0;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  for (size_t k = 0; k < n; ++k) {\n"
    "    if (n - 1 - k == l && is_valid_reserve_id(r)) commit_write_pipe(p, r);\n"
    "    barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  }\n"
    "  status[get_global_id(0)] = ok ? 0 : -1;\n"
    "}\n"
    /* Plain writes for odd ids, reservations of one for even ids. */
    "kernel void putMixed(write_only pipe int p, global int* status) {\n"
    "  int v = (int)get_global_id(0);\n"
    "  if (v & 1) { status[v] = write_pipe(p, &v); return; }\n"
    "  reserve_id_t r = reserve_write_pipe(p, 1);\n"
    "  if (!is_valid_reserve_id(r)) { status[v] = -2; return; }\n"
    "  status[v] = write_pipe(p, r, 0, &v);\n"
    "  commit_write_pipe(p, r);\n"
    "}\n"
    /* One work-item: writes the next value, then reads one and checks it
       is the next expected; state = {next to write, next expected, out of
       order, failed writes, failed reads}. */
    "kernel void relay(write_only pipe int w, read_only pipe int r, global int* state) {\n"
    "  int v = state[0];\n"
    "  if (write_pipe(w, &v) == 0) state[0] = v + 1; else state[3] += 1;\n"
    "  int got = -1;\n"
    "  if (read_pipe(r, &got) == 0) { state[2] += got != state[1]; state[1] = got + 1; }\n"
    "  else state[4] += 1;\n"
    "}\n"
    /* One group of two: item 1 reserves after item 0 and commits first;
       item 0's read finds nothing until item 0 commits too, then the
       packets come in reservation order. */
    "kernel void ordered(write_only pipe int w, read_only pipe int r, global int* out) {\n"
    "  size_t l = get_local_id(0);\n"
    "  reserve_id_t id;\n"
    "  if (l == 0) id = reserve_write_pipe(w, 1);\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) id = reserve_write_pipe(w, 1);\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) { int v = 11; out[0] = write_pipe(w, id, 0, &v); commit_write_pipe(w, id); }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) { int v = -1; out[1] = read_pipe(r, &v); out[2] = v; }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) { int v = 10; out[3] = write_pipe(w, id, 0, &v); commit_write_pipe(w, id); }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) { int v = -1; out[4] = read_pipe(r, &v); out[5] = v; }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) { int v = -1; out[6] = read_pipe(r, &v); out[7] = v; }\n"
    "}\n"
    /* Like `ordered`, but item 1 commits its reservation twice before item
       0 commits: the second commit must not make item 0's unwritten slot
       readable. Then a commit through the read side, a write through and a
       commit of the committed reservation change nothing either. */
    "kernel void twice(write_only pipe int w, read_only pipe int r, global int* out) {\n"
    "  size_t l = get_local_id(0);\n"
    "  reserve_id_t id;\n"
    "  if (l == 0) id = reserve_write_pipe(w, 1);\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) id = reserve_write_pipe(w, 1);\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) { int v = 11; write_pipe(w, id, 0, &v); commit_write_pipe(w, id);\n"
    "                commit_write_pipe(w, id); commit_read_pipe(r, id); }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) { int v = -1; out[0] = read_pipe(r, &v); out[1] = v; }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) { int v = 10; write_pipe(w, id, 0, &v); commit_write_pipe(w, id); }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 1) { int v = 99; out[2] = write_pipe(w, id, 0, &v); commit_write_pipe(w, id); }\n"
    "  barrier(CLK_GLOBAL_MEM_FENCE);\n"
    "  if (l == 0) {\n"
    "    out[3] = get_pipe_num_packets(r);\n"
    "    int a = -1, b = -1, c = -1;\n"
    "    out[4] = read_pipe(r, &a); out[5] = read_pipe(r, &b); out[6] = read_pipe(r, &c);\n"
    "    out[7] = a; out[8] = b; out[9] = c;\n"
    "    reserve_id_t rid = reserve_read_pipe(r, 1);\n"
    "    out[10] = is_valid_reserve_id(rid);\n"
    "  }\n"
    "}\n"
    /* Every work-item reserves two packets, writes them, commits twice; the
       readers likewise. */
    "kernel void putPairsTwice(write_only pipe int p, global int* status) {\n"
    "  int v = 2 * (int)get_global_id(0);\n"
    "  reserve_id_t r = reserve_write_pipe(p, 2);\n"
    "  if (!is_valid_reserve_id(r)) { status[get_global_id(0)] = -2; return; }\n"
    "  status[get_global_id(0)] = write_pipe(p, r, 0, &v) | write_pipe(p, r, 1, &(int){v + 1});\n"
    "  commit_write_pipe(p, r); commit_write_pipe(p, r);\n"
    "}\n"
    "kernel void takePairsTwice(read_only pipe int p, global int* out) {\n"
    "  size_t g = get_global_id(0);\n"
    "  out[2 * g] = out[2 * g + 1] = -1;\n"
    "  reserve_id_t r = reserve_read_pipe(p, 2);\n"
    "  if (!is_valid_reserve_id(r)) return;\n"
    "  int a = -1, b = -1;\n"
    "  if (read_pipe(p, r, 0, &a) == 0 && read_pipe(p, r, 1, &b) == 0) {\n"
    "    out[2 * g] = a; out[2 * g + 1] = b; }\n"
    "  commit_read_pipe(p, r); commit_read_pipe(p, r);\n"
    "}\n"
    /* One reservation per group (work_group_*) or per sub-group (sub_group_*):
       each work-item writes its global id at its local index. */
    "kernel void putGroup(write_only pipe int p, global int* status) {\n"
    "  int v = (int)get_global_id(0);\n"
    "  reserve_id_t r = work_group_reserve_write_pipe(p, (uint)get_local_size(0));\n"
    "  status[v] = is_valid_reserve_id(r) ? write_pipe(p, r, (uint)get_local_id(0), &v) : -2;\n"
    "  work_group_commit_write_pipe(p, r);\n"
    "}\n"
    /* One reservation per group on the read side: item l reads index l. */
    "kernel void takeGroup(read_only pipe int p, global int* out) {\n"
    "  size_t g = get_global_id(0);\n"
    "  int v = -1;\n"
    "  reserve_id_t r = work_group_reserve_read_pipe(p, (uint)get_local_size(0));\n"
    "  if (is_valid_reserve_id(r)) read_pipe(p, r, (uint)get_local_id(0), &v);\n"
    "  out[g] = v;\n"
    "  work_group_commit_read_pipe(p, r);\n"
    "}\n"
    /* One work-item reads n packets in pipe order. */
    "kernel void drain(read_only pipe int p, int n, global int* out) {\n"
    "  for (int i = 0; i < n; ++i) { int v = -1; read_pipe(p, &v); out[i] = v; }\n"
    "}\n"
    "kernel void count(read_only pipe int p, global uint* out) {\n"
    "  out[0] = get_pipe_num_packets(p); out[1] = get_pipe_max_packets(p);\n"
    "}\n"
    /* A packet type larger than the pipe's packets. */
    "kernel void putLong(write_only pipe long p, global int* status) {\n"
    "  long v = 0x0102030405060708L; status[0] = write_pipe(p, &v);\n"
    "}\n"
    /* Even groups write their global ids while odd groups read, each call
       tried up to 1000 times: got[g] is the value a reader took (-1 for
       none), status[g] 0 for a writer's packet in the pipe. */
    "kernel void putOrTake(write_only pipe int w, read_only pipe int r, global int* got,\n"
    "                      global int* status) {\n"
    "  size_t g = get_global_id(0);\n"
    "  int v = (int)g, done = -1, x = -1;\n"
    "  if ((get_group_id(0) & 1) == 0)\n"
    "    for (int k = 0; k < 1000 && done != 0; ++k) done = write_pipe(w, &v);\n"
    "  else\n"
    "    for (int k = 0; k < 1000 && done != 0; ++k) done = read_pipe(r, &x);\n"
    "  got[g] = x; status[g] = done;\n"
    "}\n"
    /* Calls with arguments outside what the pipe holds; out[] gets each
       result. The pipe's packets are ints, wl and rl claim longs. */
    "kernel void hostile(write_only pipe int w, read_only pipe int r, write_only pipe long wl,\n"
    "                    read_only pipe long rl, global int* out) {\n"
    "  int v = 5; long wide = -1;\n"
    "  reserve_id_t all = reserve_write_pipe(w, 0xFFFFFFFFu);\n"
    "  out[0] = is_valid_reserve_id(all);\n"
    "  out[1] = write_pipe(w, all, 0, &v);\n"
    "  commit_write_pipe(w, all);\n"
    "  out[2] = is_valid_reserve_id(reserve_read_pipe(r, 0xFFFFFFFFu));\n"
    "  reserve_id_t two = reserve_write_pipe(w, 2);\n"
    "  out[3] = is_valid_reserve_id(two);\n"
    "  out[4] = write_pipe(w, two, 2, &v);\n"
    "  out[5] = write_pipe(w, two, 0xFFFFFFFFu, &v);\n"
    "  out[6] = write_pipe(w, two, 0, &v) | write_pipe(w, two, 1, &(int){6});\n"
    "  out[7] = is_valid_reserve_id(reserve_write_pipe(wl, 1));\n"
    "  out[8] = write_pipe(wl, &wide);\n"
    "  out[9] = read_pipe(r, &v);\n"
    "  commit_read_pipe(r, two);\n"
    "  commit_write_pipe(w, two);\n"
    "  commit_write_pipe(w, two);\n"
    "  out[10] = get_pipe_num_packets(r);\n"
    "  out[11] = read_pipe(rl, &wide);\n"
    "  out[12] = is_valid_reserve_id(reserve_read_pipe(rl, 1));\n"
    "  reserve_id_t one = reserve_read_pipe(r, 1);\n"
    "  out[13] = read_pipe(r, one, 1, &v);\n"
    "  out[14] = read_pipe(r, one, 0, &v);\n"
    "  out[15] = v;\n"
    "  commit_read_pipe(r, one);\n"
    "  out[16] = read_pipe(r, &v);\n"
    "  out[17] = v;\n"
    "  out[18] = read_pipe(r, &v);\n"
    "}\n";

static cl_context context;
static cl_command_queue queue;
static cl_program program;
static cl_device_id device;

static cl_kernel Kernel(const char* name)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL, "clCreateKernel(%s): %d", name, error);
    return kernel;
}

static cl_mem Buffer(size_t size, const void* initial)
{
    cl_int error = 1;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | (initial ? CL_MEM_COPY_HOST_PTR : 0),
                                   size, (void*)initial, &error);
    CHECK(buffer != NULL, "clCreateBuffer: %d", error);
    return buffer;
}

static cl_mem Pipe(cl_uint packetSize, cl_uint packets)
{
    cl_int error = 1;
    cl_mem pipe = clCreatePipe(context, 0, packetSize, packets, NULL, &error);
    CHECK(pipe != NULL && error == CL_SUCCESS, "clCreatePipe(%u, %u): %d", packetSize, packets,
          error);
    return pipe;
}

static void Run(cl_kernel kernel, size_t global, size_t local)
{
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, local ? &local : NULL, 0,
                                      NULL, NULL));
}

static void Read(cl_mem buffer, size_t size, void* to)
{
    CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, size, to, 0, NULL, NULL));
}

static void Args(cl_kernel kernel, int count, const size_t* sizes, const void* const* values)
{
    for (int i = 0; i < count; ++i)
        CHECK_CALL(clSetKernelArg(kernel, (cl_uint)i, sizes[i], values[i]));
}

/* Writes `count` ints base.. with `put`; returns how many writes succeeded. */
static int Put(cl_mem pipe, int count, int base)
{
    cl_kernel put = Kernel("put");
    cl_mem status = Buffer(sizeof(int) * (size_t)count, NULL);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(cl_mem), sizeof(int)};
    const void* values[] = {&pipe, &status, &base};
    Args(put, 3, sizes, values);
    Run(put, (size_t)count, 0);
    int* got = malloc(sizeof(int) * (size_t)count);
    Read(status, sizeof(int) * (size_t)count, got);
    int ok = 0;
    for (int i = 0; i < count; ++i)
        ok += got[i] == 0;
    free(got);
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseKernel(put));
    return ok;
}

/* Reads with `count` work-items; the values read (-1 for a failed read) and
   how many reads succeeded. */
static int Take(cl_mem pipe, int count, int* values)
{
    cl_kernel take = Kernel("take");
    cl_mem out = Buffer(sizeof(int) * (size_t)count, NULL);
    cl_mem status = Buffer(sizeof(int) * (size_t)count, NULL);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(cl_mem), sizeof(cl_mem)};
    const void* args[] = {&pipe, &out, &status};
    Args(take, 3, sizes, args);
    Run(take, (size_t)count, 0);
    int* got = malloc(sizeof(int) * (size_t)count);
    Read(status, sizeof(int) * (size_t)count, got);
    Read(out, sizeof(int) * (size_t)count, values);
    int ok = 0;
    for (int i = 0; i < count; ++i)
    {
        ok += got[i] == 0;
        CHECK(got[i] == 0 || values[i] == -1, "a failed read wrote %d", values[i]);
    }
    free(got);
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseKernel(take));
    return ok;
}

static cl_uint Count(cl_mem pipe, cl_uint* max)
{
    cl_kernel kernel = Kernel("count");
    cl_mem out = Buffer(2 * sizeof(cl_uint), NULL);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(cl_mem)};
    const void* args[] = {&pipe, &out};
    Args(kernel, 2, sizes, args);
    Run(kernel, 1, 0);
    cl_uint got[2] = {0, 0};
    Read(out, sizeof(got), got);
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(kernel));
    if (max != NULL)
        *max = got[1];
    return got[0];
}

/* Each value of [0, count) exactly once among `values` (the failed entries
   being -1), `expected` of them present. */
static void ExpectEachOnce(const int* values, int entries, int count, int expected,
                           const char* what)
{
    char* seen = calloc((size_t)count, 1);
    int present = 0, wrong = 0;
    for (int i = 0; i < entries; ++i)
    {
        if (values[i] == -1)
            continue;
        if (values[i] < 0 || values[i] >= count || seen[values[i]])
            ++wrong;
        else
            seen[values[i]] = 1;
        ++present;
    }
    CHECK(wrong == 0 && present == expected, "%s: %d values, %d wrong or repeated (expected %d)",
          what, present, wrong, expected);
    free(seen);
}

static void FullAndEmpty(void)
{
    cl_mem pipe = Pipe(sizeof(int), 16);
    cl_uint max = 0;
    CHECK(Count(pipe, &max) == 0 && max == 16, "new pipe: %u packets of %u", Count(pipe, NULL),
          max);
    CHECK(Put(pipe, 16, 0) == 16, "16 writes into 16 packets");
    CHECK(Count(pipe, NULL) == 16, "full pipe holds %u", Count(pipe, NULL));
    CHECK(Put(pipe, 1, 100) == 0, "a write into a full pipe succeeded");
    int values[20];
    CHECK(Take(pipe, 10, values) == 10, "10 reads");
    CHECK(Count(pipe, NULL) == 6, "after 10 reads: %u", Count(pipe, NULL));
    CHECK(Take(pipe, 10, values + 10) == 6, "the pipe held more than 6");
    ExpectEachOnce(values, 20, 16, 16, "16 packets");
    CHECK(Take(pipe, 1, values) == 0 && values[0] == -1, "a read from an empty pipe");
    CHECK(Count(pipe, NULL) == 0, "empty pipe holds %u", Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(pipe));
}

static void WideAndStructPackets(void)
{
    enum
    {
        N = 100
    };
    cl_mem pipe = Pipe(sizeof(cl_int4), N);
    cl_kernel put = Kernel("put4"), take = Kernel("take4");
    cl_mem out = Buffer(sizeof(cl_int4) * N, NULL);
    CHECK_CALL(clSetKernelArg(put, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &out));
    Run(put, N, 0);
    Run(take, N, 0);
    cl_int4 got[N];
    Read(out, sizeof(got), got);
    int ids[N];
    for (int i = 0; i < N; ++i)
    {
        const int id = got[i].s[0];
        ids[i] = id;
        CHECK(id >= 0 && got[i].s[1] == 2 * id && got[i].s[2] == 3 * id && got[i].s[3] == 4 * id,
              "int4 packet %d torn: %d %d %d %d", i, got[i].s[0], got[i].s[1], got[i].s[2],
              got[i].s[3]);
    }
    ExpectEachOnce(ids, N, N, N, "int4 packets");
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(put));
    CHECK_CALL(clReleaseKernel(take));
    CHECK_CALL(clReleaseMemObject(pipe));

    struct Record
    {
        cl_int id, pad;
        cl_long twice;
        cl_int tail[2];
    };
    pipe = Pipe(sizeof(struct Record), N);
    put = Kernel("putRecord");
    take = Kernel("takeRecord");
    out = Buffer(sizeof(struct Record) * N, NULL);
    CHECK_CALL(clSetKernelArg(put, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &out));
    Run(put, N, 0);
    Run(take, N, 0);
    struct Record records[N];
    Read(out, sizeof(records), records);
    for (int i = 0; i < N; ++i)
    {
        const struct Record* r = &records[i];
        ids[i] = r->id;
        CHECK(r->id >= 0 && r->twice == 2L * r->id && r->tail[0] == r->id + 1 &&
                  r->tail[1] == r->id + 2,
              "24-byte packet %d torn", i);
    }
    ExpectEachOnce(ids, N, N, N, "24-byte packets");
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(put));
    CHECK_CALL(clReleaseKernel(take));
    CHECK_CALL(clReleaseMemObject(pipe));

    /* 8-byte packets into a pipe of 4-byte packets: refused, nothing
       written past a packet. */
    pipe = Pipe(sizeof(int), 2);
    cl_kernel wide = Kernel("putLong");
    cl_mem status = Buffer(sizeof(int), NULL);
    CHECK_CALL(clSetKernelArg(wide, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(wide, 1, sizeof(cl_mem), &status));
    Run(wide, 1, 0);
    int refused = 0;
    Read(status, sizeof(refused), &refused);
    CHECK(refused < 0, "a packet larger than the pipe's was written (%d)", refused);
    CHECK(Count(pipe, NULL) == 0, "the refused write left a packet");
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseKernel(wide));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* putReserved with n packets: {valid, sum of write results, write past the
   reservation}. */
static void PutReserved(cl_mem pipe, int n, int base, int* result)
{
    cl_kernel kernel = Kernel("putReserved");
    int zeros[3] = {0, 0, 0};
    cl_mem out = Buffer(sizeof(zeros), zeros);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(int), sizeof(int), sizeof(cl_mem)};
    const void* args[] = {&pipe, &n, &base, &out};
    Args(kernel, 4, sizes, args);
    Run(kernel, 1, 0);
    Read(out, sizeof(zeros), result);
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(kernel));
}

static void TakeReserved(cl_mem pipe, int n, int* values, int* result)
{
    cl_kernel kernel = Kernel("takeReserved");
    int zeros[2] = {0, 0};
    cl_mem out = Buffer(sizeof(int) * (size_t)(n > 0 ? n : 1), NULL);
    cl_mem res = Buffer(sizeof(zeros), zeros);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(int), sizeof(cl_mem), sizeof(cl_mem)};
    const void* args[] = {&pipe, &n, &out, &res};
    Args(kernel, 4, sizes, args);
    Run(kernel, 1, 0);
    Read(res, sizeof(zeros), result);
    if (result[0] && n > 0)
        Read(out, sizeof(int) * (size_t)n, values);
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseMemObject(res));
    CHECK_CALL(clReleaseKernel(kernel));
}

static void Reservations(void)
{
    cl_mem pipe = Pipe(sizeof(int), 10);
    int result[3];
    PutReserved(pipe, 6, 40, result);
    CHECK(result[0] == 1 && result[1] == 0 && result[2] < 0,
          "reservation of 6: valid %d, writes %d, write past it %d", result[0], result[1],
          result[2]);
    CHECK(Count(pipe, NULL) == 6, "6 reserved packets committed: %u", Count(pipe, NULL));
    PutReserved(pipe, 5, 0, result);
    CHECK(result[0] == 0, "a reservation above the free space was valid");
    PutReserved(pipe, 0, 0, result);
    CHECK(result[0] == 0, "a reservation of 0 was valid");
    CHECK(Count(pipe, NULL) == 6, "refused reservations changed the pipe: %u", Count(pipe, NULL));
    int values[6] = {0};
    TakeReserved(pipe, 7, values, result);
    CHECK(result[0] == 0, "a read reservation above the packets was valid");
    TakeReserved(pipe, 6, values, result);
    CHECK(result[0] == 1 && result[1] == 0, "read reservation: valid %d, reads %d", result[0],
          result[1]);
    for (int i = 0; i < 6; ++i)
        CHECK(values[i] == 40 + i, "reserved packet %d is %d", i, values[i]);
    /* The read commit freed the space: a reservation of the whole capacity. */
    PutReserved(pipe, 10, 0, result);
    CHECK(result[0] == 1 && result[1] == 0, "reservation of the whole pipe after the reads");
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* Work-items commit in reverse order of their reservations; the launch ends
   and every packet is readable. */
static void LateCommits(void)
{
    enum
    {
        GROUPS = 8,
        LOCAL = 32,
        N = GROUPS * LOCAL
    };
    cl_mem pipe = Pipe(sizeof(int), N);
    cl_kernel kernel = Kernel("putLate");
    cl_mem status = Buffer(sizeof(int) * N, NULL);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(int) * LOCAL, NULL));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &status));
    Run(kernel, N, LOCAL);
    int got[N];
    Read(status, sizeof(got), got);
    int failed = 0;
    for (int i = 0; i < N; ++i)
        failed += got[i] != 0;
    CHECK(failed == 0, "%d reserved writes failed", failed);
    CHECK(Count(pipe, NULL) == N, "after reverse commits: %u packets", Count(pipe, NULL));
    int values[N];
    CHECK(Take(pipe, N, values) == N, "reading the reverse-committed packets");
    ExpectEachOnce(values, N, N, N, "reverse commits");
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseMemObject(pipe));
}

static void ReadableOnlyAfterEarlierCommits(void)
{
    cl_mem pipe = Pipe(sizeof(int), 4);
    cl_kernel kernel = Kernel("ordered");
    cl_mem out = Buffer(8 * sizeof(int), NULL);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &out));
    Run(kernel, 2, 2);
    int got[8];
    Read(out, sizeof(got), got);
    CHECK(got[0] == 0 && got[3] == 0, "reserved writes: %d %d", got[0], got[3]);
    CHECK(got[1] < 0 && got[2] == -1,
          "a packet was readable before the earlier reservation was committed (%d, %d)", got[1],
          got[2]);
    CHECK(got[4] == 0 && got[5] == 10 && got[6] == 0 && got[7] == 11,
          "after both commits: %d %d, then %d %d", got[4], got[5], got[6], got[7]);
    CHECK(Count(pipe, NULL) == 0, "%u packets left", Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* A reservation committed twice, through the other side, or used after its
   commit changes nothing: the earlier reservation still holds its packet
   back, and every count stays right. */
static void SecondCommits(void)
{
    cl_mem pipe = Pipe(sizeof(int), 4);
    cl_kernel kernel = Kernel("twice");
    cl_mem out = Buffer(11 * sizeof(int), NULL);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &out));
    Run(kernel, 2, 2);
    int got[11];
    Read(out, sizeof(got), got);
    CHECK(got[0] < 0 && got[1] == -1,
          "a second commit made an uncommitted packet readable (%d, %d)", got[0], got[1]);
    CHECK(got[2] < 0, "a write through a committed reservation succeeded");
    CHECK(got[3] == 2 && got[4] == 0 && got[5] == 0 && got[6] < 0 && got[7] == 10 &&
              got[8] == 11 && got[9] == -1 && got[10] == 0,
          "after both commits: %d packets, reads %d %d %d of %d %d %d, reservation %d", got[3],
          got[4], got[5], got[6], got[7], got[8], got[9], got[10]);
    CHECK(Count(pipe, NULL) == 0, "%u packets left", Count(pipe, NULL));
    /* The positions are still whole: the pipe fills to its capacity. */
    CHECK(Put(pipe, 5, 0) == 4, "writes into the 4-packet pipe after the second commits");
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseMemObject(pipe));

    /* 64 groups of 64 on every worker reserving pairs and committing each
       twice, then as many readers doing the same: every value once. */
    enum
    {
        ITEMS = 64 * 64,
        N = 2 * ITEMS
    };
    pipe = Pipe(sizeof(int), N);
    cl_kernel put = Kernel("putPairsTwice"), take = Kernel("takePairsTwice");
    cl_mem status = Buffer(sizeof(int) * ITEMS, NULL);
    cl_mem values = Buffer(sizeof(int) * N, NULL);
    CHECK_CALL(clSetKernelArg(put, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(put, 1, sizeof(cl_mem), &status));
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &values));
    static int statuses[ITEMS], read[N];
    for (int round = 0; round < 20 && failures == 0; ++round)
    {
        Run(put, ITEMS, 64);
        Read(status, sizeof(statuses), statuses);
        int failed = 0;
        for (int i = 0; i < ITEMS; ++i)
            failed += statuses[i] != 0;
        CHECK(failed == 0, "round %d: %d pair writes failed", round, failed);
        CHECK(Count(pipe, NULL) == N, "round %d: %u packets after the writes", round,
              Count(pipe, NULL));
        Run(take, ITEMS, 64);
        Read(values, sizeof(read), read);
        ExpectEachOnce(read, N, N, N, "pairs committed twice");
        CHECK(Count(pipe, NULL) == 0, "round %d: %u packets left", round, Count(pipe, NULL));
    }
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseMemObject(values));
    CHECK_CALL(clReleaseKernel(put));
    CHECK_CALL(clReleaseKernel(take));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* Work-group reservations: 16 groups of 32 each reserve one block, every
   work-item writing its global id at its local index; one reader finds each
   block contiguous in local order. Then group reads take a block each. */
static void GroupReservations(void)
{
    enum
    {
        LOCAL = 32,
        N = 16 * LOCAL
    };
    cl_mem pipe = Pipe(sizeof(int), N);
    cl_kernel put = Kernel("putGroup");
    cl_mem status = Buffer(sizeof(int) * N, NULL);
    cl_mem out = Buffer(sizeof(int) * N, NULL);
    CHECK_CALL(clSetKernelArg(put, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(put, 1, sizeof(cl_mem), &status));
    Run(put, N, LOCAL);
    int got[N];
    Read(status, sizeof(got), got);
    int failed = 0;
    for (int i = 0; i < N; ++i)
        failed += got[i] != 0;
    CHECK(failed == 0, "group reservations: %d writes failed", failed);
    CHECK(Count(pipe, NULL) == N, "group reservations: %u packets", Count(pipe, NULL));

    cl_kernel drain = Kernel("drain");
    int n = N;
    const size_t sizes[] = {sizeof(cl_mem), sizeof(int), sizeof(cl_mem)};
    const void* args[] = {&pipe, &n, &out};
    Args(drain, 3, sizes, args);
    Run(drain, 1, 0);
    int order[N];
    Read(out, sizeof(order), order);
    ExpectEachOnce(order, N, N, N, "group reservations");
    int torn = 0;
    for (int i = 0; i < N; i += LOCAL)
        for (int k = 0; k < LOCAL; ++k)
            torn += order[i] % LOCAL != 0 || order[i + k] != order[i] + k;
    CHECK(torn == 0, "a group's packets are not one block in local order");

    /* Group reads: each group takes one block of LOCAL packets. */
    CHECK(Put(pipe, N, 0) == N, "refilling the pipe");
    cl_kernel take = Kernel("takeGroup");
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &out));
    Run(take, N, LOCAL);
    Read(out, sizeof(order), order);
    ExpectEachOnce(order, N, N, N, "group reads");
    CHECK(Count(pipe, NULL) == 0, "%u packets left after group reads", Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseMemObject(out));
    CHECK_CALL(clReleaseKernel(put));
    CHECK_CALL(clReleaseKernel(drain));
    CHECK_CALL(clReleaseKernel(take));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* The sub-group forms, in a program of their own at OpenCL C 3.0: one
   reservation and one commit per sub-group, lane l using index l. */
static const char* kSubGroupSource =
    "kernel void putSubGroup(write_only pipe int p, global int* status) {\n"
    "  int v = (int)get_global_id(0);\n"
    "  reserve_id_t r = sub_group_reserve_write_pipe(p, get_sub_group_size());\n"
    "  status[v] = is_valid_reserve_id(r) ? write_pipe(p, r, get_sub_group_local_id(), &v) : -2;\n"
    "  sub_group_commit_write_pipe(p, r);\n"
    "}\n"
    "kernel void takeSubGroup(read_only pipe int p, global int* out) {\n"
    "  int v = -1;\n"
    "  reserve_id_t r = sub_group_reserve_read_pipe(p, get_sub_group_size());\n"
    "  if (is_valid_reserve_id(r)) read_pipe(p, r, get_sub_group_local_id(), &v);\n"
    "  out[get_global_id(0)] = v;\n"
    "  sub_group_commit_read_pipe(p, r);\n"
    "}\n"
    /* The same through a helper that reserves for its sub-group. */
    "reserve_id_t reserveForSubGroup(write_only pipe int p) {\n"
    "  return sub_group_reserve_write_pipe(p, get_sub_group_size());\n"
    "}\n"
    "kernel void putSubGroupHelper(write_only pipe int p, global int* status) {\n"
    "  int v = (int)get_global_id(0);\n"
    "  reserve_id_t r = reserveForSubGroup(p);\n"
    "  status[v] = is_valid_reserve_id(r) ? write_pipe(p, r, get_sub_group_local_id(), &v) : -2;\n"
    "  sub_group_commit_write_pipe(p, r);\n"
    "}\n"
    /* One work-item writes 0 .. n - 1 in pipe order. */
    "kernel void fillInOrder(write_only pipe int p, int n) {\n"
    "  for (int i = 0; i < n; ++i) write_pipe(p, &i);\n"
    "}\n";

/* Lane of work-item g in groups of `local` cut into sub-groups of s. */
static size_t Lane(size_t g, size_t local, size_t s) { return g % local % s; }

/* Sub-group reservations: groups of 20 (sub-groups of S, S and the rest) fill
   a pipe of exactly their items, each sub-group's packets one block in lane
   order; sub-group reads take one block each. Then 64 groups of 64 write and
   read back through sub-group reservations 20 times. A reservation per
   work-item would overflow the pipe or split the blocks. */
static void SubGroupReservations(cl_program sub, const char* what)
{
    enum
    {
        LOCAL = 20,
        N = 16 * LOCAL
    };
    if (sub == NULL)
        return;
    cl_int error = 1;
    cl_kernel put = clCreateKernel(sub, "putSubGroup", &error);
    cl_kernel take = clCreateKernel(sub, "takeSubGroup", &error);
    cl_kernel fill = clCreateKernel(sub, "fillInOrder", &error);
    CHECK(put && take && fill, "sub-group pipe kernels: %d", error);
    if (!put || !take || !fill)
        return;
    size_t s = 0, local = LOCAL;
    CHECK_CALL(clGetKernelSubGroupInfo(put, device, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE, sizeof(local),
                                       &local, sizeof(s), &s, NULL));
    CHECK(s >= 4, "sub-group size %zu", s);
    if (s < 4)
        return;

    cl_mem pipe = Pipe(sizeof(int), N);
    cl_mem status = Buffer(sizeof(int) * N, NULL);
    cl_mem out = Buffer(sizeof(int) * N, NULL);
    cl_kernel drain = Kernel("drain");
    int n = N;
    const size_t sizes[] = {sizeof(cl_mem), sizeof(int), sizeof(cl_mem)};
    const void* args[] = {&pipe, &n, &out};
    Args(drain, 3, sizes, args);
    int order[N], position[N], got[N], failed = 0, torn = 0;
    cl_kernel helper = clCreateKernel(sub, "putSubGroupHelper", &error);
    CHECK_CALL(error);
    cl_kernel writers[2] = {put, helper};
    for (int w = 0; w < 2 && writers[w]; ++w)
    {
        CHECK_CALL(clSetKernelArg(writers[w], 0, sizeof(cl_mem), &pipe));
        CHECK_CALL(clSetKernelArg(writers[w], 1, sizeof(cl_mem), &status));
        Run(writers[w], N, LOCAL);
        Read(status, sizeof(got), got);
        failed = 0;
        for (int i = 0; i < N; ++i)
            failed += got[i] != 0;
        CHECK(failed == 0, "%s (%s): %d writes failed", w ? "helper" : "kernel", what, failed);
        CHECK(Count(pipe, NULL) == N, "sub-group reservations: %u packets", Count(pipe, NULL));
        Run(drain, 1, 0);
        Read(out, sizeof(order), order);
        ExpectEachOnce(order, N, N, N, "sub-group reservations");
        for (int i = 0; i < N; ++i)
            position[i] = -1;
        for (int i = 0; i < N; ++i)
            if (order[i] >= 0 && order[i] < N)
                position[order[i]] = i;
        torn = 0;
        for (int v = 1; v < N; ++v)
            torn += Lane((size_t)v, LOCAL, s) != 0 && position[v] != position[v - 1] + 1;
        CHECK(torn == 0, "%s (%s): %d packets of a sub-group are not next to their lane's predecessor",
              w ? "helper" : "kernel", what, torn);
    }
    if (helper)
        CHECK_CALL(clReleaseKernel(helper));

    /* Reads: the pipe holds 0 .. N - 1 in order, so each sub-group's lanes
       read consecutive values. */
    CHECK_CALL(clSetKernelArg(fill, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(fill, 1, sizeof(int), &n));
    Run(fill, 1, 0);
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &out));
    Run(take, N, LOCAL);
    Read(out, sizeof(order), order);
    ExpectEachOnce(order, N, N, N, "sub-group reads");
    torn = 0;
    for (int g = 1; g < N; ++g)
        torn += Lane((size_t)g, LOCAL, s) != 0 && order[g] != order[g - 1] + 1;
    CHECK(torn == 0, "%d sub-group reads are not next to their lane's predecessor", torn);
    CHECK(Count(pipe, NULL) == 0, "%u packets left after sub-group reads", Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(pipe));
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseMemObject(out));

    /* Many sub-groups at once on every worker. */
    enum
    {
        MANY = 64 * 64
    };
    static int values[MANY];
    cl_mem many = Pipe(sizeof(int), MANY);
    cl_mem manyStatus = Buffer(sizeof(int) * MANY, NULL);
    cl_mem manyOut = Buffer(sizeof(int) * MANY, NULL);
    CHECK_CALL(clSetKernelArg(put, 0, sizeof(cl_mem), &many));
    CHECK_CALL(clSetKernelArg(put, 1, sizeof(cl_mem), &manyStatus));
    CHECK_CALL(clSetKernelArg(take, 0, sizeof(cl_mem), &many));
    CHECK_CALL(clSetKernelArg(take, 1, sizeof(cl_mem), &manyOut));
    for (int round = 0; round < 20 && failures == 0; ++round)
    {
        Run(put, MANY, 64);
        Read(manyStatus, sizeof(values), values);
        failed = 0;
        for (int i = 0; i < MANY; ++i)
            failed += values[i] != 0;
        CHECK(failed == 0, "round %d: %d sub-group writes failed", round, failed);
        Run(take, MANY, 64);
        Read(manyOut, sizeof(values), values);
        ExpectEachOnce(values, MANY, MANY, MANY, "many sub-groups");
        CHECK(Count(many, NULL) == 0, "round %d: %u packets left", round, Count(many, NULL));
    }
    CHECK_CALL(clReleaseMemObject(many));
    CHECK_CALL(clReleaseMemObject(manyStatus));
    CHECK_CALL(clReleaseMemObject(manyOut));
    CHECK_CALL(clReleaseKernel(put));
    CHECK_CALL(clReleaseKernel(take));
    CHECK_CALL(clReleaseKernel(fill));
    CHECK_CALL(clReleaseKernel(drain));
}

/* Writers and readers in one launch on every worker, through a pipe of
   `capacity` packets that goes round many times: every packet a writer put
   in comes out exactly once, in that launch or in the drain after it; 20
   times. */
static void WritersAndReadersAtOnce(cl_uint capacity)
{
    enum
    {
        N = 64 * 64
    };
    cl_mem pipe = Pipe(sizeof(int), capacity);
    cl_kernel kernel = Kernel("putOrTake"), drain = Kernel("drain");
    cl_mem got = Buffer(sizeof(int) * N, NULL), status = Buffer(sizeof(int) * N, NULL);
    cl_mem rest = Buffer(sizeof(int) * N, NULL);
    const size_t sizes[] = {sizeof(cl_mem), sizeof(cl_mem), sizeof(cl_mem), sizeof(cl_mem)};
    const void* args[] = {&pipe, &pipe, &got, &status};
    Args(kernel, 4, sizes, args);
    int n = N;
    const void* drainArgs[] = {&pipe, &n, &rest};
    const size_t drainSizes[] = {sizeof(cl_mem), sizeof(int), sizeof(cl_mem)};
    Args(drain, 3, drainSizes, drainArgs);
    static int taken[N], done[N], drained[N], values[2 * N];
    for (int round = 0; round < 20 && failures == 0; ++round)
    {
        Run(kernel, N, 64);
        Run(drain, 1, 0);
        Read(got, sizeof(taken), taken);
        Read(status, sizeof(done), done);
        Read(rest, sizeof(drained), drained);
        int written = 0, entries = 0, strays = 0;
        for (int g = 0; g < N; ++g)
        {
            const int writer = (g / 64) % 2 == 0;
            written += writer && done[g] == 0;
            if (!writer && done[g] == 0)
                values[entries++] = taken[g];
            strays += !writer && done[g] != 0 && taken[g] != -1;
            /* Only writers' values can come out, and only written ones. */
            if (!writer && done[g] == 0 && taken[g] >= 0 && taken[g] < N &&
                (done[taken[g]] != 0 || (taken[g] / 64) % 2 != 0))
                ++strays;
        }
        for (int i = 0; i < N; ++i)
            if (drained[i] != -1)
                values[entries++] = drained[i];
        CHECK(strays == 0, "%u packets, round %d: %d values that no writer put in", capacity, round,
              strays);
        ExpectEachOnce(values, entries, N, written, "writers and readers at once");
        CHECK(Count(pipe, NULL) == 0, "round %d: %u packets left", round, Count(pipe, NULL));
    }
    CHECK_CALL(clReleaseMemObject(got));
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseMemObject(rest));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseKernel(drain));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* One application thread of ManyThreadsShareAPipe: its own queue and
   kernels; per round it writes ROUND_PACKETS values of its own and reads as
   many from the shared pipe (which may give another thread's). A write or
   read may fail while another thread's work-item holds the slot it needs
   (reserved, its packet not yet copied): the thread tries that write again,
   and reads again until it has read as many as it wrote, so the pipe never
   holds more than every thread's one round. */
enum
{
    SHARING_THREADS = 8,
    SHARING_ROUNDS = 20,
    ROUND_PACKETS = 256,
    SHARING_GUARD_SECONDS = 60
};
struct Sharer
{
    int thread;
    cl_mem pipe;
    int taken[SHARING_ROUNDS * ROUND_PACKETS];
    int errors;  /* failed OpenCL calls */
    int retries; /* writes and read launches tried again */
    int stuck;   /* the hang guard ran out */
};

static double Seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

static void* Share(void* data)
{
    struct Sharer* sharer = data;
    cl_int error = 1;
    cl_command_queue own = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    cl_kernel put = clCreateKernel(program, "put", &error);
    cl_kernel take = clCreateKernel(program, "take", &error);
    cl_mem status = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(int) * ROUND_PACKETS, NULL,
                                   &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(int) * ROUND_PACKETS, NULL,
                                &error);
    if (own == NULL || put == NULL || take == NULL || status == NULL || out == NULL)
    {
        ++sharer->errors;
        return NULL;
    }
    const size_t local = 64, one = 1;
    const double guard = Seconds() + SHARING_GUARD_SECONDS;
    int written[ROUND_PACKETS];
    int got[ROUND_PACKETS];
    sharer->errors += (clSetKernelArg(put, 0, sizeof(cl_mem), &sharer->pipe) != CL_SUCCESS) +
                      (clSetKernelArg(put, 1, sizeof(cl_mem), &status) != CL_SUCCESS) +
                      (clSetKernelArg(take, 0, sizeof(cl_mem), &sharer->pipe) != CL_SUCCESS) +
                      (clSetKernelArg(take, 1, sizeof(cl_mem), &out) != CL_SUCCESS) +
                      (clSetKernelArg(take, 2, sizeof(cl_mem), &status) != CL_SUCCESS);
    for (int round = 0; round < SHARING_ROUNDS && sharer->errors == 0 && !sharer->stuck; ++round)
    {
        const int base = (sharer->thread * SHARING_ROUNDS + round) * ROUND_PACKETS;
        int* taken = sharer->taken + round * ROUND_PACKETS;
        const size_t global = ROUND_PACKETS;
        sharer->errors +=
            (clSetKernelArg(put, 2, sizeof(int), &base) != CL_SUCCESS) +
            (clEnqueueNDRangeKernel(own, put, 1, NULL, &global, &local, 0, NULL, NULL) !=
             CL_SUCCESS) +
            (clEnqueueReadBuffer(own, status, CL_TRUE, 0, sizeof(written), written, 0, NULL,
                                 NULL) != CL_SUCCESS);
        for (int i = 0; i < ROUND_PACKETS && sharer->errors == 0; ++i)
            while (written[i] != 0 && sharer->errors == 0 && !(sharer->stuck = Seconds() > guard))
            {
                /* The one value again, by a launch of one work-item. */
                const int value = base + i;
                ++sharer->retries;
                sharer->errors +=
                    (clSetKernelArg(put, 2, sizeof(int), &value) != CL_SUCCESS) +
                    (clEnqueueNDRangeKernel(own, put, 1, NULL, &one, NULL, 0, NULL, NULL) !=
                     CL_SUCCESS) +
                    (clEnqueueReadBuffer(own, status, CL_TRUE, 0, sizeof(int), &written[i], 0,
                                         NULL, NULL) != CL_SUCCESS);
            }
        int count = 0;
        while (count < ROUND_PACKETS && sharer->errors == 0 && !sharer->stuck)
        {
            const size_t wanted = (size_t)(ROUND_PACKETS - count);
            sharer->errors +=
                (clEnqueueNDRangeKernel(own, take, 1, NULL, &wanted, NULL, 0, NULL, NULL) !=
                 CL_SUCCESS) +
                (clEnqueueReadBuffer(own, out, CL_TRUE, 0, sizeof(int) * wanted, got, 0, NULL,
                                     NULL) != CL_SUCCESS);
            for (size_t i = 0; i < wanted; ++i)
                if (got[i] != -1)
                    taken[count++] = got[i];
            if (count < ROUND_PACKETS)
            {
                ++sharer->retries;
                sharer->stuck = Seconds() > guard;
            }
        }
    }
    clReleaseMemObject(out);
    clReleaseMemObject(status);
    clReleaseKernel(take);
    clReleaseKernel(put);
    clReleaseCommandQueue(own);
    return NULL;
}

/* Eight application threads, each with its own queue, write and read one
   pipe at once on the real workers; the pipe holds everything the writers
   may have in it together. Every value written comes out exactly once, and
   every thread reads as many as it wrote. */
static void ManyThreadsShareAPipe(void)
{
    enum
    {
        TOTAL = SHARING_THREADS * SHARING_ROUNDS * ROUND_PACKETS
    };
    cl_mem pipe = Pipe(sizeof(int), SHARING_THREADS * ROUND_PACKETS);
    static struct Sharer sharers[SHARING_THREADS];
    pthread_t threads[SHARING_THREADS];
    int started = 0;
    for (int t = 0; t < SHARING_THREADS; ++t)
    {
        memset(&sharers[t], 0, sizeof(sharers[t]));
        sharers[t].thread = t;
        sharers[t].pipe = pipe;
        if (pthread_create(&threads[t], NULL, Share, &sharers[t]) == 0)
            ++started;
    }
    CHECK(started == SHARING_THREADS, "%d threads started", started);
    for (int t = 0; t < started; ++t)
        pthread_join(threads[t], NULL);
    static int values[TOTAL];
    int entries = 0;
    for (int t = 0; t < started; ++t)
    {
        CHECK(sharers[t].errors == 0 && !sharers[t].stuck,
              "thread %d: %d failed calls%s (%d tries again)", t, sharers[t].errors,
              sharers[t].stuck ? ", no progress in 60 s" : "", sharers[t].retries);
        if (sharers[t].errors == 0 && !sharers[t].stuck)
            for (int i = 0; i < SHARING_ROUNDS * ROUND_PACKETS; ++i)
                values[entries++] = sharers[t].taken[i];
    }
    ExpectEachOnce(values, entries, TOTAL, TOTAL, "threads sharing a pipe");
    CHECK(Count(pipe, NULL) == 0, "%u packets left", Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* 64 groups of 64 on every worker, plain and reserved writes mixed, then one
   launch reading everything; 100 times. */
static void ManyGroups(void)
{
    enum
    {
        N = 64 * 64
    };
    cl_mem pipe = Pipe(sizeof(int), N);
    cl_kernel kernel = Kernel("putMixed");
    cl_mem status = Buffer(sizeof(int) * N, NULL);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &status));
    static int values[N];
    static int got[N];
    for (int round = 0; round < 100 && failures == 0; ++round)
    {
        Run(kernel, N, 64);
        Read(status, sizeof(got), got);
        int failed = 0;
        for (int i = 0; i < N; ++i)
            failed += got[i] != 0;
        CHECK(failed == 0, "round %d: %d writes failed", round, failed);
        CHECK(Take(pipe, N, values) == N, "round %d: reading everything back", round);
        ExpectEachOnce(values, N, N, N, "mixed writes");
        CHECK(Count(pipe, NULL) == 0, "round %d: %u packets left", round, Count(pipe, NULL));
    }
    CHECK_CALL(clReleaseMemObject(status));
    CHECK_CALL(clReleaseKernel(kernel));
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* 64 groups of 64 on every worker write into a pipe with room for fewer of
   them, then as many read it back: exactly `capacity` writes and reads
   succeed, each value comes out once, and the count follows; 20 rounds, so
   the positions go round the pipe. The work-items of both launches run from
   plenty of free (or full) slots into the end of them at once. */
static void OverfullOnEveryWorker(cl_uint capacity)
{
    enum
    {
        N = 64 * 64
    };
    cl_mem pipe = Pipe(sizeof(int), capacity);
    static int values[N];
    for (int round = 0; round < 20 && failures == 0; ++round)
    {
        const int written = Put(pipe, N, 0);
        CHECK(written == (int)capacity, "%u packets, round %d: %d writes succeeded", capacity,
              round, written);
        CHECK(Count(pipe, NULL) == capacity, "round %d: the full pipe holds %u", round,
              Count(pipe, NULL));
        const int read = Take(pipe, N, values);
        CHECK(read == (int)capacity, "%u packets, round %d: %d reads succeeded", capacity, round,
              read);
        ExpectEachOnce(values, N, N, (int)capacity, "overfull pipe");
        CHECK(Count(pipe, NULL) == 0, "round %d: %u packets left", round, Count(pipe, NULL));
    }
    CHECK_CALL(clReleaseMemObject(pipe));
}

/* A 7-packet pipe carries 10 000 packets in order: three written first, then
   each launch writes one and reads one. `pipe` may start with its positions
   anywhere. */
static void SmallPipeCarriesMany(cl_mem pipe, const char* what)
{
    for (int i = 0; i < 3; ++i)
        CHECK(Put(pipe, 1, i) == 1, "%s: write %d", what, i);
    cl_kernel relay = Kernel("relay");
    int state[5] = {3, 0, 0, 0, 0};
    cl_mem stateBuffer = Buffer(sizeof(state), state);
    CHECK_CALL(clSetKernelArg(relay, 0, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(relay, 1, sizeof(cl_mem), &pipe));
    CHECK_CALL(clSetKernelArg(relay, 2, sizeof(cl_mem), &stateBuffer));
    for (int i = 0; i < 10000; ++i)
        Run(relay, 1, 0);
    Read(stateBuffer, sizeof(state), state);
    CHECK(state[0] == 10003 && state[1] == 10000 && state[2] == 0 && state[3] == 0 &&
              state[4] == 0,
          "%s: next write %d, next read %d, %d out of order, %d failed writes, %d failed reads",
          what, state[0], state[1], state[2], state[3], state[4]);
    CHECK(Count(pipe, NULL) == 3, "%s: %u packets left", what, Count(pipe, NULL));
    CHECK_CALL(clReleaseMemObject(stateBuffer));
    CHECK_CALL(clReleaseKernel(relay));
}

typedef cl_mem(CL_API_CALL* CreatePipeZemyx)(cl_context, cl_mem_flags, cl_uint, cl_uint,
                                               const cl_pipe_properties*, void*, size_t*, cl_int*);

/* Moves an empty pipe's readers and writers to `position`: both positions
   in the header, no slot known ready past them, and each slot free for the
   lap of the next position that falls on it. */
static void PresetPositions(unsigned char* storage, uint64_t position)
{
    struct zemyx_pipe_header header;
    memcpy(&header, storage, sizeof(header));
    const uint64_t m = header.end - 1;
    uint64_t* slots = (uint64_t*)(uintptr_t)header.slots;
    for (uint64_t k = 0, q = position; k < m; ++k, q = q + 1 == header.period ? 0 : q + 1)
        slots[q % m] = ZEMYX_PIPE_SLOT_WORD(ZEMYX_PIPE_SLOT_FREE, q / m);
    header.read_position = header.write_position = position;
    header.read_ready = header.write_ready = position;
    memcpy(storage, &header, sizeof(header));
}

static void PipesInOwnStorage(cl_platform_id platform)
{
    CreatePipeZemyx create =
        (CreatePipeZemyx)clGetExtensionFunctionAddressForPlatform(platform, "clCreatePipeZEMYX");
    CHECK(create != NULL, "no clCreatePipeZEMYX");
    if (create == NULL)
        return;
    size_t size = 0;
    cl_int error = 1;
    CHECK(create(context, 0, sizeof(int), 4, NULL, NULL, &size, &error) == NULL &&
              error == CL_SUCCESS && size == 128 + 16,
          "size query: %d, %zu", error, size);
    unsigned char* storage = aligned_alloc(4096, 4096);
    memset(storage, 0xEE, 4096);
    cl_mem pipe = create(context, 0, sizeof(int), 4, NULL, storage, &size, &error);
    CHECK(pipe != NULL && error == CL_SUCCESS, "pipe in own storage: %d", error);
    if (pipe != NULL)
    {
        CHECK(Put(pipe, 2, 7) == 2, "writes into own storage");
        int packets[2];
        memcpy(packets, storage + 128, sizeof(packets));
        CHECK((packets[0] == 7 && packets[1] == 8) || (packets[0] == 8 && packets[1] == 7),
              "packets at +128: %d %d", packets[0], packets[1]);
        CHECK(storage[128 + 16] == 0xEE, "a byte past the storage changed");
        CHECK_CALL(clReleaseMemObject(pipe));
    }

    /* Positions a few packets before their wrap: the pipe carries packets
       across it in order. */
    size = 128 + 7 * sizeof(int);
    memset(storage, 0xEE, 4096);
    pipe = create(context, 0, sizeof(int), 7, NULL, storage, &size, &error);
    CHECK(pipe != NULL, "7-packet pipe in own storage: %d", error);
    if (pipe != NULL)
    {
        PresetPositions(storage, ZEMYX_PIPE_PERIOD(7) - 3);
        SmallPipeCarriesMany(pipe, "across the wrap");
        CHECK(storage[size] == 0xEE, "a byte past the storage changed");
        CHECK_CALL(clReleaseMemObject(pipe));
    }

    /* Reservations of 0xFFFFFFFF, indices outside a reservation, ids of the
       other side or already committed, packet types larger than the pipe's:
       each refused or without effect, nothing written past the storage. */
    size = 128 + 4 * sizeof(int);
    memset(storage, 0xEE, 4096);
    pipe = create(context, 0, sizeof(int), 4, NULL, storage, &size, &error);
    CHECK(pipe != NULL, "4-packet pipe in own storage: %d", error);
    if (pipe != NULL)
    {
        cl_kernel kernel = Kernel("hostile");
        cl_mem out = Buffer(19 * sizeof(int), NULL);
        for (cl_uint i = 0; i < 4; ++i)
            CHECK_CALL(clSetKernelArg(kernel, i, sizeof(cl_mem), &pipe));
        CHECK_CALL(clSetKernelArg(kernel, 4, sizeof(cl_mem), &out));
        Run(kernel, 1, 0);
        int got[19];
        Read(out, sizeof(got), got);
        /* Negative for a refused call; 1 for a valid reservation. */
        const int refused = -1;
        const int want[19] = {0, refused, 0, 1, refused, refused, 0, 0, refused, refused,
                              2, refused, 0, refused, 0, 5, 0, 6, refused};
        for (int i = 0; i < 19; ++i)
            CHECK(want[i] == refused ? got[i] < 0 : got[i] == want[i],
                  "hostile call %d answered %d", i, got[i]);
        CHECK(Count(pipe, NULL) == 0, "after the hostile calls: %u packets", Count(pipe, NULL));
        int guarded = 0;
        for (size_t i = size; i < 4096; ++i)
            guarded += storage[i] != 0xEE;
        CHECK(guarded == 0, "%d bytes past the storage changed", guarded);
        CHECK_CALL(clReleaseMemObject(out));
        CHECK_CALL(clReleaseKernel(kernel));
        CHECK_CALL(clReleaseMemObject(pipe));
    }
    free(storage);
}

/* Clang 22 cannot compile CLK_NULL_RESERVE_ID for spir64 (its verifier
   refuses the cast): the build fails with a log, the process goes on, and a
   later build runs. A compiler that can compiles a reservation that is not
   valid. */
static void NullReservationIdBuild(void)
{
    const char* source = "kernel void k(global int* out) {\n"
                         "  reserve_id_t r = CLK_NULL_RESERVE_ID;\n"
                         "  out[0] = is_valid_reserve_id(r);\n"
                         "}\n";
    cl_int error = 1;
    cl_program null = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(null != NULL, "clCreateProgramWithSource: %d", error);
    if (null == NULL)
        return;
    error = clBuildProgram(null, 1, &device, "-cl-std=CL2.0", NULL, NULL);
    char log[16384] = "";
    clGetProgramBuildInfo(null, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
    cl_mem out = Buffer(sizeof(int), NULL);
    if (error == CL_SUCCESS)
    {
        cl_kernel kernel = clCreateKernel(null, "k", &error);
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &out));
        Run(kernel, 1, 0);
        int valid = -1;
        Read(out, sizeof(valid), &valid);
        CHECK(valid == 0, "CLK_NULL_RESERVE_ID is valid (%d)", valid);
        CHECK_CALL(clReleaseKernel(kernel));
    }
    else
        CHECK(error == CL_BUILD_PROGRAM_FAILURE && strstr(log, "error: ") != NULL,
              "CLK_NULL_RESERVE_ID: build %d, log:\n%s", error, log);
    CHECK_CALL(clReleaseProgram(null));
    cl_program later =
        BuildFromSource(context, device, "kernel void k(global int* out) { out[0] = 7; }", "");
    if (later != NULL)
    {
        cl_kernel kernel = clCreateKernel(later, "k", &error);
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &out));
        Run(kernel, 1, 0);
        int seven = 0;
        Read(out, sizeof(seven), &seven);
        CHECK(seven == 7, "the build after it runs: %d", seven);
        CHECK_CALL(clReleaseKernel(kernel));
        CHECK_CALL(clReleaseProgram(later));
    }
    CHECK_CALL(clReleaseMemObject(out));
}

/* The kernels of a SPIR-V file, built with `options`; null (a failed check)
   when they do not load or build. */
static cl_program FromIL(const char* path, const char* options)
{
    static unsigned char il[1 << 16];
    const size_t size = ReadFileBytes(path, il, sizeof(il));
    return size == 0 ? NULL : BuildFromIL(context, device, il, size, options);
}

/* Every row over the kernels of `program` (kSource) and of `subGroups`
   (kSubGroupSource, built without and with -cl-opt-disable -g). */
static void EveryRow(cl_platform_id platform, cl_program subGroups[2], const char* road)
{
    const int before = failures;
    FullAndEmpty();
    WideAndStructPackets();
    Reservations();
    LateCommits();
    ReadableOnlyAfterEarlierCommits();
    SecondCommits();
    GroupReservations();
    SubGroupReservations(subGroups[0], "default");
    SubGroupReservations(subGroups[1], "-cl-opt-disable -g");
    ManyGroups();
    static const cl_uint overfull[] = {1000, 3000};
    for (size_t i = 0; i < sizeof(overfull) / sizeof(overfull[0]); ++i)
        OverfullOnEveryWorker(overfull[i]);
    WritersAndReadersAtOnce(1);
    WritersAndReadersAtOnce(32);
    ManyThreadsShareAPipe();
    cl_mem small = Pipe(sizeof(int), 7);
    SmallPipeCarriesMany(small, "7-packet pipe");
    CHECK_CALL(clReleaseMemObject(small));
    PipesInOwnStorage(platform);
    if (failures != before)
        fprintf(stderr, "%s: %d checks failed\n", road, failures - before);
}

static void Release(cl_program programs[3])
{
    for (int i = 0; i < 3; ++i)
        if (programs[i] != NULL)
            CHECK_CALL(clReleaseProgram(programs[i]));
}

/* Opens the platform's CPU device, a context and a queue; 0 when one is
   missing. */
static int Open(cl_platform_id* platform)
{
    CHECK_CALL(clGetPlatformIDs(1, platform, NULL));
    if (*platform == NULL)
        return 0;
    CHECK_CALL(clGetDeviceIDs(*platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL, "clCreateCommandQueueWithProperties: %d", error);
    return failures == 0;
}

/* The build the compiler cannot finish, in a child process of its own: a
   crash shows as its signal, and what the cut-off compile leaves behind by
   design (it is never destroyed) ends with the child. */
static void NullReservationIdFailsItsBuild(void)
{
    fflush(NULL);
    const pid_t child = fork();
    CHECK(child >= 0, "fork failed");
    if (child == 0)
    {
        cl_platform_id platform = NULL;
        if (Open(&platform))
            NullReservationIdBuild();
        fflush(NULL);
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    CHECK(child > 0 && waitpid(child, &status, 0) == child, "waitpid failed");
    CHECK(!WIFSIGNALED(status), "the build of CLK_NULL_RESERVE_ID killed the process: signal %d",
          WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the CLK_NULL_RESERVE_ID rows failed");
}

/* With two arguments, the SPIR-V files of kSource and of kSubGroupSource:
   the same rows run over the programs built from them. */
int main(int argc, char** argv)
{
    NullReservationIdFailsItsBuild();

    cl_platform_id platform = NULL;
    if (!Open(&platform))
        return 1;

    cl_program fromSource[3] = {
        BuildFromSource(context, device, kSource, "-cl-std=CL2.0"),
        BuildFromSource(context, device, kSubGroupSource, "-cl-std=CL3.0"),
        BuildFromSource(context, device, kSubGroupSource, "-cl-std=CL3.0 -cl-opt-disable -g")};
    program = fromSource[0];
    if (program != NULL)
        EveryRow(platform, fromSource + 1, "OpenCL C");
    Release(fromSource);

    if (argc > 2)
    {
        cl_program fromIL[3] = {FromIL(argv[1], ""), FromIL(argv[2], "-cl-std=CL3.0"),
                                FromIL(argv[2], "-cl-std=CL3.0 -cl-opt-disable -g")};
        program = fromIL[0];
        if (program != NULL)
            EveryRow(platform, fromIL + 1, "SPIR-V");
        Release(fromIL);
    }

    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("pipes through the loader: passed\n");
    return 0;
}
