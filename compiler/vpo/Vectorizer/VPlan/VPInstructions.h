//===- VPInstructions.h - Classes of plan instructions ----------*- C++ -*-===//
//
// The plan instructions that carry data besides their operands. Class
// membership is decided by opcode (classof), never by virtual dispatch;
// every constructor passes its fixed opcode to VPInstruction. cloneImpl
// copies the class fields; VPInstruction::clone adds the common parts.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONS_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONS_H

#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/PointerUnion.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/Alignment.h"
#include "llvm/Support/AtomicOrdering.h"

#include <optional>
#include <utility>

namespace llvm {

class CallInst;
class DataLayout;
class Function;
class FunctionType;
class Loop;
class MDNode;
class Use;

namespace vpo {

class VPBasicBlock;
class VPLoop;
class VPlan;
class VPlanSCEV;
class VPRegion;

/// Integer and floating-point comparisons; the opcode follows the predicate.
class VPCmpInst : public VPInstruction {
public:
  using Predicate = CmpInst::Predicate;

  /// Result i1, or a vector of i1 as wide as a vector `LHS`.
  VPCmpInst(VPValue *LHS, VPValue *RHS, Predicate Pred);

  Predicate getPredicate() const { return Pred; }
  void setPredicate(Predicate P);
  Predicate getSwappedPredicate() const {
    return CmpInst::getSwappedPredicate(Pred);
  }
  /// ICmp for the integer predicates, FCmp for all others.
  static unsigned getOpcodeForPredicate(Predicate P);
  static Type *getResultType(Type *OperandTy);

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::ICmp ||
           I->getOpcode() == Instruction::FCmp;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  Predicate Pred;
};

/// Loads, stores and the compress/expand memory forms. Load-like opcodes
/// (Load, ExpandLoad, ExpandLoadNonu) take the pointer as operand 0,
/// store-like ones (Store, CompressStore, CompressStoreNonu) the value and
/// then the pointer.
class VPLoadStoreInst : public VPInstruction {
public:
  /// Room for two kinds inline: an imported access rarely carries more
  /// than its type-based alias tags and one scope list.
  using MetadataList = SmallVector<std::pair<unsigned, MDNode *>, 2>;

  VPLoadStoreInst(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands);

  static bool isLoadLikeOpcode(unsigned Opcode);
  static bool isStoreLikeOpcode(unsigned Opcode);
  bool isLoadLike() const { return isLoadLikeOpcode(getOpcode()); }
  VPValue *getPointerOperand() const {
    return getOperand(isLoadLike() ? 0 : 1);
  }
  unsigned getPointerOperandIndex() const { return isLoadLike() ? 0 : 1; }
  /// The stored value; store-like opcodes only.
  VPValue *getValueOperand() const;
  /// The loaded type, or the stored value's type.
  Type *getValueType() const;
  unsigned getPointerAddressSpace() const;

  /// Zero (never set) or a power of two.
  Align getAlignment() const { return Align(uint64_t(1) << AlignLog2); }
  unsigned getAlignmentLog2() const { return AlignLog2; }
  void setAlignment(Align A) { AlignLog2 = static_cast<unsigned char>(Log2(A)); }
  AtomicOrdering getOrdering() const {
    return static_cast<AtomicOrdering>(Ordering);
  }
  void setOrdering(AtomicOrdering O) { Ordering = static_cast<unsigned char>(O); }
  bool isVolatile() const { return Volatile; }
  void setVolatile(bool V) { Volatile = V; }
  /// When false, a negative unit-stride access is not a unit-stride one.
  bool isReverseAccessAllowed() const { return ReverseAccessAllowed; }
  void setReverseAccessAllowed(bool B) { ReverseAccessAllowed = B; }
  unsigned char getSyncScopeID() const { return SyncScope; }
  void setSyncScopeID(unsigned char S) { SyncScope = S; }
  bool isSimple() const {
    return !Volatile && Ordering == static_cast<unsigned char>(AtomicOrdering::NotAtomic);
  }

  /// Null until the plan's scalar evolution computes it; never cloned.
  VPlanSCEV *getAddressSCEV() const { return AddressSCEV; }
  void setAddressSCEV(VPlanSCEV *S) { AddressSCEV = S; }

  MDNode *getMetadata(unsigned Kind) const;
  /// Replaces the node of an existing kind or appends.
  void setMetadata(unsigned Kind, MDNode *Node);
  const MetadataList &getAllMetadata() const { return Metadata; }
  /// Copies all metadata of the underlying LLVM instruction.
  void readUnderlyingMetadata();

  static bool classof(const VPInstruction *I) {
    return isLoadLikeOpcode(I->getOpcode()) || isStoreLikeOpcode(I->getOpcode());
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  // Bytes, so the fields fill the instruction's tail padding.
  unsigned char AlignLog2 = 0;
  unsigned char Ordering = static_cast<unsigned char>(AtomicOrdering::NotAtomic);
  bool Volatile = false;
  bool ReverseAccessAllowed = true;
  /// The system scope unless an atomic access says otherwise: a plain
  /// access the plan makes has no scope of its own.
  unsigned char SyncScope = llvm::SyncScope::System;
  VPlanSCEV *AddressSCEV = nullptr;
  MetadataList Metadata;
};

class VPPHINode : public VPInstruction {
public:
  explicit VPPHINode(Type *Ty);

  unsigned getNumIncomingValues() const { return getNumOperands(); }
  VPValue *getIncomingValue(unsigned I) const { return getOperand(I); }
  /// `BB` must be an incoming block (asserts; null in release builds).
  VPValue *getIncomingValue(const VPBasicBlock *BB) const;
  VPBasicBlock *getIncomingBlock(unsigned I) const { return Blocks[I]; }
  void setIncomingValue(unsigned I, VPValue *V) { setOperand(I, V); }
  void setIncomingBlock(unsigned I, VPBasicBlock *BB) { Blocks[I] = BB; }
  /// Position of `BB` among the incoming blocks, or -1.
  int getBlockIndex(const VPBasicBlock *BB) const;
  ArrayRef<VPBasicBlock *> blocks() const { return Blocks; }

  void addIncoming(VPValue *V, VPBasicBlock *BB);
  /// Removes the first pair of `BB`.
  void removeIncomingValue(const VPBasicBlock *BB);
  void removeIncomingValue(unsigned I);
  /// Removes all operands, last first, and the blocks.
  void clear();

  /// The merge id of the live-out value a merge phi merges; -1 otherwise.
  int getMergeId() const { return MergeId; }
  void setMergeId(int Id) { MergeId = Id; }
  /// Widening factor of its own; 0 means the plan's VF.
  unsigned getVF() const { return VF; }
  void setVF(unsigned V) { VF = V; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::PHI;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPPointerList<VPBasicBlock *, 2> Blocks;
  int MergeId = -1;
  unsigned VF = 0;
};

/// Predicated merge of (value, condition) pairs.
class VPBlendInst : public VPInstruction {
public:
  explicit VPBlendInst(Type *Ty);

  unsigned getNumIncomingValues() const { return getNumOperands() / 2; }
  VPValue *getIncomingValue(unsigned I) const { return getOperand(2 * I); }
  VPValue *getIncomingPredicate(unsigned I) const {
    return getOperand(2 * I + 1);
  }
  /// A null `Cond` stands for the plan constant true; it needs `Plan`.
  void addIncoming(VPValue *V, VPValue *Cond, VPlan *Plan = nullptr);

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::Blend;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// A call; the callee is the last operand.
class VPCallInstruction : public VPInstruction {
public:
  enum CallVecScenariosTy : unsigned {
    Undecided = 0,
    LibraryFunc = 1,
    VectorVariant = 2,
    TrivialVectorIntrinsic = 3,
    Serialization = 4,
    DoNotWiden = 5,
    UnmaskedVectorVariant = 6,
  };

  /// What the call-vectorisation decisions record for one VF.
  struct CallVecProperties {
    unsigned VF = 0;
    std::optional<VFInfo> MatchedVecVariant;
    unsigned MatchedVecVariantIndex = 0;
    std::optional<StringRef> VectorLibraryFn;
    unsigned VecFnVF = 0;
    unsigned VectorIntrinsic = 0;
    unsigned char Flags = 0;
    unsigned Remark = 0;

    static constexpr unsigned char SynthesizedMaskBit = 1;
    /// Kind DoNotWiden was the fallback of a kernel-call-once call for
    /// this VF alone: a variant of another VF may exist.
    static constexpr unsigned char CallOnceAtThisVFBit = 2;
  };

  /// A call made from `Call`: the calling convention and operand-bundle
  /// tags are read from it; "kernel-uniform-call" decides kind DoNotWiden,
  /// "unmasked" kind UnmaskedVectorVariant.
  VPCallInstruction(VPValue *Callee, ArrayRef<VPValue *> Args, CallInst *Call);
  /// A call without an LLVM call behind it.
  VPCallInstruction(VPValue *Callee, ArrayRef<VPValue *> Args,
                    FunctionType *FTy);

  VPValue *getCallee() const { return getOperand(getNumOperands() - 1); }
  unsigned getNumArgOperands() const { return getNumOperands() - 1; }
  VPValue *getArgOperand(unsigned I) const { return getOperand(I); }
  FunctionType *getFunctionType() const { return FnTy; }
  CallInst *getUnderlyingCallInst() const { return OrigCall; }
  CallingConv::ID getOrigCallingConv() const { return OrigCC; }
  ArrayRef<StringRef> getOperandBundleTags() const { return BundleTags; }

  /// The callee when the last operand is a plan constant holding a
  /// function whose type matches the call's.
  Function *getCalledFunction() const;
  Intrinsic::ID getIntrinsicID() const;
  bool isIntrinsicFromList(ArrayRef<Intrinsic::ID> IDs) const;
  bool isLifetimeStartOrEndIntrinsic() const;
  /// "kernel-call-once" on the call or its callee.
  bool isKernelCallOnce() const;
  /// The call site or the called function carries the attribute `Name`;
  /// without an LLVM call, the called function of the plan call decides.
  bool hasFnAttr(StringRef Name) const;

  CallVecScenariosTy getVectorizationScenario() const {
    return static_cast<CallVecScenariosTy>(Scenario);
  }
  const CallVecProperties &getVecProperties() const { return VecProperties; }
  /// Records `VF` and, for calls with an LLVM call or operand bundles,
  /// drops a previous decision other than DoNotWiden and the
  /// UnmaskedVectorVariant of a call marked "unmasked". The DoNotWiden of
  /// `setCallOnceAtThisVF` is dropped too, for every call.
  void resetVecScenario(unsigned VF);
  /// Serialisation. A kernel-call-once call cannot be serialised: its
  /// decision stays as it is and the answer is false.
  bool setShouldBeSerialized();
  void setVectorizeWithVectorVariant(const VFInfo &Variant,
                                     unsigned VariantIndex,
                                     bool SynthesizedMask);
  /// Keeps the kind (UnmaskedVectorVariant) and records the variant.
  void setUnmaskedVectorVariant(const VFInfo &Variant, unsigned VariantIndex);
  /// Kind UnmaskedVectorVariant for this VF: a masked call whose callee may
  /// run on every lane calls `Variant` without a mask, behind a test that
  /// some lane is on.
  void setVectorizeWithUnmaskedVariant(const VFInfo &Variant, unsigned VariantIndex);
  /// Kind LibraryFunc: the vector function `Name` of `VecFnVF` lanes.
  void setVectorizeWithLibraryFn(StringRef Name, unsigned VecFnVF, bool SynthesizedMask);
  /// Kind TrivialVectorIntrinsic.
  void setVectorizeWithIntrinsic(Intrinsic::ID ID);
  /// Kind DoNotWiden: one uniform scalar call, at every VF.
  void setDoNotWiden() {
    Scenario = DoNotWiden;
    VecProperties.Flags &= ~CallVecProperties::CallOnceAtThisVFBit;
  }
  /// Kind DoNotWiden for the VF being decided only: a kernel-call-once
  /// call that has no variant or vector function of this VF runs once.
  void setCallOnceAtThisVF() {
    Scenario = DoNotWiden;
    VecProperties.Flags |= CallVecProperties::CallOnceAtThisVFBit;
  }
  /// The report remark that explains a serialisation.
  void setSerializationRemark(unsigned Remark) { VecProperties.Remark = Remark; }
  bool hasSynthesizedMask() const {
    return VecProperties.Flags & CallVecProperties::SynthesizedMaskBit;
  }
  /// The callee's name is longer than the indirect-call entry prefix and
  /// begins with it.
  bool isZemyxIndirectCall() const;

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::Call ||
           I->getOpcode() == VPInstruction::TransformLibraryCall;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPCallInstruction(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands);
  VPInstruction *cloneImpl() const override;
  void copyCallDataFrom(const VPCallInstruction &Other);
  void setFunctionType(FunctionType *FTy) { FnTy = FTy; }

  CallVecProperties VecProperties;
  unsigned Scenario = Undecided;

private:
  FunctionType *FnTy = nullptr;
  CallInst *OrigCall = nullptr;
  CallingConv::ID OrigCC = CallingConv::C;
  /// Calls with operand bundles are rare: no inline room.
  SmallVector<StringRef, 0> BundleTags;
};

/// A call rewritten to another library function.
class VPTransformLibraryCall : public VPCallInstruction {
public:
  /// The arguments of `Orig` (or `Args` when given) and the new callee;
  /// copies the decision data, underlying IR and attributes of `Orig`.
  VPTransformLibraryCall(VPCallInstruction &Orig, VPValue *NewCallee,
                         FunctionType *NewFnTy,
                         std::optional<ArrayRef<VPValue *>> Args = std::nullopt);

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::TransformLibraryCall;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPTransformLibraryCall(Type *Ty, ArrayRef<VPValue *> Operands)
      : VPCallInstruction(VPInstruction::TransformLibraryCall, Ty, Operands) {}
};

class VPGEPInstruction : public VPInstruction {
public:
  VPGEPInstruction(Type *SourceElementTy, Type *ResultElementTy, Type *Ty,
                   VPValue *Base, ArrayRef<VPValue *> Indices,
                   bool InBounds = false);

  VPValue *getPointerOperand() const { return getOperand(0); }
  unsigned getNumIndices() const { return getNumOperands() - 1; }
  bool isInBounds() const { return InBounds; }
  void setIsInBounds(bool B) { InBounds = B; }
  Type *getSourceElementType() const { return SourceElementTy; }
  Type *getResultElementType() const { return ResultElementTy; }
  /// Steps over `Source` elements instead, reaching a `Result`.
  void setElementTypes(Type *Source, Type *Result) {
    SourceElementTy = Source;
    ResultElementTy = Result;
  }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::GetElementPtr;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  bool InBounds;
  Type *SourceElementTy;
  Type *ResultElementTy;
};

/// Multi-dimensional array address of plans built from HIR: the base plus,
/// per dimension, stride x (index - lower bound) and struct-field offsets.
class VPSubscriptInst : public VPInstruction {
public:
  struct DimInfo {
    unsigned Rank = 0;
    VPValue *LowerBound = nullptr;
    VPValue *StrideInBytes = nullptr;
    VPValue *Index = nullptr;
    Type *DimType = nullptr;
    Type *DimElementType = nullptr;
    SmallVector<unsigned, 2> StructOffsets;
  };
  struct DimInfoWithoutOperands {
    unsigned Rank;
    uint16_t OffsetsBegin;
    uint16_t OffsetsEnd;
    Type *DimType;
    Type *DimElementType;
  };

  VPSubscriptInst(Type *Ty, VPValue *Base, ArrayRef<DimInfo> Dims);

  unsigned getNumDimensions() const { return Dims.size(); }
  /// Counted from the last dimension given: dim(0) is the last.
  DimInfo dim(unsigned I) const;
  VPValue *getPointerOperand() const { return getOperand(0); }
  unsigned char getAddressFlags() const { return AddressFlags; }
  void setAddressFlags(unsigned char F) { AddressFlags = F; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::Subscript;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPSubscriptInst(Type *Ty, ArrayRef<VPValue *> Operands)
      : VPInstruction(VPInstruction::Subscript, Ty, Operands) {}

  SmallVector<DimInfoWithoutOperands, 2> Dims;
  SmallVector<unsigned, 4> Offsets;
  unsigned char AddressFlags = 0;
};

class VPShuffleInst : public VPInstruction {
public:
  VPShuffleInst(Type *Ty, VPValue *V1, VPValue *V2, ArrayRef<int> Mask);

  ArrayRef<int> getShuffleMask() const { return Mask; }
  /// The mask of the shuffle widened by `VF`: both vector operands become
  /// `VF` copies side by side, and every copy is shuffled alike.
  void getWidenedShuffleMask(unsigned VF, SmallVectorImpl<int> &Out) const;

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::ShuffleVector;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  SmallVector<int, 8> Mask;
};

class VPInsertExtractValue : public VPInstruction {
public:
  /// ExtractValue (aggregate) or InsertValue (aggregate, value).
  VPInsertExtractValue(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands,
                       ArrayRef<unsigned> Indices);

  ArrayRef<unsigned> getIndices() const { return Indices; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == Instruction::ExtractValue ||
           I->getOpcode() == Instruction::InsertValue;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  SmallVector<unsigned, 2> Indices;
};

/// The block terminator. Operands: (true block, false block, condition),
/// (block) or none.
class VPBranchInst : public VPInstruction {
public:
  explicit VPBranchInst(LLVMContext &Ctx);
  VPBranchInst(VPBasicBlock *Succ);
  VPBranchInst(VPBasicBlock *Succ0, VPBasicBlock *Succ1, VPValue *Cond);

  bool isConditional() const { return getNumOperands() == 3; }
  VPBasicBlock *getSuccessor(unsigned I) const;
  VPValue *getCondition() const {
    return isConditional() ? getOperand(2) : nullptr;
  }
  void setCondition(VPValue *Cond) { setOperand(2, Cond); }

  /// A "branch_weights" node with two weights (after an optional
  /// "expected" string), or null.
  MDNode *getBranchWeights() const { return BranchWeights; }
  void setBranchWeights(MDNode *Node) { BranchWeights = Node; }
  /// False for a missing or malformed node; otherwise the weights.
  bool extractBranchWeights(uint32_t &TrueWeight, uint32_t &FalseWeight) const;
  /// Exchanges the two weights of a well-formed node.
  void swapBranchWeights();
  /// Exchanges the two successors and their weights.
  void swapSuccessors();
  static bool isValidBranchWeights(const MDNode *Node);

  /// The loop ID when this branch is a loop latch.
  MDNode *getLoopMetadata() const { return LoopMD; }
  void setLoopMetadata(MDNode *Node) { LoopMD = Node; }

  static bool classof(const VPInstruction *I) { return I->isBranch(); }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPBranchInst(Type *VoidTy, ArrayRef<VPValue *> Operands);

  MDNode *BranchWeights = nullptr;
  MDNode *LoopMD = nullptr;
};

/// Copy made when leaving HIR SSA form.
class VPHIRCopyInst : public VPInstruction {
public:
  explicit VPHIRCopyInst(VPValue *V);
  int getOriginPhiId() const { return OriginPhiId; }
  void setOriginPhiId(int Id) { OriginPhiId = Id; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::HIRCopy;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  int OriginPhiId = -1;
};

class VPVectorTripCountCalculation : public VPInstruction {
public:
  explicit VPVectorTripCountCalculation(VPValue *OrigTripCount);
  unsigned getUF() const { return UF; }
  void setUF(unsigned V) { UF = V; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VectorTripCountCalculation;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  unsigned UF = 1;
};

class VPOrigTripCountCalculation : public VPInstruction {
public:
  VPOrigTripCountCalculation(Type *TripCountTy, Loop *OrigLoop, VPLoop *PlanLoop);
  Loop *getOrigLoop() const { return OrigLoop; }
  VPLoop *getVPLoop() const { return PlanLoop; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::OrigTripCountCalculation;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  Loop *OrigLoop;
  VPLoop *PlanLoop;
};

/// Index of an active lane of a mask; the mask's type.
class VPActiveLane : public VPInstruction {
public:
  explicit VPActiveLane(VPValue *Mask);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ActiveLane;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// The value of that lane; the value's type.
class VPActiveLaneExtract : public VPInstruction {
public:
  VPActiveLaneExtract(VPValue *V, VPValue *Lane);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ActiveLaneExtract;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// The constant vector start, start + step, ...; cannot be cloned.
class VPConstStepVector : public VPInstruction {
public:
  VPConstStepVector(Type *Ty, int Start, int Step, int NumElts);
  int getStart() const { return Start; }
  int getStep() const { return Step; }
  int getNumElements() const { return NumElts; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ConstStepVector;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  int Start, Step, NumElts;
};

/// A loop-invariant expression expanded at code generation.
class VPInvSCEVWrapper : public VPInstruction {
public:
  VPInvSCEVWrapper(Type *Ty, VPlanSCEV *Expr);
  VPlanSCEV *getSCEV() const { return Expr; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::InvSCEVWrapper;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  VPlanSCEV *Expr;
};

/// Enters a region vectorised with another VF and UF; cannot be cloned.
class VPPushVF : public VPInstruction {
public:
  VPPushVF(LLVMContext &Ctx, unsigned VF, unsigned UF);
  unsigned getVF() const { return VF; }
  unsigned getUF() const { return UF; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::PushVF;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  unsigned VF, UF;
};

/// Placeholder for a nested plan in a merged CFG; cannot be cloned.
class VPlanAdapter : public VPInstruction {
public:
  explicit VPlanAdapter(VPlan &Plan);
  VPlan &getPlan() const { return Plan; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::PlanAdapter ||
           I->getOpcode() == VPInstruction::PlanPeelAdapter;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPlanAdapter(unsigned Opcode, VPlan &Plan);
  VPInstruction *cloneImpl() const override;

private:
  VPlan &Plan;
};

class VPlanPeelAdapter : public VPlanAdapter {
public:
  explicit VPlanPeelAdapter(VPlan &Plan);
  /// A vector plan gets `UB` as its loop's upper bound; a scalar plan's
  /// scalar-loop instruction gets it as upper-bound operand.
  void setUpperBound(VPValue *UB);

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::PlanPeelAdapter;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }
};

/// The scalar peel or remainder loop; operands are its live-in values.
/// Gives no clone.
class VPScalarLoopBase : public VPInstruction {
public:
  bool getNeedCloneOrigLoop() const { return NeedCloneOrigLoop; }
  void setNeedCloneOrigLoop(bool B) { NeedCloneOrigLoop = B; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() >= VPInstruction::ScalarPeel &&
           I->getOpcode() <= VPInstruction::ScalarRemainderHIR;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPScalarLoopBase(unsigned Opcode, LLVMContext &Ctx,
                   ArrayRef<VPValue *> LiveIns);
  VPInstruction *cloneImpl() const override;

private:
  bool NeedCloneOrigLoop = false;
};

/// A scalar loop of `LoopTy`; each live-in operand replaces one `UseTy` of
/// it (parallel list).
template <typename LoopTy, typename UseTy, unsigned OpcodeID>
class VPPeelRemainderImpl : public VPScalarLoopBase {
public:
  VPPeelRemainderImpl(LLVMContext &Ctx, LoopTy *Loop,
                      ArrayRef<VPValue *> LiveIns = {},
                      ArrayRef<UseTy *> Uses = {})
      : VPScalarLoopBase(OpcodeID, Ctx, LiveIns), Loop(Loop),
        OrigUses(Uses.begin(), Uses.end()) {
    assert(Uses.size() == LiveIns.size() && "one use per live-in");
  }

  LoopTy *getLoop() const { return Loop; }
  UseTy *getOrigUse(unsigned I) const { return OrigUses[I]; }
  ArrayRef<UseTy *> getOrigUses() const { return OrigUses; }
  void addLiveIn(VPValue *V, UseTy *U) {
    addOperand(V);
    OrigUses.push_back(U);
  }
  /// Index of the upper-bound operand, -1 when none was set.
  int getUpperBoundIndex() const { return UpperBoundIdx; }

  /// Records `UB` as upper bound, in place of `UBUse` of the loop.
  void setUpperBound(VPValue *UB, UseTy *UBUse) {
    UpperBoundIdx = getNumOperands();
    addLiveIn(UB, UBUse);
  }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == OpcodeID;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

private:
  LoopTy *Loop;
  SmallVector<UseTy *, 4> OrigUses;
  int UpperBoundIdx = -1;
};

class VPScalarPeel
    : public VPPeelRemainderImpl<Loop, Use, VPInstruction::ScalarPeel> {
public:
  using VPPeelRemainderImpl::VPPeelRemainderImpl;
  /// Of the latch compare of the scalar loop, the loop-invariant operand.
  Use *findUpperBoundUseInLatch() const;
  /// Appends `UB` as the operand that replaces the latch's upper bound.
  void setUpperBound(VPValue *UB);
};

class VPScalarRemainder
    : public VPPeelRemainderImpl<Loop, Use, VPInstruction::ScalarRemainder> {
public:
  using VPPeelRemainderImpl::VPPeelRemainderImpl;
  Use *findUpperBoundUseInLatch() const;
  void setUpperBound(VPValue *UB);
};

using VPScalarPeelHIR =
    VPPeelRemainderImpl<loopopt::HLLoop, loopopt::DDRef,
                        VPInstruction::ScalarPeelHIR>;
using VPScalarRemainderHIR =
    VPPeelRemainderImpl<loopopt::HLLoop, loopopt::DDRef,
                        VPInstruction::ScalarRemainderHIR>;

/// A value leaving a scalar loop; cannot be cloned.
template <typename ScalarLoopTy, typename ValueTy, unsigned OpcodeID>
class VPOrigLiveOutImpl : public VPInstruction {
public:
  VPOrigLiveOutImpl(Type *Ty, const ScalarLoopTy *ScalarLoop,
                    const ValueTy *LiveOut)
      : VPInstruction(OpcodeID, Ty, ArrayRef<VPValue *>(
                                      const_cast<ScalarLoopTy *>(ScalarLoop))),
        ScalarLoop(ScalarLoop), LiveOut(LiveOut) {}

  const ScalarLoopTy *getScalarLoop() const { return ScalarLoop; }
  const ValueTy *getLiveOutVal() const { return LiveOut; }
  void setLiveOutVal(const ValueTy *V) { LiveOut = V; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == OpcodeID;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override {
    assert(false && "values leaving a scalar loop are never cloned");
    return nullptr;
  }

private:
  const ScalarLoopTy *ScalarLoop;
  const ValueTy *LiveOut;
};

using VPOrigLiveOutPeel =
    VPOrigLiveOutImpl<VPScalarPeel, Value, VPInstruction::OrigLiveOutPeel>;
using VPOrigLiveOutRemainder =
    VPOrigLiveOutImpl<VPScalarRemainder, Value,
                      VPInstruction::OrigLiveOutRemainder>;
using VPOrigLiveOutPeelHIR =
    VPOrigLiveOutImpl<VPScalarPeelHIR, loopopt::DDRef,
                      VPInstruction::OrigLiveOutPeelHIR>;
using VPOrigLiveOutRemainderHIR =
    VPOrigLiveOutImpl<VPScalarRemainderHIR, loopopt::DDRef,
                      VPInstruction::OrigLiveOutRemainderHIR>;

/// Geometry of an interleaved group access; the base gives no clone.
class VPVLSLoadStoreBase : public VPInstruction {
public:
  struct GroupGeometry {
    unsigned GroupSize = 0;
    unsigned DistanceMagnitude = 0;
    bool NegativeDistance = false;
    unsigned AlignLog2 = 0;
    APInt LaneMask;
    unsigned NumMembers = 0;
  };

  const GroupGeometry &getGeometry() const { return Geometry; }
  MDNode *getMetadata(unsigned Kind) const;
  void setMetadata(unsigned Kind, MDNode *Node);
  /// Every recorded (kind, node) pair; a node may be null.
  ArrayRef<std::pair<unsigned, MDNode *>> getAllMetadata() const { return Metadata; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() >= VPInstruction::VLSLoad &&
           I->getOpcode() <= VPInstruction::VLSScatter;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPVLSLoadStoreBase(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands,
                     GroupGeometry Geometry);
  VPInstruction *cloneImpl() const override;
  void copyGroupDataFrom(const VPVLSLoadStoreBase &Other);

private:
  GroupGeometry Geometry;
  SmallVector<std::pair<unsigned, MDNode *>, 3> Metadata;
};

/// VLSLoad ("vls.load") or VLSGather ("vls.gather"); operand: the pointer.
class VPVLSLoad : public VPVLSLoadStoreBase {
public:
  VPVLSLoad(unsigned Opcode, Type *Ty, VPValue *Ptr, GroupGeometry Geometry);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VLSLoad ||
           I->getOpcode() == VPInstruction::VLSGather;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// VLSStore or VLSScatter; operands: the stored value, the pointer.
class VPVLSStore : public VPVLSLoadStoreBase {
public:
  VPVLSStore(unsigned Opcode, VPValue *Value, VPValue *Ptr,
             GroupGeometry Geometry);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VLSStore ||
           I->getOpcode() == VPInstruction::VLSScatter;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// One member's values of a group load (VLSExtract) or into a group store
/// (VLSInsert).
class VPVLSMemberInst : public VPInstruction {
public:
  unsigned getOffset() const { return Offset; }
  unsigned getDistanceMagnitude() const { return DistanceMagnitude; }
  bool isNegativeDistance() const { return NegativeDistance; }
  unsigned getNumMembers() const { return NumMembers; }
  /// (member bits / group element bits, remainder) under the plan's data
  /// layout; the instruction must sit in a plan with a module.
  std::pair<unsigned, unsigned> getNumGroupEltsPerValue() const;

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VLSExtract ||
           I->getOpcode() == VPInstruction::VLSInsert;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPVLSMemberInst(unsigned Opcode, Type *Ty, ArrayRef<VPValue *> Operands,
                  unsigned Offset, unsigned DistanceMagnitude,
                  bool NegativeDistance, unsigned NumMembers);
  virtual Type *getMemberType() const = 0;

  unsigned Offset;
  unsigned DistanceMagnitude;
  bool NegativeDistance;
  unsigned NumMembers;
};

class VPVLSExtract : public VPVLSMemberInst {
public:
  VPVLSExtract(Type *MemberTy, VPValue *Group, unsigned Offset,
               unsigned DistanceMagnitude, bool NegativeDistance,
               unsigned NumMembers);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VLSExtract;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  Type *getMemberType() const override { return getType(); }
  VPInstruction *cloneImpl() const override;
};

class VPVLSInsert : public VPVLSMemberInst {
public:
  VPVLSInsert(VPValue *Group, VPValue *Member, unsigned Offset,
              unsigned DistanceMagnitude, bool NegativeDistance,
              unsigned NumMembers);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::VLSInsert;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  Type *getMemberType() const override { return getOperand(1)->getType(); }
  VPInstruction *cloneImpl() const override;
};

/// Memory update with possible lane conflicts of HIR plans; owns a region,
/// which is operand 1. Cannot be cloned.
class VPGeneralMemOptConflict : public VPInstruction {
public:
  VPGeneralMemOptConflict(Type *Ty, VPValue *Index,
                          std::unique_ptr<VPRegion> Region,
                          ArrayRef<VPValue *> LiveIns);
  ~VPGeneralMemOptConflict() override;
  VPRegion *getRegion() const { return Region.get(); }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::GeneralMemOptConflict;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  std::unique_ptr<VPRegion> Region;
};

/// A void-typed container of blocks, held by VPGeneralMemOptConflict.
/// Inside the blocks the values flowing into the region are its live-ins:
/// placeholders, in the order of the conflict's operands from 2 on.
class VPRegion : public VPValue {
public:
  explicit VPRegion(LLVMContext &Ctx);
  ~VPRegion() override;
  /// Takes ownership of `BB`.
  void addBlock(std::unique_ptr<VPBasicBlock> BB);
  ArrayRef<std::unique_ptr<VPBasicBlock>> blocks() const { return Blocks; }
  /// A new placeholder of type `Ty` for the next value flowing in.
  VPValue *addLiveIn(Type *Ty);
  unsigned getNumLiveIns() const { return LiveIns.size(); }
  /// The placeholder of the `I`-th value flowing in.
  VPValue *getLiveIn(unsigned I) const { return LiveIns[I].get(); }

  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPRegionSC;
  }

private:
  // Declared first: the blocks, which use the placeholders, go before them.
  SmallVector<std::unique_ptr<VPValue>, 2> LiveIns;
  SmallVector<std::unique_ptr<VPBasicBlock>, 2> Blocks;
};

class VPConflictInsn : public VPInstruction {
public:
  VPConflictInsn(Type *Ty, VPValue *Index);
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::ConflictInsn;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;
};

/// Conflict-free reduction of updates to one address: the lanes' index,
/// the element's old value and the lane's update; the type of `Update`.
class VPTreeConflict : public VPInstruction {
public:
  VPTreeConflict(VPValue *Index, VPValue *OldValue, VPValue *Update,
                 unsigned ReductionOpcode);
  unsigned getReductionOpcode() const { return ReductionOpcode; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::TreeConflict;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  unsigned ReductionOpcode;
};

/// The plan instructions whose only data is their operands and a type given
/// at construction (masks to integers, permutes, early-exit operations).
template <unsigned OpcodeID, typename Derived>
class VPTypedInst : public VPInstruction {
public:
  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == OpcodeID;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  /// Selects the constructor a clone is made with.
  struct CloneTag {};
  VPTypedInst(Type *Ty, ArrayRef<VPValue *> Operands)
      : VPInstruction(OpcodeID, Ty, Operands) {}
  VPInstruction *cloneImpl() const override {
    return new Derived(CloneTag(), getType(), operands());
  }
};

/// Mask to integer bits.
class VPConvertMaskToInt
    : public VPTypedInst<VPInstruction::ConvertMaskToInt, VPConvertMaskToInt> {
public:
  VPConvertMaskToInt(Type *Ty, VPValue *Mask) : VPTypedInst(Ty, {Mask}) {}
  VPConvertMaskToInt(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops)
      : VPTypedInst(Ty, Ops) {}
};

/// Lane permutation of `Value` by `Control`; the value's type.
class VPPermute : public VPTypedInst<VPInstruction::Permute, VPPermute> {
public:
  VPPermute(VPValue *Value, VPValue *Control)
      : VPTypedInst(Value->getType(), {Value, Control}) {}
  VPPermute(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops) : VPTypedInst(Ty, Ops) {}
};

/// Exit condition of an early-exit loop; i1.
class VPEarlyExitCond
    : public VPTypedInst<VPInstruction::EarlyExitCond, VPEarlyExitCond> {
public:
  explicit VPEarlyExitCond(VPValue *Cond);
  VPEarlyExitCond(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops)
      : VPTypedInst(Ty, Ops) {}
};

/// Lanes that still execute; the condition's type.
class VPEarlyExitExecMask
    : public VPTypedInst<VPInstruction::EarlyExitExecMask, VPEarlyExitExecMask> {
public:
  explicit VPEarlyExitExecMask(VPValue *Cond)
      : VPTypedInst(Cond->getType(), {Cond}) {}
  VPEarlyExitExecMask(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops)
      : VPTypedInst(Ty, Ops) {}
};

/// First exiting lane, of type `LaneTy`.
class VPEarlyExitLane
    : public VPTypedInst<VPInstruction::EarlyExitLane, VPEarlyExitLane> {
public:
  VPEarlyExitLane(Type *LaneTy, VPValue *Cond) : VPTypedInst(LaneTy, {Cond}) {}
  VPEarlyExitLane(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops)
      : VPTypedInst(Ty, Ops) {}
};

/// Which exit was taken; the phi's type.
class VPEarlyExitID : public VPTypedInst<VPInstruction::EarlyExitID, VPEarlyExitID> {
public:
  VPEarlyExitID(VPValue *Phi, VPValue *Selected)
      : VPTypedInst(Phi->getType(), {Phi, Selected}) {}
  VPEarlyExitID(CloneTag, Type *Ty, ArrayRef<VPValue *> Ops)
      : VPTypedInst(Ty, Ops) {}
};

/// The value of the exiting lane or of the last iteration; the type of the
/// compare's first operand.
class VPSelectValOrLane : public VPInstruction {
public:
  VPSelectValOrLane(VPInstruction *Cmp, VPValue *ExitLane, bool SelectKind);
  bool getSelectKind() const { return SelectKind; }

  static bool classof(const VPInstruction *I) {
    return I->getOpcode() == VPInstruction::SelectValOrLane;
  }
  static bool classof(const VPValue *V) {
    return isa<VPInstruction>(V) && classof(cast<VPInstruction>(V));
  }

protected:
  VPInstruction *cloneImpl() const override;

private:
  bool SelectKind;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONS_H
