/*
 * Runs one TBB arena and follows the threads that enter and leave it. Init stores the settings,
 * fills the position pool of a nested arena and only then starts observation, after which the
 * entry and exit callbacks pass each thread on to the device. Main-arena positions come from TBB's
 * slot index, while nested ones are taken from the pool and must be given back.
 */
#include "ArenaHandler.h"

#include "TEDevice.h"
#include "TsanAnnotations.h"

namespace Zemyx::OpenCL::TaskExecutor
{

// The base is built before m_arena, so it may only keep the reference here; callbacks start with
// observe(true) in Init.
ArenaHandler::ArenaHandler() : tbb::task_scheduler_observer(m_arena) {}

ArenaHandler::~ArenaHandler()
{
    // Deactivating waits, inside libtbb, for every callback still running.
    observe(false);
    ZEMYX_TSAN_ACQUIRE(this);
    m_arena.terminate();
}

void ArenaHandler::Init(unsigned int maxConcurrency, unsigned int reservedSlots, unsigned int level,
                        const unsigned int* levelPositions, TEDevice* device, int numaNode)
{
    m_maxConcurrency = maxConcurrency;
    m_reservedSlots = reservedSlots;
    m_level = level;
    m_device = device;
    m_numaNode = level == 0 ? tbb::task_arena::automatic : numaNode;
    m_levelPositions[0] = levelPositions[0];
    m_levelPositions[1] = levelPositions[1];

    if (level != 0)
    {
        std::lock_guard<std::recursive_mutex> guard(m_positionLock);
        m_freePositions.clear();
        // Pushed in descending order because positions are taken from the back: a concurrency of 3
        // stores 2, 1, 0 and hands out 0 first.
        for (unsigned int i = maxConcurrency; i > 0; --i)
            m_freePositions.push_back(i - 1);
    }
    EnsureInitialized();
    // Must precede observe(true): callbacks may start at once on other threads, and they read the
    // fields set above.
    ZEMYX_TSAN_RELEASE(this);
    observe(true);
}

void ArenaHandler::EnsureInitialized()
{
    if (m_arena.is_active())
        return;
    tbb::task_arena::constraints constraints;
    constraints.numa_id = m_numaNode;
    constraints.max_concurrency = static_cast<int>(m_maxConcurrency);
    m_arena.initialize(constraints, m_reservedSlots, tbb::task_arena::priority::normal);
}

void ArenaHandler::Terminate() { m_arena.terminate(); }

unsigned int ArenaHandler::AllocateThreadPosition()
{
    if (m_level != 0)
    {
        std::unique_lock<std::recursive_mutex> guard(m_positionLock);
        // The wait releases the lock, so FreeThreadPosition can refill the pool meanwhile.
        m_positionFreed.wait(guard, [this] { return !m_freePositions.empty(); });
        const unsigned int position = m_freePositions.back();
        m_freePositions.pop_back();
        return position;
    }
    // The index is negative for a thread without a slot, hence the signed test before the cast.
    const int slot = tbb::this_task_arena::current_thread_index();
    if (slot >= 0 && static_cast<unsigned int>(slot) < m_maxConcurrency)
        return static_cast<unsigned int>(slot);
    return 0;
}

unsigned int ArenaHandler::TryAllocateThreadPosition()
{
    if (m_level == 0)
        return AllocateThreadPosition();
    std::lock_guard<std::recursive_mutex> guard(m_positionLock);
    if (m_freePositions.empty())
        return NO_POSITION;
    const unsigned int position = m_freePositions.back();
    m_freePositions.pop_back();
    return position;
}

void ArenaHandler::FreeThreadPosition(unsigned int position)
{
    // Main-arena positions were never taken from the pool, and a pooled NO_POSITION would later be
    // handed out as a real one.
    if (m_level == 0 || position == NO_POSITION)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(m_positionLock);
        m_freePositions.push_back(position);
    }
    m_positionFreed.notify_one();
}

namespace
{
/// Set when a worker first enters one of our arenas; a thread never changes
/// between worker and application thread.
thread_local bool t_isWorker = false;
} // namespace

bool ArenaHandler::IsWorkerThread() { return t_isWorker; }

void ArenaHandler::on_scheduler_entry(bool isWorker)
{
    ZEMYX_TSAN_ACQUIRE(this);
    // Set before the device is called, so IsWorkerThread already answers true there; application
    // threads leave it unchanged.
    if (isWorker)
        t_isWorker = true;
    if (m_device)
        m_device->on_scheduler_entry(isWorker, *this);
    ZEMYX_TSAN_RELEASE(this);
}

void ArenaHandler::on_scheduler_exit(bool isWorker)
{
    ZEMYX_TSAN_ACQUIRE(this);
    if (m_device)
        m_device->on_scheduler_exit(isWorker, *this);
    ZEMYX_TSAN_RELEASE(this);
}

} // namespace Zemyx::OpenCL::TaskExecutor
