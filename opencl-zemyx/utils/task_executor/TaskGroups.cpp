#include "TaskGroups.h"

#include "TBBTaskExecutor.h"
#include "TEDevice.h"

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
    // A full arena hands the waiting functor to a thread inside it. That may
    // be another thread, or this one: TBB lets it in once a slot frees, and
    // there it may first take queued tasks (a draining loop, a waiter) and
    // then get the functor inside their own waits. Either thread may be
    // running, further down its stack, a task this group waits for (a list
    // waiting for its executor tasks, say, above its own waiter): a wait
    // there would never end. So the wait is made here only when the functor
    // is this thread's first step in the arena; otherwise it ends at once and
    // this thread waits outside the arena, helping with nothing. The work
    // still runs: executor tasks are queued, so a worker comes for them, and
    // spawned tasks an application thread left in the arena have a waiter
    // queued (out_of_order_command_list::KeepSpawnedTasksWaitedFor).
    if (!m_device->GetMainArena().ExecuteAsCallingThreadsFirstStep([&] { wait(); }))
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
