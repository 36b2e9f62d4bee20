//===- ReduceCrossBarrierValuesPass.h - Recompute cheap values after barriers -*- C++ -*-===//
//
// A work-item's value that crosses a synchronisation point costs a slot in
// the special buffer and a store and a load per use. When the value comes
// from a short chain of work-item related instructions that may run
// anywhere, the chain is copied to the start of the region of the use
// instead.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_REDUCECROSSBARRIERVALUESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_REDUCECROSSBARRIERVALUESPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-reduce-cross-barrier-values".
class ReduceCrossBarrierValuesPass
    : public PassInfoMixin<ReduceCrossBarrierValuesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_REDUCECROSSBARRIERVALUESPASS_H
