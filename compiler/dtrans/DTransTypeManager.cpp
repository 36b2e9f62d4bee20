//===- DTransTypeManager.cpp - Creating and uniquing DTrans types ---------===//

#include "DTransTypeManager.h"

#include "DTransUtils.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"

#include <type_traits>

using namespace llvm;
using namespace llvm::dtransOP;

// Creates the DTrans types and keeps one object per distinct type, so that the tables can key
// composite types by the addresses of their parts. The getOrCreate methods look for an existing
// type first and, on a miss, build one in the shared allocator and record it. Identified structs
// are found by name, literal ones by comparing their contents. getOrCreateSimpleType converts LLVM
// types recursively on top of these methods, and the builder at the end offers shortcuts for
// common types and fills in the fields of structs.
DTransTypeManager::DTransTypeManager(LLVMContext &Ctx) : Ctx(Ctx) {}

// Every type lives in the manager's allocator, which frees the memory at
// once; the structs, the only types with members of their own, are
// destroyed first, each once (every struct is recorded exactly once).
DTransTypeManager::~DTransTypeManager() {
  // Only Structs is walked below, so a member that owns memory, added to one of these five types,
  // would never be released. The build stops instead.
  static_assert(std::is_trivially_destructible_v<DTransAtomicType> &&
                    std::is_trivially_destructible_v<DTransPointerType> &&
                    std::is_trivially_destructible_v<DTransArrayType> &&
                    std::is_trivially_destructible_v<DTransVectorType> &&
                    std::is_trivially_destructible_v<DTransFunctionType>,
                "only structs are destroyed");
  for (DTransStructType *Struct : Structs)
    Struct->~DTransStructType();
}

DTransAtomicType *DTransTypeManager::getOrCreateAtomicType(Type *Ty) {
  // Slot is a reference into the table: a new key starts out as null, and the assignment below
  // fills the entry without a second lookup.
  DTransAtomicType *&Slot = AtomicTypes[Ty];
  if (!Slot)
    Slot = record(new (TypeAllocator) DTransAtomicType(Ty));
  return Slot;
}

DTransPointerType *DTransTypeManager::getOrCreatePointerType(DTransType *Element) {
  DTransPointerType *&Slot = PointerTypes[Element];
  if (!Slot)
    Slot = record(new (TypeAllocator) DTransPointerType(Element));
  return Slot;
}

DTransArrayType *DTransTypeManager::getOrCreateArrayType(DTransType *Element, uint64_t N) {
  // The count is part of the key, so arrays of 4 and of 8 equal elements are two types.
  DTransArrayType *&Slot = ArrayTypes[{Element, N}];
  if (!Slot)
    Slot = record(new (TypeAllocator) DTransArrayType(Element, N));
  return Slot;
}

DTransVectorType *DTransTypeManager::getOrCreateVectorType(DTransType *Element, uint64_t N) {
  DTransVectorType *&Slot = VectorTypes[{Element, N}];
  if (!Slot)
    Slot = record(new (TypeAllocator) DTransVectorType(Element, N));
  return Slot;
}

bool DTransTypeManager::FunctionTypeInfo::isEqual(const FunctionTypeKey &K,
                                                  const FunctionTypeEntry &E) {
  // The empty and tombstone keys are markers, not types, and have to be ruled out before E.Ty is
  // dereferenced. Comparing the stored hash first avoids most of the parameter comparisons.
  if (E.Ty == getEmptyKey().Ty || E.Ty == getTombstoneKey().Ty || E.Hash != K.Hash)
    return false;
  return E.Ty->getReturnType() == K.Ret && E.Ty->isVarArg() == K.IsVarArg &&
         E.Ty->args() == K.Params;
}

DTransFunctionType *DTransTypeManager::getOrCreateFunctionType(DTransType *Ret,
                                                               ArrayRef<DTransType *> Params,
                                                               bool IsVarArg) {
  // The key only borrows Params, so a lookup that hits allocates nothing.
  const FunctionTypeKey Key{
      static_cast<unsigned>(hash_combine(Ret, hash_combine_range(Params.begin(), Params.end()),
                                         IsVarArg)),
      Ret, Params, IsVarArg};
  if (auto It = FunctionTypes.find_as(Key); It != FunctionTypes.end())
    return It->Ty;
  // The entries go into the allocator because Params may be a temporary of the caller, while the
  // type lives as long as the manager. The return type comes first: a function with two parameters
  // takes three entries.
  DTransType **Entries = TypeAllocator.Allocate<DTransType *>(Params.size() + 1);
  Entries[0] = Ret;
  llvm::copy(Params, Entries + 1);
  auto *Ty = new (TypeAllocator)
      DTransFunctionType(Ctx, ArrayRef<DTransType *>(Entries, Params.size() + 1), IsVarArg);
  FunctionTypes.insert({Key.Hash, Ty});
  return record(Ty);
}

// The name alone decides: when it is already known, the existing struct is returned and the body
// of Ty is not looked at.
DTransStructType *DTransTypeManager::getOrCreateStructType(StructType *Ty, bool *Created) {
  StringRef Name = Ty->hasName() ? Ty->getName() : StringRef();
  DTransStructType *&Slot = StructTypes[Name];
  // Has to be read before Slot is filled. It tells the caller whether this call made the struct.
  if (Created)
    *Created = !Slot;
  if (Slot)
    return Slot;
  if (!Ty->isOpaque())
    Slot = new (TypeAllocator) DTransStructType(Ctx, Ty, Name.str(), Ty->getNumElements(),
                                                /*IsOpaque=*/false, /*IsLiteral=*/false,
                                                Ty->isPacked());
  else
    Slot = new (TypeAllocator) DTransStructType(Ctx, Ty, Name.str(), 0, /*IsOpaque=*/true,
                                                /*IsLiteral=*/false, /*IsPacked=*/false);
  return record(Slot);
}

DTransStructType *DTransTypeManager::getOrCreateLiteralStructType(LLVMContext &LitCtx,
                                                                  ArrayRef<DTransType *> Fields) {
  SmallVector<DTransFieldMember, 16> Members;
  for (DTransType *Field : Fields)
    Members.emplace_back(Field);
  // The candidate lives on the stack for the comparison only; allocator memory is used just when
  // no known literal matches.
  const DTransStructType Candidate(LitCtx, Members, /*IsPacked=*/false);
  for (DTransStructType *Literal : LiteralStructTypes)
    if (Literal->compare(Candidate))
      return Literal;
  auto *Literal = new (TypeAllocator) DTransStructType(LitCtx, Members, /*IsPacked=*/false);
  LiteralStructTypes.push_back(Literal);
  return record(Literal);
}

DTransStructType *DTransTypeManager::getStructType(StringRef Name) const {
  // Uses find, since the subscript operator would leave a null entry behind for an unknown name.
  auto It = StructTypes.find(Name);
  return It == StructTypes.end() ? nullptr : It->second;
}

std::vector<DTransStructType *> DTransTypeManager::getIdentifiedStructTypes() const {
  std::vector<DTransStructType *> Result;
  for (const auto &Entry : StructTypes)
    if (Entry.second)
      Result.push_back(Entry.second);
  return Result;
}

bool DTransTypeManager::isSimpleType(Type *Ty) const {
  if (auto *Struct = dyn_cast<StructType>(Ty)) {
    // A struct that is already known counts as simple even if it has pointer fields, because its
    // DTrans type stands for it as a whole. Other structs are judged element by element, and one
    // without elements is simple.
    if (!Struct->isLiteral() && getStructType(Struct->hasName() ? Struct->getName() : ""))
      return true;
    for (Type *Element : Struct->elements())
      if (!isSimpleType(Element))
        return false;
    return true;
  }
  if (isa<ScalableVectorType>(Ty))
    return false;
  return !dtrans::hasPointerType(Ty);
}

// Returns null where a pointer or a scalable vector is met, since an LLVM pointer does not say
// what it points to. Types made before the failure stay in the tables for later requests.
DTransType *DTransTypeManager::getOrCreateSimpleType(Type *Ty) {
  if (auto *Function = dyn_cast<FunctionType>(Ty)) {
    DTransType *Ret = getOrCreateSimpleType(Function->getReturnType());
    if (!Ret)
      return nullptr;
    SmallVector<DTransType *, 8> Params;
    for (Type *Param : Function->params()) {
      DTransType *Simple = getOrCreateSimpleType(Param);
      if (!Simple)
        return nullptr;
      Params.push_back(Simple);
    }
    return getOrCreateFunctionType(Ret, Params, Function->isVarArg());
  }
  if (Ty->isPointerTy() || isa<ScalableVectorType>(Ty))
    return nullptr;
  if (auto *Struct = dyn_cast<StructType>(Ty)) {
    // The fields are not examined here, so unlike a literal struct, an identified one is returned
    // even if it contains pointers.
    if (!Struct->isLiteral())
      return getOrCreateStructType(Struct);
    SmallVector<DTransType *, 16> Fields;
    for (Type *Element : Struct->elements()) {
      DTransType *Simple = getOrCreateSimpleType(Element);
      if (!Simple)
        return nullptr;
      Fields.push_back(Simple);
    }
    return getOrCreateLiteralStructType(Struct->getContext(), Fields);
  }
  if (isa<ArrayType>(Ty)) {
    // Counts are gathered from the outermost array inwards and applied in reverse. For [2 x [3 x
    // i32]] they are 2 and 3: the array of 3 is built around i32 first, then the array of 2 around
    // that.
    SmallVector<uint64_t, 4> Counts;
    Type *Element = Ty;
    while (auto *Array = dyn_cast<ArrayType>(Element)) {
      Counts.push_back(Array->getNumElements());
      Element = Array->getElementType();
    }
    if (Element->isPointerTy())
      return nullptr;
    DTransType *Result = getOrCreateSimpleType(Element);
    if (!Result)
      return nullptr;
    for (uint64_t Count : reverse(Counts))
      Result = getOrCreateArrayType(Result, Count);
    return Result;
  }
  if (auto *Vector = dyn_cast<FixedVectorType>(Ty)) {
    if (Vector->getElementType()->isPointerTy())
      return nullptr;
    DTransType *Element = getOrCreateSimpleType(Vector->getElementType());
    return Element ? getOrCreateVectorType(Element, Vector->getNumElements()) : nullptr;
  }
  return getOrCreateAtomicType(Ty);
}

//===----------------------------------------------------------------------===//
// DTransTypeBuilder
//===----------------------------------------------------------------------===//

DTransAtomicType *DTransTypeBuilder::getVoidTy() const {
  return TM.getOrCreateAtomicType(Type::getVoidTy(TM.getContext()));
}

DTransAtomicType *DTransTypeBuilder::getIntNTy(unsigned N) const {
  return TM.getOrCreateAtomicType(Type::getIntNTy(TM.getContext(), N));
}

// Stops at the shorter of the two lists, and a null entry leaves its field as it was. With three
// fields and the types { i32, null }, only field 0 receives a type.
void DTransTypeBuilder::populateDTransStructType(DTransStructType *S,
                                                 ArrayRef<DTransType *> Types) const {
  for (unsigned I = 0, E = S->getNumFields(); I != E && I < Types.size(); ++I)
    if (Types[I])
      S->getField(I).addType(Types[I]);
}
