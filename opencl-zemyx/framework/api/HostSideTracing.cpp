#include "HostSideTracing.h"

#include <immintrin.h>
#include <sched.h>

#include <mutex>

namespace Zemyx::OpenCL::Framework::HostSideTracing
{

std::atomic<std::uint32_t> tracingState{0};
std::atomic<TracingHandle*> tracingHandle[MAX_TRACING_HANDLES] = {};
std::atomic<std::size_t> tracingHandleCount{0};
std::atomic<std::uint32_t> tracingCorrelationId{0};

void Backoff::Wait()
{
    if (m_count <= 15)
    {
        for (unsigned i = 0; i < m_count; ++i)
            _mm_pause();
        m_count *= 2;
    }
    else
    {
        sched_yield();
    }
}

bool addTracingClient()
{
    // A call made inside a traced call (from a callback, or by the operation)
    // passes a waiting writer: its outer call holds a count the writer waits
    // for, so stopping it would stop both.
    const bool nested = TracedCallDepth() > 0;
    std::uint32_t value = tracingState.load();
    Backoff backoff;
    for (;;)
    {
        if ((value & TRACING_ENABLED) == 0)
            return false;
        const bool blocked =
            (value & TRACING_WRITER) != 0 || (!nested && (value & TRACING_WRITER_WAITING) != 0);
        if (!blocked)
        {
            if (tracingState.compare_exchange_weak(value, value + 1))
                return true;
            continue;
        }
        backoff.Wait();
        value = tracingState.load();
    }
}

void removeTracingClient() { tracingState.fetch_sub(1); }

namespace
{
/// Writers take the bit one at a time, so the waiting bit has one owner.
std::mutex& WriterMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
} // namespace

void AcquireWriter()
{
    WriterMutex().lock();
    std::uint32_t value = tracingState.fetch_or(TRACING_WRITER_WAITING) | TRACING_WRITER_WAITING;
    Backoff backoff;
    for (;;)
    {
        if ((value & TRACING_CALLERS) == 0)
        {
            const std::uint32_t taken = (value & ~TRACING_WRITER_WAITING) | TRACING_WRITER;
            if (tracingState.compare_exchange_weak(value, taken))
                return;
            continue;
        }
        backoff.Wait();
        value = tracingState.load();
    }
}

void ReleaseWriter()
{
    tracingState.fetch_and(~TRACING_WRITER);
    WriterMutex().unlock();
}

int& TracedCallDepth()
{
    thread_local int depth = 0;
    return depth;
}

void Dispatch(cl_uint functionId, TracingCallRecord& record,
              cl_ulong (&clientSlots)[MAX_TRACING_HANDLES])
{
    for (std::size_t i = 0; i < tracingHandleCount.load(std::memory_order_acquire); ++i)
    {
        TracingHandle* handle = tracingHandle[i].load(std::memory_order_acquire);
        if (handle == nullptr || !handle->Selects(functionId))
            continue;
        record.clientSlot = &clientSlots[i];
        handle->callback(functionId, &record, handle->userData);
    }
}

} // namespace Zemyx::OpenCL::Framework::HostSideTracing
