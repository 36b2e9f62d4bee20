#include "enqueue_commands.h"

#include "InFlightCount.h"

#include "ApiLogger.h"
#include "ClErrorCodes.h"
#include "FrameworkUserLogger.h"
#include "ShutdownState.h"
#include "SystemInfo.h"
#include "TracingApi.h"
#include "command_name.h"
#include "events_manager.h"
#include "framework_proxy.h"
#include "ocl_command_queue_base.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace Zemyx::OpenCL::Framework
{

using Utils::HostTime;

namespace
{

/// The commands handed to a device whose completion has not ended yet. The
/// thread that completes a command may drop the last references of what the
/// application released long before (the command, its queue, the queue's
/// context); teardown waits here so that no such thread still runs while
/// the modules go. Never destroyed, like every record a worker may touch
/// late.
using CommandsInFlight = InFlightCount<std::atomic<uint64_t>>;

CommandsInFlight& InFlight()
{
    static CommandsInFlight* commands = new CommandsInFlight();
    return *commands;
}

/// The counted completions this thread is running; a wait on this thread
/// does not wait for them.
thread_local long t_completionsHere = 0;

} // namespace

Command::InFlightUnit::~InFlightUnit()
{
    // Most commands completed, or never went to a device: a load tells.
    if (m_state.load() == kHeld && Hand())
        Give();
}

void Command::InFlightUnit::Take()
{
    // Counted before the state says so: a completion that hands the unit
    // over right after the exchange gives back a unit already added.
    CommandsInFlight& commands = InFlight();
    commands.Add();
    int expected = kFree;
    if (!m_state.compare_exchange_strong(expected, kHeld))
        commands.Remove();
}

void Command::InFlightUnit::Give()
{
    InFlight().Remove();
}

void Command::WaitForCompletionsInFlight()
{
    InFlight().WaitUntilAtMost(t_completionsHere, std::chrono::seconds(10));
}

Command::Command()
{
    std::memset(&m_DevCmd, 0, sizeof(m_DevCmd));
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("Command Logger Client",
                                                                Utils::LL_DEBUG);
}

Command::Command(const Command& other)
    : m_Event(other.m_Event), m_pEvent(other.m_pEvent), m_clDevCmdListId(other.m_clDevCmdListId),
      m_pDevice(other.m_pDevice), m_pCommandQueue(other.m_pCommandQueue),
      m_returnCode(other.m_returnCode.load()), m_commandType(other.m_commandType.load()),
      m_pProfCommand(other.m_pProfCommand), m_bIsBeingDeleted(other.m_bIsBeingDeleted),
      m_bEventDetached(other.m_bEventDetached), m_MemOclObjects(other.m_MemOclObjects),
      m_usmPtrList(other.m_usmPtrList), m_pLoggerClient(other.m_pLoggerClient),
      m_memory_objects_acquired(other.m_memory_objects_acquired),
      m_acquiredOnDevice(other.m_acquiredOnDevice)
{
    std::memcpy(&m_DevCmd, &other.m_DevCmd, sizeof(m_DevCmd));
    // The copy shares the source's event until it is attached to a queue; a
    // completed source no longer holds a reference to share.
    if (!m_Event)
        m_pEvent = nullptr;
    m_bEventDetached = false;
}

Command::~Command()
{
    m_bIsBeingDeleted = true;
    // The agent accepts a descriptor it never saw (null agent data).
    if (m_pDevice)
    {
        if (IOCLDeviceAgent* agent = m_pDevice->GetDeviceAgent())
            agent->clDevReleaseCommand(&m_DevCmd);
    }
    m_pDevice.Reset();
    m_pCommandQueue.Reset();
    // Before completion the event may outlive this command (the wait lists it
    // observes hold it), so it forgets the command. After completion the
    // reference is already gone and the event is the one destroying this
    // command.
    // A clone that was never attached shares its source's event, which
    // stays the source's.
    if (!m_bEventDetached && m_pEvent != nullptr && m_pEvent->GetCommand() == this)
        m_pEvent->SetCommand(nullptr);
    m_pEvent = nullptr;
    m_Event.Reset();
}

void Command::AttachToCommandQueue(const SharedPtr<IOclCommandQueueBase>& queue)
{
    m_pCommandQueue = queue;
    m_Event = SharedPtr<QueueEvent>(new QueueEvent(queue));
    m_pEvent = m_Event.GetPtr();
    m_pEvent->SetCommand(this);
    m_pDevice = queue->GetDevice();
}

cl_dev_cmd_desc* Command::GetDeviceCommandDescriptor()
{
    return GetExecutionType() == 1 ? &m_DevCmd : nullptr;
}

cl_dev_cmd_desc* Command::GetSubmittedDeviceCommandDescriptor()
{
    return m_bDescriptorSubmitted.load(std::memory_order_acquire) ? &m_DevCmd : nullptr;
}

const char* Command::GetCommandName() const { return GetCommandTypeName(m_commandType); }

const char* Command::PROF_GetCommandName() const
{
    return GetCommandTypeTracingName(m_commandType);
}

void Command::PROF_InitCommand()
{
    if (!m_pCommandQueue)
        return;
    const ocl_prof_data* prof = m_pCommandQueue->GetProfData();
    if (prof == nullptr || !prof->bUseTracingApi || !prof->bEnableContextTracing)
        return;
    m_pProfCommand = std::make_shared<ocl_prof_command>();
    const char* name = PROF_GetCommandName();
    if (name != nullptr && __tvq_string_handle_create_ptr__3_0 != nullptr)
        m_pProfCommand->nameHandle = __tvq_string_handle_create_ptr__3_0(name);
}

cl_int Command::Cancel()
{
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_DEVICE_NOT_AVAILABLE, HostTime());
    return CL_SUCCESS;
}

void Command::NotifyCmdStatusChanged(cl_uint status, cl_int error, cl_ulong time)
{
    if (m_pEvent == nullptr)
        return;
    QueueEvent& event = *m_pEvent;
    if (m_pCommandQueue)
    {
        const ocl_prof_data* prof = m_pCommandQueue->GetProfData();
        if (prof != nullptr && prof->bUseTracingApi && prof->pDeviceDomain != nullptr &&
            static_cast<__tvq_domain*>(prof->pDeviceDomain)->flags != 0 &&
            __tvq_id_create != nullptr)
            __tvq_id_create(static_cast<__tvq_domain*>(prof->pDeviceDomain),
                            __tvq_id{this, 0, 0});
    }
    const bool profiling = event.IsProfilingEnabled();
    switch (status)
    {
    case CL_DEV_CMD_SUBMITTED:
        event.SetProfilingInfo(CL_PROFILING_COMMAND_SUBMIT, time);
        event.SetEventState(EVT_DISPATCHED);
        return;
    case CL_DEV_CMD_RUNNING:
        event.AddProfilerMarker("RUNNING", PROF_MARKER_RUNNING);
        if (profiling)
            event.SetProfilingInfo(CL_PROFILING_COMMAND_START, time);
        event.SetEventState(EVT_RUNNING);
        return;
    case CL_DEV_CMD_ENDED:
        if (profiling)
            event.SetProfilingInfo(CL_PROFILING_COMMAND_END, time);
        event.SetEventState(EVT_ENDING);
        return;
    case CL_DEV_CMD_COMPLETE:
        break;
    default:
        return;
    }

    // A failed dependency may race the device's own report, and a queue may
    // complete a command the device also reports: only the first completes.
    if (m_bCompleted.exchange(true))
        return;
    if (profiling)
    {
        if (event.GetEventState() != EVT_ENDING)
            event.SetProfilingInfo(CL_PROFILING_COMMAND_END, time);
        event.SetProfilingInfo(CL_PROFILING_COMMAND_COMPLETE, time);
    }
    // A command handed to a device stays in flight until this completion has
    // dropped everything below, this command itself possibly included.
    const bool counted = m_inFlight.Hand();
    if (counted)
        ++t_completionsHere;
    m_returnCode = error;
    CommandDone();
    // The command's own reference keeps the event alive across the
    // notifications, in which the queue may drop its list reference.
    SharedPtr<QueueEvent> ownReference = std::move(m_Event);
    m_bEventDetached = true;
    event.SetEventState(EVT_COMPLETE);
    // Only a complete command lets blocking frees of its memory go: one that
    // found no event to wait for would return while this one still runs.
    if (!m_usmPtrList.empty() && m_pCommandQueue)
        m_pCommandQueue->UnregisterUsmFreeWaits(*this, event.GetHandle());
    event.AddProfilerMarker("COMPLETED", PROF_MARKER_COMPLETED);
    // From here on the event owns this command: dropping the last reference
    // may delete it, so nothing of this object is touched afterwards.
    ownReference.Reset();
    if (counted)
    {
        --t_completionsHere;
        InFlightUnit::Give();
    }
}

cl_int Command::EnqueueSelf(cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                            cl_event* event, Utils::ApiLogger* logger)
{
    if (IsEventInWaitList(event, numEvents, waitList))
        return CL_INVALID_EVENT;
    SharedPtr<IOclCommandQueueBase> queue = m_pCommandQueue;
    return queue->EnqueueCommand(this, blocking, numEvents, waitList, event, logger);
}

cl_int Command::EnqueueOrDestroy(Command* command, cl_bool blocking, cl_uint numEvents,
                                 const cl_event* waitList, cl_event* event,
                                 Utils::ApiLogger* logger)
{
    // While this reference holds the event, a command the queue took cannot
    // be deleted by it, so the flag can be read after a blocking call.
    SharedPtr<QueueEvent> hold = command->GetEvent();
    cl_int result = command->EnqueueSelf(blocking, numEvents, waitList, event, logger);
    if (result < 0 && !command->IsTakenByQueue())
    {
        command->CommandDone();
        Destroy(command);
    }
    return result;
}

cl_int Command::GetMemObjectDescriptor(const SharedPtr<MemoryObject>& obj,
                                       IOCLDevMemoryObject** out)
{
    if (!obj)
        return CL_SUCCESS;
    SharedPtr<OclEvent> event;
    cl_int result = obj->GetDeviceDescriptor(m_pDevice, out, &event);
    if (result < 0)
        return result;
    if (result == CL_COMMAND_NOT_READY && event)
        m_pEvent->AddDependentOn(event);
    return CL_SUCCESS;
}

cl_int Command::AcquireMemoryObjects(MemoryObjectArgList& list,
                                     const SharedPtr<FissionableDevice>& device)
{
    if (m_memory_objects_acquired)
        return CL_SUCCESS;
    m_memory_objects_acquired = true;
    m_acquiredOnDevice = device ? device : m_pDevice;

    cl_int overall = CL_SUCCESS;
    for (MemoryObjectArg& arg : list)
    {
        cl_int result = CL_SUCCESS;
        if (arg.memObj)
        {
            arg.grantedUsage = arg.requestedUsage;
            SharedPtr<OclEvent> event;
            result = arg.memObj->LockOnDevice(m_acquiredOnDevice, arg.requestedUsage,
                                              &arg.grantedUsage, event);
            if (result == CL_SUCCESS && event)
            {
                m_pEvent->AddDependentOn(event);
                result = CL_COMMAND_NOT_READY;
            }
        }
        if (result != CL_SUCCESS && (overall == CL_SUCCESS || overall == CL_COMMAND_NOT_READY))
            overall = result;
    }
    return overall;
}

void Command::RelinquishMemoryObjects(MemoryObjectArgList& list,
                                      const SharedPtr<FissionableDevice>& /*device*/)
{
    if (!m_memory_objects_acquired)
        return;
    m_memory_objects_acquired = false;
    for (MemoryObjectArg& arg : list)
        if (arg.memObj)
            arg.memObj->UnLockOnDevice(m_acquiredOnDevice, arg.grantedUsage);
    m_acquiredOnDevice.Reset();
}

void Command::AddToMemoryObjectArgList(MemoryObjectArgList& list, MemoryObject* obj,
                                       MemoryObject::MemObjUsage usage)
{
    MemoryObjectArg& arg = list.emplace_back();
    arg.memObj = obj;
    arg.requestedUsage = usage;
}

cl_int Command::SubmitToDevice(cl_dev_cmd_type type, void* params, size_t paramSize)
{
    return SubmitToDevice(type, params, paramSize, *m_pDevice, m_clDevCmdListId);
}

cl_int Command::SubmitToDevice(cl_dev_cmd_type type, void* params, size_t paramSize,
                               FissionableDevice& device, cl_dev_cmd_list list)
{
    m_DevCmd.type = type;
    m_DevCmd.id = static_cast<cl_dev_cmd_id>(static_cast<int64_t>(static_cast<int32_t>(m_pEvent->GetId())));
    m_DevCmd.data = static_cast<ICommandStatusTarget*>(this);
    m_DevCmd.params = params;
    m_DevCmd.param_size = paramSize;
    m_DevCmd.profiling = m_pCommandQueue->IsProfilingEnabled();
    cl_dev_cmd_desc* descriptors[1] = {&m_DevCmd};
    IOCLDeviceAgent* agent = device.GetDeviceAgent();
    // Once the library unloads, device lists start no more work: a command
    // handed over now would never run, and whatever waits for it would wait
    // for good. It fails here instead, and its completion runs on this
    // thread.
    if (agent == nullptr || Utils::IsShuttingDown())
        return CL_DEVICE_NOT_AVAILABLE;
    // Before the hand-over: the device may complete the command on another
    // thread before the call returns.
    m_inFlight.Take();
    cl_int result = agent->clDevCommandListExecute(list, descriptors, 1);
    // The agent has written its part (the task it made, or none): from here
    // on threads that help the device may read the descriptor.
    m_bDescriptorSubmitted.store(true, std::memory_order_release);
    return result;
}

cl_int Command::CompleteAsMarker()
{
    NotifyCmdStatusChanged(CL_DEV_CMD_RUNNING, CL_SUCCESS, HostTime());
    // Completion may hand this command to its event, which may delete it
    // before the call returns: read the result first.
    cl_int result = m_returnCode;
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_SUCCESS, HostTime());
    return result;
}

cl_int RuntimeCommand::Execute() { return CompleteAsMarker(); }

namespace
{
/// Freed blocks of the plain runtime-command size, linked through their first
/// word. Bounded, so a burst of commands does not pin memory for good.
class RuntimeCommandStorage
{
public:
    static constexpr size_t kBlockSize = sizeof(MarkerCommand);

    void* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_free != nullptr)
            {
                FreeBlock* block = m_free;
                m_free = block->next;
                --m_count;
                return block;
            }
        }
        return ::operator new(kBlockSize);
    }
    void Give(void* memory)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_count < kMaxFree)
            {
                m_free = new (memory) FreeBlock{m_free};
                ++m_count;
                return;
            }
        }
        ::operator delete(memory);
    }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    static constexpr size_t kMaxFree = 4096;

    std::mutex m_mutex;
    FreeBlock* m_free = nullptr;
    size_t m_count = 0;
};

/// Never destroyed: commands may be freed during static destruction.
RuntimeCommandStorage& Storage()
{
    static RuntimeCommandStorage* storage = new RuntimeCommandStorage();
    return *storage;
}

static_assert(sizeof(BarrierCommand) == RuntimeCommandStorage::kBlockSize &&
              sizeof(WaitForEventsCommand) == RuntimeCommandStorage::kBlockSize);
} // namespace

void* RuntimeCommand::operator new(size_t size)
{
    return size == RuntimeCommandStorage::kBlockSize ? Storage().Take() : ::operator new(size);
}

void RuntimeCommand::operator delete(void* block, size_t size)
{
    if (size == RuntimeCommandStorage::kBlockSize)
        Storage().Give(block);
    else
        ::operator delete(block);
}

Command* BarrierCommand::clone() const { return new BarrierCommand(*this); }

// ---------------------------------------------------------------------------
// Prefix and postfix commands
// ---------------------------------------------------------------------------

namespace
{
bool SubmitToFrameworkTaskList(const SharedPtr<TaskExecutor::ITaskBase>& task)
{
    return FrameworkProxy::Instance()->Execute(task);
}
} // namespace

bool (*PrePostFixRuntimeCommand::s_submitTask)(const SharedPtr<TaskExecutor::ITaskBase>&) =
    SubmitToFrameworkTaskList;

PrePostFixRuntimeCommand::PrePostFixRuntimeCommand(Command* related, Mode mode)
    : RuntimeCommand(false), m_relatedCommand(related), m_mode(mode)
{
    const SharedPtr<IOclCommandQueueBase>& relatedQueue = related->GetCommandQueue();
    m_errorEvent = SharedPtr<ErrorQueueEvent>(
        new ErrorQueueEvent(relatedQueue ? relatedQueue->GetContext() : nullptr, this));
    m_task = SharedPtr<RuntimeCommandTask>(new RuntimeCommandTask(this));
    m_commandType = related->GetCommandType();
}

PrePostFixRuntimeCommand::~PrePostFixRuntimeCommand() = default;

cl_int PrePostFixRuntimeCommand::Init()
{
    PROF_InitCommand();
    return CL_SUCCESS;
}

cl_command_type PrePostFixRuntimeCommand::GetCommandType() const
{
    return m_relatedCommand->GetCommandType();
}

const char* PrePostFixRuntimeCommand::GetCommandName() const
{
    return m_mode == PREFIX_MODE ? "PreFixRuntimeCommand" : "PostFixRuntimeCommand";
}

cl_int PrePostFixRuntimeCommand::Execute()
{
    SharedPtr<TaskExecutor::ITaskBase> task(m_task.GetPtr());
    if (s_submitTask(task))
        return CL_COMMAND_NOT_READY;
    m_returnCode = CL_OUT_OF_RESOURCES;
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_OUT_OF_RESOURCES, HostTime());
    return CL_OUT_OF_RESOURCES;
}

void PrePostFixRuntimeCommand::RunRelated()
{
    m_returnCode = CL_SUCCESS;
    NotifyCmdStatusChanged(CL_DEV_CMD_RUNNING, CL_SUCCESS, HostTime());
    cl_int result = m_mode == PREFIX_MODE ? m_relatedCommand->PrefixExecute()
                                          : m_relatedCommand->PostfixExecute();
    m_returnCode = result;
    NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, result, HostTime());
}

cl_int PrePostFixRuntimeCommand::CommandDone()
{
    const SharedPtr<QueueEvent>& related = m_relatedCommand.GetEvent();
    if (related && m_pEvent != nullptr)
    {
        if (m_mode == PREFIX_MODE)
            related->IncludeProfilingInfo(GetEvent());
        else
            m_pEvent->IncludeProfilingInfo(related);
    }
    m_task.Reset();
    return CL_SUCCESS;
}

cl_int PrePostFixRuntimeCommand::ErrorEnqueue(cl_event* relatedEvent, cl_event* eventOut,
                                              cl_int error)
{
    m_errCode = error;
    EventsManager* eventsManager = m_pCommandQueue->GetEventsManager();
    SharedPtr<QueueEvent> event = GetEvent();
    if (eventOut != nullptr)
        event->SetVisibleToUser();
    if (eventsManager->RegisterQueueEvent(event, eventOut) < 0)
        return CL_OUT_OF_RESOURCES;
    return eventsManager->RegisterEvents(SharedPtr<OclEvent>(m_errorEvent), 1, relatedEvent,
                                         false, 0);
}

cl_int ErrorQueueEvent::GetReturnCode() const { return m_owner->GetErrorCode(); }

cl_int ErrorQueueEvent::GetInfo(cl_int name, size_t valueSize, void* value,
                                size_t* valueSizeRet) const
{
    return m_owner->GetEventPtr()->GetInfo(name, valueSize, value, valueSizeRet);
}

cl_int ErrorQueueEvent::ObservedEventStateChanged(const SharedPtr<OclEvent>& event,
                                                  cl_int /*status*/)
{
    // The related command's completion, successful or not, fails the owner's
    // event with the enqueue error.
    const cl_int error = m_owner->GetErrorCode();
    QueueEvent* owner = m_owner->GetEventPtr();
    return error < 0 ? owner->FailBeforeRunning(event, error)
                     : owner->ObservedEventStateChanged(event, error);
}

void RuntimeCommandTask::Cancel()
{
    if (PrePostFixRuntimeCommand* command = m_command.GetPtr())
        command->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, CL_DEVICE_NOT_AVAILABLE, HostTime());
    m_bCompleted = true;
}

long RuntimeCommandTask::Release()
{
    m_command = CommandSharedPtr<PrePostFixRuntimeCommand>();
    return 0;
}

bool RuntimeCommandTask::Execute()
{
    if (PrePostFixRuntimeCommand* command = m_command.GetPtr())
        command->RunRelated();
    m_bCompleted = true;
    return true;
}

} // namespace Zemyx::OpenCL::Framework
