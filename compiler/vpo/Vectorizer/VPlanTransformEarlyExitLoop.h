//===- VPlanTransformEarlyExitLoop.h - Vector form of search loops -*- C++ -*-===//
//
// A loop left from its body when a data-dependent condition holds (a search
// loop with a `break`) runs, in vector form, the lanes that have not left
// yet; it stops as soon as any lane has left, and after it the exit taken
// and the final values are those of the first lane that left, or of the
// normal exit when none did. The loop comes from loop massaging: one latch,
// an exit-id PHI and the early exit's condition in a VPEarlyExitCond.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMEARLYEXITLOOP_H
#define ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMEARLYEXITLOOP_H

#include "Vectorizer/VPlan/VPBuilder.h"

namespace llvm {
namespace vpo {

class VPlanVector;

class VPlanTransformEarlyExitLoop {
public:
  explicit VPlanTransformEarlyExitLoop(VPlanVector &Plan) : Plan(Plan) {}

  /// Rewrites the first early exit of the plan and its loop's latch and
  /// exit; a plan without a VPEarlyExitCond is left untouched.
  void transform();

private:
  VPlanVector &Plan;
  VPBuilder Builder;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANTRANSFORMEARLYEXITLOOP_H
