#pragma once

// What a queue event needs of its command. Commands implement it; the queue
// event owns its command and deletes it through this interface.

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

class IEventCommand
{
public:
    /// The queue event deletes its command when the event goes away, unless
    /// the command's destruction is already under way.
    virtual ~IEventCommand() = default;

    /// The stored OpenCL command type.
    virtual cl_command_type GetCommandType() const = 0;
    /// The name of the stored type, or null when the type has no entry.
    virtual const char* GetCommandName() const = 0;
    /// The command's result: 0, or negative after a failure.
    virtual cl_int GetReturnCode() const = 0;
    /// 1 when the command runs on the device, 0 when it runs in the runtime.
    virtual int GetExecutionType() const = 0;
    /// A marker command: a blocked host wait helps its queue to reach it.
    virtual bool IsMarkerCommand() const { return false; }
    /// Set first thing in the command's destructor.
    virtual bool IsBeingDestroyed() const = 0;

    /// A status report: CL_SUBMITTED, CL_RUNNING, the end of execution or
    /// CL_COMPLETE, with the command's result and the host time in
    /// nanoseconds (0 without profiling). A failed dependency reaches the
    /// command here as CL_COMPLETE with the dependency's error, once.
    virtual void NotifyCmdStatusChanged(cl_uint status, cl_int result, cl_ulong timestamp) = 0;
};

} // namespace Zemyx::OpenCL::Framework
