//===- BuiltinCallToInstPass.cpp - Built-in calls as instructions ---------===//

#include "BuiltinCallToInstPass.h"
#include "ImplicitArgsAnalysis.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

namespace {

// Replaces calls of recognised built-in functions with equivalent IR instructions at the place of
// the call. One walk over the function matches callees by name and stores each call with its kind
// in `m_calls`; a second loop, over that list, sends each to the handler for its kind. The two are
// separate because a handler erases the call it converts, which would disturb a walk over the
// instructions. The shuffle, integer division and native division handlers return early, with the
// call in place, when its shape does not fit.
Value *createFCmp(IRBuilder<> &Builder, BuiltinCallToInstPass::BuiltinType Kind, Value *A,
                  Value *B) {
  using BT = BuiltinCallToInstPass;
  CmpInst::Predicate Predicate;
  switch (Kind) {
  case BT::REL_IS_LESS:
    Predicate = CmpInst::FCMP_OLT;
    break;
  case BT::REL_IS_LESS_EQUAL:
    Predicate = CmpInst::FCMP_OLE;
    break;
  case BT::REL_IS_LESS_GREATER:
    Predicate = CmpInst::FCMP_ONE;
    break;
  case BT::REL_IS_GREATER:
    Predicate = CmpInst::FCMP_OGT;
    break;
  case BT::REL_IS_GREATER_EQUAL:
    Predicate = CmpInst::FCMP_OGE;
    break;
  case BT::REL_IS_EQUAL:
    Predicate = CmpInst::FCMP_OEQ;
    break;
  // Not-equal has to be true when an operand is NaN, hence the unordered predicate; the
  // comparisons above are ordered and give false for NaN.
  case BT::REL_IS_NOT_EQUAL:
    Predicate = CmpInst::FCMP_UNE;
    break;
  case BT::REL_IS_ORDERED:
    Predicate = CmpInst::FCMP_ORD;
    break;
  default:
    Predicate = CmpInst::FCMP_UNO;
    break;
  }
  return Builder.CreateFCmp(Predicate, A, B);
}

// The masks follow the bit order of `llvm.is.fpclass`: 0x204 sets bits 2 and 9, negative and
// positive infinity; 0x108 sets bits 3 and 8, the normal numbers of either sign; 0x1f8 sets bits 3
// to 8, which adds subnormals and zeros.
Value *createIsFPClass(IRBuilder<> &Builder, BuiltinCallToInstPass::BuiltinType Kind,
                       Value *X) {
  unsigned Test = 0;
  switch (Kind) {
  case BuiltinCallToInstPass::REL_IS_FINITE:
    Test = 0x1f8;
    break;
  case BuiltinCallToInstPass::REL_IS_INF:
    Test = 0x204;
    break;
  default:
    Test = 0x108;
    break;
  }
  return Builder.createIsFPClass(X, Test);
}

// Keeps the element count and width, as a bitcast needs: `<4 x float>` gives `<4 x i32>`, `double`
// gives `i64`.
Type *getBitCastableIntTypeForFPType(Type *T) {
  Type *Int = IntegerType::get(T->getContext(), T->getScalarSizeInBits());
  if (auto *Vector = dyn_cast<FixedVectorType>(T))
    return FixedVectorType::get(Int, Vector->getNumElements());
  return Int;
}

} // namespace

PreservedAnalyses BuiltinCallToInstPass::run(Function &F, FunctionAnalysisManager &) {
  findBuiltinCallsToHandle(F);
  if (!handleSupportedBuiltinCalls())
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<ImplicitArgsAnalysis>();
  return PA;
}

void BuiltinCallToInstPass::findBuiltinCallsToHandle(Function &F) {
  // The list is a member and outlives one run, so calls of the previous function must go first.
  m_calls.clear();
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I)) {
      const BuiltinType Kind = isSupportedBuiltin(Call);
      if (Kind != NOT_SUPPORTED)
        m_calls.emplace_back(Call, Kind);
    }
}

// Looks through pointer casts of the callee. An indirect call, or a callee whose name is not
// mangled, is rejected before the table is consulted.
BuiltinCallToInstPass::BuiltinType BuiltinCallToInstPass::isSupportedBuiltin(CallInst *Call) {
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand()->stripPointerCasts());
  if (!Callee || !NameMangleAPI::isMangledName(Callee->getName()))
    return NOT_SUPPORTED;
  return StringSwitch<BuiltinType>(NameMangleAPI::stripName(Callee->getName()))
      .Case("shuffle", SHUFFLE1)
      .Case("__ocl_helper_shuffle", HELPER_SHUFFLE1)
      .Case("shuffle2", SHUFFLE2)
      .Case("__ocl_helper_shuffle2", HELPER_SHUFFLE2)
      .Case("isless", REL_IS_LESS)
      .Case("islessequal", REL_IS_LESS_EQUAL)
      .Case("islessgreater", REL_IS_LESS_GREATER)
      .Case("isgreater", REL_IS_GREATER)
      .Case("isgreaterequal", REL_IS_GREATER_EQUAL)
      .Case("isequal", REL_IS_EQUAL)
      .Case("isnotequal", REL_IS_NOT_EQUAL)
      .Case("isordered", REL_IS_ORDERED)
      .Case("isunordered", REL_IS_UNORDERED)
      .Case("isnan", REL_IS_NAN)
      .Case("isfinite", REL_IS_FINITE)
      .Case("isinf", REL_IS_INF)
      .Case("isnormal", REL_IS_NORMAL)
      .Case("signbit", REL_SIGNBIT)
      .Case("any", REL_ANY)
      .Case("all", REL_ALL)
      .Case("udiv", UDIV)
      .Case("idiv", IDIV)
      .Case("urem", UREM)
      .Case("irem", IREM)
      .Case("native_recip", NATIVE_RECIP)
      .Case("native_divide", NATIVE_DIVIDE)
      .Default(NOT_SUPPORTED);
}

// The range tests rely on the declaration order of `BuiltinType`, so a new kind must be placed
// inside the range of its handler. `NOT_SUPPORTED` is not stored in the list, which leaves the
// four shuffle kinds for the last branch.
bool BuiltinCallToInstPass::handleSupportedBuiltinCalls() {
  for (auto &[Call, Kind] : m_calls) {
    if (Kind >= REL_IS_LESS && Kind <= REL_ALL)
      handleRelationalCalls(Call, Kind);
    else if (Kind >= UDIV && Kind <= IREM)
      handleDivRemCalls(Call, Kind);
    else if (Kind == NATIVE_RECIP || Kind == NATIVE_DIVIDE)
      handleNativeDivisionCalls(Call, Kind);
    else
      handleShuffleCalls(Call, Kind);
  }
  // True means that candidates were found, even if the handlers left them all as calls.
  return !m_calls.empty();
}

void BuiltinCallToInstPass::handleShuffleCalls(CallInst *Call, BuiltinType Kind) {
  // Results returned through memory stay calls.
  if (Call->getType()->isVoidTy())
    return;
  const bool TwoInputs = Kind == SHUFFLE2 || Kind == HELPER_SHUFFLE2;
  if (Call->arg_size() != (TwoInputs ? 3u : 2u))
    return;
  Value *First = Call->getArgOperand(0);
  // `shufflevector` takes two vectors; the one-input form selects nothing from the second.
  Value *Second = TwoInputs ? Call->getArgOperand(1) : UndefValue::get(First->getType());
  Value *Mask = Call->getArgOperand(TwoInputs ? 2 : 1);
  if ((Kind == HELPER_SHUFFLE1 || Kind == HELPER_SHUFFLE2) && !isa<Constant>(Mask))
    if (auto *MaskInst = dyn_cast<Instruction>(Mask)) {
      // The mask in memory: only a single store to that address that
      // dominates the call can stand for it.
      Value *Address = MaskInst->getOperand(MaskInst->getNumOperands() - 1);
      StoreInst *Only = nullptr;
      unsigned Stores = 0;
      for (User *U : Address->users())
        if (auto *Store = dyn_cast<StoreInst>(U))
          if (Store->getPointerOperand() == Address) {
            Only = Store;
            ++Stores;
          }
      if (Stores == 1 && Only->getParent() == Call->getParent() && Only->comesBefore(Call))
        Mask = Only->getValueOperand();
    }
  auto *MaskConstant = dyn_cast<Constant>(Mask);
  auto *MaskType = dyn_cast<FixedVectorType>(Mask->getType());
  if (!MaskConstant || !MaskType || !isa<FixedVectorType>(First->getType()))
    return;
  // OpenCL reads only the low bits of a mask element; an index past the
  // inputs is left to the library, which does that.
  const uint64_t Inputs =
      cast<FixedVectorType>(First->getType())->getNumElements() * (TwoInputs ? 2 : 1);
  SmallVector<int, 16> Indices;
  for (unsigned I = 0; I < MaskType->getNumElements(); ++I) {
    // An undefined mask element is no `ConstantInt`, so it also leaves the call in place.
    auto *Element = dyn_cast_or_null<ConstantInt>(MaskConstant->getAggregateElement(I));
    if (!Element || Element->getValue().getActiveBits() > 32)
      return;
    // Indices count through both inputs: with two vectors of 4 elements `Inputs` is 8, index 5
    // picks element 1 of the second, and 8 is refused.
    const uint64_t Index = Element->getZExtValue();
    if (Index >= Inputs)
      return;
    Indices.push_back(static_cast<int>(Index));
  }
  // The mask is rebuilt with `i32` elements, the type `shufflevector` requires, since the
  // built-in's mask may have another width.
  SmallVector<Constant *, 16> Elements;
  IRBuilder<> Builder(Call);
  for (int Index : Indices)
    Elements.push_back(Builder.getInt32(static_cast<uint32_t>(Index)));
  Constant *Mask32 = ConstantVector::get(Elements);
  if (!ShuffleVectorInst::isValidOperands(First, Second, Mask32))
    return;
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *Shuffle = Builder.CreateShuffleVector(First, Second, Mask32, "newShuffle");
  // A shuffle has as many elements as its mask, so its type can differ from the one the call
  // returns.
  if (Shuffle->getType() != Call->getType())
    return;
  Call->replaceAllUsesWith(Shuffle);
  Call->eraseFromParent();
}

void BuiltinCallToInstPass::handleRelationalCalls(CallInst *Call, BuiltinType Kind) {
  IRBuilder<> Builder(Call);
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  Value *X = Call->getArgOperand(0);
  Value *Result;
  switch (Kind) {
  // Only the sign bit of each element counts. The OR of all elements is negative if one of them
  // is, the AND only if all are: for (-1, 0) the OR is -1, so `any` holds, and the AND is 0, so
  // `all` does not.
  case REL_ANY:
  case REL_ALL:
    if (X->getType()->isVectorTy())
      X = Kind == REL_ANY ? Builder.CreateOrReduce(X) : Builder.CreateAndReduce(X);
    Result = Builder.CreateICmpSLT(X, Constant::getNullValue(X->getType()));
    break;
  // Reading the sign as an integer also answers for -0.0 and NaN, which a floating-point
  // comparison with zero would not.
  case REL_SIGNBIT: {
    Value *Bits = Builder.CreateBitCast(X, getBitCastableIntTypeForFPType(X->getType()));
    Result = Builder.CreateICmpSLT(Bits, Constant::getNullValue(Bits->getType()));
    break;
  }
  case REL_IS_NAN:
    Result = Builder.CreateFCmpUNO(X, X);
    break;
  case REL_IS_FINITE:
  case REL_IS_INF:
  case REL_IS_NORMAL:
    Result = createIsFPClass(Builder, Kind, X);
    break;
  default:
    Result = createFCmp(Builder, Kind, X, Call->getArgOperand(1));
    break;
  }
  Type *ReturnType = Call->getType();
  // Comparisons yield `i1`. True becomes -1 in each element of a vector result but 1 in a scalar
  // one, as OpenCL defines, hence the two extensions.
  if (Result->getType() != ReturnType)
    Result = ReturnType->isVectorTy() ? Builder.CreateSExt(Result, ReturnType)
                                      : Builder.CreateZExt(Result, ReturnType);
  Call->replaceAllUsesWith(Result);
  Call->eraseFromParent();
}

void BuiltinCallToInstPass::handleDivRemCalls(CallInst *Call, BuiltinType Kind) {
  if (Call->getArgOperand(0)->getType()->isVectorTy())
    return;
  IRBuilder<> Builder(Call);
  Value *A = Call->getArgOperand(0), *B = Call->getArgOperand(1);
  Value *Result;
  switch (Kind) {
  case UDIV:
    Result = Builder.CreateUDiv(A, B);
    break;
  case IDIV:
    Result = Builder.CreateSDiv(A, B);
    break;
  case UREM:
    Result = Builder.CreateURem(A, B);
    break;
  default:
    Result = Builder.CreateSRem(A, B);
    break;
  }
  Call->replaceAllUsesWith(Result);
  Call->eraseFromParent();
}

void BuiltinCallToInstPass::handleNativeDivisionCalls(CallInst *Call, BuiltinType Kind) {
  // The library's native_recip and native_divide of float and double, at
  // every width, are the plain division: as an fdiv the call is the same
  // code as the division a kernel writes, which the optimiser unrolls,
  // folds and vectorises as it does that one. A function of the name that
  // a program defines, or a call of another shape, stays.
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand()->stripPointerCasts());
  Type *Ty = Call->getType();
  Type *Element = Ty->getScalarType();
  const unsigned Operands = Kind == NATIVE_RECIP ? 1 : 2;
  // Once the import has given the built-in a body it is no longer a declaration, so this
  // conversion takes effect only before that.
  if (!Callee || !Callee->isDeclaration() || Call->getFunctionType() != Callee->getFunctionType() ||
      !(Element->isFloatTy() || Element->isDoubleTy()) || Call->arg_size() != Operands ||
      any_of(Call->args(), [Ty](const Use &Arg) { return Arg->getType() != Ty; }))
    return;
  IRBuilder<> Builder(Call);
  Builder.SetCurrentDebugLocation(Call->getDebugLoc());
  // The flags of the call are carried over, so the division allows the same relaxations.
  if (auto *FP = dyn_cast<FPMathOperator>(Call))
    Builder.setFastMathFlags(FP->getFastMathFlags());
  Value *Dividend = Kind == NATIVE_RECIP ? ConstantFP::get(Ty, 1.0) : Call->getArgOperand(0);
  // `Operands - 1` is the divisor in both forms: argument 0 of the reciprocal, argument 1 of the
  // division.
  Value *Division = Builder.CreateFDiv(Dividend, Call->getArgOperand(Operands - 1));
  Division->takeName(Call);
  Call->replaceAllUsesWith(Division);
  Call->eraseFromParent();
}
