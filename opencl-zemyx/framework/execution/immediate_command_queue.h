#pragma once

#include "ocl_command_queue_base.h"

#include <mutex>

namespace Zemyx::OpenCL::Framework
{

/// The host queue of the immediate-execution bit: every command runs on the
/// enqueuing thread, inside the enqueue call, after its wait list completed;
/// the call returns once the command is complete. Device commands go to an
/// in-place device list. An in-order queue serialises its enqueues (the wait
/// included); an out-of-order one lets them run side by side.
class ImmediateCommandQueue : public IOclCommandQueueBase
{
public:
    ImmediateCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                          cl_command_queue_properties properties, EventsManager* eventsManager);

    const char* GetTypeName() const override { return "ImmediateCommandQueue"; }

    /// Creates the in-place device list; a refusal is -5.
    cl_int Initialize() override;
    /// Waits for the wait list on this thread, runs the command and waits for
    /// its completion. The event is registered only for an event out. A
    /// failed wait list (-57, -34, -14) runs nothing and leaves the command
    /// with the caller; a command that fails to start completes with its
    /// error, which the call answers.
    cl_int EnqueueCommand(Command* command, cl_bool blocking, cl_uint numEvents,
                          const cl_event* waitList, cl_event* event,
                          Utils::ApiLogger* logger) override;
    /// Starts the command now; its result as Execute gave it.
    cl_int Enqueue(Command* command) override;
    /// A marker, barrier or wait whose wait list is registered on its event:
    /// it runs when the event becomes ready, and the call returns once it is
    /// complete (with a listed failure, when there was one).
    cl_int EnqueueWaitForEvents(Command* command) override;
    cl_int EnqueueMarkerWaitForEvents(Command* command) override;
    cl_int EnqueueBarrierWaitForEvents(Command* command) override
    {
        return EnqueueMarkerWaitForEvents(command);
    }
    cl_int Flush(bool /*blocking*/) override { return CL_SUCCESS; }
    cl_int SendCommandsToDevice() override { return CL_SUCCESS; }
    /// EVT_READY reached through dependencies (a marker's wait list, or a
    /// command that had to wait for an event it found): the command starts.
    cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState prevState,
                             OclEventState newState) override;
    void AddFloatingDependence(const SharedPtr<QueueEvent>& /*event*/) const override {}
    void RemoveFloatingDependence(const SharedPtr<QueueEvent>& /*event*/) const override {}

protected:
    ~ImmediateCommandQueue() override = default;

private:
    /// Runs Execute and settles what it answered: 9 completes the command at
    /// once, a failure completes it with the error. The result is Execute's.
    cl_int Start(Command* command);
    /// Blocks until the event is complete, helping the device list.
    void WaitUntilComplete(const SharedPtr<QueueEvent>& event);
    /// -34 when a listed event belongs to another context; other faults of the
    /// list are left to the events manager.
    cl_int CheckWaitListContext(cl_uint numEvents, const cl_event* waitList) const;

    /// Serialises the enqueues of an in-order queue.
    std::mutex m_enqueueLock;
};

} // namespace Zemyx::OpenCL::Framework
