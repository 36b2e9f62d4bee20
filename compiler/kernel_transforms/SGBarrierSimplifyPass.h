//===- SGBarrierSimplifyPass.h - Tidy sub-group sync points -----*- C++ -*-===//
//
// Ends a region and starts a new one where all lanes meet again after a
// uniform branch with a synchronisation point on one side, so that the code
// after the join does not run predicated; removes redundant sub-group
// synchronisation points (inside the work-group bracket of a call, adjacent
// repeats, regions that end where they start, points inside the work-group
// dummy region) and then splits blocks so that every remaining sub-group
// barrier and dummy barrier heads its block.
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
  /// A region that lanes leave towards different synchronisation points
  /// holds the code of every way out, run per lane under that lane's
  /// condition (masked loads and stores once the lane loop is vectorised).
  /// Where a uniform branch makes the choice, all lanes reach its join
  /// together: a barrier and a dummy barrier there give the join's code a
  /// region of its own, when that code accesses memory or calls.
  bool splitAtUniformJoins(Function *F, bool IsKernel);
  bool simplifyCallRegion(Function *F);
  bool removeRedundantBarriers(Function *F);
  bool simplifyDummyRegion(Function *F);
  bool splitBarrierBB(Function *F);

  BarrierUtils Utils;
  SGHelper Helper;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGBARRIERSIMPLIFYPASS_H
