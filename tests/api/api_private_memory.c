/* Kernels with large private arrays through the ICD loader alone, with the
 * library's real back end (run with four workers): a 1 MiB array indexed at
 * run time fits the workers' stacks; a 12 MiB one takes the heap block the
 * runner hands each worker. The 1 MiB kernel also runs as one group from an
 * application thread whose stack is 1 MiB, while that thread drains its own
 * queue. Every work-item's sum is checked. Exit status 0 when every check
 * holds.
 * With the argument "lowered-threshold" (run with CL_CONFIG_LLVM_OPTIONS
 * lowering -sycl-kernel-max-private-mem-size to 65536), a 240000-byte array,
 * which stays on the stack at the default threshold, runs as one group from a
 * thread whose whole stack is 192 KiB: only an array moved to the heap block
 * fits, so the lowered threshold must reach the compiler.
 * Generic pointers to a global, a local and a private int held in a
 * structure (a private variable, a typedef'd one, a local and a global
 * variable) answer to_global, to_local, to_private and get_fence as OpenCL C
 * says, for every work-item of groups of 16, 64 and 256 (the groups use local
 * memory, so they run on heap blocks), at the default level and with
 * -cl-opt-disable. */

#include <CL/cl.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* Each work-item writes n elements of its array at scattered places (7919 is
 * odd, so the places differ) and reads them back: its sum is
 * n(n-1)/2 + n*gid. */
static const char* kSource =
    "#define KERNEL(NAME, ELEMENTS)                                     \\\n"
    "kernel void NAME(global int* out, int n) {                         \\\n"
    "  int a[ELEMENTS];                                                 \\\n"
    "  int g = (int)get_global_id(0);                                   \\\n"
    "  for (int i = 0; i < n; ++i)                                      \\\n"
    "    a[(i * 7919 + g) % ELEMENTS] = i + g;                          \\\n"
    "  int s = 0;                                                       \\\n"
    "  for (int i = 0; i < n; ++i)                                      \\\n"
    "    s += a[(i * 7919 + g) % ELEMENTS];                             \\\n"
    "  out[g] = s;                                                      \\\n"
    "}                                                                   \n"
    "KERNEL(one_mib, 262144)                                             \n"
    "KERNEL(twelve_mib, 3145728)                                         \n"
    "KERNEL(below_default_threshold, 60000)                              \n";

/* ANSWERS(s) has one bit for each answer of the casts and get_fence about
 * the members of s that is the standard's; 0xfff when all are. A private
 * pointer needs no fence: get_fence may answer 0 or the global fence, never
 * the local one. */
static const char* kGenericSource =
    "#define ITEMS 16384\n"
    "#define GROUP 256\n"
    "typedef struct { int *g, *l, *p; } pointers;\n"
    "typedef pointers pointers_t;\n"
    "global pointers in_global[ITEMS];\n"
    "#define SAME(a, b) ((size_t)(a) == (size_t)(b))\n"
    "#define ANSWERS(s) (                                                          \\\n"
    "  SAME(to_global((s).g), (s).g) | SAME(to_local((s).g), 0) << 1 |            \\\n"
    "  SAME(to_private((s).g), 0) << 2 | (get_fence((s).g) == CLK_GLOBAL_MEM_FENCE) << 3 | \\\n"
    "  SAME(to_local((s).l), (s).l) << 4 | SAME(to_global((s).l), 0) << 5 |      \\\n"
    "  SAME(to_private((s).l), 0) << 6 | (get_fence((s).l) == CLK_LOCAL_MEM_FENCE) << 7 | \\\n"
    "  SAME(to_private((s).p), (s).p) << 8 | SAME(to_global((s).p), 0) << 9 |    \\\n"
    "  SAME(to_local((s).p), 0) << 10 | ((get_fence((s).p) & CLK_LOCAL_MEM_FENCE) == 0) << 11)\n"
    "kernel void structures(global int* out, global int* data) {\n"
    "  local int shared[GROUP];\n"
    "  local pointers in_local[GROUP];\n"
    "  size_t gid = get_global_id(0), lid = get_local_id(0);\n"
    "  int mine = (int)gid;\n"
    "  shared[lid] = mine;\n"
    "  pointers s = { data + gid, shared + lid, &mine };\n"
    "  pointers_t t;\n"
    "  t.g = s.g; t.l = s.l; t.p = s.p;\n"
    "  in_local[lid] = s;\n"
    "  in_global[gid] = s;\n"
    "  out[4 * gid] = ANSWERS(s);\n"
    "  out[4 * gid + 1] = ANSWERS(t);\n"
    "  out[4 * gid + 2] = ANSWERS(in_local[lid]);\n"
    "  out[4 * gid + 3] = ANSWERS(in_global[gid]);\n"
    "  data[gid] = mine + shared[lid];\n"
    "}\n";

enum
{
    GENERIC_ITEMS = 16384,
    ALL_ANSWERS = 0xfff,
    ITEMS = 16,
    TOUCHED = 4096,
    /* Every element of the 240000-byte array. */
    TOUCHED_ALL = 60000
};

static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_program program = NULL;

/* Runs `name` over `global` work-items in groups of `local` on a queue of
 * its own, each touching `touched` elements, and checks every sum. */
static void RunTouching(const char* name, size_t global, size_t local, cl_int touched)
{
    cl_int error = 1;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "%s: queue: %d", name, error);
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "%s: clCreateKernel: %d", name, error);
    int out[ITEMS];
    memset(out, 0, sizeof(out));
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(out),
                                   out, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "%s: clCreateBuffer: %d", name, error);
    if (queue != NULL && kernel != NULL && buffer != NULL)
    {
        const cl_int n = touched;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(buffer), &buffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(n), &n));
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, global * sizeof(int), out, 0,
                                       NULL, NULL));
        for (size_t g = 0; g < global; ++g)
        {
            const long long expected = (long long)touched * (touched - 1) / 2 +
                                       (long long)touched * (long long)g;
            CHECK(out[g] == (int)expected, "%s: item %zu sums to %d, not %lld", name, g, out[g],
                  expected);
        }
    }
    if (buffer != NULL)
        clReleaseMemObject(buffer);
    if (kernel != NULL)
        clReleaseKernel(kernel);
    if (queue != NULL)
        clReleaseCommandQueue(queue);
}

static void RunAndCheck(const char* name, size_t global, size_t local)
{
    RunTouching(name, global, local, TOUCHED);
}

/* Builds kGenericSource with `options` and runs it in groups of 16, 64 and
 * 256; counts, per form of the structure, the work-items with a wrong
 * answer. */
static void CheckGenericPointersInStructures(const char* options)
{
    static const char* const forms[4] = {"private variable", "typedef'd private variable", "local variable",
                                         "global variable"};
    cl_int error = 1;
    cl_program generic = clCreateProgramWithSource(context, 1, &kGenericSource, NULL, &error);
    CHECK(generic != NULL && error == CL_SUCCESS, "generic pointers: clCreateProgramWithSource: %d", error);
    if (generic == NULL)
        return;
    error = clBuildProgram(generic, 1, &device, options, NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char log[4096] = "";
        clGetProgramBuildInfo(generic, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        CHECK(0, "generic pointers (%s): clBuildProgram: %d\n%s", options, error, log);
        clReleaseProgram(generic);
        return;
    }
    cl_kernel kernel = clCreateKernel(generic, "structures", &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    static int answers[4 * GENERIC_ITEMS];
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, sizeof(answers), NULL, &error);
    cl_mem data = clCreateBuffer(context, CL_MEM_READ_WRITE, GENERIC_ITEMS * sizeof(int), NULL, &error);
    CHECK(kernel != NULL && queue != NULL && out != NULL && data != NULL, "generic pointers: set-up: %d", error);
    if (kernel != NULL && queue != NULL && out != NULL && data != NULL)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(out), &out));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(data), &data));
        const size_t groups[] = {16, 64, 256};
        for (size_t g = 0; g < sizeof(groups) / sizeof(groups[0]); ++g)
        {
            const size_t global = GENERIC_ITEMS;
            memset(answers, 0, sizeof(answers));
            CHECK_CALL(clEnqueueWriteBuffer(queue, out, CL_TRUE, 0, sizeof(answers), answers, 0, NULL, NULL));
            CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &groups[g], 0, NULL, NULL));
            CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(answers), answers, 0, NULL, NULL));
            for (int form = 0; form < 4; ++form)
            {
                int wrong = 0, first = -1;
                for (int item = 0; item < GENERIC_ITEMS; ++item)
                    if (answers[4 * item + form] != ALL_ANSWERS && wrong++ == 0)
                        first = item;
                CHECK(wrong == 0,
                      "generic pointers (%s), groups of %zu, %s: %d work-items answer wrongly, the first %d "
                      "(answers 0x%x of 0xfff)",
                      options, groups[g], forms[form], wrong, first, first < 0 ? 0 : answers[4 * first + form]);
            }
        }
    }
    if (data != NULL)
        clReleaseMemObject(data);
    if (out != NULL)
        clReleaseMemObject(out);
    if (queue != NULL)
        clReleaseCommandQueue(queue);
    if (kernel != NULL)
        clReleaseKernel(kernel);
    clReleaseProgram(generic);
}

static void* SmallStackThread(void* unused)
{
    (void)unused;
    RunAndCheck("one_mib", 1, 1);
    return NULL;
}

static void* SmallerStackThread(void* unused)
{
    (void)unused;
    RunTouching("below_default_threshold", 1, 1, TOUCHED_ALL);
    return NULL;
}

/* Runs `body` on a thread of its own with a stack of `size` bytes. */
static void OnThreadWithStack(size_t size, void* (*body)(void*))
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    CHECK(pthread_attr_setstacksize(&attributes, size) == 0, "stack of %zu bytes refused", size);
    pthread_t thread;
    CHECK(pthread_create(&thread, &attributes, body, NULL) == 0, "no thread");
    pthread_join(thread, NULL);
    pthread_attr_destroy(&attributes);
}

int main(int argc, char** argv)
{
    const int loweredThreshold = argc > 1 && strcmp(argv[1], "lowered-threshold") == 0;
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
    program = context != NULL ? clCreateProgramWithSource(context, 1, &kSource, NULL, &error) : NULL;
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return 1;
    error = clBuildProgram(program, 1, &device, "", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char log[4096] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        fprintf(stderr, "FAILED clBuildProgram: %d\n%s\n", error, log);
        return 1;
    }

    if (loweredThreshold)
    {
        OnThreadWithStack(192 << 10, SmallerStackThread);
    }
    else
    {
        RunAndCheck("one_mib", ITEMS, 1);
        RunAndCheck("one_mib", ITEMS, 4);
        RunAndCheck("twelve_mib", ITEMS, 1);
        OnThreadWithStack(1 << 20, SmallStackThread);
        CheckGenericPointersInStructures("-cl-std=CL3.0");
        CheckGenericPointersInStructures("-cl-std=CL3.0 -cl-opt-disable");
    }

    CHECK_CALL(clReleaseProgram(program));
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("private memory: PASSED\n");
    return failures == 0 ? 0 : 1;
}
