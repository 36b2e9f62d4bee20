#pragma once

// The OS events a context's pool holds, counted from outside the context.

#include "Context.h"
#include "OclOsDependentEvent.h"

#include <cstddef>
#include <vector>

namespace OSEventPool
{

/// How many OS events the context's pool holds. Every OS event an event
/// attaches goes back to the pool when that event goes, so once the events
/// of a run are gone this is the number the run created. A sentinel goes in
/// last and the pool hands its events out oldest first: the events before
/// the sentinel are the pool's. They go back in their order. Call while no
/// other thread uses the context's events.
inline size_t PooledCount(Zemyx::OpenCL::Framework::Context& context)
{
    auto* sentinel = new Zemyx::OpenCL::Utils::OclOsDependentEvent();
    sentinel->Init(false);
    context.RecycleOSEvent(sentinel);
    std::vector<Zemyx::OpenCL::Utils::OclOsDependentEvent*> pooled;
    for (auto* event = context.GetOSEvent(); event != sentinel; event = context.GetOSEvent())
        pooled.push_back(event);
    delete sentinel;
    for (auto* event : pooled)
        context.RecycleOSEvent(event);
    return pooled.size();
}

} // namespace OSEventPool
