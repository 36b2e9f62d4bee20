#pragma once

#include "serialization/KernelSerialState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

/// A program-scope global variable as the serialized program stores it; the
/// address in JIT memory is never stored.
struct GlobalVariableRecord {
  std::string Name;
  std::string SecondName;
  uint32_t AccessKind = 0;
  uint8_t Flag = 0;
  uint64_t Size = 0;

  bool operator==(const GlobalVariableRecord&) const = default;
};

/// A program as the ".ocl.meta" stream carries it: build log, profiling
/// kind, kernels, global variables, and global constructor and destructor
/// names.
struct ProgramSerialState {
  std::string BuildLog;
  uint32_t ProfilingKind = 0;
  /// Entries are never null: an absent kernel in the stream is skipped.
  std::vector<std::unique_ptr<KernelSerialState>> Kernels;
  uint64_t GlobalVariableTotalSize = 0;
  std::vector<GlobalVariableRecord> GlobalVariables;
  std::vector<std::string> GlobalCtors;
  std::vector<std::string> GlobalDtors;
  /// Called during Deserialize as soon as a nonzero profiling kind is read.
  std::function<void()> LoadProfileLib;

  void Serialize(IOutputStream& stream, SerializationStatus* status) const;
  /// Fills an empty state. Counts are bounded by the bytes left in the stream
  /// before anything is allocated for them.
  void Deserialize(IInputStream& stream, SerializationStatus* status);
};

} // namespace Zemyx::OpenCL::DeviceBackend
