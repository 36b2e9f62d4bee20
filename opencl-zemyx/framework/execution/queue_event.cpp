/*
 * Carries a queued command's event from waiting on its dependencies to completion, and tells the
 * queue when the command may start and when it is done. When the last dependency goes, a
 * compare-and-set from EVT_WAITING to EVT_READY picks the one thread that reports readiness; a
 * failed dependency completes the command with an error instead. Completion drops the queue
 * reference, so the queue's handle, id and flags are copied at construction and stay readable
 * afterwards. Profiling times sit in atomic slots that any thread may update, and tracing depends
 * on the profiling data taken from the queue.
 */
#include "queue_event.h"

#include "BlockRecycler.h"
#include "Context.h"
#include "InfoAnswer.h"
#include "SystemInfo.h"
#include "command_name.h"
#include "ocl_prof_data.h"

#include <cstdio>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// A time no clock reaches: the slot has not been recorded yet.
constexpr cl_ulong kTimeUnset = ~cl_ulong(0);

/// Index of a profiling name in the time slots, or -1.
int ProfilingSlot(cl_profiling_info name)
{
    // The five profiling names are consecutive values, so a range check and a subtraction are
    // enough: CL_PROFILING_COMMAND_START (0x1282) less CL_PROFILING_COMMAND_QUEUED (0x1280) gives
    // slot 2.
    if (name < CL_PROFILING_COMMAND_QUEUED || name > CL_PROFILING_COMMAND_COMPLETE)
        return -1;
    return static_cast<int>(name - CL_PROFILING_COMMAND_QUEUED);
}

/// Queued, submit and start keep the earliest report; end and complete the
/// latest.
bool KeepsEarliest(int slot)
{
    // Slots 0 to 2 keep the minimum, slots 3 and 4 the maximum.
    return slot <= ProfilingSlot(CL_PROFILING_COMMAND_START);
}

// Room for 63 characters and the terminator; snprintf cuts longer marker texts.
constexpr size_t kMarkerTextSize = 64;
} // namespace

void* QueueEvent::operator new(size_t size)
{
    // The recycler's blocks fit exactly a QueueEvent, so a derived class of another size takes the
    // global heap.
    return size == sizeof(QueueEvent) ? Utils::BlockRecycler<sizeof(QueueEvent)>::Instance().Take()
                                      : ::operator new(size);
}

void QueueEvent::operator delete(void* storage, size_t size) noexcept
{
    // The destructor is virtual, so `size` is that of the object really destroyed, the same number
    // operator new received.
    Utils::GiveObjectStorage<QueueEvent>(storage, size);
}

QueueEvent::QueueEvent(const SharedPtr<IEventQueue>& queue)
    : OclEvent(queue ? queue->GetQueueContext() : SharedPtr<Context>()),
      m_pEventQueue(queue)
{
    // Relaxed stores are enough: no other thread can see the event while it is being constructed.
    for (auto& time : m_profiling)
        time.store(kTimeUnset, std::memory_order_relaxed);
    // Without a queue the defaults stay: profiling is off, and m_pProfData is null, which also
    // turns tracing off.
    if (queue)
    {
        m_queueHandle = queue->GetQueueHandle();
        m_queueId = queue->GetQueueId();
        m_bOutOfOrderQueue = queue->IsOutOfOrderQueue();
        m_bProfilingEnabled = queue->IsProfilingEnabled();
        m_pProfData = queue->GetQueueProfData();
    }
    if (TracingOn())
    {
        // The address of the event's own member makes the id unique for as long as the event
        // lives.
        m_tvqId.address = &m_tvqId;
        m_tvqId.extra0 = reinterpret_cast<uint64_t>(this);
        m_tvqId.extra1 = 0;
        if (DeviceDomainEnabled() && __tvq_id_create)
            __tvq_id_create(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), m_tvqId);
    }
}

QueueEvent::~QueueEvent()
{
    if (TracingOn() && DeviceDomainEnabled() && __tvq_id_destroy)
        __tvq_id_destroy(static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain), m_tvqId);
}

void QueueEvent::Cleanup(bool bIsTerminate)
{
    // The event owns its command: it goes after the event, unless the
    // command's own destruction is what dropped the event's last reference.
    IEventCommand* command = m_pCommand.load();
    // This call may destroy the event, which is why m_pCommand was read into a local first; no
    // member may be touched after it.
    OclEvent::Cleanup(bIsTerminate);
    if (command && !command->IsBeingDestroyed())
        delete command;
}

bool QueueEvent::TracingOn() const
{
    return m_pProfData && m_pProfData->bUseTracingApi;
}

// Reads m_pProfData without a null check, so callers must have seen TracingOn() return true.
bool QueueEvent::DeviceDomainEnabled() const
{
    auto* domain = static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain);
    return domain && domain->flags != 0;
}

void QueueEvent::SetProfilingInfo(cl_profiling_info name, cl_ulong time)
{
    // A time equal to kTimeUnset is refused as well, since once stored it would look like an empty
    // slot.
    int slot = ProfilingSlot(name);
    if (slot < 0 || time == kTimeUnset)
        return;
    std::atomic<cl_ulong>& stored = m_profiling[slot];
    cl_ulong current = stored.load();
    if (KeepsEarliest(slot))
    {
        // A failed exchange reloads `current`, so the test is repeated against the newest value.
        // With 500 stored, a report of 300 replaces it and a later 400 changes nothing.
        while ((current == kTimeUnset || time < current) &&
               !stored.compare_exchange_weak(current, time))
        {
        }
    }
    else
    {
        // The unset test is essential here: no time is greater than all ones, so without it the
        // first report would never be stored. With 900 stored, 1200 replaces it and a later 1000
        // is dropped.
        while ((current == kTimeUnset || time > current) &&
               !stored.compare_exchange_weak(current, time))
        {
        }
    }
}

cl_int QueueEvent::GetProfilingInfo(cl_profiling_info name, size_t valueSize, void* value,
                                    size_t* valueSizeRet) const
{
    // Tested before the name, so an unknown name on a queue without profiling also gets
    // CL_PROFILING_INFO_NOT_AVAILABLE.
    if (!m_bProfilingEnabled)
        return CL_PROFILING_INFO_NOT_AVAILABLE;
    int slot = ProfilingSlot(name);
    if (slot < 0)
        return CL_INVALID_VALUE;
    cl_int status = GetEventExecState();
    // A command that failed, or never ran because a dependency failed, has no
    // interval to report: its unrecorded times would read 0.
    if (status == CL_COMPLETE && GetReturnCode() < 0)
        return CL_PROFILING_INFO_NOT_AVAILABLE;
    bool available = false;
    // Execution status counts down from CL_QUEUED (3) through CL_SUBMITTED (2) and CL_RUNNING (1)
    // to CL_COMPLETE (0), so `<=` means "reached". At status 1, submit and start can be read, but
    // end and complete cannot.
    switch (name)
    {
    case CL_PROFILING_COMMAND_QUEUED:
        available = true;
        break;
    case CL_PROFILING_COMMAND_SUBMIT:
        available = status <= CL_SUBMITTED;
        break;
    case CL_PROFILING_COMMAND_START:
        available = status <= CL_RUNNING;
        break;
    default:
        available = status == CL_COMPLETE;
        break;
    }
    if (!available)
        return CL_PROFILING_INFO_NOT_AVAILABLE;
    cl_ulong time = m_profiling[slot].load();
    // The state was reached but nobody reported a time for it; the caller gets 0 rather than the
    // internal marker value.
    if (time == kTimeUnset)
        time = 0;
    return AnswerInfoValue(&time, sizeof(time), valueSize, value, valueSizeRet);
}

void QueueEvent::IncludeProfilingInfo(const SharedPtr<QueueEvent>& other)
{
    if (!other)
        return;
    for (int slot = 0; slot < kProfilingTimes; ++slot)
    {
        // Merging goes through SetProfilingInfo and its earliest/latest rule: start 100 and end
        // 200 combined with start 50 and end 150 give 50 and 200. Unset slots are skipped.
        cl_ulong time = other->m_profiling[slot].load();
        if (time != kTimeUnset)
            SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED + slot, time);
    }
}

SharedPtr<IEventQueue> QueueEvent::GetEventQueue() const
{
    // NotifyComplete may empty the pointer on another thread; the copy made under the lock keeps
    // the queue alive for the caller.
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    return m_pEventQueue;
}

cl_int QueueEvent::GetReturnCode() const
{
    IEventCommand* command = m_pCommand.load();
    // A negative code of the event itself wins; otherwise the command's result is the answer.
    cl_int own = OclEvent::GetReturnCode();
    if (!command || own < 0)
        return own;
    return command->GetReturnCode();
}

cl_int QueueEvent::GetInfo(cl_int name, size_t valueSize, void* value,
                           size_t* valueSizeRet) const
{
    switch (name)
    {
    case CL_EVENT_COMMAND_QUEUE:
        return AnswerInfoValue(&m_queueHandle, sizeof(m_queueHandle), valueSize, value,
                               valueSizeRet);
    case CL_EVENT_COMMAND_TYPE: {
        IEventCommand* command = m_pCommand.load();
        if (!command)
            return CL_INVALID_VALUE;
        cl_command_type type = command->GetCommandType();
        return AnswerInfoValue(&type, sizeof(type), valueSize, value, valueSizeRet);
    }
    case CL_EVENT_COMMAND_EXECUTION_STATUS: {
        // A command that failed reports its negative error, as OpenCL asks.
        cl_int status = GetEventExecState();
        // An error replaces the status only once the event is complete; until then the caller sees
        // the ordinary progress value.
        if (status == CL_COMPLETE)
        {
            cl_int returnCode = GetReturnCode();
            if (returnCode < 0)
                status = returnCode;
        }
        return AnswerInfoValue(&status, sizeof(status), valueSize, value, valueSizeRet);
    }
    default:
        return OclEvent::GetInfo(name, valueSize, value, valueSizeRet);
    }
}

cl_int QueueEvent::ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status)
{
    // DependOnAllEvent turns errors into CL_COMPLETE before calling this, so its marker takes this
    // branch and goes on waiting for its other commands.
    if (status >= 0)
        return OclEvent::ObservedEventStateChanged(event, status);
    // The command never ran: its status says why, whatever the dependency's
    // own error.
    return FailBeforeRunning(event, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST);
}

cl_int QueueEvent::FailBeforeRunning(const SharedPtr<OclEvent>& event, cl_int error)
{
    // Two dependencies may fail at once; the command completes once.
    if (m_bDependencyFailed.exchange(true))
        return CL_SUCCESS;
    IEventCommand* command = m_pCommand.load();
    if (!command)
        return OclEvent::ObservedEventStateChanged(event, error);
    // With profiling off the host clock is not read and the time passed is 0.
    command->NotifyCmdStatusChanged(CL_COMPLETE, error,
                                    m_bProfilingEnabled ? Utils::HostTime() : 0);
    return CL_SUCCESS;
}

void QueueEvent::DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent)
{
    if (GetEventState() != EVT_WAITING)
        return;
    if (!m_bOutOfOrderQueue)
    {
        // The in-order predecessor's completion tells the queue itself.
        auto* predecessor = dynamic_cast<QueueEvent*>(lastEvent.GetPtr());
        if (predecessor && predecessor->m_queueId == m_queueId)
        {
            // The state still has to move to EVT_READY although the queue is not called from here;
            // the id comparison limits this shortcut to a predecessor on the same queue.
            CompareAndSetEventState(EVT_WAITING, EVT_READY);
            return;
        }
    }
    // Taken before the state changes: a completion on another thread may empty m_pEventQueue, and
    // this copy still holds the queue for the notification.
    SharedPtr<IEventQueue> queue = GetEventQueue();
    // Only the thread that wins this exchange notifies. OutOfOrderCommandQueue starts the command
    // on each EVT_READY it is told of, so a second notification would start it twice.
    if (!CompareAndSetEventState(EVT_WAITING, EVT_READY))
        return;
    if (queue)
        queue->NotifyStateChange(SharedPtr<QueueEvent>(this), EVT_WAITING, EVT_READY);
}

void QueueEvent::RemoveFloatingDependenceFrom(IEventQueue& queue)
{
    // The caller's queue may stand in for the event's own only when the ids match; otherwise the
    // ordinary path looks the queue up.
    if (queue.GetQueueId() != m_queueId)
    {
        RemoveFloatingDependence();
        return;
    }
    if (!DropFloatingDependence())
        return;
    // As DoneWithDependencies without a last event: the queue is the one the
    // event was made for, and a completion that raced this (a failed
    // dependency) leaves the event out of EVT_WAITING.
    if (!CompareAndSetEventState(EVT_WAITING, EVT_READY))
        return;
    queue.NotifyStateChange(SharedPtr<QueueEvent>(this), EVT_WAITING, EVT_READY);
}

void QueueEvent::NotifyComplete(cl_int returnCode)
{
    NotifyObservers(returnCode);
    {
        // The event lets its queue go as it tells it: a complete event has no
        // queue to help, and the queue may be destroyed once this reference
        // goes.
        SharedPtr<IEventQueue> queue;
        {
            // The reference is moved out under the lock but used and released outside it, so
            // neither the queue's handler nor its destruction runs with m_queueLock held. A
            // repeated call would find null and skip the queue.
            std::lock_guard<std::recursive_mutex> lock(m_queueLock);
            queue = std::move(m_pEventQueue);
        }
        // The previous state passed is a fixed EVT_RUNNING, not one read from the event.
        if (queue)
            queue->NotifyStateChange(SharedPtr<QueueEvent>(this), EVT_RUNNING, EVT_COMPLETE);
    }
    // Waiters resume last: observers and the queue have seen the completion.
    MarkAsComplete();
}

void QueueEvent::OnEventStateChanged(OclEventState, OclEventState newState)
{
    if (newState == EVT_DISPATCHED)
    {
        // Recorded whether or not tracing is on, because TakeIssuedToDevice relies on it to give
        // the execution slot back once.
        m_bIssuedToDevice.store(true);
        return;
    }
    // The order matters: TracingOn() must pass before the flags behind m_pProfData are read.
    if (newState != EVT_READY || !TracingOn() ||
        !(m_pProfData->cStatusMarkerFlags & PROF_MARKER_SUBMITTED))
        return;
    IEventCommand* command = m_pCommand.load();
    const char* commandName = command ? command->GetCommandName() : nullptr;
    char text[kMarkerTextSize];
    std::snprintf(text, sizeof(text), "Ready To Execute - %s", commandName ? commandName : "");
    EmitMarker(m_tvqId, static_cast<__tvq_string_handle*>(m_pProfData->pMarkerHandle), text);
}

void QueueEvent::AddProfilerMarker(const char* name, int level)
{
    if (!TracingOn())
        return;
    // The local's address identifies a temporary id for this call alone, so `local` must live
    // until the id is destroyed below. It carries the command's address, whereas m_tvqId carries
    // the event's.
    int local = 0;
    IEventCommand* command = m_pCommand.load();
    __tvq_id id = {&local, reinterpret_cast<uint64_t>(command), 0};
    auto* domain = static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain);
    bool domainEnabled = DeviceDomainEnabled();
    if (domainEnabled && __tvq_id_create)
        __tvq_id_create(domain, id);
    // `level` is a single stage bit: with flags 6 (2 and 4), level 2 emits a marker and level 8
    // does not.
    if (m_pProfData->cStatusMarkerFlags & level)
    {
        const char* commandName = command ? command->GetCommandName() : nullptr;
        char text[kMarkerTextSize];
        std::snprintf(text, sizeof(text), "%s - %s", name ? name : "",
                      commandName ? commandName : "");
        EmitMarker(id, nullptr, text);
    }
    if (domainEnabled && __tvq_id_destroy)
        __tvq_id_destroy(domain, id);
}

void QueueEvent::EmitMarker(const __tvq_id& id, __tvq_string_handle* taskName,
                            const char* text) const
{
    __tvq_string_handle* handle =
        __tvq_string_handle_create_ptr__3_0 ? __tvq_string_handle_create_ptr__3_0(text) : nullptr;
    // AddProfilerMarker passes null, so its task is named after the marker text; the ready marker
    // brings the queue's shared handle.
    if (!taskName)
        taskName = handle;
    if (!DeviceDomainEnabled())
        return;
    auto* domain = static_cast<const __tvq_domain*>(m_pProfData->pDeviceDomain);
    const __tvq_id noParent = {};
    // Each tracing entry point is a pointer that may be null, so each is tested on its own before
    // the call.
    if (__tvq_task_begin)
        __tvq_task_begin(domain, id, noParent, taskName);
    if (__tvq_marker)
        __tvq_marker(domain, id, handle, 1);
    if (__tvq_task_end)
        __tvq_task_end(domain);
}

} // namespace Zemyx::OpenCL::Framework
