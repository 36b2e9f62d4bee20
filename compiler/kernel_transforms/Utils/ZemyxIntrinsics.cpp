//===- ZemyxIntrinsics.cpp - The compiler's own llvm.zemyx calls ----------===//

#include "Utils/ZemyxIntrinsics.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace {

// Builds, recognises, checks and lowers calls of the llvm.zemyx functions, which LLVM treats as
// ordinary functions. The getOrInsert functions derive a name from the types and get a
// declaration, and CreateSubscript puts a call of one at a builder's position. In the other
// direction, whyMalformedZemyxCall decides whether a call found in a module has the expected
// shape, refuseMalformedZemyxCall reports and erases one that has not, and EmitSubsValue turns a
// well-formed subscript into address arithmetic. The SubscriptInst accessors cast without
// checking, so the shape test has to come before them. diagnoseRemainingZemyxCalls is the last
// check, for calls that nothing lowered.
std::string nameWithSuffixes(StringRef Family, ArrayRef<Type *> Types) {
  std::string Name = Family.str();
  for (Type *Ty : Types) {
    bool HasUnnamedType = false;
    Name += '.';
    Name += CompilationUtils::getMangledTypeStr(Ty, HasUnnamedType);
  }
  return Name;
}

/// The attributes of every declaration: the calls compute a value from
/// their operands and nothing else.
FunctionCallee declare(Module &M, StringRef Name, FunctionType *FTy) {
  LLVMContext &C = M.getContext();
  AttrBuilder Builder(C);
  Builder.addAttribute(Attribute::NoUnwind)
      .addAttribute(Attribute::WillReturn)
      .addAttribute(Attribute::Speculatable)
      .addMemoryAttr(MemoryEffects::none());
  // If the name is already taken, this returns the existing function even when its type differs
  // from FTy. The type test below therefore keeps our attributes off a declaration of another
  // shape.
  FunctionCallee Callee = M.getOrInsertFunction(Name, FTy);
  // LLVM gives a new function of an "llvm." name no attributes of ours.
  if (auto *F = dyn_cast<Function>(Callee.getCallee()); F && F->getFunctionType() == FTy)
    F->addFnAttrs(Builder);
  return Callee;
}

/// The lanes of `Ty` when it is a fixed vector, 0 when it is not a vector,
/// and -1 for a scalable vector.
int lanesOf(Type *Ty) {
  // A one-element vector gives 1, so it stays distinct from a scalar, which gives 0.
  if (auto *Fixed = dyn_cast<FixedVectorType>(Ty))
    return static_cast<int>(Fixed->getNumElements());
  return isa<VectorType>(Ty) ? -1 : 0;
}

/// The common lanes of `Types` (0 when all are scalar), or -1 when two
/// vectors disagree or one is scalable.
int commonLanes(ArrayRef<Type *> Types) {
  int Lanes = 0;
  for (Type *Ty : Types) {
    const int Own = lanesOf(Ty);
    // Scalars agree with any vector, since they can be splatted: {ptr, i64, <4 x i64>} gives 4,
    // while {<4 x i64>, <8 x i64>} gives -1. The first vector sets Lanes and each later one must
    // match it.
    if (Own < 0 || (Own && Lanes && Own != Lanes))
      return -1;
    Lanes = Own ? Own : Lanes;
  }
  return Lanes;
}

// Gives, for example, "expected 6 operands, got 5". The Twine pieces are temporaries, so the
// string has to be built within the same expression.
std::string operandCount(unsigned Expected, const CallBase &Call) {
  return (Twine("expected ") + Twine(Expected) + (Expected == 1 ? " operand" : " operands") +
          ", got " + Twine(Call.arg_size()))
      .str();
}

// The operand count is tested first because every later test reads operands by position. An empty
// result means that the SubscriptInst accessors may be used on the call.
std::string whyMalformedSubscript(const CallBase &Call) {
  if (Call.arg_size() != 6)
    return operandCount(6, Call);
  // getRank() casts this operand to ConstantInt, so a rank computed at run time has to be refused
  // here.
  auto *Rank = dyn_cast<ConstantInt>(Call.getArgOperand(SubscriptInst::RankOp));
  if (!Rank || Rank->getBitWidth() != 8)
    return "the rank is not an i8 constant";
  for (unsigned Op : {SubscriptInst::LowerBoundOp, SubscriptInst::StrideOp,
                      SubscriptInst::IndexOp, SubscriptInst::ExtentOp})
    if (!Call.getArgOperand(Op)->getType()->isIntOrIntVectorTy())
      return (Twine("operand ") + Twine(Op) + " is not an integer").str();
  Type *BaseTy = Call.getArgOperand(SubscriptInst::BaseOp)->getType();
  if (!BaseTy->isPtrOrPtrVectorTy())
    return "the base is not a pointer";
  // Pointers are opaque, so this attribute is the one place where the call carries its element
  // type. EmitSubsValue needs it to measure the element.
  if (!Call.getParamElementType(SubscriptInst::BaseOp))
    return "the base has no elementtype";
  SmallVector<Type *, 6> Types;
  for (const Use &Arg : Call.args())
    Types.push_back(Arg->getType());
  const int Lanes = commonLanes(Types);
  if (Lanes < 0)
    return "the operands' vector lengths disagree";
  // Starting from the base's scalar type keeps its address space. A scalar base with a <4 x i64>
  // index must thus give a vector of four such pointers, and a call whose operands are all scalar
  // must give a single pointer.
  Type *Expected = BaseTy->getScalarType();
  if (Lanes)
    Expected = FixedVectorType::get(Expected, Lanes);
  if (Call.getType() != Expected)
    return "the result is not the base's pointer type";
  return {};
}

} // namespace

// The callee must be a Function, as the cast below demands; Kind is the family the caller found
// for it.
std::string llvm::whyMalformedZemyxCall(const CallBase &Call, ZemyxIntrinsic Kind) {
  // SubscriptInst derives from CallInst, so an invoke or call-branch could not be viewed through
  // it.
  if (!isa<CallInst>(Call))
    return "it is not a call instruction";
  const auto *Callee = cast<Function>(Call.getCalledOperand());
  // getCalledFunction() gives null when the two types differ, so the called operand is read
  // instead and the mismatch gets its own message.
  if (Callee->getFunctionType() != Call.getFunctionType())
    return "the call's type is not the declaration's";
  switch (Kind) {
  case ZemyxIntrinsic::Subscript:
  case ZemyxIntrinsic::SubscriptNonExact:
    return whyMalformedSubscript(Call);
  case ZemyxIntrinsic::FakeLoad:
    if (Call.arg_size() != 2)
      return operandCount(2, Call);
    // Only a scalar pointer passes: the result must have exactly the operand's type, so that the
    // operand can stand in for the call.
    if (!Call.getArgOperand(0)->getType()->isPointerTy() ||
        Call.getType() != Call.getArgOperand(0)->getType())
      return "the pointer operand or the result is not a pointer of one type";
    if (!Call.getArgOperand(1)->getType()->isMetadataTy())
      return "the tag is not metadata";
    return {};
  case ZemyxIntrinsic::StdContainerPtr:
  case ZemyxIntrinsic::StdContainerPtrIter:
    if (Call.arg_size() != 1)
      return operandCount(1, Call);
    if (!Call.getArgOperand(0)->getType()->isPointerTy() ||
        Call.getType() != Call.getArgOperand(0)->getType())
      return "the operand or the result is not a pointer of one type";
    return {};
  case ZemyxIntrinsic::None:
    break;
  }
  return "it is not a call of a known llvm.zemyx function";
}

// The order matters: the message reads the function's and callee's names while the call still
// exists, and the uses are replaced before the call goes, as an instruction with uses must not be
// erased.
bool llvm::refuseMalformedZemyxCall(CallBase &Call, StringRef Why) {
  Function &F = *Call.getFunction();
  F.getContext().diagnose(OptimizationErrorDiagInfo(
      "Function \"" + F.getName() + "\": malformed call of " +
      Call.getCalledOperand()->getName() + ": " + Why));
  if (!Call.use_empty())
    Call.replaceAllUsesWith(PoisonValue::get(Call.getType()));
  // changeToUnreachable erases the call itself and updates the PHI nodes of the blocks it led to.
  // Plain erasure would leave the block without a terminator.
  if (Call.isTerminator()) {
    changeToUnreachable(&Call);
    return true;
  }
  Call.eraseFromParent();
  return false;
}

bool llvm::diagnoseRemainingZemyxCalls(Module &M) {
  bool Found = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F)) {
      const auto *Call = dyn_cast<CallBase>(&I);
      // The called operand is used so that a call whose type differs from its declaration is found
      // too. An indirect call gives null here and is skipped.
      const auto *Callee = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
      // The bare prefix is compared, not the known families, so a misspelt or unknown llvm.zemyx
      // name is caught as well.
      if (!Callee || !Callee->getName().starts_with("llvm.zemyx."))
        continue;
      M.getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F.getName() + "\": the call of " + Callee->getName() +
          " remains before code generation: no pass lowers it"));
      Found = true;
      // One report for each function is enough to fail the build; the scan goes on with the next
      // function.
      break;
    }
  }
  return Found;
}

// The suffixes are the result type followed by the operand types in call order. The rank gets no
// suffix because its type is i8 in every variant.
FunctionCallee llvm::getOrInsertSubscript(Module &M, bool Exact, Type *ResultTy,
                                          Type *LowerBoundTy, Type *StrideTy, Type *BaseTy,
                                          Type *IndexTy, Type *ExtentTy) {
  Type *I8 = Type::getInt8Ty(M.getContext());
  auto *FTy = FunctionType::get(ResultTy, {I8, LowerBoundTy, StrideTy, BaseTy, IndexTy, ExtentTy},
                                /*isVarArg=*/false);
  return declare(M,
                 nameWithSuffixes(Exact ? ZemyxSubscriptName : ZemyxSubscriptNonExactName,
                                  {ResultTy, LowerBoundTy, StrideTy, BaseTy, IndexTy, ExtentTy}),
                 FTy);
}

// Only the pointer type varies between variants, so it alone becomes a suffix; the metadata
// operand's type is fixed.
FunctionCallee llvm::getOrInsertFakeLoad(Module &M, Type *PointerTy) {
  auto *FTy = FunctionType::get(PointerTy, {PointerTy, Type::getMetadataTy(M.getContext())},
                                /*isVarArg=*/false);
  return declare(M, nameWithSuffixes(ZemyxFakeLoadName, {PointerTy}), FTy);
}

FunctionCallee llvm::getOrInsertStdContainerMarker(Module &M, bool Iterator, Type *PointerTy) {
  auto *FTy = FunctionType::get(PointerTy, {PointerTy}, /*isVarArg=*/false);
  return declare(
      M, nameWithSuffixes(Iterator ? ZemyxStdContainerPtrIterName : ZemyxStdContainerPtrName, {PointerTy}),
      FTy);
}

// Zero extension keeps ranks from 128 to 255 positive although they are stored in an i8.
unsigned SubscriptInst::getRank() const {
  return static_cast<unsigned>(cast<ConstantInt>(getArgOperand(RankOp))->getZExtValue());
}

bool SubscriptInst::isExact() const {
  return getCalledZemyxIntrinsic(*this) == ZemyxIntrinsic::Subscript;
}

unsigned SubscriptInst::getResultVectorNumElements() const {
  auto *Vector = dyn_cast<FixedVectorType>(getType());
  return Vector ? Vector->getNumElements() : 0;
}

// A constant stride answers false even under the attribute, since its value can be read directly.
bool SubscriptInst::canVarDimStrideBeZero() const {
  return !isa<ConstantInt>(getStride()) && hasFnAttr("stride-may-be-zero");
}

// Each nested array adds one: rank 1 over [4 x [8 x i32]] gives 3. Without an elementtype the
// result is the rank alone.
unsigned SubscriptInst::getTypeRank() const {
  unsigned Rank = getRank();
  for (Type *Ty = getElementType(); auto *Array = dyn_cast_or_null<ArrayType>(Ty);
       Ty = Array->getElementType())
    ++Rank;
  return Rank;
}

// This is what lets isa, cast and dyn_cast accept both the exact and the non-exact family as a
// SubscriptInst.
bool SubscriptInst::classof(const CallInst *I) {
  const ZemyxIntrinsic Kind = getCalledZemyxIntrinsic(*I);
  return Kind == ZemyxIntrinsic::Subscript || Kind == ZemyxIntrinsic::SubscriptNonExact;
}

CallInst *llvm::CreateSubscript(IRBuilderBase &Builder, unsigned Rank, Value *LowerBound,
                                Value *Stride, Value *Base, Type *ElementType, Value *Index,
                                bool Exact, Value *Extent) {
  // The extent counts too, although it does not enter the address: a vector extent alone makes the
  // result a vector, as whyMalformedSubscript expects.
  const int Lanes = commonLanes({LowerBound->getType(), Stride->getType(), Base->getType(),
                                 Index->getType(), Extent->getType()});
  assert(Lanes >= 0 && "subscript operands of different vector lengths");
  Type *ResultTy = Base->getType()->getScalarType();
  if (Lanes > 0)
    ResultTy = FixedVectorType::get(ResultTy, Lanes);
  Module &M = *Builder.GetInsertBlock()->getModule();
  FunctionCallee Callee =
      getOrInsertSubscript(M, Exact, ResultTy, LowerBound->getType(), Stride->getType(),
                           Base->getType(), Index->getType(), Extent->getType());
  // The arguments follow the order of SubscriptInst::Operand. The rank is stored in eight bits, so
  // it must not exceed 255.
  CallInst *Call = Builder.CreateCall(
      Callee, {Builder.getInt8(Rank), LowerBound, Stride, Base, Index, Extent});
  Call->addParamAttr(SubscriptInst::BaseOp,
                     Attribute::get(M.getContext(), Attribute::ElementType, ElementType));
  return Call;
}

Value *llvm::EmitSubsValue(IRBuilderBase &Builder, const DataLayout &DL, Type *ElementType,
                           Value *Base, Value *LowerBound, Value *Index, Value *Stride,
                           bool InBounds, bool Exact, const Twine &Name) {
  // The promise is not relied on: application bitcode may break it, and the
  // divisibility test below gives the same address whenever it holds.
  (void)Exact;
  // Takes part in the splatting below: with Lanes above 0, every scalar operand is widened before
  // it is used.
  const int Lanes = commonLanes(
      {Base->getType(), LowerBound->getType(), Index->getType(), Stride->getType()});
  assert(Lanes >= 0 && "subscript operands of different vector lengths");
  auto Splat = [&](Value *V) {
    return Lanes > 0 && !V->getType()->isVectorTy() ? Builder.CreateVectorSplat(Lanes, V) : V;
  };
  const GEPNoWrapFlags Flags = InBounds ? GEPNoWrapFlags::inBounds() : GEPNoWrapFlags::none();

  // A splat vector stride is treated like its scalar element. A vector with differing elements
  // gives null here and takes the run-time path at the end.
  auto *StrideConstant = dyn_cast<Constant>(Stride);
  if (StrideConstant && StrideConstant->getType()->isVectorTy())
    StrideConstant = StrideConstant->getSplatValue();
  // Nothing is added to the base, but it is still splatted so that the result has the vector type
  // the caller expects.
  if (StrideConstant && StrideConstant->isNullValue())
    return Splat(Base);

  auto *IntTy = cast<IntegerType>(DL.getIndexType(Base->getType()->getScalarType()));
  Type *OffsetTy = Lanes > 0 ? FixedVectorType::get(IntTy, Lanes) : static_cast<Type *>(IntTy);
  auto ToOffset = [&](Value *V) { return Builder.CreateSExtOrTrunc(Splat(V), OffsetTy); };
  // An in-bounds address is at most the index type's signed range away from
  // its base, so neither the product nor, under a stride that is not zero,
  // the index difference can wrap. A stride that may be zero at run time
  // leaves any difference valid; sign-extended narrower operands never wrap.
  const unsigned OffsetBits = IntTy->getBitWidth();
  auto Narrower = [&](Value *V) {
    return V->getType()->getScalarType()->getIntegerBitWidth() < OffsetBits;
  };
  // Zero has already returned above, so a ConstantInt is known to be non-zero. A constant
  // expression is not a ConstantInt and counts as possibly zero.
  const bool KnownNonZeroStride = StrideConstant && isa<ConstantInt>(StrideConstant);
  // Two i32 operands differ by at most 4294967295, which fits a signed 64-bit offset, so the
  // second condition holds even when the address is not in bounds.
  const bool DifferenceNSW =
      (InBounds && KnownNonZeroStride) || (Narrower(Index) && Narrower(LowerBound));
  Value *Relative = ToOffset(Index);
  if (auto *Bound = dyn_cast<Constant>(LowerBound); !Bound || !Bound->isNullValue())
    Relative = Builder.CreateSub(Relative, ToOffset(LowerBound), "", /*HasNUW=*/false,
                                 /*HasNSW=*/DifferenceNSW);
  auto Scale = [&](Value *By) {
    return Builder.CreateMul(Relative, By, "", /*HasNUW=*/false, /*HasNSW=*/InBounds);
  };

  // Worked example with an i32 element, index 5 and lower bound 1, so Relative is 4. Stride 8
  // gives factor 2 and a GEP of 8 elements, which is 32 bytes. Stride 6 leaves remainder 2, so a
  // byte GEP of 4 * 6 = 24 is emitted instead.
  if (auto *StrideInt = dyn_cast_or_null<ConstantInt>(StrideConstant)) {
    const APInt Bytes = StrideInt->getValue().sextOrTrunc(IntTy->getBitWidth());
    // getTypeAllocSize needs a sized type. Unsized and scalable elements both end up as 0 bytes,
    // which skips the division and leads to the byte GEP.
    const TypeSize Size =
        ElementType->isSized() ? DL.getTypeAllocSize(ElementType) : TypeSize::getFixed(0);
    const uint64_t ElementBytes = Size.isScalable() ? 0 : Size.getFixedValue();
    // srem and sdiv read their operands as signed numbers of the index width, so the element size
    // has to fit there as a positive one. The stride may be negative: -4 over an i32 gives factor
    // -1.
    if (ElementBytes != 0 && isIntN(IntTy->getBitWidth() - 1, ElementBytes)) {
      const APInt Element(IntTy->getBitWidth(), ElementBytes);
      if (Bytes.srem(Element).isZero()) {
        const APInt Factor = Bytes.sdiv(Element);
        Value *Offset = Factor.isOne() ? Relative : Scale(ConstantInt::get(OffsetTy, Factor));
        return Builder.CreateGEP(ElementType, Splat(Base), Offset, Name, Flags);
      }
    }
    return Builder.CreateGEP(Builder.getInt8Ty(), Splat(Base),
                             Scale(ConstantInt::get(OffsetTy, Bytes)), Name, Flags);
  }
  // With a run-time stride, divisibility is unknown, so the offset is counted in bytes.
  return Builder.CreateGEP(Builder.getInt8Ty(), Splat(Base), Scale(ToOffset(Stride)), Name,
                           Flags);
}

// The parameter order differs from the operand order of the call, hence the named accessors. Rank
// and extent play no part in the address.
Value *llvm::EmitSubsValue(IRBuilderBase &Builder, const DataLayout &DL, User *Subscript) {
  auto *Call = cast<SubscriptInst>(Subscript);
  return EmitSubsValue(Builder, DL, Call->getElementType(), Call->getPointerOperand(),
                       Call->getLowerBound(), Call->getIndex(), Call->getStride(),
                       /*InBounds=*/true, Call->isExact());
}
