//===- SYCLEqualizerPass.h - Kernel discovery and module normalisation -*- C++ -*-===//
//
// Makes OpenCL C, SYCL, OpenMP-offload and SPIR-V modules look alike before
// the kernel passes: records the kernels in "sycl.kernels", drops the SPIR
// calling conventions, gives group-sort built-ins their mangled names, keeps
// OpenMP kernels it cannot vectorise safely scalar, rescales byte offsets
// into joint-matrix arrays, renames aliased built-ins and rewrites the
// sub-group inverse ballot.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLEQUALIZERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLEQUALIZERPASS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"

#include <utility>

namespace llvm {

/// "sycl-kernel-equalizer".
class SYCLEqualizerPass : public PassInfoMixin<SYCLEqualizerPass> {
public:
  using AliasPair = std::pair<const char *, const char *>;

  /// `Aliases` (name, alias) are not copied and must outlive the pass. The
  /// first equalizer that runs in the process builds the alias map from its
  /// pairs, or from the file of "sycl-builtin-alias" when it has none; the
  /// map never changes afterwards.
  explicit SYCLEqualizerPass(ArrayRef<AliasPair> Aliases = {})
      : m_aliases(Aliases) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  ArrayRef<AliasPair> m_aliases;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLEQUALIZERPASS_H
