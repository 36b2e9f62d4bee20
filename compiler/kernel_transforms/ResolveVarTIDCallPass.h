//===- ResolveVarTIDCallPass.h - Work-item ids with constant dimensions -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-resolve-var-tid-call": get_local_id, get_global_id and
/// get_group_id with a dimension of 3 or more become 0; with a dimension
/// that is not a constant, a choice among the three constant-dimension
/// calls, made once per function. In a kernel with a required work-group
/// size, get_enqueued_local_size, and get_local_size when every group is
/// whole, become that size where every launch fixes it.
class ResolveVarTIDCallPass : public PassInfoMixin<ResolveVarTIDCallPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H
