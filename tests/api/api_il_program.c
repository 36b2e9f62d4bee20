/* Programs from SPIR-V through the ICD loader alone, with the library's real
 * back end. The module (argv[1], written by the translator) holds a kernel
 * that stores the bits of eight specialization constants, one of each size
 * and kind. Built as it is, the kernel returns the module's defaults; built
 * after clSetProgramSpecializationConstant, the values set. The same bytes
 * handed to clCreateProgramWithBinary are refused. Exit status 0 when every
 * check holds. */

#include <CL/cl.h>
#include <CL/cl_ext.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

enum
{
    CONSTANTS = 8
};

/* Ids 1 to 8: bool, char, short, int, long, half, float, double. */
static const size_t kSizes[CONSTANTS] = {1, 1, 2, 4, 8, 2, 4, 8};

/* The module's defaults: false, -3, 1000, 70000, 5000000000, 1.5h, 2.5f,
 * 3.25. */
static const uint64_t kDefaults[CONSTANTS] = {0,          0xfd,   1000,       70000,
                                              5000000000, 0x3e00, 0x40200000, 0x400a000000000000};

/* What the application sets: true, -100, 0xbeef, 0xdeadbeef, a 64-bit
 * pattern, -2.0h, 0.1f, 1/3. */
static const uint64_t kSet[CONSTANTS] = {1,
                                         0x9c,
                                         0xbeef,
                                         0xdeadbeef,
                                         0x0123456789abcdefull,
                                         0xc000,
                                         0x3dcccccd,
                                         0x3fd5555555555555ull};

static cl_device_id device = NULL;

static char* ReadFile(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return NULL;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* bytes = length > 0 ? malloc((size_t)length) : NULL;
    if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length)
    {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    *size = bytes != NULL ? (size_t)length : 0;
    return bytes;
}

static char* BuildLog(cl_program program)
{
    size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &size) !=
            CL_SUCCESS ||
        size == 0)
        return calloc(1, 1);
    char* log = calloc(1, size + 1);
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log, NULL);
    return log;
}

/* Builds `program`, runs its kernel once and compares the eight words with
 * `expected`. */
static void RunAndCompare(cl_context context, cl_command_queue queue, cl_program program,
                          const uint64_t* expected, const char* what)
{
    cl_int error = clBuildProgram(program, 1, &device, "", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char* log = BuildLog(program);
        CHECK(0, "%s: clBuildProgram returned %d:\n%s", what, error, log);
        free(log);
        return;
    }
    cl_kernel kernel = clCreateKernel(program, "spec_values", &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "%s: clCreateKernel: %d", what, error);
    if (kernel == NULL)
        return;
    uint64_t words[CONSTANTS];
    memset(words, 0x5a, sizeof(words));
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                   sizeof(words), words, &error);
    CHECK(buffer != NULL && error == CL_SUCCESS, "%s: clCreateBuffer: %d", what, error);
    if (buffer != NULL)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(buffer), &buffer));
        const size_t one = 1;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &one, &one, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(words), words, 0, NULL,
                                       NULL));
        for (int i = 0; i < CONSTANTS; ++i)
            CHECK(words[i] == expected[i], "%s: constant %d is 0x%llx, not 0x%llx", what, i + 1,
                  (unsigned long long)words[i], (unsigned long long)expected[i]);
        CHECK_CALL(clReleaseMemObject(buffer));
    }
    CHECK_CALL(clReleaseKernel(kernel));
}

int main(int argc, char** argv)
{
    size_t length = 0;
    char* spirv = argc == 2 ? ReadFile(argv[1], &length) : NULL;
    if (spirv == NULL)
    {
        fprintf(stderr, "usage: api_il_program <module.spv> (a readable, non-empty file)\n");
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
    cl_int error = 1;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    if (context == NULL || queue == NULL)
        return 1;

    /* Unset: the defaults. The program hands back its module. */
    cl_program unset = clCreateProgramWithIL(context, spirv, length, &error);
    CHECK(unset != NULL && error == CL_SUCCESS, "clCreateProgramWithIL: %d", error);
    if (unset != NULL)
    {
        char* copy = malloc(length);
        size_t copied = 0;
        CHECK_CALL(clGetProgramInfo(unset, CL_PROGRAM_IL, length, copy, &copied));
        CHECK(copied == length && memcmp(copy, spirv, length) == 0,
              "CL_PROGRAM_IL differs from the module (%zu of %zu bytes)", copied, length);
        free(copy);
        RunAndCompare(context, queue, unset, kDefaults, "defaults");
        CHECK_CALL(clReleaseProgram(unset));
    }

    /* The module at an odd address builds and runs the same. */
    char* shifted = malloc(length + 1);
    memcpy(shifted + 1, spirv, length);
    cl_program odd = clCreateProgramWithIL(context, shifted + 1, length, &error);
    CHECK(odd != NULL && error == CL_SUCCESS, "clCreateProgramWithIL at an odd address: %d", error);
    if (odd != NULL)
    {
        RunAndCompare(context, queue, odd, kDefaults, "odd address");
        CHECK_CALL(clReleaseProgram(odd));
    }
    free(shifted);

    /* Set through the extension's form of the creation. */
    clCreateProgramWithILKHR_fn createKHR = (clCreateProgramWithILKHR_fn)
        clGetExtensionFunctionAddressForPlatform(platform, "clCreateProgramWithILKHR");
    CHECK(createKHR != NULL, "clCreateProgramWithILKHR has no address");
    cl_program set = createKHR != NULL ? createKHR(context, spirv, length, &error) : NULL;
    CHECK(set != NULL && error == CL_SUCCESS, "clCreateProgramWithILKHR: %d", error);
    if (set != NULL)
    {
        const uint32_t wide = 0;
        CHECK(clSetProgramSpecializationConstant(set, 2, sizeof(wide), &wide) == CL_INVALID_VALUE,
              "a 4-byte value for the 1-byte constant is taken");
        CHECK(clSetProgramSpecializationConstant(set, 99, sizeof(wide), &wide) ==
                  CL_INVALID_SPEC_ID,
              "an unknown id is taken");
        for (int i = 0; i < CONSTANTS; ++i)
            CHECK_CALL(clSetProgramSpecializationConstant(set, (cl_uint)(i + 1), kSizes[i],
                                                          &kSet[i]));
        RunAndCompare(context, queue, set, kSet, "set");
        CHECK_CALL(clReleaseProgram(set));
    }

    /* A SPIR-V module is no binary of the device. */
    const unsigned char* bytes = (const unsigned char*)spirv;
    cl_int status = 1;
    cl_program binary =
        clCreateProgramWithBinary(context, 1, &device, &length, &bytes, &status, &error);
    CHECK(binary == NULL && error == CL_INVALID_BINARY && status == CL_INVALID_BINARY,
          "SPIR-V as a binary: program %p, error %d, status %d", (void*)binary, error, status);

    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    free(spirv);
    if (failures == 0)
        printf("programs from IL: PASSED\n");
    return failures == 0 ? 0 : 1;
}
