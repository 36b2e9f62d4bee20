#include "TbbWorkersTrapper.h"

#include "ArenaHandler.h"

namespace Zemyx::OpenCL::TaskExecutor::Harness
{

TbbWorkersTrapper::TbbWorkersTrapper(ArenaHandler& arena, unsigned int workers)
    : m_arena(arena), m_workers(workers), m_barrier(workers + 1)
{
    m_holdReference = m_hold.reserve();
}

TbbWorkersTrapper::~TbbWorkersTrapper() { Release(); }

bool TbbWorkersTrapper::Trap(std::chrono::milliseconds timeout)
{
    if (m_workers == 0)
    {
        m_started.store(true);
        return true;
    }
    m_arena.EnsureInitialized();
    tbb::task_arena& arena = m_arena.GetArena();
    // Enqueued tasks go to workers only, so the caller never traps itself. A
    // trapped worker spins on the barrier and cannot take a second one.
    for (unsigned int i = 0; i < m_workers; ++i)
    {
        m_trappedTasks.enqueue(arena, [this] {
            if (m_abandoned.load() || !m_barrier.waitOrAbandon(m_abandoned))
                return;
            m_started.store(true);
            m_hold.wait();
        });
    }
    // TBB does not promise to bring its workers into a given arena, so the
    // wait is bounded.
    return m_barrier.waitUntil(std::chrono::steady_clock::now() + timeout);
}

void TbbWorkersTrapper::Release()
{
    if (m_released.exchange(true))
        return;
    m_abandoned.store(true);
    m_holdReference.reset();
    m_trappedTasks.wait();
}

} // namespace Zemyx::OpenCL::TaskExecutor::Harness
