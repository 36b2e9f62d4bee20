#include "DeviceHostInfo.h"

#include "CPUDetect.h"
#include "SystemInfo.h"

#include <atomic>

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
std::atomic<const Utils::CPUDetect*> g_hostDetect{nullptr};

CpuidFunction& CpuidOverride()
{
    static CpuidFunction function;
    return function;
}
} // namespace

const Utils::CPUDetect& GetHostCPUDetect()
{
    if (const Utils::CPUDetect* detect = g_hostDetect.load(std::memory_order_acquire))
        return *detect;
    return *Utils::CPUDetect::GetInstance();
}

void SetHostCPUDetect(const Utils::CPUDetect* detect)
{
    g_hostDetect.store(detect, std::memory_order_release);
}

void HostCpuid(unsigned long long regs[4])
{
    if (const CpuidFunction& function = CpuidOverride())
        function(regs);
    else
        cl_hw_cpuid(regs);
}

void SetHostCpuid(CpuidFunction function) { CpuidOverride() = std::move(function); }

} // namespace Zemyx::OpenCL::CPUDevice
