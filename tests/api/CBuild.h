/* Building a program from OpenCL C in the C test programs: a failed build is
 * a failed check that prints the options, the result and the build log. */
#pragma once

#include <CL/cl.h>

#include "CChecks.h"

static cl_program BuildFromSource(cl_context context, cl_device_id device, const char* source,
                                  const char* options)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return NULL;
    error = clBuildProgram(program, 1, &device, options, NULL, NULL);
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
