//===- InductionLoweringStandIn.h - Lane inductions of imported plans -*- C++ -*-===//
//
// Stands in for the loop-entity road (entities registered by the initial
// plan, then lowered) in the shape printer: the region loop's integer
// inductions `i = phi(start, i + C)` get their vector form, an induction
// init in the preheader and its per-iteration step, and the latch compare
// against a loop-invariant bound compares the vector trip count. Anything
// else is left as imported.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_INDUCTIONLOWERINGSTANDIN_H
#define ZEMYX_VPO_VECTORIZER_INDUCTIONLOWERINGSTANDIN_H

namespace llvm {
namespace vpo {

class VPlanVector;

/// Lowers the region loop's inductions of `Plan`, whose loop info must be
/// computed; returns the number lowered.
unsigned lowerInductionsStandIn(VPlanVector &Plan);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_INDUCTIONLOWERINGSTANDIN_H
