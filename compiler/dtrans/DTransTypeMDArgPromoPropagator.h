//===- DTransTypeMDArgPromoPropagator.h - Metadata of promoted arguments -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSTYPEMDARGPROMOPROPAGATOR_H
#define ZEMYX_DTRANS_DTRANSTYPEMDARGPROMOPROPAGATOR_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <utility>

namespace llvm {

class Function;
class MDNode;
class Module;
class StructType;
class Type;

namespace dtransOP {

/// The reference of a struct field, from the module's descriptors.
class DTransMDFieldNodeRetriever {
public:
  /// Maps M's descriptors, unless M is the module already mapped.
  void ParseAllTypesTag(Module *M);
  /// The reference of field Field of S, descending into structs held by
  /// value; null when there is none.
  MDNode *GetNodeForField(Function *F, StructType *S, unsigned Field);

private:
  Module *Mapped = nullptr;
  MapVector<StructType *, MDNode *> Descriptors;
};

/// One argument promotion: initialize, any number of addArg, then
/// setMDAttributes.
class DTransTypeMDArgPromoPropagator : public DTransMDFieldNodeRetriever {
public:
  void initialize(Function *OldF);
  /// The part of PartType at byte Offset, loaded through the old pointer
  /// parameter OldArgNo, became parameter NewArgNo.
  void addArg(Type *PartType, unsigned OldArgNo, unsigned NewArgNo, unsigned Offset);
  /// Rebuilds NewF's function node and index attributes.
  void setMDAttributes(Function *NewF);

private:
  Function *OldF = nullptr;
  MDNode *OldNode = nullptr;
  SmallVector<std::pair<unsigned, MDNode *>, 4> Promoted;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPEMDARGPROMOPROPAGATOR_H
