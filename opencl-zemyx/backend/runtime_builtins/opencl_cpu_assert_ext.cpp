/*
 * Ends kernel execution at two scopes: a failed assertion or an executed unreachable point reports
 * to stderr and aborts the whole process, while the exit and fail-work-group entry points hand
 * over to the device backend for the current group only.
 */
#include "GroupExit.h"
#include "RuntimeBuiltins.h"

#include "llvm/Support/Mutex.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/// Taken by the first assertion or unreachable report and never released: the
/// process aborts while holding it, so exactly one report reaches stderr.
llvm::sys::SmartMutex<false> m_lock;

[[noreturn]] void flushAndAbort()
{
    // abort() need not flush stdio buffers, so the report could be lost if stderr were buffered.
    fflush(stderr);
    abort();
}
} // namespace

extern "C" void __devicelib_assert_fail_opencl(const char* expr, const char* file, int line,
                                               const char* func, uint64_t gx, uint64_t gy,
                                               uint64_t gz, uint64_t lx, uint64_t ly, uint64_t lz)
{
    m_lock.lock();
    fprintf(stderr,
            "%s:%d: %s: global id: [%ld,%ld,%ld], local id: [%ld,%ld,%ld] Assertion `%s` failed.\n",
            file, line, func, long(gx), long(gy), long(gz), long(lx), long(ly), long(lz), expr);
    flushAndAbort();
}

// Empty because a failed assertion prints and aborts at once, leaving no stored record to read
// back.
extern "C" void __devicelib_assert_read_opencl(void*) {}

extern "C" void __opencl_unreachable(const char* text)
{
    m_lock.lock();
    fprintf(stderr, "Compiler Error! UNREACHABLE executed: %s\n", text);
    flushAndAbort();
}

extern "C" void __devicelib_exit()
{
    Zemyx::OpenCL::DeviceBackend::exitCurrentGroup();
}

extern "C" void __opencl_fail_work_group()
{
    Zemyx::OpenCL::DeviceBackend::failCurrentGroup();
}

extern "C" int __opencl_atexit(void (*)())
{
    return 0;
}
