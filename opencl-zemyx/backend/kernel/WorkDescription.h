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
///
/// Without a local size, a kernel that requires a number of sub-groups gets
/// groups of that many sub-groups along its vectorised dimension whenever
/// the kernel's largest group holds them (and, for a kernel without
/// non-uniform groups, they divide the range). `inTurn` says that every
/// group of the launch runs one after another on one thread (a child sized
/// for one worker): the whole range is then one group when it fits the
/// kernel's largest group, each dimension of more than one item keeps the
/// vector width, no group may wait for another and the kernel neither
/// requires nor hints at a size.
void CreateWorkDescription(const KernelProperties& properties, UniformKernelArgs* args,
                           size_t threads, bool inTurn = false);

} // namespace Zemyx::OpenCL::DeviceBackend
