#pragma once

#include <atomic>
#include <thread>

namespace Zemyx::OpenCL::Utils
{

/// The link an element of an IntrusiveMpscQueue carries. An element is in at
/// most one such queue at a time, and at most once.
class MpscQueueLink
{
    template <class T> friend class IntrusiveMpscQueue;
    std::atomic<MpscQueueLink*> m_mpscNext{nullptr};
};

/// A first-in first-out list of elements that carry their own link: any
/// number of threads push, one thread at a time looks at the front and
/// removes it. A push is one exchange and one store, a look or a removal
/// plain reads and writes of the consumer's own head; nothing allocates and
/// nothing locks. The list owns nothing: what keeps an element alive while it
/// is listed is the caller's business.
///
/// A push becomes visible in two steps (it takes the tail, then links the
/// element behind the previous one), so a look that falls between them sees
/// the list end before that element; the pusher must then ask the consumer
/// for another look, as a pusher that wakes the consumer after its push does
/// anyway. A removal of the front that falls between them waits the other
/// step out.
template <class T> class IntrusiveMpscQueue
{
public:
    IntrusiveMpscQueue() = default;
    IntrusiveMpscQueue(const IntrusiveMpscQueue&) = delete;
    IntrusiveMpscQueue& operator=(const IntrusiveMpscQueue&) = delete;

    /// Appends `element`; any thread.
    void Push(T* element) noexcept { PushLink(static_cast<MpscQueueLink*>(element)); }

    /// The front element, or null when the list is empty as far as the
    /// consumer can see. Consumer only.
    T* Front() noexcept
    {
        if (m_head == &m_stub)
        {
            MpscQueueLink* next = m_stub.m_mpscNext.load(std::memory_order_acquire);
            if (next == nullptr)
                return nullptr;
            m_head = next;
        }
        return static_cast<T*>(m_head);
    }

    /// Removes the front element that Front returned and returns it. Consumer
    /// only; the list must not be empty.
    T* PopFront() noexcept
    {
        Front();
        MpscQueueLink* head = m_head;
        MpscQueueLink* next = head->m_mpscNext.load(std::memory_order_acquire);
        if (next == nullptr)
        {
            // The front is the last element, or the one whose follower is
            // being linked. The stub goes behind a last element, so that the
            // head always has somewhere to move.
            if (m_tail.load(std::memory_order_acquire) == head)
                PushLink(&m_stub);
            while ((next = head->m_mpscNext.load(std::memory_order_acquire)) == nullptr)
                std::this_thread::yield();
        }
        m_head = next;
        return static_cast<T*>(head);
    }

private:
    void PushLink(MpscQueueLink* link) noexcept
    {
        link->m_mpscNext.store(nullptr, std::memory_order_relaxed);
        MpscQueueLink* previous = m_tail.exchange(link, std::memory_order_acq_rel);
        previous->m_mpscNext.store(link, std::memory_order_release);
    }

    /// Stands in the list whenever the consumer has taken everything else.
    MpscQueueLink m_stub;
    /// The consumer's; the stub or the front element.
    MpscQueueLink* m_head = &m_stub;
    std::atomic<MpscQueueLink*> m_tail{&m_stub};
};

} // namespace Zemyx::OpenCL::Utils
