//===- VectorTripCountStandIn.cpp - Vector trip count of the shape printer ===//

#include "Vectorizer/VectorTripCountStandIn.h"

#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

namespace llvm {
namespace vpo {

bool insertVectorTripCountStandIn(VPlanVector &Plan) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI || LI->empty())
    return false;
  VPLoop *L = *LI->begin();
  VPBasicBlock *Preheader = L->getLoopPreheader();
  VPBasicBlock *Latch = L->getLoopLatch();
  if (!Preheader || !Latch || !Latch->getTerminator())
    return false;
  auto *LatchCmp = dyn_cast_or_null<VPCmpInst>(Latch->getTerminator()->getCondition());
  if (!LatchCmp)
    return false;
  for (unsigned Op = 0; Op < 2; ++Op) {
    VPValue *Bound = LatchCmp->getOperand(Op);
    if (isa<VPInstruction>(Bound) && !L->isDefOutside(Bound))
      continue;
    VPBuilder B(Preheader, Preheader->terminator());
    // The instruction's own class: the unroller and the cost model read its
    // unroll factor.
    auto *VTC = B.create<VPVectorTripCountCalculation>("vector.trip.count", Bound);
    LatchCmp->setOperand(Op, VTC);
    return true;
  }
  return false;
}

} // namespace vpo
} // namespace llvm
