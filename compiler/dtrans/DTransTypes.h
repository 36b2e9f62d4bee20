//===- DTransTypes.h - Typed-pointer mirror types of LLVM types -*- C++ -*-===//
//
// With opaque pointers a structure no longer says what its pointer fields
// point to. The data-layout analyses keep a parallel type system in which a
// pointer knows its element type. The types have no virtual functions: every
// operation switches on the kind. They are created, uniqued and owned by a
// DTransTypeManager; uniqued types compare by pointer identity.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSTYPES_H
#define ZEMYX_DTRANS_DTRANSTYPES_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Casting.h"

#include <cstdint>
#include <string>

namespace llvm {

class LLVMContext;
class MDNode;
class StructType;
class Type;
class raw_ostream;

namespace dtransOP {

class DTransTypeManager;

class DTransType {
public:
  enum DTransTypeID : uint32_t {
    DTransAtomicTypeID = 0,
    DTransPointerTypeID,
    DTransStructTypeID,
    DTransArrayTypeID,
    DTransVectorTypeID,
    DTransFunctionTypeID,
  };

  DTransTypeID getTypeID() const { return Kind; }
  LLVMContext &getContext() const { return *Context; }

  bool isAtomicTy() const { return Kind == DTransAtomicTypeID; }
  bool isPointerTy() const { return Kind == DTransPointerTypeID; }
  bool isStructTy() const { return Kind == DTransStructTypeID; }
  bool isArrayTy() const { return Kind == DTransArrayTypeID; }
  bool isVectorTy() const { return Kind == DTransVectorTypeID; }
  bool isFunctionTy() const { return Kind == DTransFunctionTypeID; }
  /// An atomic type whose LLVM type is a floating-point type.
  bool isFloatingPointTy() const;

  /// The element type; meaningful only on the matching kind.
  DTransType *getPointerElementType() const;
  DTransType *getArrayElementType() const;
  DTransType *getVectorElementType() const;

  /// The LLVM type this type describes (a pointer is `ptr` of address
  /// space 0).
  Type *getLLVMType() const;
  /// Arrays: their element count; structs: their field count; 0 otherwise.
  unsigned getNumContainedElements() const;
  /// Structural equality (identified structs by name).
  bool compare(const DTransType &Other) const;

  /// A struct or an array once pointers and then vectors are stripped
  /// (pointer to pointer to struct, pointer to vector of arrays). Fixed
  /// when the type is made: it follows only element types.
  bool isAggregateBased() const { return AggregateBased; }

  /// The type reference of the type metadata format; null for a type the
  /// format cannot carry (a struct field or function entry without a
  /// single type, an atomic type without a null value).
  MDNode *createMetadataReference() const;

  /// Our text form: LLVM's type syntax with typed pointers, identified
  /// structs by name.
  void print(raw_ostream &OS) const;

protected:
  /// Element is the pointee of a pointer, the element of a vector.
  DTransType(DTransTypeID Kind, LLVMContext &Ctx, const DTransType *Element = nullptr)
      : Kind(Kind),
        VectorsOfAggregate(Kind == DTransStructTypeID || Kind == DTransArrayTypeID ||
                           (Kind == DTransVectorTypeID && Element && Element->VectorsOfAggregate)),
        AggregateBased(Kind == DTransPointerTypeID ? Element && Element->AggregateBased
                                                   : VectorsOfAggregate),
        Context(&Ctx) {}
  ~DTransType() = default;

private:
  DTransTypeID Kind;
  /// A struct or an array once vectors are stripped.
  bool VectorsOfAggregate;
  bool AggregateBased;
  LLVMContext *Context;
};

class DTransAtomicType : public DTransType {
public:
  DTransAtomicType(Type *Ty);
  static DTransAtomicType *get(DTransTypeManager &TM, Type *Ty);

  Type *getLLVMType() const { return LLVMTy; }
  /// !{V, i32 PointerLevel}: V is "void", "metadata" or the null constant.
  MDNode *createMetadataReference(unsigned PointerLevel = 0) const;

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransAtomicTypeID; }

private:
  Type *LLVMTy;
};

class DTransPointerType : public DTransType {
public:
  DTransPointerType(DTransType *Element)
      : DTransType(DTransPointerTypeID, Element->getContext(), Element), ElementType(Element) {}
  static DTransPointerType *get(DTransTypeManager &TM, DTransType *Element);

  DTransType *getPointerElementType() const { return ElementType; }

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransPointerTypeID; }

private:
  DTransType *ElementType;
};

class DTransCompositeType : public DTransType {
public:
  /// Structs: I below the field count; arrays and vectors: always.
  bool indexValid(unsigned I) const;

  static bool classof(const DTransType *T) {
    return T->getTypeID() == DTransStructTypeID || T->getTypeID() == DTransArrayTypeID ||
           T->getTypeID() == DTransVectorTypeID;
  }

protected:
  using DTransType::DTransType;
};

/// The candidate types of one struct field. Normally one; none while the
/// field is unknown, several when metadata and IR disagreed. Candidates keep
/// their insertion order.
class DTransFieldMember {
public:
  DTransFieldMember() = default;
  explicit DTransFieldMember(DTransType *Ty) {
    if (Ty)
      Candidates.push_back(Ty);
  }

  /// The single candidate, or null when there is none or several.
  DTransType *getType() const { return Candidates.size() == 1 ? Candidates.front() : nullptr; }
  /// The first candidate, or null.
  DTransType *getFirstType() const { return Candidates.empty() ? nullptr : Candidates.front(); }
  /// Adds Ty unless it is there already.
  void addType(DTransType *Ty);
  ArrayRef<DTransType *> types() const { return Candidates; }
  size_t size() const { return Candidates.size(); }

private:
  SmallVector<DTransType *, 1> Candidates;
};

class DTransStructType : public DTransCompositeType {
public:
  /// An identified or literal struct with NumFields empty fields.
  DTransStructType(LLVMContext &Ctx, StructType *Ty, std::string Name, unsigned NumFields,
                   bool IsOpaque, bool IsLiteral, bool IsPacked);
  /// An identified struct with the given fields; name and packed bit from Ty.
  DTransStructType(StructType *Ty, ArrayRef<DTransFieldMember> Fields);
  /// A literal struct.
  DTransStructType(LLVMContext &Ctx, ArrayRef<DTransFieldMember> Fields, bool IsPacked);

  static DTransStructType *get(DTransTypeManager &TM, StructType *Ty);

  /// The LLVM struct; for a literal struct the literal LLVM struct of the
  /// fields' first candidates (null when a field has none).
  Type *getLLVMType() const;
  StringRef getName() const { return Name; }
  bool hasName() const { return !Name.empty(); }
  bool isPacked() const { return Packed; }
  bool isOpaque() const { return Opaque; }
  bool isLiteralStruct() const { return Literal; }
  bool hasFieldConflict() const { return FieldConflict; }
  void setFieldConflict() { FieldConflict = true; }
  void clearOpaque() { Opaque = false; }

  unsigned getNumFields() const { return Fields.size(); }
  DTransFieldMember &getField(size_t I) { return Fields[I]; }
  const DTransFieldMember &getField(size_t I) const { return Fields[I]; }
  ArrayRef<DTransFieldMember> elements() const { return Fields; }
  /// Null while the field-conflict flag is set; else the field's single
  /// candidate, or null.
  DTransType *getFieldType(size_t I) const;
  /// Grows the field vector to N empty fields (never shrinks it).
  void growFields(unsigned N);
  /// Clears the opaque flag and gives field I the candidate Types[I].
  void setBody(ArrayRef<DTransType *> Types);

  bool compare(const DTransStructType &Other) const;

  MDNode *createMetadataReference(unsigned PointerLevel = 0) const;
  /// !{"S", zeroinitializer, i32 N (or -1 when opaque), field references...};
  /// null when a field has no single type.
  MDNode *createMetadataStructureDescriptor() const;

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransStructTypeID; }

private:
  StructType *LLVMTy;
  // The flags beside the type, in the record's first cache line: the
  // reader's verdict and the analyses test them on every struct.
  bool Packed;
  bool Opaque;
  bool Literal;
  bool FieldConflict = false;
  std::string Name;
  /// Eight fields inline instead of sixteen: a record of 272 bytes, not
  /// 464, while most structs still keep their fields in place.
  SmallVector<DTransFieldMember, 8> Fields;
};

class DTransSequentialType : public DTransCompositeType {
public:
  DTransType *getElementType() const { return ElementType; }
  uint64_t getNumElements() const { return NumElements; }

  static bool classof(const DTransType *T) {
    return T->getTypeID() == DTransArrayTypeID || T->getTypeID() == DTransVectorTypeID;
  }

protected:
  DTransSequentialType(DTransTypeID Kind, DTransType *Element, uint64_t N)
      : DTransCompositeType(Kind, Element->getContext(), Element), ElementType(Element),
        NumElements(N) {}

private:
  DTransType *ElementType;
  uint64_t NumElements;
};

class DTransArrayType : public DTransSequentialType {
public:
  DTransArrayType(DTransType *Element, uint64_t N)
      : DTransSequentialType(DTransArrayTypeID, Element, N) {}
  static DTransArrayType *get(DTransTypeManager &TM, DTransType *Element, uint64_t N);

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransArrayTypeID; }
};

/// Fixed-length vectors only.
class DTransVectorType : public DTransSequentialType {
public:
  DTransVectorType(DTransType *Element, uint64_t N)
      : DTransSequentialType(DTransVectorTypeID, Element, N) {}
  static DTransVectorType *get(DTransTypeManager &TM, DTransType *Element, uint64_t N);

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransVectorTypeID; }
};

/// Entry 0 is the return type, entries 1..N the parameters; an entry may be
/// null (no type known). The entries live in the manager's allocator, so the
/// type owns no memory and needs no destruction.
class DTransFunctionType : public DTransType {
public:
  static DTransFunctionType *get(DTransTypeManager &TM, DTransType *Ret,
                                 SmallVectorImpl<DTransType *> &Params, bool IsVarArg);

  DTransType *getReturnType() const { return Types[0]; }
  uint64_t getNumArgs() const { return NumParams; }
  DTransType *getArgType(uint64_t I) const { return Types[I + 1]; }
  ArrayRef<DTransType *> args() const { return Types.drop_front(); }
  bool isVarArg() const { return VarArg; }

  /// FunctionType::get with `ptr` for null entries.
  Type *getLLVMType() const;
  bool compare(const DTransFunctionType &Other) const;

  static bool classof(const DTransType *T) { return T->getTypeID() == DTransFunctionTypeID; }

private:
  /// Only the manager makes function types, as it alone owns the entries:
  /// the return type, then the parameters; kept, not copied.
  friend class DTransTypeManager;
  DTransFunctionType(LLVMContext &Ctx, ArrayRef<DTransType *> Entries, bool IsVarArg);

  ArrayRef<DTransType *> Types;
  uint64_t NumParams;
  bool VarArg;
};

raw_ostream &operator<<(raw_ostream &OS, const DTransType &Ty);

// The element accessors of the base class, here where the kinds are known:
// the analyses call them on every step of a type walk.
inline DTransType *DTransType::getPointerElementType() const {
  return cast<DTransPointerType>(this)->getPointerElementType();
}

inline DTransType *DTransType::getArrayElementType() const {
  return cast<DTransArrayType>(this)->getElementType();
}

inline DTransType *DTransType::getVectorElementType() const {
  return cast<DTransVectorType>(this)->getElementType();
}

} // namespace dtransOP

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPES_H
