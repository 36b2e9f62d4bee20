//===- VPlanValueTracking.h - Known bits of plan values ---------*- C++ -*-===//
//
// Which bits of a plan value, or of an address expression of the plan's
// scalar evolution, are fixed: a known-bits walk over plan instructions,
// falling back to LLVM's own analysis for values from outside the plan.
// Nothing known (both masks zero) is the answer whenever an ingredient is
// missing or the walk is six levels deep.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVALUETRACKING_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVALUETRACKING_H

#include "llvm/Support/KnownBits.h"

namespace llvm {

class DataLayout;
class DominatorTree;
class Instruction;
class SCEV;

namespace vpo {

class VPDominatorTree;
class VPInstruction;
class VPValue;
class VPlanAssumptionCache;
class VPlanSCEV;
class VPlanScalarEvolutionLLVM;

class VPlanValueTracking {
public:
  enum FlavourKind : unsigned { LLVMKind = 0, HIRKind = 1 };

  virtual ~VPlanValueTracking();
  /// Known bits of an address expression of the plan's scalar evolution.
  virtual KnownBits getKnownBits(VPlanSCEV *Expr, const VPInstruction *CtxI) = 0;
  /// Known bits of `V` as seen at `CtxI` inside the vector loop of factor
  /// `VF`; `CtxI` may be null.
  KnownBits getKnownBits(const VPValue *V, const VPInstruction *CtxI,
                         unsigned VF) const;
  /// `I`'s LLVM instruction while its underlying IR is valid.
  static const Instruction *tryToGetUnderlyingInst(const VPInstruction *I);

  /// The walk may consult the LLVM values behind plan values.
  static bool UseUnderlyingValues;

  unsigned getFlavourKind() const { return Kind; }

protected:
  VPlanValueTracking(unsigned Kind, const DataLayout *DL,
                     const VPlanAssumptionCache *AC, const DominatorTree *DT,
                     const VPDominatorTree *VPDT)
      : Kind(Kind), DL(DL), AC(AC), DT(DT), VPDT(VPDT) {}

  unsigned Kind;
  const DataLayout *DL;
  const VPlanAssumptionCache *AC;
  const DominatorTree *DT;
  const VPDominatorTree *VPDT;
};

class VPlanValueTrackingLLVM final : public VPlanValueTracking {
public:
  VPlanValueTrackingLLVM(VPlanScalarEvolutionLLVM &VPSE, const DataLayout &DL,
                         const VPlanAssumptionCache *AC, const DominatorTree *DT,
                         const VPDominatorTree *VPDT)
      : VPlanValueTracking(LLVMKind, &DL, AC, DT, VPDT), VPSE(&VPSE) {}

  KnownBits getKnownBits(VPlanSCEV *Expr, const VPInstruction *CtxI) override;
  using VPlanValueTracking::getKnownBits;
  KnownBits getKnownBitsImpl(const SCEV *S, const Instruction *CtxI) const;

  static bool classof(const VPlanValueTracking *VT) {
    return VT->getFlavourKind() == LLVMKind;
  }

private:
  [[maybe_unused]] VPlanScalarEvolutionLLVM *VPSE;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVALUETRACKING_H
