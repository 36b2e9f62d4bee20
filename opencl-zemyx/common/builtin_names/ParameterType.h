//===- ParameterType.h - Reflection types of built-in signatures -*- C++ -*-===//
//
// The typed model of one parameter of an OpenCL built-in: primitive kinds,
// pointers with their address space and qualifiers, vectors, atomics, blocks
// and user-defined types. Type objects are shared through a plain,
// non-atomic reference count, so a type and everything holding it stay with
// one thread at a time.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_BUILTIN_NAMES_PARAMETERTYPE_H
#define ZEMYX_COMMON_BUILTIN_NAMES_PARAMETERTYPE_H

#include "llvm/ADT/IntrusiveRefCntPtr.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace llvm {
namespace reflection {

/// Primitive kinds. Kinds 0 to 13 are the builtin types of the mangling
/// grammar; kinds 14 to 54 are OpenCL's named types, the only primitive kinds
/// that are substitution candidates.
enum TypePrimitiveEnum {
  PRIMITIVE_BOOL,
  PRIMITIVE_UCHAR,
  PRIMITIVE_CHAR,
  PRIMITIVE_USHORT,
  PRIMITIVE_SHORT,
  PRIMITIVE_UINT,
  PRIMITIVE_INT,
  PRIMITIVE_ULONG,
  PRIMITIVE_LONG,
  PRIMITIVE_HALF,
  PRIMITIVE_FLOAT,
  PRIMITIVE_DOUBLE,
  PRIMITIVE_VOID,
  PRIMITIVE_ELLIPSIS,
  PRIMITIVE_IMAGE1D_T,
  PRIMITIVE_IMAGE1D_RO_T,
  PRIMITIVE_IMAGE1D_WO_T,
  PRIMITIVE_IMAGE1D_RW_T,
  PRIMITIVE_IMAGE2D_T,
  PRIMITIVE_IMAGE2D_RO_T,
  PRIMITIVE_IMAGE2D_WO_T,
  PRIMITIVE_IMAGE2D_RW_T,
  PRIMITIVE_IMAGE2D_DEPTH_T,
  PRIMITIVE_IMAGE2D_DEPTH_RO_T,
  PRIMITIVE_IMAGE2D_DEPTH_WO_T,
  PRIMITIVE_IMAGE2D_DEPTH_RW_T,
  PRIMITIVE_IMAGE3D_T,
  PRIMITIVE_IMAGE3D_RO_T,
  PRIMITIVE_IMAGE3D_WO_T,
  PRIMITIVE_IMAGE3D_RW_T,
  PRIMITIVE_IMAGE1D_BUFFER_T,
  PRIMITIVE_IMAGE1D_BUFFER_RO_T,
  PRIMITIVE_IMAGE1D_BUFFER_WO_T,
  PRIMITIVE_IMAGE1D_BUFFER_RW_T,
  PRIMITIVE_IMAGE1D_ARRAY_T,
  PRIMITIVE_IMAGE1D_ARRAY_RO_T,
  PRIMITIVE_IMAGE1D_ARRAY_WO_T,
  PRIMITIVE_IMAGE1D_ARRAY_RW_T,
  PRIMITIVE_IMAGE2D_ARRAY_T,
  PRIMITIVE_IMAGE2D_ARRAY_RO_T,
  PRIMITIVE_IMAGE2D_ARRAY_WO_T,
  PRIMITIVE_IMAGE2D_ARRAY_RW_T,
  PRIMITIVE_IMAGE2D_ARRAY_DEPTH_T,
  PRIMITIVE_IMAGE2D_ARRAY_DEPTH_RO_T,
  PRIMITIVE_IMAGE2D_ARRAY_DEPTH_WO_T,
  PRIMITIVE_IMAGE2D_ARRAY_DEPTH_RW_T,
  PRIMITIVE_EVENT_T,
  PRIMITIVE_CLK_EVENT_T,
  PRIMITIVE_QUEUE_T,
  PRIMITIVE_PIPE_T,
  PRIMITIVE_PIPE_RO_T,
  PRIMITIVE_PIPE_WO_T,
  PRIMITIVE_MEMORY_ORDER,
  PRIMITIVE_MEMORY_SCOPE,
  PRIMITIVE_SAMPLER_T,
  PRIMITIVE_NONE,
  PRIMITIVE_FIRST = PRIMITIVE_BOOL,
  PRIMITIVE_LAST = PRIMITIVE_SAMPLER_T,
  PRIMITIVE_FIRST_NAMED = PRIMITIVE_IMAGE1D_T,
  PRIMITIVE_NUM = PRIMITIVE_NONE
};

/// Pointer attributes: values 0 to 4 are address spaces, each equal to the
/// address-space number of its mangled code; values 5 to 7 are qualifiers.
enum TypeAttributeEnum {
  ATTR_PRIVATE,
  ATTR_GLOBAL,
  ATTR_CONSTANT,
  ATTR_LOCAL,
  ATTR_GENERIC,
  ATTR_RESTRICT,
  ATTR_VOLATILE,
  ATTR_CONST,
  ATTR_NONE,
  ATTR_ADDR_SPACE_FIRST = ATTR_PRIVATE,
  ATTR_ADDR_SPACE_LAST = ATTR_GENERIC,
  ATTR_NUM = ATTR_NONE
};

/// Mangled code of a primitive kind ("j", "Dh", "11ocl_image2d").
StringRef mangledPrimitiveString(TypePrimitiveEnum t);
/// Name of the IR struct type standing for a kind: "opencl." + readable name.
std::string llvmPrimitiveString(TypePrimitiveEnum t);
/// Readable name of a primitive kind ("float", "image2d_ro_t", "...").
StringRef readablePrimitiveString(TypePrimitiveEnum t);
/// Mangled code of a pointer attribute (empty for ATTR_PRIVATE).
StringRef getMangledAttribute(TypeAttributeEnum attribute);
/// Readable word of a pointer attribute ("__global", "const").
StringRef getReadableAttribute(TypeAttributeEnum attribute);
/// Substitution text of a candidate index: "S_", then "S" + base-36 of
/// (index - 1) + "_".
std::string getDuplicateString(int index);

enum TypeEnum {
  TYPE_ID_PRIMITIVE,
  TYPE_ID_POINTER,
  TYPE_ID_VECTOR,
  TYPE_ID_ATOMIC,
  TYPE_ID_BLOCK,
  TYPE_ID_STRUCTURE
};

struct TypeVisitor;

/// Base of every parameter type. Held through RefParamType.
struct ParamType {
  explicit ParamType(TypeEnum typeId) : typeId(typeId) {}
  ParamType(const ParamType &) = delete;
  ParamType &operator=(const ParamType &) = delete;
  virtual ~ParamType() = default;

  /// Calls the visitor's overload for the concrete class.
  virtual void accept(TypeVisitor *) const = 0;
  virtual std::string toString() const = 0;
  /// Structural equality; false for null or another class.
  virtual bool equals(const ParamType *) const = 0;

  TypeEnum getTypeId() const { return typeId; }

  // Reference counting for IntrusiveRefCntPtr. Plain, not atomic.
  void Retain() const { ++refCount; }
  void Release() const {
    if (--refCount == 0)
      delete this;
  }

private:
  mutable uint32_t refCount = 0;
  TypeEnum typeId;
};

using RefParamType = IntrusiveRefCntPtr<ParamType>;

struct PrimitiveType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_PRIMITIVE;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  explicit PrimitiveType(TypePrimitiveEnum primitive);

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  TypePrimitiveEnum getPrimitive() const { return primitive; }
  /// Changes the kind in place; every holder of this object sees it.
  void setPrimitive(TypePrimitiveEnum t);

protected:
  TypePrimitiveEnum primitive;
};

struct PointerType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_POINTER;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  /// A pointer with an empty attribute list: prints without an address-space
  /// word and mangles like a private pointer.
  explicit PointerType(const RefParamType type);
  PointerType(const RefParamType type, std::vector<TypeAttributeEnum> &&attrs);
  /// A new object sharing the pointee and copying the attribute list.
  PointerType(const PointerType &other);
  ~PointerType() override;

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  const RefParamType &getPointee() const { return pointee; }
  const std::vector<TypeAttributeEnum> &getAttributes() const {
    return attributes;
  }
  /// The attribute list is shared state: changes are seen by every holder.
  std::vector<TypeAttributeEnum> &getAttributes() { return attributes; }
  /// The address-space attribute of the list, ATTR_NONE without one.
  TypeAttributeEnum getAddressSpace() const;

protected:
  RefParamType pointee;
  std::vector<TypeAttributeEnum> attributes;
};

struct VectorType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_VECTOR;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  VectorType(const RefParamType type, int len);

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  const RefParamType &getElementType() const { return elementType; }
  int getLength() const { return len; }

protected:
  RefParamType elementType;
  int len;
};

struct AtomicType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_ATOMIC;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  explicit AtomicType(const RefParamType type);

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  const RefParamType &getBaseType() const { return baseType; }

protected:
  RefParamType baseType;
};

struct BlockType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_BLOCK;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  BlockType();
  ~BlockType() override;

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  unsigned getNumParams() const { return params.size(); }
  const RefParamType &getParam(unsigned index) const { return params[index]; }
  /// Replaces the parameter at `index`, appends when `index` equals the
  /// count, and does nothing when `index` is greater.
  void setParam(unsigned index, RefParamType type);

protected:
  std::vector<RefParamType> params;
};

/// A named type outside the primitive kinds. Keeps a view of its name: the
/// characters must outlive the object.
struct UserDefinedType : public ParamType {
  static constexpr TypeEnum enumTy = TYPE_ID_STRUCTURE;
  static bool classof(const ParamType *type) {
    return type->getTypeId() == enumTy;
  }

  explicit UserDefinedType(StringRef name);

  void accept(TypeVisitor *) const override;
  std::string toString() const override;
  bool equals(const ParamType *) const override;

  StringRef getName() const { return name; }

protected:
  StringRef name;
};

struct TypeVisitor {
  virtual void visit(const PrimitiveType *) = 0;
  virtual void visit(const VectorType *) = 0;
  virtual void visit(const PointerType *) = 0;
  virtual void visit(const AtomicType *) = 0;
  virtual void visit(const BlockType *) = 0;
  virtual void visit(const UserDefinedType *) = 0;
  virtual ~TypeVisitor() = default;
};

} // namespace reflection
} // namespace llvm

#endif // ZEMYX_COMMON_BUILTIN_NAMES_PARAMETERTYPE_H
