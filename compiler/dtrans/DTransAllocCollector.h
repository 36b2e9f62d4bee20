//===- DTransAllocCollector.h - The program's own allocators ----*- C++ -*-===//
//
// Finds the functions of a program that behave like malloc or free: thin
// wrappers around a library allocation or release, and allocators that go
// through a memory-manager object and keep its pointer ahead of the block.
// Calls of a recorded function then count as allocations or frees.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSALLOCCOLLECTOR_H
#define ZEMYX_DTRANS_DTRANSALLOCCOLLECTOR_H

#include "DTransAllocation.h"

#include "llvm/ADT/MapVector.h"

#include <cstdint>
#include <functional>
#include <map>

namespace llvm {

class CallBase;
class Function;
class Module;
class TargetLibraryInfo;

namespace dtransOP {

class TypeMetadataReader;

class DTransAllocCollector {
public:
  enum AllocStatus : uint32_t {
    NotUserAlloc = 0,
    MallocLike,
    MallocWithStoredMMPtr,
    MallocThisSize,
    FreeLike,
    FreeWithStoredMMPtr,
    FreeThisPtr,
  };
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;

  DTransAllocCollector(TypeMetadataReader &Reader, GetTLIFn GetTLI)
      : Reader(Reader), GetTLI(std::move(GetTLI)) {}

  /// Fills the table; once, before any query.
  void populateAllocDeallocTable(const Module &M);

  /// The library kind, else the kind of a recorded user allocator.
  dtrans::AllocKind getAllocFnKind(const CallBase *Call, const TargetLibraryInfo &TLI) const;
  dtrans::FreeKind getFreeFnKind(const CallBase *Call, const TargetLibraryInfo &TLI) const;
  /// A call of a throwing stub with the (structure pointer, integer)
  /// signature, or of a recorded (structure pointer, size) allocator.
  bool isUserAllocOrDummyFunc(const CallBase *Call) const;
  /// The same with the (structure pointer, i8*) signature and frees.
  bool isUserFreeOrDummyFunc(const CallBase *Call) const;
  static bool isDummyFuncWithThisAndIntArgs(const CallBase *Call, const TargetLibraryInfo &TLI,
                                            TypeMetadataReader &Reader);

  /// NotUserAlloc for a function that is not recorded.
  AllocStatus getAllocStatus(const Function *F) const;
  const std::map<const Function *, AllocStatus> &getTable() const { return Table; }

  AllocStatus analyzeForMallocStatus(const Function *F) const;
  AllocStatus analyzeForFreeStatus(const Function *F) const;
  bool isMallocWithStoredMMPtr(const Function *F) const;
  bool isFreeWithStoredMMPtr(const Function *F) const;

private:
  const Function *calledUserFunction(const CallBase *Call) const;

  TypeMetadataReader &Reader;
  GetTLIFn GetTLI;
  /// Ordered by address, each function at most once.
  std::map<const Function *, AllocStatus> Table;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSALLOCCOLLECTOR_H
