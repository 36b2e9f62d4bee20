#pragma once

#include "ITaskExecutor.h"
#include "TsanAnnotations.h"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <utility>

namespace Zemyx::OpenCL::TaskExecutor
{

class TEDevice;

/// A TBB task group whose destruction first waits for every task and every
/// reservation of the group, so destroying one never abandons running work.
/// It also counts what it holds, so that a waiter can tell "nothing to wait
/// for" without entering an arena.
class task_group_with_reference
{
public:
    /// Keeps the group's waits from ending while it lives; move-only. Made by
    /// deferring a task that never runs: dropping it releases its reference.
    class reference
    {
    public:
        reference() = default;
        reference(reference&& other) noexcept
            : m_handle(std::move(other.m_handle)), m_owner(std::exchange(other.m_owner, nullptr))
        {
        }
        reference& operator=(reference&& other) noexcept
        {
            if (this != &other)
            {
                reset();
                m_handle = std::move(other.m_handle);
                m_owner = std::exchange(other.m_owner, nullptr);
            }
            return *this;
        }
        ~reference() { reset(); }
        /// Releases the reservation, waking the group's waiters when it was
        /// the last thing they waited for.
        void reset();
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        friend class task_group_with_reference;
        reference(tbb::task_handle&& handle, task_group_with_reference* owner)
            : m_handle(std::move(handle)), m_owner(owner)
        {
        }
        tbb::task_handle m_handle;
        task_group_with_reference* m_owner = nullptr;
    };

    task_group_with_reference() = default;
    task_group_with_reference(const task_group_with_reference&) = delete;
    task_group_with_reference& operator=(const task_group_with_reference&) = delete;
    virtual ~task_group_with_reference() noexcept;

    /// Spawns f into the group, in the arena of the calling thread.
    template <class F> void run(F&& f)
    {
        m_pending.fetch_add(1);
        m_group.run(counted_task<std::decay_t<F>>(std::forward<F>(f), &m_pending));
    }

    /// Enqueues f into an arena as a task of the group (FIFO, run by a worker
    /// of that arena).
    template <class F> void enqueue(tbb::task_arena& arena, F&& f)
    {
        m_pending.fetch_add(1);
        arena.enqueue(m_group.defer(counted_task<std::decay_t<F>>(std::forward<F>(f), &m_pending)));
    }

    /// Runs f as a task of the group on the calling thread and waits for the
    /// whole group.
    template <class F> tbb::task_group_status run_and_wait(F& f)
    {
        m_pending.fetch_add(1);
        const tbb::task_group_status status = m_group.run_and_wait([this, &f]() {
            f();
            ZEMYX_TSAN_RELEASE(&m_pending);
            m_pending.fetch_sub(1);
        });
        ZEMYX_TSAN_ACQUIRE(&m_pending);
        return status;
    }

    /// One reservation of the group's wait.
    reference reserve();

    /// Waits on the calling thread; the thread runs tasks of its arena meanwhile.
    tbb::task_group_status wait()
    {
        const tbb::task_group_status status = m_group.wait();
        ZEMYX_TSAN_ACQUIRE(&m_pending);
        return status;
    }
    void cancel() { m_group.cancel(); }

    /// True while a task or a reservation of the group has not ended.
    bool has_references() const { return m_pending.load() != 0; }

private:
    /// Counts itself out of the group whether TBB runs it or drops it when
    /// the group is canceled.
    template <class F> class counted_task
    {
    public:
        counted_task(F&& body, std::atomic<long>* pending) : m_body(std::move(body)) { Hold(pending); }
        counted_task(const F& body, std::atomic<long>* pending) : m_body(body) { Hold(pending); }
        counted_task(counted_task&& other) noexcept : m_body(std::move(other.m_body))
        {
            Hold(__atomic_exchange_n(&other.m_pending, nullptr, __ATOMIC_ACQ_REL));
        }
        counted_task(const counted_task&) = delete;
        ~counted_task()
        {
            std::atomic<long>* pending = __atomic_load_n(&m_pending, __ATOMIC_ACQUIRE);
            if (!pending)
                return;
            ZEMYX_TSAN_RELEASE(pending);
            pending->fetch_sub(1);
        }
        void operator()() const
        {
            ZEMYX_TSAN_ACQUIRE(__atomic_load_n(&m_pending, __ATOMIC_ACQUIRE));
            m_body();
        }

    private:
        /// The count is only ever accessed atomically (and never initialised
        /// otherwise): a worker reads it before anything else orders it after
        /// the submitter. Release and acquire make that read ordered after
        /// whatever the submitter wrote there before (TBB recycles task
        /// memory without ThreadSanitizer seeing it).
        void Hold(std::atomic<long>* pending)
        {
            __atomic_store_n(&m_pending, pending, __ATOMIC_RELEASE);
            ZEMYX_TSAN_RELEASE(pending);
        }

        mutable F m_body;
        std::atomic<long>* m_pending;
    };

    tbb::task_group m_group;
    std::atomic<long> m_pending{0};
};

/// A device's task group: waiting joins the device's main arena.
class TaskGroupBase : public ITaskGroup, public task_group_with_reference
{
public:
    explicit TaskGroupBase(TEDevice* device) : m_device(device) {}
    TEDevice* GetDevice() const { return m_device; }

protected:
    /// Joins the device's main arena and waits there for the group.
    void WaitInDeviceArena();

    TEDevice* m_device;
};

class TaskGroup : public TaskGroupBase
{
public:
    explicit TaskGroup(TEDevice* device) : TaskGroupBase(device) {}
    const char* GetTypeName() const override { return "TaskGroup"; }
    /// Returns at once when nothing is pending; otherwise waits inside the
    /// device's main arena, helping to run the awaited work.
    void WaitForAll() override;
};

/// The group an out-of-order list spawns its tasks into. A worker of its own
/// device never waits on it: the application thread that waits for the list
/// does.
class SpawningTaskGroup : public TaskGroupBase
{
public:
    explicit SpawningTaskGroup(TEDevice* device) : TaskGroupBase(device) {}
    const char* GetTypeName() const override { return "SpawningTaskGroup"; }
    /// Returns at once on a worker of the group's device; elsewhere waits as
    /// WaitForAllSpawned does.
    void WaitForAll() override;
    /// Waits inside the device's main arena until every spawned task ended,
    /// whatever the calling thread; the thread helps to run them.
    void WaitForAllSpawned() { WaitInDeviceArena(); }
};

/// A plain counted group for ND-ranges with device-side children.
class TbbTaskGroup : public IThreadLibTaskGroup
{
public:
    TbbTaskGroup() : m_group(new task_group_with_reference) {}
    ~TbbTaskGroup() override { delete m_group; }
    const char* GetTypeName() const override { return "TbbTaskGroup"; }
    TaskGroupStatus Wait() override;
    task_group_with_reference& GetGroup() { return *m_group; }

private:
    task_group_with_reference* m_group;
};

} // namespace Zemyx::OpenCL::TaskExecutor
