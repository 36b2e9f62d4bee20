//===- DTransTypeMetadataBuilder.h - Writing DTrans type metadata -*- C++ -*-===//
//
// The writers of the type metadata format, for passes that create new
// functions, globals or structures. What they write, TypeMetadataReader
// reads back to the same uniqued types.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSTYPEMETADATABUILDER_H
#define ZEMYX_DTRANS_DTRANSTYPEMETADATABUILDER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class AttributeSet;
class Function;
class LLVMContext;
class MDNode;
class Metadata;
class Value;

namespace dtransOP {

class DTransFunctionType;

class DTransTypeMetadataBuilder {
public:
  /// Sets the function node of a function, the type node of an instruction
  /// or any other global value, replacing what was there; null removes it.
  static void addDTransMDNode(Value &V, MDNode *MD);
  /// Rewrites F's function node and index attributes for T; a null T leaves
  /// no trace of a DTrans signature.
  static void setDTransFuncMetadata(Function *F, DTransFunctionType *T);
  /// !{"L", i32 count, refs...}.
  static MDNode *createLiteralStructMetadata(LLVMContext &Ctx, ArrayRef<Metadata *> FieldRefs);
};

/// The index attributes of return values (attribute index 0) and
/// parameters (index i + 1).
class DTransTypeAttributeUtil {
public:
  /// Appends Ref to List and sets the index attribute at AttrIndex to the
  /// new length of List.
  static void AddDTransFuncIndexAttribute(Function *F, Metadata *Ref, unsigned AttrIndex,
                                          SmallVectorImpl<Metadata *> &List);
  static void RemoveDTransFuncIndexAttribute(Function *F, unsigned AttrIndex);
  /// The attribute's decimal value; 0 when it is absent or not a decimal
  /// number that fits 32 bits.
  static unsigned GetMetadataIndex(const AttributeSet &Attrs);
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPEMETADATABUILDER_H
