#pragma once

#include <functional>

namespace Zemyx::OpenCL::Utils
{
class CPUDetect;
}

namespace Zemyx::OpenCL::CPUDevice
{

/// Where the device learns about the host processor: processor features, tier
/// and brand come from a CPUDetect, raw CPUID leaves (cache sizes, signature)
/// from a CPUID function. Both default to the real host; tests install others
/// to describe processors the machine does not have.

/// The CPUDetect the device answers from; the process-wide one unless a test
/// installed another.
const Utils::CPUDetect& GetHostCPUDetect();

/// Installs `detect` (not owned; null restores the real host). Call while no
/// device query runs.
void SetHostCPUDetect(const Utils::CPUDetect* detect);

/// CPUID with EAX = regs[0], ECX = regs[2]; results into regs[0..3].
using CpuidFunction = std::function<void(unsigned long long regs[4])>;

void HostCpuid(unsigned long long regs[4]);

/// Installs a CPUID function; an empty one restores the instruction.
void SetHostCpuid(CpuidFunction function);

} // namespace Zemyx::OpenCL::CPUDevice
