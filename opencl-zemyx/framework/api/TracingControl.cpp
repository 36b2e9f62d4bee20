#include "TracingControl.h"

#include "ApiExport.h"
#include "ApiFrameState.h"

#include <new>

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
    *handle = created;
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetTracingPointZEMYX(cl_tracing_handle_zemyx handle,
                                                           cl_uint point, cl_bool enable)
{
    if (handle == nullptr || handle->record == nullptr || point > Tracing::LAST_TRACING_POINT)
        return CL_INVALID_VALUE;
    std::atomic<std::uint64_t>& word = handle->record->pointMask[point / 64];
    const std::uint64_t bit = std::uint64_t{1} << (point % 64);
    if (enable)
        word.fetch_or(bit);
    else
        word.fetch_and(~bit);
    return CL_SUCCESS;
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clDestroyTracingHandleZEMYX(cl_tracing_handle_zemyx handle)
{
    if (handle == nullptr)
        return CL_INVALID_VALUE;
    if (handle->record != nullptr)
    {
        if (InsideTracedCall())
            return CL_INVALID_OPERATION;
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
    if (handle == nullptr || handle->record == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    WriterSection writer;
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
    if (handle == nullptr || handle->record == nullptr)
        return CL_INVALID_VALUE;
    if (InsideTracedCall())
        return CL_INVALID_OPERATION;
    WriterSection writer;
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
    *enable = FindEnabled(handle->record) < Tracing::tracingHandleCount.load() ? CL_TRUE : CL_FALSE;
    return CL_SUCCESS;
}

} // extern "C"
