/*
 * Fills the compiler configuration in two steps: environment variables first, then the device's
 * runtime options. Most options are queried with the current value as the default, so LoadConfig
 * has to run first for its values to serve as defaults.
 */
#include "config/CompilerConfig.h"

#include "ConfigFile.h"
#include "ICLDevBackendOptions.h"

namespace Zemyx::OpenCL::DeviceBackend {

using Utils::getEnvVar;

void CompilerConfig::LoadConfig() {
  std::string value;
  if (getEnvVar(value, "CL_CONFIG_CPU_TARGET_ARCH"))
    m_cpuArch = value;
  if (getEnvVar(value, "CL_CONFIG_DUMP_FILE_NAME_PREFIX"))
    m_dumpFilenamePrefix = value;
}

void CompilerConfig::ApplyRuntimeOptions(const ICLDevBackendOptions* options) {
  // Without options, the values from LoadConfig stay in force.
  if (!options)
    return;
  // A null answer becomes an empty string, since building a std::string from null is undefined.
  // The result is a copy because the answer may point into the very member about to be assigned.
  auto text = [&](int id, const std::string& current) {
    const char* value = options->GetStringValue(id, current.c_str());
    return std::string(value ? value : "");
  };
  m_cpuArch = text(CL_DEV_BACKEND_OPTION_CPU_ARCH, m_cpuArch);
  m_cpuFeatures = text(CL_DEV_BACKEND_OPTION_CPU_FEATURES, m_cpuFeatures);
  // The device answers an int; a negative size is sign-extended as given.
  m_deviceMaxWGSize = static_cast<size_t>(static_cast<int64_t>(options->GetIntValue(
      CL_DEV_BACKEND_OPTION_DEVICE_MAX_WG_SIZE, static_cast<int>(m_deviceMaxWGSize))));
  m_transposeSize = parseTransposeSize(
      options->GetIntValue(CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE, m_transposeSize));
  m_rtLoopUnrollFactor =
      options->GetIntValue(CL_DEV_BACKEND_OPTION_RT_LOOP_UNROLL_FACTOR, m_rtLoopUnrollFactor);
  m_useTesko = options->GetBooleanValue(CL_DEV_BACKEND_OPTION_USE_TESKO, m_useTesko);
  m_serializeWorkGroups =
      options->GetBooleanValue(CL_DEV_BACKEND_OPTION_SERIALIZE_WORK_GROUPS, m_serializeWorkGroups);
  m_dumpHeuristicIR =
      options->GetBooleanValue(CL_DEV_BACKEND_OPTION_DUMP_HEURISTIC_IR, m_dumpHeuristicIR);
  m_streamingAlways =
      options->GetBooleanValue(CL_DEV_BACKEND_OPTION_STREAMING_ALWAYS, m_streamingAlways);
  m_expensiveMemOpts =
      options->GetIntValue(CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS, m_expensiveMemOpts);
  // The default here is a literal 0, as for the sub-group mode below, so an earlier value of the
  // member does not carry over.
  m_passManagerType = options->GetIntValue(CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE, 0);
  m_subGroupConstructionMode =
      options->GetIntValue(CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION, 0);
}

} // namespace Zemyx::OpenCL::DeviceBackend
