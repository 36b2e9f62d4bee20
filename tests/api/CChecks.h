/* The check macro of the C test programs: a failed check prints where and
 * why, and counts itself in `failures`; the program's exit status follows
 * the count. */
#pragma once

#include <stdio.h>

static int failures = 0;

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
