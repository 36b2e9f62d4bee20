#pragma once

#include <cstdint>
#include <string>
#include <sys/time.h>

namespace Zemyx::OpenCL::Utils
{

/// Accumulates wall-clock intervals in microseconds. Not synchronised: one
/// thread owns a timer at a time.
class Timer
{
public:
    /// Records the current time of day as the start of an interval.
    void Start();

    /// Adds the time since the last Start to the total.
    void Stop();

    /// The sum of all intervals, in microseconds.
    uint64_t GetTotalUsecs() const { return static_cast<uint64_t>(m_totalUsecs); }

    /// A label the owner may attach to the measurement.
    const std::string& GetName() const { return m_name; }

private:
    int64_t m_totalUsecs = 0;
    std::string m_name;
    timeval m_start{};
};

} // namespace Zemyx::OpenCL::Utils
