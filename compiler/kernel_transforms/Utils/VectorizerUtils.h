//===- VectorizerUtils.h - Helpers of the vector-variant passes -*- C++ -*-===//
//
// Stateless helpers that build plain IR for the passes that work on vector
// code.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H

namespace llvm {

class Instruction;
class Value;

namespace VectorizerUtils {

/// A vector of `Width` lanes of `V`: an "insert" of `V` at lane 0 into an
/// undefined vector, then a "vector" shuffle with an all-zero mask, both
/// before `InsertBefore`. They take `V`'s debug location when `V` is an
/// instruction, none otherwise.
Value *createBroadcast(Value *V, unsigned Width, Instruction *InsertBefore);

} // namespace VectorizerUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_VECTORIZERUTILS_H
