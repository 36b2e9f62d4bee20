//===- LinearIdResolverPass.h - Linear work-item ids as arithmetic -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LINEARIDRESOLVERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_LINEARIDRESOLVERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallGraph;
class CallInst;

/// "sycl-kernel-linear-id-resolver": get_global_linear_id and
/// get_local_linear_id become arithmetic over the per-dimension queries with
/// constant dimensions.
class LinearIdResolverPass : public PassInfoMixin<LinearIdResolverPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, CallGraph &CG);

  /// Replaces `Call` and erases it; false (nothing changed) when the call or
  /// a query the module already declares is not of the index type.
  static bool replaceGetGlobalLinearId(Module &M, CallInst *Call);
  static bool replaceGetLocalLinearId(Module &M, CallInst *Call);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LINEARIDRESOLVERPASS_H
