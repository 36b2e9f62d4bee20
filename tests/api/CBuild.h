/* Building a program from OpenCL C or from an IL file in the C test programs:
 * a failed build is a failed check that prints the options, the result and
 * the build log. */
#pragma once

#include <CL/cl.h>

#include <stdio.h>

#include "CChecks.h"

/* Builds `program` for `device` with `options`; a failed build is a failed
   check with the build log, and the program is released: null. */
static cl_program BuildWithLog(cl_program program, cl_device_id device, const char* options)
{
    cl_int error = clBuildProgram(program, 1, &device, options, NULL, NULL);
    if (error != CL_SUCCESS)
    {
        char log[8192] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        CHECK(0, "build with \"%s\": %d\n%s", options, error, log);
        clReleaseProgram(program);
        return NULL;
    }
    return program;
}

static cl_program BuildFromSource(cl_context context, cl_device_id device, const char* source,
                                  const char* options)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return NULL;
    return BuildWithLog(program, device, options);
}

/* The bytes of the file at `path`, at most `capacity` of them; 0 (a failed
   check) when the file cannot be read or does not fit. */
static inline size_t ReadFileBytes(const char* path, unsigned char* bytes, size_t capacity)
{
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL, "cannot open %s", path);
    if (file == NULL)
        return 0;
    const size_t size = fread(bytes, 1, capacity, file);
    const int whole = size < capacity && feof(file);
    fclose(file);
    CHECK(size > 0 && whole, "%s: %zu bytes read of a buffer of %zu", path, size, capacity);
    return size > 0 && whole ? size : 0;
}

static inline cl_program BuildFromIL(cl_context context, cl_device_id device, const void* il,
                                     size_t size, const char* options)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithIL(context, il, size, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithIL: %d", error);
    if (program == NULL)
        return NULL;
    return BuildWithLog(program, device, options);
}
