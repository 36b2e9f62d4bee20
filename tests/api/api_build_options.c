/* The option string clBuildProgram and clCompileProgram hand the build
 * service, seen where the application sees it: CL_PROGRAM_BUILD_OPTIONS of a
 * program built or compiled through the ICD loader with the real back end.
 * The caller's options come first, then, after one blank,
 * OPENCL_PROGRAM_COMPILE_OPTIONS, read on every call. Exit status 0 when
 * every case holds. */

#define _GNU_SOURCE
#include <CL/cl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CChecks.h"

struct Case
{
    /* NULL and "" are different cases: a variable that is set but empty still adds the separating
       blank. */
    const char* variable; /* NULL: unset */
    const char* options;
    const char* expected;
};

/* The blank depends on the variable being set, not on either string having text: "" with NULL
   options expects " ", while an unset variable leaves the caller's options unchanged. */
static const struct Case cases[] = {
    {NULL, NULL, ""},
    {NULL, "-cl-opt-disable", "-cl-opt-disable"},
    {"", NULL, " "},
    {"", "-cl-opt-disable", "-cl-opt-disable "},
    {"-cl-fast-relaxed-math", NULL, " -cl-fast-relaxed-math"},
    {"-cl-fast-relaxed-math", "-cl-opt-disable", "-cl-opt-disable -cl-fast-relaxed-math"},
};

int main(void)
{
    cl_platform_id platform = NULL;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0)
    {
        fprintf(stderr, "no platform\n");
        return 1;
    }
    cl_device_id device = NULL;
    cl_int error = clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL);
    CHECK(error == CL_SUCCESS, "clGetDeviceIDs: %d", error);
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(error == CL_SUCCESS, "clCreateContext: %d", error);
    /* The loop needs both the device and the context, so a failure in either ends the run here. */
    if (failures != 0)
        return 1;

    const char* source = "kernel void k(global int* p) { p[get_global_id(0)] = 1; }";
    /* The table is walked twice, first through clBuildProgram and then through clCompileProgram.
       With six rows, i = 8 compiles cases[2]. */
    for (size_t i = 0; i < 2 * sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const int compile = i >= sizeof(cases) / sizeof(cases[0]);
        const struct Case* c = &cases[compile ? i - sizeof(cases) / sizeof(cases[0]) : i];
        /* Each pass sets or unsets the variable, so a value from the previous row cannot carry
           over. */
        if (c->variable != NULL)
            setenv("OPENCL_PROGRAM_COMPILE_OPTIONS", c->variable, 1);
        else
            unsetenv("OPENCL_PROGRAM_COMPILE_OPTIONS");
        /* A new program for each case keeps the options of an earlier build out of the query. */
        cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
        CHECK(error == CL_SUCCESS, "case %zu: clCreateProgramWithSource: %d", i, error);
        if (program == NULL)
            continue;
        error = compile ? clCompileProgram(program, 1, &device, c->options, 0, NULL, NULL, NULL,
                                           NULL)
                        : clBuildProgram(program, 1, &device, c->options, NULL, NULL);
        CHECK(error == CL_SUCCESS, "case %zu: %s: %d", i,
              compile ? "clCompileProgram" : "clBuildProgram", error);
        char options[128];
        size_t size = 0;
        /* The fill makes bytes the query did not write, a missing terminator included, show up as
           a mismatch. */
        memset(options, 'X', sizeof(options));
        error = clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_OPTIONS, sizeof(options),
                                      options, &size);
        CHECK(error == CL_SUCCESS, "case %zu: CL_PROGRAM_BUILD_OPTIONS: %d", i, error);
        if (error == CL_SUCCESS)
        {
            /* The reported size counts the terminator: "-cl-opt-disable " has 16 characters, so 17
               is expected. In the message, the test for size 0 keeps the unsigned size - 1 from
               wrapping. */
            CHECK(size == strlen(c->expected) + 1 && strcmp(options, c->expected) == 0,
                  "case %zu: options \"%.*s\" (%zu bytes), expected \"%s\"", i,
                  (int)(size > 0 ? size - 1 : 0), options, size, c->expected);
        }
        CHECK(clReleaseProgram(program) == CL_SUCCESS, "case %zu: clReleaseProgram", i);
    }
    CHECK(clReleaseContext(context) == CL_SUCCESS, "clReleaseContext");
    return failures == 0 ? 0 : 1;
}
