#include "TracingControl.h"

#include "ApiExport.h"
#include "ApiFrameState.h"

#include <mutex>
#include <new>
#include <unordered_set>

namespace Tracing = Zemyx::OpenCL::Framework::HostSideTracing;

namespace
{

/// Holds the writer bit for one list operation.
class WriterSection
{
public:
    WriterSection() { Tracing::AcquireWriter(); }
    ~WriterSection() { Tracing::ReleaseWriter(); }
    WriterSection(const WriterSection&) = delete;
    WriterSection& operator=(const WriterSection&) = delete;
};

/// Position of the record in the enabled list, or the list size. Writer bit held.
std::size_t FindEnabled(const Tracing::TracingHandle* record)
{
    const std::size_t count = Tracing::tracingHandleCount.load();
    for (std::size_t i = 0; i < count; ++i)
        if (Tracing::tracingHandle[i].load() == record)
            return i;
    return count;
}

/// Removes the entry at `position`; the last entry takes its place. Writer bit held.
void RemoveEnabledAt(std::size_t position)
{
    const std::size_t count = Tracing::tracingHandleCount.load();
    if (count == 1)
    {
        Tracing::tracingState.fetch_and(~Tracing::TRACING_ENABLED);
        Zemyx::OpenCL::Framework::ApiFrameState::SetTracingEnabled(false);
    }
    Tracing::tracingHandle[position].store(Tracing::tracingHandle[count - 1].load());
    Tracing::tracingHandle[count - 1].store(nullptr);
    Tracing::tracingHandleCount.store(count - 1);
}

/// A control call from a tracing callback would wait for its own traced call.
bool InsideTracedCall() { return Tracing::TracedCallDepth() > 0; }

/// The handles made and not yet destroyed, so that a stale or foreign handle,
/// or one destroyed twice, is refused instead of being read or freed. The
/// mutex is held only for one look-up or change, never while waiting for the
/// writer bit: a callback may set points while a control call waits for its
/// traced call. A handle is used by enable, disable and state queries only
/// after it was found live under the writer bit, and destroying takes it out
/// of the set first and frees it only after a writer section of its own, so
/// no control call can hold it when it is freed.
class LiveHandles
{
public:
    void Insert(cl_tracing_handle_zemyx handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handles.insert(handle);
    }
    bool Contains(cl_tracing_handle_zemyx handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handles.count(handle) != 0;
    }
    /// True for the one caller that took it out.
    bool Erase(cl_tracing_handle_zemyx handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handles.erase(handle) != 0;
    }
    /// Runs `f` with the handle while it is live, under the mutex.
    template <class F> bool WithLive(cl_tracing_handle_zemyx handle, F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_handles.count(handle) == 0)
            return false;
        f();
        return true;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<cl_tracing_handle_zemyx> m_handles;
};

/// Never destroyed: tools may destroy their handles during static destruction.
LiveHandles& Live()
{
    static LiveHandles* live = new LiveHandles();
    return *live;
}

} // namespace

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clCreateTracingHandleZEMYX(void* owner,
                                                               Tracing::TracingCallback callback,
                                                               void* user_data,
                                                               cl_tracing_handle_zemyx* handle)
{
    if (owner == nullptr || callback == nullptr || handle == nullptr)
        return CL_INVALID_VALUE;
    auto* created = new (std::nothrow) ApiTracingHandle{owner, nullptr};
    if (created == nullptr)
        return CL_OUT_OF_HOST_MEMORY;
    created->record = new (std::nothrow) Tracing::TracingHandle{callback, user_data, {}};
    if (created->record == nullptr)
    {
        delete created;
        return CL_OUT_OF_HOST_MEMORY;
    }
    try
    {
        Live().Insert(created);
    }
    catch (...)
    {
        delete created->record;
        delete created;
        return CL_OUT_OF_HOST_MEMORY;
    }
    *handle = created;
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetTracingPointZEMYX(cl_tracing_handle_zemyx handle,
                                                           cl_uint point, cl_bool enable)
{
    if (handle == nullptr || point > Tracing::LAST_TRACING_POINT)
        return CL_INVALID_VALUE;
    const std::uint64_t bit = std::uint64_t{1} << (point % 64);
    const bool live = Live().WithLive(handle, [&] {
        std::atomic<std::uint64_t>& word = handle->record->pointMask[point / 64];
        if (enable)
            word.fetch_or(bit);
        else
            word.fetch_and(~bit);
    });
    return live ? CL_SUCCESS : CL_INVALID_VALUE;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clDestroyTracingHandleZEMYX(cl_tracing_handle_zemyx handle)
{
    if (handle == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    if (!Live().Erase(handle))
        return CL_INVALID_VALUE;
    {
        // The enabled list must never hold a freed record: take it out first.
        WriterSection writer;
        const std::size_t position = FindEnabled(handle->record);
        if (position < Tracing::tracingHandleCount.load())
            RemoveEnabledAt(position);
    }
    delete handle->record;
    delete handle;
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnableTracingZEMYX(cl_tracing_handle_zemyx handle)
{
    if (handle == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    WriterSection writer;
    if (!Live().Contains(handle))
        return CL_INVALID_VALUE;
    const std::size_t count = Tracing::tracingHandleCount.load();
    if (FindEnabled(handle->record) < count)
        return CL_INVALID_VALUE;
    if (count == Tracing::MAX_TRACING_HANDLES)
        return CL_OUT_OF_RESOURCES;
    Tracing::tracingHandle[count].store(handle->record);
    Tracing::tracingHandleCount.store(count + 1);
    if (count == 0)
    {
        Tracing::tracingState.fetch_or(Tracing::TRACING_ENABLED);
        Zemyx::OpenCL::Framework::ApiFrameState::SetTracingEnabled(true);
    }
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clDisableTracingZEMYX(cl_tracing_handle_zemyx handle)
{
    if (handle == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    WriterSection writer;
    if (!Live().Contains(handle))
        return CL_INVALID_VALUE;
    const std::size_t position = FindEnabled(handle->record);
    if (position == Tracing::tracingHandleCount.load())
        return CL_INVALID_VALUE;
    RemoveEnabledAt(position);
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetTracingStateZEMYX(cl_tracing_handle_zemyx handle,
                                                           cl_bool* enable)
{
    if (handle == nullptr || enable == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    WriterSection writer;
    if (!Live().Contains(handle))
        return CL_INVALID_VALUE;
    *enable = FindEnabled(handle->record) < Tracing::tracingHandleCount.load() ? CL_TRUE : CL_FALSE;
    return CL_SUCCESS;
}

} // extern "C"
