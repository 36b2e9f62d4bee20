//===- DTransUtils.h - IR queries shared by the data-layout code -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSUTILS_H
#define ZEMYX_DTRANS_DTRANSUTILS_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {

class CallBase;
class Function;
class Instruction;
class StructType;
class TargetLibraryInfo;
class Type;
class Value;

namespace dtrans {

/// F is the library function Name. Where LLVM's library table knows the
/// name, only while the target has it; names the table does not know (the
/// exception and parallel run-time entry points) by name alone.
bool isAvailableLibraryFunction(const Function &F, StringRef Name, const TargetLibraryInfo &TLI);

/// The statically known callee of Call, looking through pointer casts and
/// aliases; null for an indirect call.
Function *getCalledFunction(const CallBase &Call);

/// V is a constant integer; its value, saturated to 64 bits, goes to Out
/// when Out is given.
bool isValueConstant(const Value *V, uint64_t *Out = nullptr);
/// V is a constant integer equal to Size.
bool isValueEqualToSize(const Value *V, uint64_t Size);
/// V is a multiple of Size, looking through zext, sext, mul and constant
/// shifts; false for a null V or Size 0.
bool isValueMultipleOfSize(const Value *V, uint64_t Size);

/// Ty contains a pointer. Identified structs count as pointer-free: their
/// pointers belong to their own description.
bool hasPointerType(Type *Ty);
/// A pointer occurs anywhere inside S, looking through nested structs
/// (identified ones too), arrays and vectors.
bool hasOpaquePointerFields(StructType *S);

/// V has a use and every user is a memset of V (pointer casts stripped).
bool valueOnlyUsedForMemset(Value *V);
/// No use of Loaded matters: at most it is written back to Address.
bool isLoadedValueUnused(Value *Loaded, Value *Address);
/// A call of llvm.type.test or llvm.assume.
bool isTypeTestRelatedIntrinsic(const Instruction *I);
/// The callee is a one-block stub that only throws.
bool isDummyFuncWithUnreachable(const CallBase *Call, const TargetLibraryInfo &TLI);
/// V = A * K + C (or A << K + C) with A an argument of its function, and
/// every caller passes a constant N for A: true when every N * K + C is
/// greater than Size (GreaterThan) or a multiple of Size (not GreaterThan).
bool traceNonConstantValue(Value *V, uint64_t Size, bool GreaterThan);

} // namespace dtrans
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSUTILS_H
