/* Whether this processor can run code built for the tier that
 * CL_CONFIG_CPU_TARGET_ARCH forces. A test process forced to a tier above the
 * host compiles for instructions the host lacks and dies of SIGILL at the
 * first kernel, so such a process skips instead (exit status
 * ZEMYX_SKIP_STATUS, ctest's SKIP_RETURN_CODE). Usable from C and C++. */
#ifndef ZEMYX_TESTS_HOST_TIER_H
#define ZEMYX_TESTS_HOST_TIER_H

#include <stdlib.h>
#include <string.h>

#define ZEMYX_SKIP_STATUS 77

static inline int ZemyxHostRunsForcedTier(void)
{
    const char* tier = getenv("CL_CONFIG_CPU_TARGET_ARCH");
    if (tier == NULL || *tier == '\0')
        return 1;
    __builtin_cpu_init();
    if (strcmp(tier, "tarvo1") == 0)
        return __builtin_cpu_supports("sse4.2");
    if (strcmp(tier, "tarvo2") == 0)
        return __builtin_cpu_supports("avx");
    if (strcmp(tier, "tarvo3") == 0)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (strncmp(tier, "tarvo", 5) != 0 || atoi(tier + 5) < 4)
        return 1; /* not a tier name: the library decides */
    /* Every tier from 4 on holds at least these. */
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}

#endif
