//===- VPlanAssumptionCache.h - Assumptions about plan values ---*- C++ -*-===//
//
// For each plan value, the assumptions that mention it: assume calls inside
// the plan and the function's assumptions about values from outside the
// loop. Entries are never removed.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANASSUMPTIONCACHE_H
#define ZEMYX_VPO_VECTORIZER_VPLANASSUMPTIONCACHE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/PointerUnion.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <memory>

namespace llvm {

class AssumeInst;
class AssumptionCache;
class DominatorTree;
class Value;

namespace vpo {

class VPCallInstruction;
class VPValue;
class VPValueMapper;

/// One operand bundle of a plan call: its tag and its inputs, which are the
/// plan call's operands at the bundle's positions in the LLVM call.
struct VPOperandBundle {
  StringRef Tag;
  ArrayRef<VPValue *> Inputs;
};
/// The bundles of the LLVM call under `Call`, in order; none without one.
void getOperandBundles(const VPCallInstruction &Call, SmallVectorImpl<VPOperandBundle> &Out);

class VPlanAssumptionCache {
public:
  using AssumeTy = PointerUnion<const AssumeInst *, const VPCallInstruction *>;
  /// The index of the bundle that mentions the value; ~0u for the assumed
  /// condition itself.
  struct ResultElem {
    AssumeTy Assume;
    unsigned Index;
    bool operator==(const ResultElem &O) const {
      return Assume == O.Assume && Index == O.Index;
    }
  };
  static constexpr unsigned ConditionIndex = ~0u;

  VPlanAssumptionCache(AssumptionCache *AC, DominatorTree *DT) : AC(AC), DT(DT) {}

  void insertAssume(const VPValue *V, AssumeTy Assume, unsigned Index);
  /// Records a plan call of llvm.assume.
  void registerAssumption(const VPCallInstruction &Call);
  ArrayRef<ResultElem> assumptionsFor(const VPValue *V) const;
  ArrayRef<ResultElem> assumeHandles() const { return AssumeHandles; }
  /// A cache for a copy of the plan; values `Mapper` does not map lose
  /// their assumptions.
  std::unique_ptr<VPlanAssumptionCache> clone(const VPValueMapper &Mapper) const;

  /// Every assumption the function lists for `IRV` that `Builder` accepts as
  /// valid in the loop, recorded for `V`.
  template <typename BuilderT>
  void importExternalAssumptions(const BuilderT &Builder, VPValue *V, const Value *IRV);

  AssumptionCache *getAssumptionCache() const { return AC; }
  DominatorTree *getDomTree() const { return DT; }

private:
  /// (assume call, bundle index) pairs the function's cache lists for `IRV`.
  SmallVector<std::pair<AssumeInst *, unsigned>, 2> externalAssumptionsOf(const Value *IRV) const;

  DenseMap<const VPValue *, SmallVector<ResultElem, 1>> AffectedValues;
  SmallVector<ResultElem, 2> AssumeHandles;
  AssumptionCache *AC;
  DominatorTree *DT;
};

template <typename BuilderT>
void VPlanAssumptionCache::importExternalAssumptions(const BuilderT &Builder, VPValue *V,
                                                     const Value *IRV) {
  for (auto [A, Index] : externalAssumptionsOf(IRV))
    if (Builder.isValidExternalAssume(A, DT))
      insertAssume(V, A, Index);
}

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANASSUMPTIONCACHE_H
