#include "GroupExit.h"
#include "RuntimeBuiltins.h"

#include "TBBTaskExecutor.h"

using namespace Zemyx::OpenCL::DeviceBackend;
namespace TaskExecutor = Zemyx::OpenCL::TaskExecutor;

void zemyx_device_barrier(unsigned int groupCount)
{
    // The group may resume on another worker, which may meanwhile have run
    // groups of other ND-ranges: hold the group's thread state (its ND-range
    // and its exit context) on this stack while it waits, and install it on
    // whichever thread it continues on.
    const void* ndRange = TaskExecutor::GetCurrentNDRangeKey();
    GroupExitContext* exitContext = currentGroupExitContext();
    setCurrentGroupExitContext(nullptr);
    TaskExecutor::launchResumableTask(groupCount);
    TaskExecutor::SetCurrentNDRangeKey(ndRange);
    setCurrentGroupExitContext(exitContext);
}

bool zemyx_is_device_barrier_valid()
{
    return true;
}
