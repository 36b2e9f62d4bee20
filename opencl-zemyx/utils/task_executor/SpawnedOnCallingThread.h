#pragma once

#include "ITaskExecutor.h"

namespace Zemyx::OpenCL::TaskExecutor
{

/// Runs `task`, made to be spawned on `list` (ITaskList::Spawn), and the
/// tasks it leads, on the calling thread and before returning, as the
/// executor task that Spawn makes would run them. False, with nothing run,
/// when `list` is not one of the executor's lists. The list may go before
/// this returns, with the end of the last task (ITaskList::Spawn).
bool RunSpawnedOnCallingThread(ITaskList& list, const SharedPtr<ITaskBase>& task);

} // namespace Zemyx::OpenCL::TaskExecutor
