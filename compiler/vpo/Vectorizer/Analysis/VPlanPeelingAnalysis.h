//===- VPlanPeelingAnalysis.h - Peeling for alignment -----------*- C++ -*-===//
//
// Whether a few scalar iterations run before the vector loop so that its
// memory accesses become aligned: no peeling, a constant peel count, or a
// count computed at run time from the address of one chosen reference.
// Candidates are the forward unit-stride references of a plan; a peeling
// cost model prices each reference at each alignment, and the variant with
// the largest gain wins.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANPEELINGANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANPEELINGANALYSIS_H

#include "Vectorizer/Analysis/VPInstructionCost.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Alignment.h"
#include "llvm/Support/KnownBits.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace llvm {

class DataLayout;

namespace vpo {

class VPLoadStoreInst;
class VPlanCostQueries;
class VPlanValueTracking;
class VPlanVector;

enum VPlanPeelingKind : unsigned {
  NoPeeling = 0,
  NoPeelingAligned = 1,
  NoPeelingUnaligned = 2,
  StaticPeeling = 3,
  DynamicPeeling = 4,
};

class VPlanPeelingVariant {
public:
  virtual ~VPlanPeelingVariant();
  VPlanPeelingKind getKind() const { return Kind; }
  /// Upper bound of the number of peeled iterations.
  virtual unsigned maxPeelCount() const = 0;
  /// A check that the trip count reaches the minimum profitable one goes in
  /// front of the peel loop.
  virtual bool shouldCalcMinProfitablePeelTC() const = 0;

protected:
  explicit VPlanPeelingVariant(VPlanPeelingKind K) : Kind(K) {}

private:
  VPlanPeelingKind Kind;
};

template <VPlanPeelingKind K> class VPlanNoPeelingT final : public VPlanPeelingVariant {
  static_assert(K == NoPeeling || K == NoPeelingAligned || K == NoPeelingUnaligned);

public:
  VPlanNoPeelingT() : VPlanPeelingVariant(K) {}
  unsigned maxPeelCount() const override { return 0; }
  bool shouldCalcMinProfitablePeelTC() const override { return false; }
  /// A variant for code that needs one it does not own.
  static const VPlanNoPeelingT LoopObject;
  static bool classof(const VPlanPeelingVariant *V) { return V->getKind() == K; }
};

template <VPlanPeelingKind K> const VPlanNoPeelingT<K> VPlanNoPeelingT<K>::LoopObject;

using VPlanNoPeeling = VPlanNoPeelingT<NoPeeling>;
using VPlanNoPeelingAligned = VPlanNoPeelingT<NoPeelingAligned>;
using VPlanNoPeelingUnaligned = VPlanNoPeelingT<NoPeelingUnaligned>;

class VPlanStaticPeeling final : public VPlanPeelingVariant {
public:
  explicit VPlanStaticPeeling(int PeelCount)
      : VPlanPeelingVariant(StaticPeeling), PeelCount(PeelCount) {}
  int getPeelCount() const { return PeelCount; }
  unsigned maxPeelCount() const override { return static_cast<unsigned>(PeelCount); }
  bool shouldCalcMinProfitablePeelTC() const override { return false; }
  static bool classof(const VPlanPeelingVariant *V) { return V->getKind() == StaticPeeling; }

private:
  int PeelCount;
};

/// Peels ((Invariant / StepAlignment) * Multiplier) mod (TargetAlignment /
/// StepAlignment) iterations, all unsigned, so that `Memref` is aligned to
/// `TargetAlignment` in the vector loop.
class VPlanDynamicPeeling final : public VPlanPeelingVariant {
public:
  /// `TargetAlignment` must be at least the lowest set bit of the step.
  VPlanDynamicPeeling(VPLoadStoreInst *Memref, VPConstStepInduction Ind,
                      Align TargetAlignment);
  VPLoadStoreInst *getMemref() const { return Memref; }
  VPlanSCEV *getInvariant() const { return Invariant; }
  Align getStepAlignment() const { return StepAlignment; }
  Align getTargetAlignment() const { return TargetAlignment; }
  int getMultiplier() const { return Multiplier; }
  unsigned maxPeelCount() const override;
  bool shouldCalcMinProfitablePeelTC() const override;
  static bool classof(const VPlanPeelingVariant *V) { return V->getKind() == DynamicPeeling; }

private:
  VPLoadStoreInst *Memref;
  VPlanSCEV *Invariant;
  Align StepAlignment;
  Align TargetAlignment;
  int Multiplier;
};

/// The inverse of the odd `Q` modulo the power of two `M`.
uint64_t inverseModPowerOfTwo(uint64_t Q, uint64_t M);

struct VPlanPeelingCandidate {
  VPLoadStoreInst *Memref;
  VPConstStepInduction Ind;
  KnownBits InvariantKnownBits;
  static bool ordByStep(const VPlanPeelingCandidate &A, const VPlanPeelingCandidate &B) {
    return A.Ind.Step < B.Ind.Step;
  }
};

class VPlanPeelingCostModel {
public:
  virtual ~VPlanPeelingCostModel();
  /// The cost of the widened `Memref` at `VF` with an address of
  /// `Alignment`.
  virtual VPInstructionCost getCost(VPLoadStoreInst *Memref, int VF, Align Alignment) = 0;
};

/// Misaligned full vectors cost 2 for loads and 3 for other references.
class VPlanPeelingCostModelSimple final : public VPlanPeelingCostModel {
public:
  explicit VPlanPeelingCostModelSimple(const DataLayout &DL) : DL(&DL) {}
  VPInstructionCost getCost(VPLoadStoreInst *Memref, int VF, Align Alignment) override;

private:
  const DataLayout *DL;
};

/// The cost of the access from the plan's cost model.
class VPlanPeelingCostModelGeneral final : public VPlanPeelingCostModel {
public:
  explicit VPlanPeelingCostModelGeneral(VPlanCostQueries &CM) : CM(&CM) {}
  VPInstructionCost getCost(VPLoadStoreInst *Memref, int VF, Align Alignment) override;

private:
  VPlanCostQueries *CM;
};

class VPlanPeelingAnalysis {
public:
  VPlanPeelingAnalysis(VPlanScalarEvolution &VPSE, VPlanValueTracking &VPVT,
                       const DataLayout &DL)
      : VPSE(VPSE), VPVT(VPVT), DL(DL) {}

  /// Once per plan.
  void collectMemrefs(VPlanVector &Plan);
  void collectCandidateMemrefs(VPlanVector &Plan);
  void computeCongruentMemrefs();

  /// Never null.
  std::unique_ptr<VPlanPeelingVariant>
  selectBestPeelingVariant(int VF, VPlanPeelingCostModel &CM, bool EnableDynamic);
  /// The best count in [0, VF) and its benefit.
  std::pair<int, VPInstructionCost> selectBestStaticPeelCount(int VF,
                                                              VPlanPeelingCostModel &CM);
  std::optional<std::pair<VPlanDynamicPeeling, VPInstructionCost>>
  selectBestDynamicPeelingVariant(int VF, VPlanPeelingCostModel &CM);

  ArrayRef<VPlanPeelingCandidate> getCandidates() const { return CandidateMemrefs; }
  /// The references congruent with `Memref` and the alignment they share.
  ArrayRef<std::pair<VPLoadStoreInst *, Align>>
  getCongruentMemrefs(VPLoadStoreInst *Memref) const;

private:
  VPlanScalarEvolution &VPSE;
  VPlanValueTracking &VPVT;
  const DataLayout &DL;
  std::vector<VPlanPeelingCandidate> CandidateMemrefs;
  DenseMap<VPLoadStoreInst *, SmallVector<std::pair<VPLoadStoreInst *, Align>, 4>>
      CongruentMemrefs;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANPEELINGANALYSIS_H
