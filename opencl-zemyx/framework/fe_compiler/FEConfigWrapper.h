#pragma once

#include "BasicCLConfigWrapper.h"

namespace Zemyx::OpenCL::ClangFE {

/// The configuration keys the front-end driver reads.
class FEConfigWrapper : public Utils::BasicCLConfigWrapper {
public:
  /// "CL_CONFIG_USE_FAST_RELAXED_MATH", false when absent.
  bool UseRelaxedMath() const { return Config().Read<bool>("CL_CONFIG_USE_FAST_RELAXED_MATH", false); }
};

} // namespace Zemyx::OpenCL::ClangFE
