#pragma once

#include <CL/cl_ext_zemyx.h>

#include "Context.h"
#include "OCLObject.h"
#include "OCLObjectsMap.h"
#include "SharedPtr.h"
#include "enqueue_commands.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

class CommandBuffer;
class IOclCommandQueueBase;

template <> struct OCLObjectClass<_cl_object>
{
    using type = CommandBuffer;
};

/// A recorded list of commands for one queue. Commands are recorded once
/// and never run themselves; each enqueue clones them onto a queue between a
/// start marker, which carries the application's wait list, and an end
/// marker, whose event stands for the whole replay. Sync points name recorded
/// commands and become event wait lists at replay.
///
/// The recorded commands, their sync points and dependencies change only
/// while recording; afterwards replays read them without the lock, which
/// guards the state, the pending count and the recording containers.
class CommandBuffer : public OCLObject<_cl_object, _cl_context_int>
{
public:
    CommandBuffer(const SharedPtr<Context>& context,
                  const std::vector<SharedPtr<IOclCommandQueueBase>>& queues,
                  const std::unordered_map<cl_ulong, cl_ulong>& properties);

    const char* GetTypeName() const override { return "CommandBuffer"; }
    cl_command_buffer_khr GetHandle() const
    {
        return reinterpret_cast<cl_command_buffer_khr>(GetHandleRecord());
    }
    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* sizeRet) const override;

    /// Recording to executable; -59 in any other state.
    cl_int finalize();
    /// Appends `command` (taken over on success) after checking its sync-point
    /// wait list; hands out a sync point when asked. -1139 for a list that
    /// disagrees with its count or names a sync point this buffer did not
    /// hand out, -59 when not recording; nothing changes then and the command
    /// stays with the caller.
    cl_int record(std::unique_ptr<Command>& command, cl_uint numSyncPoints,
                  const cl_sync_point_khr* syncPointList, cl_sync_point_khr* syncPointOut);
    /// Records a barrier: after its list, or after everything recorded so
    /// far without one.
    cl_int recordBarrier(cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                         cl_sync_point_khr* syncPointOut);

    /// One replay on the buffer's own queues.
    cl_int enqueue(cl_uint numEvents, const cl_event* waitList, cl_event* eventOut);
    /// One replay per queue, queue i standing for the buffer's queue i.
    cl_int enqueue(std::vector<SharedPtr<IOclCommandQueueBase>>& queues, cl_uint numEvents,
                   const cl_event* waitList, cl_event* eventOut);
    /// The replay on one queue; the pending count was taken by the caller and
    /// is given back by the replay's end marker, also when the replay fails.
    cl_int enqueue(const SharedPtr<IOclCommandQueueBase>& queue, cl_uint numEvents,
                   const cl_event* waitList, cl_event* eventOut);

    /// An end marker completed: one replay less; the last makes the buffer
    /// executable again.
    void ReplayDone();

    cl_uint GetState() const;
    const SharedPtr<Context>& GetContext() const { return m_context; }
    const std::vector<SharedPtr<IOclCommandQueueBase>>& GetQueues() const { return m_queues; }

protected:
    ~CommandBuffer() override;

private:
    /// Under m_lock: the recorded indices `list` names, after the implicit
    /// predecessor of an in-order buffer; false for an unknown sync point.
    bool ResolveSyncPoints(cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
                           std::vector<uint32_t>& dependencies) const;
    /// Under m_lock: appends a checked command with its dependencies.
    void Append(std::unique_ptr<Command> command, std::vector<uint32_t> dependencies,
                cl_sync_point_khr* syncPointOut);

    SharedPtr<Context> m_context;
    std::unordered_map<cl_ulong, cl_ulong> m_properties;
    std::vector<SharedPtr<IOclCommandQueueBase>> m_queues;
    cl_uint m_state = CL_COMMAND_BUFFER_STATE_RECORDING_KHR;
    cl_uint m_pendingCount = 0;
    bool m_simultaneousUse = false;
    bool m_inOrder = true;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Command>> m_recorded;
    /// Entry i: the sync point handed out for recorded command i, or 0.
    std::vector<cl_sync_point_khr> m_syncPoints;
    /// Sync point to recorded index.
    std::unordered_map<cl_sync_point_khr, uint32_t> m_syncPointIndex;
    std::atomic<uint32_t> m_nextSyncPoint;
    /// Entry i: the recorded commands (by index) command i waits for.
    std::vector<std::vector<uint32_t>> m_dependencies;
};

/// The runtime command before a replay's commands; it carries the
/// application's wait list.
class CommandBufferStartMarkerCommand : public RuntimeCommand
{
public:
    CommandBufferStartMarkerCommand() : RuntimeCommand(false) { m_commandType = 0x5E1; }
};

/// The runtime command after a replay's commands; its event is the one the
/// application receives. Its completion gives the replay's pending count back.
/// It waits for every command of its wait list, failed or not, and then
/// completes with the first failure among them: completing at the first
/// failure would make the buffer enqueueable while the replay's other
/// commands still run. A replay that failed part-way still ends in one.
class CommandBufferEndMarkerCommand : public RuntimeCommand
{
public:
    explicit CommandBufferEndMarkerCommand(const SharedPtr<CommandBuffer>& buffer)
        : RuntimeCommand(false), m_buffer(buffer)
    {
        m_commandType = CL_COMMAND_COMMAND_BUFFER_KHR;
    }
    ~CommandBufferEndMarkerCommand() override { m_buffer.Reset(); }

    /// As Command::AttachToCommandQueue, with the event that outwaits
    /// failures.
    void AttachToReplayQueue(const SharedPtr<IOclCommandQueueBase>& queue);

    cl_int CommandDone() override;
    cl_int Execute() override;
    /// A failure known when the marker is made: the first one is kept.
    void SetFailure(cl_int error)
    {
        if (m_failure == CL_SUCCESS)
            m_failure = error;
    }

private:
    SharedPtr<CommandBuffer> m_buffer;
    cl_int m_failure = CL_SUCCESS;
};

} // namespace Zemyx::OpenCL::Framework
