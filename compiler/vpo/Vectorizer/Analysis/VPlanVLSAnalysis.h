//===- VPlanVLSAnalysis.h - Strided-access groups of plans ------*- C++ -*-===//
//
// Describes the loads and stores of a plan to the strided-access grouping
// library and keeps, per plan, the references, their groups for the current
// vectorisation factor and the reference-to-group map. References are made
// once per plan and reused for every later factor; only the grouping is
// redone.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVLSANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVLSANALYSIS_H

#include "OptVLS/OptVLS.h"

#include "llvm/ADT/DenseMap.h"

#include <memory>
#include <optional>

namespace llvm {

class DataLayout;
class TargetTransformInfo;

namespace vpo {

class VPLoadStoreInst;
class VPlan;
class VPlanScalarEvolution;
class VPOTargetQueries;

enum VPlanVLSLevelVariant : unsigned {
  VPlanVLSNever = 0,
  VPlanVLSAuto = 1,
  VPlanVLSAlways = 2,
};

/// The "vplan-vls-level" option.
VPlanVLSLevelVariant getVPlanVLSLevel();

/// A plan load or store as a memory reference.
class VPVLSMemref : public OptVLS::OVLSMemref {
public:
  VPVLSMemref(OptVLS::OVLSContext &Context, OVLSMemrefKind Kind, OptVLS::OVLSType Type,
              OptVLS::OVLSAccessKind AccessKind, const VPLoadStoreInst &Inst, bool Masked)
      : OVLSMemref(Context, Kind, Type, AccessKind), Inst(&Inst), Masked(Masked) {}

  const VPLoadStoreInst *getInstruction() const { return Inst; }
  bool isMasked() const override { return Masked; }
  bool dominates(const OVLSMemref &Other) const override;
  bool postDominates(const OVLSMemref &Other) const override;

protected:
  const VPLoadStoreInst *Inst;
  bool Masked;
};

/// A load or store of a plan built from LLVM IR.
class VPVLSMemrefLLVM : public VPVLSMemref {
public:
  VPVLSMemrefLLVM(OptVLS::OVLSContext &Context, OptVLS::OVLSType Type,
                  OptVLS::OVLSAccessKind AccessKind, const VPLoadStoreInst &Inst, bool Masked)
      : VPVLSMemref(Context, VLSK_VPlanVLSClientMemref, Type, AccessKind, Inst, Masked) {}

  std::optional<int64_t> getConstDistanceFrom(const OVLSMemref &Other) const override;
  bool canMoveTo(const OVLSMemref &To) const override;
  std::optional<int64_t> getConstStride() const override;

  /// The constant step of `Inst`'s address in bytes, when it has one.
  static bool isConstStride(const VPLoadStoreInst &Inst, const VPlanScalarEvolution *PlanSE,
                            std::optional<int64_t> &Stride);
};

class VPlanVLSAnalysis {
public:
  /// Bytes: the bound given to the grouping, and the exclusive bound of an
  /// element's size.
  static constexpr uint32_t VectorLength = 64;

  struct VLSInfo {
    OptVLS::OVLSVector<OptVLS::OVLSMemref *> Memrefs;
    OptVLS::OVLSVector<OptVLS::OVLSGroup *> Groups;
    OptVLS::OVLSMap<OptVLS::OVLSMemref *, OptVLS::OVLSGroup *> MemrefToGroup;
  };

  /// `Target` answers the tier's questions; null is the generic target
  /// (grouping profitable but not aggressive, no advanced optimisations,
  /// no target-specific shuffles). It must outlive the analysis.
  VPlanVLSAnalysis(const DataLayout &DL, const TargetTransformInfo *TTI,
                   const VPOTargetQueries *Target);
  virtual ~VPlanVLSAnalysis();
  VPlanVLSAnalysis(const VPlanVLSAnalysis &) = delete;
  VPlanVLSAnalysis &operator=(const VPlanVLSAnalysis &) = delete;

  /// Null when `Inst` gets no reference.
  virtual OptVLS::OVLSMemref *createVLSMemref(const VPLoadStoreInst &Inst, unsigned VF,
                                              const VPlanScalarEvolution *PlanSE) = 0;

  /// Makes the plan's references (first request, or `Force`) and groups
  /// them for `VF`.
  void getOVLSMemrefs(const VPlan &Plan, unsigned VF, bool Force = false);
  /// Drops the plan's references and groups: the next request makes them
  /// afresh from the plan as it is then.
  void forgetPlan(const VPlan &Plan) { Plans.erase(&Plan); }
  /// Null before the plan's first request.
  const VLSInfo *getVLSInfo(const VPlan &Plan) const;
  /// The group holding `Inst`'s reference in `Plan`'s last grouping; null
  /// when the plan has none recorded or `Inst` is in no group.
  OptVLS::OVLSGroup *getGroupsFor(const VPlan &Plan, const VPLoadStoreInst &Inst) const;
  /// The interleave shuffles are single instructions on the target.
  bool hasTargetSpecificShuffleMasks() const;

  void collectMemrefs(OptVLS::OVLSVector<OptVLS::OVLSMemref *> &Memrefs, const VPlan &Plan,
                      unsigned VF);
  /// True when the reference must not be made on a limited target.
  bool limitVLSForAVX512(int64_t StrideInElements, const VPLoadStoreInst &Inst) const;
  bool isLimited() const { return Limited; }

protected:
  const DataLayout &DL;
  const TargetTransformInfo *TTI;
  const VPOTargetQueries *Target;
  OptVLS::OVLSContext Context;
  SmallDenseMap<const VPlan *, std::unique_ptr<VLSInfo>, 4> Plans;
  bool Limited;
};

/// The client for plans built from LLVM IR.
class VPlanVLSAnalysisLLVM final : public VPlanVLSAnalysis {
public:
  using VPlanVLSAnalysis::VPlanVLSAnalysis;
  OptVLS::OVLSMemref *createVLSMemref(const VPLoadStoreInst &Inst, unsigned VF,
                                      const VPlanScalarEvolution *PlanSE) override;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANVLSANALYSIS_H
