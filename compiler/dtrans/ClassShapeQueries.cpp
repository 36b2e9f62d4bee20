//===- ClassShapeQueries.cpp - Source classes seen in DTrans types --------===//

#include "ClassShapeQueries.h"

#include "DTransLibraryInfo.h"
#include "DTransTypes.h"
#include "TypeMetadataReader.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"

using namespace llvm;
using namespace dtransOP;

DTransFunctionType *FunctionTypeResolver::getFunctionType(const Function *F) {
  if (auto *FnTy = dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(F)))
    return FnTy;
  // A metadata type that is not a function type fails the cast above and also ends here, so
  // wrong-kind metadata is treated like none.
  return LibraryInfo.getDTransFunctionType(F);
}

DTransStructType *dtransOP::getClassType(const Function *F, TypeMetadataReader &Reader) {
  if (!F || F->arg_empty())
    return nullptr;
  auto *FnTy = dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(F));
  if (!FnTy || FnTy->getNumArgs() == 0)
    return nullptr;
  return dyn_cast_or_null<DTransStructType>(getPointeeType(FnTy->getArgType(0)));
}

std::pair<DTransStructType *, bool>
dtransOP::getClassTypeOrUnknown(const Function *F, FunctionTypeResolver &Resolver) {
  // F must not be null here, unlike in getClassType. Intrinsics and functions without parameters
  // are known to have no class, so the flag stays false.
  if (F->arg_empty() || F->getName().starts_with("llvm."))
    return {nullptr, false};
  // The IR type settles this without metadata: a function whose first parameter is an i64, say,
  // cannot be a method.
  if (!F->getFunctionType()->getParamType(0)->isPointerTy())
    return {nullptr, false};
  DTransFunctionType *FnTy = Resolver.getFunctionType(F);
  // Without a signature the answer depends on the uses: an unreferenced function is reported as
  // known to have no class, a referenced one as unknown.
  if (!FnTy)
    return {nullptr, !F->use_empty()};
  // The IR showed a pointer parameter but the DTrans type has none to match it, so the class stays
  // unknown whether or not F has uses.
  if (FnTy->getNumArgs() == 0 || !FnTy->getArgType(0))
    return {nullptr, true};
  return {dyn_cast_or_null<DTransStructType>(getPointeeType(FnTy->getArgType(0))), false};
}

// Null travels through both getPointeeType calls, so a null type, an i32 or a pointer to a
// structure all end as false.
bool dtransOP::isPtrToVFTable(DTransType *Ty) {
  DTransType *Table = getPointeeType(Ty);
  DTransType *Entry = getPointeeType(Table);
  return Entry && Entry->isFunctionTy();
}

DTransStructType *dtransOP::getValidStructTy(DTransType *Ty) {
  auto *S = dyn_cast_or_null<DTransStructType>(Ty);
  if (!S || S->isLiteralStruct())
    return nullptr;
  // An opaque structure has no size and is refused here.
  Type *LLVMTy = S->getLLVMType();
  return LLVMTy && LLVMTy->isSized() ? S : nullptr;
}

DTransType *dtransOP::getPointeeType(DTransType *Ty) {
  auto *Pointer = dyn_cast_or_null<DTransPointerType>(Ty);
  return Pointer ? Pointer->getPointerElementType() : nullptr;
}

bool dtransOP::isPotentialPaddingField(DTransType *Ty) {
  Type *LLVMTy = Ty ? Ty->getLLVMType() : nullptr;
  auto *Array = dyn_cast_or_null<ArrayType>(LLVMTy);
  return Array && Array->getElementType()->isIntegerTy(8);
}

DTransType *dtransOP::getBaseClassOfSimpleDerivedClass(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() != 1)
    return nullptr;
  // The field's type comes back unchecked and need not be a structure; isDerivedTypeVectorClass
  // leaves that test to isVectorLikeClass.
  return S->getFieldType(0);
}

DTransStructType *dtransOP::getStructWithNoRealData(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() != 1)
    return nullptr;
  return isPtrToVFTable(S->getFieldType(0)) ? S : nullptr;
}

bool dtransOP::isRecordedStructWithNoRealData(DTransType *Ty, DTransStructType *&Recorded) {
  DTransStructType *S = getStructWithNoRealData(Ty);
  if (!S)
    return false;
  // The caller keeps Recorded across calls. The first interface found fills it, later ones must be
  // that same type object, and a type that is no interface leaves it unchanged.
  if (!Recorded)
    Recorded = S;
  return Recorded == S;
}

bool dtransOP::isVectorLikeClass(DTransType *Ty, DTransType **Element,
                                 DTransStructType **Allocator) {
  *Element = nullptr;
  *Allocator = nullptr;
  DTransStructType *S = getValidStructTy(Ty);
  if (!S || S->getNumFields() == 0)
    return false;
  unsigned Elements = 0, Int32s = 0, Int8s = 0, Tables = 0, Interfaces = 0;
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I) {
    DTransType *Field = S->getFieldType(I);
    if (!Field)
      return false;
    Type *LLVMTy = Field->getLLVMType();
    if (isPotentialPaddingField(Field))
      continue;
    // This must precede the element test: a table pointer's pointee is itself a pointer and would
    // be counted as an element.
    if (isPtrToVFTable(Field)) {
      ++Tables;
      continue;
    }
    if (LLVMTy && LLVMTy->isIntegerTy(8)) {
      ++Int8s;
      continue;
    }
    if (LLVMTy && LLVMTy->isIntegerTy(32)) {
      ++Int32s;
      continue;
    }
    DTransType *Pointee = getPointeeType(Field);
    if (!Pointee)
      return false;
    // An interface is also a valid structure, so it has to be recognised before the element branch
    // takes it.
    if (DTransStructType *Interface = getStructWithNoRealData(Pointee)) {
      ++Interfaces;
      *Allocator = Interface;
    } else if (Pointee->isPointerTy() || getValidStructTy(Pointee)) {
      ++Elements;
      *Element = Pointee;
    } else {
      return false;
    }
  }
  // Fields such as { table pointer, i8, [3 x i8], i32, i32, element pointer } give Tables 1, Int8s
  // 1, Int32s 2 and Elements 1, with the array skipped as padding, and match. The outputs may be
  // set even when the result is false.
  return Elements == 1 && Int32s == 2 && Int8s == 1 && Tables <= 1 && Interfaces <= 1;
}

bool dtransOP::isDerivedTypeVectorClass(DTransType *Ty) {
  DTransType *Base = getBaseClassOfSimpleDerivedClass(Ty);
  DTransType *Element = nullptr;
  DTransStructType *Allocator = nullptr;
  return Base && isVectorLikeClass(Base, &Element, &Allocator);
}
