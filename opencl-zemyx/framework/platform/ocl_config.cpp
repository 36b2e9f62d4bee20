/*
 * Names the device agents to load: a single token, cpu_device, from which the platform module
 * builds the library name libcpu_device.so.
 */
#include "ocl_config.h"

#include "ConfigFile.h"

namespace Zemyx::OpenCL::Framework
{

std::vector<std::string> OCLConfig::GetDevices() const
{
    std::vector<std::string> devices;
    Utils::ConfigFile::tokenize("cpu_device", devices);
    return devices;
}

std::string OCLConfig::GetDefaultDevice() const
{
    std::vector<std::string> devices = GetDevices();
    return devices.empty() ? std::string() : devices.front();
}

} // namespace Zemyx::OpenCL::Framework
