#pragma once

// The uniform argument record and how the kernel runner completes it and
// sizes the memory of a work-group. Harnesses that call compiled kernels
// without a runner fill their argument buffers with the same functions.

#include "kernel_abi/KernelArgument.h"
#include "cl_dev_backend_api.h"

#include <llvm/ADT/ArrayRef.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

class KernelProperties;

/// Completes `args` after the device filled WorkDim, the global offsets and
/// sizes and both local-size rows: dimensions from WorkDim to 2 get offset 0,
/// size 1 and one group; the internal sizes follow the execution order of
/// the sub-group construction mode (-1 runs the work-group as one linear
/// dimension); group counts round up. A local size of 0 gives 0 groups;
/// products that overflow saturate.
void CompleteUniformKernelArgs(UniformKernelArgs& args, int subGroupConstructionMode);

/// What the memory of one work-group depends on besides its ND-range.
struct GroupBudget {
  /// The kernel's own local buffer plus 256 bytes, rounded up to 128.
  size_t ImplicitLocalSize = 256;
  /// Per work-item buffer of values live across barriers.
  size_t BarrierBufferSize = 0;
  /// Private memory of one work-item pack besides the barrier buffer.
  size_t PackPrivateSize = 0;
  size_t VectorizationWidth = 1;
  unsigned VectorizedDimension = 0;
  /// Packs the vector entry runs when it also handles the scalar remainder
  /// (the vector width plus 1); 0 otherwise.
  size_t PacksWithTail = 0;
  size_t StackExtraSize = 0;

  static GroupBudget Of(const KernelProperties& properties, size_t stackExtraSize);
};

namespace detail {
// Sizes that saturate at SIZE_MAX instead of wrapping: the runner calls these
// for every work-group, so they are inline.
inline size_t saturatingMultiply(size_t a, size_t b) {
  size_t product;
  return __builtin_mul_overflow(a, b, &product) ? SIZE_MAX : product;
}
inline size_t saturatingAdd(size_t a, size_t b) {
  size_t sum;
  return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}
/// Rounded up to 128 (the largest alignment of a local buffer).
inline size_t roundUpTo128(size_t value) {
  return value > SIZE_MAX - 127 ? SIZE_MAX : (value + 127) & ~size_t(127);
}
} // namespace detail

/// Bytes of local memory of one work-group: the implicit area, then each
/// local-pointer argument's requested size (read from `explicitArguments`),
/// each rounded up to 128 bytes; compiled kernels never align a local buffer
/// to more than 128. SIZE_MAX when the sum overflows.
inline size_t GetGroupLocalMemorySize(const GroupBudget& budget,
                                      llvm::ArrayRef<llvm::KernelArgument> arguments,
                                      const void* explicitArguments) {
  size_t total = budget.ImplicitLocalSize;
  const char* base = static_cast<const char*>(explicitArguments);
  for (const llvm::KernelArgument& argument : arguments) {
    if (argument.Kind != 8) // a local-memory pointer: its slot holds the size
      continue;
    uint64_t requested = 0;
    if (argument.Size == 4) {
      uint32_t narrow;
      std::memcpy(&narrow, base + argument.Offset, sizeof(narrow));
      requested = narrow;
    } else {
      std::memcpy(&requested, base + argument.Offset, sizeof(requested));
    }
    total = detail::saturatingAdd(total, detail::roundUpTo128(requested));
  }
  return total;
}

/// Bytes a work-group needs on the stack or in its heap block: the barrier
/// buffers of its work-items, its local memory, the stack reserve and the
/// private memory of the entry that runs regular groups (`regularEntryWidth`
/// packs for a vector entry, 1 for the scalar one). SIZE_MAX on overflow.
inline size_t GetGroupRequiredSize(const GroupBudget& budget, const UniformKernelArgs& args,
                                   size_t localMemorySize, size_t regularEntryWidth) {
  size_t workItems = 1;
  for (unsigned k = 0; k < 3; ++k) {
    size_t size = args.InternalLocalSize_[0][k];
    const size_t width = budget.VectorizationWidth;
    if (k == budget.VectorizedDimension && width > 1) {
      // Vector widths are powers of two: no division for every group.
      const size_t rest = (width & (width - 1)) == 0 ? size & (width - 1) : size % width;
      if (rest != 0)
        size = detail::saturatingAdd(size - rest, width);
    }
    workItems = detail::saturatingMultiply(workItems, size);
  }
  const size_t packs = budget.PacksWithTail ? budget.PacksWithTail : regularEntryWidth;
  size_t required = detail::saturatingMultiply(budget.BarrierBufferSize, workItems);
  required = detail::saturatingAdd(required, localMemorySize);
  required = detail::saturatingAdd(required, budget.StackExtraSize);
  return detail::saturatingAdd(required, detail::saturatingMultiply(budget.PackPrivateSize, packs));
}

} // namespace Zemyx::OpenCL::DeviceBackend
