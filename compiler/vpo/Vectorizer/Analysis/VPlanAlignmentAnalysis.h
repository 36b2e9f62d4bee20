//===- VPlanAlignmentAnalysis.h - Alignment of plan accesses ----*- C++ -*-===//
//
// The alignment the address of a plan load or store has in every iteration
// of the vector loop, for one vector factor and peeling variant, from the
// plan's address expressions and known bits. Answers are only ever lower
// bounds: whatever cannot be proven falls back to the alignment the access
// already carries.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANALIGNMENTANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANALIGNMENTANALYSIS_H

#include "llvm/Support/Alignment.h"

namespace llvm {

class TargetTransformInfo;

namespace vpo {

class VPInstruction;
class VPLoadStoreInst;
class VPValue;
class VPlanDynamicPeeling;
class VPlanPeelingVariant;
class VPlanScalarEvolution;
class VPlanValueTracking;
class VPlanVector;

class VPlanAlignmentAnalysis {
public:
  VPlanAlignmentAnalysis(VPlanScalarEvolution &VPSE, VPlanValueTracking &VPVT,
                         const TargetTransformInfo *TTI, unsigned VF)
      : VPSE(VPSE), VPVT(VPVT), TTI(TTI), VF(VF) {}

  /// Valid in every iteration without peeling.
  Align getAlignment(const VPLoadStoreInst &M) const;
  /// A unit-stride access of the vector loop under peeling variant `P`.
  Align getAlignmentUnitStride(const VPLoadStoreInst &M, const VPlanPeelingVariant *P) const;
  /// What peeling contributes; empty for nothing.
  MaybeAlign getPeeledAlignmentUnitStride(const VPLoadStoreInst &M,
                                          const VPlanPeelingVariant *P) const;
  /// For no peeling and a static peel.
  MaybeAlign getStaticPeeledAlignmentUnitStride(const VPLoadStoreInst &M,
                                                const VPlanPeelingVariant &P) const;
  MaybeAlign getDynamicPeeledAlignmentUnitStride(const VPLoadStoreInst &M,
                                                 const VPlanDynamicPeeling &P) const;
  /// The alignment of any pointer from its known bits at the vector factor;
  /// at most 2^32 (a pointer known to be null).
  MaybeAlign tryGetKnownAlignment(const VPValue *V, const VPInstruction *CtxI) const;

  /// Raises the alignment of every eligible load and store of `Plan` to
  /// what holds at `VF` under `P` (null: no peeling is guaranteed, so only
  /// the peeling-free alignment is used). Never lowers one.
  static void propagateAlignment(VPlanVector *Plan, const TargetTransformInfo *TTI,
                                 unsigned VF, const VPlanPeelingVariant *P);

private:
  VPlanScalarEvolution &VPSE;
  VPlanValueTracking &VPVT;
  const TargetTransformInfo *TTI;
  unsigned VF;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANALIGNMENTANALYSIS_H
