#pragma once

#include "BasicCLConfigWrapper.h"
#include "ConfigFile.h"

#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// The framework's configuration: the configuration file plus the list of
/// device agents to start.
class OCLConfig : public Utils::BasicCLConfigWrapper
{
public:
    OCLConfig() = default;
    ~OCLConfig() override = default;

    int Initialize(const std::string& fileName) override
    {
        return BasicCLConfigWrapper::Initialize(fileName);
    }

    /// The device agents to load; the CPU agent is the only one.
    std::vector<std::string> GetDevices() const;
    /// The first entry of GetDevices(), empty when there is none.
    std::string GetDefaultDevice() const;

    /// The configuration file's keys (environment first where the reader asks).
    const Utils::ConfigFile& GetConfigFile() const { return Config(); }
};

} // namespace Zemyx::OpenCL::Framework
