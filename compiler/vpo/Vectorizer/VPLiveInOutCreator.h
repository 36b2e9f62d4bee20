//===- VPLiveInOutCreator.h - Live-in and live-out values of entities -*- C++ -*-===//
//
// Makes every value that crosses the loop boundary explicit: each induction,
// reduction and last private gets a live-in for its value on entry and a
// live-out for its value on exit, numbered by the merge id every plan of the
// loop shares, so loop versions chain by number and the surviving plan gets
// its original values back.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLIVEINOUTCREATOR_H
#define ZEMYX_VPO_VECTORIZER_VPLIVEINOUTCREATOR_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <memory>

namespace llvm {

class Loop;
class Type;

namespace vpo {

class ScalarInOutList;
class VPExternalUse;
class VPInstruction;
class VPLiveInValue;
class VPLiveOutValue;
class VPLoopEntity;
class VPLoopEntityList;
class VPValue;
class VPlan;
class VPlanVector;

class VPLiveInOutCreator {
public:
  explicit VPLiveInOutCreator(VPlan &Plan) : Plan(Plan) {}

  /// Live-ins, live-outs and scalar descriptors of the inductions,
  /// reductions and last privates of the plan's outermost loop, which must
  /// be a vector plan whose entities are lowered.
  template <typename LoopTy> void createInOutValues(const LoopTy *SourceLoop);

  /// Live-ins of a scalar peel or remainder plan: `Count` slots, one live-in
  /// per descriptor at its merge id.
  void createLiveInsForScalarVPlan(const ScalarInOutList &List, int Count);
  /// Live-outs of a scalar plan, each reading `Values` at its merge id,
  /// which must hold every merge id of `List`.
  void createLiveOutsForScalarVPlan(const ScalarInOutList &List, int Count,
                                    const DenseMap<int, VPValue *> &Values);
  /// Replaces each live-in by its original incoming value, when it has one.
  void restoreLiveIns();

private:
  using UseList = SmallVector<VPExternalUse *, 1>;

  void createInOutsInductions(VPLoopEntityList &List, const Loop *SourceLoop);
  void createInOutsReductions(VPLoopEntityList &List, const Loop *SourceLoop);
  void createInOutsPrivates(VPLoopEntityList &List, const Loop *SourceLoop);
  void addInOutValues(VPInstruction &Init, VPInstruction &Final, const UseList &Uses,
                      bool CreatedNow, VPValue *Start);
  void addOriginalLiveInOut(VPLoopEntityList &List, const Loop *SourceLoop,
                            const VPLoopEntity &E, const UseList &Uses, ScalarInOutList &Out);
  std::unique_ptr<VPLiveInValue> createLiveInValue(unsigned MergeId, Type *Ty);
  std::unique_ptr<VPLiveOutValue> createLiveOutValue(unsigned MergeId, VPValue *V);

  VPlan &Plan;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLIVEINOUTCREATOR_H
