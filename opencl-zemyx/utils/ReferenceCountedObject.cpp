#include "ReferenceCountedObject.h"

namespace Zemyx::OpenCL::Utils
{

void ReferenceCountedObject::IncZombieCnt() const
{
    std::lock_guard<std::mutex> lock(m_zombieLock);
    ++m_zombieCnt;
    m_bZombieCounting.store(true);
}

long ReferenceCountedObject::DriveEnterZombieState() const
{
    std::unique_lock<std::mutex> lock(m_zombieLock);
    long newCount = m_refCnt.fetch_sub(1) - 1;
    if (newCount == m_zombieCnt && m_zombieState.load() == 0)
    {
        // Keep the object alive across the call: EnterZombieState may hand its
        // zombie references back, each through this same path, which does not
        // re-enter because the state is already set.
        m_refCnt.fetch_add(1);
        m_zombieState.store(1);
        lock.unlock();
        const_cast<ReferenceCountedObject*>(this)->EnterZombieState(
            ENTER_ZOMBIE_STATE_FROM_RELEASE);
        lock.lock();
        newCount = m_refCnt.fetch_sub(1) - 1;
    }
    return newCount;
}

} // namespace Zemyx::OpenCL::Utils
