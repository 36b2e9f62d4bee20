//===- DTransUtils.cpp - IR queries shared by the data-layout code --------===//

#include "DTransUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/PatternMatch.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::PatternMatch;

bool dtrans::isAvailableLibraryFunction(const Function &F, StringRef Name,
                                        const TargetLibraryInfo &TLI) {
  if (F.getName() != Name)
    return false;
  LibFunc Known;
  if (TLI.getLibFunc(Name, Known))
    return TLI.has(Known);
  return true;
}

Function *dtrans::getCalledFunction(const CallBase &Call) {
  // Nearly every call names its function: nothing to strip.
  Value *Called = Call.getCalledOperand();
  if (auto *Direct = dyn_cast<Function>(Called))
    return Direct;
  // A pointer loaded, chosen or passed in is no cast: it names no function.
  if (isa<LoadInst>(Called) || isa<PHINode>(Called) || isa<SelectInst>(Called) ||
      isa<Argument>(Called))
    return nullptr;
  const Value *Callee = Called->stripPointerCasts();
  if (auto *Alias = dyn_cast<GlobalAlias>(Callee))
    Callee = Alias->getAliaseeObject();
  return const_cast<Function *>(dyn_cast_or_null<Function>(Callee));
}

bool dtrans::isValueConstant(const Value *V, uint64_t *Out) {
  auto *Constant = dyn_cast_or_null<ConstantInt>(V);
  if (!Constant)
    return false;
  if (Out)
    *Out = Constant->getValue().getLimitedValue();
  return true;
}

bool dtrans::isValueEqualToSize(const Value *V, uint64_t Size) {
  uint64_t Value = 0;
  return isValueConstant(V, &Value) && Value == Size;
}

bool dtrans::isValueMultipleOfSize(const Value *V, uint64_t Size) {
  if (!V || Size == 0)
    return false;
  while (isa<ZExtInst>(V) || isa<SExtInst>(V))
    V = cast<Instruction>(V)->getOperand(0);
  if (auto *Constant = dyn_cast<ConstantInt>(V)) {
    const APInt &Value = Constant->getValue();
    // Up to 64 bits the magnitude fits a word (2^63 included): it is a
    // multiple exactly when the value is, with no wide arithmetic.
    if (Value.getBitWidth() <= 64) {
      const int64_t Signed = Value.getSExtValue();
      const uint64_t Magnitude =
          Signed < 0 ? uint64_t(0) - static_cast<uint64_t>(Signed) : static_cast<uint64_t>(Signed);
      return Magnitude % Size == 0;
    }
    const unsigned Width = std::max(Value.getBitWidth(), 65u);
    return Value.sext(Width).srem(APInt(Width, Size)).isZero();
  }
  if (auto *Mul = dyn_cast<BinaryOperator>(V); Mul && Mul->getOpcode() == Instruction::Mul)
    return isValueMultipleOfSize(Mul->getOperand(0), Size) ||
           isValueMultipleOfSize(Mul->getOperand(1), Size);
  if (auto *Shl = dyn_cast<BinaryOperator>(V); Shl && Shl->getOpcode() == Instruction::Shl) {
    auto *Amount = dyn_cast<ConstantInt>(Shl->getOperand(1));
    if (!Amount || Amount->getValue().isNegative() || Amount->getValue().uge(64))
      return false;
    return ((uint64_t(1) << Amount->getZExtValue()) % Size) == 0;
  }
  return false;
}

bool dtrans::hasPointerType(Type *Ty) {
  while (true) {
    if (Ty->isPointerTy())
      return true;
    if (auto *Array = dyn_cast<ArrayType>(Ty)) {
      Ty = Array->getElementType();
      continue;
    }
    if (auto *Vector = dyn_cast<VectorType>(Ty)) {
      Ty = Vector->getElementType();
      continue;
    }
    break;
  }
  if (auto *Struct = dyn_cast<StructType>(Ty))
    return Struct->isLiteral() && any_of(Struct->elements(), hasPointerType);
  if (auto *Function = dyn_cast<FunctionType>(Ty))
    return hasPointerType(Function->getReturnType()) ||
           any_of(Function->params(), hasPointerType);
  return false;
}

bool dtrans::hasOpaquePointerFields(StructType *S) {
  if (!S || S->isOpaque() || S->getNumElements() == 0)
    return false;
  SmallPtrSet<Type *, 16> Seen;
  SmallVector<Type *, 16> Work{S};
  Seen.insert(S);
  while (!Work.empty()) {
    Type *Ty = Work.pop_back_val();
    if (Ty->isPointerTy())
      return true;
    auto Visit = [&](Type *Inner) {
      if (Seen.insert(Inner).second)
        Work.push_back(Inner);
    };
    if (auto *Struct = dyn_cast<StructType>(Ty))
      for (Type *Element : Struct->elements())
        Visit(Element);
    else if (auto *Array = dyn_cast<ArrayType>(Ty))
      Visit(Array->getElementType());
    else if (auto *Vector = dyn_cast<VectorType>(Ty))
      Visit(Vector->getElementType());
  }
  return false;
}

bool dtrans::valueOnlyUsedForMemset(Value *V) {
  if (V->use_empty())
    return false;
  return all_of(V->users(), [V](User *U) {
    auto *Memset = dyn_cast<MemSetInst>(U);
    return Memset && Memset->getDest()->stripPointerCasts() == V;
  });
}

bool dtrans::isLoadedValueUnused(Value *Loaded, Value *Address) {
  SmallPtrSet<Value *, 16> Seen;
  SmallVector<Value *, 16> Work{Loaded};
  Seen.insert(Loaded);
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    for (User *U : V->users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I || isa<CallBase>(I) || I->isTerminator())
        return false;
      if (auto *Load = dyn_cast<LoadInst>(I); Load && Load->isVolatile())
        return false;
      if (auto *Store = dyn_cast<StoreInst>(I)) {
        if (Store->isVolatile() || Store->getPointerOperand() != Address ||
            Store->getValueOperand() != V)
          return false;
        continue;
      }
      if (Seen.insert(I).second)
        Work.push_back(I);
    }
  }
  return true;
}

bool dtrans::isTypeTestRelatedIntrinsic(const Instruction *I) {
  auto *Intrinsic = dyn_cast_or_null<IntrinsicInst>(I);
  return Intrinsic && (Intrinsic->getIntrinsicID() == Intrinsic::type_test ||
                       Intrinsic->getIntrinsicID() == Intrinsic::assume);
}

namespace {

/// Call calls the library function Name: by LLVM's table when it knows the
/// name (and then only where the target has it), else by name alone.
bool callsLibraryFunction(const CallBase &Call, StringRef Name, const TargetLibraryInfo &TLI) {
  Function *Callee = dtrans::getCalledFunction(Call);
  return Callee && dtrans::isAvailableLibraryFunction(*Callee, Name, TLI);
}

/// The stub of an exception throw: only the allocation and the throw are
/// called, and exactly one store (after the allocation) fills the object.
bool isThrowStub(BasicBlock &Block, const TargetLibraryInfo &TLI) {
  bool SawAllocation = false;
  bool SawThrow = false;
  unsigned Stores = 0;
  for (Instruction &I : Block) {
    if (auto *Call = dyn_cast<CallBase>(&I)) {
      if (isa<DbgInfoIntrinsic>(Call))
        continue;
      if (callsLibraryFunction(*Call, "__cxa_allocate_exception", TLI))
        SawAllocation = true;
      else if (callsLibraryFunction(*Call, "__cxa_throw", TLI))
        SawThrow = true;
      else
        return false;
      continue;
    }
    if (isa<StoreInst>(I)) {
      if (!SawAllocation)
        return false;
      ++Stores;
    }
  }
  return SawAllocation && SawThrow && Stores == 1;
}

/// The other form: constants stored into a stack object that the final
/// call throws.
bool isStackObjectThrowStub(BasicBlock &Block, const TargetLibraryInfo &TLI) {
  Instruction *Terminator = Block.getTerminator();
  auto *Throw = dyn_cast_or_null<CallBase>(Terminator->getPrevNode());
  if (!Throw || !callsLibraryFunction(*Throw, "_CxxThrowException", TLI) ||
      Throw->arg_size() == 0)
    return false;
  Value *Object = Throw->getArgOperand(0);
  if (auto *Cast = dyn_cast<BitCastInst>(Object))
    Object = Cast->getOperand(0);
  if (!isa<AllocaInst>(Object))
    return false;
  for (Instruction &I : Block) {
    if (&I == Throw)
      continue;
    if (auto *Store = dyn_cast<StoreInst>(&I)) {
      Value *Base = Store->getPointerOperand();
      while (auto *GEP = dyn_cast<GEPOperator>(Base))
        Base = GEP->getPointerOperand();
      if (Base->stripPointerCasts() != Object || !isa<Constant>(Store->getValueOperand()))
        return false;
      continue;
    }
    if (I.mayReadOrWriteMemory())
      return false;
  }
  return true;
}

} // namespace

bool dtrans::isDummyFuncWithUnreachable(const CallBase *Call, const TargetLibraryInfo &TLI) {
  Function *Callee = Call ? getCalledFunction(*Call) : nullptr;
  // One block; counting the blocks would walk them all, for every call.
  if (!Callee || Callee->isDeclaration() || std::next(Callee->begin()) != Callee->end())
    return false;
  BasicBlock &Block = Callee->getEntryBlock();
  if (!isa_and_nonnull<UnreachableInst>(Block.getTerminator()))
    return false;
  if (any_of(Callee->args(), [](Argument &A) { return !A.use_empty(); }))
    return false;
  return isThrowStub(Block, TLI) || isStackObjectThrowStub(Block, TLI);
}

bool dtrans::traceNonConstantValue(Value *V, uint64_t Size, bool GreaterThan) {
  auto *Add = dyn_cast_or_null<BinaryOperator>(V);
  if (!Add || Add->getOpcode() != Instruction::Add)
    return false;
  Value *X = nullptr;
  ConstantInt *C = nullptr;
  if (!match(Add, m_c_Add(m_Value(X), m_ConstantInt(C))) || !X->hasOneUse())
    return false;
  Value *A = nullptr;
  ConstantInt *K = nullptr;
  bool IsShift = false;
  if (match(X, m_c_Mul(m_Value(A), m_ConstantInt(K)))) {
  } else if (match(X, m_Shl(m_Value(A), m_ConstantInt(K)))) {
    if (K->getValue().isNegative() || K->getValue().uge(64))
      return false;
    IsShift = true;
  } else {
    return false;
  }
  auto *Arg = dyn_cast<Argument>(A);
  if (!Arg || C->getBitWidth() > 64 || K->getBitWidth() > 64)
    return false;
  Function *F = Arg->getParent();
  const __int128 Addend = C->getSExtValue();
  const __int128 Factor = IsShift ? (__int128(1) << K->getZExtValue()) : K->getSExtValue();

  auto Holds = [&](ConstantInt *N) {
    if (N->getBitWidth() > 64)
      return false;
    const __int128 Value = __int128(N->getSExtValue()) * Factor + Addend;
    if (GreaterThan)
      return Value > __int128(Size);
    return Size != 0 && Value % __int128(Size) == 0;
  };
  // Every use of F is a direct call (maybe through bitcasts) passing a
  // constant for A.
  SmallVector<const Value *, 8> Work{F};
  SmallPtrSet<const Value *, 8> Seen{F};
  while (!Work.empty()) {
    const Value *Callee = Work.pop_back_val();
    for (const Use &U : Callee->uses()) {
      const User *User = U.getUser();
      if (isa<BitCastOperator>(User)) {
        if (Seen.insert(User).second)
          Work.push_back(User);
        continue;
      }
      auto *Call = dyn_cast<CallBase>(User);
      if (!Call || !Call->isCallee(&U) || Call->arg_size() <= Arg->getArgNo())
        return false;
      auto *N = dyn_cast<ConstantInt>(Call->getArgOperand(Arg->getArgNo()));
      if (!N || !Holds(N))
        return false;
    }
  }
  return true;
}
