#pragma once

#include "TaskGroups.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace Zemyx::OpenCL::TaskExecutor
{
class ArenaHandler;
}

namespace Zemyx::OpenCL::TaskExecutor::Harness
{

/// Holds a number of worker threads inside a device's main arena. Each trapped
/// worker runs one task that waits (running other work of the arena) until
/// the trapper is released.
///
/// TBB does not promise to bring workers into a given arena: while workers
/// are held in other arenas, its accounting may send none. So a trapper traps
/// the workers as they come; tasks still waiting for a worker trap one when
/// it comes, until the trapper is released.
class TbbWorkersTrapper
{
public:
    TbbWorkersTrapper(ArenaHandler& arena, unsigned int workers);
    ~TbbWorkersTrapper();
    TbbWorkersTrapper(const TbbWorkersTrapper&) = delete;
    TbbWorkersTrapper& operator=(const TbbWorkersTrapper&) = delete;

    /// Enqueues the trapping tasks and waits until every one of them holds
    /// its worker, the deadline passed, or the trapper was released. True when
    /// every worker is held.
    bool Trap(std::chrono::milliseconds timeout);
    /// Lets the trapped workers go and waits, inside the arena, until every
    /// trapping task ended (the ones no worker took are run there and leave at
    /// once). The arena must still be alive.
    void Release();

    unsigned int GetNumWorkers() const { return m_workers; }

private:
    /// Enqueues one trapping task; the caller holds m_releaseLock.
    void EnqueueTrappingTask();
    /// The trapping task: holds the worker running it until Release.
    void HoldWorker();

    ArenaHandler& m_arena;
    unsigned int m_workers;
    /// The trapping tasks themselves.
    task_group_with_reference m_trappedTasks;
    /// Held while the workers must stay; the trapped workers wait on it.
    task_group_with_reference m_hold;
    task_group_with_reference::reference m_holdReference;
    std::atomic<unsigned int> m_trapped{0};
    /// Orders Trap's enqueueing against Release: no trapping task is
    /// enqueued after Release began.
    std::mutex m_releaseLock;
    bool m_released = false;
    /// Set by Release: trapping tasks that have not started leave at once.
    std::atomic<bool> m_abandoned{false};
};

} // namespace Zemyx::OpenCL::TaskExecutor::Harness
