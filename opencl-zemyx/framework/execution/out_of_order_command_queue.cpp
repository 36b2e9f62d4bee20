#include "out_of_order_command_queue.h"

#include "SystemInfo.h"


namespace Zemyx::OpenCL::Framework
{

namespace
{

/// The event of a depend-on-all marker. It waits for every command it
/// collected, failed or not: a failure among them must not complete it early,
/// or the synchronisation point after it (a Finish among them) would return
/// while the other commands still run, and every later marker chained to it
/// would fail at once. Failures travel through wait lists and barriers.
class DependOnAllEvent : public QueueEvent
{
public:
    using QueueEvent::QueueEvent;

    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override
    {
        return QueueEvent::ObservedEventStateChanged(event, status < 0 ? CL_COMPLETE : status);
    }
};

/// The invisible marker behind a DependOnAllEvent.
class DependOnAllMarker : public MarkerCommand
{
public:
    explicit DependOnAllMarker(const SharedPtr<IOclCommandQueueBase>& queue) : MarkerCommand(false)
    {
        m_pCommandQueue = queue;
        m_Event = SharedPtr<QueueEvent>(new DependOnAllEvent(queue));
        m_pEvent = m_Event.GetPtr();
        m_pEvent->SetCommand(this);
        m_pDevice = queue->GetDevice();
    }
};

} // namespace

OutOfOrderCommandQueue::OutOfOrderCommandQueue(const SharedPtr<Context>& context,
                                               cl_device_id device,
                                               cl_command_queue_properties properties,
                                               EventsManager* eventsManager)
    : IOclCommandQueueBase(context, device, properties, eventsManager)
{
}

OutOfOrderCommandQueue::~OutOfOrderCommandQueue()
{
    m_lastBarrier.Reset();
}

cl_int OutOfOrderCommandQueue::Initialize()
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    if (agent == nullptr || agent->clDevCreateCommandList(CL_DEV_LIST_OUT_OF_ORDER,
                                                          m_pDevice->GetSubdeviceId(),
                                                          &m_devCommandList) < 0)
    {
        m_devCommandList = nullptr;
        return CL_OUT_OF_RESOURCES;
    }
    SharedPtr<QueueEvent> first = NewDependOnAllMarker();
    std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
    m_depOnAll = std::move(first);
    return CL_SUCCESS;
}

SharedPtr<QueueEvent> OutOfOrderCommandQueue::NewDependOnAllMarker()
{
    auto* marker = new DependOnAllMarker(SharedPtr<IOclCommandQueueBase>(this));
    // From here on the event owns the marker.
    marker->SetTakenByQueue();
    SharedPtr<QueueEvent> event = marker->GetEvent();
    IOclCommandQueueBase::AddFloatingDependence(event);
    // Never handed to the application.
    event->Release();
    event->TakeInvisibleNotification();
    return event;
}

long OutOfOrderCommandQueue::Release()
{
    const long left = DropApiReference();
    if (left == 0)
        m_bInvisiblePending.store(true);
    return left;
}

void OutOfOrderCommandQueue::NotifyInvisible()
{
    if (!m_bInvisiblePending.exchange(false))
        return;
    SharedPtr<QueueEvent> last;
    // Nothing is enqueued after the last release, so nothing needs the last
    // barrier any more. A barrier that failed is never executed and would stay
    // here for good: its command holds this queue, and neither would go.
    SharedPtr<OclEvent> lastBarrier;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
        last = std::move(m_depOnAll);
        lastBarrier = std::move(m_lastBarrier);
    }
    // The marker completes once everything enqueued since the last
    // synchronisation point has; its completion drops its hold on the queue.
    if (last)
        last->RemoveFloatingDependence();
}

SharedPtr<QueueEvent> OutOfOrderCommandQueue::ReplaceDependOnAll(QueueEvent& event)
{
    // Released: nothing collects commands any more, nothing to wait for.
    if (!m_depOnAll)
        return SharedPtr<QueueEvent>();
    SharedPtr<QueueEvent> old = std::move(m_depOnAll);
    m_depOnAll = NewDependOnAllMarker();
    event.AddDependentOn(SharedPtr<OclEvent>(old));
    m_depOnAll->AddDependentOn(SharedPtr<OclEvent>(old));
    return old;
}

cl_int OutOfOrderCommandQueue::AddDependentOnAll(Command* command)
{
    SharedPtr<QueueEvent> old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
        old = ReplaceDependOnAll(*command->GetEventPtr());
    }
    if (old)
        old->RemoveFloatingDependence();
    return CL_SUCCESS;
}

cl_int OutOfOrderCommandQueue::Enqueue(Command* command)
{
    QueueEvent* event = command->GetEventPtr();
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, DeviceTime());
    event->AddProfilerMarker("SUBMITTED", PROF_MARKER_SUBMITTED);
    SharedPtr<OclEvent> self(event);
    std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
    if (m_depOnAll)
        m_depOnAll->AddDependentOn(self);
    if (m_lastBarrier)
        event->AddDependentOn(m_lastBarrier);
    return CL_SUCCESS;
}

cl_int OutOfOrderCommandQueue::EnqueueMarkerWaitForEvents(Command* command)
{
    if (command->IsDependentOnEvents())
    {
        std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
        if (m_depOnAll)
            m_depOnAll->AddDependentOn(SharedPtr<OclEvent>(command->GetEventPtr()));
        return CL_SUCCESS;
    }
    SharedPtr<QueueEvent> event = command->GetEvent();
    IOclCommandQueueBase::AddFloatingDependence(event);
    cl_int result = AddDependentOnAll(command);
    event->RemoveFloatingDependence();
    return result;
}

cl_int OutOfOrderCommandQueue::EnqueueBarrierWaitForEvents(Command* command)
{
    if (command->IsDependentOnEvents())
        return EnqueueWaitForEvents(command);
    SharedPtr<QueueEvent> old;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
        m_lastBarrier = SharedPtr<OclEvent>(command->GetEventPtr());
        old = ReplaceDependOnAll(*command->GetEventPtr());
    }
    if (old)
        old->RemoveFloatingDependence();
    return CL_SUCCESS;
}

cl_int OutOfOrderCommandQueue::EnqueueWaitForEvents(Command* command)
{
    SharedPtr<OclEvent> event(command->GetEventPtr());
    std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
    if (m_depOnAll)
        m_depOnAll->AddDependentOn(event);
    if (m_lastBarrier)
        event->AddDependentOn(m_lastBarrier);
    m_lastBarrier = event;
    return CL_SUCCESS;
}

cl_int OutOfOrderCommandQueue::NotifyStateChange(const SharedPtr<QueueEvent>& event,
                                                 OclEventState /*prevState*/,
                                                 OclEventState newState)
{
    if (newState != EVT_READY)
        return CL_SUCCESS;
    auto* command = static_cast<Command*>(event->GetCommand());
    if (command == nullptr)
        return CL_SUCCESS;
    if (!command->isControlCommand())
    {
        Submit(command);
        return CL_SUCCESS;
    }
    // A control command completes itself, at once or later; the event argument
    // keeps it alive through Execute.
    const cl_command_type type = command->GetCommandType();
    event->SetEventState(EVT_DISPATCHED);
    const cl_int result = command->Execute();
    if (result < 0)
    {
        NotifyCommandFailed(result, CommandSharedPtr<Command>(command));
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, Utils::HostTime());
    }
    if (type != CL_COMMAND_MARKER)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lastBarrierLock);
        if (m_lastBarrier.GetPtr() == event.GetPtr())
            m_lastBarrier.Reset();
    }
    return CL_SUCCESS;
}

void OutOfOrderCommandQueue::Submit(Command* command)
{
    QueueEvent* event = command->GetEventPtr();
    if (m_bProfilingEnabled)
        event->SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, DeviceTime());
    command->SetDevCmdListId(m_devCommandList);
    event->SetEventState(EVT_DISPATCHED);
    const bool deviceCommand = command->GetExecutionType() != 0;
    const cl_int result = m_bCancelAll.load() ? command->Cancel() : command->Execute();
    switch (result)
    {
    case CL_SUCCESS:
        if (deviceCommand)
        {
            m_unflushedCommands.fetch_add(1);
            Flush(false);
        }
        return;
    case CL_COMMAND_NOT_READY:
        // It added dependencies; their resolution brings it back here.
        return;
    case CL_COMMAND_BECOMES_MARKER:
        command->CompleteAsMarker();
        return;
    default:
        // Starting failed: the command completes with the error, so whatever
        // waits for it (Finish, the depend-on-all marker) is not held forever.
        NotifyCommandFailed(result, CommandSharedPtr<Command>(command));
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, Utils::HostTime());
        return;
    }
}

cl_int OutOfOrderCommandQueue::Flush(bool /*blocking*/)
{
    if (m_unflushedCommands.exchange(0) > 0)
    {
        if (IOCLDeviceAgent* agent = GetDeviceAgent())
            agent->clDevFlushCommandList(m_devCommandList);
    }
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
