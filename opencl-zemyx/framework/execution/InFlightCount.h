#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Zemyx::OpenCL::Framework
{

/// The calling thread's slot number: threads get numbers in the order they
/// first count.
inline unsigned ThisThreadsSlot()
{
    static std::atomic<unsigned> next{0};
    thread_local const unsigned mine = next.fetch_add(1, std::memory_order_relaxed);
    return mine;
}

/// A count of units in flight that many threads take and give back, and one
/// waiter reads: `Counter` is the counter of a slot (std::atomic<uint64_t>).
///
/// Each thread counts on a slot of its own (threads beyond the slots share
/// them): the units it takes, and the units it gives back, which are often
/// units other threads took (a worker completes what an application thread
/// submitted). So no cache line moves between threads per unit. Both
/// figures only grow; the number in flight is the sum of what was taken less
/// the sum of what was given back, read by the waiter alone.
template <class Counter> class InFlightCount
{
public:
    void Add() { Mine().taken.fetch_add(1); }
    void Remove()
    {
        Mine().given.fetch_add(1);
        // A waiter raises the mark before it reads the slots under the
        // mutex, so one of the two sees the other.
        if (m_waiters.load() != 0)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed.notify_all();
        }
    }
    /// Until no more than `own` are left, or until none has been taken or
    /// given back for `patience`: a kernel that never ends, or a command an
    /// application thread handed over just as the library began to unload
    /// (device lists are flushed no more then), would hold the process for
    /// good.
    void WaitUntilAtMost(long own, std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiters.fetch_add(1);
        Reading seen = Read();
        for (;;)
        {
            if (seen.inFlight <= own)
            {
                // The slots are read one after another, so the sum is no
                // moment's count. But when a second reading finds no slot
                // took a unit meanwhile, then between the two readings each
                // slot held at most what the first one found (gives only
                // lower a slot), all at once: at that moment no more than
                // the first sum were in flight.
                const Reading again = Read();
                if (again.taken == seen.taken)
                    break;
                // Commands are still being handed over: read again once
                // the completions waiting for the mutex have had it.
                seen = again;
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
                continue;
            }
            Reading now{};
            if (!m_changed.wait_for(lock, patience, [&] {
                    now = Read();
                    return now.taken != seen.taken || now.given != seen.given;
                }))
                break;
            seen = now;
        }
        m_waiters.fetch_sub(1);
    }

private:
    struct alignas(64) Slot
    {
        Counter taken{0};
        Counter given{0};
    };
    static constexpr unsigned kSlots = 64;

    struct Reading
    {
        long inFlight = 0;
        uint64_t taken = 0;
        uint64_t given = 0;
    };
    Reading Read() const
    {
        Reading result;
        for (const Slot& slot : m_slots)
        {
            const uint64_t given = slot.given.load();
            const uint64_t taken = slot.taken.load();
            result.given += given;
            result.taken += taken;
            result.inFlight += static_cast<long>(taken) - static_cast<long>(given);
        }
        return result;
    }

    Slot& Mine() { return m_slots[ThisThreadsSlot() % kSlots]; }

    Slot m_slots[kSlots];
    alignas(64) std::atomic<int> m_waiters{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace Zemyx::OpenCL::Framework
