#pragma once

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend {

/// The 33 eight-byte slots that follow a kernel's explicit arguments in its
/// argument buffer. Slots 0 to 29 are the work-info record compiled kernels
/// read; 30 to 32 are used by the runner only. Row 0 of the local sizes is the
/// regular work-group, row 1 the last group of each dimension.
struct UniformKernelArgs {
  size_t WorkDim;                   // slot 0
  size_t GlobalOffset_[3];          // slots 1-3
  size_t GlobalSize_[3];            // slots 4-6
  size_t LocalSize_[2][3];          // slots 7-12
  size_t NumGroups_[3];             // slots 13-15
  void* RuntimeInterface;           // slot 16
  void* Block2KernelMapper;         // slot 17
  size_t InternalGlobalSize_[3];    // slots 18-20
  size_t InternalLocalSize_[2][3];  // slots 21-26
  size_t InternalNumGroups_[3];     // slots 27-29
  size_t DeviceConcurrency;         // slot 30: worker threads (32-bit value)
  const void* pUniformJITEntryPoint;    // slot 31: regular groups
  const void* pNonUniformJITEntryPoint; // slot 32: last group
};
static_assert(sizeof(UniformKernelArgs) == 33 * 8, "33 slots of 64 bits");
static_assert(offsetof(UniformKernelArgs, DeviceConcurrency) == 30 * 8);

} // namespace Zemyx::OpenCL::DeviceBackend
