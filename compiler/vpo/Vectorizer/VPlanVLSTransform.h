//===- VPlanVLSTransform.h - Shape of a strided-access group ----*- C++ -*-===//
//
// Checks one strided-access group of a plan at one vectorisation factor and
// derives the shape of the wide access that would serve it: granularity
// type G, group size K (G elements per lane), group stride L (G elements,
// signed) and the wide vector type. A group that does not qualify keeps the
// reason and is never rewritten. Also the mask helpers that code
// generation builds from that shape.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANVLSTRANSFORM_H
#define ZEMYX_VPO_VECTORIZER_VPLANVLSTRANSFORM_H

#include "OptVLS/OptVLS.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace llvm {

class Constant;
class DataLayout;
class FixedVectorType;
class Type;

namespace vpo {

struct CfgMergerPlanDescr;
class VPBuilder;
class VPlanCostModelInterface;
class VPlanner;
class VPInstruction;
class VPLoadStoreInst;
class VPValue;
class VPVLSMemref;
class VPlanVLSAnalysis;
class VPlanVector;

/// The set of replaced instructions a transform leaves for deletion.
using VLSDeletionSet = SetVector<VPInstruction *>;

class VLSTransform {
public:
  VLSTransform(OptVLS::OVLSGroup *Group, VPlanVector &Plan, unsigned VF);

  /// Null when the group qualifies.
  const char *getFailureReason() const { return FailureReason; }
  OptVLS::OVLSGroup *getGroup() const { return Group; }
  unsigned getVF() const { return VF; }
  int64_t getStride() const { return Stride; }
  /// Null for a group that failed before its shape was known.
  Type *getGranularity() const { return Granularity; }
  unsigned getGroupSize() const { return GroupSize; }
  int64_t getGroupStride() const { return GroupStride; }
  const APInt &getByteMask() const { return ByteMask; }
  FixedVectorType *getWideType() const { return WideType; }
  const VPLoadStoreInst *getInsertPoint() const { return InsertPoint; }
  const VPLoadStoreInst *getFirstMember() const { return FirstMember; }

  /// Rewrites the group at its insert point: one wide access, one extract
  /// or insert per member. The replaced members join `ToDelete`. False, and
  /// nothing changed, for a group with a failure reason.
  bool run(VLSDeletionSet &ToDelete);

  /// (stride / element bytes, remainder) of `Memref`.
  static std::pair<int64_t, int64_t> computeInterleaveFactor(const OptVLS::OVLSMemref &Memref);

private:
  const char *check();
  void computeShape();
  void processLoadGroup(VLSDeletionSet &ToDelete, bool Indexed);
  void processStoreGroup(VLSDeletionSet &ToDelete, bool Indexed);
  VPValue *createCast(VPBuilder &Builder, VPValue *V, Type *Ty);
  VPValue *reverseLanes(VPBuilder &Builder, VPValue *Wide);
  void setMemOpProperties(VPInstruction &Wide);
  /// Appends `Args` as remark `ID` to the statistics of the plan loop
  /// holding the insert point, for verbosity high.
  template <typename... ArgTs> void addRemark(unsigned ID, const ArgTs &...Args);
  unsigned elementOffset(const OptVLS::OVLSMemref &Member, unsigned ElementsPerValue) const;

  OptVLS::OVLSGroup *Group;
  VPlanVector &Plan;
  const DataLayout &DL;
  unsigned VF;
  const char *FailureReason = nullptr;
  int64_t Stride = 0;
  const VPVLSMemref *InsertPointMemref = nullptr;
  const VPLoadStoreInst *InsertPoint = nullptr;
  const VPLoadStoreInst *FirstMember = nullptr;
  Type *Granularity = nullptr;
  unsigned GroupSize = 0;
  int64_t GroupStride = 0;
  APInt ByteMask;
  FixedVectorType *WideType = nullptr;
};

/// Rewrites every qualifying group of `Plan` at `VF`, then deletes the
/// replaced accesses and the operands left without users. Without `CostModel`
/// every qualifying group is rewritten; with it, a group is rewritten when the
/// cost model agrees, or, with `LimitCostModel`, without asking for a strided
/// group without gaps that is not unit-strided.
void applyVLSTransform(VPlanVector &Plan, VPlanVLSAnalysis &Analysis, unsigned VF,
                       VPlanCostModelInterface *CostModel, bool LimitCostModel);

/// The driver's entry for one loop of the merged structure: groups the
/// accesses of a vector plan (a peel or remainder only with
/// "vplan-rem-peel-vls") at the descriptor's factor and rewrites them,
/// asking the planner's cost model unless the options say otherwise.
/// Nothing without the planner's grouping analysis.
void applyVLSTransformToMergerPlan(VPlanner &Planner, const CfgMergerPlanDescr &Descr);

/// (bits of `ValueTy` / bits of `WideTy`'s element, remainder).
std::pair<unsigned, unsigned> getNumGroupEltsPerValue(const DataLayout &DL,
                                                      const FixedVectorType *WideTy,
                                                      Type *ValueTy);

/// One flag per element of `WideTy`: set for the elements of the group's
/// members in each of `VF` lanes, `Stride` (absolute) elements apart. True
/// when some element is not used.
bool getVLSLoadStoreMask(SmallVectorImpl<bool> &Mask, unsigned VF, const FixedVectorType *WideTy,
                         unsigned GroupSize, unsigned Stride, const APInt &ByteMask);

/// One i32 per flag: the lane (index / `Stride`) for a set flag, `Fill`
/// elsewhere.
Constant *getVLSLoadStoreShuffleMask(ArrayRef<bool> Mask, Constant *Fill, unsigned Stride);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANVLSTRANSFORM_H
