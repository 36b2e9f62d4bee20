#pragma once

// The event the application creates and completes itself.

#include "ocl_event.h"

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

class UserEvent : public OclEvent
{
public:
    /// Starts in EVT_WAITING, so it reports CL_SUBMITTED until it is set.
    explicit UserEvent(const SharedPtr<Context>& context);

    const char* GetTypeName() const override { return "UserEvent"; }

    /// Completes the event with `status` (0, or a negative error). Of two
    /// settings exactly one wins; false for the one that finds the status set
    /// already, and the stored code never changes after that.
    bool SetComplete(cl_int status);
    /// The status has been set (by the application or by the release of the
    /// last handle).
    bool IsStatusSet() const;

    /// Released by the application while unset: completes with -2, so that
    /// commands waiting for it fail instead of waiting forever.
    void NotifyInvisible() override;

    /// As a queue event's, except: no queue, CL_COMMAND_USER, and the status is
    /// CL_SUBMITTED until set, then the status that was set.
    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* valueSizeRet) const override;

private:
    /// A positive placeholder return code until the status is set.
    static constexpr cl_int kStatusNotSet = 0xDEAD;
};

} // namespace Zemyx::OpenCL::Framework
