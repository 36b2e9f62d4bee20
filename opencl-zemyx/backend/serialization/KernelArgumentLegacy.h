#pragma once

#include "kernel_abi/KernelArgument.h"

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend {

/// A kernel argument as the serialized program stores it (16 bytes).
struct KernelArgumentLegacy {
  uint32_t Kind = 0;
  uint32_t Size = 0;
  uint32_t Reserved = 0; // always 0
  uint32_t Offset = 0;

  /// The argument record; the memory-object flag is not stored and reads as
  /// false.
  llvm::KernelArgument toNew() const {
    llvm::KernelArgument argument;
    argument.Kind = Kind;
    argument.Size = Size;
    argument.Offset = Offset;
    argument.IsMemoryObject = false;
    return argument;
  }
};
static_assert(sizeof(KernelArgumentLegacy) == 16);

inline KernelArgumentLegacy cvtToKernelArgumentLegacy(const llvm::KernelArgument& argument) {
  KernelArgumentLegacy legacy;
  legacy.Kind = argument.Kind;
  legacy.Size = argument.Size;
  legacy.Offset = argument.Offset;
  return legacy;
}

} // namespace Zemyx::OpenCL::DeviceBackend
