#pragma once

namespace Zemyx::OpenCL::Utils
{
class CPUDetect;
}

namespace Zemyx::OpenCL::CPUDevice
{

/// Where the device learns about the host processor: processor features, tier
/// and brand come from a CPUDetect, raw CPUID leaves (cache sizes, signature)
/// from a CPUID function. Device queries take one, so tests can describe
/// processors the machine does not have.
class IDeviceHostInfo
{
public:
    virtual ~IDeviceHostInfo() = default;
    virtual const Utils::CPUDetect& Detect() const = 0;
    /// CPUID with EAX = regs[0], ECX = regs[2]; results into regs[0..3].
    virtual void Cpuid(unsigned long long regs[4]) const = 0;
};

/// The processor the process runs on: the process-wide CPUDetect and the
/// CPUID instruction.
const IDeviceHostInfo& RunningHost();

} // namespace Zemyx::OpenCL::CPUDevice
