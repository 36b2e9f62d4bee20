//===- UpdateCallAttrs.h - Variant attributes at call sites -----*- C++ -*-===//
//
// "sycl-kernel-update-call-attrs": built-in calls reached from single
// work-item kernels get LLVM's "vector-function-abi-variant" with the
// library's unmasked variants at the kernel's width (declared in the
// module), so that LLVM's loop vectoriser can call them; call sites copy
// their callee's "vector-variants"; and functions with variants that use
// work-item ids (directly or through callees with variants) lose their
// memory-effect restrictions, since their clones read the work-item state.
//
// It declares variant functions with the cloner's signatures, so it lives
// beside the cloner.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_UPDATECALLATTRS_H
#define ZEMYX_VPO_TRANSFORMS_UPDATECALLATTRS_H

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class CallGraph;

class UpdateCallAttrs : public PassInfoMixin<UpdateCallAttrs> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// The declarations reached from single work-item kernels, and the width
  /// of the last such kernel (0 without one).
  static SetVector<Function *> collectFunctionsCalledInSingleTask(Module &M, CallGraph &CG,
                                                                  unsigned &VL);
  /// Unrestricted memory effects for the functions with variants that use
  /// work-item ids, lane masks, block reads or ballot bit counts; whether
  /// one was reached.
  static bool updateTIDBuiltinUserFuncAttrs(Module &M);
};

} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_UPDATECALLATTRS_H
