#pragma once

#include <cstddef>

namespace Zemyx::OpenCL::DeviceBackend {

class KernelProperties;
struct UniformKernelArgs;

/// Chooses the local size of an ND-range that was enqueued without one, or
/// enlarges a given one when the kernel may unite work-groups. Reads
/// WorkDim, GlobalSize_, LocalSize_ row 0 and the device concurrency of
/// `args`; writes both LocalSize_ rows. `threads` is the number of worker
/// threads of the executing device. Allocates nothing; every loop is bounded
/// by the kernel's largest work-group (or its vector width).
void CreateWorkDescription(const KernelProperties& properties, UniformKernelArgs* args,
                           size_t threads);

} // namespace Zemyx::OpenCL::DeviceBackend
