#include "TaskGroups.h"

#include "TBBTaskExecutor.h"
#include "TEDevice.h"

#include <thread>

namespace Zemyx::OpenCL::TaskExecutor
{

void task_group_with_reference::reference::reset()
{
    if (!m_owner)
        return;
    task_group_with_reference* owner = std::exchange(m_owner, nullptr);
    ZEMYX_TSAN_RELEASE(&owner->m_pending);
    owner->m_pending.fetch_sub(1);
    // Destroying the never-run task releases its reference on the group's wait.
    m_handle = tbb::task_handle();
}

task_group_with_reference::~task_group_with_reference() noexcept
{
    // tbb::task_group's own destructor treats remaining tasks as an error;
    // waiting first makes destruction wait for them instead.
    m_group.wait();
    ZEMYX_TSAN_ACQUIRE(&m_pending);
}

task_group_with_reference::reference task_group_with_reference::reserve()
{
    m_pending.fetch_add(1);
    return reference(m_group.defer([] {}), this);
}

void TaskGroupBase::WaitInDeviceArena()
{
    // A full arena hands the functor to a thread already inside it, which may
    // be running, further down its stack, a task this group waits for: a wait
    // there would never end. Handed over, the functor returns at once and the
    // calling thread waits outside the arena instead, helping with nothing.
    const std::thread::id caller = std::this_thread::get_id();
    bool waited = false;
    m_device->GetMainArena().Execute(
        [&]
        {
            if (std::this_thread::get_id() != caller)
                return;
            wait();
            waited = true;
        });
    if (!waited)
        wait();
}

void TaskGroup::WaitForAll()
{
    if (!has_references())
        return;
    WaitInDeviceArena();
}

void SpawningTaskGroup::WaitForAll()
{
    if (m_device->IsCurrentThreadInArena() && !GetTaskExecutor()->IsMaster())
        return;
    WaitInDeviceArena();
}

IThreadLibTaskGroup::TaskGroupStatus TbbTaskGroup::Wait()
{
    switch (m_group->wait())
    {
    case tbb::not_complete:
        return NOT_COMPLETE;
    case tbb::complete:
        return COMPLETE;
    case tbb::canceled:
        return CANCELED;
    default:
        return UNKNOWN;
    }
}

} // namespace Zemyx::OpenCL::TaskExecutor
