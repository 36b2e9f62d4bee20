#include "TBB_ThreadManager.h"

#include <mutex>
#include <new>
#include <vector>

namespace Zemyx::OpenCL::TaskExecutor
{

thread_local TBB_PerActiveThreadData* TBB_ThreadManager::m_CurrentThreadGlobalID = nullptr;

namespace
{
/// Heap records live as long as the process: a thread's exit callbacks may
/// still read its record after its thread-local storage is gone. They are
/// kept here so that they stay reachable, and are never freed.
struct HeapRecords
{
    std::mutex lock;
    std::vector<TBB_PerActiveThreadData*> records;
};

TBB_PerActiveThreadData* NewHeapRecord()
{
    static HeapRecords* const heap = new HeapRecords;
    auto* record = new TBB_PerActiveThreadData;
    std::lock_guard<std::mutex> guard(heap->lock);
    heap->records.push_back(record);
    return record;
}
} // namespace

void TBB_ThreadManager::Init(uint64_t count)
{
    m_object_exists.store(true);
    m_size = count;
    if (count == 0)
        return;
    m_records = new (std::nothrow) TBB_PerActiveThreadData[count];
    if (!m_records)
    {
        m_size = 0;
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
        m_records[i].reset();
}

TBB_PerActiveThreadData* TBB_ThreadManager::RegisterAndGetCurrentThreadDescriptor(bool* created)
{
    if (created)
        *created = false;
    if (m_CurrentThreadGlobalID)
        return m_CurrentThreadGlobalID;
    if (!m_object_exists.load())
        return nullptr;

    TBB_PerActiveThreadData* record = nullptr;
    if (!m_overflow.load(std::memory_order_relaxed))
    {
        const uint64_t index = m_nextFree.fetch_add(1);
        if (index < m_size)
            record = &m_records[index];
        else
            m_overflow.store(true, std::memory_order_relaxed);
    }
    if (!record)
        record = NewHeapRecord();
    record->reset();
    m_CurrentThreadGlobalID = record;
    if (created)
        *created = true;
    return record;
}

} // namespace Zemyx::OpenCL::TaskExecutor
