//===- SOAToAOSOPLayoutInfo.cpp - Structures of arrays, recognised --------===//

#include "SOAToAOSOPLayoutInfo.h"

#include "ClassShapeQueries.h"
#include "DTransTypes.h"
#include "TypeMetadataReader.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace dtransOP;
using namespace dtransOP::soatoaosOP;

namespace {

/// A valid structure with no fields, or whose only field is a
/// virtual-function-table pointer.
bool isInterfaceStruct(DTransType *Ty) {
  DTransStructType *S = getValidStructTy(Ty);
  if (!S)
    return false;
  return S->getNumFields() == 0 || (S->getNumFields() == 1 && isPtrToVFTable(S->getFieldType(0)));
}

bool isInteger(DTransType *Ty) {
  // A type without an LLVM counterpart counts as no integer.
  Type *LLVMTy = Ty->getLLVMType();
  return LLVMTy && LLVMTy->isIntegerTy();
}

bool isPointerToPointer(DTransType *Ty) {
  DTransType *Pointee = getPointeeType(Ty);
  return Pointee && Pointee->isPointerTy();
}

/// The fields of an array class: counters, padding, at most one table
/// pointer and one pointer to an interface, and exactly one element buffer.
bool isArrayLikeFieldList(DTransStructType *Class, bool &HasTablePointer) {
  HasTablePointer = false;
  unsigned Buffers = 0, Interfaces = 0;
  for (unsigned I = 0, E = Class->getNumFields(); I != E; ++I) {
    DTransType *Field = Class->getFieldType(I);
    if (!Field)
      return false;
    if (isInteger(Field) || isPotentialPaddingField(Field))
      continue;
    // Must come before the pointee tests, which would count or reject the table pointer. The flag
    // lets the caller set such a class apart from the plain ones.
    if (isPtrToVFTable(Field)) {
      HasTablePointer = true;
      continue;
    }
    DTransType *Pointee = getPointeeType(Field);
    if (!Pointee)
      return false;
    // For fields i32, i32, T** and an interface pointer the loop ends with Buffers 1 and
    // Interfaces 1, which is accepted. A pointer to a structure with data fails.
    if (isInterfaceStruct(Pointee))
      ++Interfaces;
    else if (Pointee->isPointerTy())
      ++Buffers;
    else
      return false;
  }
  return Buffers == 1 && Interfaces <= 1;
}

/// Down a chain of derived classes (one field, or one field and padding)
/// to the class that holds the data; null when the chain leaves the
/// structures.
DTransStructType *getBaseOfChain(DTransStructType *Class) {
  SmallPtrSet<DTransStructType *, 4> Seen;
  while (Class && Seen.insert(Class).second) {
    const unsigned Fields = Class->getNumFields();
    // A class holding Base and padding steps to Base; if Base has three fields it is returned. A
    // class whose only field is a pointer yields null, since the cast below fails.
    const bool Derived =
        Fields == 1 || (Fields == 2 && Class->getFieldType(1) &&
                        isPotentialPaddingField(Class->getFieldType(1)));
    if (!Derived)
      return Class;
    Class = dyn_cast_or_null<DTransStructType>(Class->getFieldType(0));
  }
  return nullptr;
}

bool isAllowedParameterAttribute(Attribute::AttrKind Kind) {
  // Kinds outside the list fail the parameter, among them those that change how an argument is
  // passed, such as byval and sret.
  switch (Kind) {
  case Attribute::NoUndef:
  case Attribute::NonNull:
  case Attribute::ReadNone:
  case Attribute::ReadOnly:
  case Attribute::Returned:
  case Attribute::WriteOnly:
  case Attribute::Alignment:
  case Attribute::Captures:
  case Attribute::Dereferenceable:
  case Attribute::DereferenceableOrNull:
  case Attribute::Initializes:
    return true;
  default:
    return false;
  }
}

} // namespace

DTransType *soatoaosOP::getOPSOAArrayType(DTransStructType *S, unsigned Field) {
  return getPointeeType(S->getFieldType(Field));
}

DTransType *soatoaosOP::getOPSOAElementType(DTransStructType *ArrayClass, unsigned Field) {
  return getPointeeType(ArrayClass->getFieldType(Field));
}

DTransStructType *soatoaosOP::getOPStructTypeOfMethod(Function *F, TypeMetadataReader &Reader) {
  return getClassType(F, Reader);
}

DTransStructType *SOAToAOSOPLayoutInfo::getArrayClass(unsigned Field) const {
  return dyn_cast_or_null<DTransStructType>(getOPSOAArrayType(S, Field));
}

DTransType *SOAToAOSOPLayoutInfo::getElementType(unsigned Field) const {
  // One ElementFieldIdx, taken from the first array class, serves all array fields, so this is
  // meaningful only after populateLayoutInformation has succeeded.
  DTransStructType *Class = getArrayClass(Field);
  return Class ? getOPSOAElementType(Class, ElementFieldIdx) : nullptr;
}

bool SOAToAOSOPLayoutInfo::populateLayoutInformation(DTransType *Ty) {
  DTransStructType *Candidate = getValidStructTy(Ty);
  if (!Candidate || Candidate->getLLVMType()->getStructNumElements() < 2)
    return false;
  // Stored before the checks because getArrayClass reads S further down. A non-null S therefore
  // does not mean success; only the return value does.
  S = Candidate;

  unsigned Interfaces = 0, ArrayFields = 0;
  for (unsigned J = 0, E = S->getNumFields(); J != E; ++J) {
    DTransType *Field = S->getFieldType(J);
    if (!Field)
      return false;
    if (isPotentialPaddingField(Field))
      continue;
    DTransStructType *Pointee = getValidStructTy(getPointeeType(Field));
    if (!Pointee)
      return false;
    // The last interface met is kept, which is enough: a second one makes the count 2 and fails
    // the test after the loop.
    if (isInterfaceStruct(Pointee)) {
      AllocatorInterface = Pointee;
      ++Interfaces;
      continue;
    }
    DTransStructType *Base = getBaseOfChain(Pointee);
    bool HasTablePointer = false;
    // The count rises only for fields that pass the shape test, and it covers plain and other
    // array fields together: a fourth fails.
    if (!Base || !isArrayLikeFieldList(Base, HasTablePointer) || ++ArrayFields > 3)
      return false;
    // Only classes that hold their data directly and have no table pointer take part. Pointers to
    // plain classes A and B and to a class derived from C give one list of two indices and another
    // of one, which passes.
    if (Pointee == Base && !HasTablePointer)
      ArrayFieldIdx.push_back(J);
    else
      OtherArrayFieldIdx.push_back(J);
  }
  if (ArrayFieldIdx.size() < 2 || ArrayFieldIdx.size() > 3 || Interfaces > 1)
    return false;

  // The first array class fixes the shape: counters, the element buffer
  // and perhaps the allocator interface.
  DTransStructType *First = getArrayClass(ArrayFieldIdx.front());
  unsigned Integers = 0;
  for (unsigned I = 0, E = First->getNumFields(); I != E; ++I) {
    DTransType *Field = First->getFieldType(I);
    if (!Field)
      return false;
    if (isPotentialPaddingField(Field))
      continue;
    if (isInteger(Field)) {
      ++Integers;
      continue;
    }
    // isArrayLikeFieldList took any interface; here it must be the one S itself points to. If S
    // has none, AllocatorInterface is null and such a field fails.
    if (DTransStructType *Target = getValidStructTy(getPointeeType(Field))) {
      if (Target != AllocatorInterface)
        return false;
      continue;
    }
    if (!isPointerToPointer(Field))
      return false;
    // Assigned once, since isArrayLikeFieldList has already required exactly one buffer in this
    // class.
    ElementFieldIdx = I;
  }
  if (Integers < 2 || Integers > 3 || ElementFieldIdx == -1U)
    return false;

  for (unsigned Index : ArrayFieldIdx) {
    DTransStructType *Class = getArrayClass(Index);
    if (Class->getNumFields() != First->getNumFields())
      return false;
    for (unsigned I = 0, E = Class->getNumFields(); I != E; ++I) {
      DTransType *Field = Class->getFieldType(I);
      if (!Field)
        return false;
      if (DTransStructType *Target = getValidStructTy(getPointeeType(Field))) {
        if (Target != AllocatorInterface)
          return false;
        continue;
      }
      // Counters and padding must have the same type object at the same position: an i64 against
      // the first class's i32 falls through to the pointer test and fails. Buffers are not
      // compared, so element types may differ between classes.
      if (Field == First->getFieldType(I) && (isPotentialPaddingField(Field) || isInteger(Field)))
        continue;
      if (!isPointerToPointer(Field))
        return false;
    }
  }
  return true;
}

bool SOAToAOSOPCFGInfo::checkArrayMethod(Function *F, TypeMetadataReader &Reader,
                                         DTransType *Element, DTransStructType *ArrayClass,
                                         bool RespectLimits, bool RequireDefinitions) const {
  // size() counts basic blocks: 24 pass, 25 fail.
  if (RespectLimits && F->size() > 24)
    return false;
  auto *FnTy = dyn_cast_or_null<DTransFunctionType>(Reader.getDTransTypeFromMD(F));
  for (Argument &Arg : F->args()) {
    const unsigned I = Arg.getArgNo();
    // Without function metadata ParamTy stays null, and then only integer parameters pass.
    DTransType *ParamTy = FnTy && I < FnTy->getNumArgs() ? FnTy->getArgType(I) : nullptr;
    if (Arg.getType()->isIntegerTy() || (ParamTy && ParamTy == Element))
      continue;
    if (!ParamTy || !ParamTy->isPointerTy())
      return false;
    if (Arg.getType()->getScalarType()->getPointerAddressSpace() != 0)
      return false;
    DTransType *Pointee = getPointeeType(ParamTy);
    // An allocator parameter skips the attribute and capture checks below.
    if (AllocatorInterface && Pointee == AllocatorInterface)
      continue;
    for (Attribute Attr : F->getAttributes().getParamAttrs(I))
      if (!Attr.isStringAttribute() && !isAllowedParameterAttribute(Attr.getKindAsEnum()))
        return false;
    // The array or element pointer must not escape through the method, unless it is merely handed
    // back as the result.
    if (RequireDefinitions && !Arg.hasNoCaptureAttr() && !Arg.hasReturnedAttr())
      return false;
    if (Pointee != Element && Pointee != ArrayClass)
      return false;
  }
  return true;
}

bool SOAToAOSOPCFGInfo::populateCFGInformation(Module &M, TypeMetadataReader &Reader,
                                               bool RespectLimits, bool RequireDefinitions) {
  StructMethods.clear();
  // One list for each array field, in the order of ArrayFieldIdx, so K selects the same field in
  // both.
  ArrayMethods.assign(ArrayFieldIdx.size(), {});
  for (Function &F : M) {
    if (F.isDeclaration() && F.use_empty())
      continue;
    DTransStructType *Class = getOPStructTypeOfMethod(&F, Reader);
    if (!Class)
      continue;
    if (Class == S) {
      if ((RequireDefinitions && F.isDeclaration()) || F.isVarArg())
        return false;
      StructMethods.push_back(&F);
    }
    // The loop goes on after a match: if two fields point to the same class, its methods enter
    // both lists.
    for (unsigned K = 0, E = ArrayFieldIdx.size(); K != E; ++K) {
      if (getArrayClass(ArrayFieldIdx[K]) != Class)
        continue;
      // With limits on, a method with two uses passes and one with three fails the whole
      // structure. Methods of S have no such bound.
      if ((RequireDefinitions && F.isDeclaration()) || F.isVarArg() ||
          (RespectLimits && F.hasNUsesOrMore(3)))
        return false;
      ArrayMethods[K].push_back(&F);
    }
  }
  for (unsigned K = 0, E = ArrayFieldIdx.size(); K != E; ++K) {
    // This bound holds even when RespectLimits is false. The parameter checks wait until the
    // module scan is over, so a structure rejected there costs none of them.
    if (ArrayMethods[K].size() > 10)
      return false;
    DTransType *Element = getElementType(ArrayFieldIdx[K]);
    DTransStructType *ArrayClass = getArrayClass(ArrayFieldIdx[K]);
    for (Function *F : ArrayMethods[K])
      if (!checkArrayMethod(F, Reader, Element, ArrayClass, RespectLimits, RequireDefinitions))
        return false;
  }
  return true;
}

void SOAToAOSOPCFGInfo::collectFuncs(SmallPtrSet<Function *, 20> *Out) const {
  // Adds to what Out already holds; being a set, it keeps one entry for a method listed under two
  // array fields.
  Out->insert(StructMethods.begin(), StructMethods.end());
  for (const SmallVector<Function *, 10> &Methods : ArrayMethods)
    Out->insert(Methods.begin(), Methods.end());
}
