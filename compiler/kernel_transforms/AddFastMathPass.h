//===- AddFastMathPass.h - Fast-math flags on floating point ----*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_ADDFASTMATHPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_ADDFASTMATHPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-add-fast-math": floating-point arithmetic, compares and
/// calls returning floating point (scalars, vectors, arrays of either, one
/// level) get every fast-math flag. Negation, conversions, select and phi
/// keep theirs.
class AddFastMathPass : public PassInfoMixin<AddFastMathPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when a flag was set.
  bool runImpl(Function &F);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_ADDFASTMATHPASS_H
