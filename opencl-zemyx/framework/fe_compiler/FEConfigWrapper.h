#pragma once

#include "BasicCLConfigWrapper.h"

namespace Zemyx::OpenCL::ClangFE {

/// The configuration keys the front-end driver reads.
class FEConfigWrapper : public Utils::BasicCLConfigWrapper {
public:
  /// "CL_CONFIG_USE_FAST_RELAXED_MATH", false when absent.
  bool UseRelaxedMath() const { return Config().Read<bool>("CL_CONFIG_USE_FAST_RELAXED_MATH", false); }

  /// Bounds of the child processes that read untrusted input:
  /// "CL_CONFIG_FE_CHILD_CPU_TIME" and "CL_CONFIG_FE_CHILD_TIMEOUT" in
  /// seconds, "CL_CONFIG_FE_CHILD_MEMORY" as a size with unit. A missing or
  /// zero value keeps the default.
  Utils::IsolationLimits ChildLimits() const { return ReadIsolationLimits(Utils::IsolationLimits()); }

  /// Bounds of the OpenCL C compiles, read the same way from the keys
  /// DefaultBuildLimits() names.
  Utils::IsolationLimits BuildLimits() const { return ReadIsolationLimits(Utils::DefaultBuildLimits()); }
};

} // namespace Zemyx::OpenCL::ClangFE
