#pragma once

// Stands in for the hand-assembled kernel pipeline (pass-manager type 1)
// until it exists: runs the default pipeline, so that kernels built either
// way are the same.

#include "compiler/OptimizerLTO.h"

namespace Zemyx::OpenCL::DeviceBackend {

class OptimizerOCLStandIn : public OptimizerLTO {
public:
  using OptimizerLTO::OptimizerLTO;
};

} // namespace Zemyx::OpenCL::DeviceBackend
