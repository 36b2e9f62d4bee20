//===- HLInst.cpp - Instruction node of the HIR ----------------------------===//

#include "HLInst.h"

#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"
#include "framework/HIRRegionIdentification.h"

#include "Utils/VPOAnalysisUtils.h"

#include <llvm/ADT/STLExtras.h>
#include <llvm/Analysis/IVDescriptors.h>
#include <llvm/Analysis/VectorUtils.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Operator.h>
#include <llvm/IR/VFABIDemangler.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Transforms/Utils/LoopUtils.h>

using namespace llvm;
using namespace llvm::loopopt;

// The textual dump of instructions is empty in this system.
static cl::opt<bool> PrintLLVMInst("hir-details-llvm-inst", cl::init(false), cl::Hidden,
                                   cl::desc("Show LLVM instructions instead of dummy HLInst"));

/// Calls that neither write memory visibly nor order anything: markers,
/// annotations, debug records and scope declarations.
static constexpr StringLiteral SideEffectFreeIntrinsics[] = {
    "llvm.experimental.noalias.scope.decl",
    "llvm.assume",
    "llvm.dbg.assign",
    "llvm.dbg.declare",
    "llvm.dbg.label",
    "llvm.dbg.value",
    vpo::ElementSizeMarkerName,
    "llvm.invariant.end",
    "llvm.invariant.start",
    "llvm.lifetime.end",
    "llvm.lifetime.start",
    "llvm.objectsize",
    "llvm.pseudoprobe",
    "llvm.ptr.annotation",
    "llvm.sideeffect",
    "llvm.var.annotation",
};

/// Whether `Name` is `Base` or one of its overloads (`Base` + "." + types).
static bool isNameOrOverload(StringRef Name, StringRef Base) {
  // For the base "llvm.assume", the name "llvm.assume" leaves an empty rest and "llvm.assume.x"
  // leaves ".x", so both match; "llvm.assumed" leaves "d" and does not. Name is a copy, so
  // consuming the prefix does not affect the caller.
  return Name.consume_front(Base) && (Name.empty() || Name.front() == '.');
}

bool HLInst::isSideEffectFreeIntrinsicCall(const CallInst *Call) {
  // A null call and an indirect call both have no callee here and give false, which means "not
  // known to be free of effects".
  const Function *F = Call ? Call->getCalledFunction() : nullptr;
  if (!F || F->getFunctionType() != Call->getFunctionType())
    return false;
  StringRef Name = F->getName();
  return any_of(SideEffectFreeIntrinsics, [&](StringRef E) { return isNameOrOverload(Name, E); });
}

// The node refers to the instruction and starts with empty operand slots; whoever creates it fills
// them in.
HLInst::HLInst(HLNodeUtils &Owner, Instruction *I) : HLDDNode(Owner, HLInstVal), Inst(I) {
  initialize();
}

HLInst::HLInst(const HLInst &Other)
    : HLDDNode(Other, 0), Inst(Other.Inst), Pred(Other.Pred), IsSinked(Other.IsSinked) {
  // The base copy starts without references, so the slots must exist before the clones are put
  // into them. The LLVM instruction itself is shared by both nodes, not cloned.
  initialize();
  unsigned NumOps = getNumOperandsInternal();
  for (unsigned I = 0; I != NumOps; ++I)
    if (RegDDRef *R = Other.getDDRef(I))
      setOperandDDRefImpl(R->clone(), I);
  // The fake lvalues lead the fake section, so appending keeps their role.
  for (unsigned I = NumOps, E = Other.getNumDDRefs(); I != E; ++I) {
    RegDDRef *Clone = Other.getDDRef(I)->clone();
    addFakeRvalDDRef(Clone);
    // The mask is recognised by identity, and MaskDDRef is pointed at the clone so that it does
    // not refer to a reference owned by the other node.
    if (Other.getDDRef(I) == Other.getMaskDDRef())
      MaskDDRef = Clone;
  }
  // Set once all fake references are in place; this count alone makes the leading ones lvalues.
  NumFakeLvals = Other.NumFakeLvals;
}

void HLInst::initialize() { resizeOperands(getNumOperandsInternal()); }

void HLInst::setPredicate(const HLPredicate &P) {
  Pred.Kind = P.Kind;
  Pred.FMF = P.FMF;
  Pred.DbgLoc = P.DbgLoc;
}

// An instruction has no children and is no jump target, so the goto list and label map have
// nothing to record.
HLNode *HLInst::cloneImpl(HLGotoList *, HLLabelMap *, HLNodeMapper *) const {
  return new HLInst(*this);
}

HLInst *HLInst::clone(HLNodeMapper *Mapper) const {
  return cast<HLInst>(cloneBaseImpl(this, nullptr, nullptr, Mapper));
}

//===----------------------------------------------------------------------===//
// Operation kinds and operand layout
//===----------------------------------------------------------------------===//

bool HLInst::isCopyInst() const {
  // Address computations count as copies: the whole address is one reference in the rvalue slot,
  // however many indices the instruction has.
  if (isa<GetElementPtrInst>(Inst) || isSubscriptCall(Inst))
    return true;
  auto *II = dyn_cast<IntrinsicInst>(Inst);
  return II && II->getIntrinsicID() == Intrinsic::ssa_copy;
}

// These kinds have exactly one rvalue, in slot 1. For a store that is the stored value, since slot
// 0 holds the memory reference written to.
bool HLInst::isSingleRvalKind() const {
  if (isa<StoreInst, FreezeInst, AllocaInst, LoadInst, VAArgInst, ExtractValueInst, CastInst>(
          Inst))
    return true;
  if (Inst->getOpcode() == Instruction::FNeg)
    return !Inst->getType()->isVoidTy();
  return isCopyInst();
}

// Subscript calls and ssa_copy are calls in LLVM IR but copies here, so they give null and the
// call queries below do not see them.
const CallInst *HLInst::getCallInst() const {
  auto *Call = dyn_cast<CallInst>(Inst);
  return Call && !isCopyInst() ? Call : nullptr;
}

unsigned HLInst::getNumOperandsInternal() const {
  unsigned N;
  // LLVM keeps the callee as the last operand of a call. It gets a slot only when it is a run-time
  // value: a call with two arguments and a result needs 3 slots if direct and 4 if indirect.
  // Bundle operands are counted as well.
  if (auto *Call = dyn_cast<CallInst>(Inst))
    N = isSubscriptCall(Call) ? 1 : Call->getNumOperands() - (Call->isIndirectCall() ? 0 : 1);
  else if (isa<GetElementPtrInst>(Inst))
    N = 1;
  else
    N = Inst->getNumOperands();
  // One more slot for the result, which comes first. A store needs none, because its pointer
  // operand already accounts for the lvalue slot.
  if (!isa<StoreInst>(Inst) && !Inst->getType()->isVoidTy())
    ++N;
  // The predicate of a select takes two slots for its one condition; the
  // mask of a shuffle is no operand of the instruction.
  if (isa<ShuffleVectorInst, SelectInst>(Inst))
    ++N;
  // A select thus has 5 slots: result, the two compared values, true value, false value. The idiom
  // checks below rely on these positions 0 to 4.
  return N;
}

// A store has void type but still writes something, the memory reference in slot 0.
bool HLInst::hasLval() const { return !Inst->getType()->isVoidTy() || isa<StoreInst>(Inst); }
bool HLInst::hasRval() const { return isSingleRvalKind(); }

bool HLInst::isLval(const RegDDRef *R) const {
  // The test for a non-null R keeps a null argument from matching an empty lvalue slot.
  if (hasLval() && getDDRef(0) == R && R)
    return true;
  return isFakeLval(R);
}

RegDDRef *HLInst::getLvalDDRef() { return hasLval() ? getDDRef(0) : nullptr; }
void HLInst::setLvalDDRef(RegDDRef *R) {
  assert(hasLval() && "instruction has no lvalue");
  setOperandDDRefImpl(R, 0);
}
RegDDRef *HLInst::removeLvalDDRef() {
  // An instruction without an lvalue, or with an empty slot, gives null here, while the setter
  // asserts.
  RegDDRef *R = getLvalDDRef();
  if (R)
    removeOperandDDRef(0);
  return R;
}

RegDDRef *HLInst::getRvalDDRef() { return isSingleRvalKind() ? getDDRef(1) : nullptr; }
void HLInst::setRvalDDRef(RegDDRef *R) {
  assert(isSingleRvalKind() && "instruction has no single rvalue");
  setOperandDDRefImpl(R, 1);
}
RegDDRef *HLInst::removeRvalDDRef() {
  if (!isSingleRvalKind())
    return nullptr;
  return removeOperandDDRef(1);
}

unsigned HLInst::getLvalBlobIndex() const {
  const RegDDRef *L = getLvalDDRef();
  // Memory has no temp blob, so a store gives 0, the same answer as an instruction without an
  // lvalue.
  if (!L || L->isMemRef())
    return 0;
  // A self blob carries its index in its own expression. Any other lvalue is looked up by symbase.
  if (L->isSelfBlob())
    return L->getSingleCanonExpr()->getSingleBlobIndex();
  return getBlobUtils().findTempBlobIndex(L->getSymbase());
}

bool HLInst::isIntrinCall(unsigned &ID) const {
  // "llvm."-named functions of our own are no intrinsics: they have no ID.
  auto *II = dyn_cast<IntrinsicInst>(Inst);
  // ssa_copy has an intrinsic ID but is treated as a copy. ID is written only when the result is
  // true, so callers must not read it otherwise.
  if (!II || II->getIntrinsicID() == Intrinsic::not_intrinsic || isCopyInst())
    return false;
  ID = II->getIntrinsicID();
  return true;
}

const CallInst *HLInst::getIntrinCall() const {
  unsigned ID;
  return isIntrinCall(ID) ? cast<CallInst>(Inst) : nullptr;
}

bool HLInst::isDirective(int DirID) const {
  // The directive functions are recognised by name: they have no ID.
  const CallInst *Call = getCallInst();
  return Call && vpo::VPOAnalysisUtils::getRegionDirectiveID(Call) == DirID;
}

bool HLInst::isIndirectCallInst() const {
  const CallInst *Call = getCallInst();
  return Call && Call->isIndirectCall();
}

unsigned HLInst::getNumNonBundleOperands() const {
  // Counts the result and the arguments. Bundle operands, and the callee of an indirect call, sit
  // in the slots after them.
  if (const CallInst *Call = getCallInst())
    return Call->arg_size() + (hasLval() ? 1 : 0);
  return getNumOperandsInternal();
}

unsigned HLInst::getNumOperandBundles() const {
  const CallInst *Call = getCallInst();
  return Call ? Call->getNumOperandBundles() : 0;
}

unsigned HLInst::bundle_op_ddref_begin(unsigned N) const {
  const CallInst *Call = getCallInst();
  assert(Call && N < Call->getNumOperandBundles() && "no such operand bundle");
  // Bundles follow the arguments in order. With a result, two arguments and bundles of 2 and 1
  // inputs, the first bundle occupies slots 3 and 4 and the second starts at 5.
  unsigned Pos = getNumNonBundleOperands();
  for (unsigned B = 0; B != N; ++B)
    Pos += Call->getOperandBundleAt(B).Inputs.size();
  return Pos;
}

unsigned HLInst::bundle_op_ddref_end(unsigned N) const {
  // One past the last slot of the bundle, so an empty bundle has begin equal to end. The call
  // pointer is not tested again because bundle_op_ddref_begin() already asserts it.
  return bundle_op_ddref_begin(N) + getCallInst()->getOperandBundleAt(N).Inputs.size();
}

FastMathFlags HLInst::getFastMathFlags() const {
  // LLVM asserts when fast-math flags are read from an instruction that is no floating-point
  // operator, hence the test and the empty default.
  return isa<FPMathOperator>(Inst) ? Inst->getFastMathFlags() : FastMathFlags();
}

//===----------------------------------------------------------------------===//
// Debug locations
//===----------------------------------------------------------------------===//

const RegDDRef *HLInst::getDebugLocRef() const {
  // The lvalue is tried first, so a store uses the location of its target even when the rvalue
  // slot also holds a memory reference. A load has a plain lvalue and falls through to its rvalue.
  if (hasLval())
    if (const RegDDRef *L = getDDRef(0); L && L->isMemRef())
      return L;
  if (isSingleRvalKind())
    if (const RegDDRef *R = getDDRef(1); R && R->isMemRef())
      return R;
  return nullptr;
}

DebugLoc HLInst::getDebugLoc() const {
  // A reference that only computes an address keeps its location separately from one that accesses
  // memory.
  if (const RegDDRef *R = getDebugLocRef())
    return R->isAddressOf() ? R->getGepDebugLoc() : R->getMemDebugLoc();
  return Inst->getDebugLoc();
}

void HLInst::setDebugLoc(const DebugLoc &Loc) {
  // Writes to the same place getDebugLoc() reads from, so a location that was set is the one
  // returned.
  if (auto *R = const_cast<RegDDRef *>(getDebugLocRef())) {
    if (R->isAddressOf())
      R->setGepDebugLoc(Loc);
    else
      R->setMemDebugLoc(Loc);
    return;
  }
  // The instruction is shared with clones of this node, so they see the new location too.
  Inst->setDebugLoc(Loc);
}

//===----------------------------------------------------------------------===//
// Calls
//===----------------------------------------------------------------------===//

bool HLInst::hasSideEffects(const CallInst *Call) {
  // The list is asked first because LLVM models some of these markers, such as llvm.assume, as
  // writing memory to keep them in place. Call must not be null: the line after dereferences it.
  if (isSideEffectFreeIntrinsicCall(Call))
    return false;
  return Call->mayHaveSideEffects();
}

bool HLInst::isSideEffectsCallInst() const {
  const CallInst *Call = getCallInst();
  return Call && hasSideEffects(Call);
}

// Stricter than hasSideEffects() about memory: a call that merely reads a global has no side
// effect, yet gives true here because it touches memory not reachable from its arguments.
bool HLInst::isUnsafeSideEffectsCallInst() const {
  const CallInst *Call = getCallInst();
  if (!Call || isSideEffectFreeIntrinsicCall(Call))
    return false;
  if (Call->mayThrow())
    return true;
  return !Call->doesNotAccessMemory() && !Call->onlyAccessesArgMemory();
}

bool HLInst::hasUnknownAliasing(const CallInst *Call) {
  // Memory is of known aliasing if it is reached through the arguments, which the operands
  // describe, or is inaccessible to the module and so cannot overlap its references. Unlike
  // isUnsafeSideEffectsCallInst(), throwing plays no part.
  return !(Call->doesNotAccessMemory() || Call->onlyAccessesArgMemory() ||
           Call->onlyAccessesInaccessibleMemory() || Call->onlyAccessesInaccessibleMemOrArgMem());
}

bool HLInst::isUnknownAliasingCallInst() const {
  const CallInst *Call = getCallInst();
  return Call && hasUnknownAliasing(Call);
}

bool HLInst::isVectorizableCall(bool *Flag) const {
  const CallInst *Call = getCallInst();
  // Flag is left untouched on this path, so callers have to initialise it or look at the result
  // first.
  if (!Call || Call->isIndirectCall())
    return false;
  unsigned ID;
  if (isIntrinCall(ID)) {
    bool Trivial = isTriviallyVectorizable(Intrinsic::ID(ID));
    if (Flag)
      *Flag = Trivial;
    // Lifetime markers and assumptions do not prevent vectorization, though they have no vector
    // form of their own: the result is true while Flag is false.
    return Trivial || ID == Intrinsic::lifetime_end || ID == Intrinsic::lifetime_start ||
           ID == Intrinsic::assume;
  }
  const Function *Callee = Call->getCalledFunction();
  // The marker has no intrinsic ID and is recognised by name; it is reported like the lifetime
  // markers above.
  if (Callee && Callee->getName() == vpo::ElementSizeMarkerName) {
    if (Flag)
      *Flag = false;
    return true;
  }
  // Flag is set before the variants are looked up, so for an ordinary call it is true whatever the
  // result.
  if (Flag)
    *Flag = true;
  // Vector variants can be declared on the call itself, or by an attribute on the callee.
  if (!VFDatabase::getMappings(*Call).empty())
    return true;
  return Callee && Callee->hasFnAttribute("vector-variants");
}

//===----------------------------------------------------------------------===//
// Idioms
//===----------------------------------------------------------------------===//

static bool isGreaterPredicate(CmpInst::Predicate P) {
  // Strict and non-strict forms count alike, since a minimum or maximum is the same value on a
  // tie. Unordered floating-point predicates and equality are in neither this group nor the next,
  // so a select on them is no min/max idiom.
  switch (P) {
  case CmpInst::FCMP_OGT:
  case CmpInst::FCMP_OGE:
  case CmpInst::ICMP_UGT:
  case CmpInst::ICMP_UGE:
  case CmpInst::ICMP_SGT:
  case CmpInst::ICMP_SGE:
    return true;
  default:
    return false;
  }
}

static bool isLessPredicate(CmpInst::Predicate P) {
  switch (P) {
  case CmpInst::FCMP_OLT:
  case CmpInst::FCMP_OLE:
  case CmpInst::ICMP_ULT:
  case CmpInst::ICMP_ULE:
  case CmpInst::ICMP_SLT:
  case CmpInst::ICMP_SLE:
    return true;
  default:
    return false;
  }
}

static bool equalRefs(const RegDDRef *A, const RegDDRef *B) {
  // Operand slots may be empty; an empty one equals nothing, not even another empty one.
  return A && B && DDRefUtils::areEqual(A, B);
}

bool HLInst::checkMinMax(bool IsMin, bool IsMax) const {
  unsigned ID;
  // IsMin and IsMax say which of the two idioms the caller accepts. An intrinsic states its idiom
  // by its ID and needs no look at the operands.
  if (isIntrinCall(ID)) {
    switch (ID) {
    case Intrinsic::minimum:
    case Intrinsic::minnum:
    case Intrinsic::smin:
    case Intrinsic::umin:
      return IsMin;
    case Intrinsic::maximum:
    case Intrinsic::maxnum:
    case Intrinsic::smax:
    case Intrinsic::umax:
      return IsMax;
    default:
      return false;
    }
  }
  if (!isa<SelectInst>(Inst))
    return false;
  const RegDDRef *L = getDDRef(1), *R = getDDRef(2), *T = getDDRef(3), *F = getDDRef(4);
  // The select must return the two values it compares, in the same order (Direct) or exchanged
  // (Swapped). If both compared values are equal, both patterns fit and Direct wins, so exactly
  // one holds from here on.
  bool Direct = equalRefs(T, L) && equalRefs(F, R);
  bool Swapped = !Direct && equalRefs(T, R) && equalRefs(F, L);
  if (!Direct && !Swapped)
    return false;
  bool Greater = isGreaterPredicate(Pred.Kind), Less = isLessPredicate(Pred.Kind);
  // Exchanging the results turns one idiom into the other: a > b ? a : b is Direct and Greater, a
  // maximum, while a > b ? b : a is Swapped and Greater, a minimum.
  bool IsMaxIdiom = (Direct && Greater) || (Swapped && Less);
  bool IsMinIdiom = (Direct && Less) || (Swapped && Greater);
  return (IsMinIdiom && IsMin) || (IsMaxIdiom && IsMax);
}

RecurKind HLInst::getMinMaxReductionKind() const {
  unsigned ID;
  if (isIntrinCall(ID)) {
    switch (ID) {
    case Intrinsic::minimum:
      return RecurKind::FMinimum;
    case Intrinsic::minnum:
      return RecurKind::FMinNum;
    case Intrinsic::maximum:
      return RecurKind::FMaximum;
    case Intrinsic::maxnum:
      return RecurKind::FMaxNum;
    case Intrinsic::smax:
      return RecurKind::SMax;
    case Intrinsic::smin:
      return RecurKind::SMin;
    case Intrinsic::umax:
      return RecurKind::UMax;
    case Intrinsic::umin:
      return RecurKind::UMin;
    default:
      return RecurKind::None;
    }
  }
  if (!checkMinMax(true, true))
    return RecurKind::None;
  // The select is already known to be one of the two idioms, which exclude each other, so one more
  // query tells them apart.
  bool Max = checkMinMax(false, true);
  // Signedness comes from the predicate, as LLVM integer types have none. Floating-point
  // predicates are neither signed nor unsigned and reach the last return.
  if (CmpInst::isSigned(Pred.Kind))
    return Max ? RecurKind::SMax : RecurKind::SMin;
  if (CmpInst::isUnsigned(Pred.Kind))
    return Max ? RecurKind::UMax : RecurKind::UMin;
  return Max ? RecurKind::FMax : RecurKind::FMin;
}

/// The reduction kind of a binary opcode. Integer division is none: a
/// reduction starts its lanes at the identity and combines them at the end,
/// which truncating division does not survive.
static RecurKind getBinaryReductionKind(unsigned Opcode) {
  switch (Opcode) {
  // Subtraction reduces as a sum: s - a - b equals s + ((0 - a) + (0 - b)), so lanes may start at
  // 0 and be added at the end. Floating-point division is likewise grouped with multiplication,
  // with lanes starting at 1.
  case Instruction::Add:
  case Instruction::Sub:
    return RecurKind::Add;
  case Instruction::FAdd:
  case Instruction::FSub:
    return RecurKind::FAdd;
  case Instruction::Mul:
    return RecurKind::Mul;
  case Instruction::FMul:
  case Instruction::FDiv:
    return RecurKind::FMul;
  case Instruction::And:
    return RecurKind::And;
  case Instruction::Or:
    return RecurKind::Or;
  case Instruction::Xor:
    return RecurKind::Xor;
  default:
    return RecurKind::None;
  }
}

RecurKind HLInst::getReductionKind() const {
  // Only the kind of operation is judged. Whether the result feeds back into an operand across
  // iterations, and whether fast-math flags allow reordering, is not examined here.
  if (isa<BinaryOperator>(Inst))
    return getBinaryReductionKind(Inst->getOpcode());
  if (checkMinMax(true, true))
    return getMinMaxReductionKind();
  return RecurKind::None;
}

bool HLInst::isReductionOp(unsigned *Opcode) const {
  if (isa<BinaryOperator>(Inst)) {
    if (getBinaryReductionKind(Inst->getOpcode()) == RecurKind::None)
      return false;
    if (Opcode)
      *Opcode = Inst->getOpcode();
    return true;
  }
  if (!checkMinMax(true, true))
    return false;
  // Every min/max is reported as Select, even one written as an intrinsic, so the opcode alone
  // does not tell minimum from maximum. Opcode is not written when the result is false.
  if (Opcode)
    *Opcode = Instruction::Select;
  return true;
}

Value *HLInst::getRecurrenceIdentity(unsigned Opcode, Type *Ty, FastMathFlags FMF, bool IsMin,
                                     bool IsSigned) {
  RecurKind Kind;
  switch (Opcode) {
  // Integer division is no reduction kind in getBinaryReductionKind(), but its neutral right
  // operand is 1, as for multiplication.
  case Instruction::UDiv:
  case Instruction::SDiv:
    Kind = RecurKind::Mul;
    break;
  default:
    Kind = getBinaryReductionKind(Opcode);
    break;
  }
  // An opcode without a kind, such as the Select given by isReductionOp(), is taken as min/max;
  // IsMin and IsSigned matter only here, and IsSigned only for integers. For i8, a signed minimum
  // starts at 127 and an unsigned maximum at 0.
  if (Kind == RecurKind::None) {
    if (Ty->isIntOrIntVectorTy())
      Kind = IsSigned ? (IsMin ? RecurKind::SMin : RecurKind::SMax)
                      : (IsMin ? RecurKind::UMin : RecurKind::UMax);
    else
      Kind = IsMin ? RecurKind::FMin : RecurKind::FMax;
  }
  return llvm::getRecurrenceIdentity(Kind, Ty, FMF);
}

/// Whether `V` is the terminal reference -X.
static bool isNegationOf(const RegDDRef *V, const RegDDRef *X) {
  if (!V || !V->isTerminalRef())
    return false;
  // Works on a copy, because the multiplication changes the expression in place and V's must stay
  // as it is. For V = -i the copy becomes i, which equals X = i. X has to be terminal, which
  // isAbs() checks beforehand.
  CanonExpr *Neg = V->getSingleCanonExpr()->clone();
  Neg->multiplyNumeratorByConstant(-1);
  bool Equal = CanonExprUtils::areEqual(Neg, X->getSingleCanonExpr());
  // The copy belongs to no reference, so it has to be given back before returning.
  V->getCanonExprUtils().destroy(Neg);
  return Equal;
}

bool HLInst::isAbs() const {
  if (!isa<SelectInst>(Inst) || !CmpInst::isIntPredicate(Pred.Kind))
    return false;
  // Slots as in any select: X and C are compared, T and F are the results for true and false.
  const RegDDRef *X = getDDRef(1), *C = getDDRef(2), *T = getDDRef(3), *F = getDDRef(4);
  if (!X || !C || !X->isTerminalRef() || !C->isTerminalRef())
    return false;
  int64_t CVal;
  const CanonExpr *CE = C->getSingleCanonExpr();
  // A splat is accepted so that the vector form, with the same constant in all lanes, is
  // recognised too.
  if (!CE->isIntConstant(&CVal) && !CE->isIntConstantSplat(&CVal))
    return false;
  // Whether the true value keeps X and the false value negates it.
  bool TrueKeepsX;
  // Zero may fall on either side, since 0 and -0 are the same integer. That makes x > 0 and x >= 0
  // equally good, and for integers x > -1 means x >= 0 while x < 1 means x <= 0. Other constants
  // and unsigned predicates are rejected.
  if (CVal == 0 && (Pred.Kind == CmpInst::ICMP_SGT || Pred.Kind == CmpInst::ICMP_SGE))
    TrueKeepsX = true;
  else if (CVal == 0 && (Pred.Kind == CmpInst::ICMP_SLT || Pred.Kind == CmpInst::ICMP_SLE))
    TrueKeepsX = false;
  else if (CVal == -1 && Pred.Kind == CmpInst::ICMP_SGT)
    TrueKeepsX = true;
  else if (CVal == 1 && Pred.Kind == CmpInst::ICMP_SLT)
    TrueKeepsX = false;
  else
    return false;
  const RegDDRef *Kept = TrueKeepsX ? T : F, *Negated = TrueKeepsX ? F : T;
  // For x < 0 ? -x : x, TrueKeepsX is false, so F must equal x and T must be its negation.
  return equalRefs(Kept, X) && isNegationOf(Negated, X);
}

static bool isGEPOrSubscript(const Instruction *I) {
  return isa<GetElementPtrInst>(I) || isSubscriptCall(I);
}

bool HLInst::isSameOperationAs(const HLInst *Other, bool MatchCopyWithGEP) const {
  const Instruction *A = Inst, *B = Other->Inst;
  // Calls of different callees of one type are different operations.
  bool SameCallee = true;
  if (auto *CA = dyn_cast<CallInst>(A))
    SameCallee = isa<CallInst>(B) && CA->getCalledOperand() == cast<CallInst>(B)->getCalledOperand();
  if (SameCallee && A->isSameOperationAs(B)) {
    // The node's own predicate is compared, as a select instruction carries none and
    // setPredicate() can change the node without touching the instruction.
    if (isa<CmpInst, SelectInst>(A) && Pred.Kind != Other->Pred.Kind)
      return false;
    if (isa<FPMathOperator>(A)) {
      FastMathFlags FA = A->getFastMathFlags(), FB = B->getFastMathFlags();
      // Permission to reassociate does not change which operation is performed, so a difference in
      // it alone is ignored; any other differing fast-math flag makes the nodes different.
      FA.setAllowReassoc(false);
      FB.setAllowReassoc(false);
      if (FA != FB)
        return false;
    }
    // LLVM's isSameOperationAs() ignores wrapping flags, so the signed one is compared here for
    // the opcodes listed.
    switch (A->getOpcode()) {
    case Instruction::Add:
    case Instruction::Sub:
    case Instruction::Mul:
    case Instruction::Shl:
      if (A->hasNoSignedWrap() != B->hasNoSignedWrap())
        return false;
      break;
    default:
      break;
    }
    return true;
  }
  if (!MatchCopyWithGEP || A->getType() != B->getType())
    return false;
  // At least one side must be a copy and the other an address computation. As address computations
  // count as copies, a GEP and a subscript call of the same type match, as do two GEPs with
  // different numbers of indices.
  return (isCopyInst() && isGEPOrSubscript(B)) || (Other->isCopyInst() && isGEPOrSubscript(A));
}

//===----------------------------------------------------------------------===//
// Placement
//===----------------------------------------------------------------------===//

bool HLInst::isInPreheaderOrPostexit(const HLLoop *Lp) const {
  return isInPreheaderPostexitImpl(true, Lp) || isInPreheaderPostexitImpl(false, Lp);
}

bool HLInst::isInPreheaderPostexitImpl(bool IsPreheader, const HLLoop *Lp) const {
  // Without a given loop, the node's own parent is used if it is a loop.
  if (!Lp)
    Lp = dyn_cast_or_null<HLLoop>(getParent());
  // Preheader and postexit nodes are children of their loop; a number
  // comparison alone would also accept any node before or after the loop.
  if (!Lp || getParent() != Lp)
    return false;
  auto *L = const_cast<HLLoop *>(Lp);
  HLNode *Edge = IsPreheader ? L->getLastPreheaderNode() : L->getFirstPostexitNode();
  // An empty preheader or postexit has no edge node and so cannot contain this one.
  if (!Edge)
    return false;
  // Number 0 means not numbered, in which case the list is walked instead. If the last preheader
  // node has number 4, a sibling with 3 is in the preheader and a body node with 6 is not. This
  // relies on numbers that rise in lexical order.
  if (getTopSortNum() && Edge->getTopSortNum())
    return IsPreheader ? getTopSortNum() <= Edge->getTopSortNum()
                       : getTopSortNum() >= Edge->getTopSortNum();
  auto B = IsPreheader ? L->pre_begin() : L->post_begin();
  auto E = IsPreheader ? L->pre_end() : L->post_end();
  for (; B != E; ++B)
    if (&*B == this)
      return true;
  return false;
}

//===----------------------------------------------------------------------===//
// Verification
//===----------------------------------------------------------------------===//

void HLInst::verify() const {
  HLDDNode::verify();
#ifndef NDEBUG
  // The two constant predicates are exempt, so they may stand even on an integer compare. Any
  // other value must be a real predicate, and an integer one for an integer compare.
  if (isa<CmpInst, SelectInst>(Inst) && Pred.Kind != CmpInst::FCMP_FALSE &&
      Pred.Kind != CmpInst::FCMP_TRUE) {
    assert((CmpInst::isIntPredicate(Pred.Kind) || CmpInst::isFPPredicate(Pred.Kind)) &&
           "compare with no valid predicate");
    if (isa<ICmpInst>(Inst))
      assert(CmpInst::isIntPredicate(Pred.Kind) && "integer compare with a floating predicate");
  }
  if (const CallInst *Call = getCallInst()) {
    (void)Call;
    // A call reaches memory through the addresses it is passed, so a fake A[i] needs an operand
    // &A[i]. Fakes that are not memory accesses, such as a plain mask value, are skipped.
    for (const RegDDRef *Fake : fake_ddrefs()) {
      if (!Fake->isMemRef() || Fake->isAddressOf())
        continue;
      assert(any_of(op_ddrefs(),
                    [&](const RegDDRef *Op) {
                      return Op && Op->isMemRef() && Op->isAddressOf() &&
                             DDRefUtils::areEqualImpl(Op, Fake, true, true, false);
                    }) &&
             "fake memory reference of a call matches no address operand");
    }
  }
#endif
}
