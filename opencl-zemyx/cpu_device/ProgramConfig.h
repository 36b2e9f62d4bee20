/*
 * Declares an options object that owns a copy of the settings it reports, so the configuration is
 * needed only while InitFromCpuConfig runs.
 */
#pragma once

#include "cl_dev_backend_api.h"

#include <string>

namespace Zemyx::OpenCL::CPUDevice
{

class CPUDeviceConfig;

/// The options object the back end queries by option id, filled once from the
/// device configuration.
class ProgramConfig : public DeviceBackend::ICLDevBackendOptions
{
public:
    ~ProgramConfig() override = default;

    bool GetBooleanValue(int id, bool defaultValue) const override;
    int GetIntValue(int id, int defaultValue) const override;
    // For the CPU architecture the result points into m_targetArch, so it ends with this object or
    // with the next InitFromCpuConfig.
    const char* GetStringValue(int id, const char* defaultValue) const override;
    /// Writes nothing.
    bool GetValue(int id, void* value, size_t* size) const override { return false; }

    void InitFromCpuConfig(const CPUDeviceConfig& config);

private:
    // These initial values hold until InitFromCpuConfig and differ from its fallbacks: the
    // vectorizer starts off but falls back to on.
    bool m_useVectorizer = false;
    int m_vectorizerMode = -1;
    int m_rtLoopUnrollFactor = 0;
    bool m_useTesko = false;
    bool m_serializeWorkGroups = false;
    int m_channelDepthEmulationMode = 0;
    size_t m_deviceMaxWGSize = 8192;
    bool m_streamingAlways = false;
    int m_expensiveMemOpts = 0;
    int m_passManagerType = 0;
    int m_subGroupConstructionMode = 0;
    std::string m_targetArch = "auto";
};

} // namespace Zemyx::OpenCL::CPUDevice
