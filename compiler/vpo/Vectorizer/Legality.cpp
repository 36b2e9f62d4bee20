//===- Legality.cpp - Whether an explicit SIMD loop can be vectorised -----===//

#include "Vectorizer/Legality.h"

#include "Utils/VPOAnalysisUtils.h"
#include "Utils/ZemyxIntrinsics.h"
#include "Vectorizer/VPlanLoopExitCanon.h"
#include "Vectorizer/VectorizerUtils.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// The options below write into these four variables through cl::location and give no cl::init, so
// the initial values here are the option defaults. They have external linkage, unlike the options
// themselves, so changing one changes what every reader of the variable sees.
bool ForceUDSReductionVecFlag = true;
bool EnableHIRPrivateArrays = false;
bool EnableF90DVSupport = true;
// Only the value bailout changes a decision in this file: isCallOkayForVectorization then refuses
// a loop that holds another begin directive. The other three strategies pass that check alike.
NestedSimdStrategies NestedSimdStrategy = outermost;

namespace {

cl::opt<bool, true> ForceUDSReductionVecOpt(
    "vplan-force-uds-reduction-vectorization", cl::location(ForceUDSReductionVecFlag),
    cl::Hidden, cl::desc("Force vectorization of UDS reduction."));
cl::opt<bool, true> EnableHIRPrivateArraysOpt(
    "vplan-enable-hir-private-arrays", cl::location(EnableHIRPrivateArrays), cl::Hidden,
    cl::desc("Enable private arrays for HIR path."));
cl::opt<bool, true> EnableF90DVSupportOpt(
    "vplan-enable-f90-dv", cl::location(EnableF90DVSupport), cl::Hidden,
    cl::desc("Enable OMP SIMD private support for Fortran Dope Vectors."));
cl::opt<NestedSimdStrategies, true> NestedSimdStrategyOpt(
    "vplan-nested-simd-strategy", cl::location(NestedSimdStrategy), cl::Hidden,
    cl::desc("How to vectorize nested SIMD loops"),
    cl::values(clEnumVal(bailout, "Don't vectorize"),
               clEnumVal(outermost, "Vectorize outermost loop only"),
               clEnumVal(innermost, "Vectorize innermost loop only"),
               clEnumVal(frominside, "Vectorize all loops starting from the innermost one")));
// Turned off, a loop that calls either blocking pipe function named below is refused.
cl::opt<bool> UseSimdChannels("use-simd-channels", cl::init(true), cl::Hidden,
                              cl::desc("use simd versions of read/write pipe functions"));
// Turned on, every begin directive inside the loop is accepted, before the test for an ordered
// region and before the nested SIMD strategy is looked at.
cl::opt<bool> EnableNestedSimd("vplan-enable-nested-simd", cl::init(false), cl::Hidden,
                               cl::desc("Allow nesting of different SIMD regions"));

constexpr StringLiteral ChannelReadName = "__read_pipe_2_bl_fpga";
constexpr StringLiteral ChannelWriteName = "__write_pipe_2_bl_fpga";
constexpr StringLiteral SpecVersionText = " 5.0";

/// The callee of `C` when it is a function of exactly the call's type.
Function *directCallee(const CallBase &C) {
  // A function can be called with a type other than its own, and then its name says nothing
  // reliable about the arguments and result at this call. Such a call gets null here, the same
  // answer as an indirect call, so callers must handle null.
  auto *F = dyn_cast<Function>(C.getCalledOperand());
  return F && F->getFunctionType() == C.getFunctionType() ? F : nullptr;
}

bool isSubscriptCall(const CallInst *C) { return directCallee(*C) && isa<SubscriptInst>(C); }

/// The memory users reachable from the pointer `V`: loads, stores and
/// calls, through address arithmetic, casts, PHIs, selects and subscripts.
void collectAllRelevantUsers(Value *V, SmallVectorImpl<Value *> &Out, bool IsF90DV) {
  // The walk records a store whichever operand the pointer is, and it looks both inside and
  // outside the loop. Callers filter by loop membership themselves.
  SmallVector<Value *, 4> Work{V};
  SmallPtrSet<Value *, 4> Visited;
  while (!Work.empty()) {
    Value *X = Work.pop_back_val();
    for (User *U : X->users()) {
      if (auto *LI = dyn_cast<LoadInst>(U)) {
        // A Fortran dope vector holds the address of its data, so for one the loaded value is
        // followed too: a store through the loaded pointer then counts as a use of the variable.
        // For other variables the walk ends at the load.
        Out.push_back(LI);
        if (IsF90DV)
          Work.push_back(LI);
      } else if (isa<StoreInst>(U)) {
        Out.push_back(U);
      } else if (isa<GetElementPtrInst, BitCastInst, AddrSpaceCastInst>(U)) {
        Work.push_back(U);
      } else if (isa<PHINode, SelectInst>(U)) {
        // A cycle among these values has to pass through a PHI, so remembering PHIs is what makes
        // the walk end. Selects are remembered so that one reached through both arms is followed
        // once.
        if (Visited.insert(U).second)
          Work.push_back(U);
      } else if (auto *C = dyn_cast<CallInst>(U)) {
        // A subscript call yields another address and is followed like a GEP. Other direct
        // intrinsic calls, such as lifetime markers, are dropped, while indirect calls and calls
        // of a mismatched type are kept because they may touch the memory.
        Function *F = directCallee(*C);
        if (F && isSubscriptCall(C))
          Work.push_back(C);
        else if (!F || !F->isIntrinsic())
          Out.push_back(C);
      }
    }
  }
}

// Searches nested types with a worklist: for { i32, <vscale x 4 x i32> } the struct pushes its
// members and the second one answers true. Pointers are leaves, so what they point to does not
// count. The scalable test comes first because a scalable vector is a VectorType as well.
bool isOrHasScalableTy(Type *T) {
  SmallVector<Type *, 4> Work{T};
  SmallPtrSet<Type *, 4> Visited{T};
  auto Push = [&](Type *X) {
    if (Visited.insert(X).second)
      Work.push_back(X);
  };
  while (!Work.empty()) {
    Type *X = Work.pop_back_val();
    if (isa<ScalableVectorType>(X))
      return true;
    if (auto *VT = dyn_cast<VectorType>(X))
      Push(VT->getElementType());
    else if (auto *AT = dyn_cast<ArrayType>(X))
      Push(AT->getElementType());
    else if (auto *ST = dyn_cast<StructType>(X))
      for (Type *M : ST->elements())
        Push(M);
  }
  return false;
}

// Decides by the result type first. A result that is not a vector is accepted without a look at
// the operands; for a fixed vector result no operand may be or contain a scalable type.
bool isSupportedInstructionType(const Instruction &I) {
  if (isOrHasScalableTy(I.getType()))
    return false;
  auto *VT = dyn_cast<VectorType>(I.getType());
  if (!VT)
    return true;
  for (const Value *Op : I.operands())
    if (isOrHasScalableTy(Op->getType()))
      return false;
  return VT->getElementType()->isSingleValueType();
}

// Gives the integer type used to compare induction widths: a pointer becomes the integer of its
// address space's width, i8 and i16 become i32, and i32 or wider stays as it is.
Type *convertToSufficientlyWideIntegerType(const DataLayout &DL, Type *T) {
  if (T->isPointerTy())
    return DL.getIntPtrType(T);
  if (T->getScalarSizeInBits() < 32)
    return Type::getInt32Ty(T->getContext());
  return T;
}

// Both types are widened before the comparison, so the result may be neither argument: i8 and i16
// give i32, i16 and i64 give i64. On a tie B is returned, which in addInductionPhi is the widest
// type found so far.
Type *getWiderType(const DataLayout &DL, Type *A, Type *B) {
  A = convertToSufficientlyWideIntegerType(DL, A);
  B = convertToSufficientlyWideIntegerType(DL, B);
  return A->getScalarSizeInBits() > B->getScalarSizeInBits() ? A : B;
}

// Allowed holds values already known to have a form outside the loop, namely induction PHIs, their
// latch values and the exit instructions of recognised reductions. The answer therefore depends on
// the header PHIs having been checked before.
bool hasOutsideLoopUser(const Loop *L, const Instruction *I,
                        const SmallPtrSetImpl<Value *> &Allowed) {
  if (Allowed.contains(I))
    return false;
  return any_of(I->users(), [L](const User *U) {
    return !L->contains(cast<Instruction>(U)->getParent());
  });
}

/// `I` has a user outside `L` that is not a PHI, which the plan import
/// cannot translate.
bool isUsedOutsideByNonPhi(const Loop &L, const Instruction &I) {
  return any_of(I.users(), [&L](const User *U) {
    auto *UI = cast<Instruction>(U);
    return !isa<PHINode>(UI) && !L.contains(UI->getParent());
  });
}

/// `P` indexes an address in `L`. A reduction's value feeds only its own
/// update and the loop's exit, never an address, so such a PHI is no
/// reduction; asking LLVM would first copy every user of `P` (every access
/// an induction indexes) into a set, once per reduction kind.
bool isAddressIndexInLoop(const Loop &L, const PHINode &P) {
  return any_of(P.users(), [&L](const User *U) {
    auto *GEP = dyn_cast<GetElementPtrInst>(U);
    return GEP && L.contains(GEP->getParent());
  });
}

/// Every header PHI that `P` is built from passes `Pred`.
template <typename PhiT, typename BlockT>
bool checkUncondLastPrivOperands(const BlockT *Header, PhiT *P,
                                 function_ref<bool(const PhiT *)> Pred) {
  // Looks through PHIs only; incoming values of other kinds are not examined. For q = phi [x, a],
  // [h, b], where x is an addition and h a header PHI, the answer is Pred(h), provided the PHIs
  // that feed h pass too. A PHI with no header PHI behind it passes.
  SmallVector<PhiT *, 4> Work{P};
  SmallPtrSet<PhiT *, 4> Visited;
  while (!Work.empty()) {
    PhiT *Q = Work.pop_back_val();
    if (Q->getParent() == Header && !Pred(Q))
      return false;
    if (!Visited.insert(Q).second)
      continue;
    for (Value *In : Q->incoming_values())
      if (auto *InPhi = dyn_cast<PhiT>(In))
        Work.push_back(InPhi);
  }
  return true;
}

} // namespace

// Translates the kind LLVM recognised into the planner's own. An empty result makes
// isPHIOkayForVectorization refuse the loop, so a kind may be added only when the planner can
// carry it out.
std::optional<RecurKind> convertRecurKind(llvm::RecurKind Kind, FastMathFlags FMF) {
  using LK = llvm::RecurKind;
  switch (Kind) {
  // Subtraction is reduced as addition of negated terms. Starting at 10 and subtracting 1 and 2,
  // the partial results -1 and -2 are joined by addition to -3, and 10 + (-3) gives 7; joining
  // them by subtraction would give a wrong sum.
  case LK::Add:
  case LK::Sub:
  case LK::AddChainWithSubs:
    return RecurKind::Add;
  case LK::Mul:
    return RecurKind::Mul;
  case LK::Or:
    return RecurKind::Or;
  case LK::And:
    return RecurKind::And;
  case LK::Xor:
    return RecurKind::Xor;
  case LK::SMin:
    return RecurKind::SMin;
  case LK::SMax:
    return RecurKind::SMax;
  case LK::UMin:
    return RecurKind::UMin;
  case LK::UMax:
    return RecurKind::UMax;
  case LK::FAdd:
    return RecurKind::FAdd;
  case LK::FMul:
    return RecurKind::FMul;
  case LK::FMinNum:
    return RecurKind::FMin;
  case LK::FMaxNum:
    return RecurKind::FMax;
  case LK::FMinimum:
    return RecurKind::FMinimum;
  case LK::FMaximum:
    return RecurKind::FMaximum;
  case LK::FMulAdd:
    return RecurKind::FMulAdd;
  case LK::AnyOf:
    return RecurKind::AnyOf;
  // This kind stands for a compare and select, whose result for a NaN or for zeros of different
  // sign depends on the operand order. Lanes change that order, so both flags are required;
  // FMinNum above comes from the intrinsic and needs neither. FMax below follows the same rule.
  case LK::FMin:
    if (FMF.noNaNs() && FMF.noSignedZeros())
      return RecurKind::FMin;
    return std::nullopt;
  case LK::FMax:
    if (FMF.noNaNs() && FMF.noSignedZeros())
      return RecurKind::FMax;
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

StringRef getRecurKindName(RecurKind Kind) {
  switch (Kind) {
  case RecurKind::None: return "none";
  case RecurKind::Add: return "add";
  case RecurKind::Mul: return "mul";
  case RecurKind::Or: return "or";
  case RecurKind::And: return "and";
  case RecurKind::Xor: return "xor";
  case RecurKind::SMin: return "smin";
  case RecurKind::SMax: return "smax";
  case RecurKind::UMin: return "umin";
  case RecurKind::UMax: return "umax";
  case RecurKind::FAdd: return "fadd";
  case RecurKind::FMul: return "fmul";
  case RecurKind::FMin: return "fmin";
  case RecurKind::FMax: return "fmax";
  case RecurKind::FMinimum: return "fminimum";
  case RecurKind::FMaximum: return "fmaximum";
  case RecurKind::FMulAdd: return "fmuladd";
  case RecurKind::UserDefined: return "udr";
  case RecurKind::AnyOf: return "any-of";
  }
  // Reached only for a value that has no case above. With no default label, a compiler can warn
  // about an enumerator that was added without a name.
  return "none";
}

bool isLaneIdCall(const CallInst &C) {
  Function *F = directCallee(C);
  return F && F->getName() == LaneIdIntrinsicName && C.arg_empty() &&
         C.getType()->isIntegerTy();
}

//===----------------------------------------------------------------------===//
// Clause import
//===----------------------------------------------------------------------===//

template <typename DerivedT> AuxRemarkID LegalityBase<DerivedT>::loopWord() const {
  // Chooses the wording of the remarks: Aux4 for a region that was written explicitly, Aux3 for an
  // auto-vectorised region or none. It reads CurrentRegion, so canVectorize sets that before the
  // first check that can refuse.
  return CurrentRegion && !CurrentRegion->getIsAutoVec() ? AuxRemarkID::Aux4 : AuxRemarkID::Aux3;
}

// Imports the clauses in the order privates, linears, reductions and stops at the first one
// refused. Entries added before a refusal stay in the lists. Without a region there is nothing to
// import and the loop goes on to the other checks.
template <typename DerivedT>
bool LegalityBase<DerivedT>::EnterExplicitData(const WRNVecLoopNode *Region) {
  if (!Region)
    return true;
  if (!visitPrivates(Region))
    return false;
  visitLinears(Region);
  return visitReductions(Region);
}

// Lastprivates go first on purpose of the result: addLoopPrivate keeps the first entry for a
// variable, so one listed in both clauses stays a lastprivate. With the order swapped its final
// value would no longer be marked as needed after the loop.
template <typename DerivedT>
bool LegalityBase<DerivedT>::visitPrivates(const WRNVecLoopNode *Region) {
  for (const LastprivateItem *Item : Region->getLpriv()) {
    if (Item->getIsF90DopeVector() && !isF90DVSupported())
      return refuse();
    if (!visitLastPrivate(Item))
      return false;
  }
  for (const PrivateItem *Item : Region->getPriv()) {
    if (Item->getIsF90DopeVector() && !isF90DVSupported())
      return refuse();
    if (!visitPrivate(Item))
      return false;
  }
  return true;
}

// Works out the item's type, then records it in the derived class under one of two forms, with or
// without constructor functions. No usable type, for instance because the element count is not a
// constant, refuses the loop.
template <typename DerivedT>
bool LegalityBase<DerivedT>::visitLastPrivate(const LastprivateItem *Item) {
  auto [ElemTy, Count, AS] = VPOParoptUtils::getItemInfo(Item);
  (void)AS;
  Type *DVElemTy =
      Item->getIsF90DopeVector() ? VPOParoptUtils::getF90DVItemInfo(Item).second : nullptr;
  Type *T = ElemTy ? adjustTypeIfArray(ElemTy, Count) : nullptr;
  if (!T)
    return refuse();
  Value *V = Item->getOrig();
  using PD = typename DerivedT::PrivDescrTy;
  // Non-POD items return before the array and conditional tests, so neither test applies to them
  // and they are recorded as PD::Last.
  if (Item->getIsNonPod()) {
    derived().addLoopPrivate(V, T, Item->getConstructor(), Item->getDestructor(),
                             Item->getCopyAssign(), PD::Last, Item->getIsF90NonPod());
    return true;
  }
  if (!T->isArrayTy() || isPrivateArraySupported()) {
    // A conditional lastprivate takes its value from the last iteration that assigned it. For a
    // variable of vector type this is refused; an unconditional lastprivate of the same type is
    // accepted.
    if (Item->getIsConditional() && T->isVectorTy())
      return refuse();
    derived().addLoopPrivate(V, T, Item->getIsConditional() ? PD::Conditional : PD::Last,
                             DVElemTy);
    return true;
  }
  return refuse();
}

// Follows visitLastPrivate, with two differences: the kind is NonLast, and a non-POD item passes
// null for the copy assignment, because no lane's value is copied back after the loop.
template <typename DerivedT>
bool LegalityBase<DerivedT>::visitPrivate(const PrivateItem *Item) {
  auto [ElemTy, Count, AS] = VPOParoptUtils::getItemInfo(Item);
  (void)AS;
  Type *DVElemTy =
      Item->getIsF90DopeVector() ? VPOParoptUtils::getF90DVItemInfo(Item).second : nullptr;
  Type *T = ElemTy ? adjustTypeIfArray(ElemTy, Count) : nullptr;
  if (!T)
    return refuse();
  Value *V = Item->getOrig();
  using PD = typename DerivedT::PrivDescrTy;
  if (Item->getIsNonPod()) {
    derived().addLoopPrivate(V, T, Item->getConstructor(), Item->getDestructor(), nullptr,
                             PD::NonLast, Item->getIsF90NonPod());
    return true;
  }
  if (!T->isArrayTy() || isPrivateArraySupported()) {
    derived().addLoopPrivate(V, T, PD::NonLast, DVElemTy);
    return true;
  }
  return refuse();
}

template <typename DerivedT>
bool LegalityBase<DerivedT>::visitLinears(const WRNVecLoopNode *Region) {
  for (const LinearItem *Item : Region->getLinear())
    visitLinear(Item);
  return true;
}

// The pointee type is passed on only for a typed item that is a pointer to a pointer; otherwise it
// is null, and the derived class has the element type alone to go by. Linear items are never
// refused here.
template <typename DerivedT> void LegalityBase<DerivedT>::visitLinear(const LinearItem *Item) {
  Type *ElemTy = std::get<0>(VPOParoptUtils::getItemInfo(Item));
  Type *Pointee =
      Item->getIsTyped() && Item->getIsPointerToPointer() ? Item->getPointeeType() : nullptr;
  derived().addLinear(Item->getOrig(), {ElemTy, Pointee, Item->getStep(), Item->getIsIV()});
}

template <typename DerivedT>
bool LegalityBase<DerivedT>::visitReductions(const WRNVecLoopNode *Region) {
  for (const ReductionItem *Item : Region->getRed()) {
    if (Item->getIsF90DopeVector() && !isF90DVSupported())
      return refuse();
    switch (Item->getReductionKind()) {
    case WRNReductionAdd:
    case WRNReductionSub:
    case WRNReductionMult:
    case WRNReductionBxor:
    case WRNReductionBand:
    case WRNReductionBor:
    case WRNReductionMax:
    case WRNReductionMin:
    case WRNReductionUdr:
      break;
    default:
      // Kinds outside the list above stop here with a remark, so visitReduction, called after the
      // switch, does not meet the default case of getReductionRecurKind on this path.
      return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15330, loopWord());
    }
    if (!visitReduction(Item, Region))
      return false;
  }
  return true;
}

// Combines the clause's operator with the element type: max gives UMax for an unsigned integer,
// SMax for a signed one and FMax for a float. Bitwise operators ignore the type. A null type
// counts as not an integer. Subtraction maps to Add or FAdd, as in convertRecurKind.
template <typename DerivedT>
RecurKind LegalityBase<DerivedT>::getReductionRecurKind(const ReductionItem *Item,
                                                        Type *ElementType) {
  bool IsInt = ElementType && ElementType->isIntegerTy();
  switch (Item->getReductionKind()) {
  case WRNReductionAdd:
  case WRNReductionSub:
    return IsInt ? RecurKind::Add : RecurKind::FAdd;
  case WRNReductionMult:
    return IsInt ? RecurKind::Mul : RecurKind::FMul;
  case WRNReductionBxor:
    return RecurKind::Xor;
  case WRNReductionBand:
    return RecurKind::And;
  case WRNReductionBor:
    return RecurKind::Or;
  case WRNReductionMax:
    if (!IsInt)
      return RecurKind::FMax;
    return Item->getIsUnsigned() ? RecurKind::UMax : RecurKind::SMax;
  case WRNReductionMin:
    if (!IsInt)
      return RecurKind::FMin;
    return Item->getIsUnsigned() ? RecurKind::UMin : RecurKind::SMin;
  case WRNReductionUdr:
    return RecurKind::UserDefined;
  default:
    return RecurKind::None;
  }
}

// Without a count the type is returned unchanged, and a constant count of 8 gives [8 x T]. A count
// that is not constant, or is 0 or 1, gives null, which the callers turn into a refusal.
template <typename DerivedT>
Type *LegalityBase<DerivedT>::adjustTypeIfArray(Type *T, Value *Count) {
  if (!Count)
    return T;
  auto *C = dyn_cast<ConstantInt>(Count);
  // Counts wider than 64 bits do not fit an array type.
  if (!C || !C->getValue().ugt(1) || C->getValue().getActiveBits() > 64)
    return nullptr;
  return ArrayType::get(T, C->getZExtValue());
}

// Checks one reduction item and hands it to one of the two addReduction overloads: the one taking
// a recurrence kind for built-in operators, the one taking combiner and initializer functions for
// user-defined ones. An item without a variable, or with a null pointer as one, has nothing to
// reduce and is accepted.
template <typename DerivedT>
bool LegalityBase<DerivedT>::visitReduction(const ReductionItem *Item,
                                            const WRNVecLoopNode *Region) {
  Value *V = Item->getOrig();
  if (!V || isa<ConstantPointerNull>(V))
    return true;
  auto [ElemTy, Count, AS] = VPOParoptUtils::getItemInfo(Item);
  (void)AS;
  Type *T = ElemTy ? adjustTypeIfArray(ElemTy, Count) : nullptr;
  if (!T)
    return refuse();
  Type *RecurElemTy = T;
  // For an array the operator works on the elements, so the recurrence kind has to come from the
  // element type; the array type itself would pass for a non-integer one.
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    RecurElemTy = AT->getElementType();
    if (!RecurElemTy->isSingleValueType() && !isNonPODArrayReductionSupported())
      return refuse();
    if (!reductionOkayForMemoryAliases(Item))
      return false;
    // An alloca with its own element count reserves more than the type T shows, so a private copy
    // made from T would not match it.
    if (auto *AI = dyn_cast_or_null<AllocaInst>(V); AI && AI->isArrayAllocation())
      return refuse();
  }
  Type *DVElemTy = nullptr;
  if (Item->getIsF90DopeVector()) {
    DVElemTy = VPOParoptUtils::getF90DVItemInfo(Item).second;
    // The kind comes from the data the dope vector describes, not from the type of the descriptor
    // itself.
    RecurElemTy = DVElemTy;
  }
  RecurKind Kind = getReductionRecurKind(Item, RecurElemTy);
  std::optional<InscanReductionKind> Scan;
  // The scan item tells whether an iteration sees its own contribution: with inputs 1, 2, 3 an
  // inclusive sum reads 1, 3, 6 and an exclusive one 0, 1, 3. Every case other than an inclusive
  // item counts as exclusive.
  if (Item->getIsInscan()) {
    ItemScan *ScanItem = WRegionUtils::getInclusiveExclusiveItemForReductionItem(Region, Item);
    Scan = ScanItem && ScanItem->getKind() == ItemBase::IK_Inclusive
               ? InscanReductionKind::Inclusive
               : InscanReductionKind::Exclusive;
  }
  // With the flag off, user-defined reductions take the else branch, where only inscan ones are
  // refused; the rest still reach the addReduction call at the end.
  if (Kind != RecurKind::UserDefined || ForceUDSReductionVecFlag) {
    // A complex product mixes its parts, (a+bi)(c+di) = (ac-bd) + (ad+bc)i, so multiplying real
    // and imaginary parts separately would be wrong. Complex addition works part by part and is
    // let through.
    if (Item->getIsComplex() && Kind == RecurKind::FMul)
      return refuse();
    if (Kind != RecurKind::UserDefined && Item->getIsInscan()) {
      if (Item->getIsF90DopeVector())
        return refuse();
      derived().addReduction(V, T, Kind, Scan, Item->getIsComplex(), nullptr);
      return true;
    }
    if (Kind != RecurKind::UserDefined) {
      if (derived().addReduction(V, T, Kind, std::nullopt, Item->getIsComplex(), DVElemTy))
        return true;
      return refuse();
    }
  } else {
    if (Item->getIsInscan())
      return refuse();
    Scan = std::nullopt;
  }
  // Only user-defined reductions get here, since each path for a built-in kind has returned above.
  derived().addReduction(V, T, Item->getCombiner(), Item->getInitializer(),
                         Item->getConstructor(), Item->getDestructor(), Scan);
  return true;
}

// The member functions are defined in this file, so other files link against the copies made here.
// Another class derived from LegalityBase needs an instantiation line of its own.
template class LegalityBase<LegalityLLVM>;

//===----------------------------------------------------------------------===//
// LegalityLLVM: lists
//===----------------------------------------------------------------------===//

LegalityLLVM::LegalityLLVM(Loop *L, PredicatedScalarEvolution &PSE, Function *,
                           LLVMContext *Context)
    : LegalityBase(Context), CandidateLoop(L), PredSE(&PSE) {}

bool LegalityLLVM::isF90DVSupported() const { return EnableF90DVSupport; }

// The first entry for a variable wins and later ones are ignored, which visitPrivates relies on. A
// dope vector gets a descriptor that also carries the element type of its data.
void LegalityLLVM::addLoopPrivate(Value *V, Type *T, PrivDescrTy::PrivateKind Kind,
                                  Type *F90DVElementType) {
  if (Privates.contains(V))
    return;
  if (F90DVElementType)
    Privates[V] = std::make_unique<PrivDescrF90DV<Value>>(V, T, Kind, F90DVElementType);
  else
    Privates[V] = std::make_unique<PrivDescrTy>(V, T, Kind, false);
}

void LegalityLLVM::addLoopPrivate(Value *V, Type *T, Function *Ctor, Function *Dtor,
                                  Function *CopyAssign, PrivDescrTy::PrivateKind Kind,
                                  bool IsF90) {
  if (Privates.contains(V))
    return;
  Privates[V] = std::make_unique<PrivDescrNonPOD<Value>>(V, T, Kind, IsF90, Ctor, Dtor, CopyAssign);
}

// Min and max go to a parser that has no result, so they are accepted even when it records
// nothing. Other operators are refused when the variable is used in the loop in a form the parser
// does not recognise.
bool LegalityLLVM::addReduction(Value *V, Type *T, RecurKind Kind,
                                std::optional<InscanReductionKind> Scan, bool IsComplex,
                                Type *F90DVElementType) {
  if (isMinMaxRecurKind(Kind)) {
    parseMinMaxReduction(V, Kind, Scan, T, F90DVElementType);
    return true;
  }
  return parseBinOpReduction(V, Kind, Scan, IsComplex, T, F90DVElementType);
}

void LegalityLLVM::addReduction(Value *V, Type *T, Function *Combiner, Function *Initializer,
                                Function *Ctor, Function *Dtor,
                                std::optional<InscanReductionKind> Scan) {
  UserDefinedReductions.push_back(
      std::make_unique<RedDescrUDR<Value>>(V, T, Combiner, Initializer, Ctor, Dtor, Scan));
}

// Tries the two forms a reduction can have: a value carried by a header PHI, which goes into
// ExplicitReductions keyed by that PHI, and a variable updated in memory, which goes into
// InMemoryReductions keyed by the variable. The PHI form is tried first, so a loop that carries
// the value in a PHI and also stores it is recorded once.
bool LegalityLLVM::parseBinOpReduction(Value *V, RecurKind Kind,
                                       std::optional<InscanReductionKind> Scan, bool IsComplex,
                                       Type *T, Type *F90DVElementType) {
  PHINode *P = nullptr;
  Value *S = nullptr;
  if (doesReductionUsePhiNodes(V, P, S)) {
    // Picks the incoming value that is not the start, whichever position it has: for phi [s,
    // preheader], [next, latch] and for the swapped order alike it is next. The cast below leaves
    // Exit null when that value is no instruction.
    Value *Exit = P->getIncomingValue(0) == S && P->getNumIncomingValues() > 1
                      ? P->getIncomingValue(1)
                      : P->getIncomingValue(0);
    ExplicitReductionDescr D;
    D.Start = S;
    D.Exit = dyn_cast<Instruction>(Exit);
    D.Kind = Kind;
    // The reduction clause permits the partial results to be combined in any order, so the
    // descriptor carries fast flags rather than those of the loop's instructions.
    D.FMF = FastMathFlags::getFast();
    D.RecurType = P->getType();
    D.IsSigned = true;
    D.Var = V;
    D.Scan = Scan;
    ExplicitReductions[P] = D;
    return true;
  }
  Instruction *Update = nullptr;
  if (isInMemoryReductionPattern(V, Update, F90DVElementType != nullptr)) {
    InMemoryReductions[V] = {Kind, Scan, Update, IsComplex, T, F90DVElementType};
    return true;
  }
  // Neither form was found. That is acceptable only when no instruction of the loop uses the
  // variable directly, region directives aside: nothing is reduced then and nothing is recorded.
  // Any other direct use means an update that was not understood.
  return none_of(V->users(), [this](const User *U) {
    auto *I = dyn_cast<Instruction>(U);
    return I && CandidateLoop->contains(I) && !VPOAnalysisUtils::isOpenMPDirective(I);
  });
}

// As parseBinOpReduction, but in the PHI form the update is searched among the PHI's users,
// because a min or max may be a compare with a select, a PHI after a branch, or an intrinsic.
void LegalityLLVM::parseMinMaxReduction(Value *V, RecurKind Kind,
                                        std::optional<InscanReductionKind> Scan, Type *T,
                                        Type *F90DVElementType) {
  PHINode *P = nullptr;
  Value *S = nullptr;
  if (doesReductionUsePhiNodes(V, P, S)) {
    Instruction *Update = nullptr;
    // Takes the first user inside the loop of a listed kind. For c = icmp slt x, m and n = select
    // c, x, m the compare is passed over and n becomes the exit value.
    for (User *U : P->users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I || CandidateLoop->isLoopInvariant(I))
        continue;
      if (isa<PHINode, SelectInst>(I)) {
        Update = I;
        break;
      }
      if (auto *II = dyn_cast<IntrinsicInst>(I)) {
        Intrinsic::ID ID = II->getIntrinsicID();
        if (ID == Intrinsic::smin || ID == Intrinsic::smax || ID == Intrinsic::umin ||
            ID == Intrinsic::umax || ID == Intrinsic::minnum || ID == Intrinsic::maxnum ||
            ID == Intrinsic::minimum || ID == Intrinsic::maximum) {
          Update = I;
          // The maximum and minimum intrinsics pass a NaN on and order -0 below +0, which the
          // clause's plain kind does not promise. Keeping the plain kind could give another result
          // when the lanes are combined.
          if (ID == Intrinsic::maximum)
            Kind = RecurKind::FMaximum;
          else if (ID == Intrinsic::minimum)
            Kind = RecurKind::FMinimum;
          break;
        }
      }
    }
    // A header PHI without an update of the listed kinds records nothing.
    if (!Update)
      return;
    ExplicitReductionDescr D;
    D.Start = S;
    D.Exit = Update;
    D.Kind = Kind;
    D.FMF = FastMathFlags::getFast();
    D.RecurType = S->getType();
    D.IsSigned = true;
    D.Var = V;
    ExplicitReductions[P] = D;
    return;
  }
  Instruction *Update = nullptr;
  if (isInMemoryReductionPattern(V, Update, F90DVElementType != nullptr)) {
    // As for a PHI: a clause's max or min is maximum or minimum where the
    // loop stores what those compute.
    if (auto *S = dyn_cast_or_null<StoreInst>(Update))
      if (auto *II = dyn_cast<IntrinsicInst>(S->getValueOperand())) {
        if (II->getIntrinsicID() == Intrinsic::maximum && Kind == RecurKind::FMax)
          Kind = RecurKind::FMaximum;
        else if (II->getIntrinsicID() == Intrinsic::minimum && Kind == RecurKind::FMin)
          Kind = RecurKind::FMinimum;
      }
    InMemoryReductions[V] = {Kind, Scan, Update, false, T, F90DVElementType};
  }
}

// Finds the header PHI that carries the reduction variable V and its start value, from either end:
// a load of V before the loop that enters a header PHI, or a store to V in the loop whose value
// returns to one. Phi and Start are meaningful only when the result is true.
bool LegalityLLVM::doesReductionUsePhiNodes(Value *V, PHINode *&Phi, Value *&Start) const {
  Loop *L = CandidateLoop;
  BasicBlock *Header = L->getHeader();
  // Yields the one header PHI that uses X, or null when there is none or there are several, since
  // the choice would be ambiguous. A PHI that uses X twice shows up twice among the users and
  // still counts as one.
  auto HeaderPhiOf = [Header](Value *X) -> PHINode * {
    PHINode *Found = nullptr;
    for (User *U : X->users()) {
      auto *P = dyn_cast<PHINode>(U);
      if (!P || P->getParent() != Header)
        continue;
      if (Found && Found != P)
        return nullptr;
      Found = P;
    }
    return Found;
  };
  // Accepts a header PHI that has X among its first two incoming values and a loop-invariant value
  // as one of the two, that is, one with a start from outside the loop.
  auto IsRecurrence = [L, Header](PHINode *Q, Value *X) {
    if (Q->getParent() != Header || Q->getNumIncomingValues() < 2)
      return false;
    Value *In0 = Q->getIncomingValue(0), *In1 = Q->getIncomingValue(1);
    if (X && In0 != X && In1 != X)
      return false;
    return L->isLoopInvariant(In0) || L->isLoopInvariant(In1);
  };
  SmallVector<Value *, 8> Users;
  collectAllRelevantUsers(V, Users, false);
  Phi = nullptr;
  Start = nullptr;
  for (Value *U : Users) {
    // With s = load V ahead of the loop and sum = phi [s, preheader], [next, latch], this yields
    // Phi = sum and Start = s. A load after the loop is invariant too, but it feeds no header PHI
    // and is skipped.
    if (auto *LI = dyn_cast<LoadInst>(U); LI && L->isLoopInvariant(LI)) {
      if (PHINode *Q = HeaderPhiOf(LI); Q && IsRecurrence(Q, LI)) {
        Phi = Q;
        Start = LI;
        return true;
      }
      continue;
    }
    auto *SI = dyn_cast<StoreInst>(U);
    if (!SI || !L->contains(SI))
      continue;
    auto *X = dyn_cast<Instruction>(SI->getValueOperand());
    if (!X)
      continue;
    // Covers a loop whose initial load is gone, for example because the start is a known constant:
    // with sum = phi [0, preheader], [next, latch], next = add sum, x and a store of next to V,
    // the PHI is both an operand of next and its user, so Phi = sum and Start = 0.
    PHINode *XPhi = HeaderPhiOf(X);
    for (Value *Op : X->operands()) {
      auto *O = dyn_cast<PHINode>(Op);
      if (!O || O != XPhi || !IsRecurrence(O, X))
        continue;
      Phi = O;
      Start = O->getIncomingValue(0) != X ? O->getIncomingValue(0) : O->getIncomingValue(1);
    }
    if (Phi && Start)
      return true;
  }
  // Phi and Start are set together, and a set pair has returned above, so the search failed when
  // control arrives here.
  return Start != nullptr;
}

bool LegalityLLVM::isInMemoryReductionPattern(Value *V, Instruction *&Update,
                                              bool IsF90DV) const {
  // A store in the loop is preferred, the first one in collection order, whatever calls there are.
  // Starting from the variable behind its casts also finds accesses made through another cast of
  // it.
  SmallVector<Value *, 8> Users;
  collectAllRelevantUsers(V->stripPointerCasts(), Users, IsF90DV);
  for (Value *U : Users)
    if (auto *SI = dyn_cast<StoreInst>(U); SI && CandidateLoop->contains(SI)) {
      Update = SI;
      return true;
    }
  // Without a store, the variable may be updated by a function that gets its address, so the last
  // such call in collection order is taken as the update.
  Instruction *LastCall = nullptr;
  for (Value *U : Users)
    if (auto *C = dyn_cast<CallInst>(U); C && CandidateLoop->contains(C) && !isSubscriptCall(C))
      LastCall = C;
  Update = LastCall;
  return LastCall != nullptr;
}

// Climbs from the preheader through single predecessors and makes each load straight from a
// private variable an alias of it. A header PHI that starts from such a load can then be tied to
// the variable by findPrivateOrAlias. The climb ends at the first merge of paths, above which a
// block need not lie on the way to the loop by one path.
void LegalityLLVM::collectPreLoopDescrAliases() {
  SmallPtrSet<BasicBlock *, 8> Seen;
  for (BasicBlock *BB = CandidateLoop->getLoopPreheader(); BB && Seen.insert(BB).second;
       BB = BB->getSinglePredecessor())
    for (Instruction &I : *BB)
      if (auto *LI = dyn_cast<LoadInst>(&I))
        if (auto It = Privates.find(LI->getPointerOperand()); It != Privates.end())
          It->second->addAlias(LI, std::make_unique<DescrValue<Value>>(LI));
}

// Goes down from the exit block and makes a loop value stored to a private variable an alias of
// it. With several exit blocks getExitBlock gives null and nothing is collected. Seen ends the
// walk when the chain of successors closes a cycle.
void LegalityLLVM::collectPostExitLoopDescrAliases() {
  SmallPtrSet<BasicBlock *, 8> Seen;
  for (BasicBlock *BB = CandidateLoop->getExitBlock(); BB && Seen.insert(BB).second;
       BB = BB->getSingleSuccessor())
    for (Instruction &I : *BB) {
      auto *SI = dyn_cast<StoreInst>(&I);
      if (!SI)
        continue;
      auto It = Privates.find(SI->getPointerOperand());
      auto *X = dyn_cast<Instruction>(SI->getValueOperand());
      if (It == Privates.end() || !X)
        continue;
      Instruction *Alias = nullptr;
      // The stored value often passes through a PHI in the exit block: for r.out = phi [r, latch]
      // followed by a store of r.out, the alias has to be r, the value inside the loop, because
      // that is what the PHI checks look up later.
      if (CandidateLoop->contains(X))
        Alias = X;
      else if (auto *P = dyn_cast<PHINode>(X))
        Alias = getLiveOutPhiOperand(P);
      if (Alias)
        It->second->addAlias(Alias, std::make_unique<DescrValue<Value>>(Alias));
    }
}

// Looks X up as a private variable first, then searches the aliases of each private in turn, so a
// miss visits the whole list. Aliases exist only after the two collect methods have run.
DescrWithAliases<Value> *LegalityLLVM::findPrivateOrAlias(const Value *X) const {
  if (auto It = Privates.find(X); It != Privates.end())
    return It->second.get();
  for (const auto &[Var, D] : Privates)
    if (D->findAlias(X))
      return D.get();
  return nullptr;
}

bool LegalityLLVM::isLiveOut(const Instruction *I) const {
  if (!CandidateLoop->contains(I))
    return false;
  return any_of(I->users(), [this](const User *U) {
    return !CandidateLoop->contains(cast<Instruction>(U)->getParent());
  });
}

// Returns P when P itself leaves the loop, otherwise its first incoming instruction that does, or
// null. For a PHI outside the loop the first test fails, so the result is the loop value it
// receives.
Instruction *LegalityLLVM::getLiveOutPhiOperand(const PHINode *P) const {
  if (isLiveOut(P))
    return const_cast<PHINode *>(P);
  for (Value *In : P->incoming_values())
    if (auto *I = dyn_cast<Instruction>(In); I && isLiveOut(I))
      return I;
  return nullptr;
}

//===----------------------------------------------------------------------===//
// LegalityLLVM: checks of the loop
//===----------------------------------------------------------------------===//

/// A cycle among `L`'s blocks entered other than through a dominating
/// header: the predicator can straighten only natural loops.
static bool hasIrreducibleCycle(const Loop &L, const DominatorTree &DT) {
  // A depth-first walk that keeps its own stack. An edge to a block on the current path closes a
  // cycle, which is a natural loop only if that block dominates the edge's source. With a header
  // branching to A and B, and A and B branching to each other, the walk reaches B through A, finds
  // the edge back to A, and A does not dominate B: irreducible.
  SmallPtrSet<const BasicBlock *, 16> Visited, OnStack;
  SmallVector<std::pair<const BasicBlock *, unsigned>, 16> Stack;
  Stack.push_back({L.getHeader(), 0});
  Visited.insert(L.getHeader());
  OnStack.insert(L.getHeader());
  while (!Stack.empty()) {
    auto &[BB, Next] = Stack.back();
    const Instruction *Term = BB->getTerminator();
    if (Next == Term->getNumSuccessors()) {
      OnStack.erase(BB);
      Stack.pop_back();
      continue;
    }
    // Next is a reference into the stack, so it has to be advanced before the push_back below,
    // which may move the elements. Otherwise the same successor would be taken again.
    const BasicBlock *Succ = Term->getSuccessor(Next++);
    if (!L.contains(Succ))
      continue;
    if (OnStack.contains(Succ)) {
      if (!DT.dominates(Succ, BB))
        return true;
      continue;
    }
    if (Visited.insert(Succ).second) {
      OnStack.insert(Succ);
      Stack.push_back({Succ, 0});
    }
  }
  return false;
}

// Runs the checks in a fixed order, because later ones read what earlier ones record: clauses
// first, then aliases of privates, then the shape of the loop, and last its instructions, whose
// header PHIs fill the induction and reduction lists.
bool LegalityLLVM::canVectorize(DominatorTree &DT, const WRNVecLoopNode *Region) {
  Loop *L = CandidateLoop;
  InSimdRegion = Region != nullptr;
  CurrentRegion = Region;
  Bailout.BailoutRemark = OptRemark();

  // Has to come before the alias collection, which searches Privates, and before the PHI checks,
  // which accept a PHI found in ExplicitReductions without analysing it.
  if (!EnterExplicitData(Region))
    return false;
  if (InSimdRegion) {
    collectPreLoopDescrAliases();
    collectPostExitLoopDescrAliases();
  }
  if (L->getNumBackEdges() != 1)
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                  SpecVersionText);
  // A loop left elsewhere than from its latch is refused, but for a search
  // loop of one early exit when early-exit loops are enabled.
  const bool EarlyExit = !L->getExitingBlock() || L->getExitingBlock() != L->getLoopLatch();
  if (EarlyExit && !isSupportedEarlyExitLoop())
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                  SpecVersionText);
  if (!checkImportPreconditions())
    return false;
  // A loop value used outside the loop by a non-PHI is refused before the
  // checks of the loop's shape, trip count and aliasing, but it is found by
  // the one walk over the instructions below. Their answers wait for the
  // walk, and the instructions are checked only when all three pass; after
  // an instruction's refusal the walk goes on for outside users alone.
  const bool Irreducible = hasIrreducibleCycle(*L, DT);
  // An early-exit loop is counted by its latch: the early exit only ends it
  // sooner.
  const bool NoTripCount =
      !Irreducible &&
      isa<SCEVCouldNotCompute>(EarlyExit ? PredSE->getSE()->getExitCount(L, L->getLoopLatch())
                                         : PredSE->getBackedgeTakenCount());
  const bool AliasingUnsafe =
      !Irreducible && !NoTripCount &&
      !isAliasingSafe(DT, Region ? Region->getEntryDirective() : nullptr);
  const bool CheckInstructions = !Irreducible && !NoTripCount && !AliasingUnsafe;
  bool InstructionRefused = false;

  BasicBlock *Header = L->getHeader();
  // Carried through the whole walk so that a fence can be matched with a volatile load seen before
  // it in block order, also one in another block.
  const Instruction *VolatileLoad = nullptr;
  // The header is the first block of a loop's block list, so its PHIs are classified before the
  // PHIs of other blocks, whose checks read InductionPhis, ExplicitReductions and AllowedLiveOuts.
  for (BasicBlock *BB : L->blocks())
    for (Instruction &I : *BB) {
      if (isUsedOutsideByNonPhi(*L, I))
        return refuse();
      if (CheckInstructions && !InstructionRefused &&
          !isInstructionOkayForVectorization(I, BB, Region, Header, VolatileLoad))
        InstructionRefused = true;
    }
  if (Irreducible)
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                  SpecVersionText);
  if (NoTripCount)
    return refuse(OptReportVerbosity::High, OptRemarkID::Remark15521, loopWord(),
                  SpecVersionText);
  if (AliasingUnsafe)
    return refuse();
  // The record holds the remark of the instruction that refused the loop.
  if (InstructionRefused)
    return false;
  // A loop whose header PHIs are all reductions or privates has no induction to count the lanes
  // by, even if its trip count is known, and is refused like one without a trip count.
  if (MainInductionPhi || !InductionPhis.empty())
    return true;
  return refuse(OptReportVerbosity::High, OptRemarkID::Remark15521, loopWord(), SpecVersionText);
}

bool LegalityLLVM::isInstructionOkayForVectorization(Instruction &I, BasicBlock *BB,
                                                     const WRNVecLoopNode *Region,
                                                     BasicBlock *Header,
                                                     const Instruction *&VolatileLoad) {
  if (!isSupportedInstructionType(I))
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15313, loopWord());
  if (auto *LI = dyn_cast<LoadInst>(&I); LI && LI->isVolatile())
    VolatileLoad = LI;
  // Refuses a sequentially consistent fence of single-thread scope once a volatile load has been
  // seen. Fences of another ordering or scope pass, as does one met before the first volatile
  // load.
  if (auto *FI = dyn_cast<FenceInst>(&I);
      FI && VolatileLoad && FI->getOrdering() == AtomicOrdering::SequentiallyConsistent &&
      FI->getSyncScopeID() == SyncScope::SingleThread)
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15592, loopWord(), "load");
  if (auto *P = dyn_cast<PHINode>(&I))
    return isPHIOkayForVectorization(P, BB, Region, Header);
  if (auto *C = dyn_cast<CallInst>(&I))
    return isCallOkayForVectorization(C, Region);
  return true;
}

// The vector form of an early-exit loop runs the lanes of one vector
// iteration together and only masks the body after the exit's test: an
// instruction with side effects would run for lanes whose iterations the
// loop never reaches, and a second exit or one from an inner loop has no
// vector form. So the loop is left from its latch and from one more block
// of its own body (not of an inner loop), both by conditional branches, and
// nothing in it has side effects.
bool LegalityLLVM::isSupportedEarlyExitLoop() const {
  if (!EarlyExitLoopsEnabled)
    return false;
  Loop *L = CandidateLoop;
  BasicBlock *Latch = L->getLoopLatch();
  if (!Latch || !L->isLoopExiting(Latch))
    return false;
  SmallVector<BasicBlock *, 4> Exiting;
  L->getExitingBlocks(Exiting);
  // Two counts the latch and the one early exit. Fewer would be an ordinary loop or one left only
  // elsewhere, and more would need several exit tests per vector step.
  if (Exiting.size() != 2)
    return false;
  BasicBlock *Early = Exiting[0] == Latch ? Exiting[1] : Exiting[0];
  if (any_of(L->getSubLoops(), [Early](const Loop *Sub) { return Sub->contains(Early); }))
    return false;
  for (BasicBlock *BB : {Latch, Early}) {
    auto *Br = dyn_cast<BranchInst>(BB->getTerminator());
    if (!Br || !Br->isConditional())
      return false;
  }
  // mayHaveSideEffects covers more than stores: calls that may write, throw or not return, and
  // volatile loads, keep the loop from being accepted too.
  for (BasicBlock *BB : L->blocks())
    for (Instruction &I : *BB)
      if (I.mayHaveSideEffects())
        return false;
  return true;
}

// The plan import translates loop blocks one to one and relies on a
// preheader, on two-way terminators being conditional branches and on
// loop values leaving the loop only through PHIs; the last is checked in
// the walk over the instructions.
bool LegalityLLVM::checkImportPreconditions() {
  Loop *L = CandidateLoop;
  if (!L->getLoopPreheader())
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                  SpecVersionText);
  // A switch or an invoke is refused here. A block that ends in a return or unreachable has no
  // successors to translate and passes.
  for (BasicBlock *BB : L->blocks()) {
    const Instruction *Term = BB->getTerminator();
    if (Term->getNumSuccessors() > 0 && !isa<BranchInst>(Term))
      return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                    SpecVersionText);
  }
  return true;
}

// Gives every PHI of the loop a role or refuses the loop. PHIs outside the header matter only when
// their value leaves the loop; a header PHI has to be an explicit reduction, a recognised
// reduction, an induction or the carrier of a private's last value, tested in that order.
bool LegalityLLVM::isPHIOkayForVectorization(PHINode *P, BasicBlock *BB,
                                             const WRNVecLoopNode *, BasicBlock *Header) {
  Loop *L = CandidateLoop;
  if (BB != Header) {
    if (!hasOutsideLoopUser(L, P, AllowedLiveOuts))
      return true;
    // A PHI that feeds the header PHI of an explicit reduction merges a conditional update of it,
    // for instance a sum increased only on one side of a branch, and the reduction already
    // supplies its value after the loop.
    if (any_of(P->users(), [this](User *U) {
          auto *UP = dyn_cast<PHINode>(U);
          return UP && ExplicitReductions.contains(UP);
        }))
      return true;
    if (checkAndAddAliasForSimdLastPrivate(P))
      return true;
    // A merge fed by no header PHIs other than inductions is accepted as a live-out.
    if (checkUncondLastPrivOperands<PHINode, BasicBlock>(
            Header, P, [this](const PHINode *Q) {
              return InductionPhis.contains(const_cast<PHINode *>(Q));
            }))
      return true;
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15572, loopWord());
  }
  if (P->getNumIncomingValues() != 2)
    return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15522, loopWord(),
                  SpecVersionText);
  // Tested before LLVM's recognisers, so the operator named in the clause holds even where the
  // loop's own code would be classified otherwise or not at all.
  if (ExplicitReductions.contains(P))
    return true;
  RecurrenceDescriptor RD;
  if (!isAddressIndexInLoop(*L, *P) && RecurrenceDescriptor::isReductionPHI(P, L, RD)) {
    if (!convertRecurKind(RD.getRecurrenceKind(), RD.getFastMathFlags()))
      return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15571, loopWord());
    // The exit instruction is the one value of the reduction that may be used after the loop, so
    // the later test for outside users has to let it pass.
    AllowedLiveOuts.insert(RD.getLoopExitInstr());
    AutoReductions[P] = RD;
    return true;
  }
  InductionDescriptor ID;
  // The last argument, false, keeps LLVM from assuming run-time predicates to prove the induction.
  // A step that is a minimum or maximum expression is not taken as an induction; such a PHI can
  // still pass as a private's last value.
  if (InductionDescriptor::isInductionPHI(P, L, *PredSE, ID, false) &&
      !isa_and_nonnull<SCEVMinMaxExpr>(ID.getStep())) {
    addInductionPhi(P, ID, AllowedLiveOuts);
    return true;
  }
  if (checkAndAddAliasForSimdLastPrivate(P))
    return true;
  return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15571, loopWord());
}

// Records the induction, keeps the widest integer type met so far, and may make P the main
// induction. Floating-point inductions do not take part in the width.
void LegalityLLVM::addInductionPhi(PHINode *P, const InductionDescriptor &D,
                                   SmallPtrSetImpl<Value *> &Allowed) {
  InductionPhis[P] = D;
  Type *T = P->getType();
  const DataLayout &DL = P->getModule()->getDataLayout();
  if (!T->isFloatingPointTy())
    WidestInductionType = WidestInductionType
                              ? getWiderType(DL, T, WidestInductionType)
                              : convertToSufficientlyWideIntegerType(DL, T);
  // The main induction is an integer counting 0, 1, 2 and so on, the widest one preferred. With an
  // i32 counter first and an i64 one after it, the widest type becomes i64 and the second replaces
  // the first; in the reverse order i32 differs from the widest type and the i64 counter stays.
  if (D.getKind() == InductionDescriptor::IK_IntInduction) {
    ConstantInt *Step = D.getConstIntStepValue();
    auto *Start = dyn_cast<ConstantInt>(D.getStartValue());
    if (Step && Step->isOne() && Start && Start->isZero() &&
        (!MainInductionPhi || T == WidestInductionType))
      MainInductionPhi = P;
  }
  // Code after the loop may read the value of the last iteration, i, or the one already advanced,
  // i + 1, so both the PHI and its latch value are allowed outside.
  Allowed.insert(P);
  if (BasicBlock *Latch = CandidateLoop->getLoopLatch())
    Allowed.insert(P->getIncomingValueForBlock(Latch));
}

bool LegalityLLVM::isCallOkayForVectorization(CallInst *C, const WRNVecLoopNode *) {
  // Only an argument-free integer call of the lane id is read as one; any
  // other call of that name would become a wrongly typed induction.
  if (auto *F = dyn_cast<Function>(C->getCalledOperand()->stripPointerCasts());
      F && F->getName() == LaneIdIntrinsicName && !isLaneIdCall(*C))
    return refuse();
  Function *F = directCallee(*C);
  // An indirect call, or one of a type other than the callee's, is accepted here without further
  // checks, since the tests below go by the callee's name.
  if (!F)
    return true;
  // A directive that opens a nested region decides by its name: a memory motion guard passes, an
  // ordered region is refused, and others are refused only under the bailout strategy. With
  // nesting enabled all of them pass.
  if (VPOAnalysisUtils::isBeginDirective(C)) {
    StringRef Dir = VPOAnalysisUtils::getDirectiveString(C);
    if (Dir == "DIR.VPO.GUARD.MEM.MOTION" || EnableNestedSimd)
      return true;
    if (Dir == "DIR.OMP.ORDERED")
      return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15436, AuxRemarkID::Aux5);
    if (NestedSimdStrategy == bailout)
      return refuse(OptReportVerbosity::Medium, OptRemarkID::Remark15574, loopWord());
  }
  StringRef Name = F->getName();
  if (Name == ChannelReadName || Name == ChannelWriteName) {
    if (UseSimdChannels)
      return true;
    return refuse();
  }
  return true;
}

// Ties a value that leaves the loop to the private variable it belongs to, and records it as that
// private's update. The link is either the value itself, known as an alias from a store after the
// loop, or the start of its header PHI, known from a load ahead of the loop. False means that no
// private claims the value.
bool LegalityLLVM::checkAndAddAliasForSimdLastPrivate(PHINode *P) {
  if (!InSimdRegion)
    return false;
  BasicBlock *Header = CandidateLoop->getHeader();
  auto RegisterByStart = [this](Instruction *X, PHINode *Q) {
    BasicBlock *Preheader = CandidateLoop->getLoopPreheader();
    // getIncomingValueForBlock needs an existing entry for the block, so a PHI without one for the
    // preheader is turned away first.
    if (!Preheader || Q->getBasicBlockIndex(Preheader) < 0)
      return false;
    DescrWithAliases<Value> *D = findPrivateOrAlias(Q->getIncomingValueForBlock(Preheader));
    if (!D)
      return false;
    D->addUpdate(X);
    return true;
  };
  Instruction *Cur = P;
  if (P->getParent() == Header) {
    Instruction *O = getLiveOutPhiOperand(P);
    if (!O)
      return false;
    // With v = load priv ahead of the loop, p = phi [v, preheader], [n, latch] and n used after
    // the loop, v is an alias of priv, so n becomes the update of priv.
    if (RegisterByStart(O, P))
      return true;
    if (!isa<PHINode>(O))
      return false;
    Cur = O;
  } else if (!isLiveOut(P)) {
    return false;
  }
  if (DescrWithAliases<Value> *D = findPrivateOrAlias(Cur)) {
    D->addUpdate(Cur);
    return true;
  }
  // The value is no alias itself, so the header PHI it feeds is asked for its start value. The
  // first such PHI decides.
  for (User *U : Cur->users())
    if (auto *Q = dyn_cast<PHINode>(U); Q && Q->getParent() == Header)
      return RegisterByStart(Cur, Q);
  return false;
}

SmallVector<Value *, 4> LegalityLLVM::explicitReductionVals() const {
  SmallVector<Value *, 4> Vals;
  for (const auto &[P, D] : ExplicitReductions)
    if (D.Var && D.Var->getType()->isPointerTy())
      Vals.push_back(D.Var);
  return Vals;
}

// Follows each variable's address through the instructions that Selected admits and that derive
// another pointer from it. False means that the address itself is stored somewhere, after which
// other pointers may reach the variable. Pushed is shared by all variables, so an instruction is
// walked once and cycles end.
template <typename RangeT>
bool LegalityLLVM::isEntityAliasingSafe(const RangeT &Vars,
                                        const std::function<bool(const Instruction *)> &Selected) {
  SmallPtrSet<const Instruction *, 4> Chain;
  SmallPtrSet<const Value *, 8> Pushed;
  for (const Value *Var : Vars) {
    if (!Var)
      continue;
    SmallSetVector<const Value *, 4> Work;
    Work.insert(Var);
    while (!Work.empty()) {
      const Value *X = Work.pop_back_val();
      for (const User *U : X->users()) {
        auto *I = dyn_cast<Instruction>(U);
        if (!I || !Selected(I))
          continue;
        // Only a store of the address counts, that is, X as the stored value. A store into the
        // variable has X as its pointer operand and is harmless here.
        if (auto *SI = dyn_cast<StoreInst>(I); SI && SI->getValueOperand() == X)
          return false;
        if (isAliasingInstOrInstChain(I, Chain) && Pushed.insert(I).second)
          Work.insert(I);
      }
    }
  }
  return true;
}

// Applies the escape test to the variables of four lists, each over the stretch from the region's
// entry directive to the loop header. Without an entry directive there is no such stretch and the
// answer is true.
bool LegalityLLVM::isAliasingSafe(DominatorTree &DT, Instruction *Entry) {
  if (!Entry)
    return true;
  const Function *F = Entry->getFunction();
  const Instruction *HeaderFirst = &CandidateLoop->getHeader()->front();
  // An instruction qualifies when the directive dominates it and it dominates the header's first
  // instruction, so it runs on every path between the two. The function is compared first because
  // a global variable has users in other functions, for which this dominator tree has no answer.
  std::function<bool(const Instruction *)> Between = [&](const Instruction *I) {
    return I->getFunction() == F && DT.dominates(Entry, I) && DT.dominates(I, HeaderFirst);
  };
  SmallVector<const Value *, 8> PrivateVars;
  for (const auto &[V, D] : Privates)
    PrivateVars.push_back(V);
  SmallVector<const Value *, 4> ReductionVars;
  for (Value *V : explicitReductionVals())
    ReductionVars.push_back(V);
  SmallVector<const Value *, 4> InMemoryVars;
  for (const auto &[V, D] : InMemoryReductions)
    InMemoryVars.push_back(V);
  SmallVector<const Value *, 4> LinearVars;
  for (const auto &[V, D] : Linears)
    LinearVars.push_back(V);
  return isEntityAliasingSafe(PrivateVars, Between) &&
         isEntityAliasingSafe(ReductionVars, Between) &&
         isEntityAliasingSafe(InMemoryVars, Between) &&
         isEntityAliasingSafe(LinearVars, Between);
}

} // namespace vpo
} // namespace llvm
