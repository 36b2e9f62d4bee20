#pragma once

#include "kernel_abi/KernelArgument.h"
#include "kernel/IKernelJITContainer.h"
#include "kernel/KernelProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

/// The part of a back-end kernel that a serialized program carries: name,
/// floating-point control, argument layout, properties and JIT entry points.
struct KernelSerialState {
  std::string Name;
  uint32_t FPControlMask = 0;
  uint32_t FPControlValue = 0;
  std::vector<llvm::KernelArgument> ExplicitArguments;
  uint32_t ExplicitArgumentBufferSize = 0;
  uint32_t ArgumentBufferAlignment = 0;
  std::vector<uint32_t> MemoryObjectArgumentIndexes;
  std::unique_ptr<KernelProperties> Properties;
  /// Entries may be null (an absent container in the stream).
  std::vector<std::unique_ptr<IKernelJITContainer>> JITContainers;

  void Serialize(IOutputStream& stream, SerializationStatus* status) const;
  /// Fills an empty state. Counts are bounded by the bytes left in the stream
  /// before anything is allocated for them. An argument that does not lie
  /// inside the argument block, or a memory-object index that names no
  /// argument, throws SerializationException.
  void Deserialize(IInputStream& stream, SerializationStatus* status);
};

} // namespace Zemyx::OpenCL::DeviceBackend
