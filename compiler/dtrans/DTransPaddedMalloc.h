//===- DTransPaddedMalloc.h - Padding known for pointer values --*- C++ -*-===//
//
// Heap blocks of the padded-allocation scheme are over-allocated so that a
// vector loop may read a little past their last element; pointers into them
// carry an llvm.ptr.annotation "padded <N> bytes". These queries tell the
// loop optimiser and the vectoriser how much padding is known.
//
// Applications can write the same annotation string themselves (OpenCL C
// `annotate`, SPIR-V UserSemantic), so annotations count only in a module
// that carries the compiler's own "zemyx.padded-malloc" module flag. Without
// it every query answers 0.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSPADDEDMALLOC_H
#define ZEMYX_DTRANS_DTRANSPADDEDMALLOC_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class Module;
class Value;

/// The module flag that makes padded annotations count.
inline constexpr StringLiteral PaddedMallocModuleFlag = "zemyx.padded-malloc";

/// Bytes of padding known to follow the block V points into; 0 when none is
/// known (always 0 outside a module with the padded-allocation flag).
int getPaddingForValue(Value *V);

/// The bound of the run-time counter of padded allocations
/// ("dtrans-paddedmalloc-limit").
unsigned getPaddedMallocLimit();

/// M carries the padded-allocation flag with a non-zero value.
bool hasPaddedMallocMark(const Module &M);

/// Removes the padded-allocation flag from M; true when it was there. Every
/// module that comes from outside the compiler goes through this.
bool stripPaddedMallocMark(Module &M);

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSPADDEDMALLOC_H
