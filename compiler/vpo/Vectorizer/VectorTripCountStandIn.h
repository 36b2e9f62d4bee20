//===- VectorTripCountStandIn.h - Vector trip count of the shape printer -*- C++ -*-===//
//
// Stands in for the planner's vector loop skeleton in the shape printer,
// and only there: the region loop's latch compare against a loop-invariant
// bound compares the vector trip count instead, keeping its predicate.
// Anything else is left as it is. Plans that are code-generated get their
// skeleton from the planner.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VECTORTRIPCOUNTSTANDIN_H
#define ZEMYX_VPO_VECTORIZER_VECTORTRIPCOUNTSTANDIN_H

namespace llvm {
namespace vpo {

class VPlanVector;

/// Makes the latch compare of `Plan`'s region loop, whose loop info must be
/// computed, read a vector trip count made in the preheader; returns
/// whether it did.
bool insertVectorTripCountStandIn(VPlanVector &Plan);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VECTORTRIPCOUNTSTANDIN_H
