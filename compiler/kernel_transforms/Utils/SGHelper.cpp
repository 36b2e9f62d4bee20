//===- SGHelper.cpp - Sub-group synchronisation points --------------------===//

#include "Utils/SGHelper.h"

#include "Utils/CompilationUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// The function a call calls directly, when its type is the call's.
const Function *directCallee(const Instruction *I) {
  const auto *Call = dyn_cast<CallInst>(I);
  if (!Call)
    return nullptr;
  const auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  // With opaque pointers a call may use a function type other than the callee's, so the two are
  // compared.
  return Callee && Callee->getFunctionType() == Call->getFunctionType() ? Callee : nullptr;
}

const std::string &barrierName() {
  // Mangled once, on first use; the reference stays valid for later callers.
  static const std::string Name =
      CompilationUtils::mangledSGBarrier(CompilationUtils::BarrierType::NoScope);
  return Name;
}

const std::string &scopedBarrierName() {
  static const std::string Name =
      CompilationUtils::mangledSGBarrier(CompilationUtils::BarrierType::WithScope);
  return Name;
}

const std::string &getSubGroupSizeName() {
  static const std::string Name = CompilationUtils::mangledGetSubGroupSize();
  return Name;
}

const std::string &getSubGroupLocalIdName() {
  static const std::string Name = CompilationUtils::mangledGetSubGroupLocalId();
  return Name;
}

/// Hands each direct call of the function named `Name` to `Record`, in
/// use-list order.
template <class RecordFn> void collectCalls(Module &M, StringRef Name, RecordFn Record) {
  Function *Callee = M.getFunction(Name);
  if (!Callee)
    return;
  // Record runs while the use list is being walked, so it must not add or remove uses of Callee.
  for (User *U : Callee->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    // A call that passes the function as an argument, or calls it through a
    // type of its own, is not a synchronisation point.
    if (Call && directCallee(Call) == Callee)
      Record(Call);
  }
}

} // namespace

// Reads only the instruction, so it works without initialize, as does isDummyBarrier.
bool SGHelper::isBarrier(const Instruction *I) {
  const Function *Callee = directCallee(I);
  return Callee && CompilationUtils::isSubGroupBarrier(Callee->getName());
}

bool SGHelper::isDummyBarrier(const Instruction *I) {
  const Function *Callee = directCallee(I);
  return Callee && Callee->getName() == DummySGBarrierName;
}

// Forgets the records without touching the IR. The maps hold raw pointers, so this is also the way
// to drop them once the module has been changed behind the helper's back.
void SGHelper::invalidate() {
  M = nullptr;
  Ctx = nullptr;
  BarrierFunc = nullptr;
  DummyBarrierFunc = nullptr;
  VoidTy = nullptr;
  Int32Ty = nullptr;
  BarrierArg = nullptr;
  SyncFunctions.clear();
  Barriers.clear();
  DummyBarriers.clear();
  GetSGSizeFunc = nullptr;
  GetSGLIdFunc = nullptr;
  ConstZero = nullptr;
  ConstOne = nullptr;
  Initialized = false;
}

void SGHelper::initialize(Module &Mod) {
  // Starting from nothing lets one helper move on to another module; function pointers cached for
  // the previous one would otherwise be called from this one.
  invalidate();
  M = &Mod;
  Ctx = &Mod.getContext();
  VoidTy = Type::getVoidTy(*Ctx);
  Int32Ty = Type::getInt32Ty(*Ctx);
  ConstZero = ConstantInt::get(cast<IntegerType>(Int32Ty), 0);
  ConstOne = ConstantInt::get(cast<IntegerType>(Int32Ty), 1);
  // Every barrier the helper creates passes this i32 1.
  BarrierArg = ConstOne;
  // Both searches read M, so they follow its assignment.
  findBarriers();
  findDummyBarriers();
  Initialized = true;
}

void SGHelper::findBarriers() {
  // Calls of either spelling land in the same per-function set.
  for (const std::string *Name : {&barrierName(), &scopedBarrierName()})
    collectCalls(*M, *Name, [this](CallInst *Call) {
      Function *F = Call->getFunction();
      SyncFunctions.insert(F);
      Barriers[F].insert(Call);
    });
}

void SGHelper::findDummyBarriers() {
  collectCalls(*M, DummySGBarrierName, [this](CallInst *Call) {
    // Unlike a real barrier, a dummy one does not add its function to SyncFunctions.
    DummyBarriers[Call->getFunction()].insert(Call);
  });
}

// Returns a copy, so the caller can hand its elements to the remove functions while the helper's
// own sets shrink. A function with neither kind gives an empty set.
SGHelper::InstSet SGHelper::getSyncInstsForFunction(Function *F) const {
  InstSet Result;
  auto FoundBarriers = Barriers.find(F);
  if (FoundBarriers != Barriers.end())
    Result.insert(FoundBarriers->second.begin(), FoundBarriers->second.end());
  auto FoundDummies = DummyBarriers.find(F);
  if (FoundDummies != DummyBarriers.end())
    Result.insert(FoundDummies->second.begin(), FoundDummies->second.end());
  return Result;
}

// Goes by map entries: a function stays listed after removeDummyBarriers has emptied its set,
// until the next invalidate.
SGHelper::FuncSet SGHelper::getAllFunctionsNeedEmulation() const {
  FuncSet Result;
  for (const auto &Entry : DummyBarriers)
    Result.insert(Entry.first);
  return Result;
}

Instruction *SGHelper::getFirstDummyBarrier(Function *F) const {
  auto Found = DummyBarriers.find(F);
  if (Found == DummyBarriers.end() || Found->second.empty())
    return nullptr;
  // The set is filled in use-list and insertion order, which says nothing about position, so the
  // function body is scanned instead.
  for (Instruction &I : instructions(*F))
    if (Found->second.contains(&I))
      return &I;
  return nullptr;
}

// Insts must not view the helper's own set, which changes during the loop. SyncFunctions keeps the
// function even when its last barrier goes.
void SGHelper::removeBarriers(ArrayRef<Instruction *> Insts) {
  for (Instruction *I : Insts) {
    auto Found = Barriers.find(I->getFunction());
    // The record goes first, because erasing frees the instruction and would leave a dangling
    // pointer in the set.
    if (Found != Barriers.end())
      Found->second.remove(I);
    I->eraseFromParent();
  }
}

void SGHelper::removeDummyBarriers(ArrayRef<Instruction *> Insts) {
  for (Instruction *I : Insts) {
    auto Found = DummyBarriers.find(I->getFunction());
    if (Found != DummyBarriers.end())
      Found->second.remove(I);
    I->eraseFromParent();
  }
}

Function *SGHelper::getOrCreateDeclaration(Function *&Cached, StringRef Name, Type *Result,
                                           ArrayRef<Type *> Params) {
  // Cached refers to a member, so the module is searched once per name until invalidate. Looking
  // before creating avoids a second, renamed declaration.
  if (!Cached)
    Cached = M->getFunction(Name);
  if (!Cached)
    Cached = Function::Create(FunctionType::get(Result, Params, /*isVarArg=*/false),
                              GlobalValue::ExternalLinkage, Name, M);
  return Cached;
}

// The call belongs to no block yet; the caller has to insert it.
CallInst *SGHelper::createBarrierCall() {
  Function *Callee = getOrCreateDeclaration(BarrierFunc, barrierName(), VoidTy, {Int32Ty});
  return CallInst::Create(Callee->getFunctionType(), Callee, {BarrierArg});
}

CallInst *SGHelper::insertBarrierBefore(Instruction *I) {
  CallInst *Call = createBarrierCall();
  Call->setDebugLoc(I->getDebugLoc());
  Call->insertBefore(I->getIterator());
  Function *F = I->getFunction();
  // Recording the new call at once keeps getSyncInstsForFunction correct without another scan of
  // the module.
  SyncFunctions.insert(F);
  Barriers[F].insert(Call);
  return Call;
}

CallInst *SGHelper::createDummyBarrierCall() {
  Function *Callee = getOrCreateDeclaration(DummyBarrierFunc, DummySGBarrierName, VoidTy, {});
  return CallInst::Create(Callee->getFunctionType(), Callee);
}

CallInst *SGHelper::insertDummyBarrierBefore(Instruction *I) {
  CallInst *Call = createDummyBarrierCall();
  Call->insertBefore(I->getIterator());
  DummyBarriers[I->getFunction()].insert(Call);
  return Call;
}

CallInst *SGHelper::insertDummyBarrierAfter(Instruction *I) {
  CallInst *Call = createDummyBarrierCall();
  Call->insertAfter(I->getIterator());
  DummyBarriers[I->getFunction()].insert(Call);
  return Call;
}

CallInst *SGHelper::createGetSubGroupSize(Instruction *I) {
  Function *Callee = getOrCreateDeclaration(GetSGSizeFunc, getSubGroupSizeName(), Int32Ty, {});
  CallInst *Call = CallInst::Create(Callee->getFunctionType(), Callee, {}, "sg.size.",
                                    I->getIterator());
  Call->setDebugLoc(I->getDebugLoc());
  return Call;
}

CallInst *SGHelper::createGetSubGroupLId(Instruction *I) {
  Function *Callee =
      getOrCreateDeclaration(GetSGLIdFunc, getSubGroupLocalIdName(), Int32Ty, {});
  CallInst *Call = CallInst::Create(Callee->getFunctionType(), Callee, {}, "sg.lid.",
                                    I->getIterator());
  Call->setDebugLoc(I->getDebugLoc());
  return Call;
}

// Rounds integer lanes up to whole bytes: <8 x i1> becomes <8 x i8>, and i12 lanes become i16.
// Scalars, scalable vectors, non-integer lanes and lanes already a multiple of 8 bits come back
// unchanged.
Type *SGHelper::getPromotedIntVecType(Type *T) {
  auto *Vec = dyn_cast<FixedVectorType>(T);
  if (!Vec || !Vec->getElementType()->isIntegerTy())
    return T;
  unsigned Bits = Vec->getScalarSizeInBits();
  if (Bits % 8 == 0)
    return T;
  return FixedVectorType::get(IntegerType::get(T->getContext(), alignTo(Bits, 8)),
                              Vec->getNumElements());
}

Type *SGHelper::getVectorType(Type *T, unsigned N) {
  Type *Element = T;
  unsigned Count = N;
  if (auto *Vec = dyn_cast<FixedVectorType>(T)) {
    Element = Vec->getElementType();
    // Vectors cannot nest, so the lanes are laid out flat: <3 x float> for N 16 gives <48 x
    // float>. A scalar i1 for N 16 gives <16 x i1>, promoted below to <16 x i8>.
    Count = N * Vec->getNumElements();
  }
  // Types that cannot be vector elements, such as structs, give null, which the caller must check.
  if (!VectorType::isValidElementType(Element))
    return nullptr;
  return getPromotedIntVecType(FixedVectorType::get(Element, Count));
}

// Pairs with getPromotedIntVecType: i1 lanes widen to i8 as 0 or 1, and truncation goes back. If
// either side is not integer, V is returned with its own type. Vectors need equal lane counts.
Value *SGHelper::createZExtOrTruncProxy(Value *V, Type *Ty, IRBuilderBase &Builder) {
  if (V->getType()->getScalarType()->isIntegerTy() && Ty->getScalarType()->isIntegerTy())
    return Builder.CreateZExtOrTrunc(V, Ty);
  return V;
}
