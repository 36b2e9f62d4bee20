//===- VPBuilder.cpp - Creating plan instructions at a place --------------===//

#include "Vectorizer/VPlan/VPBuilder.h"

#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace llvm::vpo;

// Builds plan instructions at the builder's current block, position and debug location. The
// opcode-based helpers funnel into the generic instruction creator, while compares, phis, loads
// and stores construct their own classes through the header's `create` template, which allocates,
// links and then names. GEPs and calls with a given callee go straight to `insert` and so are not
// named here. An underlying IR value, where one is given, is attached after the instruction has
// been linked. The cast helpers at the end may hand back their input without creating anything.
VPInstruction *VPBuilder::createInstruction(unsigned Opcode, Type *Ty,
                                            ArrayRef<VPValue *> Operands,
                                            const Twine &Name) {
  return create<VPInstruction>(Name, Opcode, Ty, Operands);
}

VPInstruction *VPBuilder::createNaryOp(unsigned Opcode, Type *Ty,
                                       ArrayRef<VPValue *> Operands,
                                       Value *Underlying, const Twine &Name) {
  VPInstruction *I = createInstruction(Opcode, Ty, Operands, Name);
  // Without an underlying value the new instruction is left exactly as `createInstruction` made
  // it.
  if (Underlying)
    I->setUnderlyingValue(Underlying);
  return I;
}

VPInstruction *VPBuilder::createAdd(VPValue *LHS, VPValue *RHS,
                                    const Twine &Name) {
  return createInstruction(Instruction::Add, LHS->getType(), {LHS, RHS}, Name);
}

VPInstruction *VPBuilder::createSub(VPValue *LHS, VPValue *RHS,
                                    const Twine &Name) {
  return createInstruction(Instruction::Sub, LHS->getType(), {LHS, RHS}, Name);
}

VPInstruction *VPBuilder::createSelect(VPValue *Cond, VPValue *TrueV,
                                       VPValue *FalseV, const Twine &Name) {
  // The result type comes from `TrueV` alone, so the caller must pass a `FalseV` of the same type.
  return createInstruction(Instruction::Select, TrueV->getType(),
                           {Cond, TrueV, FalseV}, Name);
}

VPInstruction *VPBuilder::createNot(VPValue *V, const Twine &Name) {
  return createInstruction(VPInstruction::Not, V->getType(), {V}, Name);
}

VPInstruction *VPBuilder::createAllZeroCheck(VPValue *Mask, const Twine &Name) {
  // The result keeps the mask's own type instead of being reduced to a single bit type here.
  return createInstruction(VPInstruction::AllZeroCheck, Mask->getType(), {Mask},
                           Name);
}

VPInstruction *VPBuilder::createPred(VPValue *Cond) {
  return createInstruction(VPInstruction::Pred, Cond->getType(), {Cond});
}

VPCmpInst *VPBuilder::createCmpInst(CmpInst::Predicate Pred, VPValue *LHS,
                                    VPValue *RHS, const Twine &Name) {
  return create<VPCmpInst>(Name, LHS, RHS, Pred);
}

VPCmpInst *VPBuilder::createCmpInst(VPValue *LHS, VPValue *RHS, CmpInst *Cmp) {
  // Only the predicate is read from `Cmp`; the operands are the plan values passed in, not
  // translations of `Cmp`'s operands. `Cmp` must not be null.
  VPCmpInst *I = createCmpInst(Cmp->getPredicate(), LHS, RHS);
  I->setUnderlyingValue(Cmp);
  return I;
}

VPPHINode *VPBuilder::createPhiInstruction(Type *Ty, const Twine &Name) {
  // The phi is built from its type alone, so incoming values are added afterwards. It is linked at
  // the current position like other instructions, so the caller must first place the builder among
  // the block's phis.
  return create<VPPHINode>(Name, Ty);
}

VPPHINode *VPBuilder::createPhiInstruction(Instruction *Inst,
                                           const Twine &Name) {
  VPPHINode *Phi = createPhiInstruction(Inst->getType(), Name);
  Phi->setUnderlyingValue(Inst);
  return Phi;
}

VPLoadStoreInst *VPBuilder::createLoad(Type *Ty, VPValue *Ptr,
                                       Instruction *Underlying,
                                       const Twine &Name) {
  // The operand list is spelled as an `ArrayRef` because a bare braced list cannot be deduced by
  // the forwarding parameters of `create`.
  auto *Load = create<VPLoadStoreInst>(Name, Instruction::Load, Ty,
                                       ArrayRef<VPValue *>{Ptr});
  if (Underlying) {
    // The underlying value must be set before the metadata is read, since that read takes no
    // argument and works from what is attached.
    Load->setUnderlyingValue(Underlying);
    Load->readUnderlyingMetadata();
  }
  return Load;
}

VPLoadStoreInst *VPBuilder::createStore(VPValue *Val, VPValue *Ptr,
                                        Instruction *Underlying,
                                        const Twine &Name) {
  // Operand 0 is the stored value and operand 1 the pointer. A store yields nothing, so its type
  // is void, taken from the value's context.
  auto *Store = create<VPLoadStoreInst>(
      Name, Instruction::Store, Type::getVoidTy(Val->getType()->getContext()),
      ArrayRef<VPValue *>{Val, Ptr});
  if (Underlying) {
    Store->setUnderlyingValue(Underlying);
    Store->readUnderlyingMetadata();
  }
  return Store;
}

VPGEPInstruction *VPBuilder::createGEP(Type *SourceElementTy,
                                       Type *ResultElementTy, VPValue *Base,
                                       ArrayRef<VPValue *> Indices,
                                       Value *Underlying) {
  // `Base` supplies only the context for the fallback type.
  Type *Ty = Underlying ? Underlying->getType()
                        : PointerType::get(Base->getType()->getContext(), 0);
  auto *GEP = insert(new VPGEPInstruction(SourceElementTy, ResultElementTy, Ty,
                                          Base, Indices, /*InBounds=*/false));
  if (Underlying)
    GEP->setUnderlyingValue(Underlying);
  return GEP;
}

VPCallInstruction *VPBuilder::createCall(Function *F, ArrayRef<VPValue *> Args) {
  // The plan is reached through the insertion block because it owns the constant that stands for
  // `F`. With assertions disabled, a missing block or plan yields null, which callers must expect.
  VPlan *Plan = Block ? Block->getParent() : nullptr;
  assert(Plan && "calls by function need an insertion block in a plan");
  if (!Plan)
    return nullptr;
  VPConstant *Callee = Plan->getVPConstant(F);
  // The call is named after its callee, and the function type is passed along explicitly.
  return create<VPCallInstruction>(Callee->getName(), Callee, Args,
                                   F->getFunctionType());
}

VPCallInstruction *VPBuilder::createCall(VPValue *Callee,
                                         ArrayRef<VPValue *> Args,
                                         CallInst *Call) {
  // Needs no plan lookup, so this overload also works without an insertion block and then returns
  // an unlinked call.
  auto *I = insert(new VPCallInstruction(Callee, Args, Call));
  I->setUnderlyingValue(Call);
  return I;
}

/// Narrowing, widening or the value itself.
static VPValue *createCast(VPBuilder &B, VPValue *V, Type *Ty,
                           unsigned NarrowOpcode, unsigned WideOpcode) {
  Type *SrcTy = V->getType();
  // Equal types create no instruction, so the result may be defined far from the insertion point
  // and must not be assumed new.
  if (SrcTy == Ty)
    return V;
  // Scalar widths are compared, so vectors go by their elements: i64 to i32 gives 32 < 64 and
  // narrows, while i8 to i32 gives 32 < 8, which is false, and widens.
  unsigned Opcode = Ty->getScalarSizeInBits() < SrcTy->getScalarSizeInBits()
                        ? NarrowOpcode
                        : WideOpcode;
  return B.createInstruction(Opcode, Ty, {V});
}

VPValue *VPBuilder::createIntCast(VPValue *V, Type *Ty) {
  // Widening keeps the signed value: an i8 holding 0xFF becomes 0xFFFFFFFF as i32.
  return createCast(*this, V, Ty, Instruction::Trunc, Instruction::SExt);
}

VPValue *VPBuilder::createFPCast(VPValue *V, Type *Ty) {
  return createCast(*this, V, Ty, Instruction::FPTrunc, Instruction::FPExt);
}

VPValue *VPBuilder::createZExtOrTrunc(VPValue *V, Type *Ty) {
  // Widening fills with zeros: an i8 holding 0xFF becomes 255 as i32, where `createIntCast` would
  // give -1.
  return createCast(*this, V, Ty, Instruction::Trunc, Instruction::ZExt);
}
