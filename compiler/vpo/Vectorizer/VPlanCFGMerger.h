#ifndef ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H
#define ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H

// Gathers the plans of the loops the final code holds (peel, main,
// remainders) and merges them into the main plan: trip-count checks, one
// adapter block per auxiliary loop between two merge blocks, and push/pop
// markers around regions of another vector factor.

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/InstrTypes.h"

#include <cstdint>
#include <list>

namespace llvm {
class Loop;
namespace vpo {

class VPAnalysesFactoryBase;
class VPBasicBlock;
class VPBuilder;
class VPInductionInit;
class VPInstruction;
class VPlanDynamicPeeling;
class VPlan;
class VPlanVector;
class VPlanner;
class VPPHINode;
class VPValue;
class VPVectorTripCountCalculation;
struct SingleLoopVecScenario;

/// One loop of the final code.
struct CfgMergerPlanDescr {
  enum LoopKind : unsigned { Remainder = 0, Main = 1, Peel = 2 };
  unsigned Kind = Main;
  unsigned VF = 1;
  unsigned UF = 1;
  bool IsMasked = false;
  /// Bound on the loop's trip count; 0 when unknown.
  uint64_t MaxTripCount = 0;
  VPlan *Plan = nullptr;
  VPBasicBlock *FirstBB = nullptr;
  VPBasicBlock *LastBB = nullptr;
  VPBasicBlock *MergeAfter = nullptr;
  VPBasicBlock *MergeBefore = nullptr;

  bool isMain() const { return Kind == Main; }
  bool isPeel() const { return Kind == Peel; }
  bool isRemainder() const { return Kind == Remainder; }
};

/// In reverse execution order: scalar remainder, vector remainders, main,
/// peel.
using CfgMergerPlanList = std::list<CfgMergerPlanDescr>;

class VPlanCFGMerger {
public:
  /// Fills the empty `List` with the scenario's loops; the scalar peel and
  /// remainder plans are made here and handed to the planner. The best
  /// plan must be the main plan of the scenario. `VectorRemainder`, when
  /// given, is the plan of the scenario's non-masked vector remainder,
  /// prepared by the caller for its factor, in place of the planner's.
  static void createPlans(VPlanner &Planner, const SingleLoopVecScenario &Scen,
                          CfgMergerPlanList &List, Loop *L, VPlanVector &BestPlan,
                          VPAnalysesFactoryBase &Factory,
                          VPlanVector *VectorRemainder = nullptr);

  explicit VPlanCFGMerger(VPlanVector &Plan);

  /// False, before any change, for the forms not merged: a masked main
  /// loop, peel or remainder; a peel or a vector remainder without a scalar
  /// remainder after it; a peel without a peeling of the main VF in the
  /// main plan (or a static one of no iteration), or in a loop whose
  /// induction does not start at zero; a vector remainder or a main plan
  /// without its vector trip count.
  static bool canMerge(const SingleLoopVecScenario &Scen, VPlanVector &Plan,
                       VPlanner &Planner);

  /// Builds the checks, adapters and merge blocks of the scenario into the
  /// main plan, then puts the auxiliary plans' bodies in place of their
  /// adapters. `canMerge` must have answered true.
  void createMergedCFG(const SingleLoopVecScenario &Scen, CfgMergerPlanList &List);
  /// The first half of `createMergedCFG`: every auxiliary loop is one
  /// adapter block between merge blocks.
  void emitSkeleton(const SingleLoopVecScenario &Scen, CfgMergerPlanList &List);
  /// The second half: the auxiliary plans' analyses, values and blocks move
  /// into the main plan, which alone then holds the whole loop nest.
  void mergeVPlans(CfgMergerPlanList &List);

  VPValue *getOrigUB() const { return OrigUB; }
  VPValue *getPeelCount() const { return PeelCount; }

private:
  void emitSkeleton(CfgMergerPlanList &List);
  void copyDA(CfgMergerPlanList &List);
  void updateVPlansIncomings(CfgMergerPlanList &List);
  /// Live-ins of `P` with the merge id of a value take that value.
  static void updateVPlanLiveIns(VPlan &P, ArrayRef<VPValue *> Values);
  void replaceAdapterUses(VPInstruction &Adapter, VPlan &P);
  void mergeVPlanBodies(CfgMergerPlanList &List);
  void mergeLoopInfo(VPlanVector &P);
  void updateOrigUB();
  VPVectorTripCountCalculation *findVectorUB(VPlan &P);
  void insertPushPopVF(VPlan &P, unsigned PVF, unsigned PUF);
  VPBasicBlock *findFirstNonEmptyBB() const;
  /// New merge phis (no incomings) before the terminator of `BB`.
  void createMergePhis(VPBasicBlock *BB);
  VPBasicBlock *createMergeBlockBefore(VPBasicBlock *BB);
  VPBasicBlock *createAdapterBB(CfgMergerPlanDescr &D, VPBasicBlock *Before,
                                VPBasicBlock *Succ);
  void updateAdapterOperands(VPBasicBlock *AdapterBB, VPBasicBlock *MergeBB);
  void updateMergeBlockIncomings(const CfgMergerPlanDescr &D, VPBasicBlock *MergeBB,
                                 VPBasicBlock *Pred);
  /// Entry values of every merge id, for an edge on which no loop ran.
  void updateMergeBlockIncomingsEntry(VPBasicBlock *MergeBB, VPBasicBlock *Pred);
  void createTCCheckAfter(CfgMergerPlanDescr &D, CfgMergerPlanDescr &Next);
  /// Without `Peel`: 0 == the plan's vector trip count; with it: the peel
  /// count plus PVF * PUF exceeds the upper bound.
  VPBasicBlock *createTopTest(VPlan &P, VPBasicBlock *Before, VPBasicBlock *Skip,
                              VPBasicBlock *Run, VPlan *Peel, unsigned PVF, unsigned PUF);
  /// `P` the peel or null, `R` the loop run right after main or null, `S`
  /// the loop run after a vector `R` or null.
  void createTCCheckBeforeMain(CfgMergerPlanDescr *P, CfgMergerPlanDescr &M,
                               CfgMergerPlanDescr *R, CfgMergerPlanDescr *S);
  VPBasicBlock *createMaskedRemTCCheck(VPBasicBlock *Before, VPBasicBlock *Target,
                                       VPValue *IV);
  /// A clone of `P`'s vector trip count reading `OrigUB`, appended to `BB`;
  /// inside a VF region of `P` when `P` is not the main plan.
  VPInstruction *insertVectorUBInst(VPlan &P, VPBasicBlock *BB, unsigned PVF);
  VPValue *createPeelCntVFUFCheck(VPBuilder &Builder, unsigned PVF, unsigned PUF,
                                  const Twine &Name);
  void insertPeelCntAndChecks(CfgMergerPlanDescr &P, VPBasicBlock *ScalarRemMerge);
  VPValue *emitPeelBasePtr(const VPlanDynamicPeeling &Peeling, VPBuilder &Builder);
  VPValue *emitDynamicPeelCount(const VPlanDynamicPeeling &Peeling, VPValue *BasePtr,
                                VPBuilder &Builder);
  VPBasicBlock *createPeelPtrCheck(const VPlanDynamicPeeling &Peeling, VPBasicBlock *Before,
                                   VPBasicBlock *OnFailure, VPValue *&BasePtr);
  /// The main loop's induction initialiser, or null.
  VPInductionInit *findMainIVInit() const;
  /// The merge id of the main induction's start live-in, or -1.
  int getMainIVStartMergeId() const;
  /// A two-way check block in front of `Before`.
  VPBasicBlock *createCheckBlock(const Twine &Name, VPBasicBlock *Before);
  void updateExternalUsesOperands(VPBasicBlock *FinalMerge);
  /// Drops the phis of the final merge that nothing reads.
  void dropUnreadFinalJoins();
  /// Drops the values leaving the scalar loops of `List` that nothing reads.
  void dropUnreadScalarLiveOuts(CfgMergerPlanList &List);
  void moveOrigUBToBegin();
  /// A two-way branch at the end of the new block `BB`; both targets get
  /// no incomings here.
  void markUniform(VPInstruction *I);
  VPValue *getEntryValue(unsigned MergeId, Type *Ty);
  static bool isMergeBlock(const VPBasicBlock &BB);
  static VPPHINode *findMergePhi(VPBasicBlock &BB, int MergeId);

  VPlanVector &Plan;
  DenseMap<VPlan *, VPVectorTripCountCalculation *> VectorTCCache;
  unsigned VF = 1;
  unsigned UF = 1;
  uint64_t MinPeelTC = 0;
  uint64_t MaskedRemTCThreshold = 0;
  VPValue *OrigUB = nullptr;
  /// The number of peel iterations; null without a peel.
  VPValue *PeelCount = nullptr;
  VPBasicBlock *FinalMerge = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H
