//===- TransformAll.h - Plan rewrites over every per-factor plan -*- C++ -*-===//
//
// Each rewrite runs once on every distinct plan of the planner's map: one
// plan object may stand under several vector factors, and the scalar
// factor's entry is never rewritten.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_TRANSFORMALL_H
#define ZEMYX_VPO_PLANNER_TRANSFORMALL_H

#include "planner/Planner.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"

namespace llvm {

class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {

class VPlanVector;

class TransformAll {
public:
  using VPlanMap = DenseMap<unsigned, VPlanner::VPlanPair>;

  static void transformAllVPlans(VPlanMap &Plans, function_ref<void(VPlanVector &)> Fn);

  /// Loop-closed form and inner-loop uniformity when the outermost loop
  /// has one exiting edge, then predication.
  static void predicate(VPlanMap &Plans);
  /// Divisors and trapping floating-point operands of masked blocks read a
  /// safe value on masked-off lanes.
  static void blendWithSafeValue(VPlanMap &Plans);
  static void runPeepholeBeforePredicator(VPlanMap &Plans);
  /// Replaces the sine and cosine calls of one argument by one call of the
  /// combined library function; whether some plan changed.
  static bool transformSinCos(VPlanMap &Plans, const TargetLibraryInfo *TLI,
                              const TargetTransformInfo *TTI);
  /// A masked plan with a known trip count never reverses unit strides.
  static void disableNegOneStrideOptInMaskedModeVPlans(VPlanMap &Plans);
  /// The plan-wide transforms of predication in their order: the peephole,
  /// predication, safe-value blends and the masked-mode stride rule.
  static void predicationTransforms(VPlanMap &Plans);

  // The same rewrites on one plan.
  static void predicate(VPlanVector &Plan);
  static void blendWithSafeValue(VPlanVector &Plan);
  static void runPeepholeBeforePredicator(VPlanVector &Plan);
  static void disableNegOneStrideOptInMaskedModeVPlans(VPlanVector &Plan);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_TRANSFORMALL_H
