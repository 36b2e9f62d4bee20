#include "TbbWorkersTrapper.h"

#include "ArenaHandler.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <sched.h>
#include <unistd.h>

namespace Zemyx::OpenCL::TaskExecutor::Harness
{

TbbWorkersTrapper::TbbWorkersTrapper(ArenaHandler& arena, unsigned int workers)
    : m_arena(arena), m_workers(workers)
{
    m_holdReference = m_hold.reserve();
}

TbbWorkersTrapper::~TbbWorkersTrapper() { Release(); }

bool TbbWorkersTrapper::Trap(std::chrono::milliseconds timeout)
{
    if (m_workers == 0)
        return true;
    {
        std::lock_guard<std::mutex> guard(m_releaseLock);
        if (m_released)
            return false;
        m_arena.EnsureInitialized();
        for (unsigned int i = 0; i < m_workers; ++i)
            EnqueueTrappingTask();
    }
    // Pauses, then yields, then sleeps of growing length up to 100 us.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (unsigned int check = 0; m_trapped.load() < m_workers; ++check)
    {
        if (m_abandoned.load() || std::chrono::steady_clock::now() > deadline)
            return false;
        if (check < 100)
            hw_pause();
        else if (check < 200)
            sched_yield();
        else
            usleep(std::min(check / 100, 100u));
    }
    return true;
}

void TbbWorkersTrapper::EnqueueTrappingTask()
{
    // TBB hands enqueued tasks to threads in the arena's outermost dispatch
    // loop: workers, and application threads waiting inside the arena, which
    // HoldWorker hands the task on from. A trapped worker waits nested in the
    // arena, where TBB never hands it an enqueued task: it cannot take a
    // second one.
    m_trappedTasks.enqueue(m_arena.GetArena(), [this] { HoldWorker(); });
}

void TbbWorkersTrapper::HoldWorker()
{
    if (m_abandoned.load())
        return;
    if (!ArenaHandler::IsWorkerThread())
    {
        // An application thread waiting in the arena (a submitter, or the
        // releasing thread of another trapper of this device) may take an
        // enqueued task too. Holding it would stall that thread until this
        // trapper is released, which may be its own job to do: hand the task
        // on to the next worker instead.
        {
            std::lock_guard<std::mutex> guard(m_releaseLock);
            if (!m_released)
                EnqueueTrappingTask();
        }
        sched_yield();
        return;
    }
    m_trapped.fetch_add(1);
    m_hold.wait();
    m_trapped.fetch_sub(1);
}

void TbbWorkersTrapper::Release()
{
    {
        std::lock_guard<std::mutex> guard(m_releaseLock);
        if (m_released)
            return;
        m_released = true;
        m_abandoned.store(true);
    }
    m_holdReference.reset();
    // A trapping task no worker took would keep a wait outside the arena
    // waiting for a worker that may never come: the waiting thread joins the
    // arena and runs such tasks itself.
    m_arena.Execute([this] { m_trappedTasks.wait(); });
}

} // namespace Zemyx::OpenCL::TaskExecutor::Harness
