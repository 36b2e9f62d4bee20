#pragma once

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Utils {

/// CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE of the CPU device, bytes: what the
/// device answers and what a build allows its program-scope constant data.
constexpr uint64_t kMaxConstantBufferSize = 131072;

/// The private-memory budget (bytes) a work-group's size is bounded by: the
/// device's kernel queries, the kernels' own size queries and the ranges
/// kernels enqueue all use it.
constexpr size_t kWorkGroupPrivateMemoryBudget = 0x740000;

} // namespace Zemyx::OpenCL::Utils
