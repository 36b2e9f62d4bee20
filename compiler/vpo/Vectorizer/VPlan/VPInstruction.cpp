//===- VPInstruction.cpp - Instructions of the plan IR --------------------===//

#include "Vectorizer/VPlan/VPInstruction.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPRecordSlab.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {
// Implements what plan instructions share: allocation, operator flags, cloning, moving between
// blocks and questions about opcodes. A table expanded from the .def file answers for the plan's
// own opcodes, while LLVM opcodes go through switches or LLVM's own helpers. The flags word
// carries no tag saying what it holds, so its typed accessors first derive the kind from opcode
// and type through getOperatorKind. clone() takes a bare copy from the virtual cloneImpl, then
// adds the name, the underlying value with its HIR data, and last the debug location and flags.
enum PlanOperatorColumn : bool { NoOperator = false, FPWhenFloat = true };

struct PlanOpcodeRow {
  unsigned Number;
  const char *Name;
  bool FPWhenFloat;
  bool MayHaveSideEffects;
};

constexpr PlanOpcodeRow PlanOpcodeRows[] = {
#define VPLAN_OPCODE(Number, Enumerator, Class, OperatorKind, SideEffects, SVAInstBits,        \
                     SVARetValBits, SVAOperandBits)                                            \
  {Number, #Enumerator, OperatorKind, SideEffects},
#include "Vectorizer/VPlan/VPInstructionOpcodes.def"
};

// getPlanRow indexes the table by subtraction, so a gap, a duplicate or a swapped row would return
// another opcode's data. The walk checks each number and the final comparison checks the length:
// 69 to 167 needs exactly 99 rows.
constexpr bool rowsAreDense() {
  unsigned Expected = VPInstruction::FirstPlanOpcode;
  for (const PlanOpcodeRow &Row : PlanOpcodeRows)
    if (Row.Number != Expected++)
      return false;
  return Expected == VPInstruction::LastPlanOpcode + 1;
}
static_assert(rowsAreDense(), "one row per plan opcode, in order");

// Null for LLVM opcodes and for numbers past the end; opcode 69 maps to row 0 and 167 to row 98.
const PlanOpcodeRow *getPlanRow(unsigned Opcode) {
  if (Opcode < VPInstruction::FirstPlanOpcode ||
      Opcode > VPInstruction::LastPlanOpcode)
    return nullptr;
  return &PlanOpcodeRows[Opcode - VPInstruction::FirstPlanOpcode];
}

// Uses LLVM's own flag values as bit positions, so the word can be tested against AllFlagsMask and
// bitsToFMF can read it back unchanged.
unsigned fmfToBits(FastMathFlags FMF) {
  return (FMF.allowReassoc() ? FastMathFlags::AllowReassoc : 0) |
         (FMF.noNaNs() ? FastMathFlags::NoNaNs : 0) |
         (FMF.noInfs() ? FastMathFlags::NoInfs : 0) |
         (FMF.noSignedZeros() ? FastMathFlags::NoSignedZeros : 0) |
         (FMF.allowReciprocal() ? FastMathFlags::AllowReciprocal : 0) |
         (FMF.allowContract() ? FastMathFlags::AllowContract : 0) |
         (FMF.approxFunc() ? FastMathFlags::ApproxFunc : 0);
}

FastMathFlags bitsToFMF(unsigned Bits) {
  FastMathFlags FMF;
  FMF.setAllowReassoc(Bits & FastMathFlags::AllowReassoc);
  FMF.setNoNaNs(Bits & FastMathFlags::NoNaNs);
  FMF.setNoInfs(Bits & FastMathFlags::NoInfs);
  FMF.setNoSignedZeros(Bits & FastMathFlags::NoSignedZeros);
  FMF.setAllowReciprocal(Bits & FastMathFlags::AllowReciprocal);
  FMF.setAllowContract(Bits & FastMathFlags::AllowContract);
  FMF.setApproxFunc(Bits & FastMathFlags::ApproxFunc);
  return FMF;
}
} // namespace

VPInstruction::VPInstruction(unsigned Opcode, Type *Ty,
                             ArrayRef<VPValue *> Operands)
    : VPUser(VPValue::VPInstructionSC, Operands, Ty) {
  assert(Opcode > 0 && Opcode <= LastPlanOpcode && "opcode out of range");
  // The opcode is kept in one byte of the value header; LastPlanOpcode, 167, fits, but a number
  // above 255 would be cut off silently here.
  InstOpcode = static_cast<unsigned char>(Opcode);
}

VPInstruction::~VPInstruction() = default;

void *VPInstruction::operator new(size_t Size) {
  if (void *Record = VPRecordSlab::allocateArmed(Size))
    return Record;
  return ::operator new(Size);
}

// As a destroying delete it runs before the destructor, while the object can still be asked where
// it lives. Both the record address and the slab flag must be read first: dynamic_cast needs a
// live object, and the flag is part of the object being destroyed.
void VPInstruction::operator delete(VPInstruction *I, std::destroying_delete_t) {
  // The record's memory begins with its most derived object.
  void *Record = dynamic_cast<void *>(I);
  bool FromSlab = I->isInRecordSlab();
  I->~VPInstruction();
  if (FromSlab)
    VPRecordSlab::release(Record);
  else
    ::operator delete(Record);
}

// No instruction exists here, so the slab flag cannot be consulted; the slab is asked about the
// bare address and the heap takes what it declines.
void VPInstruction::operator delete(void *Record) {
  if (!VPRecordSlab::releaseUnconstructed(Record))
    ::operator delete(Record);
}

void VPInstruction::setDebugLocation(const DebugLoc &Loc) {
  if (&Loc != &DL)
    DL = Loc;
}

// The two opcode ranges are tried in turn, and a number in neither gives a placeholder text
// instead of null, so the result can be printed directly.
const char *VPInstruction::getOpcodeName(unsigned Opcode) {
  if (isLLVMOpcode(Opcode))
    return Instruction::getOpcodeName(Opcode);
  const PlanOpcodeRow *Row = getPlanRow(Opcode);
  return Row ? Row->Name : "<invalid opcode>";
}

// Looks through arrays, then through at most one structure and the arrays in its first element.
// With [2 x { float, float }] the array is peeled, the structure is homogeneous, and float
// decides. An empty or mixed structure, or a structure nested in a structure, yields false.
bool VPInstruction::isOrContainsFloatingPoint(Type *Ty) {
  while (auto *AT = dyn_cast<ArrayType>(Ty))
    Ty = AT->getElementType();
  if (auto *ST = dyn_cast<StructType>(Ty)) {
    if (ST->getNumElements() == 0 || !ST->containsHomogeneousTypes())
      return false;
    Ty = ST->getElementType(0);
    while (auto *AT = dyn_cast<ArrayType>(Ty))
      Ty = AT->getElementType();
  }
  return Ty->isFPOrFPVectorTy();
}

VPInstruction::OperatorKind VPInstruction::getOperatorKind(unsigned Opcode,
                                                           Type *Ty) {
  switch (Opcode) {
  case Instruction::FNeg:
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::FPTrunc:
  case Instruction::FPExt:
  case Instruction::FCmp:
    return FPMathOperatorKind;
  // These opcodes take fast-math flags only when they produce floating point, so the result type
  // decides; a null type counts as no operator.
  case Instruction::PHI:
  case Instruction::Call:
  case Instruction::Select:
    return Ty && isOrContainsFloatingPoint(Ty) ? FPMathOperatorKind
                                               : NoOperatorKind;
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::Shl:
    return OverflowingBinaryOperatorKind;
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::LShr:
  case Instruction::AShr:
    return PossiblyExactOperatorKind;
  default:
    break;
  }
  const PlanOpcodeRow *Row = getPlanRow(Opcode);
  if (Row && Row->FPWhenFloat && Ty && isOrContainsFloatingPoint(Ty))
    return FPMathOperatorKind;
  return NoOperatorKind;
}

// The kind has to be checked before the bit because NoSignedWrapBit and ExactBit share the value
// 1: on a udiv the same bit means exact, not nsw.
bool VPInstruction::hasNoSignedWrap() const {
  return getOperatorKind() == OverflowingBinaryOperatorKind &&
         (InstOperatorFlags & NoSignedWrapBit);
}

bool VPInstruction::hasNoUnsignedWrap() const {
  return getOperatorKind() == OverflowingBinaryOperatorKind &&
         (InstOperatorFlags & NoUnsignedWrapBit);
}

bool VPInstruction::isExact() const {
  return getOperatorKind() == PossiblyExactOperatorKind &&
         (InstOperatorFlags & ExactBit);
}

void VPInstruction::setHasNoSignedWrap(bool B) {
  assert(getOperatorKind() == OverflowingBinaryOperatorKind &&
         "no wrap flags on this opcode");
  InstOperatorFlags = B ? InstOperatorFlags | NoSignedWrapBit
                    : InstOperatorFlags & ~unsigned(NoSignedWrapBit);
}

void VPInstruction::setHasNoUnsignedWrap(bool B) {
  assert(getOperatorKind() == OverflowingBinaryOperatorKind &&
         "no wrap flags on this opcode");
  InstOperatorFlags = B ? InstOperatorFlags | NoUnsignedWrapBit
                    : InstOperatorFlags & ~unsigned(NoUnsignedWrapBit);
}

void VPInstruction::setIsExact(bool B) {
  assert(getOperatorKind() == PossiblyExactOperatorKind &&
         "no exact flag on this opcode");
  InstOperatorFlags = B ? InstOperatorFlags | ExactBit : InstOperatorFlags & ~unsigned(ExactBit);
}

// An instruction of another kind reports empty flags instead of reading wrap or exact bits as
// fast-math bits.
FastMathFlags VPInstruction::getFastMathFlags() const {
  if (getOperatorKind() != FPMathOperatorKind)
    return FastMathFlags();
  return bitsToFMF(InstOperatorFlags);
}

// Replaces the whole word, so flags absent from FMF are cleared.
void VPInstruction::setFastMathFlags(FastMathFlags FMF) {
  assert(getOperatorKind() == FPMathOperatorKind &&
         "no fast-math flags on this instruction");
  InstOperatorFlags = fmfToBits(FMF);
}

bool VPInstruction::hasFastMathFlags() const {
  return getOperatorKind() == FPMathOperatorKind &&
         (InstOperatorFlags & FastMathFlags::AllFlagsMask);
}

void VPInstruction::copyOperatorFlagsFrom(const Instruction *I) {
  if (auto *OBO = dyn_cast<OverflowingBinaryOperator>(I))
    InstOperatorFlags = (OBO->hasNoSignedWrap() ? NoSignedWrapBit : 0) |
                    (OBO->hasNoUnsignedWrap() ? NoUnsignedWrapBit : 0);
  else if (auto *PEO = dyn_cast<PossiblyExactOperator>(I))
    InstOperatorFlags = PEO->isExact() ? ExactBit : 0;
  else if (isa<FPMathOperator>(I))
    InstOperatorFlags = fmfToBits(I->getFastMathFlags());
}

void VPInstruction::copyOperatorFlagsTo(Instruction *I) const {
  OperatorKind Kind = getOperatorKind();
  if (isa<OverflowingBinaryOperator>(I)) {
    bool Own = Kind == OverflowingBinaryOperatorKind;
    I->setHasNoSignedWrap(Own && (InstOperatorFlags & NoSignedWrapBit));
    I->setHasNoUnsignedWrap(Own && (InstOperatorFlags & NoUnsignedWrapBit));
  } else if (isa<PossiblyExactOperator>(I)) {
    I->setIsExact(Kind == PossiblyExactOperatorKind && (InstOperatorFlags & ExactBit));
  } else if (isa<FPMathOperator>(I)) {
    // Sets the flags exactly; setFastMathFlags would only add to them.
    I->copyFastMathFlags(Kind == FPMathOperatorKind ? bitsToFMF(InstOperatorFlags)
                                                    : FastMathFlags());
  }
}

VPInstruction *VPInstruction::cloneImpl() const {
  return new VPInstruction(getOpcode(), getType(), operands());
}

VPInstruction *VPInstruction::clone() const { return clone(StringRef()); }

VPInstruction *VPInstruction::clone(StringRef Name) const {
  VPInstruction *Clone = cloneImpl();
  if (!Clone)
    return nullptr;
  // A copy named as its original shares the original's characters.
  StringRef Own = getName();
  // Comparing the data pointer as well as the size detects that the caller passed this
  // instruction's own name, not merely equal text.
  if (!Name.empty() && Name.data() == Own.data() && Name.size() == Own.size())
    Clone->copyNameFrom(*this);
  else
    Clone->setName(Name);
  Clone->copyUnderlyingFrom(*this);
  Clone->copyAttributesFrom(*this);
  return Clone;
}

// When Other has no operator kind, its word means nothing and the flags already here are kept.
void VPInstruction::copyAttributesFrom(const VPInstruction &Other) {
  setDebugLocation(Other.getDebugLocation());
  if (getOperatorKind(Other.getOpcode(), Other.getType()) != NoOperatorKind)
    InstOperatorFlags = Other.InstOperatorFlags;
}

// HIR data is copied or dropped to match Other, but a missing underlying value in Other leaves the
// one set here in place. Invalidation comes last because it must also reach the HIR data copied
// above.
void VPInstruction::copyUnderlyingFrom(const VPInstruction &Other) {
  if (Other.HIR)
    getHIRData().cloneFrom(*Other.HIR);
  else
    HIR.reset();
  if (Value *UV = Other.getUnderlyingValue())
    setUnderlyingValue(UV);
  if (!Other.isUnderlyingIRValid())
    invalidateUnderlyingIR();
}

HIRSpecificsData &VPInstruction::getHIRData() {
  if (!HIR)
    HIR = std::make_unique<HIRSpecificsData>();
  return *HIR;
}

const HIRSpecificsData &VPInstruction::getHIRData() const {
  // One shared empty record serves all instructions without HIR data, so a const query allocates
  // nothing.
  static const HIRSpecificsData None;
  return HIR ? *HIR : None;
}

// Either source is enough: the flag in the value header, or HIR instruction data that still calls
// itself valid. invalidateUnderlyingIR therefore has to clear both.
bool VPInstruction::isUnderlyingIRValid() const {
  if (getUnderlyingIRFlag())
    return true;
  if (const VPInstDataHIR *Data = HIR ? HIR->getInstData() : nullptr)
    return Data->isValid();
  return false;
}

void VPInstruction::invalidateUnderlyingIR() {
  setUnderlyingIRFlag(false);
  if (VPInstDataHIR *Data = HIR ? HIR->getInstData() : nullptr)
    Data->invalidate();
}

void VPInstruction::moveBefore(VPInstruction &Other) {
  // Returns early when the instruction is already directly in front of Other, sparing an unlink
  // and relink.
  if (&Other == this || (Parent && Parent == Other.getParent() &&
                         std::next(getIterator()) == Other.getIterator()))
    return;
  assert(Other.getParent() && "moving before an unlinked instruction");
  moveBefore(*Other.getParent(), Other.getIterator());
}

void VPInstruction::moveBefore(
    VPBasicBlock &Block,
    simple_ilist<VPInstruction, ilist_sentinel_tracking<true>>::iterator Pos) {
  // Pos would point at the instruction about to be unlinked and could no longer serve as insertion
  // point.
  if (Pos != Block.end() && &*Pos == this)
    return;
  if (Parent)
    Parent->removeInstruction(this);
  Block.insert(Pos, this);
}

unsigned VPInstruction::getNumSuccessors() const {
  unsigned N = getNumOperands();
  // The third operand of a conditional branch is its condition, not a target.
  return N == 3 ? 2 : N;
}

bool VPInstruction::mayHaveSideEffects() const {
  if (auto *Call = dyn_cast<VPCallInstruction>(this)) {
    Intrinsic::ID ID = Call->getIntrinsicID();
    if (ID == Intrinsic::stacksave || ID == Intrinsic::is_fpclass)
      return false;
  }
  // An underlying instruction answers before the opcode table does. Allocas are added because LLVM
  // does not count them as having side effects.
  if (auto *I = dyn_cast_or_null<Instruction>(getUnderlyingValue()))
    return I->mayHaveSideEffects() || isa<AllocaInst>(I);

  unsigned Op = getOpcode();
  if (const PlanOpcodeRow *Row = getPlanRow(Op))
    return Row->MayHaveSideEffects;
  if (Op == Instruction::Br || Instruction::isUnaryOp(Op) ||
      Instruction::isBinaryOp(Op) || Instruction::isCast(Op))
    return false;
  switch (Op) {
  case Instruction::GetElementPtr:
  case Instruction::ICmp:
  case Instruction::FCmp:
  case Instruction::PHI:
  case Instruction::Select:
  case Instruction::ExtractElement:
  case Instruction::InsertElement:
  case Instruction::ShuffleVector:
    return false;
  // Anything not listed, such as a load, store or call without an underlying instruction, is
  // assumed to have side effects.
  default:
    return true;
  }
}

VPlan *VPInstruction::getPlan() const {
  return Parent ? Parent->getParent() : nullptr;
}
