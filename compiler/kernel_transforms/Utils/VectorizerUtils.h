//===- VectorizerUtils.h - Helpers of the vector-variant passes -*- C++ -*-===//
//
// Stateless helpers that build plain IR for the passes that work on vector
// code, and the options of kernel vectorisation that the pipelines read.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

namespace Intrinsic {
typedef unsigned ID;
} // namespace Intrinsic

class CallInst;
class IRBuilderBase;
class Instruction;
class ShuffleVectorInst;
class Type;
class Value;
struct VFInfo;
struct VFParameter;

/// "sycl-enable-o0-vectorization" (initially false): kernels are vectorised
/// at O0 as well.
extern bool SYCLEnableO0Vectorization;
/// "sycl-enable-subgroup-emulation" (initially true): kernels whose
/// sub-groups are not vectorised run them emulated.
extern bool SYCLEnableSubGroupEmulation;
/// "sycl-enable-byval-byref-function-call-vectorization" (initially false):
/// kernels calling functions that take `byval` or `byref` arguments and that
/// have sub-groups, are called once per kernel or are indirect-call
/// wrappers may still be vectorised.
extern bool SYCLEnableByvalByrefFunctionCallVectorization;
/// "sycl-enable-vector-variant-passes" (initially true): called functions
/// and function pointers get the vector variants their callers need.
extern bool SYCLEnableVectorVariantPasses;

namespace VectorizerUtils {

/// A placeholder through which a kernel calls a function-pointer table
/// ("__zemyx_indirect_call..."); IndirectCallLowering replaces its calls.
inline bool isIndirectCallFunction(StringRef Name) {
  return Name.starts_with("__zemyx_indirect_call");
}
/// A placeholder that asks for a SIMD variant of a function
/// ("__zemyx_create_simd_variant...").
inline bool isSimdVariantCreator(StringRef Name) {
  return Name.starts_with("__zemyx_create_simd_variant");
}

/// One entry "T(f,g)" of a "vector_function_ptrs" value: the table and the
/// functions it is to hold, in order.
struct FunctionPtrTable {
  StringRef Table;
  SmallVector<StringRef, 4> Functions;
};
/// The entries of a "vector_function_ptrs" value, "T(f,g),U(h)": an entry
/// without "(" or without the ")" that ends it is skipped; nothing is read
/// past the value.
SmallVector<FunctionPtrTable, 4> parseFunctionPtrTables(StringRef Value);

/// A vector of `Width` lanes of `V`: an "insert" of `V` at lane 0 into an
/// undefined vector, then a "vector" shuffle with an all-zero mask, both
/// before `InsertBefore`. They take `V`'s debug location when `V` is an
/// instruction, none otherwise.
Value *createBroadcast(Value *V, unsigned Width, Instruction *InsertBefore);

/// The vector length of a decoded vector variant (its known minimum lane
/// count).
unsigned getVFLength(const VFInfo &Info);
/// A vector parameter, or the trailing mask of a masked variant.
bool VFParamIsVector(const VFParameter &Param);
/// A parameter passed unchanged to every lane.
bool VFParamIsUniform(const VFParameter &Param);
/// The variant's last parameter is the mask; false without parameters.
bool VFIsMasked(const VFInfo &Info);

/// The mask argument of a masked vector variant from the i1 vector `Mask`:
/// sign-extended to integers of `CharacteristicType`'s width ("maskext"; 8
/// bits for i1), then bit-cast to vectors of it when it is no integer
/// ("maskcast").
Value *createVectorMaskArg(IRBuilderBase &Builder, Type *CharacteristicType, Value *Mask);

/// `V` as a value of type `Ty`, built before `InsertBefore`. Values of
/// different sizes in bits go through `convertUsingShuffle` when it applies;
/// otherwise a non-integer is bit-cast to the integer of its size ("cast1"),
/// that integer is zero-extended or truncated to `Ty`'s size ("conv"), which
/// is the result for an integer `Ty`. A last bit-cast ("cast_val") makes
/// `Ty`; none when the type already is `Ty`. Null for types no bit-cast
/// reaches (pointers, aggregates).
Value *bitCastValToType(Value *V, Type *Ty, Instruction *InsertBefore);
/// For fixed vectors `V` and `Ty` of one element type: a shuffle of `V`
/// keeping its first lanes, up to `Ty`'s length, and undefined lanes after
/// them; unnamed, before `InsertBefore`, with its debug location. Null for
/// any other pair of types.
Value *convertUsingShuffle(Value *V, Type *Ty, Instruction *InsertBefore);
/// `S` keeps the first lanes of its first operand, in order, and no more
/// lanes than it has.
bool isShuffleVectorTruncate(ShuffleVectorInst *S);
/// When `S` widens a vector whose first lanes are the `n` lanes of the fixed
/// vector type `Ty` (its mask starts 0, 1, ..., n - 1, all within its first
/// operand), that first operand; otherwise null.
Value *isExtendedByShuffle(ShuffleVectorInst *S, Type *Ty);
/// When `I` ends a chain of `insertelement`s at constant lanes below the
/// lane count of the narrower vector type `Ty` that starts at an undefined
/// or poison vector of `I`'s type, the same lanes inserted into an undefined
/// `Ty` (a new chain right after `I`); otherwise null.
Value *isInsertEltExtend(Instruction *I, Type *Ty);
/// The first of `Candidates` at least as wide as `Ty` that
/// `convertUsingShuffle` converts, converted before `InsertBefore`; null when
/// none.
Value *canRootInputByShuffle(ArrayRef<Value *> Candidates, Type *Ty,
                             Instruction *InsertBefore);

/// The value of type `Ty` that the argument `Arg` of the built-in call
/// `Call` carries through the calling convention's re-shaping (a temporary
/// passed by pointer, casts, widening shuffles, element insertions), or
/// null. May build the value before `Call` (or, for a function argument, at
/// the start of the function).
Value *rootInputArgument(Value *Arg, Type *Ty, CallInst *Call);
/// `rootInputArgument` against the type of the built-in's parameter `Index`
/// as its mangled name declares it; null when the name does not say.
Value *rootInputArgumentBySignature(Value *Arg, unsigned Index, CallInst *Call);
/// The value of type `Ty` that stands for the result of `Call`: `Ret` is the
/// call, or the temporary through which the built-in returns its result.
/// For a call whose result is re-shaped by casts or truncating shuffles,
/// its low bits are built as the root after the call and its users are moved
/// to it. Null, changing nothing, when none stands for it.
Value *rootReturnValue(Value *Ret, Type *Ty, CallInst *Call);

/// Calls of the intrinsic do not use a pointer argument's memory or let the
/// pointer escape (annotations, assumptions, debug markers, invariant and
/// lifetime markers): a private array they take may still be laid out per
/// lane.
bool isSafeIntrinsic(Intrinsic::ID ID);

} // namespace VectorizerUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
