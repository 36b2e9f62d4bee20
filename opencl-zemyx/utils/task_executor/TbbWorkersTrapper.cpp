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

void TbbWorkersTrapper::Trap()
{
    if (m_workers == 0)
    {
        m_started.store(true);
        return;
    }
    m_arena.EnsureInitialized();
    tbb::task_arena& arena = m_arena.GetArena();
    // Enqueued tasks go to workers only, so the caller never traps itself. A
    // trapped worker spins on the barrier and cannot take a second one.
    for (unsigned int i = 0; i < m_workers; ++i)
    {
        m_trappedTasks.enqueue(arena, [this] {
            m_barrier.wait();
            m_started.store(true);
            m_hold.wait();
        });
    }
    m_barrier.wait();
}

void TbbWorkersTrapper::Release()
{
    if (m_released.exchange(true))
        return;
    m_holdReference.reset();
    m_trappedTasks.wait();
}

} // namespace Zemyx::OpenCL::TaskExecutor::Harness
