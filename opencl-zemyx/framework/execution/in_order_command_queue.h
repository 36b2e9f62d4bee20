#pragma once

#include "IntrusiveMpscQueue.h"
#include "ocl_command_queue_base.h"

#include <atomic>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

/// The default host queue. Commands wait in arrival order and leave from the
/// front only: a device command goes to the device as soon as its event is
/// ready; a runtime command starts only when no command of the queue is still
/// executing.
///
/// Draining: one thread at a time drains the list, without a lock held while
/// commands start. A thread that raises m_sendRequests from 0 drains; every
/// other request is one atomic increment that makes the draining thread take
/// another pass. So a command that completes inside Execute may re-enter
/// NotifyStateChange on the draining thread.
class InOrderCommandQueue : public IOclCommandQueueBase
{
public:
    InOrderCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                        cl_command_queue_properties properties, EventsManager* eventsManager);

    const char* GetTypeName() const override { return "InOrderCommandQueue"; }

    /// Appends the command; it is sent when its event becomes ready.
    cl_int Enqueue(Command* command) override;
    cl_int EnqueueWaitForEvents(Command* command) override { return Enqueue(command); }
    cl_int EnqueueMarkerWaitForEvents(Command* command) override { return Enqueue(command); }
    cl_int EnqueueBarrierWaitForEvents(Command* command) override { return Enqueue(command); }
    cl_int Flush(bool blocking) override;
    /// EVT_READY: drain. EVT_COMPLETE: free the command's execution slot, then
    /// drain. Any other state: -30.
    cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState prevState,
                             OclEventState newState) override;
    cl_int SendCommandsToDevice() override;

protected:
    ~InOrderCommandQueue() override;

private:
    enum class FrontAction
    {
        Remove,       ///< pop the front and look at the next command
        KeepAndNext,  ///< leave the front, look at it again
        StopPass,     ///< end this pass
    };

    /// Starts or inspects the front command; counts device commands sent.
    FrontAction ProcessFront(Command* command, unsigned& sentThisPass);

    /// Pushed by any enqueuing thread, looked at and removed by the draining
    /// one; each listed command holds its event (Command::HoldEventWhileListed),
    /// and the event the command, until the drain removes it.
    Utils::IntrusiveMpscQueue<Command> m_commandList;
    std::atomic<int64_t> m_sendRequests{0};
    std::atomic<int64_t> m_commandsInExecution{0};
};

} // namespace Zemyx::OpenCL::Framework
