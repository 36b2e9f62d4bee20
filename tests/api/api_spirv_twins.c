/* Kernels from the SPIR-V that clang-22 writes, against their OpenCL C twins,
 * through the ICD loader alone with the library's real back end. Arguments:
 * groups of one OpenCL C source and the modules clang-22 wrote for it (one
 * per SPIR-V version), each group closed by "--". Every kernel of a source
 * takes (global int* out, global const int* in, local int* scratch); each
 * runs from the source and from every module at several local sizes, and the
 * outputs must match word for word. Exit status 0 when every check holds. */

#include <CL/cl.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

enum
{
    /* The range of each launch and the length in ints of its input, output and scratch. Each entry
       of kLocalSizes must divide it and not exceed it: local size 16 gives 16 whole groups, 256
       gives one. */
    WORDS = 256
};

static const size_t kLocalSizes[] = {1, 16, 64, 256};

/* main sets these three before the first Build or Run, which use them without testing for NULL. */
static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;

/* Gives back a malloc'd copy that the caller frees, or NULL for a file that is missing, empty or
   read short. A failed open leaves *size as it was, so callers start it at 0. */
static char* ReadFile(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return NULL;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    /* The extra byte holds a terminator that *size does not count. An ftell failure (-1) takes the
       same NULL path as an empty file. */
    char* bytes = length > 0 ? malloc((size_t)length + 1) : NULL;
    if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length)
    {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    if (bytes != NULL)
        bytes[length] = '\0';
    *size = bytes != NULL ? (size_t)length : 0;
    return bytes;
}

/* Both twins are built here, so they get the same options and a difference in output cannot come
   from those. Gives 1 when the program is ready for clCreateKernel, 0 after reporting the build
   log. */
static int Build(cl_program program, const char* what)
{
    cl_int error = clBuildProgram(program, 1, &device, "-cl-std=CL3.0", NULL, NULL);
    if (error == CL_SUCCESS)
        return 1;
    size_t size = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &size);
    /* One zeroed byte beyond the reported size keeps the log printable as a string even when that
       size is 0. */
    char* log = calloc(1, size + 1);
    if (size != 0)
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log, NULL);
    CHECK(0, "%s: clBuildProgram returned %d:\n%s", what, error, log);
    free(log);
    return 0;
}

/* Runs `name` of `program` over WORDS work-items in groups of `local` and
 * leaves its output in `out`. */
static int Run(cl_program program, const char* name, size_t local, cl_int* out, const char* what)
{
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "%s: clCreateKernel(%s): %d", what, name, error);
    if (kernel == NULL)
        return 0;
    cl_int input[WORDS];
    for (int i = 0; i < WORDS; ++i)
    {
        /* 37 is odd, so the 256 inputs are the values 0 to 255, each once, in scattered order: 0
           gives 11, 1 gives 48, 7 gives 270 % 256 = 14. */
        input[i] = (i * 37 + 11) % 256;
        /* Copied into the output buffer below, so that a word the kernel leaves alone holds the
           same known value in both twins' results. */
        out[i] = 0x7f7f7f7f;
    }
    /* The contents are copied at creation, which leaves `out` free to receive the results later.
       The size comes from `input` because `out` is a pointer here, and its sizeof would be that of
       the pointer. */
    cl_mem outBuffer =
        clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(input), out, &error);
    cl_mem inBuffer =
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(input), input, &error);
    int ran = 0;
    if (outBuffer != NULL && inBuffer != NULL)
    {
        const size_t global = WORDS;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(outBuffer), &outBuffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(inBuffer), &inBuffer));
        /* A size with a NULL value asks for local memory: 1,024 bytes per group, enough for one
           int per item at the largest local size. */
        CHECK_CALL(clSetKernelArg(kernel, 2, WORDS * sizeof(cl_int), NULL));
        error = clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, &local, 0, NULL, NULL);
        CHECK(error == CL_SUCCESS, "%s: %s at local size %zu: clEnqueueNDRangeKernel %d", what, name,
              local, error);
        /* The queue is in-order, so the blocking read waits for the launch without an event. A
           result of 0 means that `out` must not be compared. */
        ran = error == CL_SUCCESS &&
              clEnqueueReadBuffer(queue, outBuffer, CL_TRUE, 0, sizeof(input), out, 0, NULL, NULL) ==
                  CL_SUCCESS;
    }
    if (outBuffer != NULL)
        clReleaseMemObject(outBuffer);
    if (inBuffer != NULL)
        clReleaseMemObject(inBuffer);
    clReleaseKernel(kernel);
    return ran;
}

/* Every kernel of the source, from the source and from `module`. */
static void CompareTwins(cl_program source, const char* kernelNames, const char* modulePath)
{
    size_t length = 0;
    char* spirv = ReadFile(modulePath, &length);
    CHECK(spirv != NULL, "cannot read %s", modulePath);
    if (spirv == NULL)
        return;
    cl_int error = CL_SUCCESS;
    /* The module is binary and may hold zero bytes, so its length comes from the file and not from
       a terminator. */
    cl_program il = clCreateProgramWithIL(context, spirv, length, &error);
    CHECK(il != NULL && error == CL_SUCCESS, "%s: clCreateProgramWithIL: %d", modulePath, error);
    if (il != NULL && Build(il, modulePath))
    {
        /* strtok overwrites the separators in the string it splits, and the caller passes the same
           list again for the next module, so a copy is split: "a;b" yields "a", then "b". */
        char* names = strdup(kernelNames);
        /* strtok keeps its position in hidden state between calls; nothing called from this loop
           may use strtok itself. */
        for (char* name = strtok(names, ";"); name != NULL; name = strtok(NULL, ";"))
            for (size_t l = 0; l < sizeof(kLocalSizes) / sizeof(kLocalSizes[0]); ++l)
            {
                cl_int expected[WORDS];
                cl_int actual[WORDS];
                /* A failed run on either side skips this local size alone; the remaining sizes and
                   kernels are still compared. */
                if (!Run(source, name, kLocalSizes[l], expected, "OpenCL C") ||
                    !Run(il, name, kLocalSizes[l], actual, modulePath))
                    continue;
                for (int i = 0; i < WORDS; ++i)
                    if (expected[i] != actual[i])
                    {
                        CHECK(0, "%s: %s at local size %zu: word %d is %d, OpenCL C gives %d",
                              modulePath, name, kLocalSizes[l], i, actual[i], expected[i]);
                        /* The first differing word is enough: one bad launch gives one message
                           instead of up to 256. */
                        break;
                    }
            }
        free(names);
    }
    if (il != NULL)
        clReleaseProgram(il);
    free(spirv);
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: api_spirv_twins {<source.cl> <module.spv>... --}...\n");
        return 1;
    }
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no platform or CPU device through the loader\n");
        return 1;
    }
    cl_int error = CL_SUCCESS;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    if (context == NULL || queue == NULL)
        return 1;

    /* The body advances `arg`. With "a.cl a1.spv a2.spv -- b.cl b1.spv --", the first pass takes
       the source at 1 and the modules at 2 and 3, stops at the "--" at 4, and the next pass starts
       at 5. */
    for (int arg = 1; arg < argc;)
    {
        const char* sourcePath = argv[arg++];
        size_t length = 0;
        char* text = ReadFile(sourcePath, &length);
        CHECK(text != NULL, "cannot read %s", sourcePath);
        cl_program source = text != NULL ? clCreateProgramWithSource(context, 1, (const char**)&text,
                                                                      &length, &error)
                                         : NULL;
        char* names = NULL;
        if (source != NULL && Build(source, sourcePath))
        {
            size_t size = 0;
            CHECK_CALL(clGetProgramInfo(source, CL_PROGRAM_KERNEL_NAMES, 0, NULL, &size));
            /* Stays NULL when the source could not be read, created or built, which tells the
               module loop below that there is nothing to compare with. */
            names = calloc(1, size + 1);
            CHECK_CALL(clGetProgramInfo(source, CL_PROGRAM_KERNEL_NAMES, size, names, NULL));
        }
        /* Walks over the modules even without a built source; otherwise the next pass would take
           one of them for a source file. */
        for (; arg < argc && strcmp(argv[arg], "--") != 0; ++arg)
            if (names != NULL)
                CompareTwins(source, names, argv[arg]);
        /* Steps over the "--". If the last group has none, `arg` ends at argc + 1, which still
           ends the outer loop. */
        ++arg;
        free(names);
        if (source != NULL)
            clReleaseProgram(source);
        free(text);
    }

    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    if (failures == 0)
        printf("SPIR-V twins: PASSED\n");
    return failures == 0 ? 0 : 1;
}
