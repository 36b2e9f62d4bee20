#include "in_order_command_queue.h"

#include "SystemInfo.h"

namespace Zemyx::OpenCL::Framework
{

InOrderCommandQueue::InOrderCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                                         cl_command_queue_properties properties,
                                         EventsManager* eventsManager)
    : IOclCommandQueueBase(context, device, properties, eventsManager)
{
}

InOrderCommandQueue::~InOrderCommandQueue()
{
    while (Command* command = m_commandList.Front())
    {
        m_commandList.PopFront();
        command->TakeListedEvent();
    }
}

cl_int InOrderCommandQueue::Enqueue(Command* command)
{
    QueueEvent* event = command->GetEventPtr();
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, DeviceTime());
    event->AddProfilerMarker("SUBMITTED", PROF_MARKER_SUBMITTED);
    command->HoldEventWhileListed();
    m_commandList.Push(command);
    return CL_SUCCESS;
}

cl_int InOrderCommandQueue::Flush(bool /*blocking*/)
{
    SendCommandsToDevice();
    return CL_SUCCESS;
}

cl_int InOrderCommandQueue::NotifyStateChange(const SharedPtr<QueueEvent>& event,
                                              OclEventState /*prevState*/,
                                              OclEventState newState)
{
    switch (newState)
    {
    case EVT_READY:
        SendCommandsToDevice();
        return CL_SUCCESS;
    case EVT_COMPLETE:
        if (event->TakeIssuedToDevice())
            m_commandsInExecution.fetch_sub(1);
        SendCommandsToDevice();
        return CL_SUCCESS;
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int InOrderCommandQueue::SendCommandsToDevice()
{
    if (m_sendRequests.fetch_add(1) != 0)
        return CL_SUCCESS;
    do
    {
        unsigned sentThisPass = 0;
        // Only this thread removes entries, so the front stays listed, and
        // holds its event, for the whole of ProcessFront, even when the
        // command completes inside Execute.
        Command* front = m_commandList.Front();
        while (front != nullptr)
        {
            FrontAction action = ProcessFront(front, sentThisPass);
            if (action == FrontAction::StopPass)
                break;
            if (action == FrontAction::Remove)
            {
                m_commandList.PopFront();
                // May destroy the event and the command.
                front->TakeListedEvent();
            }
            front = m_commandList.Front();
        }
        if (sentThisPass != 0)
        {
            if (IOCLDeviceAgent* agent = GetDeviceAgent())
                agent->clDevFlushCommandList(m_devCommandList);
        }
    } while (m_sendRequests.fetch_sub(1) - 1 > 0);
    return CL_SUCCESS;
}

InOrderCommandQueue::FrontAction
InOrderCommandQueue::ProcessFront(Command* command, unsigned& sentThisPass)
{
    QueueEvent& event = *command->GetEventPtr();
    const OclEventState state = event.GetEventState();
    if (state == EVT_COMPLETE)
        return FrontAction::Remove;
    // Waiting commands hold back everything behind them; a runtime command
    // that is still executing asks for a new drain when it completes. A front
    // in a state that does not occur otherwise (created, or a device command
    // in 3 to 5) is left alone rather than spun on.
    if (state != EVT_READY)
        return FrontAction::StopPass;

    if (command->GetExecutionType() == 0)
    {
        if (m_commandsInExecution.load() > 0)
            return FrontAction::StopPass;
        m_commandsInExecution.fetch_add(1);
        event.SetEventState(EVT_DISPATCHED);
        // A device command that had nothing to do on the device runs as the
        // marker it became, not through its own Execute again.
        const bool becameMarker =
            !command->isControlCommand() && command->GetCommandType() == CL_COMMAND_MARKER;
        const cl_int result = m_bCancelAll.load() ? command->Cancel()
                              : becameMarker      ? command->CompleteAsMarker()
                                                  : command->Execute();
        if (result == CL_SUCCESS)
            return FrontAction::Remove;
        if (result == CL_COMMAND_NOT_READY)
            return FrontAction::StopPass;
        // A runtime command that fails usually completed itself; if not, its
        // completion here releases its execution slot (once: completion runs
        // once per command).
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, Utils::HostTime());
        return FrontAction::Remove;
    }

    command->SetDevCmdListId(m_devCommandList);
    // Counted before the hand-over: the device may complete the command on
    // another thread before Execute returns.
    m_commandsInExecution.fetch_add(1);
    event.SetEventState(EVT_DISPATCHED);
    const cl_int result = command->Execute();
    switch (result)
    {
    case CL_SUCCESS:
        ++sentThisPass;
        return FrontAction::Remove;
    case CL_COMMAND_NOT_READY:
        // It added dependencies; it is looked at again (and stops the pass
        // while it waits). The slot goes back once: a dependency that fails
        // meanwhile completes the command, and that completion may have
        // given it back already.
        if (event.TakeIssuedToDevice())
            m_commandsInExecution.fetch_sub(1);
        return FrontAction::KeepAndNext;
    case CL_COMMAND_BECOMES_MARKER:
        if (event.TakeIssuedToDevice())
            m_commandsInExecution.fetch_sub(1);
        command->SetCommandType(CL_COMMAND_MARKER);
        event.SetEventState(EVT_READY);
        return m_commandsInExecution.load() == 0 ? FrontAction::KeepAndNext
                                                 : FrontAction::StopPass;
    default:
        // Starting failed, whether before the device saw the command or in the
        // device's refusal. The queue completes it with the error; a device
        // that also reports the failure is ignored, the completion runs once.
        NotifyCommandFailed(result, CommandSharedPtr<Command>(command));
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, Utils::HostTime());
        return FrontAction::Remove;
    }
}

} // namespace Zemyx::OpenCL::Framework
