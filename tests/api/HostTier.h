/* Whether this processor can run code built for the tier that
 * CL_CONFIG_CPU_TARGET_ARCH forces. A test process forced to a tier above the
 * host compiles for instructions the host lacks and dies of SIGILL at the
 * first kernel, so such a process skips instead (exit status
 * ZEMYX_SKIP_STATUS, ctest's SKIP_RETURN_CODE). Usable from C and C++.
 *
 * A tier holds its own features and those of every tier below it, as the
 * library's processor detection assigns them; the cases below fall through
 * from the forced tier down to tier 1. */
#ifndef ZEMYX_TESTS_HOST_TIER_H
#define ZEMYX_TESTS_HOST_TIER_H

#include <stdlib.h>
#include <string.h>

#define ZEMYX_SKIP_STATUS 77

static inline int ZemyxHostRunsForcedTier(void)
{
    const char* tier = getenv("CL_CONFIG_CPU_TARGET_ARCH");
    if (tier == NULL || strncmp(tier, "tarvo", 5) != 0)
        return 1; /* no tier forced: the library detects the host's own */
    const int forced = atoi(tier + 5);
    __builtin_cpu_init();
    int runs = 1;
    switch (forced)
    {
    case 10:
    case 9:
        return 0; /* their features are not known to __builtin_cpu_supports */
    case 8:
        runs = runs && __builtin_cpu_supports("amx-tile") && __builtin_cpu_supports("amx-int8") &&
               __builtin_cpu_supports("amx-bf16");
        /* fall through */
    case 7:
        runs = runs && __builtin_cpu_supports("wbnoinvd") && __builtin_cpu_supports("clwb") &&
               __builtin_cpu_supports("pconfig");
        /* fall through */
    case 6:
        runs = runs && __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("avx512vpopcntdq");
        /* fall through */
    case 5:
        runs = runs && __builtin_cpu_supports("avx512vnni");
        /* fall through */
    case 4:
        runs = runs && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
        /* fall through */
    case 3:
        runs = runs && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        /* fall through */
    case 2:
        runs = runs && __builtin_cpu_supports("avx");
        /* fall through */
    case 1:
        return runs && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2");
    default:
        return 1; /* not a tier name: the library refuses it */
    }
}

#endif
