//===- VPInstructions.cpp - Classes of plan instructions ------------------===//

#include "Vectorizer/VPlan/VPInstructions.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/ProfDataUtils.h"

using namespace llvm;
using namespace llvm::vpo;

// --- Compares -------------------------------------------------------------

Type *VPCmpInst::getResultType(Type *OperandTy) {
  Type *I1 = Type::getInt1Ty(OperandTy->getContext());
  // A vector compare yields one i1 per element, so <4 x float> gives <4 x i1>; passing the
  // ElementCount on keeps scalable vectors scalable.
  if (auto *VT = dyn_cast<VectorType>(OperandTy))
    return VectorType::get(I1, VT->getElementCount());
  return I1;
}

unsigned VPCmpInst::getOpcodeForPredicate(Predicate P) {
  return CmpInst::isIntPredicate(P) ? Instruction::ICmp : Instruction::FCmp;
}

// Opcode and result type are both derived from the arguments, so a compare cannot be built with an
// opcode that contradicts its predicate.
VPCmpInst::VPCmpInst(VPValue *LHS, VPValue *RHS, Predicate Pred)
    : VPInstruction(getOpcodeForPredicate(Pred), getResultType(LHS->getType()),
                    {LHS, RHS}),
      Pred(Pred) {}

void VPCmpInst::setPredicate(Predicate P) {
  Pred = P;
  // The opcode must follow the predicate: going from an integer to a floating-point predicate
  // turns ICmp into FCmp, and with it changes the operator kind.
  setOpcode(getOpcodeForPredicate(P));
}

VPInstruction *VPCmpInst::cloneImpl() const {
  return new VPCmpInst(getOperand(0), getOperand(1), Pred);
}

// --- Loads and stores -----------------------------------------------------

bool VPLoadStoreInst::isLoadLikeOpcode(unsigned Opcode) {
  return Opcode == Instruction::Load || Opcode == VPInstruction::ExpandLoad ||
         Opcode == VPInstruction::ExpandLoadNonu;
}

bool VPLoadStoreInst::isStoreLikeOpcode(unsigned Opcode) {
  return Opcode == Instruction::Store || Opcode == VPInstruction::CompressStore ||
         Opcode == VPInstruction::CompressStoreNonu;
}

VPLoadStoreInst::VPLoadStoreInst(unsigned Opcode, Type *Ty,
                                 ArrayRef<VPValue *> Operands)
    : VPInstruction(Opcode, Ty, Operands) {
  // The two opcode lists above are the only ones this class accepts; a new memory opcode has to
  // join one of them, since the accessors choose the operand layout by that split.
  assert((isLoadLikeOpcode(Opcode) || isStoreLikeOpcode(Opcode)) &&
         "not a memory opcode");
}

// The stored value is operand 0. On a load, operand 0 would not be a stored value, hence the
// assertion.
VPValue *VPLoadStoreInst::getValueOperand() const {
  assert(!isLoadLike() && "loads store no value");
  return getOperand(0);
}

Type *VPLoadStoreInst::getValueType() const {
  // A store has no result, so its value type comes from the stored operand; a load's is its own
  // result type.
  return isLoadLike() ? getType() : getOperand(0)->getType();
}

unsigned VPLoadStoreInst::getPointerAddressSpace() const {
  return getPointerOperand()->getType()->getPointerAddressSpace();
}

using MetadataPairs = SmallVectorImpl<std::pair<unsigned, MDNode *>>;

// Returns the first match, which is enough because setMetadataIn keeps at most one entry per kind.
// Null means the kind is absent or was set to a null node.
static MDNode *findMetadata(const MetadataPairs &List, unsigned Kind) {
  for (const auto &[K, Node] : List)
    if (K == Kind)
      return Node;
  return nullptr;
}

/// Replaces the node of an existing kind or appends.
static void setMetadataIn(MetadataPairs &List, unsigned Kind, MDNode *Node) {
  // The binding is a reference, so assigning to N changes the list itself.
  for (auto &[K, N] : List)
    if (K == Kind) {
      N = Node;
      return;
    }
  List.push_back({Kind, Node});
}

MDNode *VPLoadStoreInst::getMetadata(unsigned Kind) const {
  return findMetadata(Metadata, Kind);
}

void VPLoadStoreInst::setMetadata(unsigned Kind, MDNode *Node) {
  setMetadataIn(Metadata, Kind, Node);
}

// Merges the metadata of the underlying instruction into the list: kinds found there overwrite,
// other kinds stay. Without an underlying instruction nothing changes.
void VPLoadStoreInst::readUnderlyingMetadata() {
  auto *I = dyn_cast_or_null<Instruction>(getUnderlyingValue());
  if (!I)
    return;
  SmallVector<std::pair<unsigned, MDNode *>, 6> All;
  I->getAllMetadata(All);
  for (const auto &[Kind, Node] : All)
    setMetadata(Kind, Node);
}

VPInstruction *VPLoadStoreInst::cloneImpl() const {
  // The constructor takes only opcode, type and operands, so each further field is copied by hand;
  // a field added to the class must be added here too. Metadata comes from this instruction rather
  // than the underlying one, so changes made in the plan survive.
  auto *Clone = new VPLoadStoreInst(getOpcode(), getType(), operands());
  Clone->AlignLog2 = AlignLog2;
  Clone->Ordering = Ordering;
  Clone->Volatile = Volatile;
  Clone->ReverseAccessAllowed = ReverseAccessAllowed;
  Clone->SyncScope = SyncScope;
  Clone->Metadata = Metadata;
  return Clone;
}

// --- Phis and blends ------------------------------------------------------

VPPHINode::VPPHINode(Type *Ty) : VPInstruction(Instruction::PHI, Ty, {}) {}

int VPPHINode::getBlockIndex(const VPBasicBlock *BB) const {
  for (unsigned I = 0, E = Blocks.size(); I != E; ++I)
    if (Blocks[I] == BB)
      return I;
  return -1;
}

VPValue *VPPHINode::getIncomingValue(const VPBasicBlock *BB) const {
  int Idx = getBlockIndex(BB);
  assert(Idx >= 0 && "not an incoming block of the phi");
  // With assertions off, an unknown block gives null instead of an access at index -1.
  return Idx < 0 ? nullptr : getOperand(Idx);
}

// Value and block are appended together; adding only one would shift the pairing for later
// entries.
void VPPHINode::addIncoming(VPValue *V, VPBasicBlock *BB) {
  addOperand(V);
  Blocks.push_back(BB);
}

void VPPHINode::removeIncomingValue(unsigned I) {
  removeOperand(I);
  Blocks.erase(Blocks.begin() + I);
}

// Removes one entry only; a block listed twice still has its second entry afterwards.
void VPPHINode::removeIncomingValue(const VPBasicBlock *BB) {
  int Idx = getBlockIndex(BB);
  assert(Idx >= 0 && "not an incoming block of the phi");
  if (Idx >= 0)
    removeIncomingValue(static_cast<unsigned>(Idx));
}

// Empties both parallel lists, leaving a phi that can be filled again with addIncoming.
void VPPHINode::clear() {
  removeAllOperands();
  Blocks.clear();
}

VPInstruction *VPPHINode::cloneImpl() const {
  // Starts empty and re-adds each pair so that operands and blocks stay in step. The copy names
  // the same values and blocks as the original; a caller duplicating a region has to remap them.
  auto *Clone = new VPPHINode(getType());
  for (unsigned I = 0, E = getNumIncomingValues(); I != E; ++I)
    Clone->addIncoming(getIncomingValue(I), getIncomingBlock(I));
  return Clone;
}

VPBlendInst::VPBlendInst(Type *Ty) : VPInstruction(VPInstruction::Blend, Ty, {}) {}

// Operands are stored in pairs of value and condition, so the operand count stays even.
void VPBlendInst::addIncoming(VPValue *V, VPValue *Cond, VPlan *Plan) {
  // A null condition means the value is taken unconditionally, which is stored as the constant
  // true so that readers always find a predicate. Without a plan to make that constant nothing is
  // added, not even the value, which keeps the pairs whole.
  if (!Cond) {
    assert(Plan && "a blend without condition needs the plan's true");
    if (!Plan)
      return;
    Cond = Plan->getVPConstant(ConstantInt::getTrue(Plan->getLLVMContext()));
  }
  addOperand(V);
  addOperand(Cond);
}

VPInstruction *VPBlendInst::cloneImpl() const {
  auto *Clone = new VPBlendInst(getType());
  // Stored predicates are non-null, as addIncoming replaced any missing one, so no plan has to be
  // passed here.
  for (unsigned I = 0, E = getNumIncomingValues(); I != E; ++I)
    Clone->addIncoming(getIncomingValue(I), getIncomingPredicate(I));
  return Clone;
}

// --- Calls ----------------------------------------------------------------

/// Arguments, then the callee.
static SmallVector<VPValue *, 4> callOperands(VPValue *Callee,
                                              ArrayRef<VPValue *> Args) {
  SmallVector<VPValue *, 4> Ops(Args.begin(), Args.end());
  Ops.push_back(Callee);
  return Ops;
}

// Operands must already be in the order of callOperands, callee last. No call data is set here;
// cloneImpl adds it with copyCallDataFrom.
VPCallInstruction::VPCallInstruction(unsigned Opcode, Type *Ty,
                                     ArrayRef<VPValue *> Operands)
    : VPInstruction(Opcode, Ty, Operands) {}

VPCallInstruction::VPCallInstruction(VPValue *Callee, ArrayRef<VPValue *> Args,
                                     CallInst *Call)
    : VPInstruction(Instruction::Call, Call->getType(),
                    callOperands(Callee, Args)),
      FnTy(Call->getFunctionType()), OrigCall(Call),
      OrigCC(Call->getCallingConv()) {
  // Only the tag of each bundle is recorded here, not its inputs.
  for (unsigned I = 0, E = Call->getNumOperandBundles(); I != E; ++I)
    BundleTags.push_back(Call->getOperandBundleAt(I).getTagName());
  // Attributes of the call fix the scenario up front. kernel-uniform-call is tested first and wins
  // when both are present.
  if (Call->hasFnAttr("kernel-uniform-call"))
    Scenario = DoNotWiden;
  else if (Call->hasFnAttr("unmasked"))
    Scenario = UnmaskedVectorVariant;
}

// For calls made by the vectoriser: with no original call, attribute questions fall back to the
// called function and resetVecScenario keeps most decisions.
VPCallInstruction::VPCallInstruction(VPValue *Callee, ArrayRef<VPValue *> Args,
                                     FunctionType *FTy)
    : VPInstruction(Instruction::Call, FTy->getReturnType(),
                    callOperands(Callee, Args)),
      FnTy(FTy) {}

// Null for an indirect callee, and also when the function's type differs from the original call's
// type, since then the function's signature does not describe the call.
Function *VPCallInstruction::getCalledFunction() const {
  auto *C = dyn_cast<VPConstant>(getCallee());
  auto *F = C ? dyn_cast<Function>(C->getConstant()) : nullptr;
  if (!F)
    return nullptr;
  if (OrigCall && F->getFunctionType() != OrigCall->getFunctionType())
    return nullptr;
  return F;
}

Intrinsic::ID VPCallInstruction::getIntrinsicID() const {
  Function *F = getCalledFunction();
  // Indirect and mismatched calls report not_intrinsic, the same as calls to ordinary functions.
  return F ? F->getIntrinsicID() : Intrinsic::not_intrinsic;
}

bool VPCallInstruction::isIntrinsicFromList(ArrayRef<Intrinsic::ID> IDs) const {
  Intrinsic::ID ID = getIntrinsicID();
  // The first test keeps an ordinary call from matching a list that happens to contain
  // not_intrinsic.
  return ID != Intrinsic::not_intrinsic && is_contained(IDs, ID);
}

bool VPCallInstruction::isLifetimeStartOrEndIntrinsic() const {
  return isIntrinsicFromList({Intrinsic::lifetime_start, Intrinsic::lifetime_end});
}

// The mark counts on the call or on the called function. The second check matters when there is no
// original call or the callee was replaced.
bool VPCallInstruction::isKernelCallOnce() const {
  if (OrigCall && OrigCall->hasFnAttr("kernel-call-once"))
    return true;
  Function *F = getCalledFunction();
  return F && F->hasFnAttribute("kernel-call-once");
}

bool VPCallInstruction::hasFnAttr(StringRef Name) const {
  // When an original call exists its answer is final; the current callee is asked only without
  // one.
  if (OrigCall)
    return OrigCall->hasFnAttr(Name);
  Function *F = getCalledFunction();
  return F && F->hasFnAttribute(Name);
}

// Prepares the call for a decision at a new VF by dropping what was chosen for the previous one. A
// call matched to a vector variant at VF 4 and reset with 8 ends with VF and VecFnVF both 8, no
// variant and an undecided scenario.
void VPCallInstruction::resetVecScenario(unsigned VF) {
  VecProperties.VF = VF;
  VecProperties.VecFnVF = VF;
  // A remark explains this VF's serialisation or refusal; a call decided
  // otherwise at the next VF must not carry it.
  VecProperties.Remark = 0;
  // Undone ahead of the early return below, so that a call-once decision lapses for calls without
  // an original call as well.
  if (VecProperties.Flags & CallVecProperties::CallOnceAtThisVFBit) {
    Scenario = Undecided;
    VecProperties.Flags &= ~CallVecProperties::CallOnceAtThisVFBit;
  }
  // Calls with neither an original call nor bundles keep their scenario and chosen function across
  // VFs.
  if (!OrigCall && BundleTags.empty())
    return;
  // An unmasked variant the call itself asks for holds at every VF; one
  // chosen for a masked call is this VF's decision only.
  if (Scenario != DoNotWiden &&
      !(Scenario == UnmaskedVectorVariant && OrigCall && OrigCall->hasFnAttr("unmasked")))
    Scenario = Undecided;
  // The chosen function goes even when the scenario is kept: an unmasked call stays unmasked but
  // needs a variant matching the new VF.
  VecProperties.MatchedVecVariant.reset();
  VecProperties.MatchedVecVariantIndex = 0;
  VecProperties.VectorLibraryFn.reset();
  VecProperties.VectorIntrinsic = 0;
  VecProperties.Flags &= ~CallVecProperties::SynthesizedMaskBit;
}

// False means a call-once mark forbids one copy per lane; the scenario is then left as it was, and
// the caller has to pick something else.
bool VPCallInstruction::setShouldBeSerialized() {
  if (isKernelCallOnce())
    return false;
  Scenario = Serialization;
  return true;
}

void VPCallInstruction::setVectorizeWithVectorVariant(const VFInfo &Variant,
                                                      unsigned VariantIndex,
                                                      bool SynthesizedMask) {
  Scenario = VectorVariant;
  VecProperties.MatchedVecVariant = Variant;
  VecProperties.MatchedVecVariantIndex = VariantIndex;
  // The variant's own lane count may differ from the VF being planned: at VF 8 a four-lane variant
  // records 4. For scalable variants this is the known minimum.
  VecProperties.VecFnVF = Variant.Shape.VF.getKnownMinValue();
  // The bit is written both ways, because an earlier decision may have left it set.
  if (SynthesizedMask)
    VecProperties.Flags |= CallVecProperties::SynthesizedMaskBit;
  else
    VecProperties.Flags &= ~CallVecProperties::SynthesizedMaskBit;
}

// Records the variant without touching the scenario or the mask bit, so it suits a call whose
// scenario is already fixed; setVectorizeWithUnmaskedVariant sets those two as well.
void VPCallInstruction::setUnmaskedVectorVariant(const VFInfo &Variant,
                                                 unsigned VariantIndex) {
  VecProperties.MatchedVecVariant = Variant;
  VecProperties.MatchedVecVariantIndex = VariantIndex;
  VecProperties.VecFnVF = Variant.Shape.VF.getKnownMinValue();
}

void VPCallInstruction::setVectorizeWithUnmaskedVariant(const VFInfo &Variant,
                                                        unsigned VariantIndex) {
  Scenario = UnmaskedVectorVariant;
  setUnmaskedVectorVariant(Variant, VariantIndex);
  // An unmasked variant takes no mask, so a mark left by an earlier masked choice must go.
  VecProperties.Flags &= ~CallVecProperties::SynthesizedMaskBit;
}

// A library function is known by name rather than by a VFInfo, so its lane count has to be passed
// in.
void VPCallInstruction::setVectorizeWithLibraryFn(StringRef Name, unsigned VecFnVF,
                                                  bool SynthesizedMask) {
  Scenario = LibraryFunc;
  VecProperties.VectorLibraryFn = Name;
  VecProperties.VecFnVF = VecFnVF;
  if (SynthesizedMask)
    VecProperties.Flags |= CallVecProperties::SynthesizedMaskBit;
  else
    VecProperties.Flags &= ~CallVecProperties::SynthesizedMaskBit;
}

// Sets only the scenario and the intrinsic; VecFnVF and the mask flag keep their values.
void VPCallInstruction::setVectorizeWithIntrinsic(Intrinsic::ID ID) {
  Scenario = TrivialVectorIntrinsic;
  VecProperties.VectorIntrinsic = ID;
}

bool VPCallInstruction::isZemyxIndirectCall() const {
  static constexpr StringRef Prefix = "__zemyx_indirect_call";
  Function *F = getCalledFunction();
  if (!F)
    return false;
  StringRef Name = F->getName();
  // The prefix has 21 characters, so the length test admits the bare prefix and anything longer.
  return Name.size() > 20 && Name.starts_with(Prefix);
}

// Copies the call state that is not an operand, including the vectorisation decision. Operands,
// underlying value and operator flags are not touched.
void VPCallInstruction::copyCallDataFrom(const VPCallInstruction &Other) {
  VecProperties = Other.VecProperties;
  Scenario = Other.Scenario;
  FnTy = Other.FnTy;
  OrigCall = Other.OrigCall;
  OrigCC = Other.OrigCC;
  BundleTags = Other.BundleTags;
}

VPInstruction *VPCallInstruction::cloneImpl() const {
  auto *Clone = new VPCallInstruction(getOpcode(), getType(), operands());
  Clone->copyCallDataFrom(*this);
  return Clone;
}

// Replaces the callee and optionally the arguments of Orig. Leaving Args out reuses the old
// arguments, with drop_back removing the old callee; an empty list instead means a call without
// arguments.
VPTransformLibraryCall::VPTransformLibraryCall(
    VPCallInstruction &Orig, VPValue *NewCallee, FunctionType *NewFnTy,
    std::optional<ArrayRef<VPValue *>> Args)
    : VPCallInstruction(
          VPInstruction::TransformLibraryCall, NewFnTy->getReturnType(),
          callOperands(NewCallee,
                       Args ? *Args : Orig.operands().drop_back())) {
  // This overwrites function type and scenario with those of Orig, so the new type and LibraryFunc
  // must be set after it. OrigCall still names the original call.
  copyCallDataFrom(Orig);
  setFunctionType(NewFnTy);
  copyUnderlyingFrom(Orig);
  copyAttributesFrom(Orig);
  Scenario = LibraryFunc;
}


// --- Addresses and aggregates ---------------------------------------------

/// Base, then indices.
static SmallVector<VPValue *, 4> prepend(VPValue *First,
                                         ArrayRef<VPValue *> Rest) {
  SmallVector<VPValue *, 4> Ops{First};
  Ops.append(Rest.begin(), Rest.end());
  return Ops;
}

// Only base and indices are operands. The element types and the inbounds flag are fields, because
// a pointer type does not tell what it points to.
VPGEPInstruction::VPGEPInstruction(Type *SourceElementTy, Type *ResultElementTy,
                                   Type *Ty, VPValue *Base,
                                   ArrayRef<VPValue *> Indices, bool InBounds)
    : VPInstruction(Instruction::GetElementPtr, Ty, prepend(Base, Indices)),
      InBounds(InBounds), SourceElementTy(SourceElementTy),
      ResultElementTy(ResultElementTy) {}

VPInstruction *VPGEPInstruction::cloneImpl() const {
  // The constructor puts the base back in front, so the indices are passed without operand 0.
  return new VPGEPInstruction(SourceElementTy, ResultElementTy, getType(),
                              getOperand(0), operands().drop_front(), InBounds);
}

// Flattens the dimensions: after the base come lower bound, stride and index for each one, while
// the structure offsets of all dimensions share one array. Two dimensions with 2 and 1 offsets get
// the ranges 0 to 2 and 2 to 3, end excluded.
VPSubscriptInst::VPSubscriptInst(Type *Ty, VPValue *Base, ArrayRef<DimInfo> Dims)
    : VPInstruction(VPInstruction::Subscript, Ty, {Base}) {
  for (const DimInfo &D : Dims) {
    // Range ends are stored as uint16_t, so the total over all dimensions must not exceed 65535.
    assert(Offsets.size() + D.StructOffsets.size() <= UINT16_MAX &&
           "offset positions are 16-bit");
    addOperand(D.LowerBound);
    addOperand(D.StrideInBytes);
    addOperand(D.Index);
    auto Begin = static_cast<uint16_t>(Offsets.size());
    Offsets.append(D.StructOffsets.begin(), D.StructOffsets.end());
    this->Dims.push_back({D.Rank, Begin, static_cast<uint16_t>(Offsets.size()),
                          D.DimType, D.DimElementType});
  }
}

VPSubscriptInst::DimInfo VPSubscriptInst::dim(unsigned I) const {
  assert(I < Dims.size() && "dimension out of range");
  // Dimensions are numbered from the last one added. With three dimensions, dim(0) reads position
  // 2, whose operands are 7, 8 and 9.
  unsigned Pos = Dims.size() - 1 - I;
  const DimInfoWithoutOperands &D = Dims[Pos];
  DimInfo Info;
  Info.Rank = D.Rank;
  Info.LowerBound = getOperand(1 + 3 * Pos);
  Info.StrideInBytes = getOperand(2 + 3 * Pos);
  Info.Index = getOperand(3 + 3 * Pos);
  Info.DimType = D.DimType;
  Info.DimElementType = D.DimElementType;
  Info.StructOffsets.assign(Offsets.begin() + D.OffsetsBegin,
                            Offsets.begin() + D.OffsetsEnd);
  return Info;
}

VPInstruction *VPSubscriptInst::cloneImpl() const {
  // Passes the flat operand list on unchanged, so the copied records still point at the right
  // operands and offsets.
  auto *Clone = new VPSubscriptInst(getType(), operands());
  Clone->Dims = Dims;
  Clone->Offsets = Offsets;
  Clone->AddressFlags = AddressFlags;
  return Clone;
}

VPShuffleInst::VPShuffleInst(Type *Ty, VPValue *V1, VPValue *V2,
                             ArrayRef<int> Mask)
    : VPInstruction(Instruction::ShuffleVector, Ty, {V1, V2}),
      Mask(Mask.begin(), Mask.end()) {}

// Repeats the mask for VF copies of each input laid end to end. With two-element inputs, mask {0,
// 3} and VF 2, Wide is 4 and the result is {0, 5, 2, 7}.
void VPShuffleInst::getWidenedShuffleMask(unsigned VF,
                                          SmallVectorImpl<int> &Out) const {
  Out.clear();
  auto *VT = dyn_cast<FixedVectorType>(getOperand(0)->getType());
  assert(VT && "shuffles read fixed-width vectors");
  if (!VT)
    return;
  int N = VT->getNumElements();
  int Wide = static_cast<int>(VF) * N;
  for (int Lane = 0; Lane < static_cast<int>(VF); ++Lane)
    for (int M : Mask) {
      // A negative entry selects no element and stays -1; adding a lane offset could turn it into
      // a real index.
      if (M < 0)
        Out.push_back(-1);
      else if (M < N)
        Out.push_back(Lane * N + M);
      else
        Out.push_back(Wide + Lane * N + (M - N));
    }
}

VPInstruction *VPShuffleInst::cloneImpl() const {
  return new VPShuffleInst(getType(), getOperand(0), getOperand(1), Mask);
}

VPInsertExtractValue::VPInsertExtractValue(unsigned Opcode, Type *Ty,
                                           ArrayRef<VPValue *> Operands,
                                           ArrayRef<unsigned> Indices)
    : VPInstruction(Opcode, Ty, Operands),
      Indices(Indices.begin(), Indices.end()) {}

VPInstruction *VPInsertExtractValue::cloneImpl() const {
  // The indices are constants kept in a field, not operands, so they are passed separately.
  return new VPInsertExtractValue(getOpcode(), getType(), operands(), Indices);
}

// --- Branches -------------------------------------------------------------

VPBranchInst::VPBranchInst(Type *VoidTy, ArrayRef<VPValue *> Operands)
    : VPInstruction(Instruction::Br, VoidTy, Operands) {}

// A branch without operands has no successors.
VPBranchInst::VPBranchInst(LLVMContext &Ctx)
    : VPBranchInst(Type::getVoidTy(Ctx), {}) {}

// Blocks are values of the plan and appear as operands, so a successor is found through the
// ordinary operand and use lists.
VPBranchInst::VPBranchInst(VPBasicBlock *Succ)
    : VPBranchInst(Type::getVoidTy(Succ->getType()->getContext()), {Succ}) {}

VPBranchInst::VPBranchInst(VPBasicBlock *Succ0, VPBasicBlock *Succ1,
                           VPValue *Cond)
    : VPBranchInst(Type::getVoidTy(Succ0->getType()->getContext()),
                   {Succ0, Succ1, Cond}) {}

VPBasicBlock *VPBranchInst::getSuccessor(unsigned I) const {
  assert(I < getNumSuccessors() && "successor out of range");
  return cast<VPBasicBlock>(getOperand(I));
}

// Accepts only nodes with exactly two constant integer weights. The offset skips the leading name
// and, where present, the origin string, so both forms pass.
bool VPBranchInst::isValidBranchWeights(const MDNode *Node) {
  if (!Node || !isBranchWeightMD(Node))
    return false;
  unsigned Offset = getBranchWeightOffset(Node);
  if (Node->getNumOperands() != Offset + 2)
    return false;
  for (unsigned I = Offset; I != Offset + 2; ++I)
    if (!mdconst::dyn_extract<ConstantInt>(Node->getOperand(I)))
      return false;
  return true;
}

// The outputs are written only when true is returned; on false they keep their previous contents.
bool VPBranchInst::extractBranchWeights(uint32_t &TrueWeight,
                                        uint32_t &FalseWeight) const {
  if (!isValidBranchWeights(BranchWeights))
    return false;
  SmallVector<uint32_t, 2> Weights;
  // The qualifier is needed because this member function hides the LLVM function of the same name.
  if (!llvm::extractBranchWeights(BranchWeights, Weights) || Weights.size() != 2)
    return false;
  TrueWeight = Weights[0];
  FalseWeight = Weights[1];
  return true;
}

// Builds a new node because metadata nodes are shared and must not be edited in place. Weights 1
// and 9 become 9 and 1, and the leading operands are carried over. Absent or unusual weights are
// left as they are.
void VPBranchInst::swapBranchWeights() {
  if (!isValidBranchWeights(BranchWeights))
    return;
  unsigned Offset = getBranchWeightOffset(BranchWeights);
  SmallVector<Metadata *, 4> Ops;
  for (unsigned I = 0; I != Offset; ++I)
    Ops.push_back(BranchWeights->getOperand(I));
  Ops.push_back(BranchWeights->getOperand(Offset + 1));
  Ops.push_back(BranchWeights->getOperand(Offset));
  BranchWeights = MDNode::get(BranchWeights->getContext(), Ops);
}

// Exchanges the targets and their weights but not the condition. To keep the meaning of the
// branch, the caller must also invert the condition.
void VPBranchInst::swapSuccessors() {
  assert(getNumOperands() >= 2 && "a branch with one successor has no order");
  VPValue *S0 = getOperand(0);
  VPValue *S1 = getOperand(1);
  setOperand(0, S1);
  setOperand(1, S0);
  swapBranchWeights();
}

VPInstruction *VPBranchInst::cloneImpl() const {
  // Weights and loop metadata are fields, so copying the operands alone would lose them; both
  // copies share the same nodes.
  auto *Clone = new VPBranchInst(getType(), operands());
  Clone->BranchWeights = BranchWeights;
  Clone->LoopMD = LoopMD;
  return Clone;
}

VPHIRCopyInst::VPHIRCopyInst(VPValue *V)
    : VPInstruction(VPInstruction::HIRCopy, V->getType(), {V}) {}

VPInstruction *VPHIRCopyInst::cloneImpl() const {
  auto *Clone = new VPHIRCopyInst(getOperand(0));
  // The constructor derives everything from the copied value except this id, which has to be
  // carried over by hand.
  Clone->OriginPhiId = OriginPhiId;
  return Clone;
}

// --- Loop structure and code generation -----------------------------------

VPVectorTripCountCalculation::VPVectorTripCountCalculation(VPValue *OrigTripCount)
    : VPInstruction(VPInstruction::VectorTripCountCalculation,
                    OrigTripCount->getType(), {OrigTripCount}) {}

VPInstruction *VPVectorTripCountCalculation::cloneImpl() const {
  auto *Clone = new VPVectorTripCountCalculation(getOperand(0));
  // The unroll count is not an operand and would otherwise be lost in the copy.
  Clone->UF = UF;
  return Clone;
}

VPOrigTripCountCalculation::VPOrigTripCountCalculation(Type *TripCountTy,
                                                       Loop *OrigLoop,
                                                       VPLoop *PlanLoop)
    : VPInstruction(VPInstruction::OrigTripCountCalculation, TripCountTy, {}),
      OrigLoop(OrigLoop), PlanLoop(PlanLoop) {}

VPInstruction *VPOrigTripCountCalculation::cloneImpl() const {
  // The copy refers to the same two loops; neither is duplicated.
  return new VPOrigTripCountCalculation(getType(), OrigLoop, PlanLoop);
}

VPActiveLane::VPActiveLane(VPValue *Mask)
    : VPInstruction(VPInstruction::ActiveLane, Mask->getType(), {Mask}) {}

VPInstruction *VPActiveLane::cloneImpl() const {
  return new VPActiveLane(getOperand(0));
}

VPActiveLaneExtract::VPActiveLaneExtract(VPValue *V, VPValue *Lane)
    : VPInstruction(VPInstruction::ActiveLaneExtract, V->getType(), {V, Lane}) {}

VPInstruction *VPActiveLaneExtract::cloneImpl() const {
  return new VPActiveLaneExtract(getOperand(0), getOperand(1));
}

VPConstStepVector::VPConstStepVector(Type *Ty, int Start, int Step, int NumElts)
    : VPInstruction(VPInstruction::ConstStepVector, Ty, {}), Start(Start),
      Step(Step), NumElts(NumElts) {}

// With assertions off the result is null, which clone() passes on to its caller.
VPInstruction *VPConstStepVector::cloneImpl() const {
  assert(false && "constant step vectors are never cloned");
  return nullptr;
}

VPInvSCEVWrapper::VPInvSCEVWrapper(Type *Ty, VPlanSCEV *Expr)
    : VPInstruction(VPInstruction::InvSCEVWrapper, Ty, {}), Expr(Expr) {}

VPInstruction *VPInvSCEVWrapper::cloneImpl() const {
  // The expression is shared between the copies, not cloned.
  return new VPInvSCEVWrapper(getType(), Expr);
}

VPPushVF::VPPushVF(LLVMContext &Ctx, unsigned VF, unsigned UF)
    : VPInstruction(VPInstruction::PushVF, Type::getVoidTy(Ctx), {}), VF(VF),
      UF(UF) {}

VPInstruction *VPPushVF::cloneImpl() const {
  assert(false && "VF regions are never cloned");
  return nullptr;
}

// The adapter stands for a whole plan inside another one; its token type keeps it from being used
// as an ordinary value.
VPlanAdapter::VPlanAdapter(unsigned Opcode, VPlan &Plan)
    : VPInstruction(Opcode, Type::getTokenTy(Plan.getLLVMContext()), {}),
      Plan(Plan) {}

VPlanAdapter::VPlanAdapter(VPlan &Plan)
    : VPlanAdapter(VPInstruction::PlanAdapter, Plan) {}

VPInstruction *VPlanAdapter::cloneImpl() const {
  assert(false && "plan adapters are never cloned");
  return nullptr;
}

VPlanPeelAdapter::VPlanPeelAdapter(VPlan &Plan)
    : VPlanAdapter(VPInstruction::PlanPeelAdapter, Plan) {}

void VPlanPeelAdapter::setUpperBound(VPValue *UB) {
  // This getPlan returns the wrapped plan as a reference; it is not VPInstruction::getPlan, which
  // gives the plan holding the instruction.
  VPlan &P = getPlan();
  if (auto *Vector = dyn_cast<VPlanVector>(&P)) {
    VPLoopInfo *LI = Vector->getVPLoopInfo();
    // A vector plan without loops has no bound to change, so the request is dropped.
    if (!LI || LI->empty())
      return;
    // Only the first top-level loop is considered. The bound is replaced in its compare alone, so
    // other users of the old bound keep it, and nothing happens if either part is not found.
    auto [OldUB, Cmp] = (*LI->begin())->getLoopUpperBound();
    if (OldUB && Cmp)
      Cmp->replaceUsesOfWith(OldUB, UB, /*InvalidateIR=*/true);
    return;
  }
  // A scalar plan keeps its loop behind a single instruction, which is either a peel or a
  // remainder; if there is none, both casts give null and nothing is done.
  VPScalarLoopBase *Loop = cast<VPlanScalar>(P).getScalarLoopInst();
  if (auto *Peel = dyn_cast_or_null<VPScalarPeel>(Loop))
    Peel->setUpperBound(UB);
  else if (auto *Remainder = dyn_cast_or_null<VPScalarRemainder>(Loop))
    Remainder->setUpperBound(UB);
}

VPScalarLoopBase::VPScalarLoopBase(unsigned Opcode, LLVMContext &Ctx,
                                   ArrayRef<VPValue *> LiveIns)
    : VPInstruction(Opcode, Type::getTokenTy(Ctx), LiveIns) {}

// Gives null without asserting, so clone() on a scalar loop of a class that does not override this
// returns null and callers must check.
VPInstruction *VPScalarLoopBase::cloneImpl() const { return nullptr; }

/// Of the latch compare of `L`, the operand use that is loop-invariant.
static Use *findLoopInvariantLatchUse(const Loop *L) {
  // Needs a single latch ending in a conditional branch on a compare, and otherwise gives null.
  // For a compare of %iv.next with %n it returns the use of %n. Constants count as invariant, and
  // if both operands do, the first is taken.
  BasicBlock *Latch = L ? L->getLoopLatch() : nullptr;
  auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
  if (!Br || !Br->isConditional())
    return nullptr;
  auto *Cmp = dyn_cast<CmpInst>(Br->getCondition());
  if (!Cmp)
    return nullptr;
  for (Use &U : Cmp->operands())
    if (L->isLoopInvariant(U.get()))
      return &U;
  return nullptr;
}

Use *VPScalarPeel::findUpperBoundUseInLatch() const {
  return findLoopInvariantLatchUse(getLoop());
}

void VPScalarPeel::setUpperBound(VPValue *UB) {
  // The use is looked up afresh at each call, as the latch may have changed; it is null when no
  // such compare exists.
  VPPeelRemainderImpl::setUpperBound(UB, findUpperBoundUseInLatch());
}

Use *VPScalarRemainder::findUpperBoundUseInLatch() const {
  return findLoopInvariantLatchUse(getLoop());
}

void VPScalarRemainder::setUpperBound(VPValue *UB) {
  VPPeelRemainderImpl::setUpperBound(UB, findUpperBoundUseInLatch());
}

// --- Group accesses -------------------------------------------------------

VPVLSLoadStoreBase::VPVLSLoadStoreBase(unsigned Opcode, Type *Ty,
                                       ArrayRef<VPValue *> Operands,
                                       GroupGeometry Geometry)
    : VPInstruction(Opcode, Ty, Operands), Geometry(std::move(Geometry)) {}

MDNode *VPVLSLoadStoreBase::getMetadata(unsigned Kind) const {
  return findMetadata(Metadata, Kind);
}

void VPVLSLoadStoreBase::setMetadata(unsigned Kind, MDNode *Node) {
  setMetadataIn(Metadata, Kind, Node);
}

// Copies the fields that are not operands; the load and store clones both depend on it.
void VPVLSLoadStoreBase::copyGroupDataFrom(const VPVLSLoadStoreBase &Other) {
  Geometry = Other.Geometry;
  Metadata = Other.Metadata;
}

VPInstruction *VPVLSLoadStoreBase::cloneImpl() const { return nullptr; }

VPVLSLoad::VPVLSLoad(unsigned Opcode, Type *Ty, VPValue *Ptr,
                     GroupGeometry Geometry)
    : VPVLSLoadStoreBase(Opcode, Ty, {Ptr}, std::move(Geometry)) {}

VPInstruction *VPVLSLoad::cloneImpl() const {
  // An empty geometry satisfies the constructor and is overwritten at once by copyGroupDataFrom.
  auto *Clone = new VPVLSLoad(getOpcode(), getType(), getOperand(0), GroupGeometry());
  Clone->copyGroupDataFrom(*this);
  return Clone;
}

// The stored value comes first and the pointer second, while a group load has its pointer as
// operand 0.
VPVLSStore::VPVLSStore(unsigned Opcode, VPValue *Value, VPValue *Ptr,
                       GroupGeometry Geometry)
    : VPVLSLoadStoreBase(Opcode, Type::getVoidTy(Value->getType()->getContext()),
                         {Value, Ptr}, std::move(Geometry)) {}

VPInstruction *VPVLSStore::cloneImpl() const {
  auto *Clone = new VPVLSStore(getOpcode(), getOperand(0), getOperand(1), GroupGeometry());
  Clone->copyGroupDataFrom(*this);
  return Clone;
}

VPVLSMemberInst::VPVLSMemberInst(unsigned Opcode, Type *Ty,
                                 ArrayRef<VPValue *> Operands, unsigned Offset,
                                 unsigned DistanceMagnitude,
                                 bool NegativeDistance, unsigned NumMembers)
    : VPInstruction(Opcode, Ty, Operands), Offset(Offset),
      DistanceMagnitude(DistanceMagnitude), NegativeDistance(NegativeDistance),
      NumMembers(NumMembers) {}

// Gives how many whole group elements one member value covers, and the bits left over. An i64
// member in a group of i32 gives {2, 0}; an i8 member gives {0, 8}, as it fills only part of one
// element.
std::pair<unsigned, unsigned> VPVLSMemberInst::getNumGroupEltsPerValue() const {
  // The data layout is reached through the parent block, so the instruction must already be
  // inserted.
  VPlan *Plan = getPlan();
  assert(Plan && Plan->getDataLayout() && "needs the plan's data layout");
  const DataLayout &DL = *Plan->getDataLayout();
  Type *GroupTy = getOperand(0)->getType();
  Type *GroupElemTy = GroupTy->getScalarType();
  uint64_t MemberBits = DL.getTypeSizeInBits(getMemberType()).getFixedValue();
  uint64_t ElemBits = DL.getTypeSizeInBits(GroupElemTy).getFixedValue();
  assert(ElemBits && "group elements have a size");
  if (!ElemBits)
    return {0, 0};
  return {static_cast<unsigned>(MemberBits / ElemBits),
          static_cast<unsigned>(MemberBits % ElemBits)};
}

VPVLSExtract::VPVLSExtract(Type *MemberTy, VPValue *Group, unsigned Offset,
                           unsigned DistanceMagnitude, bool NegativeDistance,
                           unsigned NumMembers)
    : VPVLSMemberInst(VPInstruction::VLSExtract, MemberTy, {Group}, Offset,
                      DistanceMagnitude, NegativeDistance, NumMembers) {}

VPInstruction *VPVLSExtract::cloneImpl() const {
  return new VPVLSExtract(getType(), getOperand(0), Offset, DistanceMagnitude,
                          NegativeDistance, NumMembers);
}

// The result has the type of the group and not of the member, so one insert can feed the group
// operand of the next.
VPVLSInsert::VPVLSInsert(VPValue *Group, VPValue *Member, unsigned Offset,
                         unsigned DistanceMagnitude, bool NegativeDistance,
                         unsigned NumMembers)
    : VPVLSMemberInst(VPInstruction::VLSInsert, Group->getType(),
                      {Group, Member}, Offset, DistanceMagnitude,
                      NegativeDistance, NumMembers) {}

VPInstruction *VPVLSInsert::cloneImpl() const {
  return new VPVLSInsert(getOperand(0), getOperand(1), Offset, DistanceMagnitude,
                         NegativeDistance, NumMembers);
}

// --- Conflicts ------------------------------------------------------------

VPRegion::VPRegion(LLVMContext &Ctx)
    : VPValue(VPValue::VPRegionSC, Type::getVoidTy(Ctx)) {}

VPRegion::~VPRegion() {
  // Blocks may use each other's values in any direction. All references are dropped first, so that
  // no block is destroyed while another still uses its instructions.
  for (auto &BB : Blocks)
    BB->dropAllReferences();
}

// The region takes ownership and destroys the block with itself.
void VPRegion::addBlock(std::unique_ptr<VPBasicBlock> BB) {
  Blocks.push_back(std::move(BB));
}

namespace {
/// A value standing for what flows into a region. It has no subclass id of
/// its own (0): it is no instruction, constant or external value.
class VPRegionLiveIn final : public VPValue {
public:
  explicit VPRegionLiveIn(Type *Ty) : VPValue(0, Ty) {}
};
} // namespace

VPValue *VPRegion::addLiveIn(Type *Ty) {
  LiveIns.push_back(std::make_unique<VPRegionLiveIn>(Ty));
  // The region owns the live-in, and the pointer stays valid when the list grows because each one
  // is allocated separately.
  return LiveIns.back().get();
}

/// Index, region, live-ins.
static SmallVector<VPValue *, 4> conflictOperands(VPValue *Index,
                                                  VPRegion *Region,
                                                  ArrayRef<VPValue *> LiveIns) {
  SmallVector<VPValue *, 4> Ops{Index, Region};
  Ops.append(LiveIns.begin(), LiveIns.end());
  return Ops;
}

// The raw region pointer is read for the operands while the base class is being built, before the
// last initialiser moves ownership into the member.
VPGeneralMemOptConflict::VPGeneralMemOptConflict(
    Type *Ty, VPValue *Index, std::unique_ptr<VPRegion> Region,
    ArrayRef<VPValue *> LiveIns)
    : VPInstruction(VPInstruction::GeneralMemOptConflict, Ty,
                    conflictOperands(Index, Region.get(), LiveIns)),
      Region(std::move(Region)) {}

VPGeneralMemOptConflict::~VPGeneralMemOptConflict() {
  // The region dies with this instruction, which still names it.
  dropAllReferences();
}

VPInstruction *VPGeneralMemOptConflict::cloneImpl() const {
  assert(false && "conflict regions are never cloned");
  return nullptr;
}

VPConflictInsn::VPConflictInsn(Type *Ty, VPValue *Index)
    : VPInstruction(VPInstruction::ConflictInsn, Ty, {Index}) {}

VPInstruction *VPConflictInsn::cloneImpl() const {
  return new VPConflictInsn(getType(), getOperand(0));
}

// The result has the type of the update value. The reduction opcode is a field and is passed on
// again when cloning.
VPTreeConflict::VPTreeConflict(VPValue *Index, VPValue *OldValue,
                               VPValue *Update, unsigned ReductionOpcode)
    : VPInstruction(VPInstruction::TreeConflict, Update->getType(),
                    {Index, OldValue, Update}),
      ReductionOpcode(ReductionOpcode) {}

VPInstruction *VPTreeConflict::cloneImpl() const {
  return new VPTreeConflict(getOperand(0), getOperand(1), getOperand(2),
                            ReductionOpcode);
}

VPInstruction *VPTransformLibraryCall::cloneImpl() const {
  // Uses the constructor that takes the complete operand list, callee included. copyCallDataFrom
  // then restores the function type and the LibraryFunc scenario.
  auto *Clone = new VPTransformLibraryCall(getType(), operands());
  Clone->copyCallDataFrom(*this);
  return Clone;
}

// The result is a single i1 whatever the type of Cond, even when that is a vector.
VPEarlyExitCond::VPEarlyExitCond(VPValue *Cond)
    : VPTypedInst(Type::getInt1Ty(Cond->getType()->getContext()), {Cond}) {}

// The result type is that of the values compared, not the i1 of the compare itself.
VPSelectValOrLane::VPSelectValOrLane(VPInstruction *Cmp, VPValue *ExitLane,
                                     bool SelectKind)
    : VPInstruction(VPInstruction::SelectValOrLane,
                    Cmp->getOperand(0)->getType(), {Cmp, ExitLane}),
      SelectKind(SelectKind) {}

VPInstruction *VPSelectValOrLane::cloneImpl() const {
  // Operand 0 must still be an instruction when cloning; if it has been replaced by a constant,
  // the cast asserts.
  return new VPSelectValOrLane(cast<VPInstruction>(getOperand(0)),
                               getOperand(1), SelectKind);
}
