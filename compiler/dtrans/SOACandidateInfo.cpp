//===- SOACandidateInfo.cpp - Classes made of vector-like members ---------===//

#include "SOACandidateInfo.h"

#include "ClassShapeQueries.h"
#include "DTransTypes.h"
#include "DTransUtils.h"

#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace dtransOP;

namespace {

/// The function with a body that Call calls, looking through pointer casts
/// and aliases that cannot be replaced at link time.
Function *getDefinedCallee(const CallBase &Call) {
  // Casts come off on both sides of the alias, so a call through a cast of an alias to a cast
  // function still finds the function. An indirect call ends as null, because its operand is no
  // Function.
  const Value *Callee = Call.getCalledOperand()->stripPointerCasts();
  if (auto *Alias = dyn_cast<GlobalAlias>(Callee)) {
    if (Alias->isInterposable())
      return nullptr;
    Callee = Alias->getAliasee()->stripPointerCasts();
  }
  auto *F = const_cast<Function *>(dyn_cast<Function>(Callee));
  return F && !F->isDeclaration() ? F : nullptr;
}

} // namespace

ArrayRef<Function *> SOACandidateInfo::getMemberMethods(int FieldIndex) const {
  // A lookup with find adds no empty entry for an unknown field. The view returned points into the
  // map's own set, so later insertions into MemberMethods can invalidate it.
  auto It = MemberMethods.find(FieldIndex);
  if (It == MemberMethods.end())
    return {};
  return It->second.getArrayRef();
}

bool SOACandidateInfo::isStructWithNoRealData(DTransType *Ty) {
  return isRecordedStructWithNoRealData(Ty, AllocatorInterface);
}

bool SOACandidateInfo::collectTypesIfVectorClass(DTransType *Ty, int FieldIndex) {
  DTransType *Base = Ty;
  if (DTransType *Derived = getBaseClassOfSimpleDerivedClass(Ty))
    if (getValidStructTy(Derived))
      Base = Derived;
  DTransType *Element = nullptr;
  DTransStructType *Allocator = nullptr;
  if (!isVectorLikeClass(Base, &Element, &Allocator))
    return false;
  // A vector without an allocator passes. Otherwise the first allocator fixes the interface and
  // later ones must be the same type object; a mismatch returns before this field is recorded.
  if (Allocator) {
    if (!AllocatorInterface)
      AllocatorInterface = Allocator;
    else if (AllocatorInterface != Allocator)
      return false;
  }
  VectorFieldIndices.push_back(FieldIndex);
  MemberTypes[FieldIndex].insert(Ty);
  AllMemberTypes.insert(Ty);
  ElementTypes[FieldIndex] = Element;
  // Both classes are kept because walkCalls and collectFuncs match a method by its class: an
  // inherited method carries the base class, not Ty.
  if (Base != Ty)
    MemberTypes[FieldIndex].insert(Base);
  return true;
}

bool SOACandidateInfo::isCandidateType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() < 3 || S->getNumFields() > 4)
    return false;
  unsigned Interfaces = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (!Field)
      return false;
    // Padding counts towards the limit of 3 to 4 fields but fills no role: an interface pointer,
    // two vector pointers and padding give Interfaces 1 and VectorFieldIndices {1, 2}.
    if (isPotentialPaddingField(Field))
      continue;
    DTransType *Pointee = getPointeeType(Field);
    if (!Pointee)
      return false;
    if (isStructWithNoRealData(Pointee))
      ++Interfaces;
    else if (!collectTypesIfVectorClass(Pointee, static_cast<int>(I)))
      return false;
  }
  if (VectorFieldIndices.size() < 2 || Interfaces != 1)
    return false;
  // Set only after each field has passed; collectMemberFunctions takes a null Candidate as
  // failure.
  Candidate = S;
  return true;
}

bool SOACandidateInfo::walkCalls(Function *Root, bool Strict, SmallPtrSetImpl<Function *> &Visited) {
  // Call chains can be as long as the program: an explicit stack, each
  // function walked once.
  SmallVector<Function *, 16> Stack{Root};
  while (!Stack.empty()) {
    Function *F = Stack.pop_back_val();
    // Visited is shared by the walks from all candidate methods, so it ends recursion and also
    // spares a second scan of a common callee.
    if (!F || F->isDeclaration() || !Visited.insert(F).second)
      continue;
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      Function *Callee = dtrans::getCalledFunction(*Call);
      // An unresolved call could reach a member method that would then go uncounted, so strict
      // mode gives up here.
      if (!Callee) {
        if (Strict)
          return false;
        continue;
      }
      // The callee is recorded before it is pushed, so declarations count too. Two fields with the
      // same member class both receive it.
      if (DTransStructType *Class = getClassType(Callee, *Reader))
        for (int Index : VectorFieldIndices)
          if (MemberTypes[Index].contains(Class))
            MemberMethods[Index].insert(Callee);
      Stack.push_back(Callee);
    }
  }
  return true;
}

bool SOACandidateInfo::collectMemberFunctions(Module &M, bool Strict) {
  if (!Candidate)
    return false;
  for (Function &F : M)
    if ((!F.isDeclaration() || !F.use_empty()) && getClassType(&F, *Reader) == Candidate)
      CandidateMethods.insert(&F);
  // Tested before the walks, so a class with too many methods costs no call-graph scan.
  if (CandidateMethods.size() > 16)
    return false;
  SmallPtrSet<Function *, 32> Visited;
  for (Function *F : CandidateMethods) {
    if (Strict && F->isDeclaration())
      return false;
    if (!walkCalls(F, Strict, Visited))
      return false;
  }
  // The counts are final only once each candidate method has been walked. A member with 3 methods
  // fails, one with 4 passes; size() counts basic blocks.
  if (Strict)
    for (int Index : VectorFieldIndices) {
      ArrayRef<Function *> Methods = getMemberMethods(Index);
      if (Methods.size() < 4 || Methods.size() > 16)
        return false;
      for (Function *F : Methods)
        if (F->isDeclaration() || F->size() > 32)
          return false;
    }
  return true;
}

void SOACandidateInfo::collectFuncs(Module &M, SmallSetVector<Function *, 32> *Out) {
  SmallPtrSet<DTransType *, 8> Types;
  Types.insert(Candidate);
  for (int Index : VectorFieldIndices)
    Types.insert(MemberTypes[Index].begin(), MemberTypes[Index].end());
  // This scan goes by class alone, so it also adds methods that walkCalls never reached.
  for (Function &F : M)
    if (DTransStructType *Class = getClassType(&F, *Reader); Class && Types.contains(Class))
      Out->insert(&F);

  for (Function *Method : CandidateMethods) {
    // Helpers whose results a method passes straight to another call.
    for (Instruction &I : instructions(*Method)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      for (Value *Arg : Call->args())
        if (auto *Producer = dyn_cast<CallBase>(Arg))
          if (Function *Helper = getDefinedCallee(*Producer))
            Out->insert(Helper);
    }
    // An accessor `T *at(this, int)`: the direct callees whose first
    // operand is its result.
    FunctionType *Ty = Method->getFunctionType();
    if (Ty->getNumParams() != 2 || !Ty->getReturnType()->isPointerTy() ||
        !Ty->getParamType(1)->isIntegerTy(32))
      continue;
    // Operand 0 of a call is its first argument, so for `at(get(x), 3)` Use is the call of `at`,
    // First is `get(x)`, and `get` is added.
    for (User *U : Method->users()) {
      auto *Use = dyn_cast<CallBase>(U);
      if (!Use || Use->getNumOperands() == 0)
        continue;
      auto *First = dyn_cast<CallBase>(Use->getOperand(0));
      if (!First)
        continue;
      auto *Callee = dyn_cast<Function>(First->getCalledOperand());
      // The callee must be named directly and called with its own function type; aliases are not
      // followed here.
      if (Callee && Callee->getFunctionType() == First->getFunctionType() &&
          !Callee->isDeclaration())
        Out->insert(Callee);
    }
  }
}
