#include "BarrierStandIn.h"

#include "DeviceInterfaceStandIns.h"

namespace
{
thread_local BarrierMeeting* t_meeting = nullptr;

__attribute__((noinline)) BarrierMeeting* currentMeeting() { return t_meeting; }
} // namespace

__attribute__((noinline)) void setCurrentMeeting(BarrierMeeting* meeting) { t_meeting = meeting; }

namespace Zemyx::OpenCL::TaskExecutor
{

void launchResumableTask(unsigned int count)
{
    BarrierMeeting* meeting = currentMeeting();
    if (meeting == nullptr || count <= 1)
        return;
    std::unique_lock<std::mutex> lock(meeting->mutex);
    if (++meeting->arrived == count)
    {
        meeting->arrived = 0;
        std::vector<tbb::task::suspend_point> waiting;
        waiting.swap(meeting->waiting);
        lock.unlock();
        for (tbb::task::suspend_point point : waiting)
            tbb::task::resume(point);
        return;
    }
    // The waiting task gives its thread back; the lock is released only once
    // the suspend point is recorded, so the last arrival always finds it.
    tbb::task::suspend([&](tbb::task::suspend_point point) {
        meeting->waiting.push_back(point);
        lock.unlock();
    });
    // The task may resume on a thread that has run other launches meanwhile.
    setCurrentMeeting(meeting);
}

} // namespace Zemyx::OpenCL::TaskExecutor
