/* Shared virtual memory and unified shared memory through the ICD loader
 * alone: the SVM functions through the dispatch table, the USM functions by
 * name from the platform. Copies and fills between every kind of memory give
 * the right bytes; frees and queries answer. Exit status 0 when every check
 * holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

/* Drives the allocation calls through one context and one queue and judges them by the bytes that
   come out. A known value is filled into one allocation, carried by copies through others and read
   back in malloc memory, where AllEqual compares it. The queue runs its commands in order, so a
   blocking copy at the end of a chain also waits for the steps before it. The extension functions
   are looked up once the platform is known, before the USM part calls them. */
#define FUNCTION(name)                                                                             \
    name##_t name = (name##_t)clGetExtensionFunctionAddressForPlatform(platform, #name);           \
    CHECK(name != NULL, "no address for %s", #name);                                              \
    if (name == NULL)                                                                              \
        return 1;

/* FUNCTION pastes _t onto the extension's name to find its pointer type, so these typedef names
   must follow the extension names exactly. */
typedef void*(CL_API_CALL* clSharedMemAllocZEMYX_t)(cl_context, cl_device_id,
                                                    const cl_mem_properties_zemyx*, size_t,
                                                    cl_uint, cl_int*);
typedef void*(CL_API_CALL* clDeviceMemAllocZEMYX_t)(cl_context, cl_device_id,
                                                    const cl_mem_properties_zemyx*, size_t,
                                                    cl_uint, cl_int*);
typedef cl_int(CL_API_CALL* clMemBlockingFreeZEMYX_t)(cl_context, void*);
typedef cl_int(CL_API_CALL* clGetMemAllocInfoZEMYX_t)(cl_context, const void*, cl_mem_info_zemyx,
                                                      size_t, void*, size_t*);
typedef cl_int(CL_API_CALL* clEnqueueMemcpyZEMYX_t)(cl_command_queue, cl_bool, void*, const void*,
                                                    size_t, cl_uint, const cl_event*, cl_event*);
typedef cl_int(CL_API_CALL* clEnqueueMemsetZEMYX_t)(cl_command_queue, void*, cl_int, size_t,
                                                    cl_uint, const cl_event*, cl_event*);

enum
{
    BYTES = 4096
};

/* Stops at the first byte that differs; a size of 0 counts as equal. */
static int AllEqual(const unsigned char* data, size_t size, unsigned char value)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] != value)
            return 0;
    return 1;
}

int main(void)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    cl_device_id device = NULL;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    /* Starts as a failure code, so a call that leaves it unwritten cannot pass for success. */
    cl_int error = CL_INVALID_VALUE;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL, "queue: %d", error);
    if (queue == NULL)
        return 1;

    /* Each line declares a local pointer named like the extension function, and leaves main with
       status 1 if the lookup gives NULL. */
    FUNCTION(clSharedMemAllocZEMYX)
    FUNCTION(clDeviceMemAllocZEMYX)
    FUNCTION(clMemBlockingFreeZEMYX)
    FUNCTION(clGetMemAllocInfoZEMYX)
    FUNCTION(clEnqueueMemcpyZEMYX)
    FUNCTION(clEnqueueMemsetZEMYX)

    /* SVM through the dispatch table. */
    unsigned char* svm = clSVMAlloc(context, CL_MEM_SVM_FINE_GRAIN_BUFFER, BYTES, 0);
    /* Alignment 0 asks for the default, that of the largest OpenCL C type: 128 bytes, as for
       long16. */
    CHECK(svm != NULL && ((uintptr_t)svm % 128) == 0, "clSVMAlloc %p", (void*)svm);
    CHECK(clSVMAlloc(context, 0, 0, 0) == NULL, "size 0 allocates");
    unsigned char* system = malloc(BYTES);
    if (svm == NULL || system == NULL)
        return 1;
    const unsigned char fill = 0x3C;
    CHECK_CALL(clEnqueueSVMMemFill(queue, svm, &fill, 1, BYTES, 0, NULL, NULL));
    CHECK_CALL(clEnqueueSVMMemcpy(queue, CL_TRUE, system, svm, BYTES, 0, NULL, NULL));
    CHECK(AllEqual(system, BYTES, fill), "SVM fill and copy to malloc memory");
    /* Source and destination are the same byte, the smallest overlap there is; the call must
       refuse it. */
    CHECK(clEnqueueSVMMemcpy(queue, CL_TRUE, svm, svm, 1, 0, NULL, NULL) == CL_MEM_COPY_OVERLAP,
          "overlap");
    CHECK_CALL(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, svm, BYTES, 0, NULL, NULL));
    /* This byte must not survive: the copy from shared below overwrites the whole of svm, so a
       leftover 0x77 would fail the last AllEqual. */
    svm[7] = 0x77;
    CHECK_CALL(clEnqueueSVMUnmap(queue, svm, 0, NULL, NULL));

    /* USM by name. */
    unsigned char* shared = clSharedMemAllocZEMYX(context, device, NULL, BYTES, 0, &error);
    CHECK(shared != NULL && error == CL_SUCCESS, "shared allocation %d", error);
    unsigned char* dev = clDeviceMemAllocZEMYX(context, device, NULL, BYTES, 4096, &error);
    CHECK(dev != NULL && error == CL_SUCCESS && ((uintptr_t)dev % 4096) == 0,
          "device allocation %d", error);
    if (shared == NULL || dev == NULL)
        return 1;
    /* Only the low byte of the value counts, as with memset: 0x1A5 fills with 0xA5. The bytes then
       go dev, shared, svm, system. Since system still holds 0x3C from the first round, a copy that
       does nothing is noticed. */
    CHECK_CALL(clEnqueueMemsetZEMYX(queue, dev, 0x1A5, BYTES, 0, NULL, NULL));
    CHECK_CALL(clEnqueueMemcpyZEMYX(queue, CL_FALSE, shared, dev, BYTES, 0, NULL, NULL));
    CHECK_CALL(clEnqueueMemcpyZEMYX(queue, CL_FALSE, svm, shared, BYTES, 0, NULL, NULL));
    CHECK_CALL(clEnqueueSVMMemcpy(queue, CL_TRUE, system, svm, BYTES, 0, NULL, NULL));
    CHECK(AllEqual(system, BYTES, 0xA5), "memset, USM copies, SVM copy");
    void* base = NULL;
    CHECK_CALL(clGetMemAllocInfoZEMYX(context, shared + 100, CL_MEM_ALLOC_BASE_PTR_ZEMYX,
                                      sizeof(base), &base, NULL));
    CHECK(base == shared, "base of an interior pointer");
    cl_uint type = 0;
    CHECK_CALL(clGetMemAllocInfoZEMYX(context, system, CL_MEM_ALLOC_TYPE_ZEMYX, sizeof(type),
                                      &type, NULL));
    CHECK(type == CL_MEM_TYPE_UNKNOWN_ZEMYX, "malloc memory is no allocation: %x", type);

    /* The refusal must leave svm allocated, as it is still released by clSVMFree below. */
    CHECK(clMemBlockingFreeZEMYX(context, svm) == CL_INVALID_VALUE, "blocking free of SVM");
    CHECK_CALL(clMemBlockingFreeZEMYX(context, shared));
    CHECK_CALL(clMemBlockingFreeZEMYX(context, dev));
    CHECK(clMemBlockingFreeZEMYX(context, dev) == CL_INVALID_VALUE, "double free");
    /* clSVMFree does not wait for queued commands; the blocking copy above has already ended the
       last one that uses svm. */
    clSVMFree(context, svm);
    CHECK_CALL(clFinish(queue));
    free(system);
    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("shared memory through the loader: passed\n");
    return 0;
}
