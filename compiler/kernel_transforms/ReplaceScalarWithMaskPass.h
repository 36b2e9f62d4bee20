//===- ReplaceScalarWithMaskPass.h - Kernels run their masked body -*- C++ -*-===//
//
// A kernel on the barrier path that has a masked vector variant runs that
// variant in place of its scalar body: the masked body moves into the
// kernel, its mask parameter becomes the mask of the lanes below the
// run-time sub-group size, and the variant goes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_REPLACESCALARWITHMASKPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_REPLACESCALARWITHMASKPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-replace-scalar-with-mask".
class ReplaceScalarWithMaskPass : public PassInfoMixin<ReplaceScalarWithMaskPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when a kernel was replaced.
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_REPLACESCALARWITHMASKPASS_H
