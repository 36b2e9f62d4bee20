#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::TaskExecutor
{

class TEDevice;
class ArenaHandler;

/// What a thread knows about the device it works for. One per thread, found
/// through a thread-local pointer; never freed.
struct TBB_PerActiveThreadData
{
    static constexpr unsigned int MAX_LEVELS = 2;

    TEDevice* device;
    /// Answer of the observer's OnThreadEntry, or the value given to
    /// AttachMasterThread.
    void* user_data;
    unsigned int position[MAX_LEVELS];
    /// The arena handler that granted each position.
    ArenaHandler* arena[MAX_LEVELS];
    /// Arena level the thread entered last; -1 when none.
    int level;
    bool observer_called;
    bool observer_entered;
    bool is_master;

    void reset()
    {
        device = nullptr;
        user_data = nullptr;
        position[0] = position[1] = 0;
        arena[0] = arena[1] = nullptr;
        level = -1;
        observer_called = false;
        observer_entered = false;
        is_master = false;
    }
};
static_assert(sizeof(TBB_PerActiveThreadData) == 48, "thread records are 48 bytes");

/// Hands out thread records: first from a pre-allocated array, claimed
/// lock-free through an atomic counter, then from the heap once the array is
/// exhausted. Records are never returned.
class TBB_ThreadManager
{
public:
    TBB_ThreadManager() = default;
    TBB_ThreadManager(const TBB_ThreadManager&) = delete;
    TBB_ThreadManager& operator=(const TBB_ThreadManager&) = delete;

    /// Sizes the array; a count of 0 makes none and every thread gets a heap
    /// record. Called once.
    void Init(uint64_t count);

    bool Exists() const { return m_object_exists.load(); }

    /// The calling thread's record, or null when it has none yet.
    static TBB_PerActiveThreadData* GetCurrentThreadDescriptor() { return m_CurrentThreadGlobalID; }

    /// The calling thread's record, made (empty) when absent; created tells
    /// whether this call made it. Null when the manager does not exist.
    TBB_PerActiveThreadData* RegisterAndGetCurrentThreadDescriptor(bool* created = nullptr);

    /// True when the record lies in the pre-allocated array.
    bool IsArrayRecord(const TBB_PerActiveThreadData* record) const
    {
        return m_records && record >= m_records && record < m_records + m_size;
    }
    uint64_t GetArraySize() const { return m_size; }

    /// Forgets the array; the records themselves stay (threads may still
    /// point at them).
    void MarkGone() { m_object_exists.store(false); }

private:
    TBB_PerActiveThreadData* m_records = nullptr;
    uint64_t m_size = 0;
    std::atomic<uint64_t> m_nextFree{0};
    std::atomic<bool> m_overflow{false};
    std::atomic<bool> m_object_exists{false};

    static thread_local TBB_PerActiveThreadData* m_CurrentThreadGlobalID;
};

} // namespace Zemyx::OpenCL::TaskExecutor
