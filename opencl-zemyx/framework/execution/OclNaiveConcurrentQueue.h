#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::Utils
{

/// A double-ended queue guarded by its own mutex. Every operation holds the
/// mutex for its own duration only. The storage is a ring that only grows, so
/// a queue in steady state appends and pops without allocating. The element
/// count is mirrored in an atomic, so finding the queue empty takes no lock.
template <class T> class OclNaiveConcurrentQueue
{
public:
    OclNaiveConcurrentQueue() = default;
    OclNaiveConcurrentQueue(const OclNaiveConcurrentQueue&) = delete;
    OclNaiveConcurrentQueue& operator=(const OclNaiveConcurrentQueue&) = delete;

    void PushBack(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == m_ring.size())
            Grow();
        m_ring[(m_head + m_count) % m_ring.size()] = value;
        ++m_count;
        m_published.store(m_count, std::memory_order_release);
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

    bool IsEmpty() const { return Size() == 0; }

    /// A copy of the front element; false when the queue is empty.
    bool Front(T& out) const
    {
        // Empty as of some moment during this call: a push that races it is
        // taken as coming after it.
        if (m_published.load(std::memory_order_acquire) == 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0)
            return false;
        out = m_ring[m_head];
        return true;
    }

    /// Removes the front element and returns it. The caller guarantees the
    /// queue is not empty.
    T PopFront()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        T value = std::move(m_ring[m_head]);
        m_ring[m_head] = T();
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
        m_published.store(m_count, std::memory_order_release);
        return value;
    }

    /// PopFront and Front under one hold of the mutex: the removed element
    /// goes to `popped` (so it is destroyed outside the lock), and a copy of
    /// the new front to `next` when there is one.
    bool PopFrontAndPeek(T& popped, T& next)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        popped = std::move(m_ring[m_head]);
        m_ring[m_head] = T();
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
        m_published.store(m_count, std::memory_order_release);
        if (m_count == 0)
            return false;
        next = m_ring[m_head];
        return true;
    }

private:
    void Grow()
    {
        std::vector<T> bigger(m_ring.empty() ? 16 : m_ring.size() * 2);
        for (size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_ring[(m_head + i) % m_ring.size()]);
        m_ring.swap(bigger);
        m_head = 0;
    }

    mutable std::mutex m_mutex;
    std::vector<T> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    /// m_count as of the last change, readable without the mutex.
    std::atomic<size_t> m_published{0};
};

} // namespace Zemyx::OpenCL::Utils
