#include "command_buffer.h"

#include "InfoAnswer.h"
#include "SystemInfo.h"
#include "events_manager.h"
#include "ocl_command_queue_base.h"

#include <cstring>

namespace Zemyx::OpenCL::Framework
{

CommandBuffer::CommandBuffer(const SharedPtr<Context>& context,
                             const std::vector<SharedPtr<IOclCommandQueueBase>>& queues,
                             const std::unordered_map<cl_ulong, cl_ulong>& properties)
    : OCLObject(context ? context->GetHandleRecord() : nullptr, "CommandBuffer"),
      m_context(context), m_properties(properties), m_queues(queues),
      m_nextSyncPoint(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)))
{
    auto flags = m_properties.find(CL_COMMAND_BUFFER_FLAGS_KHR);
    if (flags != m_properties.end())
        m_simultaneousUse = (flags->second & CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR) != 0;
    m_inOrder = m_queues.empty() || !m_queues.front()->IsOutOfOrderEnabled();
}

CommandBuffer::~CommandBuffer()
{
    while (!m_recorded.empty())
        m_recorded.pop_back();
    while (!m_queues.empty())
        m_queues.pop_back();
}

cl_uint CommandBuffer::GetState() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

cl_int CommandBuffer::GetInfo(cl_int name, size_t valueSize, void* value, size_t* sizeRet) const
{
    std::vector<cl_ulong> words;
    switch (name)
    {
    case CL_COMMAND_BUFFER_QUEUES_KHR:
        for (const SharedPtr<IOclCommandQueueBase>& queue : m_queues)
            words.push_back(reinterpret_cast<cl_ulong>(queue->GetHandle()));
        return AnswerInfoValue(words.data(), words.size() * sizeof(cl_ulong), valueSize, value,
                               sizeRet);
    case CL_COMMAND_BUFFER_NUM_QUEUES_KHR: {
        const cl_uint count = static_cast<cl_uint>(m_queues.size());
        return AnswerInfoValue(&count, sizeof(count), valueSize, value, sizeRet);
    }
    case CL_COMMAND_BUFFER_REFERENCE_COUNT_KHR: {
        const cl_uint count = static_cast<cl_uint>(GetApiRefCount());
        return AnswerInfoValue(&count, sizeof(count), valueSize, value, sizeRet);
    }
    case CL_COMMAND_BUFFER_STATE_KHR: {
        const cl_uint state = GetState();
        return AnswerInfoValue(&state, sizeof(state), valueSize, value, sizeRet);
    }
    case CL_COMMAND_BUFFER_PROPERTIES_ARRAY_KHR:
        for (const auto& [property, propertyValue] : m_properties)
        {
            words.push_back(property);
            words.push_back(propertyValue);
        }
        words.push_back(0);
        return AnswerInfoValue(words.data(), words.size() * sizeof(cl_ulong), valueSize, value,
                               sizeRet);
    case CL_COMMAND_BUFFER_CONTEXT_KHR: {
        const cl_context context = m_context ? m_context->GetHandle() : nullptr;
        return AnswerInfoValue(&context, sizeof(context), valueSize, value, sizeRet);
    }
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int CommandBuffer::finalize()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != CL_COMMAND_BUFFER_STATE_RECORDING_KHR)
        return CL_INVALID_OPERATION;
    m_state = CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR;
    return CL_SUCCESS;
}

bool CommandBuffer::ResolveSyncPoints(cl_uint numSyncPoints,
                                      const cl_sync_point_khr* syncPointList,
                                      std::vector<uint32_t>& dependencies) const
{
    const bool hasPredecessor = m_inOrder && !m_recorded.empty();
    const uint32_t predecessor = static_cast<uint32_t>(m_recorded.size() - 1);
    if (hasPredecessor)
        dependencies.push_back(predecessor);
    for (cl_uint i = 0; i < numSyncPoints; ++i)
    {
        const cl_sync_point_khr syncPoint = syncPointList[i];
        if ((syncPoint & 0x80000000u) == 0)
            return false;
        auto found = m_syncPointIndex.find(syncPoint);
        if (found == m_syncPointIndex.end())
            return false;
        if (hasPredecessor && found->second == predecessor)
            continue;
        dependencies.push_back(found->second);
    }
    return true;
}

void CommandBuffer::Append(std::unique_ptr<Command> command, std::vector<uint32_t> dependencies,
                           cl_sync_point_khr* syncPointOut)
{
    const uint32_t index = static_cast<uint32_t>(m_recorded.size());
    m_recorded.push_back(std::move(command));
    m_dependencies.push_back(std::move(dependencies));
    cl_sync_point_khr syncPoint = 0;
    if (syncPointOut != nullptr)
    {
        syncPoint = m_nextSyncPoint.fetch_add(1) | 0x80000000u;
        *syncPointOut = syncPoint;
        m_syncPointIndex[syncPoint] = index;
    }
    m_syncPoints.push_back(syncPoint);
}

cl_int CommandBuffer::record(std::unique_ptr<Command>& command, cl_uint numSyncPoints,
                             const cl_sync_point_khr* syncPointList,
                             cl_sync_point_khr* syncPointOut)
{
    if ((numSyncPoints == 0) != (syncPointList == nullptr))
        return CL_INVALID_SYNC_POINT_WAIT_LIST_KHR;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != CL_COMMAND_BUFFER_STATE_RECORDING_KHR)
        return CL_INVALID_OPERATION;
    std::vector<uint32_t> dependencies;
    if (!ResolveSyncPoints(numSyncPoints, syncPointList, dependencies))
        return CL_INVALID_SYNC_POINT_WAIT_LIST_KHR;
    Append(std::move(command), std::move(dependencies), syncPointOut);
    return CL_SUCCESS;
}

cl_int CommandBuffer::recordBarrier(cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                                    cl_sync_point_khr* syncPointOut)
{
    if ((numSyncPoints == 0) != (syncPointList == nullptr))
        return CL_INVALID_SYNC_POINT_WAIT_LIST_KHR;
    auto barrier = std::make_unique<BarrierCommand>(true);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != CL_COMMAND_BUFFER_STATE_RECORDING_KHR)
        return CL_INVALID_OPERATION;
    std::vector<uint32_t> dependencies;
    if (numSyncPoints != 0)
    {
        if (!ResolveSyncPoints(numSyncPoints, syncPointList, dependencies))
            return CL_INVALID_SYNC_POINT_WAIT_LIST_KHR;
    }
    else
    {
        dependencies.reserve(m_recorded.size());
        for (uint32_t i = 0; i < m_recorded.size(); ++i)
            dependencies.push_back(i);
    }
    Append(std::move(barrier), std::move(dependencies), syncPointOut);
    return CL_SUCCESS;
}

cl_int CommandBuffer::enqueue(cl_uint numEvents, const cl_event* waitList, cl_event* eventOut)
{
    std::vector<SharedPtr<IOclCommandQueueBase>> queues = m_queues;
    return enqueue(queues, numEvents, waitList, eventOut);
}

cl_int CommandBuffer::enqueue(std::vector<SharedPtr<IOclCommandQueueBase>>& queues,
                              cl_uint numEvents, const cl_event* waitList, cl_event* eventOut)
{
    if (queues.size() != m_queues.size())
        return CL_INVALID_VALUE;
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->GetContextId() != m_queues[i]->GetContextId())
            return CL_INVALID_CONTEXT;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state == CL_COMMAND_BUFFER_STATE_RECORDING_KHR ||
            (m_state == CL_COMMAND_BUFFER_STATE_PENDING_KHR && !m_simultaneousUse))
            return CL_INVALID_OPERATION;
        m_state = CL_COMMAND_BUFFER_STATE_PENDING_KHR;
        m_pendingCount += static_cast<cl_uint>(queues.size());
    }
    cl_int result = CL_SUCCESS;
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (result == CL_SUCCESS)
        {
            result = enqueue(queues[i], numEvents, waitList, eventOut);
        }
        else
        {
            // Replays not tried give their count back at once.
            ReplayDone();
        }
    }
    return result;
}

namespace
{

/// The internal handles a replay holds while it builds wait lists; given back
/// to the events manager when the replay ends, whatever its outcome.
class ReplayHandles
{
public:
    explicit ReplayHandles(EventsManager& events) : m_events(events) {}
    ~ReplayHandles()
    {
        for (cl_event handle : m_handles)
            if (handle != nullptr)
                m_events.ReleaseEvent(handle);
    }
    ReplayHandles(const ReplayHandles&) = delete;
    ReplayHandles& operator=(const ReplayHandles&) = delete;

    std::vector<cl_event> m_handles;

private:
    EventsManager& m_events;
};

/// The end marker's event: a failed dependency counts as done, and the first
/// failure is kept for the marker to complete with.
class ReplayEndEvent : public QueueEvent
{
public:
    using QueueEvent::QueueEvent;

    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override
    {
        if (status < 0)
        {
            cl_int none = CL_SUCCESS;
            m_firstFailure.compare_exchange_strong(none, status);
        }
        return QueueEvent::ObservedEventStateChanged(event, status < 0 ? CL_COMPLETE : status);
    }
    cl_int FirstFailure() const { return m_firstFailure.load(); }

private:
    std::atomic<cl_int> m_firstFailure{CL_SUCCESS};
};

/// The failure of a completed event, or 0 while it runs or after success.
cl_int CompletedFailure(const QueueEvent& event)
{
    if (!event.IsComplete())
        return CL_SUCCESS;
    const cl_int code = event.GetReturnCode();
    return code < 0 ? code : CL_SUCCESS;
}

/// Enqueues a command made for the replay; a command its queue did not take
/// is destroyed.
cl_int EnqueueReplayed(const SharedPtr<IOclCommandQueueBase>& queue, Command* command,
                       bool barrier, cl_uint numEvents, const cl_event* waitList,
                       cl_event* eventOut)
{
    cl_int result = barrier ? queue->EnqueueRuntimeCommandWaitEvents(
                                  IOclCommandQueueBase::RCT_BARRIER, command, numEvents,
                                  waitList, eventOut, nullptr)
                            : queue->EnqueueCommand(command, CL_FALSE, numEvents, waitList,
                                                    eventOut, nullptr);
    if (result < 0 && !command->IsTakenByQueue())
    {
        command->CommandDone();
        Command::Destroy(command);
    }
    return result;
}

} // namespace

cl_int CommandBuffer::enqueue(const SharedPtr<IOclCommandQueueBase>& queue, cl_uint numEvents,
                              const cl_event* waitList, cl_event* eventOut)
{
    EventsManager& events = *queue->GetEventsManager();
    ReplayHandles handles(events);
    const size_t count = m_recorded.size();
    // Room for every replayed command, the start marker and the end marker:
    // the start marker's slot is referred to below. Entry i of `replayed` is
    // the event behind handle i, alive while the handle is registered.
    handles.m_handles.reserve(count + 2);
    handles.m_handles.assign(count + 1, nullptr);
    std::vector<QueueEvent*> replayed(count + 1, nullptr);
    cl_event& startEvent = handles.m_handles[count];

    auto* start = new CommandBufferStartMarkerCommand();
    start->AttachToCommandQueue(queue);
    replayed[count] = start->GetEventPtr();
    cl_int result = EnqueueReplayed(queue, start, false, numEvents, waitList, &startEvent);
    if (result < 0)
    {
        ReplayDone();
        return IOclCommandQueueBase::AsEnqueueError(result);
    }

    // A command whose dependency failed before it went out is not sent: it
    // would only fail in turn, and a queue that runs commands on the caller
    // refuses a wait list with a failure in it. Its handle stays null, so
    // what depends on it is not sent either; the replay's event carries the
    // failure. Independent commands still go.
    cl_int executionFailure = CompletedFailure(*replayed[count]);
    const bool startFailed = executionFailure < 0;
    std::vector<cl_event> waitFor;
    size_t enqueued = 0;
    for (; enqueued < count && !startFailed; ++enqueued)
    {
        waitFor.clear();
        waitFor.push_back(startEvent);
        cl_int dependencyFailure = CL_SUCCESS;
        for (uint32_t dependency : m_dependencies[enqueued])
        {
            if (handles.m_handles[dependency] == nullptr)
            {
                dependencyFailure = executionFailure;
                break;
            }
            dependencyFailure = CompletedFailure(*replayed[dependency]);
            if (dependencyFailure < 0)
                break;
            waitFor.push_back(handles.m_handles[dependency]);
        }
        if (dependencyFailure < 0)
        {
            executionFailure = dependencyFailure;
            continue;
        }
        Command* clone = m_recorded[enqueued]->clone();
        if (clone == nullptr)
        {
            result = CL_OUT_OF_HOST_MEMORY;
            break;
        }
        clone->AttachToCommandQueue(queue);
        result = clone->Init();
        if (result < 0)
        {
            Command::Destroy(clone);
            break;
        }
        replayed[enqueued] = clone->GetEventPtr();
        result = EnqueueReplayed(queue, clone, clone->GetCommandType() == CL_COMMAND_BARRIER,
                                 static_cast<cl_uint>(waitFor.size()), waitFor.data(),
                                 &handles.m_handles[enqueued]);
        if (result < 0)
            break;
    }

    // The end marker waits for what this replay enqueued, and for the start
    // marker, so that even an empty replay completes after its wait list.
    // It outwaits failures among them and completes with the first, so the
    // buffer becomes enqueueable again only once the commands that did go out
    // are done. Commands complete already are left out of its list (a queue
    // that runs commands on the caller refuses a failed one); their failure
    // goes to the marker directly.
    auto* end = new CommandBufferEndMarkerCommand(SharedPtr<CommandBuffer>(this));
    end->AttachToReplayQueue(queue);
    const cl_int failure = result;
    if (failure < 0)
        end->SetFailure(failure);
    waitFor.clear();
    for (size_t i = 0; i <= count; ++i)
    {
        if (i < count && i >= enqueued)
            continue;
        const cl_event handle = handles.m_handles[i];
        if (handle == nullptr)
            continue;
        if (replayed[i]->IsComplete())
            end->SetFailure(CompletedFailure(*replayed[i]));
        else
            waitFor.push_back(handle);
    }
    end->SetFailure(executionFailure);
    // The end marker's own handle out, or a local one the replay gives back.
    cl_event localEnd = nullptr;
    cl_event* endOut = failure < 0 || eventOut == nullptr ? &localEnd : eventOut;
    const cl_int endResult =
        EnqueueReplayed(queue, end, false, static_cast<cl_uint>(waitFor.size()),
                        waitFor.empty() ? nullptr : waitFor.data(), endOut);
    if (localEnd != nullptr)
        handles.m_handles.push_back(localEnd);
    if (failure < 0)
        return IOclCommandQueueBase::AsEnqueueError(failure);
    if (endResult < 0)
    {
        // Never enqueued: its CommandDone gave the count back already.
        return IOclCommandQueueBase::AsEnqueueError(endResult);
    }
    return CL_SUCCESS;
}

void CommandBuffer::ReplayDone()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pendingCount == 0)
        return;
    if (--m_pendingCount == 0)
        m_state = CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR;
}

cl_int CommandBufferEndMarkerCommand::CommandDone()
{
    // The marker lets go of the buffer before its event completes: when the
    // application released the buffer during the replay, the buffer and its
    // recorded kernels go here, not on a worker after a waiter has already
    // returned (and perhaps begun to tear the process down).
    if (SharedPtr<CommandBuffer> buffer = std::move(m_buffer))
        buffer->ReplayDone();
    return CL_SUCCESS;
}

void CommandBufferEndMarkerCommand::AttachToReplayQueue(
    const SharedPtr<IOclCommandQueueBase>& queue)
{
    m_pCommandQueue = queue;
    m_Event = SharedPtr<QueueEvent>(new ReplayEndEvent(queue));
    m_pEvent = m_Event.GetPtr();
    m_pEvent->SetCommand(this);
    m_pDevice = queue->GetDevice();
}

cl_int CommandBufferEndMarkerCommand::Execute()
{
    cl_int failure = m_failure;
    if (failure == CL_SUCCESS)
        if (auto* event = dynamic_cast<ReplayEndEvent*>(m_pEvent))
            failure = event->FirstFailure();
    if (failure == CL_SUCCESS)
        return RuntimeCommand::Execute();
    NotifyCmdStatusChanged(CL_DEV_CMD_RUNNING, CL_SUCCESS, Utils::HostTime());
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, failure, Utils::HostTime());
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
