#pragma once

#include "SpinBarrier.h"
#include "TaskGroups.h"

#include <atomic>
#include <chrono>

namespace Zemyx::OpenCL::TaskExecutor
{
class ArenaHandler;
}

namespace Zemyx::OpenCL::TaskExecutor::Harness
{

/// Holds a number of worker threads inside a device's main arena. Each trapped
/// worker runs one task that arrives at the barrier, then waits (running other
/// work of the arena) until the trapper is released.
class TbbWorkersTrapper
{
public:
    TbbWorkersTrapper(ArenaHandler& arena, unsigned int workers);
    ~TbbWorkersTrapper();
    TbbWorkersTrapper(const TbbWorkersTrapper&) = delete;
    TbbWorkersTrapper& operator=(const TbbWorkersTrapper&) = delete;

    /// Enqueues the trapping tasks and returns true once every one of them
    /// holds its worker; false when TBB did not bring the workers into the
    /// arena before the deadline (the trapper must then be released).
    bool Trap(std::chrono::milliseconds timeout);
    /// Lets the trapped workers go and waits until their tasks ended.
    void Release();

    unsigned int GetNumWorkers() const { return m_workers; }
    bool IsStarted() const { return m_started.load(); }

private:
    ArenaHandler& m_arena;
    unsigned int m_workers;
    /// The trapping tasks themselves.
    task_group_with_reference m_trappedTasks;
    /// Held while the workers must stay; the trapped workers wait on it.
    task_group_with_reference m_hold;
    task_group_with_reference::reference m_holdReference;
    utils::SpinBarrier m_barrier;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_released{false};
    /// Set by Release: trapped tasks that still wait at the barrier, or have
    /// not started, leave at once.
    std::atomic<bool> m_abandoned{false};
};

} // namespace Zemyx::OpenCL::TaskExecutor::Harness
