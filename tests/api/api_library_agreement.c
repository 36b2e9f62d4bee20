/* Programs whose built-in calls take opaque types (events) that the program
 * and the built-in library each lower on their own, through the ICD loader
 * alone with the library's real back end: async copies between global and
 * local memory, strided and plain, waited on through their events, build at
 * the default level and with -cl-opt-disable, run on several groups and give
 * the right results. Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdio.h>
#include <string.h>

#include "CChecks.h"

/* Builds the same kernel twice, at the default level and with optimisation off, and runs it over
   16 groups of 64 work-items. Each group copies its slice of the input into local memory, turns
   every value x into 2x + 1, and copies the halves back interleaved: the first half to even
   positions, the second to odd ones. The host computes the same permutation and compares. Passing
   f into the second strided copy makes that event cover both copies, so the one wait afterwards is
   enough. */
static const char* kSource =
    "kernel void copies(global const int* in, global int* out, local int* tmp) {\n"
    "  size_t g = get_group_id(0), n = get_local_size(0), l = get_local_id(0);\n"
    "  event_t e = async_work_group_copy(tmp, in + g * n, n, 0);\n"
    "  wait_group_events(1, &e);\n"
    "  tmp[l] = tmp[l] * 2 + 1;\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);\n"
    "  /* Back out reversed in pairs: every other element, then the rest. */\n"
    "  event_t f = async_work_group_strided_copy(out + g * n, tmp, n / 2, 2, 0);\n"
    "  f = async_work_group_strided_copy(out + g * n + 1, tmp + n / 2, n / 2, 2, f);\n"
    "  wait_group_events(1, &f);\n"
    "}\n";

/* LOCAL must stay even, because the kernel copies n / 2 elements per half. ITEMS being a product
   keeps the global size a multiple of the group size. */
enum
{
    GROUPS = 16,
    LOCAL = 64,
    ITEMS = GROUPS * LOCAL
};

int main(void)
{
    cl_platform_id platform = NULL;
    cl_device_id device = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        return 1;
    }
    cl_int error = 1;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "queue: %d", error);
    int in[ITEMS], out[ITEMS];
    for (int i = 0; i < ITEMS; ++i)
        in[i] = i * 3 - 7;
    /* The contents are copied at creation, so the host array stays available for computing the
       expected values. */
    cl_mem input = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(in), in,
                                  &error);
    cl_mem output = clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(out), NULL, &error);
    CHECK(input != NULL && output != NULL, "buffers: %d", error);
    if (failures != 0)
        return 1;

    const char* levels[] = {"", "-cl-opt-disable"};
    /* A level that fails to build is counted and skipped, so the other level still gets its run. */
    for (int level = 0; level < 2; ++level)
    {
        cl_program program = clCreateProgramWithSource(context, 1, &kSource, NULL, &error);
        CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
        if (program == NULL)
            continue;
        error = clBuildProgram(program, 1, &device, levels[level], NULL, NULL);
        if (error != CL_SUCCESS)
        {
            /* The zero-filled array and the size reduced by one keep the log terminated for
               printing. */
            char log[8192] = "";
            clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
            fprintf(stderr, "FAILED clBuildProgram(\"%s\"): %d\n%s\n", levels[level], error, log);
            ++failures;
            clReleaseProgram(program);
            continue;
        }
        cl_kernel kernel = clCreateKernel(program, "copies", &error);
        CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel: %d", error);
        if (kernel != NULL)
        {
            const size_t global = ITEMS, local = LOCAL;
            /* Every expected value is odd, so a zero never matches: a read that delivers nothing
               cannot pass on the previous level's results. */
            memset(out, 0, sizeof(out));
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(input), &input));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(output), &output));
            /* A size with a null value reserves local memory, here 64 ints for each group. */
            CHECK_CALL(clSetKernelArg(kernel, 2, LOCAL * sizeof(int), NULL));
            CHECK_CALL(
                clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, NULL));
            CHECK_CALL(clEnqueueReadBuffer(queue, output, CL_TRUE, 0, sizeof(out), out, 0, NULL,
                                           NULL));
            for (int g = 0; g < GROUPS; ++g)
                for (int k = 0; k < LOCAL; ++k)
                {
                    /* out[g*n + 2j] = tmp[j], out[g*n + 2j + 1] = tmp[n/2 + j]. */
                    const int j = k / 2, source = k % 2 ? LOCAL / 2 + j : j;
                    /* Element 5 of group 0 has j = 2 and source = 32 + 2 = 34; in[34] is 95, so
                       191 is expected. Element 4 takes source 2, where in[2] is -1, and expects
                       -1. */
                    const int expected = in[g * LOCAL + source] * 2 + 1;
                    if (out[g * LOCAL + k] != expected)
                    {
                        CHECK(0, "\"%s\": group %d element %d is %d, not %d", levels[level], g, k,
                              out[g * LOCAL + k], expected);
                        /* Ends the outer loop along with the break, so only the first mismatch of
                           a level is reported. */
                        g = GROUPS;
                        break;
                    }
                }
            clReleaseKernel(kernel);
        }
        clReleaseProgram(program);
    }
    clReleaseMemObject(input);
    clReleaseMemObject(output);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures == 0)
        printf("library agreement: PASSED\n");
    return failures == 0 ? 0 : 1;
}
