//===- VectorizerUtils.h - Helpers of the vector-variant passes -*- C++ -*-===//
//
// Stateless helpers that build plain IR for the passes that work on vector
// code, and the options of kernel vectorisation that the pipelines read.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

namespace Intrinsic {
typedef unsigned ID;
} // namespace Intrinsic

class IRBuilderBase;
class Instruction;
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

/// Calls of the intrinsic do not use a pointer argument's memory or let the
/// pointer escape (annotations, assumptions, debug markers, invariant and
/// lifetime markers): a private array they take may still be laid out per
/// lane.
bool isSafeIntrinsic(Intrinsic::ID ID);

} // namespace VectorizerUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
