/*
 * Runs each command on the calling thread and returns when it is complete. EnqueueCommand waits
 * for the wait list, then passes the command to Start, which calls Enqueue to execute or cancel
 * it, and WaitUntilComplete holds the call until the event is done. Markers with pending
 * dependencies take another path: the enqueuing thread waits on the event, and NotifyStateChange
 * calls Start when it becomes ready. Initialize must succeed before the first enqueue, because all
 * commands share the device list it creates.
 */
#include "immediate_command_queue.h"

#include "ApiLogger.h"
#include "SystemInfo.h"
#include "events_manager.h"

#include <vector>

namespace Zemyx::OpenCL::Framework
{

ImmediateCommandQueue::ImmediateCommandQueue(const SharedPtr<Context>& context,
                                             cl_device_id device,
                                             cl_command_queue_properties properties,
                                             EventsManager* eventsManager)
    : IOclCommandQueueBase(context, device, properties, eventsManager)
{
}

cl_int ImmediateCommandQueue::Initialize()
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    if (agent == nullptr ||
        agent->clDevCreateCommandList(CL_DEV_LIST_IN_PLACE, nullptr, &m_devCommandList) < 0)
    {
        // Clears whatever the failed call may have left in the handle, so no later step can take
        // it for a usable list.
        m_devCommandList = nullptr;
        return CL_OUT_OF_RESOURCES;
    }
    return CL_SUCCESS;
}

cl_int ImmediateCommandQueue::CheckWaitListContext(cl_uint numEvents,
                                                   const cl_event* waitList) const
{
    std::vector<SharedPtr<OclEvent>> events;
    // The validation also fills `events`, which the loop below needs to compare contexts.
    if (!m_pEventsManager->IsValidEventList(numEvents, waitList, &events))
        return CL_INVALID_EVENT_WAIT_LIST;
    const _cl_context_int* own = m_pContext ? m_pContext->GetHandleRecord() : nullptr;
    // Contexts are compared by the address of their handle record, so one foreign event refuses
    // the whole list.
    for (const SharedPtr<OclEvent>& event : events)
        if (event->GetParentHandle() != own)
            return CL_INVALID_CONTEXT;
    return CL_SUCCESS;
}

cl_int ImmediateCommandQueue::EnqueueCommand(Command* command, cl_bool blocking,
                                             cl_uint numEvents, const cl_event* waitList,
                                             cl_event* eventOut, Utils::ApiLogger* logger)
{
    // This reference keeps the event, and through it the command, alive until the end of the call,
    // even when the command completes inside Start.
    SharedPtr<QueueEvent> event = command->GetEvent();
    // Stamped before the lock is taken, so the time spent waiting for earlier commands and for the
    // wait list counts as time in the queue.
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, DeviceTime());

    std::unique_lock<std::mutex> lock(m_enqueueLock, std::defer_lock);
    if (!IsOutOfOrderEnabled())
        lock.lock();
    // Either argument alone leads into the check, so a count without a list, or a list without a
    // count, is not silently ignored.
    if (numEvents != 0 || waitList != nullptr)
    {
        cl_int result = CheckWaitListContext(numEvents, waitList);
        // The context check comes first, so that a foreign event is refused without blocking on
        // the list.
        if (result == CL_SUCCESS)
            result = m_pEventsManager->WaitForEvents(numEvents, waitList, false);
        if (result != CL_SUCCESS)
            return result;
    }
    if (eventOut != nullptr)
    {
        event->SetVisibleToUser();
        // Registration precedes the start, so a failure here leaves the command unrun and still
        // owned by the caller.
        if (m_pEventsManager->RegisterQueueEvent(event, eventOut) < 0)
            return CL_OUT_OF_RESOURCES;
    }
    if (logger != nullptr)
        logger->SetCommandId(eventOut != nullptr ? static_cast<int>(event->GetId()) : 0);

    // From here on the event owns the command, whatever Start answers: a
    // command that fails to start completes with its error.
    command->SetTakenByQueue();
    const cl_int result = Start(command);
    // After a negative result there is nothing to wait for, as Start has already completed the
    // command with that error.
    if (result >= 0)
        WaitUntilComplete(event);
    if (lock.owns_lock())
        lock.unlock();

    if (eventOut == nullptr)
    {
        // Nobody can reach the event: its API reference goes.
        event->Release();
        event->TakeInvisibleNotification();
    }
    if (result < 0)
        return AsEnqueueError(result);
    // An error during execution reaches the caller only from a blocking call. Otherwise the call
    // answers CL_SUCCESS and the error stays in the event's return code.
    if (blocking)
    {
        const cl_int returnCode = event->GetReturnCode();
        if (returnCode < 0)
            return AsEnqueueError(returnCode);
    }
    return CL_SUCCESS;
}

cl_int ImmediateCommandQueue::Enqueue(Command* command)
{
    QueueEvent* event = command->GetEventPtr();
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, DeviceTime());
    event->SetEventState(EVT_READY);
    // The list must be set before Execute, which runs on the next line.
    command->SetDevCmdListId(m_devCommandList);
    // Once cancellation is requested, commands are cancelled instead of executed, and the result
    // passes through Start in the same way.
    return m_bCancelAll.load() ? command->Cancel() : command->Execute();
}

cl_int ImmediateCommandQueue::Start(Command* command)
{
    // The caller holds the event, and so the command, across the call.
    const cl_int result = Enqueue(command);
    if (result == CL_COMMAND_BECOMES_MARKER)
    {
        command->CompleteAsMarker();
        return CL_SUCCESS;
    }
    if (result < 0)
    {
        // The failure is announced before the status change, because the latter completes the
        // event and releases its waiters.
        NotifyCommandFailed(result, CommandSharedPtr<Command>(command));
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, Utils::HostTime());
    }
    // 8: the command runs on (a framework task, a dependency it found) and
    // completes on its own.
    return result;
}

void ImmediateCommandQueue::WaitUntilComplete(const SharedPtr<QueueEvent>& event)
{
    if (event->IsComplete())
    {
        event->Wait();
        return;
    }
    auto* command = static_cast<Command*>(event->GetCommand());
    // WaitForCompletion is tried only for execution type 1. If it fails, or the command is gone or
    // of another type, the plain wait on the event below still blocks until completion.
    if (command != nullptr && command->GetExecutionType() == 1 && WaitForCompletion(event) >= 0)
        return;
    event->Wait();
}

cl_int ImmediateCommandQueue::EnqueueWaitForEvents(Command* command)
{
    return EnqueueMarkerWaitForEvents(command);
}

cl_int ImmediateCommandQueue::EnqueueMarkerWaitForEvents(Command* command)
{
    SharedPtr<QueueEvent> event = command->GetEvent();
    std::unique_lock<std::mutex> lock(m_enqueueLock, std::defer_lock);
    if (!IsOutOfOrderEnabled())
        lock.lock();
    if (command->IsDependentOnEvents())
    {
        // Its wait list is registered on its event: NotifyStateChange starts
        // it when the list completes, a failed entry completes it with that
        // error. Later commands of an in-order queue wait for it here.
        event->Wait();
        return CL_SUCCESS;
    }
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, DeviceTime());
    // Every earlier command of the queue is complete already.
    const cl_int result = Start(command);
    if (result >= 0)
        WaitUntilComplete(event);
    // Positive results become CL_SUCCESS, but an error is returned as Start gave it, without the
    // AsEnqueueError step that EnqueueCommand applies.
    return result < 0 ? result : CL_SUCCESS;
}

cl_int ImmediateCommandQueue::NotifyStateChange(const SharedPtr<QueueEvent>& event,
                                                OclEventState /*prevState*/,
                                                OclEventState newState)
{
    if (newState != EVT_READY)
        return CL_SUCCESS;
    // m_enqueueLock must not be taken here: on an in-order queue EnqueueMarkerWaitForEvents holds
    // it while waiting for this very event, and both would block for good. The result of Start can
    // be dropped, since a failure has already completed the command with its error.
    if (auto* command = static_cast<Command*>(event->GetCommand()))
        Start(command);
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
