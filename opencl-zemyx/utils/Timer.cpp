/*
 * Sums the time of day elapsed between Start and Stop.
 */
#include "Timer.h"

namespace Zemyx::OpenCL::Utils
{

void Timer::Start() { gettimeofday(&m_start, nullptr); }

void Timer::Stop()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Either difference may be negative: 1.9 s to 2.1 s gives 1000000 - 800000 = 200000.
    m_totalUsecs += (static_cast<int64_t>(now.tv_sec) - m_start.tv_sec) * 1000000 +
                    (static_cast<int64_t>(now.tv_usec) - m_start.tv_usec);
}

} // namespace Zemyx::OpenCL::Utils
