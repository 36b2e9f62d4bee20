#include "GroupExit.h"
#include "RuntimeBuiltins.h"

using namespace Zemyx::OpenCL::DeviceBackend;

void zemyx_device_barrier(unsigned int groupCount)
{
    // The group may resume on another worker, which may meanwhile have run
    // other groups: hold the group's exit context on this stack, not in the
    // thread, while it waits.
    GroupExitContext* context = currentGroupExitContext();
    setCurrentGroupExitContext(nullptr);
    Zemyx::OpenCL::TaskExecutor::launchResumableTask(groupCount);
    setCurrentGroupExitContext(context);
}

bool zemyx_is_device_barrier_valid() { return true; }
