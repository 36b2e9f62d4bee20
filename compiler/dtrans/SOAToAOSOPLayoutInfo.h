//===- SOAToAOSOPLayoutInfo.h - Structures of arrays, recognised -*- C++ -*-===//
//
// Recognises a structure whose fields point to two or three separately
// allocated array classes of one shape (counters, an element buffer and
// perhaps a pointer to a shared allocator interface): the layout check on
// the types, then the check of the methods of the structure and of its
// array classes. Only the recognition; nothing is rewritten.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_SOATOAOSOPLAYOUTINFO_H
#define ZEMYX_DTRANS_SOATOAOSOPLAYOUTINFO_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class Function;
class Module;

namespace dtransOP {

class DTransStructType;
class DTransType;
class TypeMetadataReader;

namespace soatoaosOP {

/// The pointee of S's field Field.
DTransType *getOPSOAArrayType(DTransStructType *S, unsigned Field);
/// The pointee of an array class's field Field (its element buffer).
DTransType *getOPSOAElementType(DTransStructType *ArrayClass, unsigned Field);
/// The structure F is a method of, from F's metadata.
DTransStructType *getOPStructTypeOfMethod(Function *F, TypeMetadataReader &Reader);

class SOAToAOSOPLayoutInfo {
public:
  /// Ty is a structure of 2 or 3 fields pointing to array classes of one
  /// shape (plus padding and at most one allocator interface).
  bool populateLayoutInformation(DTransType *Ty);

  DTransStructType *getStruct() const { return S; }
  DTransStructType *getAllocatorInterface() const { return AllocatorInterface; }
  ArrayRef<unsigned> getArrayFieldIndices() const { return ArrayFieldIdx; }
  ArrayRef<unsigned> getOtherArrayFieldIndices() const { return OtherArrayFieldIdx; }
  unsigned getElementFieldIndex() const { return ElementFieldIdx; }
  /// The array class of S's field Field, as a structure.
  DTransStructType *getArrayClass(unsigned Field) const;
  /// The element type of the array class of S's field Field.
  DTransType *getElementType(unsigned Field) const;

protected:
  DTransStructType *S = nullptr;
  DTransStructType *AllocatorInterface = nullptr;
  SmallVector<unsigned, 3> ArrayFieldIdx;
  SmallVector<unsigned, 3> OtherArrayFieldIdx;
  unsigned ElementFieldIdx = -1U;
};

class SOAToAOSOPCFGInfo : public SOAToAOSOPLayoutInfo {
public:
  /// Collects the methods of S and of each array class and checks their
  /// count, size and parameters. Only after populateLayoutInformation
  /// succeeded.
  bool populateCFGInformation(Module &M, TypeMetadataReader &Reader, bool RespectLimits,
                              bool RequireDefinitions);
  /// The methods of S, then those of each array class.
  void collectFuncs(SmallPtrSet<Function *, 20> *Out) const;

  ArrayRef<Function *> getStructMethods() const { return StructMethods; }
  /// The methods of the array class of the K-th array field index.
  ArrayRef<Function *> getArrayMethods(unsigned K) const { return ArrayMethods[K]; }

private:
  bool checkArrayMethod(Function *F, TypeMetadataReader &Reader, DTransType *Element,
                        DTransStructType *ArrayClass, bool RespectLimits,
                        bool RequireDefinitions) const;

  SmallVector<Function *, 10> StructMethods;
  SmallVector<SmallVector<Function *, 10>, 3> ArrayMethods;
};

} // namespace soatoaosOP
} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_SOATOAOSOPLAYOUTINFO_H
