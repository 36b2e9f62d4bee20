//===- VPlan.h - Plans: candidate forms of one loop -------------*- C++ -*-===//
//
// A plan owns its blocks, live-in and live-out values and analyses. All
// plans of one loop share the VPExternalValues registry and the list of
// unlinked instructions, which keeps erased instructions alive until the
// last plan of the loop is gone, so analyses never hold freed memory.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPLAN_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPLAN_H

#include "Vectorizer/VPlan/VPAnalysisManager.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDenseValueMap.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <map>
#include <memory>

namespace llvm {

class DataLayout;
class LLVMContext;
class Metadata;
class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {
class CallVecDecisions;
class DivergenceAnalysisBase;
class StoreForwardAnalysis;
class VPAnalysesFactoryBase;
class VPlanAssumptionCache;
class VPlanScalarEvolution;
class VPlanValueTracking;
class VPlan;
class VPScalarLoopBase;
class VPLoopEntityList;
class ScalVecAnalysisBase;
class VPlanNoCostInstAnalysis;
class VPlanPeelingVariant;
} // namespace vpo

/// A block joining a plan takes the plan's next block number; one leaving
/// it (to no plan or to another plan) gives its number up. A move inside
/// one plan keeps it.
template <>
struct ilist_traits<vpo::VPBasicBlock>
    : public vpo::VPParentListTraits<vpo::VPBasicBlock, vpo::VPlan> {
  using Base = vpo::VPParentListTraits<vpo::VPBasicBlock, vpo::VPlan>;
  inline void addNodeToList(vpo::VPBasicBlock *BB);
  inline void removeNodeFromList(vpo::VPBasicBlock *BB);
  template <class Iterator>
  void transferNodesFromList(ilist_traits &From, Iterator First, Iterator Last);
};

namespace vpo {

/// Instructions erased from the blocks of any plan of one loop; freed with
/// the list.
class VPUnlinkedInstructions {
public:
  VPUnlinkedInstructions() = default;
  VPUnlinkedInstructions(const VPUnlinkedInstructions &) = delete;
  VPUnlinkedInstructions &operator=(const VPUnlinkedInstructions &) = delete;
  ~VPUnlinkedInstructions();

  /// `I` must be unlinked and without operands.
  void add(VPInstruction *I);
  bool contains(const VPInstruction *I) const;
  size_t size() const { return Instructions.size(); }

private:
  SmallVector<std::unique_ptr<VPInstruction>, 16> Instructions;
};

/// Old-to-new values of a copy, in its own map or in a map the caller
/// owns; the remapping half of cloning (VPCloneUtils makes the copies).
class VPValueMapper {
public:
  using MapTy = DenseMap<VPValue *, VPValue *>;

  VPValueMapper() : Map(OwnMap) {}
  explicit VPValueMapper(MapTy &Map) : Map(Map) {}
  VPValueMapper(const VPValueMapper &) = delete;
  VPValueMapper &operator=(const VPValueMapper &) = delete;

  /// Replaces an earlier entry of `Old`.
  void registerClone(const VPValue *Old, VPValue *New) {
    Map[const_cast<VPValue *>(Old)] = New;
    if (InstTable)
      if (VPValue **Entry = InstTable->find(Old))
        *Entry = New;
  }
  /// The new value of `Old`, or null.
  VPValue *lookup(const VPValue *Old) const {
    if (InstTable)
      if (VPValue *const *Entry = InstTable->find(Old))
        return *Entry;
    return Map.lookup(const_cast<VPValue *>(Old));
  }
  MapTy &getMap() { return Map; }

  /// Instruction entries indexed by the source plan's value numbers, read
  /// before the map: a whole-plan copy (VPCloneUtils::clonePlanBody) keeps
  /// its instructions here alone, so a lookup reads a slot next to the last
  /// one instead of hashing. An entry in both must agree; registerClone
  /// updates both.
  void setInstructionTable(VPDenseValueMap<VPValue *> *T) { InstTable = T; }
  VPDenseValueMap<VPValue *> *getInstructionTable() const { return InstTable; }

  /// The mapped value of `V`, else `V`; an unmapped instruction gets an
  /// identity entry.
  VPValue *remapValue(VPValue *V);
  /// Rewrites every operand of `U` (and a PHI's incoming blocks) through
  /// the map.
  void remapInstruction(VPUser &U);
  /// Rewrites the copy of `B`: memory metadata, instructions, predicate.
  void remapOperands(const VPBasicBlock &B);

private:
  MapTy OwnMap;
  MapTy &Map;
  VPDenseValueMap<VPValue *> *InstTable = nullptr;
};

class VPlan {
public:
  enum VPlanKind : unsigned {
    ScalarPeelKind = 0,
    ScalarRemainderKind = 1,
    MaskedKind = 2,
    NonMaskedKind = 3,
  };
  /// The vector-variant kind of the source function.
  enum VectorVariantKind : unsigned {
    NotVectorVariant = 0,
    MaskedVectorVariant = 1,
    UnmaskedVectorVariant = 2,
  };

  using BlockListType = iplist<VPBasicBlock, ilist_sentinel_tracking<true>>;
  using iterator = BlockListType::iterator;
  using const_iterator = BlockListType::const_iterator;

  VPlan(const VPlan &) = delete;
  VPlan &operator=(const VPlan &) = delete;
  /// Drops every reference the plan's instructions and live-outs hold,
  /// removes the plan's values from the outside users still reading them,
  /// then destroys analyses, live-outs, live-ins and blocks.
  virtual ~VPlan();

  VPlanKind getVPlanKind() const { return Kind; }
  VPExternalValues &getExternals() const { return Externals; }
  VPUnlinkedInstructions &getUnlinkedInstructions() const { return Unlinked; }
  VPAnalysisManager &getAnalysisManager() { return AM; }
  const VPAnalysisManager &getAnalysisManager() const { return AM; }
  Module *getModule() const { return Externals.getModule(); }
  /// The module's context; the plan's externals must have a module.
  LLVMContext &getLLVMContext() const;
  const DataLayout *getDataLayout() const;

  StringRef getName() const { return Name; }
  void setName(const Twine &N) { Name = N.str(); }

  // Blocks; the first is the entry.
  iterator begin() { return Blocks.begin(); }
  iterator end() { return Blocks.end(); }
  const_iterator begin() const { return Blocks.begin(); }
  const_iterator end() const { return Blocks.end(); }
  bool empty() const { return Blocks.empty(); }
  /// Constant time: the list's traits count the blocks.
  size_t size() const { return Blocks.NumNodes; }
  VPBasicBlock &front() { return Blocks.front(); }
  const VPBasicBlock &front() const { return Blocks.front(); }
  VPBasicBlock &back() { return Blocks.back(); }
  VPBasicBlock *getEntryBlock() { return empty() ? nullptr : &front(); }
  BlockListType &getBlockList() { return Blocks; }
  /// Appends `BB`, which must not be in a plan.
  void insertAtBack(VPBasicBlock *BB);

  VPConstant *getVPConstant(Constant *C) { return Externals.getVPConstant(C); }
  /// The constant of `Value` in the plan's context.
  VPConstant *getVPConstant(const APInt &Value);
  /// Wraps `MD` in the module's context.
  VPMetadataAsValue *getVPMetadataAsValue(Metadata *MD);

  // Live-in and live-out values, indexed by merge id; slots may be null.
  void addLiveInValue(std::unique_ptr<VPLiveInValue> V);
  void addLiveOutValue(std::unique_ptr<VPLiveOutValue> V);
  /// Shrinking deletes the values beyond `N`, last first; growing appends
  /// null slots.
  void allocateLiveInValues(unsigned N);
  void allocateLiveOutValues(unsigned N);
  /// Stores `V` at its merge id, deleting a value there.
  void setLiveInValue(std::unique_ptr<VPLiveInValue> V);
  void setLiveOutValue(std::unique_ptr<VPLiveOutValue> V);
  VPLiveInValue *getLiveInValue(unsigned MergeId) const;
  VPLiveOutValue *getLiveOutValue(unsigned MergeId) const;
  unsigned getNumLiveInValues() const { return LiveIns.size(); }
  unsigned getNumLiveOutValues() const { return LiveOuts.size(); }
  /// A live-in of the same type and merge id for every live-in of `Src`,
  /// at the same index.
  void cloneLiveInValues(const VPlan &Src, VPValueMapper &Mapper);
  /// The same for live-outs, once `Src`'s instructions are copied: each
  /// reads its old one's operand through `Mapper`.
  void cloneLiveOutValues(const VPlan &Src, VPValueMapper &Mapper);

  /// Computes the dominator tree; see VPAnalysisManager.
  void computeDT() { AM.computeDT(); }
  void computePDT() { AM.computePDT(); }
  VPDominatorTree *getDT() const { return AM.getDominatorTree(); }
  VPPostDominatorTree *getPDT() const { return AM.getPostDominatorTree(); }

  /// The plan's divergence analysis, or null before one is given.
  DivergenceAnalysisBase *getVPlanDA() const { return DA.get(); }
  void setVPlanDA(std::unique_ptr<DivergenceAnalysisBase> NewDA);

  // Flags.
  bool hasCompressExpand() const { return CompressExpand; }
  void setHasCompressExpand(bool B = true) { CompressExpand = B; }
  bool hasTreeConflict() const { return TreeConflict; }
  void setHasTreeConflict(bool B = true) { TreeConflict = B; }
  bool isMergedCFG() const { return MergedCFG; }
  void setMergedCFG(bool B = true) { MergedCFG = B; }
  bool isPrintingEnabled() const { return PrintThisPlan; }
  void setPrintingEnabled(bool B) { PrintThisPlan = B; }
  /// The source loop has a parent loop.
  bool isNestedLoop() const { return NestedLoop; }
  void setIsNestedLoop(bool B) { NestedLoop = B; }
  /// A 32-bit id may wrap between two lanes of one vector step: the
  /// function's steps are not split where the global id wraps (see
  /// stepsSplitAtIdWraps). True until the planner reads the function.
  bool idsMayWrapInStep() const { return IdsMayWrapInStep; }
  void setIdsMayWrapInStep(bool B) { IdsMayWrapInStep = B; }
  VectorVariantKind getVectorVariantKind() const { return VariantKind; }
  void setVectorVariantKind(VectorVariantKind K) { VariantKind = K; }
  unsigned getHIRNestingLevel() const { return HIRNestingLevel; }
  void setHIRNestingLevel(unsigned L) { HIRNestingLevel = L; }

  /// The report statistics of plan loop `L`, empty on first request; every
  /// plan of the loop shares them.
  OptReportStatsTracker &getOptRptStatsForLoop(const VPLoop *L) const {
    return getExternals().getOrCreateOptRptStatsForLoop(L);
  }

  /// The slot of `V` in this plan's dense per-value tables, from 1. An
  /// instruction without a number gets the next one, so a walk numbers in
  /// its own order and later walks in that order touch the tables in
  /// sequence. Values other than instructions, and instructions numbered by
  /// another plan, keep what they have; 0 means "no slot" (also once the
  /// numbers run out).
  unsigned getDenseNumber(const VPValue &V) const;
  /// One more than the largest number given.
  unsigned getDenseNumberBound() const { return NextDenseNumber; }

  /// One more than the largest block number given since the last
  /// renumbering: tables indexed by block number have this many slots.
  /// Numbers of blocks that left the plan are not given again until the
  /// plan renumbers, so such a table never mistakes a new block for one
  /// that is gone.
  unsigned getMaxBlockNumber() const { return NextBlockNumber; }
  /// Changes whenever the plan renumbers its blocks: a table indexed by
  /// block number is valid only for the epoch it was made in.
  unsigned getBlockNumberEpoch() const { return BlockNumberEpoch; }
  /// Numbers the blocks 0, 1, ... in list order and starts a new epoch. The
  /// plan's dominator trees follow the new numbers; any other table
  /// indexed by block number must be rebuilt.
  void renumberBlocks();

  /// Deterministic text of the plan; see VPlanPrinter.
  void print(raw_ostream &OS) const;
  void dump() const;

protected:
  VPlan(VPlanKind Kind, VPExternalValues &Externals,
        VPUnlinkedInstructions &Unlinked);

  // A whole-plan copy gives its instructions their originals' numbers.
  friend class VPCloneUtils;

  /// The plan's loop info, for the printer; null in plans without one.
  virtual const VPLoopInfo *getLoopInfoForPrinting() const { return nullptr; }
  friend class VPlanPrinter;

private:
  BlockListType Blocks;
  SmallVector<std::unique_ptr<VPLiveInValue>, 16> LiveIns;
  SmallVector<std::unique_ptr<VPLiveOutValue>, 16> LiveOuts;
  VPlanKind Kind;
  VPExternalValues &Externals;
  VPUnlinkedInstructions &Unlinked;
  VPAnalysisManager AM;
  std::unique_ptr<DivergenceAnalysisBase> DA;
  std::string Name;
  bool CompressExpand = false;
  bool TreeConflict = false;
  bool MergedCFG = false;
  bool PrintThisPlan = true;
  bool NestedLoop = false;
  bool IdsMayWrapInStep = true;
  VectorVariantKind VariantKind = NotVectorVariant;
  unsigned HIRNestingLevel = 0;
  mutable unsigned NextDenseNumber = 1;
  unsigned NextBlockNumber = 0;
  unsigned BlockNumberEpoch = 0;

  friend struct llvm::ilist_traits<VPBasicBlock>;
  unsigned takeBlockNumber() { return NextBlockNumber++; }
};

/// A scalar peel or remainder plan.
class VPlanScalar : public VPlan {
public:
  bool getNeedCloneOrigLoop() const { return NeedCloneOrigLoop; }
  /// Also sets the flag of the plan's scalar-loop instruction.
  void setNeedCloneOrigLoop(bool Flag);
  /// The first instruction with a scalar-loop opcode, in block order.
  VPScalarLoopBase *getScalarLoopInst() const;

  static bool classof(const VPlan *P) {
    return P->getVPlanKind() == ScalarPeelKind ||
           P->getVPlanKind() == ScalarRemainderKind;
  }

protected:
  using VPlan::VPlan;

private:
  bool NeedCloneOrigLoop = false;
};

class VPlanScalarPeel : public VPlanScalar {
public:
  VPlanScalarPeel(VPExternalValues &E, VPUnlinkedInstructions &U)
      : VPlanScalar(ScalarPeelKind, E, U) {}
  static bool classof(const VPlan *P) {
    return P->getVPlanKind() == ScalarPeelKind;
  }
};

class VPlanScalarRemainder : public VPlanScalar {
public:
  VPlanScalarRemainder(VPExternalValues &E, VPUnlinkedInstructions &U)
      : VPlanScalar(ScalarRemainderKind, E, U) {}
  static bool classof(const VPlan *P) {
    return P->getVPlanKind() == ScalarRemainderKind;
  }
};

/// A vectorised form of the loop; owns its loop info.
class VPlanVector : public VPlan {
public:
  /// What a copy does about divergence.
  enum UpdateDAKind : unsigned { RecomputeDA = 0, CloneDA = 1, NoDA = 2 };

  ~VPlanVector() override;

  /// A copy of the same class sharing this plan's externals and unlinked
  /// instructions, named with ".cloned".
  std::unique_ptr<VPlanVector> clone(VPAnalysesFactoryBase &Factory, UpdateDAKind UpdateDA);

  VPLoopInfo *getVPLoopInfo() const { return LoopInfo.get(); }
  void setVPLoopInfo(std::unique_ptr<VPLoopInfo> LI) { LoopInfo = std::move(LI); }
  /// Loop info built from the dominator tree (computed first unless valid).
  VPLoopInfo &computeVPLoopInfo();

  /// The plan's assumptions, scalar evolution and value tracking; the
  /// analysis factory creates the last two.
  VPlanAssumptionCache *getVPlanAssumptionCache() const { return AssumptionCache.get(); }
  void setVPlanAssumptionCache(std::unique_ptr<VPlanAssumptionCache> AC);
  VPlanScalarEvolution *getVPSE() const { return VPSE.get(); }
  void setVPSE(std::unique_ptr<VPlanScalarEvolution> SE);
  VPlanValueTracking *getVPVT() const { return VPVT.get(); }
  void setVPVT(std::unique_ptr<VPlanValueTracking> VT);

  /// Runs the plan's divergence analysis (a DivergenceAnalysis given with
  /// setVPlanDA) on the outermost loop. Trees and loop info that are not
  /// valid are recomputed first.
  void computeDA();

  bool isFullLinearizationForced() const { return FullLinearization; }
  void setForceFullLinearization(bool B = true) { FullLinearization = B; }
  bool isEarlyExitLoop() const { return EarlyExit; }
  void setIsEarlyExitLoop(bool B = true) { EarlyExit = B; }
  bool isSOAAnalysisEnabled() const { return SOAAnalysis; }
  /// The remark (15609 to 15612) that explains why a user-specified unroll
  /// factor was not taken; 0: none.
  unsigned getUnrollFactorRemarkID() const { return UnrollFactorRemarkID; }
  void setUnrollFactorRemarkID(unsigned ID) { UnrollFactorRemarkID = ID; }
  void setEnableSOAAnalysis(bool B = true) { SOAAnalysis = B; }

  /// The peeling variant chosen for the plan at `VF`, or null.
  const VPlanPeelingVariant *getPreferredPeeling(unsigned VF) const;
  /// Stores the variant of `VF`, destroying the one stored before.
  void setPreferredPeeling(unsigned VF, std::unique_ptr<VPlanPeelingVariant> Variant);

  /// Replaces the scalar/vector analysis by a new one for `VF` (the
  /// trivial scalar one for VF 1) and computes it; does nothing when
  /// "vplan-enable-scalvec-analysis" is off. The call decisions for `VF`
  /// must have been made. Inside a `VPlanUnchangedScope` of this plan, an
  /// analysis computed in the scope keeps its records for the new VF when
  /// the calls' decisions give the same ones, and only its VF-dependent
  /// answers are recomputed: the answers are those of a new analysis.
  void runSVA(unsigned VF);
  /// Resets every call-vectorisation decision and deletes the analysis.
  void clearSVA();
  /// The scalar/vector analysis, or null.
  ScalVecAnalysisBase *getVPlanSVA() const { return SVA.get(); }
  /// Creates and runs the no-cost instruction analysis on first request.
  void runNCIA();
  VPlanNoCostInstAnalysis *getVPlanNCIA() const { return NCIA.get(); }
  /// Creates and runs the store-forwarding analysis on the first call;
  /// later calls do nothing.
  void runSFwdA();
  /// Null before runSFwdA.
  const StoreForwardAnalysis *getStoreForwardAnalysis() const { return SFwdA.get(); }

  /// The entity list of `L`, or null.
  VPLoopEntityList *getLoopEntities(const VPLoop *L) const;
  /// The entity list of `L`, made empty on first request.
  VPLoopEntityList *getOrCreateLoopEntities(const VPLoop *L);


  static bool classof(const VPlan *P) {
    return P->getVPlanKind() == MaskedKind || P->getVPlanKind() == NonMaskedKind;
  }

protected:
  /// Fills `NewPlan`, of no blocks yet, with a copy of this plan: blocks,
  /// live values, flags, analyses rebuilt or copied.
  void copyData(VPAnalysesFactoryBase &Factory, UpdateDAKind UpdateDA, VPlanVector &NewPlan);
  /// Out of line: the owned analyses are incomplete types here.
  VPlanVector(VPlanKind Kind, VPExternalValues &Externals,
              VPUnlinkedInstructions &Unlinked);
  const VPLoopInfo *getLoopInfoForPrinting() const override {
    return LoopInfo.get();
  }

private:
  friend class CallVecDecisions;
  friend class VPlanUnchangedScope;

  /// The last call decisions made inside the unchanged scopes open now:
  /// deciding again for the same VF and targets would give the same ones.
  struct CallDecisionsInScope {
    bool Made = false;
    bool Decided = false;
    unsigned VF = 0;
    const TargetLibraryInfo *TLI = nullptr;
    const TargetTransformInfo *TTI = nullptr;
  };

  std::unique_ptr<VPlanAssumptionCache> AssumptionCache;
  // Open unchanged scopes of this plan, and whether the analysis was
  // computed inside the ones open now.
  unsigned UnchangedScopes = 0;
  bool SVAComputedInScope = false;
  CallDecisionsInScope DecisionsInScope;
  bool FullLinearization = false;
  bool EarlyExit = false;
  bool SOAAnalysis = false;
  unsigned UnrollFactorRemarkID = 0;
  std::unique_ptr<VPLoopInfo> LoopInfo;
  std::unique_ptr<VPlanScalarEvolution> VPSE;
  std::unique_ptr<VPlanValueTracking> VPVT;
  std::unique_ptr<ScalVecAnalysisBase> SVA;
  std::unique_ptr<VPlanNoCostInstAnalysis> NCIA;
  std::unique_ptr<StoreForwardAnalysis> SFwdA;
  // Defined with the entities, so that this header needs only their name.
  struct LoopEntityListDeleter {
    void operator()(VPLoopEntityList *List) const;
  };
  DenseMap<const VPLoop *, std::unique_ptr<VPLoopEntityList, LoopEntityListDeleter>>
      LoopEntities;
  std::map<unsigned, std::unique_ptr<VPlanPeelingVariant>> PeelingVariants;
};

/// Declares that the given plans, their divergence and their loop
/// information do not change while the object lives (only call decisions
/// may, as the cost models make them per VF), so that pricing one plan at
/// several VFs computes the VF-independent part of its scalar/vector
/// analysis once, and pricing it again at the VF its calls were last
/// decided for keeps those decisions. Scopes nest; the plans must outlive
/// them.
class VPlanUnchangedScope {
public:
  VPlanUnchangedScope() = default;
  explicit VPlanUnchangedScope(VPlanVector &Plan) { add(Plan); }
  VPlanUnchangedScope(const VPlanUnchangedScope &) = delete;
  VPlanUnchangedScope &operator=(const VPlanUnchangedScope &) = delete;
  ~VPlanUnchangedScope();

  void add(VPlanVector &Plan);

private:
  SmallVector<VPlanVector *, 4> Plans;
};

class VPlanMasked : public VPlanVector {
public:
  VPlanMasked(VPExternalValues &E, VPUnlinkedInstructions &U)
      : VPlanVector(MaskedKind, E, U) {}
  static bool classof(const VPlan *P) { return P->getVPlanKind() == MaskedKind; }
};

class VPlanNonMasked : public VPlanVector {
public:
  VPlanNonMasked(VPExternalValues &E, VPUnlinkedInstructions &U)
      : VPlanVector(NonMaskedKind, E, U) {}
  /// The masked variant starts as an exact copy, named with
  /// ".cloned.masked".
  std::unique_ptr<VPlanMasked> cloneMasked(VPAnalysesFactoryBase &Factory,
                                           UpdateDAKind UpdateDA);
  static bool classof(const VPlan *P) {
    return P->getVPlanKind() == NonMaskedKind;
  }
};

} // namespace vpo

void ilist_traits<vpo::VPBasicBlock>::addNodeToList(vpo::VPBasicBlock *BB) {
  Base::addNodeToList(BB);
  BB->Number = Owner ? Owner->takeBlockNumber() : vpo::VPBasicBlock::NoNumber;
}

void ilist_traits<vpo::VPBasicBlock>::removeNodeFromList(vpo::VPBasicBlock *BB) {
  Base::removeNodeFromList(BB);
  BB->Number = vpo::VPBasicBlock::NoNumber;
}

template <class Iterator>
void ilist_traits<vpo::VPBasicBlock>::transferNodesFromList(ilist_traits &From,
                                                            Iterator First,
                                                            Iterator Last) {
  if (&From == this)
    return;
  for (Iterator It = First; It != Last; ++It)
    It->Number = Owner ? Owner->takeBlockNumber() : vpo::VPBasicBlock::NoNumber;
  Base::transferNodesFromList(From, First, Last);
}

template <> struct GraphTraits<vpo::VPlan *> : GraphTraits<vpo::VPBasicBlock *> {
  using nodes_iterator = pointer_iterator<vpo::VPlan::iterator>;
  static NodeRef getEntryNode(vpo::VPlan *P) { return &P->front(); }
  static nodes_iterator nodes_begin(vpo::VPlan *P) {
    return nodes_iterator(P->begin());
  }
  static nodes_iterator nodes_end(vpo::VPlan *P) {
    return nodes_iterator(P->end());
  }
  static unsigned size(vpo::VPlan *P) { return P->size(); }
  // Dominator trees keep their nodes in an array indexed by block number.
  static unsigned getMaxNumber(const vpo::VPlan *P) {
    return P ? P->getMaxBlockNumber() : 0;
  }
  static unsigned getNumberEpoch(const vpo::VPlan *P) {
    return P ? P->getBlockNumberEpoch() : 0;
  }
};

} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPLAN_H
