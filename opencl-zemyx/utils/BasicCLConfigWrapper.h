#pragma once

#include "ConfigFile.h"
#include "IsolatedProcess.h"

#include <cstdint>
#include <string>

namespace Zemyx::OpenCL::Utils
{

/// Owns one ConfigFile and answers the keys shared by the framework and the
/// device. Subclasses add getters of their own over m_pConfigFile.
class BasicCLConfigWrapper
{
public:
    BasicCLConfigWrapper() = default;
    BasicCLConfigWrapper(const BasicCLConfigWrapper&) = delete;
    BasicCLConfigWrapper& operator=(const BasicCLConfigWrapper&) = delete;
    virtual ~BasicCLConfigWrapper();

    /// Reads the configuration file (callers pass GetConfigFilePath()).
    /// Returns CL_SUCCESS whether or not the file exists.
    virtual int Initialize(const std::string& fileName);

    /// The OpenCL version level: 7 stands for OpenCL 3.0.
    int GetOpenCLVersion() const { return 7; }

    /// CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE clamped to [8192, 67108864];
    /// 8192 when absent.
    uint64_t GetDeviceMaxWGSize() const;

    /// Worker count from SYCL_CPU_NUM_CUS (or MORVA_CPU_NUM_CUS), read from the
    /// environment only; an invalid value warns once per process and gives
    /// all bits set. Without either, CL_CONFIG_CPU_TBB_NUM_WORKERS (0 gives 1,
    /// absent gives all bits set).
    uint32_t GetNumTBBWorkers() const;

    /// CL_CONFIG_CPU_FORCE_LOCAL_MEM_SIZE as a size with unit; 262144 when
    /// absent, 0 when malformed.
    uint64_t GetForcedLocalMemSize() const;

    /// CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE unchanged; empty when absent.
    std::string GetForcedWGSize() const;

    /// A byte count written as digits directly followed by a unit (B, K, KB,
    /// M, MB, G, GB; any case). Anything else, zero, and counts that overflow
    /// 64 bits give 0.
    uint64_t ParseStringToSize(const std::string& text) const;

    /// `defaults` with the limits its keys set: the CPU-time and wall-clock
    /// keys in seconds, the memory key as a size with unit. A missing or
    /// zero value keeps the default.
    IsolationLimits ReadIsolationLimits(IsolationLimits defaults) const;

protected:
    /// The configuration; an empty one stands in before Initialize.
    const ConfigFile& Config() const;

    ConfigFile* m_pConfigFile = nullptr;
};

} // namespace Zemyx::OpenCL::Utils
