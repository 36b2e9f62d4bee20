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
 * fits, so the lowered threshold must reach the compiler. */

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

enum
{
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
    }

    CHECK_CALL(clReleaseProgram(program));
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("private memory: PASSED\n");
    return failures == 0 ? 0 : 1;
}
