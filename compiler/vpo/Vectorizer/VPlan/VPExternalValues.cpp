//===- VPExternalValues.cpp - Values outside the plans of a loop ----------===//

#include "Vectorizer/VPlan/VPExternalValues.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::vpo;

// Implements the values that plans of one loop share from outside themselves, and the container
// that hands them out. Constants, metadata and inline assembly are uniqued by their LLVM pointer,
// HIR definitions by a three-part key, while definitions made from LLVM values are appended
// without a lookup. Merge ids are plain positions: they index both the external uses and the
// original incoming values, so neither list may be reordered.
VPConstant::VPConstant(Constant *C)
    : VPValue(VPValue::VPConstantSC, C->getType(), C) {}

Constant *VPConstant::getConstant() const {
  return cast<Constant>(getUnderlyingValue());
}

VPConstantInt::VPConstantInt(ConstantInt *C) : VPConstant(C) {}

ConstantInt *VPConstantInt::getConstantInt() const {
  return cast<ConstantInt>(getUnderlyingValue());
}

uint64_t VPConstantInt::getZExtValue() const {
  return getConstantInt()->getZExtValue();
}

int64_t VPConstantInt::getSExtValue() const {
  return getConstantInt()->getSExtValue();
}

bool VPConstantInt::classof(const VPValue *V) {
  // The subclass has no id of its own, so the wrapped constant decides. The id test comes first
  // because other kinds of value may have no underlying value, which isa does not accept.
  return V->getVPValueID() == VPValue::VPConstantSC &&
         isa<ConstantInt>(V->getUnderlyingValue());
}

VPExternalDef::VPExternalDef(Type *Ty, Value *UV)
    : VPValue(VPValue::VPExternalDefSC, Ty, UV) {}

// No underlying LLVM value is set here; the key parts are stored so that Profile can rebuild the
// key used for the lookup.
VPExternalDef::VPExternalDef(Type *Ty, std::unique_ptr<VPOperandHIR> Operand,
                             const void *KeyNode, unsigned Symbase,
                             unsigned IVLevel)
    : VPValue(VPValue::VPExternalDefSC, Ty), OperandHIR(std::move(Operand)),
      KeyNode(KeyNode), KeySymbase(Symbase), KeyIVLevel(IVLevel) {}

VPExternalDef::~VPExternalDef() = default;

// Lookups and stored nodes both build their key here, so the two cannot disagree on the order or
// number of parts.
void VPExternalDef::profileKey(FoldingSetNodeID &ID, const void *Node,
                               unsigned Symbase, unsigned IVLevel) {
  ID.AddPointer(Node);
  ID.AddInteger(Symbase);
  ID.AddInteger(IVLevel);
}

void VPExternalDef::Profile(FoldingSetNodeID &ID) const {
  profileKey(ID, KeyNode, KeySymbase, KeyIVLevel);
}

VPMetadataAsValue::VPMetadataAsValue(MetadataAsValue *MD)
    : VPValue(VPValue::VPMetadataAsValueSC, MD->getType(), MD) {}

MetadataAsValue *VPMetadataAsValue::getMetadataAsValue() const {
  return cast<MetadataAsValue>(getUnderlyingValue());
}

VPInlineAsm::VPInlineAsm(InlineAsm *IA)
    : VPValue(VPValue::VPInlineAsmSC, IA->getType(), IA) {}

InlineAsm *VPInlineAsm::getInlineAsm() const {
  return cast<InlineAsm>(getUnderlyingValue());
}

VPExternalUse::VPExternalUse(Type *Ty, unsigned MergeId, PHINode *ExitPhi)
    : VPUser(VPValue::VPExternalUseSC, {}, Ty), MergeId(MergeId) {
  if (ExitPhi)
    setUnderlyingValue(ExitPhi);
}

VPExternalUse::~VPExternalUse() { dropAllReferences(); }

void VPExternalUse::addOperandWithUnderlyingValue(VPValue *V, Value *Underlying) {
  // Pads with nulls for operands that were added without an LLVM value. This must precede
  // addOperand: with two unpaired operands the list grows to 2 and the new value lands at index 2,
  // matching its operand.
  UnderlyingOperands.resize(getNumOperands(), nullptr);
  addOperand(V);
  UnderlyingOperands.push_back(Underlying);
}

void VPExternalUse::removeOperandAndUnderlying(unsigned I) {
  removeOperand(I);
  // The paired list may be shorter than the operand list, in which case there is nothing to erase.
  if (I < UnderlyingOperands.size())
    UnderlyingOperands.erase(UnderlyingOperands.begin() + I);
}

VPLiveInValue::VPLiveInValue(unsigned MergeId, Type *Ty)
    : VPValue(VPValue::VPLiveInValueSC, Ty), MergeId(MergeId) {
  setName("livein." + Twine(MergeId));
}

VPLiveOutValue::VPLiveOutValue(unsigned MergeId, VPValue *Operand)
    : VPUser(VPValue::VPLiveOutValueSC, {Operand}, Operand->getType()),
      MergeId(MergeId) {
  setName("liveout." + Twine(MergeId));
}

VPLiveOutValue::~VPLiveOutValue() { dropAllReferences(); }

VPExternalValues::VPExternalValues(Module *M) : M(M) {}

VPExternalValues::~VPExternalValues() {
  // The folding set only links the HIR definitions.
  SmallVector<VPExternalDef *, 8> HIRDefs;
  // The set's iterator follows links stored inside the definitions, so they are gathered before
  // the first one is deleted.
  for (VPExternalDef &D : ExternalDefsHIR)
    HIRDefs.push_back(&D);
  ExternalDefsHIR.clear();
  for (VPExternalDef *D : HIRDefs)
    delete D;
}

VPConstant *VPExternalValues::getVPConstant(Constant *C) {
  // Operator[] leaves a null slot on a miss, which is filled below. The reference holds only while
  // nothing else is inserted into the map.
  std::unique_ptr<VPConstant> &Slot = Constants[C];
  if (!Slot) {
    // Picking the subclass here is what makes the downcast allowed by VPConstantInt::classof
    // valid.
    if (auto *CI = dyn_cast<ConstantInt>(C))
      Slot.reset(new VPConstantInt(CI));
    else
      Slot.reset(new VPConstant(C));
  }
  return Slot.get();
}

VPExternalDef *VPExternalValues::getVPExternalDef(Value *V) {
  ExternalDefs.emplace_back(new VPExternalDef(V->getType(), V));
  return ExternalDefs.back().get();
}

VPExternalDef *VPExternalValues::findOrCreateHIRDef(
    const void *KeyNode, unsigned Symbase, unsigned IVLevel, Type *Ty,
    std::unique_ptr<VPOperandHIR> Operand) {
  FoldingSetNodeID ID;
  VPExternalDef::profileKey(ID, KeyNode, Symbase, IVLevel);
  void *InsertPos = nullptr;
  // On a hit the existing definition keeps its type and operand; the passed `Ty` is ignored and
  // `Operand` is freed on return.
  if (VPExternalDef *D = ExternalDefsHIR.FindNodeOrInsertPos(ID, InsertPos))
    return D;
  auto *D = new VPExternalDef(Ty, std::move(Operand), KeyNode, Symbase, IVLevel);
  ExternalDefsHIR.InsertNode(D, InsertPos);
  return D;
}

VPExternalDef *
VPExternalValues::getVPExternalDefForSymbase(unsigned Symbase) const {
  FoldingSetNodeID ID;
  // Temps use the key (null, symbase, 0) and induction variables (null, 0, level): symbase 7 gives
  // (null, 7, 0), level 2 gives (null, 0, 2). Conditions are told apart by their node pointer.
  VPExternalDef::profileKey(ID, nullptr, Symbase, 0);
  void *InsertPos = nullptr;
  return ExternalDefsHIR.FindNodeOrInsertPos(ID, InsertPos);
}

VPExternalDef *VPExternalValues::getVPExternalDefForIV(unsigned IVLevel,
                                                       Type *Ty) {
  return findOrCreateHIRDef(nullptr, 0, IVLevel, Ty,
                            std::make_unique<VPIndVar>(IVLevel));
}

VPExternalDef *
VPExternalValues::getVPExternalDefForIfCond(const loopopt::HLIf *If) {
  assert(M && "making an i1 definition needs the module's context");
  return findOrCreateHIRDef(If, 0, 0, Type::getInt1Ty(M->getContext()),
                            std::make_unique<VPIfCond>(If));
}

VPExternalUse *
VPExternalValues::insertExternalUse(std::unique_ptr<VPExternalUse> U,
                                    unsigned MergeId) {
  // With three uses present, the next id must be 3, since getExternalUse indexes the list by merge
  // id.
  assert(MergeId == ExternalUses.size() && U->getMergeId() == MergeId &&
         "a use's merge id is its position");
  (void)MergeId;
  ExternalUses.push_back(std::move(U));
  return ExternalUses.back().get();
}

VPExternalUse *VPExternalValues::createVPExternalUseNoIR(Type *Ty) {
  unsigned MergeId = ExternalUses.size();
  return insertExternalUse(std::make_unique<VPExternalUse>(Ty, MergeId), MergeId);
}

VPMetadataAsValue *VPExternalValues::getVPMetadataAsValue(MetadataAsValue *MD) {
  std::unique_ptr<VPMetadataAsValue> &Slot = MDWrappers[MD];
  if (!Slot)
    Slot.reset(new VPMetadataAsValue(MD));
  return Slot.get();
}

VPInlineAsm *VPExternalValues::getVPInlineAsm(InlineAsm *IA) {
  std::unique_ptr<VPInlineAsm> &Slot = InlineAsms[IA];
  if (!Slot)
    Slot.reset(new VPInlineAsm(IA));
  return Slot.get();
}

void VPExternalValues::allocateOriginalIncomingValues(int N) {
  // A negative count is treated as zero and empties the list; otherwise entries below `N` keep
  // their values.
  OriginalIncoming.resize(N < 0 ? 0 : N, nullptr);
}

void VPExternalValues::setOriginalIncomingValue(unsigned MergeId, VPValue *V) {
  // Ids may arrive in any order: setting id 5 in a list of two grows it to six, with slots 2 to 4
  // null.
  if (MergeId >= OriginalIncoming.size())
    OriginalIncoming.resize(MergeId + 1, nullptr);
  OriginalIncoming[MergeId] = V;
}

const ScalarInOutList *
VPExternalValues::getScalarLoopInOuts(const Loop *L) const {
  // Uses find, not operator[], so that asking about an unknown loop returns null and does not
  // create an empty list.
  auto It = ScalarInOuts.find(L);
  return It == ScalarInOuts.end() ? nullptr : &It->second;
}
