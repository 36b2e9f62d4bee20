/*
 * Keeps one process-wide, replaceable copy of the device agent's function table, starting as the
 * CPU agent's.
 */
#include "DeviceAgentEntryPoints.h"

namespace Zemyx::OpenCL::Framework
{

namespace
{
// Filled during static initialisation, so another file's static initialiser may still read null
// pointers here.
DeviceAgentEntryPoints g_entryPoints = CpuDeviceAgentEntryPoints();
} // namespace

const DeviceAgentEntryPoints& CpuDeviceAgentEntryPoints()
{
    static const DeviceAgentEntryPoints cpuAgent = {&clDevInitDeviceAgent,
                                                    &clDevGetAvailableDeviceList,
                                                    &clDevCreateDeviceInstance,
                                                    &clDevGetDeviceInfo, &clDevGetDeviceTimer};
    return cpuAgent;
}

const DeviceAgentEntryPoints& GetDeviceAgentEntryPoints() { return g_entryPoints; }

void SetDeviceAgentEntryPoints(const DeviceAgentEntryPoints& entryPoints)
{
    // Copies the pointers, so the caller's table need not outlive the call; passing
    // CpuDeviceAgentEntryPoints() restores the default.
    g_entryPoints = entryPoints;
}

} // namespace Zemyx::OpenCL::Framework
