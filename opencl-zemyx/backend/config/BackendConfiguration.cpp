/*
 * Creates and frees the process-wide configuration object and builds new configurations on
 * request, loading the environment's settings first and then applying the runtime options over
 * them.
 */
#include "config/BackendConfiguration.h"

#include "config/CompilerConfig.h"

namespace Zemyx::OpenCL::DeviceBackend {

BackendConfiguration* BackendConfiguration::s_pInstance = nullptr;

void BackendConfiguration::Init() {
  // A repeated Init keeps the existing object.
  if (!s_pInstance)
    s_pInstance = new BackendConfiguration();
}

void BackendConfiguration::Terminate() {
  delete s_pInstance;
  // Resetting the pointer lets a later Init create a new object and makes a second Terminate
  // harmless.
  s_pInstance = nullptr;
}

BackendConfiguration* BackendConfiguration::GetInstance() { return s_pInstance; }

GlobalCompilerConfig
BackendConfiguration::GetGlobalCompilerConfig(const ICLDevBackendOptions* options) const {
  GlobalCompilerConfig config;
  config.LoadConfig();
  config.ApplyRuntimeOptions(options);
  return config;
}

std::unique_ptr<ICompilerConfig>
BackendConfiguration::GetCPUCompilerConfig(const ICLDevBackendOptions* options,
                                           bool noBuiltins) const {
  auto config = std::make_unique<CompilerConfig>();
  config->LoadConfig();
  config->ApplyRuntimeOptions(options);
  // Comes after the runtime options so that noBuiltins has the last word.
  if (noBuiltins)
    config->SetLoadBuiltins(false);
  return config;
}

} // namespace Zemyx::OpenCL::DeviceBackend
