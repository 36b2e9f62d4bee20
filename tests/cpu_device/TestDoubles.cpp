#include "TestDoubles.h"

#include <mutex>

namespace CPUDeviceTests
{

Zemyx::OpenCL::TaskExecutor::ITaskExecutor* TestTaskExecutor()
{
    static std::once_flag once;
    auto* executor = Zemyx::OpenCL::TaskExecutor::GetTaskExecutor();
    std::call_once(once, [executor] { executor->Init(0xFFFFFFFFu, nullptr, 0); });
    return executor;
}

} // namespace CPUDeviceTests
