//===- SGBarrierSimplifyPass.h - Tidy sub-group sync points -----*- C++ -*-===//
//
// Removes redundant sub-group synchronisation points (inside the work-group
// bracket of a call, adjacent repeats, regions that end where they start,
// points inside the work-group dummy region) and then splits blocks so that
// every remaining sub-group barrier and dummy barrier heads its block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGBARRIERSIMPLIFYPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGBARRIERSIMPLIFYPASS_H

#include "Utils/BarrierUtils.h"
#include "Utils/SGHelper.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-sg-emu-barrier-simplify".
class SGBarrierSimplifyPass : public PassInfoMixin<SGBarrierSimplifyPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M);

private:
  bool simplifyCallRegion(Function *F);
  bool removeRedundantBarriers(Function *F);
  bool simplifyDummyRegion(Function *F);
  bool splitBarrierBB(Function *F);

  BarrierUtils Utils;
  SGHelper Helper;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGBARRIERSIMPLIFYPASS_H
