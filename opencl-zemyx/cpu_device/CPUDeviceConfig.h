#pragma once

#include "BasicCLConfigWrapper.h"

#include <CL/cl.h>

#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::CPUDevice
{

/// The CPU device's view of the configuration: memory limits, back-end
/// settings, double precision and the extension and OpenCL C feature lists.
/// Every key is looked up in the environment first, then in the file.
class CPUDeviceConfig : public Utils::BasicCLConfigWrapper
{
public:
    ~CPUDeviceConfig() override = default;
    int Initialize(const std::string& path) override;

    unsigned int GetNumDevices() const { return 1; }
    /// CL_CONFIG_CPU_FORCE_GLOBAL_MEM_SIZE as a size; 0 when absent.
    uint64_t GetForcedGlobalMemSize() const;
    /// CL_CONFIG_CPU_FORCE_MAX_MEM_ALLOC_SIZE as a size; 0 when absent.
    uint64_t GetForcedMaxMemAllocSize() const;
    /// CL_CONFIG_CPU_VECTORIZER_MODE; -1 when absent.
    int GetVectorizerMode() const;
    /// CL_CONFIG_LTO_PM: "new" 2, "ocl" 1 (any case), else 0.
    int GetPassManagerType() const;
    bool IsHalfSupported() const { return true; }
    /// Decided from the host processor's features; never from its vendor.
    static bool IsDoubleSupported();

    /// The lists are built once per process and never change afterwards.
    static const std::vector<cl_name_version>& GetExtensionsWithVersion();
    static const std::string& GetExtensions();
    static const std::vector<cl_name_version>& GetOpenCLCFeaturesWithVersion();
    static const std::string& GetOpenCLCFeatures();

    /// The configuration's raw keys, for the device's own lookups.
    template <class T> T Read(const std::string& key, const T& defaultValue) const
    {
        return Config().Read<T>(key, defaultValue);
    }
    template <class T> bool ReadInto(T& dest, const std::string& key) const
    {
        return Config().ReadInto<T>(dest, key);
    }

private:
    static std::mutex m_mutex;
    static std::vector<cl_name_version> m_extensions;
    static std::string m_extensionsName;
    static std::vector<cl_name_version> m_c_features;
    static std::string m_OpenCLCFeatureNames;
};

} // namespace Zemyx::OpenCL::CPUDevice
