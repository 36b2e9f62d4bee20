/*
 * Asks Linux through arch_prctl for AMX tile data, then reads the permission mask back; a failure
 * of either call counts as not granted.
 */
#include "RuntimeBuiltins.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr long ARCH_GET_XCOMP_PERM = 0x1022;
constexpr long ARCH_REQ_XCOMP_PERM = 0x1023;
// A feature number, not a mask: 1 << 18 is 0x40000.
constexpr unsigned long XFEATURE_XTILEDATA = 18;
/// Permission mask bits 17 (tile configuration) and 18 (tile data).
constexpr uint64_t XFEATURE_MASK_XTILE = 0x60000;
} // namespace

namespace Zemyx::OpenCL::Utils
{

bool requestPermXtileData()
{
    if (syscall(SYS_arch_prctl, ARCH_REQ_XCOMP_PERM, XFEATURE_XTILEDATA) != 0)
        return false;
    uint64_t mask = 0;
    if (syscall(SYS_arch_prctl, ARCH_GET_XCOMP_PERM, &mask) != 0)
        return false;
    return (mask & XFEATURE_MASK_XTILE) != 0;
}

} // namespace Zemyx::OpenCL::Utils
