//===- DTransLibraryInfo.h - DTrans signatures of library calls -*- C++ -*-===//
//
// Library functions and intrinsics are only declared in a module and carry
// no function metadata; this table gives the DTrans types of a chosen set
// of them, built in the client's manager and cached per function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSLIBRARYINFO_H
#define ZEMYX_DTRANS_DTRANSLIBRARYINFO_H

#include "llvm/ADT/DenseMap.h"

#include <functional>

namespace llvm {

class Function;
class Module;
class TargetLibraryInfo;

namespace dtransOP {

class DTransFunctionType;
class DTransPointerType;
class DTransType;
class DTransTypeManager;

class DTransLibraryInfo {
public:
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;

  DTransLibraryInfo(DTransTypeManager &TM, GetTLIFn GetTLI)
      : TM(TM), GetTLI(std::move(GetTLI)) {}

  /// Prepares the building blocks of the signatures; once per module,
  /// before any query.
  void initialize(Module &M);

  /// The signature of F; null when F is not covered. Non-null answers are
  /// cached.
  DTransFunctionType *getDTransFunctionType(const Function *F);
  DTransType *getFunctionReturnType(const Function *F);
  /// Parameter I (below the parameter count: the caller's limit).
  DTransType *getFunctionArgumentType(const Function *F, unsigned I);

  /// The pointer to the C library's FILE struct, when the manager knows it.
  DTransPointerType *findIOPtrType(Module &M);
  /// The pointer to the parallel run-time's source-location struct, when a
  /// ".kmpc_loc..." global names one the manager knows.
  DTransPointerType *findIdentTStructType(Module &M);

private:
  DTransFunctionType *getDTransFunctionTypeImpl(const Function *F);
  DTransFunctionType *getLibraryFunctionType(const Function *F);
  DTransFunctionType *getIntrinsicType(const Function *F);

  DTransTypeManager &TM;
  GetTLIFn GetTLI;
  DTransType *Int1 = nullptr;
  DTransType *Int8 = nullptr;
  DTransType *Int32 = nullptr;
  DTransType *Int64 = nullptr;
  DTransType *SizeT = nullptr;
  DTransType *MetadataTy = nullptr;
  DTransType *VoidTy = nullptr;
  DTransType *Int8Ptr = nullptr;
  DTransType *Int32Ptr = nullptr;
  DTransType *Int64Ptr = nullptr;
  DTransType *IOPtr = nullptr;
  DTransType *IdentPtr = nullptr;
  DTransType *CriticalName = nullptr;
  DTransType *CriticalNamePtr = nullptr;
  DenseMap<const Function *, DTransFunctionType *> Cache;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSLIBRARYINFO_H
