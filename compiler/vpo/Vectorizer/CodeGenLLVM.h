//===- CodeGenLLVM.h - Vector LLVM IR from a chosen plan ---------*- C++ -*-===//
//
// Turns the chosen plan of one SIMD loop back into LLVM IR: the plan's
// blocks in reverse post-order, each instruction widened, kept at its first
// or last lane, or serialised per lane (under the lane's mask bit when its
// block is predicated). Plan values map to IR values once: a vector value,
// and scalar values per lane. `canGenerateCode` walks a plan before any IR
// changes and says whether every instruction of it can be lowered here.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_CODEGENLLVM_H
#define ZEMYX_VPO_VECTORIZER_CODEGENLLVM_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"

#include <map>

namespace llvm {

class DominatorTree;
class Loop;
class PHINode;
class LoopInfo;
class PredicatedScalarEvolution;
class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {

class DivergenceAnalysis;
class LegalityLLVM;
class VPAllocatePrivate;
class VPAllocateDVBuffer;
class VPBasicBlock;
class VPBlendInst;
class VPCallInstruction;
class VPGEPInstruction;
class VPInductionFinal;
class VPInductionInit;
class VPInductionInitStep;
class VPInstruction;
class VPOTargetQueries;
class VPLoadStoreInst;
class VPVLSExtract;
class VPVLSInsert;
class VPVLSLoad;
class VPVLSStore;
class VPPHINode;
class VPReductionFinal;
class VPReductionFinalUDR;
class VPReductionInitArray;
class VPReductionInit;
class VPPushVF;
class VPScalarPeel;
class VPScalarRemainder;
class VPShuffleInst;
class VPValue;
class VPlanVector;

/// The vector of `VF` copies of `T`; a vector type's elements repeat per
/// lane.
Type *getWidenedType(Type *T, unsigned VF);

/// The memory of a private laid out as structure of arrays at `VF`: each
/// scalar element of `T` becomes a row of `VF` lanes.
Type *getSOALayoutType(Type *T, unsigned VF);
/// The scalar element of the arrays `T` nests, or `T` itself.
Type *getSOAElementType(Type *T);
/// Whether `P` is laid out as structure of arrays.
bool isSOALaidOutPrivate(const VPAllocatePrivate &P);
/// Whether `S` stores a complex reduction's identity pair into its
/// private memory: one pair per lane.
bool isComplexInitStore(const VPLoadStoreInst &S);
/// Whether `GEP` turns a row of a structure-of-arrays private into the
/// lanes' own element addresses.
bool isSOALaneAddress(const VPGEPInstruction &GEP, const DivergenceAnalysis &DA);

/// The trip count rounded down to a multiple of `Step`, counted after
/// `Adjust` peeled iterations when there is one.
Value *calculateVectorTC(Value *TC, IRBuilderBase &B, unsigned Step, Value *Adjust);
/// Constants and values from outside the plan: every lane uses them as
/// they are.
bool isPlanExternal(const VPValue *V);
/// An induction's initialisation or step, or an instruction reading one.
bool isOrUsesVPInduction(const VPInstruction *I);
/// The plan value that `ExitPhi`, a PHI of the loop's exit block, stands
/// for after the loop; null when it stands for none.
const VPValue *liveOutValueOf(const VPlanVector &Plan, const PHINode *ExitPhi);
/// In a merged plan, the value of the final merge that `ExitPhi` takes;
/// null when it takes none.
const VPValue *mergedLiveOutValueOf(const VPlanVector &Plan, const PHINode *ExitPhi);

/// What one run of the walk keeps: the factors, the plan block being
/// generated, the block that computes the vector trip count, the IR block
/// new blocks are placed after, the original exit block, and the last IR
/// block each plan block's code ends in.
struct VPTransformState {
  unsigned VF = 1;
  unsigned UF = 1;
  VPBasicBlock *CurrentBlock = nullptr;
  const VPBasicBlock *VectorTripCountBlock = nullptr;
  BasicBlock *PrevIRBlock = nullptr;
  BasicBlock *OrigExitBlock = nullptr;
  SmallDenseMap<const VPBasicBlock *, BasicBlock *, 4> IRBlocks;
};

/// A distinct loop ID of the given properties.
MDNode *makeLoopID(LLVMContext &Ctx, ArrayRef<Metadata *> Properties);

class CodeGenLLVM {
public:
  CodeGenLLVM(Loop *OrigLoop, LLVMContext &Context, PredicatedScalarEvolution &PSE, LoopInfo *LI,
              DominatorTree *DT, const TargetLibraryInfo *TLI, const TargetTransformInfo *TTI,
              unsigned VF, unsigned UF, LegalityLLVM *Legal, const VPlanVector *Plan);
  virtual ~CodeGenLLVM();

  /// Whether every instruction of `Plan` can be lowered at `VF`, every
  /// value leaving the loop is one this generator can hand over, and the
  /// loop `L` has the shape the generator expects. Changes nothing.
  /// Calls decided for a vector library function are lowered only with
  /// the library information `TLI` that knows their functions.
  static bool canGenerateCode(const VPlanVector &Plan, unsigned VF, const Loop &L,
                              const TargetLibraryInfo *TLI = nullptr);
  /// Whether every private array of `Plan` that its structure-of-arrays
  /// analysis lays out lane by lane is used only in ways the layout serves:
  /// addresses stepped from, chosen between, and accessed at by scalar
  /// loads and stores of the element's size. Changes nothing.
  static bool canLayOutSOAPrivates(const VPlanVector &Plan);
  /// Gives every private of `Plan` one copy per lane: the structure-of-
  /// arrays analysis is turned off for the plan and its marks are cleared.
  /// The divergence analysis is to be computed again.
  static void dropSOALayout(VPlanVector &Plan);
  /// Whether `I`, a reduction or last-private instruction, is lowered here.
  static bool canLowerEntityInstruction(const VPInstruction &I);
  /// The final of an index reduction, from its lanes `Lanes`, its start
  /// `Start`, the lanes `ParentLanes` of the reduction it follows and that
  /// reduction's final `ParentFinal`. Only the lanes whose parent value
  /// equals the parent's final count. A linear index folds them with the
  /// min/max `Opcode`, the other lanes at the bound that loses to every
  /// index; any other index is the value of the first lane whose linear
  /// index is the linear index's final (`Start` when no lane is).
  static Value *createIndexReductionFinal(IRBuilderBase &Builder, Value *Lanes, Value *Start,
                                          Value *ParentLanes, Value *ParentFinal,
                                          unsigned Opcode, bool Linear);
  /// Whether every value of `L` used after it reaches its users through a
  /// PHI of the exit block that stands for a plan value computed after the
  /// vector loop.
  static bool canHandOverLiveOuts(const VPlanVector &Plan, const Loop &L);
  /// Whether the source loop `L` can run after the vector loop of `Plan`
  /// as its scalar remainder: its trip count is computable without run-time
  /// assumptions, every header PHI steps by a constant or runs a reduction
  /// or a conditional last private the plan finalises in registers, values
  /// used after the loop are the plan's finals, and the plan computes a
  /// vector trip count. Privates in memory are allowed: each loop's final
  /// writes the original after the loop before it, and the source loop
  /// writes it itself. Changes nothing.
  static bool canEmitScalarRemainder(const VPlanVector &Plan, const Loop &L,
                                     PredicatedScalarEvolution &PSE);
  /// Keeps the source loop as the scalar remainder of the vector loop:
  /// "vec.tc.check" skips the vector code when the trip count is below
  /// VF * UF, "remtc.check" after it skips the remainder when the vector
  /// trip count is the whole count, and the remainder's PHIs start where
  /// the vector loop stopped: an induction at its value after the vector
  /// trip count, a reduction at the vector loop's final. The exit's PHIs
  /// take the vector loop's finals from "remtc.check" and the remainder's
  /// values from it. Asked before `finalizeLoop`, which makes it.
  void requestScalarRemainder() { OrigLoopReused = true; }
  /// The loop's target queries, which outlive the generator.
  void setTargetQueries(const VPOTargetQueries &Queries) { TargetQueries = &Queries; }
  /// Whether the source loop `L` can run as the scalar remainder of a
  /// merged plan, entered with the values the main plan leaves: every
  /// header PHI of `L` is the recurrence of one value crossing from loop
  /// to loop, and what crosses is the value carried around the latch. A
  /// value read after the loop at its last iteration's start is not such
  /// a value. Asked before the merge; changes nothing.
  static bool canMergeScalarRemainder(const VPlanVector &Plan, const Loop &L);
  /// Whether a copy of `L` can run as a merged plan's scalar peel: its
  /// latch leaves the loop on an integer compare with one loop-invariant
  /// operand, the bound the peel's count replaces.
  static bool canEmitScalarPeel(const Loop &L);
  /// Whether a copy of `Plan` can run at a factor other than the main
  /// loop's, as a merged plan's vector remainder. A scan's running value
  /// crosses in the variable's memory, which the loop before it writes its
  /// final to and the copy reads at its entry; a user-defined scan's
  /// running object is the variable itself. Its privates are its own lanes', finalised after the loop
  /// before it; its calls are the copy's to decide at that factor
  /// (`canLowerCallsAt`).
  static bool canRunAtAnotherFactor(const VPlanVector &Plan);
  /// Whether every call of `Plan`, decided for `VF`, has a lowering at
  /// `VF`: a widened intrinsic, a vector variant or library function of
  /// that width, or one call per lane.
  static bool canLowerCallsAt(const VPlanVector &Plan, unsigned VF,
                              const TargetLibraryInfo *TLI);
  /// Whether `Masked`, a masked-mode plan, can run as a masked loop: one
  /// loop, shaped as the masked-mode creator makes it, that calls no
  /// function marked to be called without a mask, keeps no private with an
  /// unmasked final, and takes no value from its last lane. A scan's lanes
  /// past the bound keep the identity its header stores, and its carry is
  /// the last active lane's; a user-defined scan combines the lanes the
  /// mask keeps only. Whether
  /// its counter can wrap past the bound within a vector step is the
  /// caller's to know: it knows the counts. Its other calls are decided
  /// with the rest of the plan (`canCallUnderMask`).
  static bool canRunMasked(const VPlanVector &Masked);
  /// Whether every call of `Masked`, predicated and decided for `VF`, runs
  /// only the lanes its mask keeps, and has a lowering at `VF`: a masked
  /// variant or library function, one call per active lane, one uniform
  /// call behind a test that some lane is on, or a callee that can neither
  /// trap nor touch memory (an intrinsic, or an unmasked variant the
  /// decisions found safe on every lane). A call the mask does not reach
  /// would run the lanes past the bound.
  static bool canCallUnderMask(const VPlanVector &Masked, unsigned VF,
                               const TargetLibraryInfo *TLI);

  void createEmptyLoop();
  void generateCodeForVPlan(VPTransformState &State);
  void finalizeLoop();
  Loop *getMainLoop() const { return MainLoop; }
  /// The header of the scalar peel loop made from the source loop, or
  /// null without one.
  BasicBlock *getScalarPeelHeader() const {
    return cast_or_null<BasicBlock>(PeelClones.lookup(OrigHeader));
  }
  /// The IR block emitted for `BB`, or null when none was; unlike
  /// `getScalarValue`, never makes one.
  BasicBlock *getEmittedBlock(VPBasicBlock *BB) const;

  // The value maps.
  virtual Value *getVectorValue(VPValue *V);
  virtual Value *getScalarValue(VPValue *V, unsigned Lane);
  Value *getVectorValueForExternal(VPValue *V, unsigned VF);

  Value *getOrCreateTripCount(IRBuilderBase &B);

  /// Whether the generator met a state the pre-flight walk refuses: the
  /// code it made is not to run. The driver reports the function as
  /// failed, and a SIMD clone's scalar kernel runs instead.
  bool hasFailed() const { return !Failure.empty(); }
  /// What the first such state was.
  StringRef getFailure() const { return Failure; }

protected:
  /// Records `Why` as the generator's failure (the first one stays) and
  /// returns a placeholder of `Ty` for the value that could not be made,
  /// so that the code stays well formed until it is dropped.
  Value *failLowering(const Twine &Why, Type *Ty);
  /// `failLowering` for an instruction the dispatch has no lowering of:
  /// every lane of `I` is the placeholder.
  void failInstruction(VPInstruction *I, const Twine &Why);
  friend class IndirectCallCodeGenerator;

  void generateCode(VPBasicBlock *Block);
  void generateCode(VPInstruction *I);
  virtual void processInstruction(VPInstruction *I);
  void generateScalarCode(VPInstruction *I);
  virtual void generateVectorCode(VPInstruction *I);
  virtual void serializeInstruction(VPInstruction *I);
  void serializeWithPredication(VPInstruction *I);
  void serializePredicatedUniformInstruction(VPInstruction *I);
  virtual Value *generateScalarInstruction(VPInstruction *I, ArrayRef<Value *> Ops);
  virtual void vectorizeLoadInstruction(VPLoadStoreInst *I, bool);
  virtual void vectorizeStoreInstruction(VPLoadStoreInst *I, bool);
  /// Grouped accesses of neighbouring strided loads and stores: the wide
  /// load or store of the group, and the shuffles that move one member's
  /// values out of or into the group's vector.
  void vectorizeVLSLoad(VPVLSLoad *I);
  void vectorizeVLSStore(VPVLSStore *I);
  void vectorizeVLSExtract(VPVLSExtract *I);
  void vectorizeVLSInsert(VPVLSInsert *I);
  /// The lane mask of a group access of `GroupTy`; null for none. Sets
  /// `PrefixLength` when the mask is a constant whose set elements are the
  /// first `PrefixLength` ones, which a shorter plain access serves: no
  /// access touches an element no lane of the scalar loop would, whatever
  /// the alignment.
  Value *getVLSLoadStoreMask(FixedVectorType *GroupTy, unsigned GroupSize, unsigned Stride,
                             const APInt &Members, unsigned &PrefixLength);
  virtual void vectorizeVPPHINode(VPPHINode *Phi);
  void handleBBPhisThatNeedVecViaBcast();

  // Plain instructions.
  void vectorizeBinary(VPInstruction *I);
  void vectorizeDivRem(VPInstruction *I);
  void vectorizeCast(VPInstruction *I);
  void vectorizeICmp(VPInstruction *I);
  void vectorizeSelectInstruction(VPInstruction *I);
  void vectorizeBlend(VPBlendInst *I);
  void vectorizeExtractElement(VPInstruction *I);
  void vectorizeInsertElement(VPInstruction *I);
  void vectorizeShuffle(VPShuffleInst *I);
  Value *vectorizeGEPInstruction(VPGEPInstruction *I);
  void vectorizeCall(VPCallInstruction *I);
  void vectorizeTrivialIntrinsic(VPCallInstruction *I);
  /// A call of the matched vector variant, with vector and uniform
  /// arguments.
  CallInst *vectorizeVectorVariantCall(VPCallInstruction *I);
  /// A sub-group collective of a value the same in every lane computed
  /// here, without the variant's call: what the call gives every active
  /// lane. False, and nothing emitted, for any other call.
  bool foldUniformSubGroupCall(VPCallInstruction *I);
  /// Per lane, the number of active lanes before it (and itself when
  /// `Inclusive`), as integers of type `Ty`; every lane is active without
  /// a mask.
  Value *getActiveLanesBelow(bool Inclusive, Type *Ty);
  /// `V`'s value in the first lane the mask sets, lane 0's without a mask
  /// or when it sets none.
  Value *getFirstActiveLaneValue(VPValue *V);
  /// A masked call's unmasked variant, run when some lane is on (the test
  /// joins PredicatedInsts); per lane when the variant cannot be called.
  void vectorizeUnmaskedVariantCall(VPCallInstruction *I);
  /// The condition of a scalar OpenCL `select` in the vector overloads'
  /// form: all bits set on a lane whose condition is not 0.
  Value *getOpenCLSelectVectorMask(VPValue *Cond);
  void vectorizeLibraryCall(VPCallInstruction *I);
  void vectorizeLifetimeStartEndIntrinsic(VPCallInstruction *I);
  Value *getMaskNotAllZero();

  // Memory.
  Value *createWidenedBasePtrConsecutiveLoadStore(VPValue *Ptr, Type *ValueTy, bool Reversed);
  /// A consecutive access under a mask takes every lane's address from the
  /// first lane's, which the mask may leave off: there a flag that holds only
  /// where the lane runs (a `sub nuw` behind a test of its operands, an
  /// in-bounds step before the object) makes the address poison for every
  /// lane. The plan's instructions that compute `Addr` lose such flags.
  void dropPoisonFlagsOfMaskedAddress(Value *Addr);
  Value *getWidenedAddressForScatterGather(VPValue *Ptr, Type *ValueTy);
  Value *reverseVector(Value *V, unsigned PartSize);
  /// Marks the wide unit-stride `Access` of `I` with the target alignment
  /// of the dynamic peeling chosen at this VF when that peeling aligns `I`.
  void attachPreferredAlignmentMetadata(Instruction *Access, const VPLoadStoreInst *I);

  // Inductions and privates.
  void vectorizeInductionInit(VPInductionInit *I);
  void vectorizeInductionInitStep(VPInductionInitStep *I);
  Value *generateMulVFForInductionInitStep(VPInductionInitStep *I);
  Value *generateInductionFinal(VPInductionFinal *I);
  /// The update of a division induction, `I` = value / step of a vector
  /// iteration: 0 where that step wrapped to 0, never a division by it.
  void vectorizeDivisionInductionUpdate(VPInstruction *I);
  void vectorizeAllocatePrivate(VPAllocatePrivate *P);
  Value *createVectorPrivatePtrs(VPAllocatePrivate *P);
  /// The rows of a structure-of-arrays private; its address values stand
  /// for the row each lane's element is in.
  void allocateSOAPrivate(VPAllocatePrivate *P);
  /// The type `GEP` steps over: its own, or, from an address into a
  /// structure-of-arrays private, the same type with lanes per element.
  Type *getGEPSourceElementType(const VPGEPInstruction *GEP) const;
  void serializeAllocateMem(VPAllocatePrivate *P);
  void fixNonInductionVPPhis();

  // Reductions and last privates.
  void vectorizeReductionInit(VPReductionInit *I);
  void vectorizeReductionFinal(VPReductionFinal *I);
  void vectorizeSelectCmpReductionFinal(VPReductionFinal *I);
  void vectorizeIndexReductionFinal(VPReductionFinal *I);
  /// A vector accumulator narrowed to the factor of the loop it continues
  /// in: its lane groups combined pairwise.
  void vectorizeReductionFinalPartial(VPInstruction *I);
  /// A narrower accumulator widened to the current factor, its new lanes
  /// at the identity.
  void vectorizeReductionInitPartial(VPInstruction *I);
  /// The vector an accumulator handed between loops of a merged plan has:
  /// its own width, also where it was made outside the current region.
  Value *getAccumulatorValue(VPValue *V);
  /// The scan results of a running reduction combining by `Opcode`.
  Value *vectorizeRunningReduction(VPInstruction *I, unsigned Opcode);
  /// The highest lane whose bit is set in `Mask`; lane 0 when none is.
  Value *createLastActiveLaneSequence(Value *Mask);
  /// Per lane, a bit for each lower lane that is on and holds the same
  /// index as this lane (lane J's bit is 1 << J).
  Value *createConflictMask(Value *Index);
  Value *vectorizeExtractLastVectorLane(VPInstruction *I);
  void vectorizePrivateFinalUncond(VPInstruction *I);
  void vectorizePrivateFinalArray(VPInstruction *I);
  /// Copies lane `Lane`'s elements of `P`, an array private laid out as
  /// structure of arrays, to `Orig`, the original array of type `T`, in a
  /// loop over the elements; returns the block code after it goes in.
  BasicBlock *processSOALayout(VPAllocatePrivate *P, Value *Orig, Type *T, Value *Lane);
  /// A conditional last private's final (`VPPrivateFinalC`).
  void vectorizePrivateFinalCond(VPInstruction *I);
  void vectorizePrivateLastValueNonPOD(VPInstruction *I);
  /// The final of a user-defined reduction: the combiner folds each
  /// lane's copy into the original, lane 0 first, then the destructor
  /// runs on every copy.
  void vectorizeReductionFinalUDR(VPInstruction *I);
  /// Every element of every lane's copy of an array reduction set to the
  /// identity.
  void generatePODArrayReductionInit(VPInstruction *I);
  void generateNonPODArrayReductionInit(VPReductionInitArray *I);
  void generateNonPODArrayReductionFinal(VPReductionFinalUDR *I);
  /// A running user-defined scan, lane by lane through the user's
  /// functions.
  void vectorizeRunningUDS(VPInstruction *I);
  /// The lanes' copies of an array reduction combined, element by element
  /// and lane by lane, into the original array.
  void generatePODArrayReductionFinal(VPInstruction *I);
  /// The lanes' pairs of a complex sum folded in halves and added to the
  /// original pair.
  void generateComplexReductionFinal(VPInstruction *I);
  /// A loop of `Count` (> 0) iterations named `Name` at the builder's
  /// position, index J from 0 by `Step`: `Body(J)` runs in it, and code
  /// after it continues in its exit block.
  void emitCountedLoop(StringRef Name, uint64_t Count, uint64_t Step,
                       function_ref<void(Value *J)> Body);
  /// A loop named `Name` of `Count` iterations, `Count` known at run time,
  /// at the builder's position: a count of 0 branches straight to its exit
  /// and runs `Body` never. Code after it continues in its exit block.
  void emitCountedLoop(StringRef Name, Value *Count, function_ref<void(Value *J)> Body);
  /// Dope vectors: the lanes' data buffers, one allocation of VF times the
  /// size, made only when the size is not 0 (160); every lane's data set
  /// to the identity (88); the lanes' data combined into the original's
  /// (91); the last (active) lane's data copied to the original's (161,
  /// 162).
  void allocateDVBufferMem(VPAllocateDVBuffer *B);
  void generateF90DVArrayReductionInit(VPInstruction *I);
  void generateF90DVArrayReductionFinal(VPInstruction *I);
  void vectorizeF90DVPrivateFinal(VPInstruction *I);
  /// `Opcode`, an LLVM binary opcode or a plan min/max opcode, over `A`
  /// and `B`, as a reduction's final combines its partial results.
  Value *combineReductionValues(unsigned Opcode, Value *A, Value *B, FastMathFlags FMF);
  void vectorizePrivateNonPODArrayCall(VPInstruction *I);
  void vectorizePrivateLastValueNonPODArray(VPInstruction *I);
  /// The element-wise copy assignment `Assign` from the lane array `Src`
  /// to the original array; code after it continues in the loop's exit.
  void vectorizePrivateLastValueNonPODArray(VPInstruction *I, Function *Assign, Value *Src);
  /// The masked loop's finals of a register private (value, mask, value
  /// before the loop) and of one in memory (value, mask).
  void vectorizePrivateFinalMasked(VPInstruction *I);
  /// Whether `Mask` has no lane set.
  Value *createNoActiveLaneTest(Value *Mask);
  /// `Emit(last active lane of MaskOp)` in a block of its own, skipped
  /// when the mask has no lane; code after it continues past that block.
  void emitForLastActiveLane(VPValue *MaskOp, function_ref<void(Value *Lane)> Emit);
  /// For every lane of `P`, a non-POD array private, and every element of
  /// its array: `PerElement(element index, lane's array)`, lane-major.
  /// Code after it continues in the loops' exit block.
  void generateNestedLoopsForNonPODArray(VPAllocatePrivate *P,
                                         function_ref<void(Value *, Value *)> PerElement);
  /// Gives a block made inside a plan block its place in `BlockOrder`.
  void enterBlock(BasicBlock *BB);
  Value *createVectorReduce(unsigned IntrinsicID, Value *V, Value *Start, unsigned Opcode,
                            FastMathFlags FMF);
  Value *generateMinMaxSequence(unsigned Opcode, Value *A, Value *B, FastMathFlags FMF);
  /// Points the exit block's PHIs at the values computed after the loop.
  void fixLiveOutValues();

  // Finishing.
  void unlinkOrigHeaderPhis();
  void predicateInstructions();
  void preserveLoopIDMDs();
  void emitScalarRemainder();
  /// The source loop entered from the current block as a merged plan's
  /// scalar remainder: its header PHIs start at the live-in operands and
  /// its exit goes to the plan's exit block.
  void lowerScalarRemainder(VPScalarRemainder *R);
  /// A copy of the source loop entered from the current block as a merged
  /// plan's scalar peel: its header PHIs start where the source loop
  /// starts, its latch compares against the peel's bound, and its exit
  /// goes to the plan's exit block of the peel.
  void lowerScalarPeel(VPScalarPeel *P);
  /// A value leaving the scalar peel or remainder, in its exit block.
  void lowerOrigLiveOut(VPInstruction *I);
  /// A merged plan's copy of the vector trip count in a check: zero when
  /// the vector loop's counter cannot reach the trip count.
  Value *clampVectorTCCopy(Value *VTC);

  /// Where values defined before the loop are broadcast.
  Instruction *getExternalInsertPoint() const;
  /// Puts the builder just after `V`'s definition.
  void setInsertPointAfter(Value *V);
  /// The widened form of a divergent vector-typed value: its lanes'
  /// vectors concatenated in lane order.
  Value *joinLaneVectors(VPValue *V);
  /// Whether `A` comes after `B` in the emitted code: later in their
  /// block, or in a block emitted later.
  bool isEmittedAfter(const Instruction *A, const Instruction *B) const;
  bool isDivergent(const VPValue *V) const;
  void setScalar(VPValue *V, unsigned Lane, Value *IRV) { VPScalarMap[V][Lane] = IRV; }

  Loop *OrigLoop;
  Loop *MainLoop = nullptr;
  PredicatedScalarEvolution *PSE;
  LoopInfo *LI;
  DominatorTree *DT;
  const TargetLibraryInfo *TLI;
  const TargetTransformInfo *TTI;
  /// Null until set: the lanes then compare their indexes for conflicts.
  const VPOTargetQueries *TargetQueries = nullptr;
  LegalityLLVM *Legal;
  const VPlanVector *Plan;
  Value *TripCount = nullptr;
  Value *VectorTripCount = nullptr;
  unsigned VF, UF;
  IRBuilder<> Builder;
  bool OrigLoopReused = false;
  /// The terminator standing in for the current plan block's branch; null
  /// once the block's code ends in a branch of its own.
  Instruction *BlockPlaceholder = nullptr;
  MapVector<PHINode *, std::pair<VPPHINode *, int>> PhisToFix;
  VPInstruction *LastPhiOfBlock = nullptr;
  SmallPtrSet<VPPHINode *, 1> PhisNeedingBcastVec;
  DenseMap<VPValue *, Value *> VPWidenMap;
  /// The values whose vector `getVectorValue` is making.
  SmallPtrSet<VPValue *, 4> Widening;
  std::map<VPValue *, DenseMap<unsigned, Value *>> VPScalarMap;
  DenseMap<VPValue *, Value *> PrivateWidenMap;
  /// The scalar peel's copies of the source loop's values.
  DenseMap<const Value *, Value *> PeelClones;
  /// A region of a merged plan entered by a push of another vector factor:
  /// what the walk had before it, and the plan blocks generated in it.
  struct VFRegion {
    unsigned VF, UF;
    bool Switched;
    DenseMap<VPValue *, Value *> WidenMap;
    BasicBlock *EntryBlock;
    Value *VectorTripCount;
    SmallPtrSet<const VPBasicBlock *, 8> Blocks;
  };
  SmallVector<VFRegion, 4> VFRegions;
  /// The first IR block of the innermost region of another factor, where
  /// the values from outside it are broadcast; null in the main factor.
  BasicBlock *RegionEntryBlock = nullptr;
  /// The unroll factor of the innermost region; 0 in the main loop's.
  unsigned RegionUF = 0;
  /// The vector trip counts the loops after the first count with.
  SmallPtrSet<const VPInstruction *, 2> OwnVectorTripCounts;
  /// The pushes that open the regions of masked loops after the first.
  SmallPtrSet<const VPPushVF *, 2> MaskedRegionPushes;
  void enterVFRegion(const VPPushVF &Push);
  void leaveVFRegion();
  /// A running reduction's lanes before the carried value is combined in.
  DenseMap<VPValue *, Value *> RunningBeforeCarry;
  /// A division induction's step of a vector iteration: whether it
  /// wrapped, and the divisor its update takes instead (scalar and splat).
  struct DivisionStep {
    Value *Wrapped, *Divisor, *VectorDivisor;
  };
  DenseMap<const VPValue *, DivisionStep> DivisionSteps;
  /// The allocas of a private allocated lane by lane.
  DenseMap<VPValue *, SmallVector<AllocaInst *, 16>> LaneAllocas;
  BasicBlock *LoopExitBlock = nullptr;
  BasicBlock *VectorBody = nullptr;
  BasicBlock *OrigHeader = nullptr;
  BasicBlock *OrigPreheader = nullptr;
  /// The source loop's properties, read before its latch changes.
  MDNode *OrigLoopID = nullptr;
  /// The properties of the loops nested in the plan's loops, by the plan
  /// loop's header, read with the source loop's.
  SmallVector<std::pair<VPBasicBlock *, MDNode *>, 2> NestedLoopIDs;
  Value *MaskValue = nullptr;
  VPTransformState *TransformState = nullptr;
  SmallVector<std::pair<Instruction *, Value *>, 8> PredicatedInsts;
  std::string Failure;
  /// The order IR blocks were made in: a lane's insertion is placed after
  /// whichever of two definitions comes later.
  DenseMap<const BasicBlock *, unsigned> BlockOrder;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_CODEGENLLVM_H
