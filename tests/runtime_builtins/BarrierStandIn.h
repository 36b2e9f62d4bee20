#pragma once

// Test stand-in for the task executor's device-wide barrier meeting point,
// over TBB's resumable tasks. Each launch has its own meeting: the group
// tasks of a launch run with the launch's meeting installed (see GroupTask),
// and a call with count G returns once G calls of that launch's current cycle
// have arrived.

#include <cstddef>
#include <mutex>
#include <vector>

#include <oneapi/tbb/task.h>

struct BarrierMeeting
{
    std::mutex mutex;
    unsigned arrived = 0;
    std::vector<tbb::task::suspend_point> waiting;
};

/// Installs the meeting of the launch whose group the calling task runs.
void setCurrentMeeting(BarrierMeeting* meeting);
