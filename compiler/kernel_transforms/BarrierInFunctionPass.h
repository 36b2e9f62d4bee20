//===- BarrierInFunctionPass.h - Calls of synchronising functions -*- C++ -*-===//
//
// Makes every function that synchronises start with a dummy barrier and end
// with a barrier, and brackets every call of such a function with a barrier
// before and a dummy barrier after, so that the call becomes a
// synchronisation point of its caller, which then synchronises too.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BARRIERINFUNCTIONPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_BARRIERINFUNCTIONPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-barrier-in-function".
class BarrierInFunction : public PassInfoMixin<BarrierInFunction> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// A dummy barrier first in the entry block and a barrier before every
  /// reachable `ret`.
  void addBarrierCallsToFunctionBody(Function *F);

private:
  BarrierUtils m_utils;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BARRIERINFUNCTIONPASS_H
