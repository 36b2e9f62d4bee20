//===- DTransTypes.cpp - Typed-pointer mirror types of LLVM types ---------===//

#include "DTransTypes.h"

#include "DTransTypeManager.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

// The value is taken as signed because the descriptor of an opaque struct stores -1 as its field
// count.
Metadata *int32MD(LLVMContext &Ctx, int64_t Value) {
  return ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), Value, true));
}

/// !{Ref, i32 Level}: a pointer to a type that carries no level of its own.
MDNode *wrapInPointerLevels(LLVMContext &Ctx, MDNode *Ref, unsigned Level) {
  // Level 0 returns the bare reference instead of wrapping it with a zero, and a null reference
  // passes through, so callers need no check of their own.
  if (!Ref || Level == 0)
    return Ref;
  return MDNode::get(Ctx, {Ref, int32MD(Ctx, Level)});
}

} // namespace

//===----------------------------------------------------------------------===//
// DTransType
//===----------------------------------------------------------------------===//

bool DTransType::isFloatingPointTy() const {
  // Only a scalar qualifies; a vector of floats is not atomic here and answers false.
  auto *Atomic = dyn_cast<DTransAtomicType>(this);
  return Atomic && Atomic->getLLVMType()->isFloatingPointTy();
}


// Maps back to the LLVM type, where pointers are opaque: the pointee is dropped and the address
// space is 0. Null means that some part has no LLVM type, and arrays and vectors pass it on from
// their element.
Type *DTransType::getLLVMType() const {
  switch (getTypeID()) {
  case DTransAtomicTypeID:
    return cast<DTransAtomicType>(this)->getLLVMType();
  case DTransPointerTypeID:
    return PointerType::get(getContext(), 0);
  case DTransStructTypeID:
    return cast<DTransStructType>(this)->getLLVMType();
  case DTransArrayTypeID: {
    auto *Array = cast<DTransArrayType>(this);
    Type *Element = Array->getElementType()->getLLVMType();
    return Element ? ArrayType::get(Element, Array->getNumElements()) : nullptr;
  }
  case DTransVectorTypeID: {
    auto *Vector = cast<DTransVectorType>(this);
    Type *Element = Vector->getElementType()->getLLVMType();
    return Element ? FixedVectorType::get(Element, Vector->getNumElements()) : nullptr;
  }
  case DTransFunctionTypeID:
    return cast<DTransFunctionType>(this)->getLLVMType();
  }
  return nullptr;
}

// Counts only array elements and struct fields; vectors, like pointers and functions, answer 0.
unsigned DTransType::getNumContainedElements() const {
  if (auto *Array = dyn_cast<DTransArrayType>(this))
    return static_cast<unsigned>(Array->getNumElements());
  if (auto *Struct = dyn_cast<DTransStructType>(this))
    return Struct->getNumFields();
  return 0;
}

// Structural equality. Pointers, arrays and vectors have a single inner type, so the loop follows
// them without recursion; only structs and functions branch out. Self-referential types terminate
// because identified structs are compared by name, not by fields.
bool DTransType::compare(const DTransType &Other) const {
  const DTransType *A = this;
  const DTransType *B = &Other;
  while (true) {
    // Tested again at each level, so two chains that meet in a shared type stop early.
    if (A == B)
      return true;
    if (A->getTypeID() != B->getTypeID())
      return false;
    switch (A->getTypeID()) {
    case DTransAtomicTypeID:
      return cast<DTransAtomicType>(A)->getLLVMType() == cast<DTransAtomicType>(B)->getLLVMType();
    case DTransPointerTypeID:
      A = cast<DTransPointerType>(A)->getPointerElementType();
      B = cast<DTransPointerType>(B)->getPointerElementType();
      continue;
    case DTransArrayTypeID:
    case DTransVectorTypeID:
      if (cast<DTransSequentialType>(A)->getNumElements() !=
          cast<DTransSequentialType>(B)->getNumElements())
        return false;
      A = cast<DTransSequentialType>(A)->getElementType();
      B = cast<DTransSequentialType>(B)->getElementType();
      continue;
    case DTransStructTypeID:
      return cast<DTransStructType>(A)->compare(*cast<DTransStructType>(B));
    case DTransFunctionTypeID:
      return cast<DTransFunctionType>(A)->compare(*cast<DTransFunctionType>(B));
    }
    return false;
  }
}

// Strips the pointers, counts them and encodes what remains together with that count: i32**
// becomes {i32 0, i32 2}. Null means that some part cannot be expressed, and it spreads outward,
// so a partial reference is never returned.
MDNode *DTransType::createMetadataReference() const {
  LLVMContext &Ctx = getContext();
  unsigned Level = 0;
  const DTransType *Base = this;
  while (auto *Pointer = dyn_cast<DTransPointerType>(Base)) {
    ++Level;
    Base = Pointer->getPointerElementType();
  }
  // Atomic and struct types receive the level and place it themselves. Array, vector and function
  // nodes have no slot for it and are wrapped: a pointer to [4 x i32] gives {{"A", i32 4, {i32 0,
  // i32 0}}, i32 1}.
  switch (Base->getTypeID()) {
  case DTransAtomicTypeID:
    return cast<DTransAtomicType>(Base)->createMetadataReference(Level);
  case DTransStructTypeID:
    return cast<DTransStructType>(Base)->createMetadataReference(Level);
  case DTransArrayTypeID:
  case DTransVectorTypeID: {
    auto *Sequential = cast<DTransSequentialType>(Base);
    MDNode *Element = Sequential->getElementType()->createMetadataReference();
    if (!Element)
      return nullptr;
    MDNode *Ref = MDNode::get(Ctx, {MDString::get(Ctx, Base->isArrayTy() ? "A" : "V"),
                                    int32MD(Ctx, Sequential->getNumElements()), Element});
    return wrapInPointerLevels(Ctx, Ref, Level);
  }
  case DTransFunctionTypeID: {
    // Operands are the tag, the vararg flag, the parameter count, the return type and then the
    // parameters. void (i32*) gives {"F", i1 0, i32 1, {"void", i32 0}, {i32 0, i32 1}}.
    auto *Function = cast<DTransFunctionType>(Base);
    SmallVector<Metadata *, 8> Ops;
    Ops.push_back(MDString::get(Ctx, "F"));
    Ops.push_back(ConstantAsMetadata::get(
        ConstantInt::get(Type::getInt1Ty(Ctx), Function->isVarArg() ? 1 : 0)));
    Ops.push_back(int32MD(Ctx, Function->getNumArgs()));
    // An unknown entry pushes null and reports failure; the caller then returns without building a
    // node from Ops.
    auto Add = [&](DTransType *Entry) {
      MDNode *Ref = Entry ? Entry->createMetadataReference() : nullptr;
      Ops.push_back(Ref);
      return Ref != nullptr;
    };
    if (!Add(Function->getReturnType()))
      return nullptr;
    for (DTransType *Param : Function->args())
      if (!Add(Param))
        return nullptr;
    return wrapInPointerLevels(Ctx, MDNode::get(Ctx, Ops), Level);
  }
  // Not reached, since the loop above has already removed every pointer.
  case DTransPointerTypeID:
    break;
  }
  return nullptr;
}

// Pointer levels are counted first and printed last as stars, so a pointer to four i32 reads "[4 x
// i32]*". Identified structs show only their name, which also keeps self-referential types from
// recursing forever.
void DTransType::print(raw_ostream &OS) const {
  unsigned Level = 0;
  const DTransType *Base = this;
  while (auto *Pointer = dyn_cast<DTransPointerType>(Base)) {
    ++Level;
    Base = Pointer->getPointerElementType();
  }
  // Struct fields, return types and parameters may be unknown, so they go through this helper;
  // array and vector elements are dereferenced directly and must not be null.
  auto PrintEntry = [&OS](const DTransType *Entry) {
    if (Entry)
      Entry->print(OS);
    else
      OS << "<unknown>";
  };
  switch (Base->getTypeID()) {
  case DTransAtomicTypeID:
    cast<DTransAtomicType>(Base)->getLLVMType()->print(OS);
    break;
  case DTransStructTypeID: {
    auto *Struct = cast<DTransStructType>(Base);
    if (!Struct->isLiteralStruct()) {
      OS << '%' << (Struct->hasName() ? Struct->getName() : "<unnamed>");
      break;
    }
    // Literal structs are spelled out: "{ i32, i8* }", "<{ i32 }>" when packed, and "{}" without
    // inner blanks when there are no fields.
    OS << (Struct->isPacked() ? "<{" : "{");
    for (unsigned I = 0, E = Struct->getNumFields(); I != E; ++I) {
      OS << (I ? ", " : " ");
      PrintEntry(Struct->getField(I).getType());
    }
    OS << (Struct->getNumFields() ? " " : "") << (Struct->isPacked() ? "}>" : "}");
    break;
  }
  case DTransArrayTypeID:
  case DTransVectorTypeID: {
    auto *Sequential = cast<DTransSequentialType>(Base);
    OS << (Base->isArrayTy() ? '[' : '<') << Sequential->getNumElements() << " x ";
    Sequential->getElementType()->print(OS);
    OS << (Base->isArrayTy() ? ']' : '>');
    break;
  }
  case DTransFunctionTypeID: {
    auto *Function = cast<DTransFunctionType>(Base);
    PrintEntry(Function->getReturnType());
    OS << " (";
    for (uint64_t I = 0, E = Function->getNumArgs(); I != E; ++I) {
      if (I)
        OS << ", ";
      PrintEntry(Function->getArgType(I));
    }
    // The separator depends on there being parameters: "i32 (i8*, ...)" but "void (...)".
    if (Function->isVarArg())
      OS << (Function->getNumArgs() ? ", ..." : "...");
    OS << ')';
    break;
  }
  case DTransPointerTypeID:
    break;
  }
  for (unsigned I = 0; I != Level; ++I)
    OS << '*';
}

raw_ostream &llvm::dtransOP::operator<<(raw_ostream &OS, const DTransType &Ty) {
  Ty.print(OS);
  return OS;
}

//===----------------------------------------------------------------------===//
// Atomic, pointer, array and vector types
//===----------------------------------------------------------------------===//

DTransAtomicType::DTransAtomicType(Type *Ty)
    : DTransType(DTransAtomicTypeID, Ty->getContext()), LLVMTy(Ty) {}

DTransAtomicType *DTransAtomicType::get(DTransTypeManager &TM, Type *Ty) {
  return TM.getOrCreateAtomicType(Ty);
}

// The type travels as its null constant, with the pointer level beside it: i32* is {i32 0, i32 1}.
MDNode *DTransAtomicType::createMetadataReference(unsigned PointerLevel) const {
  LLVMContext &Ctx = getContext();
  Metadata *Head = nullptr;
  // Void and metadata have no null constant and are written as strings. Labels, functions and
  // target types without a zero initializer have neither form, so they get no reference; asking
  // getNullValue for one of these would fail.
  if (LLVMTy->isVoidTy())
    Head = MDString::get(Ctx, "void");
  else if (LLVMTy->isMetadataTy())
    Head = MDString::get(Ctx, "metadata");
  else if (LLVMTy->isLabelTy() || LLVMTy->isFunctionTy() ||
           (isa<TargetExtType>(LLVMTy) &&
            !cast<TargetExtType>(LLVMTy)->hasProperty(TargetExtType::HasZeroInit)))
    return nullptr;
  else
    Head = ConstantAsMetadata::get(Constant::getNullValue(LLVMTy));
  return MDNode::get(Ctx, {Head, int32MD(Ctx, PointerLevel)});
}

DTransPointerType *DTransPointerType::get(DTransTypeManager &TM, DTransType *Element) {
  return TM.getOrCreatePointerType(Element);
}

DTransArrayType *DTransArrayType::get(DTransTypeManager &TM, DTransType *Element, uint64_t N) {
  return TM.getOrCreateArrayType(Element, N);
}

DTransVectorType *DTransVectorType::get(DTransTypeManager &TM, DTransType *Element, uint64_t N) {
  return TM.getOrCreateVectorType(Element, N);
}

// Only structs have a bound here. For any other composite every index is accepted, so array limits
// are not checked.
bool DTransCompositeType::indexValid(unsigned I) const {
  if (auto *Struct = dyn_cast<DTransStructType>(this))
    return I < Struct->getNumFields();
  return true;
}

//===----------------------------------------------------------------------===//
// Struct types
//===----------------------------------------------------------------------===//

void DTransFieldMember::addType(DTransType *Ty) {
  // Keeps the candidates free of duplicates, in order of arrival. The test is pointer identity,
  // not compare.
  if (!is_contained(Candidates, Ty))
    Candidates.push_back(Ty);
}

// The fields start without candidates, to be filled in later through addType or setBody.
DTransStructType::DTransStructType(LLVMContext &Ctx, StructType *Ty, std::string Name,
                                   unsigned NumFields, bool IsOpaque, bool IsLiteral,
                                   bool IsPacked)
    : DTransCompositeType(DTransStructTypeID, Ctx), LLVMTy(Ty), Packed(IsPacked), Opaque(IsOpaque),
      Literal(IsLiteral), Name(std::move(Name)), Fields(NumFields) {}

// In the initializers Fields names the parameter, so the given candidates are copied. The result
// is an identified struct, with an empty name if Ty has none.
DTransStructType::DTransStructType(StructType *Ty, ArrayRef<DTransFieldMember> Fields)
    : DTransCompositeType(DTransStructTypeID, Ty->getContext()), LLVMTy(Ty), Packed(Ty->isPacked()),
      Opaque(false), Literal(false), Name(Ty->hasName() ? Ty->getName().str() : std::string()),
      Fields(Fields.begin(), Fields.end()) {}

// A literal struct starts without an LLVM type; getLLVMType derives one from the fields on
// request.
DTransStructType::DTransStructType(LLVMContext &Ctx, ArrayRef<DTransFieldMember> Fields,
                                   bool IsPacked)
    : DTransCompositeType(DTransStructTypeID, Ctx), LLVMTy(nullptr), Packed(IsPacked), Opaque(false),
      Literal(true), Fields(Fields.begin(), Fields.end()) {}

DTransStructType *DTransStructType::get(DTransTypeManager &TM, StructType *Ty) {
  return TM.getOrCreateStructType(Ty);
}

// An identified struct returns what it was given, which may be null. A literal one is rebuilt from
// its fields on each call without being stored, so it follows later changes to them; LLVM uniques
// the result. A field with no candidate makes the whole type null.
Type *DTransStructType::getLLVMType() const {
  if (LLVMTy || !Literal)
    return LLVMTy;
  SmallVector<Type *, 16> Elements;
  for (const DTransFieldMember &Field : Fields) {
    DTransType *First = Field.getFirstType();
    Type *Element = First ? First->getLLVMType() : nullptr;
    if (!Element)
      return nullptr;
    Elements.push_back(Element);
  }
  return StructType::get(getContext(), Elements, Packed);
}

// A conflict on the struct hides the types of all its fields, not just one. Null therefore covers
// a bad index, a conflict and an unresolved field alike.
DTransType *DTransStructType::getFieldType(size_t I) const {
  if (FieldConflict || I >= Fields.size())
    return nullptr;
  return Fields[I].getType();
}

// Never shrinks: existing fields keep their candidates and added ones start empty.
void DTransStructType::growFields(unsigned N) {
  if (N > Fields.size())
    Fields.resize(N);
}

// Replaces the body outright, dropping earlier candidates. A null entry leaves its field
// unresolved, and an empty list gives a struct with no fields, which is not the same as an opaque
// one.
void DTransStructType::setBody(ArrayRef<DTransType *> Types) {
  Opaque = false;
  Fields.assign(Types.size(), DTransFieldMember());
  for (size_t I = 0, E = Types.size(); I != E; ++I)
    if (Types[I])
      Fields[I].addType(Types[I]);
}

// Identified structs are equal when their names are, whatever their fields. Literal ones are
// compared field by field on the first candidate, and a literal never equals an identified struct.
bool DTransStructType::compare(const DTransStructType &Other) const {
  if (!Literal)
    return !Other.Literal && Name == Other.Name;
  if (!Other.Literal || Fields.size() != Other.Fields.size())
    return false;
  for (size_t I = 0, E = Fields.size(); I != E; ++I) {
    DTransType *A = Fields[I].getFirstType();
    DTransType *B = Other.Fields[I].getFirstType();
    // Two unresolved fields match; an unresolved one never matches a resolved one.
    if (!A || !B) {
      if (A != B)
        return false;
      continue;
    }
    if (!A->compare(*B))
      return false;
  }
  return true;
}

// An identified struct is referred to by a zero constant of its LLVM type, so %S* is {%S
// zeroinitializer, i32 1}. Its fields are not visited, which ends the recursion for a struct that
// points to itself. A literal struct has to list its fields and is wrapped for pointer levels.
MDNode *DTransStructType::createMetadataReference(unsigned PointerLevel) const {
  LLVMContext &Ctx = getContext();
  if (!Literal) {
    if (!LLVMTy)
      return nullptr;
    return MDNode::get(Ctx, {ConstantAsMetadata::get(ConstantAggregateZero::get(LLVMTy)),
                             int32MD(Ctx, PointerLevel)});
  }
  SmallVector<Metadata *, 16> Ops;
  Ops.push_back(MDString::get(Ctx, "L"));
  Ops.push_back(int32MD(Ctx, Fields.size()));
  for (const DTransFieldMember &Field : Fields) {
    DTransType *Ty = Field.getType();
    // One field without a usable type voids the whole reference, since the stored count must match
    // the references that follow.
    MDNode *Ref = Ty ? Ty->createMetadataReference() : nullptr;
    if (!Ref)
      return nullptr;
    Ops.push_back(Ref);
  }
  return wrapInPointerLevels(Ctx, MDNode::get(Ctx, Ops), PointerLevel);
}

// Builds {"S", zero constant, i32 count, refs...}, with field i at operand i + 3, the position the
// metadata propagator reads. Literal structs have no descriptor because their references already
// spell out the fields.
MDNode *DTransStructType::createMetadataStructureDescriptor() const {
  if (Literal || !LLVMTy)
    return nullptr;
  LLVMContext &Ctx = getContext();
  SmallVector<Metadata *, 16> Ops;
  Ops.push_back(MDString::get(Ctx, "S"));
  Ops.push_back(ConstantAsMetadata::get(ConstantAggregateZero::get(LLVMTy)));
  // An opaque struct stores -1 and no references, which keeps it apart from a struct with an empty
  // body, whose count is 0.
  Ops.push_back(int32MD(Ctx, Opaque ? -1 : static_cast<int64_t>(Fields.size())));
  if (!Opaque)
    for (const DTransFieldMember &Field : Fields) {
      DTransType *Ty = Field.getType();
      MDNode *Ref = Ty ? Ty->createMetadataReference() : nullptr;
      if (!Ref)
        return nullptr;
      Ops.push_back(Ref);
    }
  return MDNode::get(Ctx, Ops);
}

//===----------------------------------------------------------------------===//
// Function types
//===----------------------------------------------------------------------===//

DTransFunctionType::DTransFunctionType(LLVMContext &Ctx, ArrayRef<DTransType *> Entries,
                                       bool IsVarArg)
    : DTransType(DTransFunctionTypeID, Ctx), Types(Entries), NumParams(Entries.size() - 1),
      VarArg(IsVarArg) {}

DTransFunctionType *DTransFunctionType::get(DTransTypeManager &TM, DTransType *Ret,
                                            SmallVectorImpl<DTransType *> &Params,
                                            bool IsVarArg) {
  return TM.getOrCreateFunctionType(Ret, Params, IsVarArg);
}

// An unknown entry is taken to be a pointer, so a null return type with one i32 parameter gives
// ptr (i32). That differs from a known entry whose own LLVM type is null, which makes the result
// null.
Type *DTransFunctionType::getLLVMType() const {
  auto LLVMTypeOf = [this](DTransType *Entry) -> Type * {
    return Entry ? Entry->getLLVMType() : PointerType::get(getContext(), 0);
  };
  Type *Ret = LLVMTypeOf(getReturnType());
  if (!Ret)
    return nullptr;
  SmallVector<Type *, 8> Params;
  for (DTransType *Param : args()) {
    Type *Ty = LLVMTypeOf(Param);
    if (!Ty)
      return nullptr;
    Params.push_back(Ty);
  }
  return FunctionType::get(Ret, Params, VarArg);
}

// Types holds the return type at index 0 and the parameters after it. Equal parameter counts thus
// mean equal lengths, which keeps the shared index valid for both lists.
bool DTransFunctionType::compare(const DTransFunctionType &Other) const {
  if (NumParams != Other.NumParams || VarArg != Other.VarArg)
    return false;
  for (size_t I = 0, E = Types.size(); I != E; ++I) {
    DTransType *A = Types[I];
    DTransType *B = Other.Types[I];
    // Unknown entries equal only each other, so a null is never passed to compare.
    if (!A || !B) {
      if (A != B)
        return false;
      continue;
    }
    if (!A->compare(*B))
      return false;
  }
  return true;
}

