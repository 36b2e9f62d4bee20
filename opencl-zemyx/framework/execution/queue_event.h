#pragma once

// The event of a command on a host command queue: profiling times, the
// queue's notifications, failed dependencies and tracing markers.

#include "IEventCommand.h"
#include "IEventQueue.h"
#include "TracingApi.h"
#include "ocl_event.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <mutex>

struct ocl_prof_data;

namespace Zemyx::OpenCL::Framework
{

class QueueEvent : public OclEvent
{
public:
    /// Takes a reference to the queue and copies its handle, id, ordering,
    /// profiling flag and tracing settings.
    explicit QueueEvent(const SharedPtr<IEventQueue>& queue);
    ~QueueEvent() override;

    /// Queue events are made by the enqueuing thread and usually let go on
    /// the worker that completes them: their storage goes round through a
    /// recycler instead of the C library's cross-thread road.
    static void* operator new(size_t size);
    static void operator delete(void* storage, size_t size) noexcept;

    const char* GetTypeName() const override { return "QueueEvent"; }

    /// Records one profiling time (CL_PROFILING_COMMAND_QUEUED ... _COMPLETE;
    /// other names are ignored). The first value is always stored; later ones
    /// keep the earliest queued, submit and start and the latest end and
    /// complete, so repeated reports widen the interval. Safe from any thread.
    void SetProfilingInfo(cl_profiling_info name, cl_ulong time);
    /// -7 without profiling, before the time is reached, or for a command that
    /// completed with an error; -30 for an unknown name or a value buffer
    /// below 8 bytes.
    cl_int GetProfilingInfo(cl_profiling_info name, size_t valueSize, void* value,
                            size_t* valueSizeRet) const;
    /// Folds every time recorded in `other` into this event.
    void IncludeProfilingInfo(const SharedPtr<QueueEvent>& other);
    bool IsProfilingEnabled() const { return m_bProfilingEnabled; }

    /// The queue, or null once the event completed.
    SharedPtr<IEventQueue> GetEventQueue() const;
    cl_command_queue GetQueueHandle() const { return m_queueHandle; }
    uint32_t GetQueueId() const { return m_queueId; }
    bool IsOutOfOrderQueue() const { return m_bOutOfOrderQueue; }

    /// The command this event owns; set when the command attaches to its
    /// queue, cleared by a command destroyed by someone else.
    void SetCommand(IEventCommand* command) { m_pCommand.store(command); }
    IEventCommand* GetCommand() const { return m_pCommand.load(); }

    /// The application received the handle.
    void SetVisibleToUser() { m_bVisibleToUser.store(true); }
    bool IsVisibleToUser() const { return m_bVisibleToUser.load(); }
    /// The event was set to EVT_DISPATCHED and its queue slot was not given
    /// back since.
    bool IsIssuedToDevice() const { return m_bIssuedToDevice.load(); }
    /// Clears the dispatch mark; true for the one caller that found it set,
    /// which gives the queue's execution slot back.
    bool TakeIssuedToDevice() { return m_bIssuedToDevice.exchange(false); }

    /// The command's result; the event's own code when it has no command.
    cl_int GetReturnCode() const override;
    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* valueSizeRet) const override;

    /// A failed dependency completes the command, which never ran, with
    /// CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST; only the first failure
    /// is forwarded.
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override;
    /// Completes the command, which never ran, with `error` (negative); only
    /// the first failure counts.
    cl_int FailBeforeRunning(const SharedPtr<OclEvent>& event, cl_int error);
    /// Moves to EVT_READY and tells the queue, except when the last dependency
    /// was the in-order predecessor on the same queue, whose completion tells
    /// the queue anyway.
    void DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent) override;
    /// RemoveFloatingDependence by a queue that keeps itself alive for the
    /// call. When it is the event's own queue and the dependence was the
    /// last, that queue is told the event is ready without the event's queue
    /// reference being read (and its lock taken).
    void RemoveFloatingDependenceFrom(IEventQueue& queue);
    /// Observers first, then the queue, then the queue reference goes, and
    /// waiters are released last.
    void NotifyComplete(cl_int returnCode) override;

    /// A tracing marker "<name> - <command name>" for the stage bit `level`
    /// (1 queued, 2 submitted, 4 running, 8 completed).
    void AddProfilerMarker(const char* name, int level);

    void Cleanup(bool bIsTerminate) override;

protected:
    void OnEventStateChanged(OclEventState oldState, OclEventState newState) override;

private:
    static constexpr int kProfilingTimes = 5;

    bool TracingOn() const;
    bool DeviceDomainEnabled() const;
    /// Begins a task named `taskName` (the marker's own text when null), emits
    /// the marker `text` and ends the task.
    void EmitMarker(const __tvq_id& id, __tvq_string_handle* taskName, const char* text) const;

    /// Queued, submit, start, end, complete, in nanoseconds; all ones while a
    /// time has not been recorded.
    std::atomic<cl_ulong> m_profiling[kProfilingTimes];
    bool m_bProfilingEnabled = false;
    std::atomic<bool> m_bVisibleToUser{false};
    std::atomic<IEventCommand*> m_pCommand{nullptr};
    /// Guards m_pEventQueue only.
    mutable std::recursive_mutex m_queueLock;
    SharedPtr<IEventQueue> m_pEventQueue;
    cl_command_queue m_queueHandle = nullptr;
    uint32_t m_queueId = 0;
    bool m_bOutOfOrderQueue = false;
    std::atomic<bool> m_bIssuedToDevice{false};
    /// Set by the first failed dependency; later failures are not forwarded.
    std::atomic<bool> m_bDependencyFailed{false};
    const ocl_prof_data* m_pProfData = nullptr;
    __tvq_id m_tvqId = {};
};

} // namespace Zemyx::OpenCL::Framework
