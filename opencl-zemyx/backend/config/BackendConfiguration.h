#pragma once

#include "config/GlobalCompilerConfig.h"

#include <memory>

namespace Zemyx::OpenCL::DeviceBackend {

class ICLDevBackendOptions;

/// Produces the back end's configurations. A process-wide object between
/// Init and Terminate; it holds no state.
class BackendConfiguration {
public:
  static void Init();
  static void Terminate();
  /// Null before Init and after Terminate.
  static BackendConfiguration* GetInstance();

  GlobalCompilerConfig GetGlobalCompilerConfig(const ICLDevBackendOptions* options) const;
  /// With `noBuiltins` the configuration does not load built-in libraries
  /// (the image service's).
  std::unique_ptr<ICompilerConfig> GetCPUCompilerConfig(const ICLDevBackendOptions* options,
                                                        bool noBuiltins) const;

private:
  static BackendConfiguration* s_pInstance;
};

} // namespace Zemyx::OpenCL::DeviceBackend
