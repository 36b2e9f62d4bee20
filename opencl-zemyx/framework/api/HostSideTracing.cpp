#include "HostSideTracing.h"

#include <immintrin.h>
#include <sched.h>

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
    std::uint32_t expected = TRACING_ENABLED | (tracingState.load() & TRACING_CALLERS);
    if (tracingState.compare_exchange_strong(expected, expected + 1))
        return true;
    Backoff backoff;
    for (;;)
    {
        // `expected` now holds the value found.
        if ((expected & TRACING_ENABLED) == 0)
            return false;
        // Never expect a writer's value: wait until the writer is gone.
        expected &= ~TRACING_WRITER;
        backoff.Wait();
        if (tracingState.compare_exchange_strong(expected, expected + 1))
            return true;
    }
}

void removeTracingClient() { tracingState.fetch_sub(1); }

void AcquireWriter()
{
    std::uint32_t expected = tracingState.load() & TRACING_ENABLED;
    Backoff backoff;
    while (!tracingState.compare_exchange_strong(expected, expected | TRACING_WRITER))
    {
        expected &= TRACING_ENABLED;
        backoff.Wait();
    }
}

void ReleaseWriter() { tracingState.fetch_and(~TRACING_WRITER); }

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
