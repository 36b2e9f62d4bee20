#ifndef ZEMYX_VPO_VECTORIZER_MASKEDMODELOOPCREATOR_H
#define ZEMYX_VPO_VECTORIZER_MASKEDMODELOOPCREATOR_H

// Makes the masked plan of one vector factor from its non-masked plan: the
// loop runs the whole trip count, each lane testing its own index against
// the bound, and the body runs under that lane mask.

#include <memory>

namespace llvm {
namespace vpo {

class VPAnalysesFactoryBase;
class VPInstruction;
class VPLoop;
class VPValue;
class VPlanMasked;
class VPlanNonMasked;

class MaskedModeLoopCreator {
public:
  MaskedModeLoopCreator(VPlanNonMasked &Plan, VPAnalysesFactoryBase &Factory)
      : Plan(Plan), Factory(Factory) {}

  /// The masked copy of the plan; the plan itself is not changed. Null, and
  /// nothing made, when the plan's loop lacks the normalised induction
  /// shape: a preheader, one exit, a latch test of the induction's
  /// increment against the vector trip count read only by the latch's
  /// branch, and a header PHI of the induction from its initialisation.
  std::shared_ptr<VPlanMasked> createMaskedModeLoop();

  /// Among the operands of `L`'s latch condition, the first `add` of an
  /// induction step with a PHI user in `L`'s header; null when none is.
  static VPInstruction *getInductionVariable(VPLoop *L);

  /// The iterations a masked loop made by `createMaskedModeLoop` runs
  /// ("norm.ub"): the bound of the lane test that its latch's all-zero
  /// check reads, below which its lanes run. Null for a loop of any other
  /// shape, an inclusive bound among them.
  static VPValue *getMaskedTripCount(const VPLoop &L);

private:
  VPlanNonMasked &Plan;
  VPAnalysesFactoryBase &Factory;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_MASKEDMODELOOPCREATOR_H
