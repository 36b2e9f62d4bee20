//===- MemManageCandidateInfo.cpp - Arena string allocators ---------------===//

#include "MemManageCandidateInfo.h"

#include "ClassShapeQueries.h"
#include "DTransTypes.h"
#include "DTransUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace dtransOP;

namespace {

bool isIntegerOf(DTransType *Ty, unsigned Bits) {
  Type *LLVMTy = Ty ? Ty->getLLVMType() : nullptr;
  return LLVMTy && LLVMTy->isIntegerTy(Bits);
}

/// Calls that say nothing about the program: debug records' intrinsics.
bool isDebugCall(const CallBase &Call) { return isa<DbgInfoIntrinsic>(Call); }

} // namespace

bool MemManageCandidateInfo::isStructWithNoRealData(DTransType *Ty) {
  return isRecordedStructWithNoRealData(Ty, MemInterfaceType);
}

bool MemManageCandidateInfo::isStringAllocatorType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() != 1 || !isReusableArenaAllocatorType(S->getFieldType(0)))
    return false;
  StringAllocatorType = S;
  return true;
}

bool MemManageCandidateInfo::isReusableArenaAllocatorType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  unsigned Arenas = 0, Flags = 0, Paddings = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (Field && Field->isStructTy() && isArenaAllocatorType(Field)) {
      ++Arenas;
      RAArenaAllocatorField = I;
    } else if (isIntegerOf(Field, 8)) {
      ++Flags;
      RAFlagField = I;
    } else if (Field && isPotentialPaddingField(Field)) {
      ++Paddings;
    } else {
      return false;
    }
  }
  if (Arenas != 1 || Flags != 1 || Paddings > 1)
    return false;
  ReusableArenaAllocatorType = S;
  return true;
}

bool MemManageCandidateInfo::isArenaAllocatorType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() == 0 || !isPtrToVFTable(S->getFieldType(0)))
    return false;
  unsigned Lists = 0, Int16s = 0;
  for (unsigned I = 1, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (Field && Field->isStructTy() && isListType(Field)) {
      ++Lists;
      ArenaListField = I;
    } else if (isIntegerOf(Field, 16)) {
      ++Int16s;
      ArenaInt16Field = I;
    } else {
      return false;
    }
  }
  if (Lists != 1 || Int16s != 1)
    return false;
  ArenaAllocatorType = S;
  return true;
}

bool MemManageCandidateInfo::isListType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  unsigned Interfaces = 0, Nodes = 0;
  DTransType *Node = nullptr;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Pointee = getPointeeType(S->getFieldType(I));
    if (!Pointee)
      return false;
    if (isStructWithNoRealData(Pointee)) {
      ++Interfaces;
      ListInterfaceField = I;
      continue;
    }
    // Both node pointers name one node type; it is checked once.
    if (!Node) {
      if (!isListNodeType(Pointee))
        return false;
      Node = Pointee;
    } else if (Pointee != Node) {
      return false;
    }
    (Nodes++ == 0 ? ListFirstNodeField : ListSecondNodeField) = I;
  }
  if (Interfaces != 1 || Nodes != 2)
    return false;
  ListType = S;
  return true;
}

bool MemManageCandidateInfo::isListNodeType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  unsigned Selves = 0, Blocks = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Pointee = getPointeeType(S->getFieldType(I));
    if (!Pointee)
      return false;
    if (Pointee == S) {
      (Selves++ == 0 ? NodeFirstSelfField : NodeSecondSelfField) = I;
    } else if (isReusableArenaBlockType(Pointee)) {
      ++Blocks;
      NodeBlockField = I;
    } else {
      return false;
    }
  }
  if (Selves != 2 || Blocks != 1)
    return false;
  ListNodeType = S;
  return true;
}

bool MemManageCandidateInfo::isReusableArenaBlockType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  unsigned Bases = 0, Int16s = 0, Paddings = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (Field && Field->isStructTy() && isBlockBaseType(Field)) {
      ++Bases;
      BlockBaseField = I;
    } else if (isIntegerOf(Field, 16)) {
      (Int16s++ == 0 ? BlockFirstInt16Field : BlockSecondInt16Field) = I;
    } else if (Field && isPotentialPaddingField(Field)) {
      ++Paddings;
    } else {
      return false;
    }
  }
  if (Bases != 1 || Int16s != 2 || Paddings > 1)
    return false;
  ReusableArenaBlockType = S;
  return true;
}

bool MemManageCandidateInfo::isBlockBaseType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  unsigned Allocators = 0, Objects = 0, Int16s = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (Field && Field->isStructTy() && isBasicAllocatorType(Field)) {
      ++Allocators;
      BlockBaseAllocatorField = I;
    } else if (Field && Field->isPointerTy() && isStringObjectType(Field)) {
      ++Objects;
      BlockBaseStringObjectField = I;
    } else if (isIntegerOf(Field, 16)) {
      (Int16s++ == 0 ? BlockBaseFirstInt16Field : BlockBaseSecondInt16Field) = I;
    } else {
      return false;
    }
  }
  if (Allocators != 1 || Objects != 1 || Int16s != 2)
    return false;
  BlockBaseType = S;
  return true;
}

bool MemManageCandidateInfo::isBasicAllocatorType(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  return S && S->getNumFields() == 1 && isStructWithNoRealData(getPointeeType(S->getFieldType(0)));
}

bool MemManageCandidateInfo::isStringObjectType(DTransType *Ty) {
  DTransStructType *O = getValidStructTy(getPointeeType(Ty));
  if (!O || O->getNumFields() != 2)
    return false;
  if (M.getDataLayout().getTypeAllocSize(O->getLLVMType()) < 64)
    return false;
  DTransStructType *Head = getValidStructTy(O->getFieldType(0));
  DTransStructType *Tail = getValidStructTy(O->getFieldType(1));
  if (!Head || !Tail || Head->getNumFields() != 3 || Tail->getNumFields() != 2)
    return false;
  for (unsigned I = 0; I != 2; ++I) {
    DTransType *Field = Tail->getFieldType(I);
    if (!Field || !Field->isPointerTy())
      return false;
  }
  for (unsigned I = 0; I != 3; ++I) {
    DTransType *Field = Head->getFieldType(I);
    if (!Field)
      return false;
    Type *LLVMTy = Field->getLLVMType();
    if (!Field->isStructTy() && !(LLVMTy && LLVMTy->isDoubleTy()))
      return false;
  }
  StringObjectType = O;
  return true;
}

bool MemManageCandidateInfo::isMethod(Function *F) const {
  return StringAllocatorMethods.contains(F) || StringObjectMethods.contains(F) ||
         AllocatorMethods.contains(F);
}

bool MemManageCandidateInfo::collectMemberFunctions(FunctionTypeResolver &Resolver, bool Strict) {
  if (!StringAllocatorType)
    return false;
  for (Function &F : M) {
    auto [Class, Unknown] = getClassTypeOrUnknown(&F, Resolver);
    if (Unknown)
      return false;
    if (Class == StringAllocatorType)
      StringAllocatorMethods.insert(&F);
  }
  if (StringAllocatorMethods.size() > 5)
    return false;

  for (Function *F : StringAllocatorMethods) {
    if (F->isDeclaration() || F->size() != 1)
      return false;
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || isDebugCall(*Call) || Call->isLifetimeStartOrEnd())
        continue;
      Function *Callee = dtrans::getCalledFunction(*Call);
      if (!Callee)
        return false;
      DTransStructType *Class = getClassTypeOrUnknown(Callee, Resolver).first;
      if (Class && (Class == ReusableArenaAllocatorType || Class == ArenaAllocatorType))
        AllocatorMethods.insert(Callee);
      else if (Class && Class == StringObjectType)
        StringObjectMethods.insert(Callee);
      else
        return false;
    }
  }

  if (AllocatorMethods.size() > 7)
    return false;
  const size_t BlockLimit = Strict ? 100 : 30;
  for (Function *F : AllocatorMethods) {
    if (F->isDeclaration() || F->isVarArg() || F->size() > BlockLimit)
      return false;
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || isDebugCall(*Call))
        continue;
      Function *Callee = dtrans::getCalledFunction(*Call);
      if (!Callee)
        continue;
      auto [Class, Unknown] = getClassTypeOrUnknown(Callee, Resolver);
      if (Unknown)
        return false;
      if (Class && Class == StringObjectType)
        StringObjectMethods.insert(Callee);
    }
  }
  if (StringObjectMethods.size() > 2 || (Strict && StringObjectMethods.size() != 2))
    return false;

  // The auxiliary functions: everything the allocator methods reach that
  // is no method, each function walked once, on an explicit stack.
  SmallPtrSet<Function *, 32> Visited;
  SmallVector<Function *, 16> Stack(AllocatorMethods.begin(), AllocatorMethods.end());
  while (!Stack.empty()) {
    Function *F = Stack.pop_back_val();
    if (F->isDeclaration() || !Visited.insert(F).second)
      continue;
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || isa<IntrinsicInst>(Call))
        continue;
      Function *Callee = dtrans::getCalledFunction(*Call);
      if (!Callee) {
        if (Strict)
          return false;
        continue;
      }
      if (isMethod(Callee))
        continue;
      AuxiliaryFunctions.insert(Callee);
      if (Strict)
        AuxiliaryCalls.insert(Call);
      Stack.push_back(Callee);
    }
  }
  return AuxiliaryFunctions.size() <= (Strict ? 15u : 90u);
}

bool MemManageCandidateInfo::collectInlineNoInlineMethods(
    std::set<Function *> *Inline, SmallPtrSet<Function *, 16> *NoInline) const {
  uint64_t Weight = 0;
  for (Function *F : AuxiliaryFunctions) {
    const uint64_t Blocks = F->size();
    const uint64_t Uses = F->getNumUses();
    if (Blocks > 22 || Uses > 12)
      return false;
    Weight += Blocks * Uses;
  }
  if (Weight > 375)
    return false;
  Inline->insert(AuxiliaryFunctions.begin(), AuxiliaryFunctions.end());
  NoInline->insert(AllocatorMethods.begin(), AllocatorMethods.end());
  NoInline->insert(StringObjectMethods.begin(), StringObjectMethods.end());
  NoInline->insert(StringAllocatorMethods.begin(), StringAllocatorMethods.end());
  return true;
}
