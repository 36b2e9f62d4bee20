//===- TypeAlignment.h - Layout of the explicit kernel arguments -*- C++ -*-===//
//
// Sizes and alignments of the explicit arguments inside the argument buffer.
// Structs and block literals are packed directly behind the previous
// argument; every other argument starts at a multiple of its own size
// (vectors of their full width, 3-element vectors as 4).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_KERNEL_ABI_TYPEALIGNMENT_H
#define ZEMYX_COMMON_KERNEL_ABI_TYPEALIGNMENT_H

#include "kernel_abi/KernelArgument.h"

#include <cstddef>

namespace llvm {

/// Values of KernelArgument::Kind. The numbers are stored in program
/// binaries and in the metadata list "kernel_arg_properties".
enum KernelArgumentKind : uint32_t {
  KARG_INT = 0,
  KARG_FLOAT = 2,
  KARG_DOUBLE = 3,
  KARG_VECTOR = 4,
  KARG_VECTOR_BYREF = 5,
  KARG_SAMPLER_INT = 6,
  KARG_STRUCT = 7,
  KARG_LOCAL_PTR = 8,
  KARG_GLOBAL_PTR = 9,
  KARG_CONSTANT_PTR = 10,
  KARG_IMAGE_2D = 11,
  KARG_IMAGE_2D_DEPTH = 12,
  KARG_IMAGE_3D = 13,
  KARG_IMAGE_2D_ARRAY = 14,
  KARG_IMAGE_2D_ARRAY_DEPTH = 15,
  KARG_IMAGE_1D = 16,
  KARG_IMAGE_1D_ARRAY = 17,
  KARG_IMAGE_1D_BUFFER = 18,
  KARG_BLOCK_LITERAL = 19,
  KARG_QUEUE = 20,
  KARG_SAMPLER_OBJECT = 21,
  KARG_PIPE = 22,
  KARG_CLK_EVENT = 23,
  KARG_HALF = 24
};

class TypeAlignment {
public:
  /// Bytes the argument takes in the buffer.
  static size_t getSize(const KernelArgument &Arg);
  /// Alignment of the argument's offset; 0 for packed kinds.
  static size_t getAlignment(const KernelArgument &Arg);
  /// `Offset` rounded up to a multiple of `Alignment`; unchanged for 0.
  static size_t align(size_t Alignment, size_t Offset);

  /// Element count and element bytes of the packed size of kinds 4 and 5.
  static unsigned vectorCount(const KernelArgument &Arg) {
    return Arg.Size & 0xFFFFu;
  }
  static unsigned vectorElementBytes(const KernelArgument &Arg) {
    return Arg.Size >> 16;
  }
};

} // namespace llvm

#endif // ZEMYX_COMMON_KERNEL_ABI_TYPEALIGNMENT_H
