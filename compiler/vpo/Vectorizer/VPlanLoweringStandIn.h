//===- VPlanLoweringStandIn.h - Stages after the candidate plans -*- C++ -*-===//
//
// Stands for what follows the planner's candidate plans until those stages
// exist: peephole and masked-mode plans, predication, plan selection, plan
// preparation and code generation. It declines every loop, so the loop
// stays scalar: neither the function nor the loop's report changes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLOWERINGSTANDIN_H
#define ZEMYX_VPO_VECTORIZER_VPLANLOWERINGSTANDIN_H

namespace llvm {
namespace vpo {

class VPlanner;

struct VPlanLoweringStandIn {
  /// Whether the loop of `Planner` was vectorised: never.
  static bool lowerBestPlan(VPlanner &) { return false; }
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLOWERINGSTANDIN_H
