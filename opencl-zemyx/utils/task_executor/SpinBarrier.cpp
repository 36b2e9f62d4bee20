/*
 * Lets a fixed number of threads meet, round after round, through an arrival count and an epoch
 * that moves once per round. Each arrival counts itself in; the last one brings the count back to
 * 0, then advances the epoch the others poll. A count that does not add up prints a diagnostic and
 * the call stack, then aborts the process.
 */
#include "SpinBarrier.h"

#include "ThreadUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <sched.h>
#include <unistd.h>

namespace Zemyx::OpenCL::TaskExecutor::utils
{

namespace
{
const char* const kBarrierSource = "utils/task_executor/enhancements/spin_barrier";

[[noreturn]] void brokenBarrier(int line, const char* expression)
{
    print_call_stack();
    internal::Tracer("SpinBarrier", false, false)
        .trace("%s:%d, assertion %s: %s\n", kBarrierSource, line, expression, "Broken barrier");
    fflush(stdout);
    fflush(stderr);
    abort();
}

/// Waits until the epoch moves away from `epoch`: 100 checks of ten pause
/// instructions, 100 yields, then sleeps of (check number / 100) microseconds
/// with the check number growing by 100 per sleep up to 10000.
void spinUntilEpochMoves(const std::atomic<uint64_t>& epochCounter, uint64_t epoch)
{
    unsigned check = 0;
    while (epochCounter.load(std::memory_order_acquire) == epoch)
    {
        if (check < 100)
        {
            for (int i = 0; i < 10; ++i)
                hw_pause();
            ++check;
        }
        else if (check < 200)
        {
            sched_yield();
            ++check;
        }
        else
        {
            usleep(check / 100);
            if (check < 10000)
                check += 100;
        }
    }
}
} // namespace

bool SpinBarrier::arrive(bool spin)
{
    if (m_oneShot && m_epoch.load() != 0)
        return false;
    // Read before counting in: read afterwards, the epoch might already have been advanced by the
    // last arrival, and this thread would wait for a round that is not its own.
    const uint64_t epoch = m_epoch.load(std::memory_order_acquire);
    const uint64_t arrived = m_arrived.fetch_add(1) + 1;
    // With 4 participants the arrivals see 1 to 4; a fifth before the reset aborts. With 0
    // participants even the first arrival aborts, so a default-constructed barrier needs
    // initialize first.
    if (arrived > m_participants)
        brokenBarrier(__LINE__, "threadsLeft >= 0");
    if (arrived < m_participants)
    {
        if (spin)
            spinUntilEpochMoves(m_epoch, epoch);
        return false;
    }
    // Last arrival: everybody of this round is in, so nobody else touches the
    // counters until the epoch moves.
    if (m_arrived.fetch_sub(m_participants) - m_participants != 0)
        brokenBarrier(__LINE__, "threadsLeft == 0");
    // The count must be back at 0 by now, since released waiters may arrive for the next round at
    // once. The release order pairs with the acquire load of the polling loop.
    if (m_epoch.fetch_add(1, std::memory_order_release) != epoch)
        brokenBarrier(__LINE__, "epoch == 0");
    return true;
}

bool SpinBarrier::wait() { return arrive(true); }

void print_call_stack()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    fflush(stdout);
    fflush(stderr);
    void* frames[100];
    const int count = backtrace(frames, 100);
    internal::Tracer("print_call_stack", true, false).trace("Call stack info (%d):\n", count);
    // Writes to the descriptor, past stdio, so the header line must be flushed first, which trace
    // does.
    backtrace_symbols_fd(frames, count, STDOUT_FILENO);
}

void internal::Tracer::trace(const char* format, ...) const
{
    char fullFormat[1024];
    const char* effectiveFormat = format;
    if (m_prefix)
    {
        snprintf(fullFormat, sizeof(fullFormat), "[%s] %s", m_function, format);
        effectiveFormat = fullFormat;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The limit of 1023 leaves at most 1022 characters, so an added newline and terminator still
    // fit at indexes 1022 and 1023.
    vsnprintf(text, m_newline ? 1023 : sizeof(text), effectiveFormat, args);
#pragma GCC diagnostic pop
    va_end(args);
    if (m_newline)
    {
        size_t length = strlen(text);
        if (length == 0 || text[length - 1] != '\n')
        {
            text[length] = '\n';
            text[length + 1] = '\0';
        }
    }
    fputs(text, stdout);
    fflush(stdout);
}

} // namespace Zemyx::OpenCL::TaskExecutor::utils
