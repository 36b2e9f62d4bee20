#pragma once

#include "enqueue_commands.h"
#include "ocl_command_queue.h"
#include "IEventQueue.h"
#include "queue_event.h"

#include <CL/cl.h>

namespace Zemyx::OpenCL::Utils
{
class ApiLogger;
}

namespace Zemyx::OpenCL::Framework
{

/// The scheduling interface the host queue kinds implement.
class ICommandQueue
{
public:
    virtual cl_int Enqueue(Command* command) = 0;
    virtual cl_int EnqueueWaitForEvents(Command* command) = 0;
    virtual cl_int EnqueueMarkerWaitForEvents(Command* command) = 0;
    virtual cl_int EnqueueBarrierWaitForEvents(Command* command) = 0;
    virtual cl_int WaitForCompletion(const SharedPtr<QueueEvent>& event) = 0;
    virtual cl_int Flush(bool blocking) = 0;
    virtual cl_int SendCommandsToDevice() = 0;
    virtual cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState prevState,
                                     OclEventState newState) = 0;

protected:
    virtual ~ICommandQueue() = default;
};

/// The base of every host queue: the one path every enqueue ends in (register
/// the event, wait list to dependencies, hand over, wait when blocking) and
/// the report of commands that fail to start.
class IOclCommandQueueBase : public OclCommandQueue, public ICommandQueue, public IEventQueue
{
public:
    enum RUNTIME_COMMAND_TYPE
    {
        RCT_WAIT_FOR_EVENTS = 0,
        RCT_MARKER = 1,
        RCT_BARRIER = 2,
    };

    using OclCommandQueue::OclCommandQueue;

    const char* GetTypeName() const override { return "IOclCommandQueueBase"; }

    /// Registers the command's event, ties it to the wait list, hands the
    /// command to the queue kind and, for a blocking call, waits for it. On
    /// success the queue owns the command.
    /// Files the command's event under each address of its USM pointer
    /// list, so that a blocking free of those allocations waits for it; the
    /// command takes the entries back when it completes.
    void RegisterUsmFreeWaits(const Command& command, cl_event handle);
    void UnregisterUsmFreeWaits(const Command& command, cl_event handle);
    virtual cl_int EnqueueCommand(Command* command, cl_bool blocking, cl_uint numEvents,
                                  const cl_event* waitList, cl_event* event,
                                  Utils::ApiLogger* logger);
    /// The same path for markers, barriers and wait-for-events commands.
    virtual cl_int EnqueueRuntimeCommandWaitEvents(RUNTIME_COMMAND_TYPE kind, Command* command,
                                                   cl_uint numEvents, const cl_event* waitList,
                                                   cl_event* event, Utils::ApiLogger* logger);
    /// The calling thread helps the device until the event's command is
    /// complete; -59 when the device wait failed.
    cl_int WaitForCompletion(const SharedPtr<QueueEvent>& event) override;
    virtual void AddFloatingDependence(const SharedPtr<QueueEvent>& event) const;
    virtual void RemoveFloatingDependence(const SharedPtr<QueueEvent>& event) const;

    /// Reports a command that could not be started to the context's callback
    /// and, when enabled, to the user API log.
    void NotifyCommandFailed(cl_int error, const CommandSharedPtr<Command>& command) const;

    // What the queue's events ask of it.
    cl_command_queue GetQueueHandle() const override { return GetHandle(); }
    uint32_t GetQueueId() const override { return GetId(); }
    SharedPtr<Context> GetQueueContext() const override { return GetContext(); }
    bool IsOutOfOrderQueue() const override { return IsOutOfOrderEnabled(); }
    bool IsProfilingEnabled() const override { return m_bProfilingEnabled != 0; }
    const ocl_prof_data* GetQueueProfData() const override { return GetProfData(); }

protected:
    ~IOclCommandQueueBase() override = default;
    /// Unregisters the event of a command that was not enqueued and clears
    /// the application's event out.
    void ReleaseFailedEventHandle(cl_event handle, cl_event* eventOut) const;
    /// Registers a command's event with the events manager, writing its
    /// handle to `handleOut` when given; `mapped` tells whether it entered
    /// the manager's map (always when a handle goes out or the handle is
    /// filed elsewhere). False when the manager refuses events.
    bool RegisterCommandEvent(const SharedPtr<QueueEvent>& event, cl_event* handleOut,
                              bool filedByHandle, bool& mapped) const;
    /// The release of a registered event at the end of its enqueue.
    void ReleaseCommandEvent(const SharedPtr<QueueEvent>& event, bool mapped) const;
    /// True when a still-registered event of the list completed with an error.
    bool AnyEventFailed(cl_uint numEvents, const cl_event* waitList) const;
    /// The device's clock, or 0 without an agent.
    cl_ulong DeviceTime() const;

public:
    /// A command's failure as an enqueue call answers it: the OpenCL error
    /// codes (the core ones and the extension range) stand; anything else,
    /// such as a device agent's or the framework's own code, is
    /// CL_OUT_OF_RESOURCES.
    static cl_int AsEnqueueError(cl_int code);
};

} // namespace Zemyx::OpenCL::Framework
