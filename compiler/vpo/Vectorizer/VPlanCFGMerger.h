#ifndef ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H
#define ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H

// Gathers the plans of the loops the final code holds (peel, main,
// remainders) and merges them into the main plan: trip-count checks, one
// adapter block per auxiliary loop between two merge blocks, and push/pop
// markers around regions of another vector factor.

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/InstrTypes.h"

#include <cstdint>
#include <list>

namespace llvm {
class Loop;
namespace vpo {

class VPAnalysesFactoryBase;
class VPBasicBlock;
class VPInstruction;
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
  /// plan must be the main plan of the scenario.
  static void createPlans(VPlanner &Planner, const SingleLoopVecScenario &Scen,
                          CfgMergerPlanList &List, Loop *L, VPlanVector &BestPlan,
                          VPAnalysesFactoryBase &Factory);

  explicit VPlanCFGMerger(VPlanVector &Plan);

  /// False, before any change, for the forms not merged yet: a peel loop, a
  /// masked main loop, a vector or masked remainder, a main plan without a
  /// vector trip count.
  static bool canMerge(const SingleLoopVecScenario &Scen, VPlanVector &Plan);

  /// Builds the checks, adapters and merge blocks of the scenario into the
  /// main plan. `canMerge` must have answered true.
  void createMergedCFG(const SingleLoopVecScenario &Scen, CfgMergerPlanList &List);

  VPValue *getOrigUB() const { return OrigUB; }

private:
  void emitSkeleton(CfgMergerPlanList &List);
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
  VPBasicBlock *createTopTest(VPlan &P, VPBasicBlock *Before, VPBasicBlock *Skip,
                              VPBasicBlock *Run);
  void createTCCheckBeforeMain(CfgMergerPlanDescr &M, CfgMergerPlanDescr *R);
  void updateExternalUsesOperands(VPBasicBlock *FinalMerge);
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
  VPValue *OrigUB = nullptr;
  VPBasicBlock *FinalMerge = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANCFGMERGER_H
