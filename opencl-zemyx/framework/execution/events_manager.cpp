#include "events_manager.h"

#include "ClErrorCodes.h"

#include <new>
#include <utility>

namespace Zemyx::OpenCL::Framework
{

void EventList::push_back(SharedPtr<OclEvent> event)
{
    if (m_heap.empty() && m_size < kInlineCapacity)
    {
        m_inline[m_size++] = std::move(event);
        return;
    }
    if (m_heap.empty())
    {
        m_heap.reserve(2 * kInlineCapacity);
        for (size_t i = 0; i < m_size; ++i)
            m_heap.push_back(std::move(m_inline[i]));
    }
    m_heap.push_back(std::move(event));
    ++m_size;
}

EventsManager::~EventsManager() = default;

cl_int EventsManager::RegisterQueueEvent(const SharedPtr<QueueEvent>& event, cl_event* handleOut)
{
    if (!event)
        return CL_INVALID_VALUE;
    // A refused registration hands out no handle: the event may be destroyed
    // as soon as the caller lets it go.
    _cl_event_int* handle = m_mapEvents.AddObject(SharedPtr<OclEvent>(event));
    if (handleOut)
        *handleOut = reinterpret_cast<cl_event>(handle);
    return handle ? CL_SUCCESS : CL_ERR_FAILURE;
}

cl_int EventsManager::RegisterUnseenQueueEvent(const SharedPtr<QueueEvent>& event)
{
    if (!event)
        return CL_INVALID_VALUE;
    event->SetId(EventsMap::NextId());
    return m_mapEvents.IsClosedForAdding() ? CL_ERR_FAILURE : CL_SUCCESS;
}

void EventsManager::ReleaseUnseenQueueEvent(const SharedPtr<QueueEvent>& event)
{
    if (m_mapEvents.KeepsStorage())
        event->SetKeepMemory(true);
    event->Release();
    if (event->TakeInvisibleNotification())
        event->NotifyInvisible();
}

cl_int EventsManager::RetainEvent(cl_event handle)
{
    SharedPtr<OclEvent> event = GetEvent(handle);
    if (!event)
        return CL_ERR_KEY_NOT_FOUND;
    event->Retain();
    return CL_SUCCESS;
}

cl_int EventsManager::ReleaseEvent(cl_event handle)
{
    // The map's mutex covers only the API-count change. The completion that
    // NotifyInvisible may start runs observers and application callbacks,
    // which may call back into this manager, so it runs after unlocking,
    // while this reference keeps the event alive.
    SharedPtr<OclEvent> event = GetEvent(handle);
    if (!event)
        return CL_ERR_KEY_NOT_FOUND;
    cl_int result = m_mapEvents.ReleaseObject(AsRecord(handle));
    if (event->TakeInvisibleNotification())
        event->NotifyInvisible();
    return result;
}

void EventsManager::ReleaseAllEvents(bool shutdown)
{
    std::vector<SharedPtr<OclEvent>> events;
    m_mapEvents.GetObjects(events);
    m_mapEvents.ReleaseAllObjects(shutdown);
    for (const SharedPtr<OclEvent>& event : events)
        if (event->TakeInvisibleNotification())
            event->NotifyInvisible();
}

cl_int EventsManager::GetEventInfo(cl_event handle, cl_int name, size_t valueSize, void* value,
                                   size_t* valueSizeRet)
{
    SharedPtr<OclEvent> event = GetEvent(handle);
    if (!event)
        return CL_INVALID_EVENT;
    return event->GetInfo(name, valueSize, value, valueSizeRet);
}

cl_int EventsManager::GetEventProfilingInfo(cl_event handle, cl_profiling_info name,
                                            size_t valueSize, void* value, size_t* valueSizeRet)
{
    SharedPtr<OclEvent> event = GetEvent(handle);
    if (!event)
        return CL_INVALID_EVENT;
    auto* queueEvent = dynamic_cast<QueueEvent*>(event.GetPtr());
    if (!queueEvent)
        return CL_PROFILING_INFO_NOT_AVAILABLE;
    return queueEvent->GetProfilingInfo(name, valueSize, value, valueSizeRet);
}

template <class List>
bool EventsManager::CollectEvents(cl_uint count, const cl_event* list, List* out,
                                  bool skipUnregistered)
{
    for (cl_uint i = 0; i < count; ++i)
    {
        SharedPtr<OclEvent> event = GetEvent(list[i]);
        if (!event)
        {
            if (skipUnregistered)
                continue;
            return false;
        }
        if (out)
            out->push_back(std::move(event));
    }
    return true;
}

bool EventsManager::GetEventsFromList(cl_uint count, const cl_event* list,
                                      std::vector<SharedPtr<OclEvent>>* out,
                                      bool skipUnregistered)
{
    if (count == 0 || !list)
        return false;
    return CollectEvents(count, list, out, skipUnregistered);
}

bool EventsManager::IsValidEventList(cl_uint count, const cl_event* list,
                                     std::vector<SharedPtr<OclEvent>>* out)
{
    if (count == 0)
        return list == nullptr;
    if (!list)
        return false;
    return CollectEvents(count, list, out, false);
}

bool EventsManager::OrderCarriesDependency(const QueueEvent* dependent,
                                           const QueueEvent& predecessor)
{
    // An in-order queue hands a device command to the device behind the
    // device commands before it, without waiting for them to end, and starts
    // a runtime command once everything before it is done. A same-queue
    // dependency is left to that order only between two device commands, and
    // only once the predecessor's wait list has resolved without failure:
    // before then a failure of its wait list must fail the dependent too.
    // (A device command that fails on the device does not stop the one
    // queued behind it; that is what lets them run back to back.) Where a
    // runtime command is on either side the queue waits anyway, and the
    // dependency costs nothing.
    const IEventCommand* command = dependent ? dependent->GetCommand() : nullptr;
    const IEventCommand* before = predecessor.GetCommand();
    if (command == nullptr || before == nullptr || command->GetExecutionType() == 0 ||
        before->GetExecutionType() == 0)
        return false;
    const OclEventState state = predecessor.GetEventState();
    return state >= EVT_READY && state < EVT_COMPLETE;
}

cl_int EventsManager::RegisterEvents(const SharedPtr<OclEvent>& event, cl_uint count,
                                     const cl_event* list, bool dropSameQueue, uint32_t queueId)
{
    if (!event || (!list && count > 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    if (count == 0)
        return list ? CL_INVALID_EVENT_WAIT_LIST : CL_SUCCESS;
    EventList dependencies;
    if (!CollectEvents(count, list, &dependencies, false))
        return CL_INVALID_EVENT_WAIT_LIST;
    // The event is registered before its wait list is read, and a handle
    // released earlier may name the storage it now occupies: that entry is a
    // stale handle, not a dependency on itself.
    for (size_t i = 0; i < dependencies.size(); ++i)
        if (dependencies[i].GetPtr() == event.GetPtr())
            return CL_INVALID_EVENT_WAIT_LIST;
    const _cl_context_int* context = event->GetParentHandle();
    for (size_t i = 0; i < dependencies.size(); ++i)
        if (dependencies[i]->GetParentHandle() != context)
            return CL_INVALID_CONTEXT;
    if (dropSameQueue)
    {
        const auto* dependent = dynamic_cast<const QueueEvent*>(event.GetPtr());
        for (size_t i = 0; i < dependencies.size(); ++i)
        {
            auto* queueEvent = dynamic_cast<QueueEvent*>(dependencies[i].GetPtr());
            if (queueEvent && queueEvent->GetQueueId() == queueId &&
                OrderCarriesDependency(dependent, *queueEvent))
                dependencies[i].Reset();
        }
    }
    event->AddDependentOnMulti(count, dependencies.data());
    return CL_SUCCESS;
}

cl_int EventsManager::SetEventCallBack(cl_event handle, cl_int status,
                                       EventCallbackFunction callback, void* userData)
{
    SharedPtr<OclEvent> event = GetEvent(handle);
    if (!event)
        return CL_INVALID_EVENT;
    if (!callback || static_cast<cl_uint>(status) > static_cast<cl_uint>(CL_SUBMITTED))
        return CL_INVALID_VALUE;
    auto* observer = new (std::nothrow) EventCallback(callback, userData, status);
    if (!observer)
        return CL_OUT_OF_HOST_MEMORY;
    event->AddObserver(SharedPtr<IEventObserver>(observer));
    return CL_SUCCESS;
}

cl_int EventsManager::WaitForEvents(cl_uint count, const cl_event* list, bool skipUnregistered)
{
    if (count == 0 || !list)
        return CL_INVALID_EVENT_WAIT_LIST;
    EventList events;
    if (!CollectEvents(count, list, &events, skipUnregistered))
        return CL_INVALID_EVENT_WAIT_LIST;
    if (events.empty())
        return CL_SUCCESS;
    const _cl_context_int* context = events[0]->GetParentHandle();
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i]->GetParentHandle() != context)
            return CL_INVALID_CONTEXT;

    cl_int result = CL_SUCCESS;
    size_t remaining = events.size();
    auto finish = [&](size_t i) {
        if (events[i]->GetReturnCode() < 0)
            result = CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST;
        events[i].Reset();
        --remaining;
    };

    // Helping passes: the calling thread runs the queues' work until the
    // commands it waits for complete. An event whose waiters are released
    // already needs no help.
    bool progress = true;
    while (remaining > 0 && progress)
    {
        progress = false;
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (!events[i])
                continue;
            if (events[i]->IsMarkedComplete())
            {
                finish(i);
                progress = true;
                continue;
            }
            auto* queueEvent = dynamic_cast<QueueEvent*>(events[i].GetPtr());
            if (!queueEvent)
                continue;
            IEventCommand* command = queueEvent->GetCommand();
            if (!command || (command->GetExecutionType() != 1 && !command->IsMarkerCommand()))
                continue;
            SharedPtr<IEventQueue> queue = queueEvent->GetEventQueue();
            if (!queue)
                continue;
            if (queue->WaitForCompletion(SharedPtr<QueueEvent>(queueEvent)) < 0)
                continue;
            // A queue that returns before the command completed leaves the
            // event to the blocking wait below.
            if (!queueEvent->IsComplete())
                continue;
            finish(i);
            progress = true;
        }
    }

    for (size_t i = 0; i < events.size(); ++i)
    {
        if (!events[i])
            continue;
        events[i]->Wait();
        finish(i);
    }
    return result;
}

void EventsManager::GetUserEvents(std::vector<SharedPtr<UserEvent>>& out)
{
    m_mapEvents.ForEach([&out](const SharedPtr<OclEvent>& event) {
        if (auto* userEvent = dynamic_cast<UserEvent*>(event.GetPtr()))
            out.push_back(SharedPtr<UserEvent>(userEvent));
        return true;
    });
}

} // namespace Zemyx::OpenCL::Framework
