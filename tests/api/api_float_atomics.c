/* Floating-point atomics as cl_ext_float_atomics promises them, through the
 * ICD loader alone with the library's real compiler: the device's
 * capabilities and CL_DEVICE_OPENCL_C_FEATURES agree, and kernels that add,
 * take the minimum and the maximum on global and local atomic_float,
 * atomic_double and atomic_half (and store and load the halves) give the
 * exact answers over 4096 work-items. The addends are small integers, so
 * every order of the additions gives the same exact sum. Exit status 0 when
 * every check holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* Runs one kernel per floating-point type and compares its atomic results with sums, minima and
   maxima that the host works out from the same inputs. main first holds each type's capability
   bits against the feature names, then uses the same bits to choose which types run. In a kernel,
   item 0 of each group sets up the local atomics. The first barrier keeps the group from updating
   them before that, and the second keeps item 0 from reading them before the whole group has
   finished. The atomic calls mix the plain, the order-only and the order-and-scope forms. */
enum
{
    ITEMS = 4096,
    GROUP = 256,
    GROUPS = ITEMS / GROUP
};

/* One kernel per type: g[0..2] hold the global sum, minimum and maximum;
 * each group's local sum, minimum and maximum land in groups[3 * group ...]
 * as floats. */
static const char* kSource =
    "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
    "#define FLOAT_ATOMICS(T, A)                                                          \\\n"
    "kernel void atomics_##T(global const int* addend, global const int* value,            \\\n"
    "                        global A* g, global float* groups, local A* l) {               \\\n"
    "  uint i = get_global_id(0), li = get_local_id(0);                                     \\\n"
    "  if (li == 0) {                                                                       \\\n"
    "    atomic_store_explicit(&l[0], (T)0, memory_order_relaxed, memory_scope_work_group);  \\\n"
    "    atomic_store_explicit(&l[1], (T)4096, memory_order_relaxed, memory_scope_work_group);\\\n"
    "    atomic_store(&l[2], (T)-4096);                                                     \\\n"
    "  }                                                                                    \\\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);                                                        \\\n"
    "  atomic_fetch_add_explicit(&g[0], (T)addend[i], memory_order_relaxed, memory_scope_device); \\\n"
    "  atomic_fetch_min_explicit(&g[1], (T)value[i], memory_order_relaxed, memory_scope_device);  \\\n"
    "  atomic_fetch_max(&g[2], (T)value[i]);                                                \\\n"
    "  atomic_fetch_add(&l[0], (T)addend[i]);                                               \\\n"
    "  atomic_fetch_min_explicit(&l[1], (T)value[i], memory_order_relaxed, memory_scope_work_group); \\\n"
    "  atomic_fetch_max_explicit(&l[2], (T)value[i], memory_order_relaxed);                 \\\n"
    "  barrier(CLK_LOCAL_MEM_FENCE);                                                        \\\n"
    "  if (li == 0) {                                                                       \\\n"
    "    uint group = get_group_id(0);                                                      \\\n"
    "    groups[3 * group] = (float)atomic_load(&l[0]);                                     \\\n"
    "    groups[3 * group + 1] = (float)atomic_load_explicit(&l[1], memory_order_relaxed);  \\\n"
    "    groups[3 * group + 2] = (float)atomic_load_explicit(&l[2], memory_order_relaxed,   \\\n"
    "                                                        memory_scope_work_group);      \\\n"
    "  }                                                                                    \\\n"
    "}\n"
    "FLOAT_ATOMICS(float, atomic_float)\n"
    "FLOAT_ATOMICS(double, atomic_double)\n"
    "FLOAT_ATOMICS(half, atomic_half)\n";

/* main finds a name's type by searching it for fp32 or fp64 and takes anything else as half, so
   the order of the entries is free but the width must stay in the name. */
static const char* const kFeatures[] = {
    "__opencl_c_ext_fp32_global_atomic_add",      "__opencl_c_ext_fp32_local_atomic_add",
    "__opencl_c_ext_fp32_global_atomic_min_max",  "__opencl_c_ext_fp32_local_atomic_min_max",
    "__opencl_c_ext_fp64_global_atomic_add",      "__opencl_c_ext_fp64_local_atomic_add",
    "__opencl_c_ext_fp64_global_atomic_min_max",  "__opencl_c_ext_fp64_local_atomic_min_max",
    "__opencl_c_ext_fp16_global_atomic_load_store", "__opencl_c_ext_fp16_local_atomic_load_store",
    "__opencl_c_ext_fp16_global_atomic_add",      "__opencl_c_ext_fp16_local_atomic_add",
    "__opencl_c_ext_fp16_global_atomic_min_max",  "__opencl_c_ext_fp16_local_atomic_min_max",
};

/* Widens a half without loss. An exponent field of 0 means a subnormal, mantissa times 2^-24;
   otherwise the implicit leading bit adds 1024. For 0x6c00 the exponent is 27 and the mantissa 0,
   so the result is 1024 * 2^2 = 4096, and 0xec00 gives -4096. */
static double HalfToDouble(uint16_t bits)
{
    const int exponent = (bits >> 10) & 0x1f;
    const int mantissa = bits & 0x3ff;
    double value = exponent == 0 ? ldexp(mantissa, -24) : ldexp(1024 + mantissa, exponent - 25);
    return (bits & 0x8000) ? -value : value;
}

/* Addends 0..7 (0 or 1 for halves, whose integers are exact up to 2048);
 * values distinct integers in [-2000, 2000). */
static int Addend(int i, int half) { return half ? (i % 3 == 0) : (i * 7) % 8; }
/* 37 shares no factor with 4000, so the first 4000 items take each integer from -2000 to 1999 once
   and the last 96 repeat the first 96. Item 0 gives -2000 and item 100 gives 3700 - 2000 = 1700.
   All of them stay below 2048 in magnitude, so a half holds them exactly. */
static int Value(int i) { return (i * 37) % 4000 - 2000; }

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

    /* What the capabilities promise, the features list. */
    cl_ulong capabilities[3] = {0, 0, 0};
    /* The order float, double, half is the type index 0, 1, 2 used by capabilities, names and
       elementSizes below; the four must stay in step. */
    const cl_device_info queries[3] = {CL_DEVICE_SINGLE_FP_ATOMIC_CAPABILITIES_ZEMYX,
                                       CL_DEVICE_DOUBLE_FP_ATOMIC_CAPABILITIES_ZEMYX,
                                       CL_DEVICE_HALF_FP_ATOMIC_CAPABILITIES_ZEMYX};
    for (int q = 0; q < 3; ++q)
        CHECK_CALL(clGetDeviceInfo(device, queries[q], sizeof(cl_ulong), &capabilities[q], NULL));
    /* The first call asks only for the size in bytes and the second fills the array. The
       allocation is at least one byte, so an empty list does not lead to malloc(0). */
    size_t size = 0;
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_FEATURES, 0, NULL, &size));
    cl_name_version* features = malloc(size ? size : 1);
    CHECK_CALL(clGetDeviceInfo(device, CL_DEVICE_OPENCL_C_FEATURES, size, features, NULL));
    for (size_t f = 0; f < sizeof(kFeatures) / sizeof(kFeatures[0]); ++f)
    {
        const int type = strstr(kFeatures[f], "fp32") ? 0 : strstr(kFeatures[f], "fp64") ? 1 : 2;
        int listed = 0;
        for (size_t k = 0; k < size / sizeof(cl_name_version); ++k)
            listed |= strcmp(features[k].name, kFeatures[f]) == 0;
        /* The check works in both directions: a feature must be listed when its type reports
           exactly 0x70007 and must be absent for any other value. A partial set of bits therefore
           counts as not supported, here and in the loop that runs the kernels. */
        CHECK(listed == (capabilities[type] == 0x70007), "%s listed %d, capabilities 0x%llx",
              kFeatures[f], listed, (unsigned long long)capabilities[type]);
    }
    free(features);

    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    cl_program program = clCreateProgramWithSource(context, 1, &kSource, NULL, &error);
    /* The atomic types and the functions with an order or a scope belong to OpenCL C 2.0 and
       later, while a build without -cl-std takes a 1.x language version. */
    error = clBuildProgram(program, 1, &device, "-cl-std=CL3.0", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        /* The array starts zero-filled and its last byte is held back from the query, so the text
           printed with %s is terminated. */
        char log[8192] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        CHECK(0, "clBuildProgram returned %d:\n%s", error, log);
        return 1;
    }

    const char* const names[3] = {"atomics_float", "atomics_double", "atomics_half"};
    const size_t elementSizes[3] = {sizeof(float), sizeof(double), sizeof(uint16_t)};
    for (int type = 0; type < 3; ++type)
    {
        if (capabilities[type] != 0x70007)
            continue;
        const int half = type == 2;
        cl_int addends[ITEMS], values[ITEMS];
        for (int i = 0; i < ITEMS; ++i)
        {
            addends[i] = Addend(i, half);
            values[i] = Value(i);
        }
        /* Raw bytes large enough for the widest type; floats fill 12 of the 24 and halves 6. The
           start values mirror what the kernel stores in its local atomics: 0 for the sum, and 4096
           and -4096, which lie outside the range of Value, so the first minimum and maximum
           replace them. */
        unsigned char initial[3 * sizeof(double)];
        if (type == 0)
            memcpy(initial, (float[3]){0.0f, 4096.0f, -4096.0f}, 3 * sizeof(float));
        else if (type == 1)
            memcpy(initial, (double[3]){0.0, 4096.0, -4096.0}, 3 * sizeof(double));
        else
            memcpy(initial, (uint16_t[3]){0x0000, 0x6c00, 0xec00}, 3 * sizeof(uint16_t));
        cl_mem addendBuffer = clCreateBuffer(context, CL_MEM_COPY_HOST_PTR, sizeof(addends), addends, &error);
        cl_mem valueBuffer = clCreateBuffer(context, CL_MEM_COPY_HOST_PTR, sizeof(values), values, &error);
        cl_mem global = clCreateBuffer(context, CL_MEM_COPY_HOST_PTR, 3 * elementSizes[type], initial, &error);
        /* Left without contents, since item 0 of each group writes all three of its slots. */
        cl_mem groups = clCreateBuffer(context, CL_MEM_READ_WRITE, 3 * GROUPS * sizeof(float), NULL, &error);
        cl_kernel kernel = clCreateKernel(program, names[type], &error);
        CHECK(kernel != NULL, "clCreateKernel(%s): %d", names[type], error);
        if (kernel == NULL)
            continue;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &addendBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &valueBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 2, sizeof(cl_mem), &global));
        CHECK_CALL(clSetKernelArg(kernel, 3, sizeof(cl_mem), &groups));
        /* A size with a NULL value reserves local memory, separate for each group and without
           initial contents. That is why the kernel stores the start values itself. */
        CHECK_CALL(clSetKernelArg(kernel, 4, 3 * elementSizes[type], NULL));
        /* The group size is fixed instead of left to the runtime because the results depend on it:
           4096 / 256 gives the 16 groups that the buffer has room for, and group n covers items
           256 * n to 256 * n + 255, the same range that the host loop walks. */
        const size_t items = ITEMS, local = GROUP;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &items, &local, 0, NULL, NULL));
        unsigned char result[3 * sizeof(double)];
        float groupResults[3 * GROUPS];
        /* The queue is in order and the read blocks, so the kernel has finished and its results
           are in host memory when the call returns. */
        CHECK_CALL(clEnqueueReadBuffer(queue, global, CL_TRUE, 0, 3 * elementSizes[type], result, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, groups, CL_TRUE, 0, sizeof(groupResults), groupResults, 0, NULL, NULL));
        double got[3];
        for (int k = 0; k < 3; ++k)
        {
            if (type == 0)
                got[k] = ((float*)result)[k];
            else if (type == 1)
                got[k] = ((double*)result)[k];
            else
                got[k] = HalfToDouble(((uint16_t*)result)[k]);
        }
        /* Exact equality is right here because each partial sum is an integer the type can hold.
           The total is 512 * 28 = 14336 for float and double, too large for a half to count in
           steps of one, and 1366 with the half addends. The extremes are -2000 and 1999 for each
           type. */
        double sum = 0, low = 4096, high = -4096;
        for (int i = 0; i < ITEMS; ++i)
        {
            sum += addends[i];
            low = values[i] < low ? values[i] : low;
            high = values[i] > high ? values[i] : high;
        }
        CHECK(got[0] == sum && got[1] == low && got[2] == high,
              "%s: global sum %g min %g max %g, not %g %g %g", names[type], got[0], got[1], got[2],
              sum, low, high);
        for (int group = 0; group < GROUPS; ++group)
        {
            /* The same reference for one group alone. With the float and double addends, 256 items
               are 32 rounds of 0 to 7, so each group sums to 32 * 28 = 896. */
            double groupSum = 0, groupLow = 4096, groupHigh = -4096;
            for (int i = group * GROUP; i < (group + 1) * GROUP; ++i)
            {
                groupSum += addends[i];
                groupLow = values[i] < groupLow ? values[i] : groupLow;
                groupHigh = values[i] > groupHigh ? values[i] : groupHigh;
            }
            const float* g = &groupResults[3 * group];
            CHECK(g[0] == groupSum && g[1] == groupLow && g[2] == groupHigh,
                  "%s: group %d local sum %g min %g max %g, not %g %g %g", names[type], group, g[0],
                  g[1], g[2], groupSum, groupLow, groupHigh);
        }
        clReleaseKernel(kernel);
        clReleaseMemObject(addendBuffer);
        clReleaseMemObject(valueBuffer);
        clReleaseMemObject(global);
        clReleaseMemObject(groups);
    }
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures == 0)
        printf("float atomics: PASSED\n");
    return failures == 0 ? 0 : 1;
}
