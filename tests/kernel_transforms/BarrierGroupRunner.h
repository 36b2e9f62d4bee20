//===- BarrierGroupRunner.h - Kernels with barriers, one group at a time --===//
//
// Compiles kernels with work-group barriers through the barrier passes into
// the JIT and answers the geometry queries their code makes from the group
// being run on this thread, as the runner would: the kernel is then called
// once per work-group.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_BARRIERGROUPRUNNER_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_BARRIERGROUPRUNNER_H

#include "KernelPassHarness.h"
#include "WorkGroupGeometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace barrier_run {

using geometry::Dims;
using geometry::NDRange;

/// Makes the queries of this thread answer for group `GroupId` of `R`,
/// with `SpecialBuffer` as the group's special buffer.
void enterGroup(const NDRange &R, const Dims &GroupId, void *SpecialBuffer);

/// The passes every kernel with barriers goes through, up to the barrier
/// transformation.
extern const char *const BarrierChain;

/// A module compiled into the JIT, with the per-work-item special-buffer
/// size ("barrier_buffer_size") of each kernel.
struct CompiledKernels {
  harness::KernelJit Jit;
  std::map<std::string, uint64_t> BufferSize;
  /// Empty when every step worked.
  std::string Error;
};

/// Reads the IR file at `Path`, runs the collective rewrite and the barrier
/// chain over it (with LLVM's O2 before and after when `Optimised`; else as
/// Clang wrote it, its always-inline functions inlined), checks the result
/// and adds it to a JIT whose geometry queries answer from `enterGroup`.
/// The IR file at `LibraryPath`, when given, is the built-in library the
/// rewrite looks the per-item collectives up in; what the kernels call of it
/// is imported after the chain.
std::unique_ptr<CompiledKernels> compileKernels(const std::string &Path, bool Optimised,
                                                const std::string &LibraryPath = "");

} // namespace barrier_run

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_BARRIERGROUPRUNNER_H
