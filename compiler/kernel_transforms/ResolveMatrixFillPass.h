//===- ResolveMatrixFillPass.h - Non-zero joint-matrix fills -----*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXFILLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXFILLPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-resolve-matrix-fill": the matrix code generator fills a tile
/// with zero only. A fill of any other value becomes a zero fill and a loop
/// that writes the value into each element of the work-item's slice.
class ResolveMatrixFillPass : public PassInfoMixin<ResolveMatrixFillPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXFILLPASS_H
