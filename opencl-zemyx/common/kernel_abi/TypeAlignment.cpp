//===- TypeAlignment.cpp - Layout of the explicit kernel arguments --------===//

#include "kernel_abi/TypeAlignment.h"

namespace llvm {

size_t TypeAlignment::getSize(const KernelArgument &Arg) {
  switch (Arg.Kind) {
  case KARG_VECTOR:
  case KARG_VECTOR_BYREF:
    return size_t(vectorCount(Arg)) * vectorElementBytes(Arg);
  case KARG_SAMPLER_INT:
    return 4;
  default:
    return Arg.Size;
  }
}

size_t TypeAlignment::getAlignment(const KernelArgument &Arg) {
  switch (Arg.Kind) {
  case KARG_VECTOR:
  case KARG_VECTOR_BYREF: {
    size_t count = vectorCount(Arg);
    size_t elementBytes = vectorElementBytes(Arg);
    // A 3-element vector is aligned like a 4-element one.
    return count * elementBytes + (count == 3 ? elementBytes : 0);
  }
  case KARG_SAMPLER_INT:
    return 4;
  case KARG_STRUCT:
  case KARG_BLOCK_LITERAL:
    return 0;
  default:
    return Arg.Size;
  }
}

size_t TypeAlignment::align(size_t Alignment, size_t Offset) {
  if (Alignment == 0)
    return Offset;
  if ((Alignment & (Alignment - 1)) == 0)
    return (Alignment + Offset - 1) & ~(Alignment - 1);
  // Integers of odd widths and arrays have sizes that are not powers of two;
  // the mask form would not give a multiple for them.
  return (Offset + Alignment - 1) / Alignment * Alignment;
}

} // namespace llvm
