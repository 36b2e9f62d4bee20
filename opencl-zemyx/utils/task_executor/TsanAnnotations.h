#pragma once

// TBB's own synchronisation is not instrumented, so ThreadSanitizer cannot see
// that work handed to TBB on one thread and run on another is ordered. These
// annotations state that ordering at the points where work crosses into and
// out of TBB; without ThreadSanitizer they only name the address.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define ZEMYX_TSAN_ACQUIRE(addr) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(addr)))
#define ZEMYX_TSAN_RELEASE(addr) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(addr)))
#else
#define ZEMYX_TSAN_ACQUIRE(addr) ((void)(addr))
#define ZEMYX_TSAN_RELEASE(addr) ((void)(addr))
#endif

#include <atomic>
#include <utility>

namespace Zemyx::OpenCL::TaskExecutor
{

/// Wraps a function object handed to TBB on one thread and run on another, so
/// that everything the submitter did before is seen as ordered before the run.
/// The sync address is read before the ordering is established, so it is only
/// ever accessed atomically, with release and acquire so that the read is
/// ordered after what the submitter wrote there before (TBB recycles task
/// memory without ThreadSanitizer seeing it).
template <class F> class tsan_handoff
{
public:
    tsan_handoff(F&& body, const void* sync) : m_body(std::move(body))
    {
        __atomic_store_n(&m_sync, sync, __ATOMIC_RELEASE);
        ZEMYX_TSAN_RELEASE(sync);
    }
    tsan_handoff(tsan_handoff&& other) noexcept : m_body(std::move(other.m_body))
    {
        const void* sync = __atomic_load_n(&other.m_sync, __ATOMIC_ACQUIRE);
        __atomic_store_n(&m_sync, sync, __ATOMIC_RELEASE);
        ZEMYX_TSAN_RELEASE(sync);
    }
    tsan_handoff(const tsan_handoff&) = delete;

    void operator()() const
    {
        const void* sync = __atomic_load_n(&m_sync, __ATOMIC_ACQUIRE);
        ZEMYX_TSAN_ACQUIRE(sync);
        m_body();
    }

private:
    mutable F m_body;
    /// Only ever accessed atomically, and never initialised otherwise.
    const void* m_sync;
};

} // namespace Zemyx::OpenCL::TaskExecutor
