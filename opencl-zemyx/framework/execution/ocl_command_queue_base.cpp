#include "ocl_command_queue_base.h"

#include "ApiLogger.h"
#include "ClErrorCodes.h"
#include "FrameworkUserLogger.h"
#include "ThreadUtils.h"
#include "events_manager.h"
#include "Context.h"
#include "ContextModule.h"
#include "enqueue_commands.h"

#include <sstream>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// The handle's address in hexadecimal digits; the messages put "0x" first,
/// so a null handle reads "0x0".
std::string HandleDigits(cl_event handle)
{
    std::ostringstream digits;
    digits << std::hex << reinterpret_cast<uintptr_t>(handle);
    return digits.str();
}

} // namespace

cl_int IOclCommandQueueBase::AsEnqueueError(cl_int code)
{
    const bool core = (code <= CL_DEVICE_NOT_FOUND && code >= CL_KERNEL_ARG_INFO_NOT_AVAILABLE) ||
                      (code <= CL_INVALID_VALUE && code >= -72);
    const bool extension = code <= -1000 && code > -2000;
    return core || extension ? code : CL_OUT_OF_RESOURCES;
}

cl_ulong IOclCommandQueueBase::DeviceTime() const
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    return agent != nullptr ? agent->clDevGetPerformanceCounter() : 0;
}

void IOclCommandQueueBase::ReleaseFailedEventHandle(cl_event handle, cl_event* eventOut) const
{
    // The creator destroys a command that was not enqueued, so no handle to
    // its event may stay with the application.
    m_pEventsManager->ReleaseEvent(handle);
    if (eventOut != nullptr)
        *eventOut = nullptr;
}

bool IOclCommandQueueBase::RegisterCommandEvent(const SharedPtr<QueueEvent>& event,
                                                cl_event* handleOut, bool filedByHandle,
                                                bool& mapped) const
{
    // An event whose handle nobody receives cannot be named by any call, so
    // it takes its id without entering the events manager's map; one that
    // is filed by its handle elsewhere (USM free waits) is mapped.
    mapped = handleOut != nullptr || filedByHandle;
    const cl_int registered = mapped ? m_pEventsManager->RegisterQueueEvent(event, handleOut)
                                     : m_pEventsManager->RegisterUnseenQueueEvent(event);
    return registered >= 0;
}

void IOclCommandQueueBase::ReleaseCommandEvent(const SharedPtr<QueueEvent>& event,
                                               bool mapped) const
{
    if (mapped)
        m_pEventsManager->ReleaseEvent(event->GetHandle());
    else
        m_pEventsManager->ReleaseUnseenQueueEvent(event);
}

void IOclCommandQueueBase::AddFloatingDependence(const SharedPtr<QueueEvent>& event) const
{
    event->AddFloatingDependence();
    event->SetEventState(EVT_WAITING);
}

void IOclCommandQueueBase::RemoveFloatingDependence(const SharedPtr<QueueEvent>& event) const
{
    // The enqueuing call holds this queue.
    event->RemoveFloatingDependenceFrom(const_cast<IOclCommandQueueBase&>(*this));
}

bool IOclCommandQueueBase::AnyEventFailed(cl_uint numEvents, const cl_event* waitList) const
{
    for (cl_uint i = 0; i < numEvents; ++i)
    {
        SharedPtr<OclEvent> event = m_pEventsManager->GetEvent(waitList[i]);
        if (event && event->IsComplete() && event->GetReturnCode() < 0)
            return true;
    }
    return false;
}

cl_int IOclCommandQueueBase::EnqueueCommand(Command* command, cl_bool blocking,
                                            cl_uint numEvents, const cl_event* waitList,
                                            cl_event* eventOut, Utils::ApiLogger* logger)
{
    SharedPtr<QueueEvent> event = command->GetEvent();
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_QUEUED, DeviceTime());
    event->AddProfilerMarker("QUEUED", PROF_MARKER_QUEUED);

    cl_event localHandle = nullptr;
    cl_event* handleOut = nullptr;
    if (eventOut != nullptr)
    {
        event->SetVisibleToUser();
        handleOut = eventOut;
    }
    else if (blocking)
    {
        handleOut = &localHandle;
    }
    // A registry that refuses events (unloading) refuses the command: the
    // creator destroys it, and no handle reaches the application.
    bool mapped = true;
    if (!RegisterCommandEvent(event, handleOut, !command->GetUsmPtrList().empty(), mapped))
        return CL_OUT_OF_RESOURCES;
    // The handle the events manager registered; released again below when the
    // application did not ask for it.
    const cl_event handle = event->GetHandle();
    if (logger != nullptr)
        logger->SetCommandId(static_cast<int>(event->GetId()));

    // A blocking free of a USM allocation the command uses waits for it.
    RegisterUsmFreeWaits(*command, handle);
    // The floating dependence keeps the event from becoming ready before the
    // queue took the command. A refused command keeps it: its event never
    // becomes ready, so no queue starts the command its creator destroys.
    AddFloatingDependence(event);
    cl_int result = m_pEventsManager->RegisterEvents(SharedPtr<OclEvent>(event), numEvents,
                                                     waitList, !IsOutOfOrderEnabled(), GetId());
    if (result < 0)
    {
        UnregisterUsmFreeWaits(*command, handle);
        if (mapped)
            ReleaseFailedEventHandle(handle, eventOut);
        else
            ReleaseCommandEvent(event, false);
        return result;
    }

    cl_int enqueued = Enqueue(command);
    if (enqueued < 0)
    {
        UnregisterUsmFreeWaits(*command, handle);
        if (mapped)
            ReleaseFailedEventHandle(handle, eventOut);
        else
            ReleaseCommandEvent(event, false);
        return CL_OUT_OF_RESOURCES;
    }
    command->SetTakenByQueue();
    SharedPtr<QueueEvent> blockingReference;
    if (blocking)
        blockingReference = event;
    RemoveFloatingDependence(event);

    result = CL_SUCCESS;
    if (blocking)
    {
        if (command->GetExecutionType() == 0 || WaitForCompletion(blockingReference) < 0)
            blockingReference->Wait();
        // The command may be gone by now; the event is held by this frame.
        // A blocking call answers the failure of its command, which was
        // enqueued all the same and belongs to its event.
        const cl_int returnCode = blockingReference->GetReturnCode();
        if (returnCode < 0)
            result = AnyEventFailed(numEvents, waitList) ? CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST
                                                         : AsEnqueueError(returnCode);
    }
    if (eventOut == nullptr)
        ReleaseCommandEvent(event, mapped);
    return result;
}

cl_int IOclCommandQueueBase::EnqueueRuntimeCommandWaitEvents(RUNTIME_COMMAND_TYPE kind,
                                                             Command* command, cl_uint numEvents,
                                                             const cl_event* waitList,
                                                             cl_event* eventOut,
                                                             Utils::ApiLogger* logger)
{
    SharedPtr<QueueEvent> event = command->GetEvent();
    if (eventOut != nullptr)
        event->SetVisibleToUser();
    bool mapped = true;
    if (!RegisterCommandEvent(event, eventOut, false, mapped))
        return CL_OUT_OF_RESOURCES;
    const cl_event handle = event->GetHandle();
    AddFloatingDependence(event);
    cl_int result = m_pEventsManager->RegisterEvents(SharedPtr<OclEvent>(event), numEvents,
                                                     waitList, false, 0);
    if (logger != nullptr)
        logger->SetCommandId(static_cast<int>(event->GetId()));
    if (result >= 0)
    {
        cl_int enqueued = CL_ERR_FAILURE;
        switch (kind)
        {
        case RCT_WAIT_FOR_EVENTS:
            enqueued = EnqueueWaitForEvents(command);
            break;
        case RCT_MARKER:
            enqueued = EnqueueMarkerWaitForEvents(command);
            break;
        case RCT_BARRIER:
            enqueued = EnqueueBarrierWaitForEvents(command);
            break;
        }
        // A queue kind that refuses the command is out of resources to the
        // application, as in the common enqueue path.
        result = enqueued < 0 ? CL_OUT_OF_RESOURCES : CL_SUCCESS;
        if (enqueued >= 0)
            command->SetTakenByQueue();
    }
    // As in EnqueueCommand: a refused command's event never becomes ready.
    if (result < 0)
    {
        if (mapped)
            ReleaseFailedEventHandle(handle, eventOut);
        else
            ReleaseCommandEvent(event, false);
        return result;
    }
    RemoveFloatingDependence(event);
    if (eventOut == nullptr)
        ReleaseCommandEvent(event, mapped);
    return result;
}

cl_int IOclCommandQueueBase::WaitForCompletion(const SharedPtr<QueueEvent>& event)
{
    // Nothing to help with: waiting on the whole device list would hold the
    // caller for other commands.
    if (event->IsComplete())
    {
        event->Wait();
        return CL_SUCCESS;
    }
    Flush(true);
    IOCLDeviceAgent* agent = GetDeviceAgent();
    if (agent == nullptr)
        return CL_INVALID_OPERATION;
    // A runtime command (a marker) completes through the queue's drain: the
    // caller helps the whole list. A device command is waited on through its
    // descriptor, but only once the device command list took it: until then
    // the draining thread and the agent write the descriptor. One not handed
    // over yet has no device task to help with; an out-of-order queue then
    // helps the whole list, an in-order one waits for the event.
    Command* command = static_cast<Command*>(event->GetCommand());
    cl_dev_cmd_desc* descriptor = nullptr;
    bool helpTheDevice = true;
    if (command != nullptr && command->GetExecutionType() == 1)
    {
        descriptor = command->GetSubmittedDeviceCommandDescriptor();
        helpTheDevice = descriptor != nullptr || IsOutOfOrderEnabled();
    }
    cl_dev_err_code result =
        helpTheDevice ? agent->clDevCommandListWaitCompletion(m_devCommandList, descriptor)
                      : CL_DEV_NOT_POSSIBLE_IN_STATE;
    if (result == CL_DEV_NOT_POSSIBLE_IN_STATE)
    {
        event->Wait();
        result = CL_DEV_SUCCESS;
    }
    // The list wait can end before this command completes (a command behind
    // an unset user event, another thread already waiting on the list):
    // block on the event instead of spinning.
    if (result >= 0 && !event->IsComplete())
        event->Wait();
    return result < 0 ? CL_INVALID_OPERATION : CL_SUCCESS;
}

void IOclCommandQueueBase::NotifyCommandFailed(cl_int error,
                                               const CommandSharedPtr<Command>& command) const
{
    if (!command)
        return;
    const SharedPtr<QueueEvent>& event = command.GetEvent();
    cl_event handle = nullptr;
    if (event && event->IsVisibleToUser())
        handle = event->GetHandle();

    Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
    if (userLogger->IsErrorLoggingEnabled())
    {
        const char* name = command->GetCommandName();
        std::ostringstream text;
        text << "Command failed. command type: " << (name != nullptr ? name : "UNKNOWN")
             << ", command id: " << (event ? event->GetId() : 0) << ", result value: " << error
             << ", The cl_event value associated with the command: 0x" << HandleDigits(handle);
        userLogger->PrintError(text.str());
    }
    std::ostringstream text;
    text << "A command failed with return value: " << error
         << ", the cl_event value associated with the command is in the private_info "
            "parameter, and its value is: 0x"
         << HandleDigits(handle) << ". for more information use logging.";
    if (m_pContext)
        m_pContext->NotifyError(text.str().c_str(), handle,
                                handle != nullptr ? 24 : 0);
}

} // namespace Zemyx::OpenCL::Framework

namespace Zemyx::OpenCL::Framework
{

void IOclCommandQueueBase::RegisterUsmFreeWaits(const Command& command, cl_event handle)
{
    const std::vector<const void*>& addresses = command.GetUsmPtrList();
    if (addresses.empty() || !GetContext())
        return;
    ContextModule* module = GetContext()->GetContextModule();
    if (module == nullptr || m_pEventsManager->RetainEvent(handle) < 0)
        return;
    // One retain for all the entries; the last entry to go releases it.
    EventsManager* events = m_pEventsManager;
    std::shared_ptr<_cl_event> reference(handle,
                                         [events](cl_event event) { events->ReleaseEvent(event); });
    for (const void* address : addresses)
        module->RegisterUSMFreeWaitEvent(address, reference);
}

void IOclCommandQueueBase::UnregisterUsmFreeWaits(const Command& command, cl_event handle)
{
    const std::vector<const void*>& addresses = command.GetUsmPtrList();
    if (addresses.empty() || !GetContext())
        return;
    if (ContextModule* module = GetContext()->GetContextModule())
        for (const void* address : addresses)
            module->UnregisterUSMFreeWaitEvent(address, handle);
}

} // namespace Zemyx::OpenCL::Framework
