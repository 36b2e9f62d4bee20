//===- VPlanAlignAssumeCleanup.cpp - Drop vector-variant alignment assumptions -===//

#include "Vectorizer/VPlanAlignAssumeCleanup.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"

namespace llvm {
namespace vpo {

/// A direct llvm.assume call the cloner tagged.
static bool isAlignmentAssumption(const VPInstruction &I) {
  auto *Call = dyn_cast<VPCallInstruction>(&I);
  // The underlying value may be absent or not a call; the call instruction held by the VP call is
  // then the second source. Without either, the instruction is not an assumption.
  const CallInst *IRCall = Call ? dyn_cast_or_null<CallInst>(Call->getUnderlyingValue()) : nullptr;
  if (!IRCall)
    IRCall = Call ? Call->getUnderlyingCallInst() : nullptr;
  if (!IRCall)
    return false;
  auto *Callee = dyn_cast<Function>(IRCall->getCalledOperand());
  // The type comparison leaves out calls made through a mismatched signature.
  return Callee && Callee->getFunctionType() == IRCall->getFunctionType() &&
         Callee->getIntrinsicID() == Intrinsic::assume &&
         IRCall->getMetadata("zemyx.vecclone.align.assume");
}

void VPlanAlignAssumeCleanup::transform() {
  // Erasing while walking a block would invalidate the iterator in use, so matches are gathered
  // first. An assume returns void, so no value needs replacing.
  SmallVector<VPInstruction *, 4> Assumptions;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (isAlignmentAssumption(I))
        Assumptions.push_back(&I);
  for (VPInstruction *I : Assumptions)
    I->getParent()->eraseInstruction(I);
}

} // namespace vpo
} // namespace llvm
