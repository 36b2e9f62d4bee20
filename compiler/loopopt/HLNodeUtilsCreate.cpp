//===- HLNodeUtilsCreate.cpp - Creation of HIR instructions ----------------===//
//
// The instruction creators of HLNodeUtils. A new HIR instruction has its
// values only as references, so each creator makes a dummy LLVM instruction
// of the right operation and types over undef placeholders, in the entry
// block before its terminator, and wraps it. A dummy also serves as the
// value of the new temp of a node created without an lvalue.
//
//===----------------------------------------------------------------------===//

#include "HLNodeUtils.h"

#include "DDRefUtils.h"
#include "framework/HIRFramework.h"

#include <llvm/IR/DataLayout.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/NoFolder.h>

using namespace llvm;
using namespace llvm::loopopt;

/// A builder that never folds, so placeholders are never folded away.
struct HLNodeUtils::DummyBuilder : IRBuilder<NoFolder> {
  // With no terminator in the entry block yet, the builder appends at the block's end. Either way
  // each new dummy lands after the earlier ones, so the order in the block is the order of
  // creation, which the region form of createAlloca relies on.
  explicit DummyBuilder(Function &F) : IRBuilder<NoFolder>(F.getContext()) {
    BasicBlock &Entry = F.getEntryBlock();
    if (Instruction *Term = Entry.getTerminator())
      SetInsertPoint(Term);
    else
      SetInsertPoint(&Entry);
  }
};

// Defined here because DummyBuilder is a complete type in this file, and deleting through a
// pointer to an incomplete type would not run its destructor.
void HLNodeUtils::DummyBuilderDeleter::operator()(DummyBuilder *B) const { delete B; }

// A function without blocks has no entry block to insert into, so it leaves Builder null and the
// asserts in the creators fire if one is called. A second call replaces the builder and deletes
// the previous one.
void HLNodeUtils::initDummyBuilder(Function &F) {
  Builder.reset(F.empty() ? nullptr : new DummyBuilder(F));
}

// Registers a dummy for eraseDummies. A creator must pass its dummy through here once, either
// directly or through createLvalHLInst or createNonLvalHLInst, or the placeholder stays in the
// function.
Instruction *HLNodeUtils::recordDummy(Instruction *I) {
  LastDummyInst = I;
  // FirstDummyInst is kept from the first call until eraseDummies resets it. As dummies are
  // inserted in creation order, it marks the earliest one in the block.
  if (!FirstDummyInst)
    FirstDummyInst = I;
  // The list holds weak handles, which turn null when the instruction is deleted elsewhere, so
  // eraseDummies can skip such entries instead of touching freed memory.
  Dummies.emplace_back(I);
  return I;
}

// Removes the recorded dummies from the function and resets the tracking state. References whose
// temps are still defined by a dummy must no longer be needed, as the instruction behind them goes
// away.
void HLNodeUtils::eraseDummies() {
  // Newest first: a later dummy never feeds an earlier one.
  for (WeakVH &Handle : reverse(Dummies))
    if (auto *I = dyn_cast_or_null<Instruction>(Handle)) {
      // LLVM does not allow deleting a value that still has uses. Remaining users get poison of
      // the same type, which keeps them well formed until they are removed or rewritten.
      if (!I->use_empty())
        I->replaceAllUsesWith(PoisonValue::get(I->getType()));
      I->eraseFromParent();
    }
  Dummies.clear();
  // Both pointers now refer to deleted instructions. A stale FirstDummyInst would be used as an
  // insertion point by the next region alloca.
  FirstDummyInst = LastDummyInst = nullptr;
}

// Fills operand 0, the result slot. With a null Lval the new temp is a self blob of the node's own
// instruction, so HInst must already wrap a dummy whose type is that of the result.
void HLNodeUtils::setLvalOrNewTemp(HLInst *HInst, RegDDRef *Lval) {
  HInst->setOperandDDRefImpl(Lval ? Lval : DDRU->createSelfBlobRef(HInst->getLLVMInstruction()),
                             0);
}

HLInst *HLNodeUtils::createHLInst(Instruction *I) { return new HLInst(*this, I); }

// The common path for nodes with a result: it records the dummy, wraps it and sets operand 0. The
// caller still has to set the inputs from slot 1 onwards.
HLInst *HLNodeUtils::createLvalHLInst(Instruction *I, RegDDRef *Lval) {
  recordDummy(I);
  auto *HInst = new HLInst(*this, I);
  setLvalOrNewTemp(HInst, Lval);
  return HInst;
}

// For instructions without a result of their own, such as stores and void calls. No temp is made
// and no operand is set, so the caller decides what slot 0 holds.
HLInst *HLNodeUtils::createNonLvalHLInst(Instruction *I) {
  recordDummy(I);
  return new HLInst(*this, I);
}

// Uses the destination type, which is the type the reference has after its own conversion. A
// reference with source type i32 and destination type i64 therefore gives an i64 placeholder.
static Value *undefOf(const RegDDRef *R) { return UndefValue::get(R->getDestType()); }

//===----------------------------------------------------------------------===//
// Binary operators
//===----------------------------------------------------------------------===//

HLInst *HLNodeUtils::createBinaryWithFlags(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                           const Twine &Name, RegDDRef *Lval, bool NUW,
                                           bool NSW, bool Exact, MDNode *FPMathTag) {
  assert(Builder && "no dummy builder");
  if (Opcode < Instruction::BinaryOpsBegin || Opcode >= Instruction::BinaryOpsEnd)
    Opcode = Instruction::And;
  // Two distinct placeholders: over one value twice, the dummy would tell
  // the analyses facts of an operation on equal operands (a square with
  // no-signed-wrap is not negative) that the temp it stands for lacks.
  auto *BO = cast<BinaryOperator>(Builder->CreateBinOp(Instruction::BinaryOps(Opcode),
                                                       undefOf(Op1),
                                                       PoisonValue::get(Op1->getDestType()),
                                                       Name, FPMathTag));
  // The flag setters are valid on their own operator classes only, so flags that the opcode cannot
  // carry are dropped. Add ignores Exact, UDiv ignores NUW and NSW, and FSub ignores all three.
  if (isa<OverflowingBinaryOperator>(BO)) {
    BO->setHasNoUnsignedWrap(NUW);
    BO->setHasNoSignedWrap(NSW);
  } else if (isa<PossiblyExactOperator>(BO)) {
    BO->setIsExact(Exact);
  }
  HLInst *HInst = createLvalHLInst(BO, Lval);
  // Slot 0 belongs to the result, so operands 0 and 1 of the dummy correspond to slots 1 and 2 of
  // the node.
  HInst->setOperandDDRefImpl(Op1, 1);
  HInst->setOperandDDRefImpl(Op2, 2);
  return HInst;
}

// One flag can serve as both NUW and exact because no opcode supports both. With HasNUWOrExact
// set, a Mul becomes nuw and a UDiv becomes exact.
HLInst *HLNodeUtils::createBinaryHLInstImpl(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                            const Twine &Name, RegDDRef *Lval,
                                            bool HasNUWOrExact, bool HasNSW,
                                            MDNode *FPMathTag) {
  return createBinaryWithFlags(Opcode, Op1, Op2, Name, Lval, HasNUWOrExact, HasNSW,
                               HasNUWOrExact, FPMathTag);
}

HLInst *HLNodeUtils::createBinaryHLInst(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                        const Twine &Name, RegDDRef *Lval,
                                        const BinaryOperator *Orig) {
  // The node starts with all flags clear, so without Orig it promises nothing about wrapping,
  // exactness or fast math.
  HLInst *HInst = createBinaryWithFlags(Opcode, Op1, Op2, Name, Lval, false, false, false,
                                        nullptr);
  // Copies the wrapping, exact and fast-math flags that both instructions support. An `add nsw` as
  // Orig makes a new Add nsw as well. The caller must know that these promises still hold for the
  // new operands.
  if (Orig)
    HInst->getLLVMInstruction()->copyIRFlags(Orig);
  return HInst;
}

// Meant for Add, Sub, Mul and Shl. On another opcode NUW and NSW have no effect, since
// createBinaryWithFlags applies them to overflowing operators only.
HLInst *HLNodeUtils::createOverflowingBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                            bool NUW, bool NSW, const Twine &Name,
                                            RegDDRef *Lval) {
  return createBinaryWithFlags(Opcode, Op1, Op2, Name, Lval, NUW, NSW, false, nullptr);
}

// Exact takes effect on the divisions and right shifts that can be exact, and is ignored on other
// opcodes.
HLInst *HLNodeUtils::createPossiblyExactBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                              bool Exact, const Twine &Name, RegDDRef *Lval) {
  return createBinaryWithFlags(Opcode, Op1, Op2, Name, Lval, false, false, Exact, nullptr);
}

HLInst *HLNodeUtils::createFPMathBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                       FastMathFlags FMF, const Twine &Name, RegDDRef *Lval) {
  HLInst *HInst = createBinaryWithFlags(Opcode, Op1, Op2, Name, Lval, false, false, false,
                                        nullptr);
  // setFastMathFlags asserts on an instruction that is not a floating-point operation, so for an
  // integer opcode the flags are dropped here.
  if (FMF.any() && isa<FPMathOperator>(HInst->getLLVMInstruction()))
    HInst->getLLVMInstruction()->setFastMathFlags(FMF);
  return HInst;
}

// Generates the creators for the four opcodes that can carry both wrap flags. The public parameter
// order, with Name and Lval before the flags, differs from that of createOverflowingBinOp, and the
// macro does the reordering.
#define ZEMYX_WRAPPING_CREATOR(NAME, OPCODE)                                                   \
  HLInst *HLNodeUtils::NAME(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval,   \
                            bool NUW, bool NSW) {                                              \
    return createOverflowingBinOp(Instruction::OPCODE, Op1, Op2, NUW, NSW, Name, Lval);        \
  }
ZEMYX_WRAPPING_CREATOR(createAdd, Add)
ZEMYX_WRAPPING_CREATOR(createSub, Sub)
ZEMYX_WRAPPING_CREATOR(createMul, Mul)
ZEMYX_WRAPPING_CREATOR(createShl, Shl)
#undef ZEMYX_WRAPPING_CREATOR

HLInst *HLNodeUtils::createUDiv(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval,
                                bool Exact) {
  // Exact promises a division without remainder: 12 / 4 may carry it, while 13 / 4 with the flag
  // yields poison.
  return createPossiblyExactBinOp(Instruction::UDiv, Op1, Op2, Exact, Name, Lval);
}
HLInst *HLNodeUtils::createAShr(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval,
                                bool Exact) {
  // Exact promises that no set bits are shifted out: 8 >> 2 may carry it, while 9 >> 2 with the
  // flag yields poison.
  return createPossiblyExactBinOp(Instruction::AShr, Op1, Op2, Exact, Name, Lval);
}
HLInst *HLNodeUtils::createURem(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval) {
  // This creator and the three bitwise ones below pass no Orig, so the dummy carries no optional
  // flags.
  return createBinaryHLInst(Instruction::URem, Op1, Op2, Name, Lval);
}
HLInst *HLNodeUtils::createAnd(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval) {
  return createBinaryHLInst(Instruction::And, Op1, Op2, Name, Lval);
}
HLInst *HLNodeUtils::createOr(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval) {
  return createBinaryHLInst(Instruction::Or, Op1, Op2, Name, Lval);
}
HLInst *HLNodeUtils::createXor(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval) {
  return createBinaryHLInst(Instruction::Xor, Op1, Op2, Name, Lval);
}
HLInst *HLNodeUtils::createFSub(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval,
                                MDNode *FPMathTag) {
  return createBinaryWithFlags(Instruction::FSub, Op1, Op2, Name, Lval, false, false, false,
                               FPMathTag);
}
// LLVM has no integer not instruction, so this is an xor with all ones. For Rval 5, the bits 0101
// become 1010 in the low four and ones above, which is -6.
HLInst *HLNodeUtils::createNot(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval) {
  RegDDRef *MinusOne = DDRU->createConstDDRef(Rval->getDestType(), -1);
  return createXor(Rval, MinusOne, Name, Lval);
}

//===----------------------------------------------------------------------===//
// Unary instructions, memory, casts, compares and selects
//===----------------------------------------------------------------------===//

HLInst *HLNodeUtils::createUnaryNode(Instruction *Dummy, RegDDRef *Rval, RegDDRef *Lval) {
  // Shared by the creators with one input and a result: it records and wraps the dummy, puts Lval
  // or a new temp in slot 0 and Rval in slot 1. The dummy must not have been recorded before.
  HLInst *HInst = createLvalHLInst(Dummy, Lval);
  HInst->setOperandDDRefImpl(Rval, 1);
  return HInst;
}

/// The undef pointer in the address space of `R`'s base.
static Value *undefPointerLike(const RegDDRef *R) {
  // The address space must be kept, as a load or store through a pointer of another space is a
  // different operation. A vector of pointers yields a scalar pointer of its space, and a base
  // that is no pointer falls back to space 0.
  Type *BaseTy = R->getBaseCE()->getDestType();
  unsigned AS = BaseTy->isPtrOrPtrVectorTy() ? BaseTy->getPointerAddressSpace() : 0;
  return UndefValue::get(PointerType::get(BaseTy->getContext(), AS));
}

HLInst *HLNodeUtils::createUnaryHLInstImpl(unsigned Opcode, RegDDRef *Rval, const Twine &Name,
                                           RegDDRef *Lval, Type *DestTy, MDNode *FPMathTag) {
  // Dispatches on the opcode. FPMathTag is used by FNeg only and DestTy by casts only, so the
  // other cases may be given null for them.
  assert(Builder && "no dummy builder");
  // Memory operations leave early because they need a pointer placeholder, which undefOf would not
  // give: it yields the type of the value.
  if (Opcode == Instruction::Load)
    return createLoad(Rval, Name, Lval);
  // For a store, Rval is the value and Lval the memory written, so unlike in the other cases Lval
  // may not be null.
  if (Opcode == Instruction::Store)
    return createStore(Rval, Name, Lval);
  Value *U = undefOf(Rval);
  Value *Dummy;
  if (Opcode == Instruction::FNeg)
    Dummy = Builder->CreateFNeg(U, Name, FPMathTag);
  else if (Opcode == Instruction::Freeze)
    Dummy = Builder->CreateFreeze(U, Name);
  else
    Dummy = Builder->CreateCast(Instruction::CastOps(Opcode), U, DestTy, Name);
  // The cast to Instruction needs a dummy that was really created. IRBuilder returns its operand
  // unchanged for a cast to the operand's own type, so a cast's DestTy must differ from the type
  // of Rval.
  return createUnaryNode(cast<Instruction>(Dummy), Rval, Lval);
}

HLInst *HLNodeUtils::createUnaryHLInst(unsigned Opcode, RegDDRef *Rval, const Twine &Name,
                                       RegDDRef *Lval, Type *DestTy,
                                       const UnaryInstruction *Orig) {
  HLInst *HInst = createUnaryHLInstImpl(Opcode, Rval, Name, Lval, DestTy, nullptr);
  // Flags come from Orig after creation, since the builder call sets none of them. Flags that the
  // new instruction cannot carry are not copied.
  if (Orig)
    HInst->getLLVMInstruction()->copyIRFlags(Orig);
  return HInst;
}

// Rval is the memory reference itself, not a pointer value. Its destination type is the type
// loaded, and its base supplies just the address space.
HLInst *HLNodeUtils::createLoad(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval) {
  assert(Builder && Rval->isMemRef() && "a load reads a memory reference");
  Value *Dummy = Builder->CreateLoad(Rval->getDestType(), undefPointerLike(Rval), Name);
  return createUnaryNode(cast<Instruction>(Dummy), Rval, Lval);
}

// The name is ignored because a store produces no value that could carry one.
HLInst *HLNodeUtils::createStore(RegDDRef *Rval, const Twine &, RegDDRef *Lval) {
  assert(Builder && Lval && Lval->isMemRef() && "a store writes a memory reference");
  Type *ValTy = Rval->getDestType();
  // CreateAlignedStore takes the alignment explicitly. The dummy gets the ABI alignment of the
  // stored type, whatever the alignment of the reference.
  Align A = FW.getDataLayout().getABITypeAlign(ValTy);
  StoreInst *Dummy = Builder->CreateAlignedStore(UndefValue::get(ValTy), undefPointerLike(Lval), A);
  // The dummy is void and cannot define a temp, so the node is made without an lvalue and the
  // memory reference is put in slot 0 by hand.
  HLInst *HInst = createNonLvalHLInst(Dummy);
  HInst->setOperandDDRefImpl(Lval, 0);
  HInst->setOperandDDRefImpl(Rval, 1);
  return HInst;
}

// DestTy must differ from the type of Rval, see createUnaryHLInstImpl.
HLInst *HLNodeUtils::createCastHLInst(Type *DestTy, unsigned Opcode, RegDDRef *Rval,
                                      const Twine &Name, RegDDRef *Lval) {
  return createUnaryHLInstImpl(Opcode, Rval, Name, Lval, DestTy, nullptr);
}

// The cast creators differ in nothing but the opcode. The type pair must be legal for it, for
// example a narrower integer type as DestTy for Trunc.
#define ZEMYX_CAST_CREATOR(NAME, OPCODE)                                                       \
  HLInst *HLNodeUtils::NAME(Type *DestTy, RegDDRef *Rval, const Twine &Name, RegDDRef *Lval) { \
    return createCastHLInst(DestTy, Instruction::OPCODE, Rval, Name, Lval);                   \
  }
ZEMYX_CAST_CREATOR(createTrunc, Trunc)
ZEMYX_CAST_CREATOR(createZExt, ZExt)
ZEMYX_CAST_CREATOR(createSExt, SExt)
ZEMYX_CAST_CREATOR(createBitCast, BitCast)
ZEMYX_CAST_CREATOR(createPtrToInt, PtrToInt)
ZEMYX_CAST_CREATOR(createAddrSpaceCast, AddrSpaceCast)
#undef ZEMYX_CAST_CREATOR

HLInst *HLNodeUtils::createFreeze(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval) {
  // Freeze keeps the type of its operand, so there is no DestTy to pass.
  return createUnaryHLInstImpl(Instruction::Freeze, Rval, Name, Lval, nullptr, nullptr);
}

HLInst *HLNodeUtils::createFNeg(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval,
                                MDNode *FPMathTag, FastMathFlags FMF) {
  HLInst *HInst = createUnaryHLInstImpl(Instruction::FNeg, Rval, Name, Lval, nullptr, FPMathTag);
  // No operator check is needed here, unlike in createFPMathBinOp, because an fneg is always a
  // floating-point operation.
  if (FMF.any())
    HInst->getLLVMInstruction()->setFastMathFlags(FMF);
  return HInst;
}

// The comparison that counts is P, stored on the node. The dummy supplies the operation, integer
// or floating point, and the result type: i1, or a vector of i1 for vector operands.
HLInst *HLNodeUtils::createCmp(const HLPredicate &P, RegDDRef *Op1, RegDDRef *Op2,
                               const Twine &Name, RegDDRef *Lval, FastMathFlags FMF) {
  assert(Builder && "no dummy builder");
  // The dummy's predicate is fixed, EQ or TRUE, so code that reads it from the LLVM instruction
  // instead of from the node gets the wrong comparison.
  Value *U = undefOf(Op1);
  Value *Dummy = U->getType()->isIntOrIntVectorTy() || U->getType()->isPtrOrPtrVectorTy()
                     ? Builder->CreateICmp(CmpInst::ICMP_EQ, U, U, Name)
                     : Builder->CreateFCmp(CmpInst::FCMP_TRUE, U, U, Name);
  auto *I = cast<Instruction>(Dummy);
  if (FMF.any() && isa<FPMathOperator>(I))
    I->setFastMathFlags(FMF);
  HLInst *HInst = createLvalHLInst(I, Lval);
  // This must be set on the node, as the dummy knows nothing of P.
  HInst->setPredicate(P);
  HInst->setOperandDDRefImpl(Op1, 1);
  HInst->setOperandDDRefImpl(Op2, 2);
  return HInst;
}

// One node holds both the comparison and the choice: the result is TrueVal if P holds for PredOp1
// and PredOp2, else FalseVal. No separate compare node is made.
HLInst *HLNodeUtils::createSelect(const HLPredicate &P, RegDDRef *PredOp1, RegDDRef *PredOp2,
                                  RegDDRef *TrueVal, RegDDRef *FalseVal, const Twine &Name,
                                  RegDDRef *Lval, FastMathFlags FMF) {
  assert(Builder && "no dummy builder");
  Value *U = undefOf(TrueVal);
  // A scalar i1 condition is legal for scalar and vector values alike, so the dummy has the right
  // result type in both cases.
  Value *Cond = UndefValue::get(Type::getInt1Ty(getContext()));
  auto *I = cast<Instruction>(Builder->CreateSelect(Cond, U, U, Name));
  // A select counts as a floating-point operation only if its values are floating point. For
  // integer or pointer values the flags are dropped.
  if (FMF.any() && isa<FPMathOperator>(I))
    I->setFastMathFlags(FMF);
  HLInst *HInst = createLvalHLInst(I, Lval);
  HInst->setPredicate(P);
  // The five slots are the result, the two compared values and the two candidates. The dummy has
  // three operands, so its operand numbers do not map to these slots.
  HInst->setOperandDDRefImpl(PredOp1, 1);
  HInst->setOperandDDRefImpl(PredOp2, 2);
  HInst->setOperandDDRefImpl(TrueVal, 3);
  HInst->setOperandDDRefImpl(FalseVal, 4);
  return HInst;
}

/// The predicate A <= B of the min and max creators.
static HLPredicate lessOrEqual(const RegDDRef *A, bool IsSigned, bool IsOrdered,
                               FastMathFlags FMF) {
  // Floating-point types ignore IsSigned and integer types ignore IsOrdered. Signedness matters
  // for 8-bit values 0xFF and 1: signed, -1 <= 1 holds, while unsigned, 255 <= 1 does not.
  CmpInst::Predicate Kind;
  if (A->getDestType()->isFPOrFPVectorTy())
    Kind = IsOrdered ? CmpInst::FCMP_OLE : CmpInst::FCMP_ULE;
  else
    Kind = IsSigned ? CmpInst::ICMP_SLE : CmpInst::ICMP_ULE;
  return HLPredicate(Kind, FMF);
}

HLInst *HLNodeUtils::createMin(RegDDRef *A, RegDDRef *B, RegDDRef *Lval, bool IsSigned,
                               bool IsOrdered, FastMathFlags FMF, const Twine &Name) {
  // A and B are needed both as compared values and as candidates. The clones give each slot its
  // own reference object, so changing one operand later does not change another.
  RegDDRef *CA = A->clone(), *CB = B->clone();
  // Selects A if A <= B, else B: 3 and 7 give 3. If either is NaN, the ordered predicate is false
  // and B results, while the unordered one is true and A results.
  return createSelect(lessOrEqual(A, IsSigned, IsOrdered, FMF), A, B, CA, CB, Name, Lval);
}

HLInst *HLNodeUtils::createMax(RegDDRef *A, RegDDRef *B, RegDDRef *Lval, bool IsSigned,
                               bool IsOrdered, FastMathFlags FMF, const Twine &Name) {
  RegDDRef *CA = A->clone(), *CB = B->clone();
  // The same predicate as in createMin with the candidates swapped: 3 <= 7 holds, so the result is
  // B, 7. With a NaN the ordered form gives A and the unordered form B.
  return createSelect(lessOrEqual(A, IsSigned, IsOrdered, FMF), A, B, CB, CA, Name, Lval);
}

//===----------------------------------------------------------------------===//
// Temps and allocas
//===----------------------------------------------------------------------===//

Instruction *HLNodeUtils::createCopyInstImpl(Type *Ty, const Twine &Name) {
  // ssa_copy returns its argument and exists for any first-class type, so a call to it gives a
  // named value of type Ty. The dummy is recorded here, and callers must not record it again.
  assert(Builder && "no dummy builder");
  Function *Copy =
      Intrinsic::getOrInsertDeclaration(&FW.getModule(), Intrinsic::ssa_copy, {Ty});
  return recordDummy(Builder->CreateCall(Copy, {UndefValue::get(Ty)}, Name));
}

HLInst *HLNodeUtils::createCopyInst(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval) {
  Instruction *Dummy = createCopyInstImpl(Rval->getDestType(), Name);
  // Already recorded: wrap without recording again.
  auto *HInst = new HLInst(*this, Dummy);
  setLvalOrNewTemp(HInst, Lval);
  // The undef argument of the dummy stands for Rval, which is held in slot 1.
  HInst->setOperandDDRefImpl(Rval, 1);
  return HInst;
}

// Makes just the reference and no node. The caller has to create the instruction that defines the
// temp, for instance by passing the reference as an Lval.
RegDDRef *HLNodeUtils::createTemp(Type *Ty, const Twine &Name) {
  return DDRU->createSelfBlobRef(createCopyInstImpl(Ty, Name));
}

// Creates an alloca as a node of the HIR, with Count in slot 1. The null Lval makes the result a
// new temp holding the address. The other overload instead adds an alloca to the function itself.
HLInst *HLNodeUtils::createAlloca(Type *Ty, RegDDRef *Count, const Twine &Name) {
  assert(Builder && "no dummy builder");
  unsigned AS = FW.getDataLayout().getAllocaAddrSpace();
  AllocaInst *Dummy = Builder->CreateAlloca(Ty, AS, undefOf(Count), Name);
  return createUnaryNode(Dummy, Count, nullptr);
}

// Gives Ref a new temp in place and returns the blob index of that temp. Other references to the
// old temp keep it, so the caller must update those that should follow.
unsigned HLNodeUtils::createAndReplaceTemp(RegDDRef *Ref, const Twine &Name) {
  Instruction *Copy = createCopyInstImpl(Ref->getDestType(), Name);
  unsigned Symbase = DDRU->getNewSymbase();
  unsigned Index = 0;
  getBlobUtils().createBlob(Copy, Symbase, true, &Index);
  // Only a self blob has the temp as its whole expression, so only there is the old blob index
  // exchanged for the new one. Any other reference keeps its expressions and changes its symbase
  // alone.
  if (Ref->isSelfBlob()) {
    unsigned Old = Ref->getSingleCanonExpr()->getSingleBlobIndex();
    Ref->getSingleCanonExpr()->replaceTempBlob(Old, Index);
  }
  Ref->setSymbase(Symbase);
  return Index;
}

unsigned HLNodeUtils::createAlloca(Type *Ty, HLRegion *Region, const Twine &Name) {
  assert(Builder && "no dummy builder");
  // Restores the insertion point on return. Without it, later dummies would be inserted before the
  // first one and the creation order would be lost.
  IRBuilderBase::InsertPointGuard Guard(*Builder);
  // Puts the alloca ahead of all recorded dummies, so it dominates them. With none recorded yet,
  // the normal insertion point does the same, as dummies made later follow it.
  if (FirstDummyInst)
    Builder->SetInsertPoint(FirstDummyInst);
  // Not recorded as a dummy, so eraseDummies leaves it in the function. The null array size means
  // a single element of Ty.
  AllocaInst *A = Builder->CreateAlloca(Ty, FW.getDataLayout().getAllocaAddrSpace(), nullptr,
                                        Name);
  unsigned Symbase = DDRU->getNewSymbase();
  unsigned Index = 0;
  getBlobUtils().createBlob(A, Symbase, true, &Index);
  // The alloca is defined in the entry block and not by a node of the region, so the region has to
  // list its temp as coming in from outside.
  Region->addLiveInTemp(Symbase, A);
  return Index;
}

//===----------------------------------------------------------------------===//
// Vectors and aggregates
//===----------------------------------------------------------------------===//

HLInst *HLNodeUtils::createExtractElementInst(RegDDRef *Vec, unsigned Idx, const Twine &Name,
                                              RegDDRef *Lval) {
  // Turns the constant into an i64 reference, so both overloads build the same kind of node with
  // the index in slot 2.
  RegDDRef *IdxRef = DDRU->createConstDDRef(Type::getInt64Ty(getContext()), Idx);
  return createExtractElementInst(Vec, IdxRef, Name, Lval);
}

HLInst *HLNodeUtils::createExtractElementInst(RegDDRef *Vec, RegDDRef *Idx, const Twine &Name,
                                              RegDDRef *Lval) {
  assert(Builder && "no dummy builder");
  // The dummy's index is undef even for a constant Idx. The real index must be read from slot 2 of
  // the node.
  auto *I = cast<Instruction>(Builder->CreateExtractElement(undefOf(Vec), undefOf(Idx), Name));
  HLInst *HInst = createLvalHLInst(I, Lval);
  HInst->setOperandDDRefImpl(Vec, 1);
  HInst->setOperandDDRefImpl(Idx, 2);
  return HInst;
}

HLInst *HLNodeUtils::createInsertElementInst(RegDDRef *Vec, RegDDRef *Elt, unsigned Idx,
                                             const Twine &Name, RegDDRef *Lval) {
  assert(Builder && "no dummy builder");
  auto *I = cast<InsertElementInst>(
      Builder->CreateInsertElement(undefOf(Vec), undefOf(Elt), uint64_t(Idx), Name));
  HLInst *HInst = createLvalHLInst(I, Lval);
  HInst->setOperandDDRefImpl(Vec, 1);
  HInst->setOperandDDRefImpl(Elt, 2);
  // The index type is taken from the dummy so that reference and instruction agree. Operand 2 of
  // the dummy is slot 3 of the node because slot 0 holds the result.
  HInst->setOperandDDRefImpl(DDRU->createConstDDRef(I->getOperand(2)->getType(), Idx), 3);
  return HInst;
}

HLInst *HLNodeUtils::createShuffleVectorInst(RegDDRef *V1, RegDDRef *V2, RegDDRef *Mask,
                                             const Twine &Name, RegDDRef *Lval) {
  assert(Builder && "no dummy builder");
  Value *U = undefOf(V1);
  // The length of the result comes from the mask type, not from the inputs: two <4 x i32> vectors
  // with a mask of eight elements give <8 x i32>. The dummy's mask is undef, and the real one is
  // in slot 3.
  auto *I = cast<Instruction>(Builder->CreateShuffleVector(U, U, undefOf(Mask), Name));
  HLInst *HInst = createLvalHLInst(I, Lval);
  HInst->setOperandDDRefImpl(V1, 1);
  HInst->setOperandDDRefImpl(V2, 2);
  HInst->setOperandDDRefImpl(Mask, 3);
  return HInst;
}

HLInst *HLNodeUtils::createExtractValueInst(RegDDRef *Agg, ArrayRef<unsigned> Idxs,
                                            const Twine &Name, RegDDRef *Lval) {
  assert(Builder && "no dummy builder");
  // The indices are stored in the dummy alone, as they are no operands in LLVM either. Index 1
  // into { i32, float } gives the dummy, and so a new temp, the type float.
  auto *I = cast<Instruction>(Builder->CreateExtractValue(undefOf(Agg), Idxs, Name));
  return createUnaryNode(I, Agg, Lval);
}

HLInst *HLNodeUtils::createInsertValueInst(RegDDRef *Agg, RegDDRef *Val, ArrayRef<unsigned> Idxs,
                                           const Twine &Name, RegDDRef *Lval) {
  assert(Builder && "no dummy builder");
  auto *I =
      cast<Instruction>(Builder->CreateInsertValue(undefOf(Agg), undefOf(Val), Idxs, Name));
  // The result has the type of Agg, since an insertvalue yields the whole aggregate. As with
  // extraction, Idxs can be read from the dummy but not from the operand slots.
  HLInst *HInst = createLvalHLInst(I, Lval);
  HInst->setOperandDDRefImpl(Agg, 1);
  HInst->setOperandDDRefImpl(Val, 2);
  return HInst;
}

//===----------------------------------------------------------------------===//
// Calls
//===----------------------------------------------------------------------===//

/// The dummy argument of `R`: metadata and integer constants stay real,
/// since many intrinsics require immediate or metadata arguments.
static Value *dummyArgument(const RegDDRef *R, bool IsLifetimeMarker) {
  // These checks come before the lifetime test, so a constant argument of a lifetime marker keeps
  // its value. The src type must be a scalar integer: a constant vector ends up as undef.
  if (R->isTerminalRef()) {
    const CanonExpr *CE = R->getSingleCanonExpr();
    MetadataAsValue *MD = nullptr;
    if (CE->isMetadata(&MD))
      return MD;
    int64_t Val;
    if (R->getSrcType()->isIntegerTy() && CE->isIntConstant(&Val))
      return ConstantInt::getSigned(R->getSrcType(), Val);
  }
  // A lifetime marker takes an alloca or poison only.
  if (IsLifetimeMarker)
    return PoisonValue::get(R->getDestType());
  return undefOf(R);
}

std::pair<HLInst *, CallInst *>
HLNodeUtils::createCallImpl(FunctionType *FTy, Value *Callee, ArrayRef<RegDDRef *> Args,
                            const Twine &Name, RegDDRef *Lval,
                            ArrayRef<OperandBundleDef> Bundles, ArrayRef<RegDDRef *> BundleRefs) {
  assert(Builder && "no dummy builder");
  // Null for an indirect call, where Callee is a plain pointer value. Such a call cannot be a
  // lifetime marker.
  auto *Decl = dyn_cast<Function>(Callee);
  bool IsLifetimeMarker = Decl && (Decl->getIntrinsicID() == Intrinsic::lifetime_start ||
                                   Decl->getIntrinsicID() == Intrinsic::lifetime_end);
  SmallVector<Value *, 8> DummyArgs;
  for (RegDDRef *A : Args)
    DummyArgs.push_back(dummyArgument(A, IsLifetimeMarker));
  bool IsVoid = FTy->getReturnType()->isVoidTy();
  // LLVM does not allow a name on a void value, so a given Name is dropped for void calls.
  Twine CallName = IsVoid ? Twine() : Name.isTriviallyEmpty() ? Twine("dummy") : Name;
  CallInst *Call = Builder->CreateCall(FTy, Callee, DummyArgs, Bundles, CallName);
  HLInst *HInst;
  unsigned Pos;
  // Arguments start at slot 0 for a void call and at slot 1 otherwise, after the result. For a
  // void call Lval is ignored.
  if (IsVoid) {
    HInst = createNonLvalHLInst(Call);
    Pos = 0;
  } else {
    HInst = createLvalHLInst(Call, Lval);
    Pos = 1;
  }
  for (RegDDRef *A : Args)
    HInst->setOperandDDRefImpl(A, Pos++);
  // The call's operands are the arguments, the bundle operands and the callee. Two arguments and a
  // bundle of three values make 6 operands, and 6 - 2 - 1 = 3.
  unsigned NumBundleOps = Call->getNumOperands() - Call->arg_size() - 1;
  assert(BundleRefs.size() <= NumBundleOps && "more bundle references than bundle operands");
  // Bundle references follow the arguments directly. With two arguments and a result they start at
  // slot 3. Fewer references than bundle operands are accepted, and the remaining slots are not
  // set here.
  for (unsigned I = 0; I != NumBundleOps && I != BundleRefs.size(); ++I)
    HInst->setOperandDDRefImpl(BundleRefs[I], Pos++);
  return {HInst, Call};
}

std::pair<HLInst *, CallInst *>
HLNodeUtils::createCall(FunctionType *FTy, Value *Callee, ArrayRef<RegDDRef *> Args,
                        const Twine &Name, RegDDRef *Lval, ArrayRef<OperandBundleDef> Bundles,
                        ArrayRef<RegDDRef *> BundleRefs, FastMathFlags FMF) {
  auto Result = createCallImpl(FTy, Callee, Args, Name, Lval, Bundles, BundleRefs);
  // A call counts as a floating-point operation by its return type. For others the flags are
  // dropped, as setting them would assert.
  if (FMF.any() && isa<FPMathOperator>(Result.second))
    Result.second->setFastMathFlags(FMF);
  return Result;
}

std::pair<HLInst *, CallInst *>
HLNodeUtils::createCall(FunctionCallee Callee, ArrayRef<RegDDRef *> Args, const Twine &Name,
                        RegDDRef *Lval, ArrayRef<OperandBundleDef> Bundles,
                        ArrayRef<RegDDRef *> BundleRefs, FastMathFlags FMF) {
  return createCall(Callee.getFunctionType(), Callee.getCallee(), Args, Name, Lval, Bundles,
                    BundleRefs, FMF);
}

HLInst *HLNodeUtils::createIntrinsicCall(unsigned ID, ArrayRef<Type *> Tys,
                                         ArrayRef<RegDDRef *> Args, const Twine &Name,
                                         RegDDRef *Lval, CallInst **Call) {
  // Tys must list the overloaded types of the intrinsic in its own order, and stays empty if it
  // has none. The declaration is added to the module if it is not there yet.
  Function *Decl =
      Intrinsic::getOrInsertDeclaration(&FW.getModule(), Intrinsic::ID(ID), Tys);
  auto Result = createCallImpl(Decl->getFunctionType(), Decl, Args, Name, Lval, {}, {});
  // Callers that need to set alignments, flags or a location on the dummy ask for it here. Others
  // may pass null.
  if (Call)
    *Call = Result.second;
  return Result.first;
}

/// A stored byte alignment as a power of two: its highest set bit.
static MaybeAlign alignmentOf(const RegDDRef *R) {
  unsigned A = R->getAlignment();
  return A ? MaybeAlign(llvm::bit_floor(A)) : MaybeAlign();
}

/// The location a created call takes from a reference.
static DebugLoc locationOf(const RegDDRef *R) {
  // An address-of reference computes an address without accessing memory, so it uses the location
  // of the address computation, while a real access uses that of the load or store.
  if (R->isMemRef())
    return R->isAddressOf() ? R->getGepDebugLoc() : R->getMemDebugLoc();
  return R->getSingleCanonExpr()->getDebugLoc();
}

HLInst *HLNodeUtils::createMemcpy(RegDDRef *Dst, RegDDRef *Src, RegDDRef *Size) {
  CallInst *Call;
  // The volatile argument must be an immediate. As an integer constant it passes through
  // dummyArgument unchanged and does not become undef.
  RegDDRef *False = DDRU->createConstDDRef(Type::getInt1Ty(getContext()), 0);
  HLInst *HInst =
      createIntrinsicCall(Intrinsic::memcpy,
                          {Dst->getDestType(), Src->getDestType(), Size->getDestType()},
                          {Dst, Src, Size, False}, "", nullptr, &Call);
  auto *MC = cast<MemCpyInst>(Call);
  MC->setSourceAlignment(alignmentOf(Src));
  MC->setDestAlignment(alignmentOf(Dst));
  // The builder has no location of its own for the new call, so it takes the one of the
  // destination.
  Call->setDebugLoc(locationOf(Dst));
  return HInst;
}

HLInst *HLNodeUtils::createMemset(RegDDRef *Dst, RegDDRef *Val, RegDDRef *Size) {
  CallInst *Call;
  RegDDRef *False = DDRU->createConstDDRef(Type::getInt1Ty(getContext()), 0);
  // Val is not among the overloaded types, since memset takes a fixed i8 value.
  HLInst *HInst = createIntrinsicCall(Intrinsic::memset, {Dst->getDestType(), Size->getDestType()},
                                      {Dst, Val, Size, False}, "", nullptr, &Call);
  cast<MemSetInst>(Call)->setDestAlignment(alignmentOf(Dst));
  Call->setDebugLoc(locationOf(Dst));
  return HInst;
}

HLInst *HLNodeUtils::createPrefetch(RegDDRef *Addr, RegDDRef *RW, RegDDRef *Locality,
                                    RegDDRef *CacheType) {
  CallInst *Call;
  // RW, Locality and CacheType must be constant references: the intrinsic requires immediates, and
  // dummyArgument would turn anything else into undef.
  HLInst *HInst = createIntrinsicCall(Intrinsic::prefetch, {Addr->getDestType()},
                                      {Addr, RW, Locality, CacheType}, "", nullptr, &Call);
  Call->setDebugLoc(locationOf(Addr));
  return HInst;
}

// The location is a parameter because there is no operand to take it from. The saved stack pointer
// goes to a new temp, the node's slot 0, which is what createStackrestore expects as Ptr.
HLInst *HLNodeUtils::createStacksave(const DebugLoc &Loc) {
  CallInst *Call;
  Type *PtrTy = PointerType::get(getContext(), FW.getDataLayout().getAllocaAddrSpace());
  HLInst *HInst = createIntrinsicCall(Intrinsic::stacksave, {PtrTy}, {}, "", nullptr, &Call);
  Call->setDebugLoc(Loc);
  return HInst;
}

HLInst *HLNodeUtils::createStackrestore(RegDDRef *Ptr) {
  CallInst *Call;
  HLInst *HInst =
      createIntrinsicCall(Intrinsic::stackrestore, {Ptr->getDestType()}, {Ptr}, "", nullptr,
                          &Call);
  Call->setDebugLoc(locationOf(Ptr));
  return HInst;
}

HLInst *HLNodeUtils::createNoAliasScopeDeclInst(RegDDRef *ScopeList) {
  CallInst *Call;
  // ScopeList must be a metadata reference, so that dummyArgument passes on the real scope list.
  // The intrinsic takes no other kind of value.
  HLInst *HInst = createIntrinsicCall(Intrinsic::experimental_noalias_scope_decl, {},
                                      {ScopeList}, "", nullptr, &Call);
  Call->setDebugLoc(locationOf(ScopeList));
  return HInst;
}

std::pair<HLInst *, CallInst *> HLNodeUtils::createVectorInsert(RegDDRef *Vec, RegDDRef *SubVec,
                                                                unsigned Idx, const Twine &Name,
                                                                RegDDRef *Lval) {
  CallInst *Call;
  // The position has to be an immediate i64, so it is passed as a constant reference, which keeps
  // its value in the dummy.
  RegDDRef *IdxRef = DDRU->createConstDDRef(Type::getInt64Ty(getContext()), Idx);
  HLInst *HInst =
      createIntrinsicCall(Intrinsic::vector_insert, {Vec->getDestType(), SubVec->getDestType()},
                          {Vec, SubVec, IdxRef}, Name, Lval, &Call);
  return {HInst, Call};
}

HLInst *HLNodeUtils::createFPMinMaxVectorReduce(RegDDRef *Vec, unsigned IntrinsicID,
                                                bool NoNaNs, RegDDRef *Lval) {
  CallInst *Call;
  HLInst *HInst =
      createIntrinsicCall(IntrinsicID, {Vec->getDestType()}, {Vec}, "dummy", Lval, &Call);
  // The flag goes on the call because it is no operand. Setting it requires a floating-point
  // result, hence a vector of floating-point elements.
  if (NoNaNs) {
    FastMathFlags FMF;
    FMF.setNoNaNs();
    Call->copyFastMathFlags(FMF);
  }
  return HInst;
}

//===----------------------------------------------------------------------===//
// Loops
//===----------------------------------------------------------------------===//

HLLoop *HLNodeUtils::createUnknownHLLoop(Type *IVType, unsigned NumExits) {
  // The overload without arguments makes the bare loop, and this one adds bounds, stride,
  // induction variable type and exit count. Bounds and stride are made in IVType so that all of
  // them agree.
  HLLoop *L = createUnknownHLLoop();
  RegDDRef *Lower = DDRU->createConstDDRef(IVType, 0);
  L->setLowerDDRef(Lower);
  // The upper bound is the same constant 0 as the lower and is not computed from a trip count. It
  // is a clone so that the loop's two bounds are separate objects.
  L->setUpperDDRef(Lower->clone());
  L->setStrideDDRef(DDRU->createConstDDRef(IVType, 1));
  L->setIVType(IVType);
  L->setNumExits(NumExits);
  return L;
}
