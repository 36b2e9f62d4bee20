#pragma once

// What a queue event needs of its command queue. The host command queues
// implement it.

#include "ReferenceCountedObject.h"
#include "SharedPtr.h"
#include "ocl_event.h"

#include <CL/cl.h>

#include <cstdint>

struct ocl_prof_data;

namespace Zemyx::OpenCL::Framework
{

class Context;
class QueueEvent;

class IEventQueue : public virtual Utils::ReferenceCountedObject
{
public:
    /// The queue's API handle.
    virtual cl_command_queue GetQueueHandle() const = 0;
    /// The queue's object id; events of the same queue carry the same id.
    virtual uint32_t GetQueueId() const = 0;
    /// The queue's context; its events belong to it.
    virtual SharedPtr<Context> GetQueueContext() const = 0;
    /// The queue runs its commands out of order.
    virtual bool IsOutOfOrderQueue() const = 0;
    /// CL_QUEUE_PROFILING_ENABLE was given at creation.
    virtual bool IsProfilingEnabled() const = 0;
    /// The framework's tracing settings, or null when there are none.
    virtual const ocl_prof_data* GetQueueProfData() const = 0;

    /// An event of this queue moved from `oldState` to `newState`:
    /// EVT_WAITING to EVT_READY when its command may run, EVT_RUNNING to
    /// EVT_COMPLETE when its command completed.
    virtual cl_int NotifyStateChange(const SharedPtr<QueueEvent>& event, OclEventState oldState,
                                     OclEventState newState) = 0;
    /// Runs device work on the calling thread until the event's command is
    /// complete; negative when the queue could not help.
    virtual cl_int WaitForCompletion(const SharedPtr<QueueEvent>& event) = 0;
};

} // namespace Zemyx::OpenCL::Framework
