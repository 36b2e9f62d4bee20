//===- DTransAllocation.h - Allocation and free call kinds ------*- C++ -*-===//
//
// Which calls allocate or release memory, and where their size, count and
// pointer arguments are. Library knowledge only; the program's own
// allocators map onto the user kinds through the allocation collector.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSALLOCATION_H
#define ZEMYX_DTRANS_DTRANSALLOCATION_H

#include "llvm/ADT/SmallPtrSet.h"

#include <cstdint>

namespace llvm {

class CallBase;
class GetElementPtrInst;
class TargetLibraryInfo;
class Value;

namespace dtrans {

enum AllocKind : uint8_t {
  NotAllocation = 0,
  Malloc,
  Calloc,
  Realloc,
  UserAlloc,
  UserAllocMemManager,
  UserAllocThisSize,
  NewLike,
};

enum FreeKind : uint8_t {
  NotFree = 0,
  Free,
  UserFree,
  UserFreeMemManager,
  UserFreeThisPtr,
  Delete,
};

/// "none" for an argument index.
constexpr unsigned NoArgument = ~0u;

/// Our names of the kinds, as the printers show them.
const char *getAllocKindName(AllocKind Kind);
const char *getFreeKindName(FreeKind Kind);

/// Library classification only: never a user kind.
AllocKind getAllocFnKind(const CallBase *Call, const TargetLibraryInfo &TLI);
/// The size and count argument indices of an allocation of Kind (not
/// NotAllocation); NoArgument where there is none.
void getAllocSizeArgs(AllocKind Kind, const CallBase *Call, unsigned &SizeArg,
                      unsigned &CountArg, const TargetLibraryInfo &TLI);
/// Inserts the size and count arguments that the call has and, for
/// Realloc, the reallocated pointer.
void collectSpecialAllocArgs(AllocKind Kind, const CallBase *Call,
                             SmallPtrSet<const Value *, 3> &Args, const TargetLibraryInfo &TLI);
/// The same, given the indices getAllocSizeArgs found for the call.
void collectSpecialAllocArgs(AllocKind Kind, const CallBase *Call, unsigned SizeArg,
                             unsigned CountArg, SmallPtrSetImpl<const Value *> &Args);

/// LLVM finds a freed operand.
bool isFreeFn(const CallBase *Call, const TargetLibraryInfo &TLI);
/// A plain call (not an invoke) of an available library operator delete.
bool isDeleteFn(const CallBase *Call, const TargetLibraryInfo &TLI);
/// The freed pointer's argument: 1 for UserFreeThisPtr or a callee that is
/// not statically known, else 0.
void getFreePtrArg(FreeKind Kind, const CallBase *Call, unsigned &PtrArg,
                   const TargetLibraryInfo &TLI);
void collectSpecialFreeArgs(FreeKind Kind, const CallBase *Call,
                            SmallPtrSetImpl<const Value *> &Args, const TargetLibraryInfo &TLI);

/// G steps back, by a constant or by an alignment mask, inside a Malloc or
/// NewLike block that was allocated with a constant header and moved
/// forward past it. *Kind gets the allocation's kind even on false.
bool analyzeGEPAsAllocationResult(GetElementPtrInst *G, const TargetLibraryInfo &TLI,
                                  CallBase **Call, AllocKind *Kind);

} // namespace dtrans
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSALLOCATION_H
