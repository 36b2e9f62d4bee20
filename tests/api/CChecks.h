/* The check macro of the C test programs: a failed check prints where and
 * why, and counts itself in `failures`; the program's exit status follows
 * the count. CHECK_CALL checks that an OpenCL call answered CL_SUCCESS (the
 * program includes the OpenCL headers before it uses it). Checks may run on
 * several threads at once: the count is atomic. */
#pragma once

#include <stdatomic.h>
#include <stdio.h>

static atomic_int failures = 0;

#define CHECK(condition, ...)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            fprintf(stderr, "FAILED %s:%d: ", __FILE__, __LINE__);                                 \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fprintf(stderr, "\n");                                                                 \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

#define CHECK_CALL(call)                                                                           \
    do                                                                                             \
    {                                                                                              \
        cl_int result_ = (call);                                                                   \
        CHECK(result_ == CL_SUCCESS, "%s returned %d", #call, result_);                           \
    } while (0)
