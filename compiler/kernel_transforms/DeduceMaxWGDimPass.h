//===- DeduceMaxWGDimPass.h - Work-group dimensions a kernel uses -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_DEDUCEMAXWGDIMPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_DEDUCEMAXWGDIMPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-deduce-max-dim": a kernel whose work-item ids use only
/// dimensions below 2 (0 or 1), and that calls no collective, printf,
/// atomic or pipe built-in, gets "max_wg_dimensions" = the number of
/// dimensions it uses.
class DeduceMaxWGDimPass : public PassInfoMixin<DeduceMaxWGDimPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_DEDUCEMAXWGDIMPASS_H
