//===- DTransTypeMetadataPropagator.h - Metadata through rewrites -*- C++ -*-===//
//
// Hooks that keep DTrans type metadata true when a transform replaces
// values that carry it: a stack slot split into slices, calls re-created,
// appending arrays rebuilt. They only write metadata; where what they need
// is missing or has an unexpected shape they do nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSTYPEMETADATAPROPAGATOR_H
#define ZEMYX_DTRANS_DTRANSTYPEMETADATAPROPAGATOR_H

#include "llvm/ADT/MapVector.h"

#include <cstdint>

namespace llvm {

class AllocaInst;
class DataLayout;
class GlobalVariable;
class MDNode;
class StructType;
class Type;
class Value;

namespace dtransOP {

class DTransTypeMetadataPropagator {
public:
  /// NewAI replaces the bytes [Offset, Offset + Size) of OldAI: it gets the
  /// reference of the field, or the literal struct of the fields, it covers.
  void updateDTransMetadata(AllocaInst *NewAI, AllocaInst &OldAI, uint64_t Offset,
                            uint64_t Size);
  /// The fields [First, Last) of the (possibly nested) struct Ty that the
  /// byte range covers; *Descriptor becomes the descriptor of the struct
  /// where the range was found.
  bool identifyFieldRange(const DataLayout &DL, Type *Ty, MDNode **Descriptor, uint64_t Offset,
                          uint64_t Size, unsigned &First, unsigned &Last);
  MDNode *getDTransMDNode(StructType *Ty) const;

  static void copyDTransMetadata(Value *To, const Value *From);
  /// Dst, made of Src (and OtherSrc), gets an array of N of Src's elements.
  static void setGlobAppendingVarDTransMetadata(const GlobalVariable *Src,
                                                GlobalVariable *OtherSrc, GlobalVariable *Dst,
                                                uint64_t N);
  /// A new used list: an array of pointers to i8.
  static void setNewGlobVarArrayDTransMetadata(GlobalVariable *G);
  static void setGlobUsedVarDTransMetadata(GlobalVariable *Old, GlobalVariable *New, uint64_t N);

private:
  bool MapBuilt = false;
  bool HasDTransTypes = false;
  MapVector<StructType *, MDNode *> Descriptors;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPEMETADATAPROPAGATOR_H
