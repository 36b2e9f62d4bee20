#pragma once

#include "LLVMFatalErrorRecovery.h"

namespace Zemyx::OpenCL::Krestfe {

using Utils::RunWithFatalErrorRecovery;

} // namespace Zemyx::OpenCL::Krestfe
