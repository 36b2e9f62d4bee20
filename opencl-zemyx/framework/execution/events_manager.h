#pragma once

// The registry of every event that carries an API handle, and the event
// operations of the API that go through it.

#include "OCLObjectsMap.h"
#include "event_callback.h"
#include "ocl_event.h"
#include "queue_event.h"
#include "user_event.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

template <> struct OCLObjectClass<_cl_event_int>
{
    using type = OclEvent;
};

/// A list of events that keeps up to eight entries in place, so that wait
/// lists of ordinary length allocate nothing. Storage is contiguous.
class EventList
{
public:
    static constexpr size_t kInlineCapacity = 8;

    void push_back(SharedPtr<OclEvent> event);
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    SharedPtr<OclEvent>* data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    SharedPtr<OclEvent>& operator[](size_t index) { return data()[index]; }

private:
    SharedPtr<OclEvent> m_inline[kInlineCapacity];
    std::vector<SharedPtr<OclEvent>> m_heap;
    size_t m_size = 0;
};

/// Maps event handles to events. Every look-up answers a counted reference,
/// so an event stays alive while it is used even if the application releases
/// its handle meanwhile. No event operation runs under the map's mutex except
/// the API-count changes of the release operations.
class EventsManager
{
public:
    using EventsMap = OCLObjectsMap<_cl_event_int, _cl_context_int>;

    EventsManager() = default;
    virtual ~EventsManager();

    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;

    /// Gives the event its id and registers it; writes its handle to
    /// `handleOut` when given. While the map refuses registrations (shutdown)
    /// nothing is registered, the handle out gets null and the result is
    /// -2800.
    cl_int RegisterQueueEvent(const SharedPtr<QueueEvent>& event, cl_event* handleOut);
    /// The registration of an event whose handle nobody receives (a
    /// non-blocking enqueue without an event out): it gets its object id, and
    /// is refused exactly when RegisterQueueEvent would be, but does not enter
    /// the map, since no call can name it before ReleaseUnseenQueueEvent ends
    /// its API life. Paired with that call instead of ReleaseEvent.
    cl_int RegisterUnseenQueueEvent(const SharedPtr<QueueEvent>& event);
    /// The release at the end of the enqueue of an event registered with
    /// RegisterUnseenQueueEvent: the API count's last drop and its
    /// NotifyInvisible, as ReleaseEvent does for a mapped event.
    void ReleaseUnseenQueueEvent(const SharedPtr<QueueEvent>& event);

    /// Constructs an event of class T for the context and registers it; empty
    /// when the map refuses registrations.
    template <class T> SharedPtr<T> CreateEventClass(const SharedPtr<Context>& context)
    {
        SharedPtr<T> event(new T(context));
        if (!m_mapEvents.AddObject(SharedPtr<OclEvent>(event)))
            return SharedPtr<T>();
        return event;
    }

    /// -2809 for a handle that is not registered.
    cl_int RetainEvent(cl_event handle);
    /// -2809 for a handle that is not registered, -2800 when its API count was
    /// already 0. The last release unregisters the event; its NotifyInvisible
    /// and the drop of the map's reference run after the map is unlocked.
    cl_int ReleaseEvent(cl_event handle);
    /// Shutdown: one API release of every event, then the map is emptied.
    void ReleaseAllEvents(bool shutdown);

    /// -58 for a handle that is not registered.
    cl_int GetEventInfo(cl_event handle, cl_int name, size_t valueSize, void* value,
                        size_t* valueSizeRet);
    /// -58 for a handle that is not registered, -7 for an event that is not a
    /// queue event.
    cl_int GetEventProfilingInfo(cl_event handle, cl_profiling_info name, size_t valueSize,
                                 void* value, size_t* valueSizeRet);

    /// Appends the events of the list to `out` (when given), duplicates
    /// included. False for a count of 0, or at the first unregistered handle
    /// unless `skipUnregistered`.
    bool GetEventsFromList(cl_uint count, const cl_event* list,
                           std::vector<SharedPtr<OclEvent>>* out, bool skipUnregistered = false);
    /// An empty list (count 0, null list) is valid; count and list must agree.
    bool IsValidEventList(cl_uint count, const cl_event* list,
                          std::vector<SharedPtr<OclEvent>>* out = nullptr);

    /// Makes `event` depend on the wait list: -57 for an inconsistent or
    /// unknown list or one that names `event` itself (a released handle whose
    /// storage the event took), -34 for an event of another context. With
    /// `dropSameQueue`, queue events of queue `queueId` that the in-order
    /// queue's order already covers become resolved entries.
    cl_int RegisterEvents(const SharedPtr<OclEvent>& event, cl_uint count, const cl_event* list,
                          bool dropSameQueue = false, uint32_t queueId = 0);

    /// -58 for an unknown handle, -30 for no callback or a status other than
    /// CL_COMPLETE, CL_RUNNING or CL_SUBMITTED. An event already at or past
    /// the status calls the callback before this returns.
    cl_int SetEventCallBack(cl_event handle, cl_int status, EventCallbackFunction callback,
                            void* userData);

    /// Blocks until every listed event is complete, helping the queues of
    /// queue events to run their commands on this thread. -57 for an empty or
    /// unknown list, -34 for events of several contexts, -14 (after all are
    /// complete) when one of them failed.
    cl_int WaitForEvents(cl_uint count, const cl_event* list, bool skipUnregistered = false);

    /// The registered event of a handle, or empty.
    SharedPtr<OclEvent> GetEvent(cl_event handle) { return m_mapEvents.GetOCLObject(AsRecord(handle)); }
    template <class T> SharedPtr<T> GetEventAs(cl_event handle)
    {
        return GetEvent(handle).template DynamicCast<T>();
    }
    /// Appends every registered user event, in map order.
    void GetUserEvents(std::vector<SharedPtr<UserEvent>>& out);

    /// Events registered now.
    size_t RegisteredCount() const { return m_mapEvents.Count(); }
    /// No registration succeeds afterwards.
    void DisableAdding() { m_mapEvents.CloseForAdding(); }
    /// Events released through the map afterwards keep their storage.
    void SetTerminate() { m_mapEvents.SetKeepStorage(); }

private:
    static const _cl_event_int* AsRecord(cl_event handle)
    {
        return reinterpret_cast<const _cl_event_int*>(handle);
    }
    template <class List>
    bool CollectEvents(cl_uint count, const cl_event* list, List* out, bool skipUnregistered);
    /// True when an in-order queue's order alone makes `dependent` wait for
    /// `predecessor` of the same queue and see its failure.
    static bool OrderCarriesDependency(const QueueEvent* dependent, const QueueEvent& predecessor);

    EventsMap m_mapEvents;
};

} // namespace Zemyx::OpenCL::Framework
