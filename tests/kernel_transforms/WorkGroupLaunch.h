//===- WorkGroupLaunch.h - Calling compiled kernels group by group -*- C++ -*-===//
//
// What the kernel runner does around a compiled entry, for harnesses that call
// JIT-compiled kernels without it: the argument buffer laid out from the
// kernel's "kernel_arg_properties" and completed by the runner's own fill
// code, the group record, the size of the block a group gets, and the calls of
// the entry once per group, one after another or at once on TBB workers.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H

#include "KernelPassHarness.h"
#include "TsanAnnotations.h"
#include "UniformKernelArgs.h"
#include "kernel_abi/TypeAlignment.h"
#include "WorkGroupGeometry.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace launch {

/// The entry every kernel becomes: argument buffer, group record (group id in
/// three dimensions, then the group's block or 0), run-time handle.
using Entry = void(const void *, const size_t *, void *);

/// What the runner reads from a compiled kernel's metadata.
struct KernelLayout {
  llvm::SmallVector<llvm::KernelArgument, 8> Arguments;
  uint64_t LocalBufferSize = 0;
  /// Bytes of the special buffer per work-item ("barrier_buffer_size").
  uint64_t BarrierBufferSize = 0;
  int ConstructionMode = 0;

  static KernelLayout of(llvm::Function *Kernel) {
    llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(Kernel);
    KernelLayout layout;
    layout.Arguments = internal.KernelArgumentList.getList();
    layout.LocalBufferSize =
        internal.LocalBufferSize.hasValue() ? internal.LocalBufferSize.get() : 0;
    layout.BarrierBufferSize =
        internal.BarrierBufferSize.hasValue() ? internal.BarrierBufferSize.get() : 0;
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

  /// The block the runner gives a group: its local memory and the special
  /// buffers of its work-items, as the runner budgets them. The runner
  /// rounds the per-work-item size up to 128 bytes; this block takes it as
  /// the kernel states it, so nothing is left between the special buffer
  /// and the block's end.
  size_t blockSize() const {
    namespace backend = Zemyx::OpenCL::DeviceBackend;
    backend::GroupBudget budget;
    budget.ImplicitLocalSize =
        backend::detail::roundUpTo128(backend::detail::saturatingAdd(m_layout.LocalBufferSize, 256));
    budget.BarrierBufferSize = m_layout.BarrierBufferSize;
    const size_t local = backend::GetGroupLocalMemorySize(budget, m_layout.Arguments, data());
    return backend::GetGroupRequiredSize(budget, uniform(), local, 1);
  }

private:
  const KernelLayout &m_layout;
  size_t m_explicitSize = 0;
  std::unique_ptr<AlignedBytes> m_storage;
};

/// A compiled kernel and what the runner reads from its metadata.
struct CompiledKernel {
  Entry *Code = nullptr;
  KernelLayout Layout;
};

/// The kernels of one fixture after one pipeline, JIT-compiled with emulated
/// thread-local storage. `Error` is empty when every kernel was found.
struct CompiledModule {
  std::unique_ptr<harness::KernelJit> Jit;
  std::map<std::string, CompiledKernel> Kernels;
  std::string Error;
};

/// Runs `Pipeline` on the file at `Path` and compiles the result, once per
/// process for each pair.
inline CompiledModule &compileOnce(const std::string &Path, const std::string &Pipeline) {
  static std::map<std::string, std::unique_ptr<CompiledModule>> cache;
  std::unique_ptr<CompiledModule> &entry = cache[Pipeline + "|" + Path];
  if (entry)
    return *entry;
  entry = std::make_unique<CompiledModule>();
  CompiledModule &result = *entry;
  auto context = std::make_unique<llvm::LLVMContext>();
  std::unique_ptr<llvm::Module> M =
      harness::runPassesOnFile(Path, Pipeline, *context, result.Error);
  if (!M)
    return result;
  for (llvm::Function *kernel : llvm::SYCLKernelMetadataAPI::KernelList(M.get()).getList())
    if (kernel)
      result.Kernels[kernel->getName().str()].Layout = KernelLayout::of(kernel);
  result.Jit = std::make_unique<harness::KernelJit>(/*EmulatedTLS=*/true);
  if (!result.Jit->error().empty()) {
    result.Error = result.Jit->error();
    return result;
  }
  result.Error = result.Jit->addModule(std::move(M), std::move(context));
  if (!result.Error.empty())
    return result;
  for (auto &[name, kernel] : result.Kernels) {
    std::string failed;
    kernel.Code = reinterpret_cast<Entry *>(result.Jit->lookup(name, &failed));
    if (!kernel.Code) {
      result.Error = name + ": " + failed;
      return result;
    }
  }
  return result;
}

/// How a launch gives its groups memory and threads.
struct LaunchMode {
  bool SupplyBlock = true; ///< a block of the runner's size, else none
  bool Parallel = false;   ///< groups at once on a 4-thread arena
};

inline std::string modeName(LaunchMode M) {
  return std::string(M.SupplyBlock ? "block" : "no block") + (M.Parallel ? ", 4 threads" : "");
}

/// Bytes after a group's block that must keep their value.
constexpr size_t CanaryBytes = 64;
constexpr unsigned char Canary = 0xA5;

/// Sees a group after its call: its id, its block (null without one) and
/// the block's size.
using GroupObserver =
    std::function<void(const geometry::Dims &, const unsigned char *, size_t)>;

/// Calls `Code` once per group of `R` as the runner does, with the argument
/// buffer of `Layout` and `Values`. A supplied block is zeroed and followed
/// by canary bytes. The number of groups whose canary bytes changed.
inline uint64_t runGroups(Entry *Code, const KernelLayout &Layout, const geometry::NDRange &R,
                          const std::vector<uint64_t> &Values, LaunchMode Mode,
                          const GroupObserver &OnGroup = nullptr) {
  ArgumentBuffer buffer(Layout, R.WorkDim, R.Global.data(), R.Local.data(), R.Offset.data(),
                        Values);
  const ArgumentBuffer::UniformArgs &args = buffer.uniform();
  const size_t blockSize = buffer.blockSize();
  const uint64_t groups[3] = {args.InternalNumGroups_[0], args.InternalNumGroups_[1],
                              args.InternalNumGroups_[2]};
  std::atomic<uint64_t> overruns{0};
  auto runGroup = [&](uint64_t linear) {
    geometry::Dims g{linear % groups[0], linear / groups[0] % groups[1],
                     linear / groups[0] / groups[1]};
    std::unique_ptr<AlignedBytes> block;
    size_t record[4] = {g[0], g[1], g[2], 0};
    if (Mode.SupplyBlock) {
      block = std::make_unique<AlignedBytes>(blockSize + CanaryBytes);
      std::memset(block->data(), 0, blockSize);
      std::memset(block->data() + blockSize, Canary, CanaryBytes);
      record[3] = reinterpret_cast<size_t>(block->data());
    }
    Code(buffer.data(), record, nullptr);
    if (block && !std::all_of(block->data() + blockSize,
                              block->data() + blockSize + CanaryBytes,
                              [](unsigned char b) { return b == Canary; }))
      ++overruns;
    if (OnGroup)
      OnGroup(g, block ? block->data() : nullptr, blockSize);
  };
  const uint64_t total = groups[0] * groups[1] * groups[2];
  if (!Mode.Parallel) {
    for (uint64_t i = 0; i < total; ++i)
      runGroup(i);
    return overruns;
  }
  // TBB's hand-offs are invisible to ThreadSanitizer (the library is not
  // instrumented). What this thread did (the compiled code, the buffers) is
  // ordered before every group, and every group before the return; groups
  // get no ordering among themselves, so a race between groups still shows.
  char beforeGroups = 0, afterGroups = 0;
  ZEMYX_TSAN_RELEASE(&beforeGroups);
  tbb::task_arena arena(4);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<uint64_t>(0, total, 1),
                      [&](const tbb::blocked_range<uint64_t> &r) {
                        ZEMYX_TSAN_ACQUIRE(&beforeGroups);
                        for (uint64_t i = r.begin(); i != r.end(); ++i)
                          runGroup(i);
                        ZEMYX_TSAN_RELEASE(&afterGroups);
                      },
                      tbb::simple_partitioner());
  });
  ZEMYX_TSAN_ACQUIRE(&afterGroups);
  return overruns;
}

} // namespace launch

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_WORKGROUPLAUNCH_H
