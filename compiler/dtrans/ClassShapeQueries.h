//===- ClassShapeQueries.h - Source classes seen in DTrans types -*- C++ -*-===//
//
// Queries that look at a module in terms of the classes of its source
// program: a function whose first parameter points to a structure is a
// method of that structure, a structure whose only field is another
// structure is a derived class, and a structure holding only a
// virtual-function-table pointer is an interface without data. All of them
// work on DTrans types; none of them changes anything.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_CLASSSHAPEQUERIES_H
#define ZEMYX_DTRANS_CLASSSHAPEQUERIES_H

#include <utility>

namespace llvm {

class Function;

namespace dtransOP {

class DTransFunctionType;
class DTransLibraryInfo;
class DTransStructType;
class DTransType;
class TypeMetadataReader;

/// The function type of a function from its metadata, or else from the
/// library signatures.
class FunctionTypeResolver {
public:
  FunctionTypeResolver(TypeMetadataReader &Reader, DTransLibraryInfo &LibraryInfo)
      : Reader(Reader), LibraryInfo(LibraryInfo) {}

  /// The metadata's type when it is a function type, else the library
  /// signature; null when neither knows F.
  DTransFunctionType *getFunctionType(const Function *F);

private:
  TypeMetadataReader &Reader;
  DTransLibraryInfo &LibraryInfo;
};

/// The structure F is a method of: F has a parameter and its metadata type
/// is a function type whose first parameter points to that structure.
DTransStructType *getClassType(const Function *F, TypeMetadataReader &Reader);

/// F's class, and whether it could not be told: a pointer first parameter
/// with no known function type is unknown while F has uses.
std::pair<DTransStructType *, bool> getClassTypeOrUnknown(const Function *F,
                                                          FunctionTypeResolver &Resolver);

/// A pointer to a pointer to a function type.
bool isPtrToVFTable(DTransType *Ty);
/// Ty when it is a non-literal, sized structure; otherwise null.
DTransStructType *getValidStructTy(DTransType *Ty);
/// The element of a pointer; null for other kinds.
DTransType *getPointeeType(DTransType *Ty);
/// An array of 8-bit integers.
bool isPotentialPaddingField(DTransType *Ty);
/// The only field's type of a valid one-field structure (its base class).
DTransType *getBaseClassOfSimpleDerivedClass(DTransType *Ty);
/// Ty when it is a valid structure whose only field is a
/// virtual-function-table pointer.
DTransStructType *getStructWithNoRealData(DTransType *Ty);
/// Ty is an interface without data and is Recorded, or becomes it while
/// Recorded is null: the one interface a family of classes shares.
bool isRecordedStructWithNoRealData(DTransType *Ty, DTransStructType *&Recorded);
/// A class with one element pointer, two 32-bit integers, one 8-bit
/// integer, at most one table pointer and at most one pointer to an
/// interface without data. Element and Allocator receive the element
/// pointer's pointee and that interface (null when absent).
bool isVectorLikeClass(DTransType *Ty, DTransType **Element, DTransStructType **Allocator);
/// A derived class whose base class is vector-like.
bool isDerivedTypeVectorClass(DTransType *Ty);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_CLASSSHAPEQUERIES_H
