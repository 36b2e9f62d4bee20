#include "DeviceHostInfo.h"

#include "CPUDetect.h"
#include "SystemInfo.h"

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
class RunningHostInfo final : public IDeviceHostInfo
{
public:
    const Utils::CPUDetect& Detect() const override { return *Utils::CPUDetect::GetInstance(); }
    void Cpuid(unsigned long long regs[4]) const override { cl_hw_cpuid(regs); }
};
} // namespace

const IDeviceHostInfo& RunningHost()
{
    static const RunningHostInfo host;
    return host;
}

} // namespace Zemyx::OpenCL::CPUDevice
