#pragma once

#include <atomic>
#include <cstdint>

namespace Zemyx::OpenCL::TaskExecutor::utils
{

/// A reusable spinning barrier. After each completed round the epoch advances
/// and the arrived count is back at 0. Waiters spin with pause instructions,
/// then yield, then sleep in steps growing from 2 us to 100 us.
class SpinBarrier
{
public:
    explicit SpinBarrier(uint64_t participants = 0, bool oneShot = false)
        : m_participants(participants), m_oneShot(oneShot)
    {
    }
    SpinBarrier(const SpinBarrier&) = delete;
    SpinBarrier& operator=(const SpinBarrier&) = delete;

    /// Sets the participant count; only while nobody waits.
    void initialize(uint64_t participants, bool oneShot = false)
    {
        m_participants = participants;
        m_oneShot = oneShot;
    }

    /// Arrives and waits for the round to complete; true for the last arrival.
    /// A one-shot barrier that completed a round no longer waits (false).
    bool wait();

    uint64_t epoch() const { return m_epoch.load(); }

private:
    bool arrive(bool spin);

    uint64_t m_participants;
    std::atomic<uint64_t> m_arrived{0};
    std::atomic<uint64_t> m_epoch{0};
    bool m_oneShot;
};

/// Prints the calling thread's call stack to standard output.
void print_call_stack();

namespace internal
{
/// Formatted diagnostics to standard output.
class Tracer
{
public:
    Tracer(const char* function, bool prefix, bool newline)
        : m_function(function), m_prefix(prefix), m_newline(newline)
    {
    }
    void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    const char* m_function;
    bool m_prefix;
    bool m_newline;
};
} // namespace internal

} // namespace Zemyx::OpenCL::TaskExecutor::utils
