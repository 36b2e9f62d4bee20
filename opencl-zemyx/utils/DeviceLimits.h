#pragma once

#include <cstdint>

namespace Zemyx::OpenCL::Utils {

/// CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE of the CPU device, bytes: what the
/// device answers and what a build allows its program-scope constant data.
constexpr uint64_t kMaxConstantBufferSize = 131072;

} // namespace Zemyx::OpenCL::Utils
