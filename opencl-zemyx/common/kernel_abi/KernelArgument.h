#pragma once

#include <cstdint>

namespace llvm {

/// One explicit kernel argument: how it is laid out in the argument buffer.
/// The kind numbers are stored in program binaries and in the metadata list
/// "kernel_arg_properties".
struct KernelArgument {
  uint32_t Kind = 0;
  /// Byte size; for the vector kinds 4 and 5 the element byte size in the
  /// high 16 bits and the element count in the low 16 bits.
  uint32_t Size = 0;
  /// Offset inside the explicit-argument block of the argument buffer.
  uint32_t Offset = 0;
  bool IsMemoryObject = false;

  bool operator==(const KernelArgument&) const = default;
};

} // namespace llvm
