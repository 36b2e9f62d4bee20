/* Kernels that guard or clamp their ids, through the ICD loader alone with
 * the library's real back end: built at the default level (where guards and
 * clamps narrow the work-group loops) and with -cl-opt-disable, then run over
 * ranges several times the data they touch. Both builds must give the same
 * bytes. Clamped kernels whose cut-off work-items still do something of their
 * own (print, count atomically, write their group's cell, call a function
 * that reads their id) must keep all of it; a helper that is not inlined
 * reads the ids of the work-item calling it. Exit status 0 when every check
 * holds. */

#include <CL/cl.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CBuild.h"

/* Every kernel takes its input at argument 0, its output at 1 and one scalar at 2, which is what
   lets a single Run drive them all; a new kernel has to keep that layout. Only guard_2d has a
   fourth argument. Its rows are 64 cells apart, so x must stay below 64 for rows not to overlap.
   Where several clamped work-items hit one cell, as ids 63 to 255 do in clamp_min with n 64, they
   store the same value, so their order cannot change the bytes. */
static const char* kSource =
    "kernel void guard_i32(global const int *in, global int *out, int n) {\n"
    "  int i = get_global_id(0);\n"
    "  if (i >= n) return;\n"
    "  out[i] = in[i] * 2 + 1;\n"
    "}\n"
    "kernel void guard_2d(global const int *in, global int *out, int w, int h) {\n"
    "  int x = get_global_id(0), y = get_global_id(1);\n"
    "  if (x >= w || y >= h) return;\n"
    "  out[y * 64 + x] = x * 100 + y + in[x];\n"
    "}\n"
    "kernel void guard_local(global const int *in, global int *out, uint m) {\n"
    "  if (get_local_id(0) >= m) return;\n"
    "  out[get_global_id(0)] = get_local_id(0) + in[0];\n"
    "}\n"
    "kernel void uniform_exit(global const int *in, global int *out, int skip) {\n"
    "  if (skip) return;\n"
    "  out[get_global_id(0)] = in[get_global_id(0)];\n"
    "}\n"
    "kernel void clamp_min(global const int *in, global int *out, ulong n) {\n"
    "  size_t i = min(get_global_id(0), (size_t)(n - 1));\n"
    "  out[i] = in[i] + 1;\n"
    "}\n"
    "kernel void clamp_select(global const int *in, global int *out, ulong n) {\n"
    "  size_t g = get_global_id(0);\n"
    "  size_t i = g < n ? g : n;\n"
    "  out[i] = in[i] * 3;\n"
    "}\n"
    "kernel void clamp_max(global const int *in, global int *out, int first) {\n"
    "  int i = max((int)get_global_id(0), first);\n"
    "  out[i] = in[i] + 9;\n"
    "}\n"
    "kernel void clamp_atomic(global const int *in, global int *out, ulong n) {\n"
    "  size_t i = min(get_global_id(0), (size_t)(n - 1));\n"
    "  out[i] = 1;\n"
    "  atomic_inc(out + 100);\n"
    "}\n"
    "kernel void clamp_printf(global const int *in, global int *out, ulong n) {\n"
    "  size_t i = min(get_global_id(0), (size_t)(n - 1));\n"
    "  printf(\"clamped %u\\n\", (uint)i);\n"
    "}\n"
    "kernel void clamp_group_cell(global const int *in, global int *out, ulong n) {\n"
    "  size_t i = min(get_global_id(0), (size_t)(n - 1));\n"
    "  out[get_group_id(0)] = (int)i + 1;\n"
    "}\n"
    "__attribute__((noinline)) void mark_own_cell(global int *out) {\n"
    "  out[get_global_id(0)] += 1;\n"
    "}\n"
    "kernel void clamp_callee(global const int *in, global int *out, ulong n) {\n"
    "  size_t i = min(get_global_id(0), (size_t)(n - 1));\n"
    "  out[64 + i] = 2;\n"
    "  mark_own_cell(out);\n"
    "}\n"
    "__attribute__((noinline)) size_t own_ids(void) {\n"
    "  return get_local_id(0) * 1000 + get_global_id(0);\n"
    "}\n"
    "kernel void callee_ids(global const int *in, global int *out, int unused) {\n"
    "  out[get_global_id(0)] = (int)own_ids();\n"
    "}\n";

enum
{
    /* Output and input buffers both have this many ints, far more than the ranges reach, so a
       write beyond the expected cells but inside the buffer still shows up in the comparison. */
    CELLS = 4096
};

/* Set once by main before the first Build or Run, shared by all runs, and released by main at the
   end. The input buffer is read-only to kernels, so no run can disturb the next. */
static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;
static cl_mem input = NULL;

static cl_program Build(const char* options)
{
    return BuildFromSource(context, device, kSource, options);
}

/* Runs `name` of `program` with (input, output, value) over the range and
 * returns the output cells, which start at `fill`. */
static void Run(cl_program program, const char* name, cl_uint dims, const size_t* global,
                const size_t* local, const void* value, size_t valueSize, int fill, int* cells)
{
    /* The fill has to come before clCreateBuffer, because CL_MEM_COPY_HOST_PTR takes the buffer's
       starting contents from cells at that call. Cells the kernel never writes therefore come back
       as fill. */
    for (int i = 0; i < CELLS; ++i)
        cells[i] = fill;
    /* OpenCL status codes are zero or negative, so 1 cannot be mistaken for a result the call
       stored. */
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "%s: clCreateKernel: %d", name, error);
    cl_mem output = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                   CELLS * sizeof(int), cells, &error);
    CHECK(output != NULL && error == CL_SUCCESS, "%s: clCreateBuffer: %d", name, error);
    if (kernel != NULL && output != NULL)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(input), &input));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(output), &output));
        CHECK_CALL(clSetKernelArg(kernel, 2, valueSize, value));
        /* The height for guard_2d is derived from the width with integer division: 10 gives 5 and
           21 gives 10. This reads value as a cl_int, so a two-dimensional case must not be marked
           Wide. */
        if (dims == 2)
        {
            const cl_int h = *(const cl_int*)value / 2;
            CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(h), &h));
        }
        /* Only the first dims entries of global and local are read, which is why callers may pass
           the address of a single size_t when dims is 1. */
        CHECK_CALL(
            clEnqueueNDRangeKernel(queue, kernel, dims, NULL, global, local, 0, NULL, NULL));
        /* The read is blocking and the queue is in order, so the kernel has finished and cells
           holds its output when this returns. */
        CHECK_CALL(clEnqueueReadBuffer(queue, output, CL_TRUE, 0, CELLS * sizeof(int), cells, 0,
                                       NULL, NULL));
    }
    if (output != NULL)
        clReleaseMemObject(output);
    if (kernel != NULL)
        clReleaseKernel(kernel);
}

struct Case
{
    const char* Kernel;
    cl_uint Dims;
    /* Each Local entry must divide its Global entry. One-dimensional cases put 1 in the second
       place, which serves only the failure message. */
    size_t Global[2];
    size_t Local[2];
    /* Decides the size handed to clSetKernelArg, so it has to match the kernel's third parameter:
       8 bytes for ulong, 4 for int and for the uint of guard_local. */
    int Wide; /* the value is a ulong, else an int */
    long long Value;
};

/* The limits fall both on and inside work-group edges. With groups of 16, n 64 ends exactly after
   four groups, while 70 cuts the fifth group after local id 5. Zero and -3 let no work-item of
   guard_i32 through. For clamp_min, n 0 makes n - 1 wrap to the largest ulong, so nothing is
   clamped. For clamp_max, 300 lies above the last id 255, so all work-items write cell 300. */
static const struct Case kCases[] = {
    {"guard_i32", 1, {256, 1}, {16, 1}, 0, 64},
    {"guard_i32", 1, {256, 1}, {16, 1}, 0, 70},
    {"guard_i32", 1, {256, 1}, {16, 1}, 0, 0},
    {"guard_i32", 1, {240, 1}, {16, 1}, 0, -3},
    {"guard_2d", 2, {32, 16}, {8, 4}, 0, 10},
    {"guard_2d", 2, {40, 24}, {8, 8}, 0, 21},
    {"guard_local", 1, {256, 1}, {16, 1}, 0, 3},
    {"guard_local", 1, {96, 1}, {16, 1}, 0, 0},
    {"uniform_exit", 1, {256, 1}, {16, 1}, 0, 0},
    {"uniform_exit", 1, {256, 1}, {16, 1}, 0, 1},
    {"clamp_min", 1, {256, 1}, {16, 1}, 1, 64},
    {"clamp_min", 1, {256, 1}, {16, 1}, 1, 71},
    {"clamp_min", 1, {256, 1}, {16, 1}, 1, 0},
    {"clamp_select", 1, {256, 1}, {16, 1}, 1, 64},
    {"clamp_max", 1, {256, 1}, {16, 1}, 0, 40},
    {"clamp_max", 1, {256, 1}, {16, 1}, 0, 300},
    /* A helper that is not inlined and reads nothing but its ids. */
    {"callee_ids", 1, {64, 1}, {16, 1}, 0, 5},
};

/* The lines `name` prints over global 8, local 2, n 4, read back from a
 * file that stdout points to while it runs. */
static int PrintedLines(cl_program program, int* cells)
{
    /* This must be a writable array, since mkstemp replaces the X characters in place with the
       name it picked. */
    char path[] = "/tmp/zemyx-boundaries-XXXXXX";
    int fd = mkstemp(path);
    CHECK(fd >= 0, "mkstemp");
    if (fd < 0)
        return -1;
    /* Text already buffered must leave before the descriptor is swapped, or it would end up in the
       file and be counted as kernel output. */
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    const size_t global = 8, local = 2;
    const cl_ulong n = 4;
    Run(program, "clamp_printf", 1, &global, &local, &n, sizeof(n), 0, cells);
    clFinish(queue);
    /* Flushed while descriptor 1 still points to the file; text left in the stdio buffer would
       otherwise go to the restored stdout and be missing from the count. */
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    /* Opening by path gives a fresh read position at the start of the file, independent of the
       descriptor that was written through. */
    FILE* file = fopen(path, "r");
    int lines = 0, threes = 0;
    char line[64];
    while (file != NULL && fgets(line, sizeof(line), file) != NULL)
    {
        ++lines;
        threes += strcmp(line, "clamped 3\n") == 0;
    }
    if (file != NULL)
        fclose(file);
    unlink(path);
    /* With n 4 the clamp is at 3: ids 0, 1 and 2 print themselves, and ids 3 to 7 all print 3,
       which makes five such lines out of eight. */
    CHECK(threes == 5, "%d lines print the clamped id 3, not 5", threes);
    return lines;
}

int main(void)
{
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        return 1;
    }
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "queue: %d", error);
    static int in[CELLS], fast[CELLS], reference[CELLS];
    /* A fixed spread of values from -500 to 499, the same on each run: cell 0 holds -487 and cell
       1 holds 432. The largest product, 4095 * 7919, fits in an int. */
    for (int i = 0; i < CELLS; ++i)
        in[i] = (i * 7919 + 13) % 1000 - 500;
    input = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(in), in,
                           &error);
    CHECK(input != NULL && error == CL_SUCCESS, "input: %d", error);
    cl_program optimised = Build("");
    cl_program plain = Build("-cl-opt-disable");
    if (optimised == NULL || plain == NULL || queue == NULL || input == NULL)
        return 1;

    for (size_t c = 0; c < sizeof(kCases) / sizeof(kCases[0]); ++c)
    {
        const struct Case* k = &kCases[c];
        /* Both widths are prepared and value points to one of them, so these locals must outlive
           the two Run calls below. */
        const cl_int narrow = (cl_int)k->Value;
        const cl_ulong wide = (cl_ulong)k->Value;
        const void* value = k->Wide ? (const void*)&wide : (const void*)&narrow;
        const size_t size = k->Wide ? sizeof(wide) : sizeof(narrow);
        Run(optimised, k->Kernel, k->Dims, k->Global, k->Local, value, size, -1, fast);
        Run(plain, k->Kernel, k->Dims, k->Global, k->Local, value, size, -1, reference);
        int written = 0;
        /* Counts cells that differ from the fill of -1. A kernel result that happens to be -1 is
           not counted, so this is a lower bound. */
        for (int i = 0; i < CELLS; ++i)
            written += reference[i] != -1;
        CHECK(memcmp(fast, reference, sizeof(fast)) == 0,
              "%s with %lld over %zu x %zu: the default build differs from -cl-opt-disable",
              k->Kernel, k->Value, k->Global[0], k->Global[1]);
        /* Guards against a case that passes only because both builds wrote nothing. Values 0, 1
           and below are exempt by value alone, whatever the kernel, since guard_i32 and
           guard_local with 0 and uniform_exit with 1 rightly leave the output untouched. */
        CHECK(written > 0 || k->Value == 0 || k->Value == 1 || k->Value < 0,
              "%s with %lld wrote nothing", k->Kernel, k->Value);
    }

    /* Global 8, local 2, n 4: the work-items past the clamp keep their own
     * effects in both builds. */
    cl_program programs[2] = {optimised, plain};
    for (int p = 0; p < 2; ++p)
    {
        const char* build = p == 0 ? "default" : "-cl-opt-disable";
        const size_t global = 8, local = 2;
        const cl_ulong n = 4;
        Run(programs[p], "clamp_group_cell", 1, &global, &local, &n, sizeof(n), 0, fast);
        /* Group 0 holds ids 0 and 1, which store 1 and 2; the expected 2 is that of the higher id,
           so the check counts on it writing last. Group 1 likewise ends at 4. In groups 2 and 3
           all ids clamp to 3 and store 4. There are four groups, so cell 4 keeps its fill. */
        CHECK(fast[0] == 2 && fast[1] == 4 && fast[2] == 4 && fast[3] == 4 && fast[4] == 0,
              "%s: group cells %d %d %d %d %d", build, fast[0], fast[1], fast[2], fast[3],
              fast[4]);
        Run(programs[p], "clamp_callee", 1, &global, &local, &n, sizeof(n), 0, fast);
        int own = 0;
        for (int i = 0; i < 8; ++i)
            own += fast[i] == 1;
        /* The fill of 0 matters here, as the helper adds 1 to the cell of its caller's unclamped
           id. The clamped writes go to cells 64 to 67, so 67 is set and 68 must stay 0. */
        CHECK(own == 8 && fast[67] == 2 && fast[68] == 0, "%s: %d own cells, not 8", build, own);
        Run(programs[p], "clamp_atomic", 1, &global, &local, &n, sizeof(n), 0, fast);
        /* Cell 100 lies clear of the clamped cells 0 to 3 and starts at 0, so it ends as the
           number of work-items that ran. */
        CHECK(fast[100] == 8, "%s: the atomic counted %d work-items, not 8", build, fast[100]);
        int lines = PrintedLines(programs[p], fast);
        CHECK(lines == 8, "%s: %d lines printed, not 8", build, lines);
    }

    clReleaseProgram(optimised);
    clReleaseProgram(plain);
    clReleaseMemObject(input);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("guarded and clamped kernels through the loader: passed\n");
    return 0;
}
