//===- WorkGroupLaunch.h - Calling compiled kernels group by group -*- C++ -*-===//
//
// What the kernel runner does around a compiled entry, for harnesses that call
// JIT-compiled kernels without it: the argument buffer laid out from the
// kernel's "kernel_arg_properties" and completed by the runner's own fill
// code, the group record, and the size of the block a group gets.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H

#include "UniformKernelArgs.h"
#include "Utils/TypeAlignment.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace launch {

/// The entry every kernel becomes: argument buffer, group record (group id in
/// three dimensions, then the group's block or 0), run-time handle.
using Entry = void(const void *, const size_t *, void *);

/// What the runner reads from a compiled kernel's metadata.
struct KernelLayout {
  llvm::SmallVector<llvm::KernelArgument, 8> Arguments;
  uint64_t LocalBufferSize = 0;
  int ConstructionMode = 0;

  static KernelLayout of(llvm::Function *Kernel) {
    llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(Kernel);
    KernelLayout layout;
    layout.Arguments = internal.KernelArgumentList.getList();
    layout.LocalBufferSize =
        internal.LocalBufferSize.hasValue() ? internal.LocalBufferSize.get() : 0;
    layout.ConstructionMode = internal.SubGroupConstructionMode.hasValue()
                                  ? internal.SubGroupConstructionMode.get()
                                  : 0;
    return layout;
  }
};

/// The alignment of the runner's group blocks.
constexpr size_t BlockAlignment = 128;

/// Memory of 128-byte alignment, freed with the object.
class AlignedBytes {
public:
  explicit AlignedBytes(size_t Size)
      : m_data(static_cast<unsigned char *>(std::aligned_alloc(
            BlockAlignment, (Size + BlockAlignment - 1) / BlockAlignment * BlockAlignment))) {}
  ~AlignedBytes() { std::free(m_data); }
  AlignedBytes(const AlignedBytes &) = delete;
  AlignedBytes &operator=(const AlignedBytes &) = delete;
  unsigned char *data() const { return m_data; }

private:
  unsigned char *m_data;
};

/// The argument buffer of one launch: explicit arguments at their recorded
/// offsets, then the uniform record.
class ArgumentBuffer {
public:
  /// `Values` holds one 64-bit value per explicit argument, stored in the
  /// argument's recorded size (a local-pointer argument's value is its byte
  /// size). Extra or missing values are ignored or left 0.
  ArgumentBuffer(const KernelLayout &Layout, unsigned WorkDim, const size_t *Global,
                 const size_t *Local, const size_t *Offset, const std::vector<uint64_t> &Values)
      : m_layout(Layout) {
    if (!Layout.Arguments.empty()) {
      const llvm::KernelArgument &last = Layout.Arguments.back();
      m_explicitSize =
          (last.Offset + llvm::TypeAlignment::getSize(last) + 7) & ~size_t(7);
    }
    const size_t total = m_explicitSize + sizeof(UniformArgs);
    m_storage = std::make_unique<AlignedBytes>(total);
    std::memset(m_storage->data(), 0, total);
    for (size_t i = 0; i < Layout.Arguments.size() && i < Values.size(); ++i) {
      size_t size = llvm::TypeAlignment::getSize(Layout.Arguments[i]);
      std::memcpy(m_storage->data() + Layout.Arguments[i].Offset, &Values[i],
                  size < sizeof(uint64_t) ? size : sizeof(uint64_t));
    }
    UniformArgs &args = uniform();
    args.WorkDim = WorkDim;
    for (unsigned d = 0; d < 3; ++d) {
      args.GlobalOffset_[d] = Offset[d];
      args.GlobalSize_[d] = Global[d];
      args.LocalSize_[0][d] = Local[d];
      args.LocalSize_[1][d] =
          Local[d] && Global[d] % Local[d] ? Global[d] % Local[d] : Local[d];
    }
    Zemyx::OpenCL::DeviceBackend::CompleteUniformKernelArgs(args, Layout.ConstructionMode);
  }

  using UniformArgs = Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;
  UniformArgs &uniform() const {
    return *reinterpret_cast<UniformArgs *>(m_storage->data() + m_explicitSize);
  }
  const void *data() const { return m_storage->data(); }

  /// The block the runner gives a barrier-free group: its local memory, as
  /// the runner budgets it.
  size_t blockSize() const {
    namespace backend = Zemyx::OpenCL::DeviceBackend;
    backend::GroupBudget budget;
    budget.ImplicitLocalSize =
        backend::detail::roundUpTo128(backend::detail::saturatingAdd(m_layout.LocalBufferSize, 256));
    const size_t local = backend::GetGroupLocalMemorySize(budget, m_layout.Arguments, data());
    return backend::GetGroupRequiredSize(budget, uniform(), local, 1);
  }

private:
  const KernelLayout &m_layout;
  size_t m_explicitSize = 0;
  std::unique_ptr<AlignedBytes> m_storage;
};

} // namespace launch

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H
