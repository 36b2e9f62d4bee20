//===- VPlanDivergenceAnalysis.h - Vector shapes of plan values -*- C++ -*-===//
//
// Divergence analysis gives every value of a vector plan its VPVectorShape:
// a worklist fixpoint over the plan's blocks in which a value's shape is
// recomputed from its operands' shapes whenever one of them changes, a
// divergent branch marks the phis of its join blocks, and values leaving a
// loop that lanes leave at different iterations look random after it.
//
// Too optimistic a shape is wrong code (an unmasked branch, a contiguous
// load of scattered memory), so every rule that cannot prove a shape gives
// Random, and every stride the rules compute is checked for overflow.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDIVERGENCEANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDIVERGENCEANALYSIS_H

#include "Vectorizer/Analysis/VPlanSyncDependenceAnalysis.h"
#include "Vectorizer/VPlan/VPDenseValueMap.h"
#include "Vectorizer/VPlan/VPVectorShape.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace llvm {

class Type;

namespace vpo {

class VPBasicBlock;
class VPDominatorTree;
class VPAllocatePrivate;
class VPInductionInit;
class VPInstruction;
class VPLoadStoreInst;
class VPLoop;
class VPLoopInfo;
class VPPostDominatorTree;
class VPValue;
class VPlanValueTracking;
class VPlanVector;

/// The divergence interface every plan holds.
class DivergenceAnalysisBase {
public:
  enum AnalysisKind : unsigned { ScalarKind = 0, VectorKind = 1 };

  virtual ~DivergenceAnalysisBase();
  virtual void markUniform(const VPValue &V) = 0;
  virtual void markDivergent(const VPValue &V) = 0;
  virtual void updateDivergence(VPValue &V) = 0;
  virtual bool isDivergent(const VPValue &V) const = 0;
  virtual VPVectorShape getVectorShape(const VPValue &V) const = 0;

  unsigned getAnalysisKind() const { return DAKind; }

protected:
  explicit DivergenceAnalysisBase(unsigned K) : DAKind(K) {}

private:
  unsigned DAKind;
};

/// The analysis of scalar peel and remainder plans: everything is uniform.
/// Marks and updates are caller errors (asserted; no effect in release).
class DivergenceAnalysisScalar final : public DivergenceAnalysisBase {
public:
  DivergenceAnalysisScalar() : DivergenceAnalysisBase(ScalarKind) {}
  void markUniform(const VPValue &V) override;
  void markDivergent(const VPValue &V) override;
  void updateDivergence(VPValue &V) override;
  bool isDivergent(const VPValue &) const override { return false; }
  VPVectorShape getVectorShape(const VPValue &) const override {
    return VPVectorShape(VPVectorShape::Uniform);
  }
  static bool classof(const DivergenceAnalysisBase *DA) {
    return DA->getAnalysisKind() == ScalarKind;
  }
};

/// The shape conversion tables, indexed [first operand kind][second kind].
namespace ShapeTables {
using Row = VPVectorShape::ShapeKind[10];
extern const Row MulConversion[10];
extern const Row AddConversion[10];
extern const Row SubConversion[10];
/// [true value][false value].
extern const Row SelectConversion[10];
/// [base pointer][last index].
extern const Row GepConversion[10];
} // namespace ShapeTables

class DivergenceAnalysis final : public DivergenceAnalysisBase {
public:
  /// `LargestVF` bounds the period of Periodic shapes.
  explicit DivergenceAnalysis(unsigned LargestVF);
  ~DivergenceAnalysis() override;

  static bool classof(const DivergenceAnalysisBase *DA) {
    return DA->getAnalysisKind() == VectorKind;
  }

  /// Full computation over the plan. Existing shapes are kept; a plan
  /// computes into a fresh object.
  void compute(VPlanVector *Plan, VPLoop *RegionLoop, VPLoopInfo *LI,
               VPlanValueTracking *VT, VPDominatorTree &DT,
               VPPostDominatorTree &PDT, bool IsLCSSA);

  void markUniform(const VPValue &V) override;
  void markDivergent(const VPValue &V) override;
  /// Recomputes the instruction `V` and everything that depends on it.
  void updateDivergence(VPValue &V) override;
  bool isDivergent(const VPValue &V) const override;
  VPVectorShape getVectorShape(const VPValue &V) const override;
  /// A shape is stored for `V` (always-uniform values never have one).
  bool hasVectorShape(const VPValue &V) const { return VectorShapes.contains(&V); }

  /// Stores `S` for `V` and returns true, unless it is no change: both
  /// Undefined, or the same kind where that kind is SOAStrided, the held
  /// stride is not a constant, or both constant strides are equal.
  bool updateVectorShape(const VPValue *V, VPVectorShape S);
  /// Incremental recomputation from `Seeds`; an empty set does nothing.
  void recomputeShapes(const SmallPtrSetImpl<VPInstruction *> &Seeds,
                       bool RecomputeAll = false, bool Verify = false);

  bool isSOAShape(const VPValue *V) const;
  bool isSOAUnitStride(const VPValue *V) const;
  bool hasBeenSOAConverted(const VPValue *V) const;
  /// A memory access of `AccessTy` through `Ptr` touches consecutive
  /// elements in consecutive lanes.
  bool isUnitStridePtr(const VPValue *Ptr, Type *AccessTy,
                       bool &IsNegOneStride) const;
  bool isUnitStridePtr(const VPValue *Ptr, Type *AccessTy) const;
  /// Also false for a reversed access when the instruction does not allow
  /// reverse accesses.
  bool isUnitStrideLoadStore(const VPLoadStoreInst *I,
                             bool &IsNegOneStride) const;
  bool isUniformLoadStoreForVF(const VPLoadStoreInst *I, unsigned VF) const;

  /// Copies the results into `NewPlan`'s analysis; every divergent block and
  /// loop header must be in `ValueMap`. `InstTable`, when given, is the
  /// instruction table of a whole-plan copy (VPCloneUtils::clonePlanBody):
  /// it maps this plan's instructions, which `ValueMap` then need not hold,
  /// and the copy of an instruction in its slot N carries number N.
  void cloneDAData(VPlanVector *NewPlan, DenseMap<VPValue *, VPValue *> &ValueMap,
                   const VPDenseValueMap<VPValue *> *InstTable = nullptr);
  /// Every held shape of a value that `ValueMap` sends somewhere, for the
  /// value it is sent to; strides through the map too.
  void cloneVectorShapes(VPlanVector *NewPlan,
                         DenseMap<VPValue *, VPValue *> &ValueMap,
                         const VPDenseValueMap<VPValue *> *InstTable = nullptr);
  bool areShapesCopied() const { return ShapesCopied; }
  void setShapesCopied(bool B = true) { ShapesCopied = B; }

  /// Random when `V` is temporally divergent at `Block`, else its shape.
  VPVectorShape getObservedShape(const VPBasicBlock &Block,
                                 const VPValue &V) const;
  bool isTemporalDivergent(const VPBasicBlock &ObservingBlock,
                           const VPValue &V) const;
  bool isDivergentLoopExit(const VPBasicBlock &BB) const {
    return hasBlockMark(ExitMark, &BB);
  }
  bool isJoinDivergent(const VPBasicBlock &BB) const {
    return hasBlockMark(JoinMark, &BB);
  }
  bool isDivergentLoop(const VPLoop *L) const { return DivergentLoops.contains(L); }

  VPVectorShape getUniformVectorShape() const;
  VPVectorShape getStridedVectorShape(int64_t S) const;
  /// Shape of kind `Kind` with the 64-bit constant `S`; a stride that does
  /// not fit in 64 bits gives Random.
  VPVectorShape makeShape(VPVectorShape::ShapeKind Kind,
                          std::optional<APInt> Stride) const;
  VPValue *getConstantInt(int64_t Val) const;
  /// True with the value for an integer constant of at most 64 bits.
  static bool getConstantIntVal(const VPValue *V, int64_t &Val);
  uint64_t getTypeSizeInBytes(Type *Ty) const;

  unsigned getLargestVF() const { return LargestVF; }
  VPlanVector *getPlan() const { return Plan; }
  VPLoop *getRegionLoop() const { return RegionLoop; }
  /// Number of instructions taken off the worklist since construction.
  uint64_t getNumWorklistPops() const { return NumWorklistPops; }

  /// The shape rule of one instruction.
  VPVectorShape computeVectorShape(const VPInstruction *I);
  /// The overflow guard of linear shapes through integer arithmetic.
  bool isSafeToPropagateNonRandomShape(const VPInstruction *I) const;

private:
  bool isAlwaysUniform(const VPValue &V) const;
  void pushToWorklist(const VPInstruction &I);
  void pushUsers(const VPValue &V);
  /// Users whose rule looks through I to its operand.
  void pushReadersThrough(const VPInstruction &I);
  void pushPhis(const VPBasicBlock &BB, bool OnlyUniform);
  /// The fixpoint from every instruction, in reverse post-order.
  void sweepInRPO();
  /// Plans of the loop optimiser's IR: a Random load or store pointer whose
  /// memory reference steps by a constant number of bytes per iteration
  /// becomes Strided. Only for a region loop without inner loops; users of
  /// the pointer keep their shapes.
  void improveStrideUsingIR();
  /// The blocks reachable from `Entry` in post-order; marks them visited in
  /// SweepBlocks.
  void computePostOrder(VPBasicBlock *Entry, SmallVectorImpl<VPBasicBlock *> &PostOrder);
  void visit(const VPInstruction &I);
  void drainWorklist();
  void rebuildInductionInitPointers();
  void propagateBranchDivergence(const VPInstruction &Term);
  void taintLoopLiveOuts(const VPLoop &L);
  void ensureSyncDependence();
  void verifyVectorShapes();
  bool isReachable(const VPBasicBlock *BB) const;
  /// The innermost loop of `BB`: from the sync dependence analysis' block
  /// table while `compute` runs, else from the loop info.
  const VPLoop *getLoopFor(const VPBasicBlock *BB) const;
  /// `Inner` is `L` or nested in it (null is in no loop).
  static bool contains(const VPLoop *L, const VPLoop *Inner);

  // Join-divergent blocks and divergent loop exits. The marks `compute`
  // makes are flags in a table by block number, which answers for every
  // block that still has the number it had then (numbers are not given
  // again until the plan renumbers); for any other block, and for marks
  // made later, the sets answer, and they take the table's marks the first
  // time such a block is asked about.
  enum BlockMark : unsigned char { JoinMark = 1, ExitMark = 2 };
  DenseSet<const VPBasicBlock *> &getMarkSet(BlockMark M) const {
    return M == JoinMark ? DivergentJoinBlocks : DivergentLoopExits;
  }
  /// True when `BB` did not have the mark.
  bool addBlockMark(BlockMark M, const VPBasicBlock *BB);
  bool hasBlockMark(BlockMark M, const VPBasicBlock *BB) const;
  bool hasAnyBlockMark(BlockMark M) const {
    return !getMarkSet(M).empty() || NumTableMarks[M - 1] != 0;
  }
  /// The flags of `BB` in the table, or null when the table cannot answer
  /// for it.
  unsigned char *getMarkSlot(const VPBasicBlock *BB) const;
  /// Moves the table's marks into the sets; the table is empty afterwards.
  void moveTableMarksToSets() const;

  VPVectorShape computeVectorShapeForPhiNode(const VPInstruction *I);
  VPVectorShape computeVectorShapeForBinaryInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForCastInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForZExt(const VPInstruction *I);
  /// ashr or lshr (shl X, C), D: the extension of X's low 32 bits, shifted.
  VPVectorShape computeVectorShapeForNarrowShift(const VPInstruction *I);
  /// V is a phi of the lane induction whose two values fit in 32 signed
  /// bits, so truncating it to 32 bits loses nothing; `NonNegative` tells
  /// whether both are at least 0.
  bool isBoundedLaneInduction(const VPValue *V, bool *NonNegative = nullptr) const;
  /// `V` is the 32-bit sum a variant makes of the truncated id of a step's
  /// first lane (a work-item id call outside the plan) and the lane
  /// induction; `Global` tells whether the id is the global one.
  bool isLaneIdSum(const VPValue *V, bool *Global) const;
  /// `V`, an integer narrower than 64 bits observed at `BB`, takes its lanes'
  /// values without wrapping between two lanes of a step, as a signed value
  /// or (not `Signed`) as an unsigned one: uniform, a bounded lane
  /// induction (non-negative for unsigned), the lane's id sum (the global
  /// one only where the work-group loops split the steps at its wrap), or
  /// sums, differences, products by constants and complements of such
  /// values, the arithmetic carrying the matching no-wrap flag. Its
  /// extension is then as linear as it is.
  bool hasNoWrapBetweenLanes(const VPBasicBlock &BB, const VPValue *V, bool Signed,
                             unsigned Depth = 0) const;
  /// The one rule for every extension of a narrow integer to a wider one (a
  /// sign or zero extension, the shift pair standing for one, a narrow
  /// address index): it keeps `V`'s stride only where no lane wraps between
  /// two lanes of a step. An extension the lane-wrap versioning checked is
  /// no longer one: the versioning writes it as the first lane's value plus
  /// the lane times the stride.
  bool extensionKeepsStride(const VPBasicBlock &BB, const VPValue *V, bool Signed) const;
  VPVectorShape computeVectorShapeForCmpInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForInsertExtractInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForUnaryInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForCallInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForSelectInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForShuffleVectorInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForInductionInit(const VPInductionInit *I);
  VPVectorShape computeVectorShapeForAllocateInst(const VPAllocatePrivate *I);
  VPVectorShape joinOperandShapes(const VPInstruction *I);
  VPVectorShape computeVectorShapeForMemAddrInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForSOAGepInst(const VPInstruction *I);
  VPVectorShape computeVectorShapeForLoadInst(const VPInstruction *I);

  VPlanVector *Plan = nullptr;
  VPLoop *RegionLoop = nullptr;
  // Both indexed by the plan's value numbers, given in the first walk's
  // reverse post-order, which the fixpoint then follows.
  VPDenseValueMap<VPVectorShape> VectorShapes;
  VPDominatorTree *DT = nullptr;
  VPPostDominatorTree *PDT = nullptr;
  VPLoopInfo *LI = nullptr;
  VPlanValueTracking *VT = nullptr;
  DenseSet<const VPLoop *> DivergentLoops;
  std::unique_ptr<SyncDependenceAnalysisImpl> SDA;
  bool IsLCSSA = false;
  // Set while `compute` runs: the plan is as the sync dependence analysis
  // saw it, so its block table is current.
  bool LoopTableFresh = false;
  /// Some instruction of the plan carries HIR data (seen by `compute`'s walk).
  bool PlanHasHIRData = false;
  /// The plan's steps may hold a 32-bit wrap between lanes (see
  /// VPlan::idsMayWrapInStep), read when `compute` starts.
  bool IdsMayWrapInStep = true;
  mutable DenseSet<const VPBasicBlock *> DivergentJoinBlocks;
  mutable DenseSet<const VPBasicBlock *> DivergentLoopExits;
  mutable std::vector<unsigned char> MarksByNumber;
  // The marked blocks of the table, in marking order, and the plan and
  // numbering epoch it belongs to.
  mutable std::vector<std::pair<const VPBasicBlock *, BlockMark>> TableMarks;
  mutable unsigned NumTableMarks[2] = {0, 0};
  const VPlanVector *MarksPlan = nullptr;
  unsigned MarksEpoch = 0;
  std::deque<const VPInstruction *> Worklist;
  VPDenseValueMap<bool> OnWorklist;
  // While sweepInRPO runs: the block it is in and, by block number, every
  // block it visits.
  const VPBasicBlock *SweepBlock = nullptr;
  std::vector<bool> SweepBlocks;
  // Blocks reached that are not numbered in the plan (none in a sound plan).
  SmallPtrSet<const VPBasicBlock *, 4> OtherSweepBlocks;
  bool isSweepBlock(const VPBasicBlock *BB) const;
  bool ShapesCopied = false;
  DenseMap<const VPValue *, const VPInductionInit *> InductionInitPtrs;
  unsigned LargestVF;
  uint64_t NumWorklistPops = 0;
  // The stride of uniform shapes, looked up once per plan.
  mutable VPValue *ZeroStride = nullptr;
  mutable const VPlanVector *ZeroStridePlan = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANDIVERGENCEANALYSIS_H
