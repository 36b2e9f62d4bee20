//===- VectorKernelEliminationPass.h - Drop vector kernels that do not pay -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_VECTORKERNELELIMINATIONPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_VECTORKERNELELIMINATIONPASS_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class InstCountResult;

/// "sycl-kernel-vec-kernel-elim": compares the weighted instruction count of
/// each scalar kernel with that of its vector kernel per work-item, and
/// erases a vector kernel that does not save at least 8 percent (with K's
/// "vector-variants" and "vectorized_kernel"). Kernels with sub-groups or a
/// vector-length hint keep theirs. Each decision is an optimisation remark.
class VectorKernelEliminationPass : public PassInfoMixin<VectorKernelEliminationPass> {
public:
  using GetCountFn = function_ref<const InstCountResult &(Function &)>;

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// The weights of the functions `F` calls directly, each times the
  /// probability of its call's block, truncated per call; saturates at
  /// INT32_MAX.
  static int64_t getCalleeCost(Function &F, GetCountFn GetCount);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_VECTORKERNELELIMINATIONPASS_H
