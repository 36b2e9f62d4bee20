//===- VectorizerUtils.cpp - Helpers of the vector-variant passes ---------===//

#include "Utils/VectorizerUtils.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/ConstantFolding.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>

using namespace llvm;

bool llvm::SYCLEnableO0Vectorization = false;
static cl::opt<bool, true> EnableO0VectorizationOption(
    "sycl-enable-o0-vectorization", cl::location(SYCLEnableO0Vectorization),
    cl::Hidden, cl::desc("Enable vectorization at O0 optimization level"));

bool llvm::SYCLEnableSubGroupEmulation = true;
static cl::opt<bool, true> EnableSubGroupEmulationOption(
    "sycl-enable-subgroup-emulation", cl::location(SYCLEnableSubGroupEmulation),
    cl::Hidden, cl::desc("Enable sub-group emulation"));

bool llvm::SYCLEnableByvalByrefFunctionCallVectorization = false;
static cl::opt<bool, true> EnableByvalByrefFunctionCallVectorizationOption(
    "sycl-enable-byval-byref-function-call-vectorization",
    cl::location(SYCLEnableByvalByrefFunctionCallVectorization), cl::Hidden,
    cl::desc("Enable direct function call vectorization for byval/byref functions"));

bool llvm::SYCLEnableVectorVariantPasses = true;
static cl::opt<bool, true> EnableVectorVariantPassesOption(
    "sycl-enable-vector-variant-passes", cl::location(SYCLEnableVectorVariantPasses),
    cl::Hidden, cl::desc("Enable vector-variant/vector_function_ptrs attributes processing."));

SmallVector<VectorizerUtils::FunctionPtrTable, 4>
VectorizerUtils::parseFunctionPtrTables(StringRef Value) {
  SmallVector<FunctionPtrTable, 4> Entries;
  while (!Value.empty()) {
    Value.consume_front(",");
    const size_t Open = Value.find_first_of("(,");
    if (Open == StringRef::npos)
      break;
    if (Value[Open] == ',') {
      Value = Value.drop_front(Open);
      continue;
    }
    const size_t Close = Value.find(')', Open);
    if (Close == StringRef::npos)
      break;
    FunctionPtrTable Entry{Value.take_front(Open), {}};
    SplitString(Value.slice(Open + 1, Close), Entry.Functions, ",");
    if (!Entry.Table.empty())
      Entries.push_back(std::move(Entry));
    Value = Value.drop_front(Close + 1);
  }
  return Entries;
}

Value *VectorizerUtils::createBroadcast(Value *V, unsigned Width,
                                        Instruction *InsertBefore) {
  auto *vectorTy = FixedVectorType::get(V->getType(), Width);
  LLVMContext &context = V->getContext();
  auto *insert = InsertElementInst::Create(
      UndefValue::get(vectorTy), V, ConstantInt::get(Type::getInt32Ty(context), 0),
      "insert", InsertBefore->getIterator());
  auto *zeros = ConstantAggregateZero::get(
      FixedVectorType::get(Type::getInt32Ty(context), Width));
  auto *shuffle = new ShuffleVectorInst(insert, UndefValue::get(vectorTy), zeros,
                                        "vector", InsertBefore->getIterator());
  if (auto *I = dyn_cast<Instruction>(V)) {
    insert->setDebugLoc(I->getDebugLoc());
    shuffle->setDebugLoc(I->getDebugLoc());
  }
  return shuffle;
}

unsigned VectorizerUtils::getVFLength(const VFInfo &Info) {
  return Info.Shape.VF.getKnownMinValue();
}

bool VectorizerUtils::VFParamIsVector(const VFParameter &Param) {
  return Param.ParamKind == VFParamKind::Vector ||
         Param.ParamKind == VFParamKind::GlobalPredicate;
}

bool VectorizerUtils::VFParamIsUniform(const VFParameter &Param) {
  return Param.ParamKind == VFParamKind::OMP_Uniform;
}

bool VectorizerUtils::VFIsMasked(const VFInfo &Info) {
  return !Info.Shape.Parameters.empty() &&
         Info.Shape.Parameters.back().ParamKind == VFParamKind::GlobalPredicate;
}

bool VectorizerUtils::isSafeIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::annotation:
  case Intrinsic::assume:
  case Intrinsic::dbg_declare:
  case Intrinsic::dbg_label:
  case Intrinsic::dbg_value:
  case Intrinsic::invariant_end:
  case Intrinsic::invariant_start:
  case Intrinsic::lifetime_end:
  case Intrinsic::lifetime_start:
  case Intrinsic::ptr_annotation:
  case Intrinsic::var_annotation:
    return true;
  default:
    return false;
  }
}

Value *VectorizerUtils::createVectorMaskArg(IRBuilderBase &Builder, Type *CharacteristicType,
                                           Value *Mask) {
  const unsigned Lanes = cast<FixedVectorType>(Mask->getType())->getNumElements();
  unsigned Width = CharacteristicType->getPrimitiveSizeInBits().getFixedValue();
  if (CharacteristicType->isIntegerTy(1))
    Width = 8;
  auto *IntegerMaskTy =
      FixedVectorType::get(Builder.getIntNTy(Width), Lanes);
  Value *Extended = Builder.CreateSExt(Mask, IntegerMaskTy, "maskext");
  if (CharacteristicType->isIntegerTy())
    return Extended;
  return Builder.CreateBitCast(Extended, FixedVectorType::get(CharacteristicType, Lanes),
                               "maskcast");
}

namespace {

/// The size in bits of a first-class value type that bit-casts reach
/// (integers, floating point and fixed vectors of them); 0 for any other.
unsigned castableBits(Type *Ty) {
  if (!Ty->isIntOrIntVectorTy() && !Ty->isFPOrFPVectorTy())
    return 0;
  if (isa<ScalableVectorType>(Ty))
    return 0;
  return static_cast<unsigned>(Ty->getPrimitiveSizeInBits().getFixedValue());
}

/// A constant cast, folded with the module's data layout; null when it does
/// not fold.
Constant *foldCast(Instruction::CastOps Op, Constant *C, Type *Ty, const DataLayout &DL) {
  if (!CastInst::castIsValid(Op, C, Ty))
    return nullptr;
  return ConstantFoldCastOperand(Op, C, Ty, DL);
}

/// The uninserted shuffle of `convertUsingShuffle`, with `At`'s debug
/// location; null for the types it does not convert.
ShuffleVectorInst *prefixShuffle(Value *V, Type *Ty, Instruction *At) {
  auto *From = dyn_cast<FixedVectorType>(V->getType());
  auto *To = dyn_cast<FixedVectorType>(Ty);
  if (!From || !To || From->getElementType() != To->getElementType())
    return nullptr;
  const unsigned Kept = std::min(From->getNumElements(), To->getNumElements());
  SmallVector<int, 16> Mask(To->getNumElements(), PoisonMaskElem);
  for (unsigned Lane = 0; Lane < Kept; ++Lane)
    Mask[Lane] = static_cast<int>(Lane);
  auto *Shuffle = new ShuffleVectorInst(V, UndefValue::get(From), Mask);
  Shuffle->setDebugLoc(At->getDebugLoc());
  return Shuffle;
}

/// The steps of `bitCastValToType`, each built before `InsertBefore` unless
/// `Existing` gives an instruction that already computes it: `Existing` is
/// asked with a step built but not yet inserted, and the step is dropped
/// when it answers. Steps built after a found one go after it.
template <typename ExistingFn>
Value *convertBits(Value *V, Type *Ty, Instruction *InsertBefore, ExistingFn Existing) {
  if (V->getType() == Ty)
    return V;
  const unsigned From = castableBits(V->getType());
  const unsigned To = castableBits(Ty);
  if (!From || !To)
    return nullptr;
  LLVMContext &Context = V->getContext();
  Instruction *Pos = InsertBefore;
  auto Step = [&](Instruction *I, const Twine &Name) -> Value * {
    if (Instruction *Found = Existing(I)) {
      I->deleteValue();
      if (Found->getParent() == Pos->getParent() && !Found->comesBefore(Pos))
        Pos = Found->getNextNode();
      return Found;
    }
    I->setName(Name);
    I->insertBefore(Pos->getIterator());
    return I;
  };
  if (From != To) {
    if (ShuffleVectorInst *Shuffle = prefixShuffle(V, Ty, InsertBefore))
      return Step(Shuffle, "");
    if (!V->getType()->isIntegerTy())
      V = Step(new BitCastInst(V, IntegerType::get(Context, From)), "cast1");
    V = Step(CastInst::Create(From > To ? Instruction::Trunc : Instruction::ZExt, V,
                              IntegerType::get(Context, To)),
             "conv");
    if (Ty->isIntegerTy())
      return V;
  }
  if (V->getType() == Ty)
    return V;
  return Step(new BitCastInst(V, Ty), "cast_val");
}

/// An instruction of `Entry`, standing before `Call`, that computes what
/// the uninserted `Wanted` would: the same operation on the same operands.
Instruction *sameInEntry(Instruction *Wanted, BasicBlock &Entry, CallInst *Call) {
  for (User *U : Wanted->getOperand(0)->users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (I && I != Wanted && I->getParent() == &Entry &&
        (Call->getParent() != &Entry || I->comesBefore(Call)) && I->isIdenticalTo(Wanted))
      return I;
  }
  return nullptr;
}

/// The function argument or constant `V` as a value of type `Ty`: constants
/// folded, arguments converted at the start of the calling function.
Value *rootNonInstruction(Value *V, Type *Ty, CallInst *Call) {
  if (V->getType() == Ty)
    return V;
  if (auto *C = dyn_cast<Constant>(V)) {
    const unsigned From = castableBits(C->getType());
    const unsigned To = castableBits(Ty);
    if (!From || !To)
      return nullptr;
    LLVMContext &Context = C->getContext();
    const DataLayout &DL = Call->getModule()->getDataLayout();
    if (From != To) {
      if (!C->getType()->isIntegerTy())
        C = foldCast(Instruction::BitCast, C, IntegerType::get(Context, From), DL);
      if (!C)
        return nullptr;
      C = foldCast(From > To ? Instruction::Trunc : Instruction::ZExt, C,
                   IntegerType::get(Context, To), DL);
      if (!C)
        return nullptr;
    }
    return C->getType() == Ty ? C : foldCast(Instruction::BitCast, C, Ty, DL);
  }
  if (!isa<Argument>(V))
    return nullptr;
  // Once per argument and type: a conversion an earlier query built at the
  // start of the function serves again.
  BasicBlock &Entry = Call->getFunction()->getEntryBlock();
  return convertBits(V, Ty, &*Entry.getFirstInsertionPt(),
                     [&](Instruction *Wanted) { return sameInEntry(Wanted, Entry, Call); });
}

/// `Store` writes the temporary `Slot` (not the slot's address elsewhere)
/// before `Call` reads it: earlier in the call's block, or in the function's
/// entry block when the call is not there.
bool storesBefore(StoreInst *Store, Value *Slot, CallInst *Call) {
  if (Store->getPointerOperand() != Slot || Store->getValueOperand() == Slot)
    return false;
  if (Store->getParent() == Call->getParent())
    return Store->comesBefore(Call);
  return Store->getParent() == &Call->getFunction()->getEntryBlock();
}

/// `Slot` is an alloca of `Ty` for one element with exactly two uses:
/// `Call` and the instruction returned.
Instruction *soleOtherUserOfSlot(Value *Slot, Type *Ty, CallInst *Call) {
  auto *Alloca = dyn_cast<AllocaInst>(Slot);
  if (!Alloca || Alloca->isArrayAllocation() || Alloca->getAllocatedType() != Ty ||
      !Alloca->hasNUses(2))
    return nullptr;
  Instruction *Other = nullptr;
  bool CallSeen = false;
  for (User *U : Alloca->users()) {
    if (U == Call && !CallSeen)
      CallSeen = true;
    else
      Other = dyn_cast<Instruction>(U);
  }
  return CallSeen ? Other : nullptr;
}

/// A fixed vector of three lanes.
bool isThreeLaneVector(Type *Ty) {
  auto *VT = dyn_cast<FixedVectorType>(Ty);
  return VT && VT->getNumElements() == 3;
}

/// The value of `Ty` stored into the temporary `Slot` that `Call` reads.
Value *rootThroughTemporary(Value *Slot, Type *Ty, CallInst *Call) {
  Instruction *Other = soleOtherUserOfSlot(Slot, Ty, Call);
  if (!Other)
    return nullptr;
  StoreInst *Store = dyn_cast<StoreInst>(Other);
  Value *Address = Slot;
  if (!Store && isThreeLaneVector(Ty) && isa<BitCastInst>(Other) && Other->hasOneUse()) {
    // A three-lane vector stored as four lanes through a cast of the slot.
    Address = Other;
    Store = dyn_cast<StoreInst>(Other->user_back());
  }
  if (!Store || Store->getPointerOperand() != Address ||
      !storesBefore(Store, Address, Call) ||
      (Address != Slot && Other->getParent() != Store->getParent()))
    return nullptr;
  Value *Root = Store->getValueOperand();
  if (Root->getType() != Ty && isThreeLaneVector(Ty))
    if (auto *Widening = dyn_cast<ShuffleVectorInst>(Root))
      Root = VectorizerUtils::isExtendedByShuffle(Widening, Ty);
  return Root && Root->getType() == Ty ? Root : nullptr;
}

} // namespace

Value *VectorizerUtils::bitCastValToType(Value *V, Type *Ty, Instruction *InsertBefore) {
  return convertBits(V, Ty, InsertBefore, [](Instruction *) { return nullptr; });
}

Value *VectorizerUtils::convertUsingShuffle(Value *V, Type *Ty, Instruction *InsertBefore) {
  ShuffleVectorInst *Shuffle = prefixShuffle(V, Ty, InsertBefore);
  if (Shuffle)
    Shuffle->insertBefore(InsertBefore->getIterator());
  return Shuffle;
}

bool VectorizerUtils::isShuffleVectorTruncate(ShuffleVectorInst *S) {
  auto *Source = dyn_cast<FixedVectorType>(S->getOperand(0)->getType());
  auto *Result = dyn_cast<FixedVectorType>(S->getType());
  if (!Source || !Result || Result->getNumElements() > Source->getNumElements())
    return false;
  ArrayRef<int> Mask = S->getShuffleMask();
  for (unsigned Lane = 0; Lane < Result->getNumElements(); ++Lane)
    if (Mask[Lane] != static_cast<int>(Lane))
      return false;
  return true;
}

Value *VectorizerUtils::isExtendedByShuffle(ShuffleVectorInst *S, Type *Ty) {
  auto *Target = dyn_cast<FixedVectorType>(Ty);
  auto *Source = dyn_cast<FixedVectorType>(S->getOperand(0)->getType());
  auto *Result = dyn_cast<FixedVectorType>(S->getType());
  if (!Target || !Source || !Result)
    return nullptr;
  const unsigned Lanes = Target->getNumElements();
  // Lanes past the first operand's come from the second one.
  if (Result->getNumElements() < Lanes || Source->getNumElements() < Lanes)
    return nullptr;
  ArrayRef<int> Mask = S->getShuffleMask();
  for (unsigned Lane = 0; Lane < Lanes; ++Lane)
    if (Mask[Lane] != static_cast<int>(Lane))
      return nullptr;
  return S->getOperand(0);
}

Value *VectorizerUtils::isInsertEltExtend(Instruction *I, Type *Ty) {
  auto *Wide = dyn_cast<FixedVectorType>(I->getType());
  auto *Narrow = dyn_cast<FixedVectorType>(Ty);
  if (!Wide || !Narrow || Wide->getElementType() != Narrow->getElementType() ||
      Narrow->getNumElements() >= Wide->getNumElements())
    return nullptr;
  const unsigned Lanes = Narrow->getNumElements();
  SmallVector<Value *, 16> Kept(Lanes, nullptr);
  // Unreachable code may insert into its own result.
  SmallPtrSet<Value *, 16> Seen;
  Value *Link = I;
  while (!isa<UndefValue>(Link)) {
    auto *Insert = dyn_cast<InsertElementInst>(Link);
    if (!Insert || !Seen.insert(Insert).second)
      return nullptr;
    auto *Lane = dyn_cast<ConstantInt>(Insert->getOperand(2));
    if (!Lane || Lane->getValue().uge(Lanes))
      return nullptr;
    Value *&Slot = Kept[Lane->getZExtValue()];
    if (!Slot)
      Slot = Insert->getOperand(1);
    Link = Insert->getOperand(0);
  }
  Value *Built = UndefValue::get(Narrow);
  Instruction *After = I;
  Type *LaneTy = Type::getInt32Ty(I->getContext());
  for (unsigned Lane = 0; Lane < Lanes; ++Lane) {
    if (!Kept[Lane])
      continue;
    auto *Insert = InsertElementInst::Create(Built, Kept[Lane], ConstantInt::get(LaneTy, Lane));
    Insert->insertAfter(After->getIterator());
    After = Insert;
    Built = Insert;
  }
  return Built;
}

Value *VectorizerUtils::canRootInputByShuffle(ArrayRef<Value *> Candidates, Type *Ty,
                                              Instruction *InsertBefore) {
  const unsigned Needed = castableBits(Ty);
  for (Value *Candidate : Candidates) {
    if (castableBits(Candidate->getType()) < Needed)
      continue;
    if (Value *Shuffled = convertUsingShuffle(Candidate, Ty, InsertBefore))
      return Shuffled;
  }
  return nullptr;
}

Value *VectorizerUtils::rootInputArgument(Value *Arg, Type *Ty, CallInst *Call) {
  if (Arg->getType() == Ty)
    return Arg;
  if (Arg->getType()->isPointerTy())
    return rootThroughTemporary(Arg, Ty, Call);
  SmallVector<Value *, 4> Visited;
  SmallPtrSet<Value *, 8> Seen;
  Value *Current = Arg;
  while (auto *I = dyn_cast<Instruction>(Current)) {
    // Unreachable code may re-shape its own result.
    if (!Seen.insert(I).second)
      return canRootInputByShuffle(Visited, Ty, Call);
    Visited.push_back(I);
    Value *Next = nullptr;
    if (isa<ZExtInst>(I) || isa<SExtInst>(I) || isa<BitCastInst>(I) ||
        isa<AddrSpaceCastInst>(I))
      Next = I->getOperand(0);
    else if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(I))
      Next = isExtendedByShuffle(Shuffle, Ty);
    else if (isa<InsertElementInst>(I))
      Next = isInsertEltExtend(I, Ty);
    else if (auto *Extract = dyn_cast<ExtractElementInst>(I)) {
      auto *Source = cast<VectorType>(Extract->getVectorOperandType());
      if (isa<FixedVectorType>(Source) && cast<FixedVectorType>(Source)->getNumElements() == 1)
        Next = Extract->getVectorOperand();
    }
    if (!Next)
      return canRootInputByShuffle(Visited, Ty, Call);
    if (Next->getType() == Ty)
      return Next;
    Current = Next;
  }
  return rootNonInstruction(Current, Ty, Call);
}

namespace {

/// The LLVM type of a parameter as a built-in's mangled name declares it;
/// null for atomic and block types, for vectors of anything but numbers and
/// for a structure the context lacks. Other primitive kinds than numbers
/// and void (samplers, images, events, ...) are taken as 32-bit integers.
Type *parameterType(const reflection::RefParamType &Param, LLVMContext &Context) {
  using namespace reflection;
  if (Type *Number = CompilationUtils::getLLVMTypeFromReflectionType(Context, Param))
    return Number;
  if (auto *Primitive = dyn_cast<PrimitiveType>(Param.get()))
    return Primitive->getPrimitive() == PRIMITIVE_VOID ? Type::getVoidTy(Context)
                                                        : Type::getInt32Ty(Context);
  if (auto *Pointer = dyn_cast<reflection::PointerType>(Param.get())) {
    unsigned AddressSpace = 0;
    for (TypeAttributeEnum Attribute : Pointer->getAttributes())
      if (Attribute >= ATTR_ADDR_SPACE_FIRST && Attribute <= ATTR_ADDR_SPACE_LAST) {
        AddressSpace = static_cast<unsigned>(Attribute);
        break;
      }
    return llvm::PointerType::get(Context, AddressSpace);
  }
  // The module's structure of that name; a new one would match no value.
  if (auto *User = dyn_cast<UserDefinedType>(Param.get()))
    return StructType::getTypeByName(Context, User->getName());
  return nullptr;
}

} // namespace

Value *VectorizerUtils::rootInputArgumentBySignature(Value *Arg, unsigned Index,
                                                     CallInst *Call) {
  Function *Callee = Call->getCalledFunction();
  if (!Callee)
    return nullptr;
  const reflection::FunctionDescriptor Descriptor = NameMangleAPI::demangle(Callee->getName());
  if (Descriptor.isNull() || Index >= Descriptor.parameters.size())
    return nullptr;
  Type *Ty = parameterType(Descriptor.parameters[Index], Call->getContext());
  if (!Ty)
    return nullptr;
  return rootInputArgument(Arg, Ty, Call);
}

Value *VectorizerUtils::rootReturnValue(Value *Ret, Type *Ty, CallInst *Call) {
  if (Ret->getType() == Ty)
    return Ret;
  if (Ret->getType()->isPointerTy()) {
    // The result read back from the temporary after the call.
    auto *Load = dyn_cast_or_null<LoadInst>(soleOtherUserOfSlot(Ret, Ty, Call));
    if (!Load || Load->getType() != Ty || Load->getPointerOperand() != Ret ||
        Load->getParent() != Call->getParent() || !Call->comesBefore(Load))
      return nullptr;
    return Load;
  }
  if (Call->use_empty())
    return Ret;
  // The leaves of the call's re-shaping chains: members with a user of any
  // other kind.
  SmallVector<Instruction *, 8> Leaves;
  SmallVector<Instruction *, 8> Work{Call};
  SmallPtrSet<Instruction *, 8> Seen{Call};
  while (!Work.empty()) {
    Instruction *Link = Work.pop_back_val();
    bool Leaf = false;
    for (User *U : Link->users()) {
      auto *UserInst = cast<Instruction>(U);
      auto *Shuffle = dyn_cast<ShuffleVectorInst>(UserInst);
      const bool Chain = isa<TruncInst>(UserInst) || isa<BitCastInst>(UserInst) ||
                         (Shuffle && Shuffle->getOperand(0) == Link &&
                          isShuffleVectorTruncate(Shuffle));
      if (!Chain)
        Leaf = true;
      else if (Seen.insert(UserInst).second)
        Work.push_back(UserInst);
    }
    if (Leaf)
      Leaves.push_back(Link);
  }
  Type *CallTy = Call->getType();
  const unsigned D = castableBits(CallTy);
  const unsigned T = castableBits(Ty);
  if (!(T > 0 && T <= D))
    return nullptr;
  // The root: the call's low T bits, right after it.
  LLVMContext &Context = Call->getContext();
  Instruction *First = nullptr;
  Instruction *Last = Call;
  Value *Root = Call;
  auto append = [&](Instruction *I) {
    I->insertAfter(Last->getIterator());
    I->setDebugLoc(Call->getDebugLoc());
    if (!First)
      First = I;
    Last = I;
    Root = I;
  };
  if (!CallTy->isIntegerTy())
    append(new BitCastInst(Root, IntegerType::get(Context, D)));
  if (T < D)
    append(new TruncInst(Root, IntegerType::get(Context, T)));
  if (Root->getType() != Ty)
    append(new BitCastInst(Root, Ty));
  for (Instruction *Leaf : Leaves) {
    if (Leaf == Call) {
      // The call's other users take the root back at the call's type.
      Instruction *After = Last->getNextNode();
      Value *Converted = bitCastValToType(Root, CallTy, After);
      Call->replaceUsesWithIf(Converted, [First](Use &U) { return U.getUser() != First; });
      continue;
    }
    Value *Converted = Leaf->getType() == Ty ? Root : bitCastValToType(Root, Leaf->getType(), Leaf);
    Leaf->replaceAllUsesWith(Converted);
  }
  return Root;
}
