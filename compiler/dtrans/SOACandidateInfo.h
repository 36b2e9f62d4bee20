//===- SOACandidateInfo.h - Classes made of vector-like members -*- C++ -*-===//
//
// Recognises a class made of two or more vector-like member objects that
// share one allocator interface, and collects the functions that belong to
// it: its methods, the methods of its members and the helpers whose results
// those methods pass on.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_SOACANDIDATEINFO_H
#define ZEMYX_DTRANS_SOACANDIDATEINFO_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class Function;
class Module;

namespace dtransOP {

class DTransStructType;
class DTransType;
class TypeMetadataReader;

class SOACandidateInfo {
public:
  explicit SOACandidateInfo(TypeMetadataReader &Reader) : Reader(&Reader) {}

  /// A valid structure of 3 or 4 fields: pointers to at least two
  /// vector-like members and to exactly one allocator interface, and
  /// padding arrays. Records it as the candidate.
  bool isCandidateType(DTransType *Ty);
  /// An interface without data; the first one seen is the allocator
  /// interface, and only it passes afterwards.
  bool isStructWithNoRealData(DTransType *Ty);
  /// Ty, or its base class, is vector-like with the recorded allocator
  /// interface: records it as the member of field FieldIndex.
  bool collectTypesIfVectorClass(DTransType *Ty, int FieldIndex);
  /// The candidate's methods and, through the functions they reach, the
  /// members' methods. Strict also asks for bodies and 4 to 16 bounded
  /// methods per member.
  bool collectMemberFunctions(Module &M, bool Strict);
  /// Adds the functions of the candidate and its members to Out, and the
  /// helpers whose results the candidate's methods pass on.
  void collectFuncs(Module &M, SmallSetVector<Function *, 32> *Out);

  DTransStructType *getCandidate() const { return Candidate; }
  DTransStructType *getAllocatorInterface() const { return AllocatorInterface; }
  ArrayRef<int> getVectorFieldIndices() const { return VectorFieldIndices; }
  ArrayRef<Function *> getCandidateMethods() const { return CandidateMethods.getArrayRef(); }
  /// The methods of the member at FieldIndex found so far.
  ArrayRef<Function *> getMemberMethods(int FieldIndex) const;
  DTransType *getElementType(int FieldIndex) const { return ElementTypes.lookup(FieldIndex); }

private:
  bool walkCalls(Function *F, bool Strict, SmallPtrSetImpl<Function *> &Visited);

  DTransStructType *Candidate = nullptr;
  DTransStructType *AllocatorInterface = nullptr;
  SmallVector<int, 4> VectorFieldIndices;
  SmallSetVector<Function *, 16> CandidateMethods;
  DenseMap<int, SmallSetVector<DTransType *, 2>> MemberTypes;
  SmallPtrSet<DTransType *, 8> AllMemberTypes;
  DenseMap<int, SmallSetVector<Function *, 16>> MemberMethods;
  DenseMap<int, DTransType *> ElementTypes;
  TypeMetadataReader *Reader;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_SOACANDIDATEINFO_H
