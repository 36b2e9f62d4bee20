/* vector_add: c[i] = a[i] + b[i] on the Zemyx(R) OpenCL platform.
 *
 * A plain OpenCL application: it links the ICD loader, picks the platform by
 * name, builds the kernel from OpenCL C source, runs it over 1 000 003
 * elements without a local size (so the last work-group is partial), reads
 * the result back and compares it exactly with the sums computed on the host.
 *
 * Exit status 0 and "vector_add: 1000003 elements: PASSED" on success; on a
 * failure the failing call and its error code, or the first wrong element,
 * and exit status 1. */

#define CL_TARGET_OPENCL_VERSION 300
#include <CL/cl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* FindPlatform compares this with strcmp against the whole reported name, so it must match to the
   last character, the "(R)" included; a prefix or another letter case finds nothing. */
#define PLATFORM_NAME "Zemyx(R) OpenCL"
/* A prime number, so no work-group size between 1 and the whole range divides it. The u suffix
   keeps the loops comparing unsigned with unsigned and fits the %u of the final message. */
#define ELEMENTS 1000003u

/* The parameter order a, b, c is the index order of Run.buffers, and VectorAdd binds buffer i to
   argument i. Changing the order or the kernel's name here means changing VectorAdd too. */
static const char* kernelSource =
    "kernel void vector_add(global const float *a, global const float *b,\n"
    "                       global float *c)\n"
    "{\n"
    "    size_t i = get_global_id(0);\n"
    "    c[i] = a[i] + b[i];\n"
    "}\n";

/* The name of an OpenCL error code. */
static const char* CodeName(cl_int code)
{
    switch (code)
    {
/* #code turns the argument into text before it is expanded, so NAME(CL_INVALID_VALUE) returns
   "CL_INVALID_VALUE" and not "-30", while the case label still gets the number. */
#define NAME(code)                                                                                 \
    case code:                                                                                     \
        return #code;
        NAME(CL_SUCCESS)
        NAME(CL_DEVICE_NOT_FOUND)
        NAME(CL_DEVICE_NOT_AVAILABLE)
        NAME(CL_COMPILER_NOT_AVAILABLE)
        NAME(CL_MEM_OBJECT_ALLOCATION_FAILURE)
        NAME(CL_OUT_OF_RESOURCES)
        NAME(CL_OUT_OF_HOST_MEMORY)
        NAME(CL_PROFILING_INFO_NOT_AVAILABLE)
        NAME(CL_MEM_COPY_OVERLAP)
        NAME(CL_IMAGE_FORMAT_MISMATCH)
        NAME(CL_IMAGE_FORMAT_NOT_SUPPORTED)
        NAME(CL_BUILD_PROGRAM_FAILURE)
        NAME(CL_MAP_FAILURE)
        NAME(CL_MISALIGNED_SUB_BUFFER_OFFSET)
        NAME(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST)
        NAME(CL_COMPILE_PROGRAM_FAILURE)
        NAME(CL_LINKER_NOT_AVAILABLE)
        NAME(CL_LINK_PROGRAM_FAILURE)
        NAME(CL_DEVICE_PARTITION_FAILED)
        NAME(CL_KERNEL_ARG_INFO_NOT_AVAILABLE)
        NAME(CL_INVALID_VALUE)
        NAME(CL_INVALID_DEVICE_TYPE)
        NAME(CL_INVALID_PLATFORM)
        NAME(CL_INVALID_DEVICE)
        NAME(CL_INVALID_CONTEXT)
        NAME(CL_INVALID_QUEUE_PROPERTIES)
        NAME(CL_INVALID_COMMAND_QUEUE)
        NAME(CL_INVALID_HOST_PTR)
        NAME(CL_INVALID_MEM_OBJECT)
        NAME(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR)
        NAME(CL_INVALID_IMAGE_SIZE)
        NAME(CL_INVALID_SAMPLER)
        NAME(CL_INVALID_BINARY)
        NAME(CL_INVALID_BUILD_OPTIONS)
        NAME(CL_INVALID_PROGRAM)
        NAME(CL_INVALID_PROGRAM_EXECUTABLE)
        NAME(CL_INVALID_KERNEL_NAME)
        NAME(CL_INVALID_KERNEL_DEFINITION)
        NAME(CL_INVALID_KERNEL)
        NAME(CL_INVALID_ARG_INDEX)
        NAME(CL_INVALID_ARG_VALUE)
        NAME(CL_INVALID_ARG_SIZE)
        NAME(CL_INVALID_KERNEL_ARGS)
        NAME(CL_INVALID_WORK_DIMENSION)
        NAME(CL_INVALID_WORK_GROUP_SIZE)
        NAME(CL_INVALID_WORK_ITEM_SIZE)
        NAME(CL_INVALID_GLOBAL_OFFSET)
        NAME(CL_INVALID_EVENT_WAIT_LIST)
        NAME(CL_INVALID_EVENT)
        NAME(CL_INVALID_OPERATION)
        NAME(CL_INVALID_GL_OBJECT)
        NAME(CL_INVALID_BUFFER_SIZE)
        NAME(CL_INVALID_MIP_LEVEL)
        NAME(CL_INVALID_GLOBAL_WORK_SIZE)
        NAME(CL_INVALID_PROPERTY)
        NAME(CL_INVALID_IMAGE_DESCRIPTOR)
        NAME(CL_INVALID_COMPILER_OPTIONS)
        NAME(CL_INVALID_LINKER_OPTIONS)
        NAME(CL_INVALID_DEVICE_PARTITION_COUNT)
        NAME(CL_INVALID_PIPE_SIZE)
        NAME(CL_INVALID_DEVICE_QUEUE)
        NAME(CL_INVALID_SPEC_ID)
        NAME(CL_MAX_SIZE_RESTRICTION_EXCEEDED)
#undef NAME
    case -1001:
        /* Written as a number because the constant is declared in CL/cl_ext.h, which is not
           included here. The ICD loader answers it when it finds no platform at all. */
        return "CL_PLATFORM_NOT_FOUND_KHR";
    default:
        return "an unknown code";
    }
}

/* Everything the run made, released on every way out. */
struct Run
{
    /* A null member means "not made yet". VectorAdd fills the members in creation order and may
       stop after any step, so ReleaseAll relies on the struct having been zeroed first. */
    cl_context context;
    cl_command_queue queue;
    cl_program program;
    cl_kernel kernel;
    /* In kernel argument order: the two inputs a and b, then the output c. */
    cl_mem buffers[3];
    /* Host arrays in the order a, b, c and the expected sums. They stay allocated until
       ReleaseAll, since the comparison needs them after the device has finished. */
    float* host[4];
};

/* Skips null handles, so it works after a run that stopped half way. A failed release is reported
   and remembered but does not stop the later ones; the answer is 1 if one of them failed, else 0. */
static int ReleaseAll(struct Run* run)
{
    int failed = 0;
#define RELEASE(call, handle)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if ((handle) != NULL)                                                                      \
        {                                                                                          \
            cl_int code = call(handle);                                                            \
            if (code != CL_SUCCESS)                                                                \
            {                                                                                      \
                fprintf(stderr, "vector_add: " #call " failed: %s (%d)\n", CodeName(code), code); \
                failed = 1;                                                                        \
            }                                                                                      \
        }                                                                                          \
    } while (0)
    /* Objects go before what they were made from: the kernel before its program, and the context
       last, after the buffers and the queue that belong to it. */
    RELEASE(clReleaseKernel, run->kernel);
    RELEASE(clReleaseProgram, run->program);
    for (int i = 0; i < 3; ++i)
        RELEASE(clReleaseMemObject, run->buffers[i]);
    RELEASE(clReleaseCommandQueue, run->queue);
    RELEASE(clReleaseContext, run->context);
#undef RELEASE
    /* free accepts null, so the arrays that were never allocated need no test here. */
    for (int i = 0; i < 4; ++i)
        free(run->host[i]);
    return failed;
}

/* Reports a failed call; the caller then releases what was made and fails. */
static int Failed(const char* call, cl_int code)
{
    /* Answering 1 lets a caller report and leave in a single statement, return Failed(...), with
       the value main treats as a failure. */
    fprintf(stderr, "vector_add: %s failed: %s (%d)\n", call, CodeName(code), code);
    return 1;
}

/* Asks for the number of platforms first, then for that many handles, and returns the first one
   whose name matches. Null means that no usable platform was found. */
static cl_platform_id FindPlatform(void)
{
    cl_uint count = 0;
    cl_int code = clGetPlatformIDs(0, NULL, &count);
    if (code != CL_SUCCESS || count == 0)
    {
        fprintf(stderr, "vector_add: clGetPlatformIDs failed: %s (%d); no OpenCL platform\n",
                CodeName(code), code);
        return NULL;
    }
    cl_platform_id* platforms = calloc(count, sizeof(cl_platform_id));
    if (platforms == NULL)
        return NULL;
    cl_platform_id found = NULL;
    code = clGetPlatformIDs(count, platforms, NULL);
    if (code != CL_SUCCESS)
        Failed("clGetPlatformIDs", code);
    /* The loop condition also carries the result of the second query: after a failure the array is
       not looked at and found stays null. The search ends at the first match. */
    for (cl_uint i = 0; code == CL_SUCCESS && i < count && found == NULL; ++i)
    {
        /* A name that does not fit in 256 bytes with its terminator makes the query fail, and that
           platform is passed over like one with another name. */
        char name[256] = "";
        if (clGetPlatformInfo(platforms[i], CL_PLATFORM_NAME, sizeof(name), name, NULL) ==
                CL_SUCCESS &&
            strcmp(name, PLATFORM_NAME) == 0)
            found = platforms[i];
    }
    /* found holds a copy of the handle, so the array can go; platform handles belong to the
       implementation and are not released. */
    free(platforms);
    if (found == NULL && code == CL_SUCCESS)
        fprintf(stderr, "vector_add: no platform named \"%s\" among %u platforms\n",
                PLATFORM_NAME, count);
    return found;
}

static void PrintBuildLog(cl_program program, cl_device_id device)
{
    size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &size) !=
            CL_SUCCESS ||
        size == 0)
        return;
    /* One byte more than the reported size, so that the terminator written below stays inside the
       block whether or not the log brought its own. */
    char* log = malloc(size + 1);
    if (log == NULL)
        return;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log, NULL) ==
        CL_SUCCESS)
    {
        log[size] = '\0';
        fprintf(stderr, "vector_add: build log:\n%s\n", log);
    }
    free(log);
}

/* Stores each object in run as soon as it exists and returns 1 at the first failure, leaving the
   clean-up to ReleaseAll. Nothing may be released here, or it would be released twice. */
static int VectorAdd(struct Run* run)
{
    cl_platform_id platform = FindPlatform();
    if (platform == NULL)
        return 1;
    cl_device_id device = NULL;
    cl_int code = clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, NULL);
    if (code != CL_SUCCESS)
        return Failed("clGetDeviceIDs", code);

    const cl_context_properties contextProperties[] = {CL_CONTEXT_PLATFORM,
                                                       (cl_context_properties)platform, 0};
    run->context = clCreateContext(contextProperties, 1, &device, NULL, NULL, &code);
    if (run->context == NULL)
        return Failed("clCreateContext", code);
    run->queue = clCreateCommandQueueWithProperties(run->context, device, NULL, &code);
    if (run->queue == NULL)
        return Failed("clCreateCommandQueueWithProperties", code);

    run->program = clCreateProgramWithSource(run->context, 1, &kernelSource, NULL, &code);
    if (run->program == NULL)
        return Failed("clCreateProgramWithSource", code);
    code = clBuildProgram(run->program, 1, &device, NULL, NULL, NULL);
    if (code != CL_SUCCESS)
    {
        PrintBuildLog(run->program, device);
        return Failed("clBuildProgram", code);
    }
    run->kernel = clCreateKernel(run->program, "vector_add", &code);
    if (run->kernel == NULL)
        return Failed("clCreateKernel", code);

    /* 1000003 * 4 = 4000012 bytes for each host array and each buffer. */
    const size_t bytes = ELEMENTS * sizeof(float);
    for (int i = 0; i < 4; ++i)
    {
        run->host[i] = malloc(bytes);
        if (run->host[i] == NULL)
        {
            fprintf(stderr, "vector_add: out of host memory\n");
            return 1;
        }
    }
    float* a = run->host[0];
    float* b = run->host[1];
    float* c = run->host[2];
    float* expected = run->host[3];
    for (cl_uint i = 0; i < ELEMENTS; ++i)
    {
        /* The values are multiples of 0.5 between -100 and 876, so each sum is exact in a float
           and host and device must agree bit for bit. For i = 1025, a is 0.5, b is 1 - 100 = -99
           and the sum is -98.5. */
        a[i] = (float)(i % 1024) * 0.5f;
        b[i] = (float)(i / 1024) - 100.0f;
        expected[i] = a[i] + b[i];
        /* A value from before the run, so that a result that was not read back shows up: element 0
           expects -100, not -1. */
        c[i] = -1.0f;
    }

    /* CL_MEM_COPY_HOST_PTR copies the array while the buffer is created, so the device does not
       depend on a and b afterwards; they are kept for the failure message. */
    run->buffers[0] =
        clCreateBuffer(run->context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, a, &code);
    if (run->buffers[0] == NULL)
        return Failed("clCreateBuffer (a)", code);
    run->buffers[1] =
        clCreateBuffer(run->context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, b, &code);
    if (run->buffers[1] == NULL)
        return Failed("clCreateBuffer (b)", code);
    run->buffers[2] = clCreateBuffer(run->context, CL_MEM_WRITE_ONLY, bytes, NULL, &code);
    if (run->buffers[2] == NULL)
        return Failed("clCreateBuffer (c)", code);

    for (cl_uint i = 0; i < 3; ++i)
    {
        code = clSetKernelArg(run->kernel, i, sizeof(cl_mem), &run->buffers[i]);
        if (code != CL_SUCCESS)
            return Failed("clSetKernelArg", code);
    }
    const size_t global = ELEMENTS;
    code = clEnqueueNDRangeKernel(run->queue, run->kernel, 1, NULL, &global, NULL, 0, NULL, NULL);
    if (code != CL_SUCCESS)
        return Failed("clEnqueueNDRangeKernel", code);
    /* The queue was created without properties and so runs in order: the read starts after the
       kernel without an event between them. CL_TRUE makes the call wait, so c is filled when it
       returns. */
    code = clEnqueueReadBuffer(run->queue, run->buffers[2], CL_TRUE, 0, bytes, c, 0, NULL, NULL);
    if (code != CL_SUCCESS)
        return Failed("clEnqueueReadBuffer", code);
    code = clFinish(run->queue);
    if (code != CL_SUCCESS)
        return Failed("clFinish", code);

    for (cl_uint i = 0; i < ELEMENTS; ++i)
    {
        /* Compares the bits, which is stricter than ==: a zero of the wrong sign counts as wrong
           too. */
        if (memcmp(&c[i], &expected[i], sizeof(float)) != 0)
        {
            fprintf(stderr, "vector_add: element %u is %.9g, expected %.9g (%.9g + %.9g)\n", i,
                    (double)c[i], (double)expected[i], (double)a[i], (double)b[i]);
            return 1;
        }
    }
    return 0;
}

int main(void)
{
    struct Run run;
    /* Must come before VectorAdd, because ReleaseAll takes a non-null member for an object to
       release. */
    memset(&run, 0, sizeof(run));
    int failed = VectorAdd(&run);
    /* Runs after success and failure alike, and |= lets a failed release fail a run whose sums
       were right. */
    failed |= ReleaseAll(&run);
    if (failed)
        return 1;
    printf("vector_add: %u elements: PASSED\n", ELEMENTS);
    return 0;
}
