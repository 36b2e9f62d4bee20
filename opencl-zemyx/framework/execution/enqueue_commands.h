#pragma once

#include "FissionableDevice.h"
#include "ICommandStatusTarget.h"
#include "ITaskExecutor.h"
#include "Logger.h"
#include "MemoryObject.h"
#include "SharedPtr.h"
#include "cl_device_api.h"
#include "command_name.h"
#include "ocl_event.h"
#include "IEventCommand.h"
#include "IntrusiveMpscQueue.h"
#include "queue_event.h"

#include <CL/cl.h>

#include <llvm/ADT/SmallVector.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Zemyx::OpenCL::Utils
{
class ApiLogger;
}

namespace Zemyx::OpenCL::Framework
{

class ContextModule;
class IOclCommandQueueBase;

/// Results of Command::Execute that are not error codes.
inline constexpr cl_int CL_COMMAND_NOT_READY = 8;
inline constexpr cl_int CL_COMMAND_BECOMES_MARKER = 9;

/// Per-command tracing record; exists only while tracing is on. The fourth
/// value is the string handle of the command's tracing name.
struct ocl_prof_command
{
    void* values[3] = {};
    void* nameHandle = nullptr;
};

/// The base of every unit of work on a command queue. A command embeds its
/// device descriptor; the device reports progress for the descriptor's owner,
/// which is the ICommandStatusTarget part of this object.
///
/// Ownership: the enqueue operation owns a command until its queue takes it;
/// from then on its event owns it (the event deletes the command when the
/// event goes, unless the command is already being destroyed). Until
/// completion the command holds a reference on its event; completion drops it.
/// A blocking enqueue can fail after the queue took the command (a failed
/// wait-list event, or the command's own failure), so a negative EnqueueSelf
/// result alone does not say who owns the command: enqueue operations end in
/// EnqueueOrDestroy, which knows.
class Command : public ICommandStatusTarget, public IEventCommand, public Utils::MpscQueueLink
{
public:
    struct MemoryObjectArg
    {
        SharedPtr<MemoryObject> memObj;
        MemoryObject::MemObjUsage requestedUsage = static_cast<MemoryObject::MemObjUsage>(3);
        MemoryObject::MemObjUsage grantedUsage = static_cast<MemoryObject::MemObjUsage>(3);
    };
    /// A command's memory objects. A few fit in the command itself, which is
    /// made on the enqueuing thread and freed on the worker: no allocation of
    /// its own crosses threads.
    using MemoryObjectArgList = llvm::SmallVector<MemoryObjectArg, 4>;

    Command();
    Command(const Command& other);
    Command& operator=(const Command&) = delete;
    virtual ~Command();

    /// Maps a device status report to the event's state. The completion step
    /// runs once per command; later completion reports are ignored.
    void NotifyCmdStatusChanged(cl_uint status, cl_int error, cl_ulong time) override;

    virtual Command* clone() const { return nullptr; }
    virtual cl_int Init() = 0;
    /// Releases what Init and Execute took; called once, inside completion.
    virtual cl_int CommandDone() = 0;
    /// 0 handed over or done, CL_COMMAND_NOT_READY (retry when the event is
    /// ready again), CL_COMMAND_BECOMES_MARKER, or a negative failure.
    virtual cl_int Execute() = 0;
    /// Completes the command as cancelled (-2).
    virtual cl_int Cancel();
    /// Reports running, then completion with the result field, as a command
    /// without work does; returns the result field.
    cl_int CompleteAsMarker();
    cl_command_type GetCommandType() const override { return m_commandType; }
    void SetCommandType(cl_command_type type) { m_commandType = type; }
    virtual bool isControlCommand() const { return false; }
    cl_int GetReturnCode() const override { return m_returnCode; }
    /// 1: the command runs on the device; 0: the runtime runs it on the host.
    int GetExecutionType() const override = 0;
    SharedPtr<IOclCommandQueueBase>& GetCommandQueue() { return m_pCommandQueue; }
    /// A counted reference to the command's event (null before
    /// AttachToCommandQueue).
    SharedPtr<QueueEvent> GetEvent() const { return SharedPtr<QueueEvent>(m_pEvent); }
    QueueEvent* GetEventPtr() const { return m_pEvent; }
    const SharedPtr<FissionableDevice>& GetDevice() const { return m_pDevice; }

    /// Hands the command to its queue. The output event may not alias an entry
    /// of the wait list (-58). A blocking call whose command failed answers
    /// the failure (see IOclCommandQueueBase::EnqueueCommand) although the
    /// queue took the command; IsTakenByQueue tells the two apart.
    virtual cl_int EnqueueSelf(cl_bool blocking, cl_uint numEvents, const cl_event* waitList,
                               cl_event* event, Utils::ApiLogger* logger);
    /// The last step of every enqueue operation: EnqueueSelf, then, when the
    /// queue did not take the command, CommandDone and destruction. The caller
    /// gives the command up in every case and answers the result.
    static cl_int EnqueueOrDestroy(Command* command, cl_bool blocking, cl_uint numEvents,
                                   const cl_event* waitList, cl_event* event,
                                   Utils::ApiLogger* logger);
    /// Set by the queue that takes the command; the event owns it from then on.
    void SetTakenByQueue() { m_bTakenByQueue.store(true); }
    bool IsTakenByQueue() const { return m_bTakenByQueue.load(); }
    /// The output event points into the wait list's entries.
    static bool IsEventInWaitList(const cl_event* event, cl_uint numEvents,
                                  const cl_event* waitList)
    {
        return waitList != nullptr && event != nullptr && event >= waitList &&
               event < waitList + numEvents;
    }
    virtual cl_int PrefixExecute() { return CL_SUCCESS; }
    virtual cl_int PostfixExecute() { return CL_SUCCESS; }
    virtual bool IsDependentOnEvents() const { return false; }
    const char* GetCommandName() const override;
    virtual void PROF_InitCommand();
    virtual const char* PROF_GetCommandName() const;

    /// Gives the command its queue, a new event and the queue's device. Every
    /// creator calls it before Init.
    void AttachToCommandQueue(const SharedPtr<IOclCommandQueueBase>& queue);
    /// The embedded descriptor for a device command, else null.
    cl_dev_cmd_desc* GetDeviceCommandDescriptor();
    /// The embedded descriptor once the device command list took it, else
    /// null. A thread other than the submitting one reads the descriptor only
    /// through this: the submitting thread and the agent write it until then.
    cl_dev_cmd_desc* GetSubmittedDeviceCommandDescriptor();
    void SetDevCmdListId(cl_dev_cmd_list list) { m_clDevCmdListId = list; }
    bool IsBeingDestroyed() const override { return m_bIsBeingDeleted; }
    /// The reference an in-order queue's list holds on the event while the
    /// command is listed: taken by the pushing thread before the push, given
    /// up by the draining thread after the removal.
    void HoldEventWhileListed() { m_listedEvent = GetEvent(); }
    SharedPtr<QueueEvent> TakeListedEvent() { return std::move(m_listedEvent); }
    void SetUsmPtrList(std::vector<const void*> list) { m_usmPtrList = std::move(list); }
    const std::vector<const void*>& GetUsmPtrList() const { return m_usmPtrList; }

    /// The object's device descriptor; a result of 8 from the object makes the
    /// command's event wait for the event it returned.
    cl_int GetMemObjectDescriptor(const SharedPtr<MemoryObject>& obj, IOCLDevMemoryObject** out);
    /// Locks every listed object on the device (once per execution). 0, 8 when
    /// the command must wait for events it now depends on, or the first other
    /// result; every element is visited.
    cl_int AcquireMemoryObjects(MemoryObjectArgList& list,
                                const SharedPtr<FissionableDevice>& device = nullptr);
    /// Unlocks what AcquireMemoryObjects locked; nothing when nothing is held.
    void RelinquishMemoryObjects(MemoryObjectArgList& list,
                                 const SharedPtr<FissionableDevice>& device = nullptr);
    static void AddToMemoryObjectArgList(MemoryObjectArgList& list, MemoryObject* obj,
                                         MemoryObject::MemObjUsage usage);

    /// Deletes a command that its event never took over (Init or enqueue
    /// failed).
    static void Destroy(Command* command) { delete command; }

    /// Blocks until every command handed to a device has finished its
    /// completion, the references that completion drops included (the last
    /// ones of a released queue and its context may go there), except the
    /// completions the calling thread is running itself; it gives up once
    /// no completion has ended for 10 seconds. Teardown calls it before the
    /// modules go.
    static void WaitForCompletionsInFlight();

protected:
    /// Fills the descriptor and submits it to the device command list.
    cl_int SubmitToDevice(cl_dev_cmd_type type, void* params, size_t paramSize);
    /// The same to `device`'s command list `list` (null: that device's
    /// default list).
    cl_int SubmitToDevice(cl_dev_cmd_type type, void* params, size_t paramSize,
                          FissionableDevice& device, cl_dev_cmd_list list);

    /// One unit of the process-wide count of commands in flight, held from
    /// the hand-over to a device until the completion has dropped its
    /// references. Declared first, so that a command destroyed without
    /// completing gives its unit back after everything else it holds.
    class InFlightUnit
    {
    public:
        InFlightUnit() = default;
        InFlightUnit(const InFlightUnit&) = delete;
        InFlightUnit& operator=(const InFlightUnit&) = delete;
        ~InFlightUnit();
        /// Takes the unit, unless it is held already or the command has
        /// begun its completion (a hand-over racing a cancellation).
        void Take();
        /// Closes the unit for good and hands it to the caller, who gives
        /// it back (Give): true when it was held.
        bool Hand() { return m_state.exchange(kClosed) == kHeld; }
        static void Give();

    private:
        static constexpr int kFree = 0;
        static constexpr int kHeld = 1;
        static constexpr int kClosed = 2;
        std::atomic<int> m_state{kFree};
    };
    InFlightUnit m_inFlight;

    /// The command's reference on its event, held until completion.
    SharedPtr<QueueEvent> m_Event;
    SharedPtr<QueueEvent> m_listedEvent;
    /// The event itself; stays valid after completion because the event then
    /// owns this command.
    QueueEvent* m_pEvent = nullptr;
    cl_dev_cmd_desc m_DevCmd;
    cl_dev_cmd_list m_clDevCmdListId = nullptr;
    SharedPtr<FissionableDevice> m_pDevice;
    SharedPtr<IOclCommandQueueBase> m_pCommandQueue;
    /// Read by the event on any thread while the completing thread writes it.
    std::atomic<cl_int> m_returnCode{CL_SUCCESS};
    /// The in-order queue may turn a command into a marker while the
    /// application queries the event's type.
    std::atomic<cl_command_type> m_commandType{0};
    std::shared_ptr<ocl_prof_command> m_pProfCommand;
    bool m_bIsBeingDeleted = false;
    bool m_bEventDetached = false;
    MemoryObjectArgList m_MemOclObjects;
    std::vector<const void*> m_usmPtrList;
    std::shared_ptr<Utils::LoggerClient> m_pLoggerClient;
    bool m_memory_objects_acquired = false;
    SharedPtr<FissionableDevice> m_acquiredOnDevice;
    /// Set by the one completion that runs CommandDone.
    std::atomic<bool> m_bCompleted{false};
    /// Published after the device command list took the descriptor.
    std::atomic<bool> m_bDescriptorSubmitted{false};
    std::atomic<bool> m_bTakenByQueue{false};
};

/// Keeps a command alive through a reference on its event.
template <class T> class CommandSharedPtr
{
public:
    CommandSharedPtr() = default;
    CommandSharedPtr(T* command) : m_command(command)
    {
        if (command != nullptr)
            m_event = command->GetEvent();
    }
    CommandSharedPtr(const CommandSharedPtr& other) = default;
    CommandSharedPtr(CommandSharedPtr&& other) noexcept = default;
    /// Takes the other command and the event that command holds now.
    CommandSharedPtr& operator=(const CommandSharedPtr& other)
    {
        if (other.m_command != m_command)
        {
            m_command = other.m_command;
            if (m_command != nullptr)
                m_event = m_command->GetEvent();
            else
                m_event.Reset();
        }
        return *this;
    }
    CommandSharedPtr& operator=(CommandSharedPtr&& other) noexcept
    {
        if (this != &other)
        {
            m_command = other.m_command;
            m_event = std::move(other.m_event);
            other.m_command = nullptr;
        }
        return *this;
    }

    T* GetPtr() const { return m_command; }
    T* operator->() const { return m_command; }
    explicit operator bool() const { return m_command != nullptr; }
    const SharedPtr<QueueEvent>& GetEvent() const { return m_event; }

private:
    T* m_command = nullptr;
    SharedPtr<QueueEvent> m_event;
};

/// A command the framework runs on the host; the queues run it themselves.
class RuntimeCommand : public Command
{
public:
    explicit RuntimeCommand(bool dependsOnEvents)
        : m_bIsDependentOnEvents(dependsOnEvents)
    {
        m_commandType = CL_COMMAND_RUNTIME;
    }

    /// Runtime commands of the plain size (markers, barriers, waits) reuse
    /// freed storage, so that a marker costs no allocation of its own in
    /// steady state.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    cl_int Init() override { return CL_SUCCESS; }
    cl_int CommandDone() override { return CL_SUCCESS; }
    /// Reports running, then completion with the result field.
    cl_int Execute() override;
    bool isControlCommand() const override { return true; }
    int GetExecutionType() const override { return 0; }
    bool IsDependentOnEvents() const override { return m_bIsDependentOnEvents; }

protected:
    bool m_bIsDependentOnEvents;
};

class MarkerCommand : public RuntimeCommand
{
public:
    explicit MarkerCommand(bool dependsOnEvents) : RuntimeCommand(dependsOnEvents)
    {
        m_commandType = CL_COMMAND_MARKER;
    }
    bool IsMarkerCommand() const override { return true; }
};

class BarrierCommand : public RuntimeCommand
{
public:
    explicit BarrierCommand(bool dependsOnEvents) : RuntimeCommand(dependsOnEvents)
    {
        m_commandType = CL_COMMAND_BARRIER;
    }
    Command* clone() const override;
};

class WaitForEventsCommand : public RuntimeCommand
{
public:
    WaitForEventsCommand() : RuntimeCommand(true) { m_commandType = CL_COMMAND_WAIT_FOR_EVENTS; }
};

class RuntimeCommandTask;
class PrePostFixRuntimeCommand;

/// The event through which a postfix that could not be enqueued still fails:
/// it observes the related command's event and, when that completes, passes
/// the completion on to the postfix's own event with the recorded error.
class ErrorQueueEvent : public OclEvent
{
public:
    ErrorQueueEvent(const SharedPtr<Context>& context, PrePostFixRuntimeCommand* owner)
        : OclEvent(context), m_owner(owner)
    {
    }

    const char* GetTypeName() const override { return "ErrorQueueEvent"; }
    /// The owner's recorded enqueue error.
    cl_int GetReturnCode() const override;
    /// Answered by the owner's own event.
    cl_int GetInfo(cl_int name, size_t valueSize, void* value,
                   size_t* valueSizeRet) const override;
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override;

private:
    PrePostFixRuntimeCommand* m_owner;
};

/// The runtime command that runs the host side of another command (a map's
/// postfix, an unmap's prefix) as a task on the framework's task list.
class PrePostFixRuntimeCommand : public RuntimeCommand
{
public:
    enum Mode
    {
        PREFIX_MODE = 0,
        POSTFIX_MODE = 1,
    };

    PrePostFixRuntimeCommand(Command* related, Mode mode);
    ~PrePostFixRuntimeCommand() override;

    cl_int Init() override;
    /// CL_COMMAND_NOT_READY when the task list took the task; -5 (completed
    /// with -5) when it refused it.
    cl_int Execute() override;
    cl_int CommandDone() override;
    cl_command_type GetCommandType() const override;
    const char* GetCommandName() const override;

    /// Runs the related command's host work; called by the task.
    void RunRelated();
    /// Enqueuing this postfix failed with `error`, but the application asked
    /// for its event: the event is registered (its handle written to
    /// `eventOut`) and fails with `error` once the related command, whose
    /// event handle is `*relatedEvent`, completes.
    cl_int ErrorEnqueue(cl_event* relatedEvent, cl_event* eventOut, cl_int error);
    cl_int GetErrorCode() const { return m_errCode.load(); }

    /// Where Execute submits its task; the framework's in-order task list.
    /// Replaceable so tests reach the refusal path.
    static bool (*s_submitTask)(const SharedPtr<TaskExecutor::ITaskBase>& task);

private:
    CommandSharedPtr<Command> m_relatedCommand;
    Mode m_mode;
    std::atomic<cl_int> m_errCode{CL_SUCCESS};
    SharedPtr<ErrorQueueEvent> m_errorEvent;
    SharedPtr<RuntimeCommandTask> m_task;
};

/// The framework task of a prefix or postfix command.
class RuntimeCommandTask : public TaskExecutor::ITask
{
public:
    explicit RuntimeCommandTask(PrePostFixRuntimeCommand* command) : m_command(command) {}

    const char* GetTypeName() const override { return "RuntimeCommandTask"; }
    bool IsTaskSet() const override { return false; }
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return m_bCompleted.load(); }
    void Cancel() override;
    long Release() override;
    TaskExecutor::IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }
    bool Execute() override;

private:
    CommandSharedPtr<PrePostFixRuntimeCommand> m_command;
    std::atomic<bool> m_bCompleted{false};
};

} // namespace Zemyx::OpenCL::Framework
