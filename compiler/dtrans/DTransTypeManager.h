//===- DTransTypeManager.h - Creating and uniquing DTrans types -*- C++ -*-===//
//
// One manager per client object (no per-context singleton): two managers of
// one context hold unrelated types. The manager owns every type it creates,
// in one allocator, and destroys each exactly once when it is destroyed.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSTYPEMANAGER_H
#define ZEMYX_DTRANS_DTRANSTYPEMANAGER_H

#include "DTransTypes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Allocator.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace llvm {
namespace dtransOP {

class DTransTypeManager {
public:
  explicit DTransTypeManager(LLVMContext &Ctx);
  ~DTransTypeManager();
  DTransTypeManager(const DTransTypeManager &) = delete;
  DTransTypeManager &operator=(const DTransTypeManager &) = delete;

  LLVMContext &getContext() const { return Ctx; }

  /// No check of the LLVM type's kind.
  DTransAtomicType *getOrCreateAtomicType(Type *Ty);
  DTransPointerType *getOrCreatePointerType(DTransType *Element);
  DTransArrayType *getOrCreateArrayType(DTransType *Element, uint64_t N);
  DTransVectorType *getOrCreateVectorType(DTransType *Element, uint64_t N);
  /// Entries may be null.
  DTransFunctionType *getOrCreateFunctionType(DTransType *Ret, ArrayRef<DTransType *> Params,
                                              bool IsVarArg);
  /// The identified struct of Ty's name (identity is by name, not by
  /// StructType*); a new one has an empty field per element of Ty, or no
  /// fields and the opaque flag when Ty has no body.
  /// Created, when given, tells whether the struct is new.
  DTransStructType *getOrCreateStructType(StructType *Ty, bool *Created = nullptr);
  /// Uniqued by structural comparison with every literal struct so far.
  DTransStructType *getOrCreateLiteralStructType(LLVMContext &Ctx,
                                                 ArrayRef<DTransType *> Fields);
  /// Never creates.
  DTransStructType *getStructType(StringRef Name) const;
  /// Every identified struct, in the name table's (hash) order.
  std::vector<DTransStructType *> getIdentifiedStructTypes() const;

  /// Makes room for Count more pointer types, so that a reader that is
  /// about to make up to that many does not rehash the table as it grows.
  void reservePointerTypes(size_t Count) { PointerTypes.reserve(PointerTypes.size() + Count); }

  /// Every type of the manager, in creation order.
  ArrayRef<DTransType *> types() const { return AllTypes; }

  /// Whether the DTrans type of Ty can be derived from Ty alone.
  bool isSimpleType(Type *Ty) const;
  /// The DTrans type of a simple LLVM type; null where a pointer is met.
  DTransType *getOrCreateSimpleType(Type *Ty);

private:
  /// A function type with the hash of its entries, so that a lookup
  /// reads the type behind an entry only when the hashes agree.
  struct FunctionTypeEntry {
    unsigned Hash;
    DTransFunctionType *Ty;
  };
  struct FunctionTypeKey {
    unsigned Hash;
    DTransType *Ret;
    ArrayRef<DTransType *> Params;
    bool IsVarArg;
  };
  struct FunctionTypeInfo {
    static FunctionTypeEntry getEmptyKey() {
      return {0, DenseMapInfo<DTransFunctionType *>::getEmptyKey()};
    }
    static FunctionTypeEntry getTombstoneKey() {
      return {0, DenseMapInfo<DTransFunctionType *>::getTombstoneKey()};
    }
    static unsigned getHashValue(const FunctionTypeEntry &E) { return E.Hash; }
    static unsigned getHashValue(const FunctionTypeKey &K) { return K.Hash; }
    static bool isEqual(const FunctionTypeEntry &A, const FunctionTypeEntry &B) {
      return A.Ty == B.Ty;
    }
    static bool isEqual(const FunctionTypeKey &K, const FunctionTypeEntry &E);
  };

  template <typename T> T *record(T *Ty) {
    AllTypes.push_back(Ty);
    if constexpr (std::is_same_v<T, DTransStructType>)
      Structs.push_back(Ty);
    return Ty;
  }

  LLVMContext &Ctx;
  /// Every type, in the order they are made; declared first, so that it
  /// outlives the tables that point into it.
  BumpPtrAllocator TypeAllocator;
  std::vector<DTransType *> AllTypes;
  /// The structs among them, which alone are destroyed one by one.
  std::vector<DTransStructType *> Structs;
  DenseMap<Type *, DTransAtomicType *> AtomicTypes;
  StringMap<DTransStructType *> StructTypes;
  DenseMap<DTransType *, DTransPointerType *> PointerTypes;
  DenseMap<std::pair<DTransType *, uint64_t>, DTransArrayType *> ArrayTypes;
  DenseMap<std::pair<DTransType *, uint64_t>, DTransVectorType *> VectorTypes;
  SmallVector<DTransStructType *, 32> LiteralStructTypes;
  DenseSet<FunctionTypeEntry, FunctionTypeInfo> FunctionTypes;
};

/// Shortcuts for clients that build types by hand.
class DTransTypeBuilder {
public:
  explicit DTransTypeBuilder(DTransTypeManager &TM) : TM(TM) {}

  DTransAtomicType *getVoidTy() const;
  DTransAtomicType *getIntNTy(unsigned N) const;
  DTransPointerType *getPointerToTy(DTransType *Ty) const { return TM.getOrCreatePointerType(Ty); }
  DTransFunctionType *getFunctionType(DTransType *Ret, ArrayRef<DTransType *> Params,
                                      bool IsVarArg) const {
    return TM.getOrCreateFunctionType(Ret, Params, IsVarArg);
  }
  DTransStructType *getStructTy(StructType *Ty) const { return TM.getOrCreateStructType(Ty); }
  /// Gives field I of S the candidate Types[I] for every field of S; Types
  /// must have at least as many entries as S has fields.
  void populateDTransStructType(DTransStructType *S, ArrayRef<DTransType *> Types) const;

private:
  DTransTypeManager &TM;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPEMANAGER_H
