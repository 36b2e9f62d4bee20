//===- Evaluator.h - Peel and remainder evaluation ----------------*- C++ -*-===//
//
// What the peel loop and the remainder loops of one candidate (VF, UF) of
// the main loop would cost, and which form they take: no peel, a scalar or
// a masked vector peel; no remainder, a scalar, a non-masked vector (with a
// smaller VF, then scalar) or a masked vector remainder. Plans are priced
// with the planner's cost model without the SLP heuristic.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_EVALUATOR_H
#define ZEMYX_VPO_PLANNER_EVALUATOR_H

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include <cstdint>
#include <utility>

namespace llvm {
namespace vpo {

class VPlanner;
class VPlanPeelingVariant;
class VPlanVector;

/// "vplan-enable-non-masked-vectorized-remainder": the non-masked vector
/// remainder is allowed.
extern bool EnableNonMaskedVectorizedRemainder;

class VPlanEvaluator {
public:
  using PlanCost = std::pair<VPInstructionCost, VPInstructionCost>;

  /// (cost of one loop-body iteration, cost outside the loop) of `Plan` at
  /// `VF`, with the zero-trip test added outside when `AddZTT`; invalid
  /// costs for a null plan.
  PlanCost calculatePlanCost(unsigned VF, VPlanVector *Plan, bool AddZTT,
                             bool FreeNormalization) const;
  VPInstructionCost getLoopCost() const { return LoopCost; }

protected:
  VPlanEvaluator(VPlanner &Planner, VPInstructionCost ScalarIterCost, unsigned VF)
      : Planner(Planner), ScalarIterCost(ScalarIterCost), VF(VF) {}

  VPlanner &Planner;
  VPInstructionCost ScalarIterCost;
  unsigned VF;
  VPInstructionCost LoopCost = 0;
};

class PeelEvaluator : public VPlanEvaluator {
public:
  enum PeelLoopKind : unsigned { None = 0, Scalar = 1, MaskedVector = 2 };

  PeelEvaluator(VPlanner &Planner, VPInstructionCost ScalarIterCost, unsigned VF,
                const VPlanPeelingVariant *Variant)
      : VPlanEvaluator(Planner, ScalarIterCost, VF), Variant(Variant) {}

  PeelLoopKind calculateBestVariant();
  /// Back to no peel: no variant, kind none, cost 0.
  void reset();

  PeelLoopKind getBestKind() const { return BestKind; }
  uint64_t getPeelCount() const { return PeelCount; }
  const VPlanPeelingVariant *getPeelingVariant() const { return Variant; }

private:
  const VPlanPeelingVariant *Variant;
  PeelLoopKind BestKind = None;
  uint64_t PeelCount = 0;
};

class RemainderEvaluator : public VPlanEvaluator {
public:
  enum RemainderLoopKind : unsigned {
    None = 0,
    Scalar = 1,
    VectorScalar = 2,
    MaskedVector = 3
  };

  /// Evaluates itself.
  RemainderEvaluator(VPlanner &Planner, VPInstructionCost ScalarIterCost, uint64_t TC,
                     bool IsEstimated, uint64_t PeelCount, bool IsDynamicPeel, unsigned VF,
                     unsigned UF);

  RemainderLoopKind getBestKind() const { return BestKind; }
  unsigned getRemainderVF() const { return RemainderVF; }
  uint64_t getRemTC() const { return RemTC; }
  uint64_t getScalarRemTC() const { return ScalarRemTC; }
  uint64_t getMaskedRemMinTC() const { return MaskedRemMinTC; }
  VPInstructionCost getVecRemCost() const { return VecRemCost; }

  /// The extra cost of the predicated operations of `Masked` wider than one
  /// vector register, per iteration.
  VPInstructionCost calculatePumpingOverhead(VPlanVector *Masked) const;

private:
  void calculateBestVariant();
  void calculateRemainderVFAndVectorCost();
  /// The gain of a vector remainder of cost `V` over the scalar one of
  /// cost `S`; invalid when it is below `Threshold` percent of `S` and the
  /// trip count is not exact.
  VPInstructionCost gain(VPInstructionCost S, VPInstructionCost V, int Threshold) const;
  void chooseVectorRemainder();

  [[maybe_unused]] uint64_t TC;
  [[maybe_unused]] bool IsEstimated;
  [[maybe_unused]] uint64_t PeelCount;
  [[maybe_unused]] bool IsDynamicPeel;
  unsigned UF;
  RemainderLoopKind BestKind = Scalar;
  unsigned RemainderVF = 1;
  VPInstructionCost VecRemCost = 0;
  uint64_t RemTC = 0;
  uint64_t ScalarRemTC = 0;
  uint64_t MaskedRemMinTC = 0;
  bool TCNotExact;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_EVALUATOR_H
