#include "RuntimeBuiltins.h"
#include "opencl_printf_ext.h"

#include "llvm/Support/Mutex.h"

#include <cstdio>
#include <mutex>

namespace
{
/// Serialises kernel printf output: one call's text is contiguous on standard
/// output. Recursive, so a formatter that re-enters cannot deadlock.
llvm::sys::SmartMutex<false> m_lock;
} // namespace

/// OpenCL C's printf answers 0 when it succeeds and -1 when it fails, not the
/// number of characters C's printf counts.
int __opencl_printf(const char* format, char* args)
{
    std::lock_guard<llvm::sys::SmartMutex<false>> guard(m_lock);
    Zemyx::OpenCL::DeviceBackend::StreamOutputAccumulator out(stdout);
    return Zemyx::OpenCL::DeviceBackend::printFormatCommon(out, format, args) < 0 ? -1 : 0;
}
