/*
 * Derives DTrans metadata from debug types in one run over a module. Struct and union debug types
 * are first indexed by IR name, because the later steps for structs, functions and globals look
 * them up. Two conversions do the work: `convert` follows an IR type and consults the debug type
 * where the IR says only ptr, and `pointee` goes by the debug type alone. A null from either means
 * that the type cannot be described, and the caller then drops the whole struct, signature or
 * global instead of writing part of it.
 */
#include "DebugTypeAnnotator.h"

#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/StringMap.h>
#include <llvm/BinaryFormat/Dwarf.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/DebugInfo.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Module.h>

using namespace llvm;
using namespace llvm::dtransOP;

namespace DTransTest {
namespace {

class Annotator {
public:
  explicit Annotator(Module& M) : M(M), DL(M.getDataLayout()), TM(M.getContext()), B(TM) {}

  AnnotationCounts run() {
    DebugInfoFinder Finder;
    Finder.processModule(M);
    for (DIType* Ty : Finder.types())
      noteComposite(Ty);
    NamedMDNode* Types = M.getOrInsertNamedMetadata(DTransTypesMDName);
    for (StructType* Ty : M.getIdentifiedStructTypes()) {
      // A struct without a body has no fields to describe and is counted neither as annotated nor
      // as skipped.
      if (Ty->isOpaque())
        continue;
      DTransStructType* S = describe(Ty);
      if (!S) {
        ++Counts.SkippedStructs;
        continue;
      }
      Types->addOperand(S->createMetadataStructureDescriptor());
      ++Counts.Structs;
    }
    for (Function& F : M)
      if (DISubprogram* SP = F.getSubprogram())
        if (DTransFunctionType* FT = signature(F, SP)) {
          DTransTypeMetadataBuilder::setDTransFuncMetadata(&F, FT);
          ++Counts.Functions;
        }
    for (DIGlobalVariableExpression* GVE : Finder.global_variables()) {
      DIGlobalVariable* Var = GVE->getVariable();
      // A mangled global is known in the IR by its linkage name; where there is none, the plain
      // name is the IR name.
      GlobalVariable* G = M.getNamedGlobal(Var->getLinkageName().empty() ? Var->getName()
                                                                          : Var->getLinkageName());
      if (!G)
        continue;
      // The node describes the value the global holds, not the global's address: for `T *g` it is
      // T*.
      if (DTransType* Ty = convert(Var->getType(), G->getValueType())) {
        DTransTypeMetadataBuilder::addDTransMDNode(*G, Ty->createMetadataReference());
        ++Counts.Globals;
      }
    }
    return Counts;
  }

private:
  // Takes off typedefs and qualifiers, however many, until another kind of type is left. Null
  // comes back as null, which is how `const void` ends, and `pointee` reads that as void.
  static DIType* strip(DIType* D) {
    while (auto* Derived = dyn_cast_or_null<DIDerivedType>(D)) {
      switch (Derived->getTag()) {
      case dwarf::DW_TAG_typedef:
      case dwarf::DW_TAG_const_type:
      case dwarf::DW_TAG_volatile_type:
      case dwarf::DW_TAG_restrict_type:
      case dwarf::DW_TAG_atomic_type:
        D = Derived->getBaseType();
        continue;
      default:
        return D;
      }
    }
    return D;
  }

  /// Struct and union types by the IR name clang gives them, typedefs of
  /// unnamed structs by the typedef's name.
  void noteComposite(DIType* D) {
    if (auto* Typedef = dyn_cast<DIDerivedType>(D);
        Typedef && Typedef->getTag() == dwarf::DW_TAG_typedef) {
      if (auto* C = dyn_cast_or_null<DICompositeType>(Typedef->getBaseType()))
        if (C->getName().empty())
          noteComposite(C, Typedef->getName());
      return;
    }
    if (auto* C = dyn_cast<DICompositeType>(D))
      noteComposite(C, C->getName());
  }
  void noteComposite(DICompositeType* C, StringRef Name) {
    // A forward declaration has no members. Entering it would also block the full definition,
    // since try_emplace keeps the first entry for a name.
    if (Name.empty() || C->isForwardDecl())
      return;
    if (C->getTag() == dwarf::DW_TAG_structure_type)
      Composites.try_emplace(("struct." + Name).str(), C);
    else if (C->getTag() == dwarf::DW_TAG_union_type)
      Composites.try_emplace(("union." + Name).str(), C);
  }

  DTransStructType* describe(StructType* Ty) {
    auto Found = Composites.find(Ty->getName());
    if (Found == Composites.end() || Found->second->getTag() != dwarf::DW_TAG_structure_type)
      return nullptr;
    DICompositeType* C = Found->second;
    const StructLayout* Layout = DL.getStructLayout(Ty);
    // Members are keyed by bit offset to match them with IR elements: in { char, int } the int is
    // found at 32. When two start at the same offset, the first is kept.
    DenseMap<uint64_t, DIDerivedType*> MembersAt;
    for (DINode* Element : C->getElements()) {
      auto* Member = dyn_cast<DIDerivedType>(Element);
      if (!Member || Member->getTag() != dwarf::DW_TAG_member)
        continue;
      // Bit-fields share an IR element, so members and elements no longer pair up and the struct
      // is given up.
      if (Member->isBitField())
        return nullptr;
      MembersAt.try_emplace(Member->getOffsetInBits(), Member);
    }
    SmallVector<DTransType*, 8> Fields;
    for (unsigned I = 0, E = Ty->getNumElements(); I != E; ++I) {
      Type* Element = Ty->getElementType(I);
      auto Member = MembersAt.find(Layout->getElementOffsetInBits(I));
      DTransType* Field = nullptr;
      // An element with no member at its offset is accepted only if it is an i8 array, which is
      // how padding appears.
      if (Member != MembersAt.end())
        Field = convert(Member->second->getBaseType(), Element);
      else if (Element->isArrayTy() && Element->getArrayElementType()->isIntegerTy(8))
        Field = TM.getOrCreateSimpleType(Element); // padding
      if (!Field)
        return nullptr;
      Fields.push_back(Field);
    }
    // The body is set only once all fields are converted. A struct that points to itself still
    // works, because `pointee` gets the struct type from the manager without needing its body.
    DTransStructType* S = TM.getOrCreateStructType(Ty);
    S->setBody(Fields);
    return S;
  }

  /// The DTrans type of an IR type `T` that debug type `D` describes.
  DTransType* convert(DIType* D, Type* T) {
    D = strip(D);
    if (T->isStructTy())
      return cast<StructType>(T)->hasName() ? TM.getOrCreateStructType(cast<StructType>(T))
                                            : nullptr;
    if (T->isPointerTy()) {
      auto* Pointer = dyn_cast_or_null<DIDerivedType>(D);
      if (!Pointer || Pointer->getTag() != dwarf::DW_TAG_pointer_type)
        return nullptr;
      DTransType* Pointee = pointee(Pointer->getBaseType());
      return Pointee ? B.getPointerToTy(Pointee) : nullptr;
    }
    if (auto* Array = dyn_cast<ArrayType>(T)) {
      // An array of simple elements falls through to the last line. Others need the element's
      // debug type, and only one dimension is handled: `int *a[2][3]` has two entries in its
      // elements and gives null.
      if (!TM.isSimpleType(T) || !TM.getOrCreateSimpleType(T)) {
        auto* C = dyn_cast_or_null<DICompositeType>(D);
        if (!C || C->getTag() != dwarf::DW_TAG_array_type || C->getElements().size() != 1)
          return nullptr;
        DTransType* Element = convert(C->getBaseType(), Array->getElementType());
        return Element ? TM.getOrCreateArrayType(Element, Array->getNumElements()) : nullptr;
      }
    }
    return TM.isSimpleType(T) ? TM.getOrCreateSimpleType(T) : nullptr;
  }

  /// The DTrans type of what a pointer of debug type `D` points to.
  DTransType* pointee(DIType* D) {
    D = strip(D);
    LLVMContext& Ctx = M.getContext();
    if (!D)
      return B.getIntNTy(8);
    if (auto* Basic = dyn_cast<DIBasicType>(D)) {
      const uint64_t Bits = Basic->getSizeInBits();
      if (Basic->getEncoding() == dwarf::DW_ATE_float)
        return TM.getOrCreateAtomicType(Bits == 32 ? Type::getFloatTy(Ctx) : Type::getDoubleTy(Ctx));
      // A boolean counts as i8, its size in memory, not as i1.
      return B.getIntNTy(Basic->getEncoding() == dwarf::DW_ATE_boolean ? 8 : Bits);
    }
    if (auto* Derived = dyn_cast<DIDerivedType>(D)) {
      if (Derived->getTag() != dwarf::DW_TAG_pointer_type)
        return nullptr;
      DTransType* Inner = pointee(Derived->getBaseType());
      return Inner ? B.getPointerToTy(Inner) : nullptr;
    }
    if (auto* Subroutine = dyn_cast<DISubroutineType>(D))
      return function(Subroutine->getTypeArray());
    if (auto* C = dyn_cast<DICompositeType>(D)) {
      if (C->getTag() == dwarf::DW_TAG_enumeration_type)
        return B.getIntNTy(C->getSizeInBits());
      // The index is searched by debug type because a struct named only by its typedef has no name
      // of its own. The lookup by name below serves forward declarations, which are not in the
      // index.
      for (auto& [Name, Known] : Composites)
        if (Known == C)
          if (StructType* Ty = StructType::getTypeByName(Ctx, Name))
            return TM.getOrCreateStructType(Ty);
      StringRef Prefix = C->getTag() == dwarf::DW_TAG_union_type ? "union." : "struct.";
      if (!C->getName().empty())
        if (StructType* Ty = StructType::getTypeByName(Ctx, (Prefix + C->getName()).str()))
          return TM.getOrCreateStructType(Ty);
    }
    return nullptr;
  }

  /// A function type from a subroutine type's array [return, parameters...],
  /// a trailing null meaning "...".
  DTransFunctionType* function(DITypeRefArray Types) {
    if (Types.size() == 0)
      return nullptr;
    DTransType* Ret = Types[0] ? pointee(Types[0]) : B.getVoidTy();
    SmallVector<DTransType*, 8> Params;
    bool VarArg = false;
    for (unsigned I = 1, E = Types.size(); I != E; ++I) {
      if (!Types[I]) {
        // For [int, char*, null] the null is at the last index, 2, and means "...". A null before
        // the end is refused.
        VarArg = I + 1 == E;
        if (!VarArg)
          return nullptr;
        break;
      }
      DTransType* Param = pointee(Types[I]);
      if (!Param)
        return nullptr;
      Params.push_back(Param);
    }
    return Ret ? B.getFunctionType(Ret, Params, VarArg) : nullptr;
  }

  DTransFunctionType* signature(Function& F, DISubprogram* SP) {
    DISubroutineType* Ty = SP->getType();
    if (!Ty)
      return nullptr;
    DITypeRefArray Types = Ty->getTypeArray();
    // Slot 0 is the return type, so one IR parameter needs two entries. A different count means
    // that the IR parameters do not match the source ones, for example when a struct is returned
    // through a hidden pointer.
    if (Types.size() == 0 || Types.size() - 1 != F.arg_size())
      return nullptr;
    DTransType* Ret =
        Types[0] ? convert(Types[0], F.getReturnType()) : (F.getReturnType()->isVoidTy() ? B.getVoidTy() : nullptr);
    if (!Ret)
      return nullptr;
    SmallVector<DTransType*, 8> Params;
    for (Argument& A : F.args()) {
      DTransType* Param = Types[A.getArgNo() + 1] ? convert(Types[A.getArgNo() + 1], A.getType()) : nullptr;
      if (!Param)
        return nullptr;
      Params.push_back(Param);
    }
    return B.getFunctionType(Ret, Params, F.isVarArg());
  }

  Module& M;
  const DataLayout& DL;
  // Must be declared ahead of B, which is constructed from it.
  DTransTypeManager TM;
  DTransTypeBuilder B;
  StringMap<DICompositeType*> Composites;
  AnnotationCounts Counts;
};

} // namespace

AnnotationCounts AnnotateFromDebugTypes(Module& module) { return Annotator(module).run(); }

} // namespace DTransTest
