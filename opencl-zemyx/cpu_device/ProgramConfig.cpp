/*
 * Copies the device configuration into plain members once and then answers the back end's queries
 * from that snapshot. InitFromCpuConfig has to run before the getters, which read only the
 * members, so a later change in the configuration is not seen. Each getter picks a member by
 * option id and hands back the caller's default for an id it doesn't know.
 */
#include "ProgramConfig.h"

#include "CPUDeviceConfig.h"

#include <algorithm>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace DeviceBackend;

void ProgramConfig::InitFromCpuConfig(const CPUDeviceConfig& config)
{
    m_useVectorizer = config.Read<bool>("CL_CONFIG_USE_VECTORIZER", true);
    m_vectorizerMode = config.GetVectorizerMode();
    m_rtLoopUnrollFactor = config.Read<int>("CL_CONFIG_CPU_RT_LOOP_UNROLL_FACTOR", 1);
    m_useTesko = config.Read<bool>("CL_CONFIG_USE_TESKO", false);
    const std::string channelMode =
        config.Read<std::string>("CL_CONFIG_CHANNEL_DEPTH_EMULATION_MODE", "");
    // Only the two exact strings select a mode: "default" gives 1, "ignore-depth" gives 2, and
    // anything else, an unset option included, gives 0.
    m_channelDepthEmulationMode =
        channelMode == "default" ? 1 : (channelMode == "ignore-depth" ? 2 : 0);
    // With a single worker the work-groups are reported as serialized; two or more workers turn
    // this off.
    m_serializeWorkGroups = config.GetNumTBBWorkers() == 1;
    m_deviceMaxWGSize = config.GetDeviceMaxWGSize();
    m_streamingAlways = config.Read<bool>("CL_CONFIG_CPU_STREAMING_ALWAYS", false);
    m_expensiveMemOpts =
        static_cast<int>(config.Read<unsigned int>("CL_CONFIG_CPU_EXPENSIVE_MEM_OPT", 0));
    m_passManagerType = config.GetPassManagerType();
    m_subGroupConstructionMode = config.Read<int>("CL_CONFIG_CPU_SUB_GROUP_CONSTRUCTION", 0);
    m_targetArch = config.Read<std::string>("CL_CONFIG_CPU_TARGET_ARCH", "auto");
}

bool ProgramConfig::GetBooleanValue(int id, bool defaultValue) const
{
    switch (id)
    {
    case CL_DEV_BACKEND_OPTION_USE_TESKO:
        return m_useTesko;
    case CL_DEV_BACKEND_OPTION_SERIALIZE_WORK_GROUPS:
        return m_serializeWorkGroups;
    case CL_DEV_BACKEND_OPTION_STREAMING_ALWAYS:
        return m_streamingAlways;
    default:
        return defaultValue;
    }
}

int ProgramConfig::GetIntValue(int id, int defaultValue) const
{
    switch (id)
    {
    case CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE:
        // With the vectorizer off the mode is ignored and the answer is 1, whatever
        // GetVectorizerMode returned.
        return m_useVectorizer ? m_vectorizerMode : 1;
    case CL_DEV_BACKEND_OPTION_RT_LOOP_UNROLL_FACTOR:
        // The factor is bounded here, not when it is read: a configured 0 or -3 is answered as 1,
        // and 40 as 16.
        return std::clamp(m_rtLoopUnrollFactor, 1, 16);
    case CL_DEV_BACKEND_OPTION_CHANNEL_DEPTH_EMULATION_MODE:
        return m_channelDepthEmulationMode;
    case CL_DEV_BACKEND_OPTION_DEVICE_MAX_WG_SIZE:
        return static_cast<int>(m_deviceMaxWGSize);
    case CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS:
        return m_expensiveMemOpts;
    case CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE:
        return m_passManagerType;
    case CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION:
        return m_subGroupConstructionMode;
    default:
        return defaultValue;
    }
}

const char* ProgramConfig::GetStringValue(int id, const char* defaultValue) const
{
    if (id == CL_DEV_BACKEND_OPTION_CPU_ARCH)
        return m_targetArch.c_str();
    return defaultValue;
}

} // namespace Zemyx::OpenCL::CPUDevice
