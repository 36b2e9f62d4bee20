#pragma once

#include "BasicCLConfigWrapper.h"
#include "IsolatedProcess.h"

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
  IsolationLimits ChildLimits() const
  {
    IsolationLimits limits;
    if (uint64_t seconds = Config().Read<uint64_t>("CL_CONFIG_FE_CHILD_CPU_TIME", 0))
      limits.cpuSeconds = seconds;
    if (uint64_t seconds = Config().Read<uint64_t>("CL_CONFIG_FE_CHILD_TIMEOUT", 0))
      limits.wallSeconds = seconds;
    if (uint64_t bytes = ParseStringToSize(Config().Read<std::string>("CL_CONFIG_FE_CHILD_MEMORY", "")))
      limits.addressSpaceBytes = bytes;
    return limits;
  }
};

} // namespace Zemyx::OpenCL::ClangFE
