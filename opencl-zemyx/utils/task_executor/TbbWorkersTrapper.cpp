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
        tbb::task_arena& arena = m_arena.GetArena();
        // Enqueued tasks go to workers only, so the caller never traps itself.
        // A trapped worker waits nested in the arena, where TBB never hands
        // it an enqueued task: it cannot take a second one.
        for (unsigned int i = 0; i < m_workers; ++i)
            m_trappedTasks.enqueue(arena, [this] {
                if (m_abandoned.load())
                    return;
                m_trapped.fetch_add(1);
                m_hold.wait();
                m_trapped.fetch_sub(1);
            });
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
