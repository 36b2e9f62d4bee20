/*
 * Writes a whole program as one unlabelled sequence of fields and reads it back in the same order,
 * handing each kernel's part to KernelSerialState. Serialize writes a single layout, while
 * Deserialize also accepts an older one, chosen by the binary version held in the status object.
 * That version therefore has to be set before Deserialize runs. Lists are stored as a 32-bit count
 * followed by their entries.
 */
#include "serialization/ProgramSerialState.h"

#include "serialization/SerializationStatus.h"
#include "serialization/Serializer.h"

namespace Zemyx::OpenCL::DeviceBackend {

namespace {
// Smallest encodings, used to bound counts read from a stream.
constexpr size_t MinPresenceSize = 1;
constexpr size_t MinStringSize = sizeof(int32_t);
// Two strings, access kind, flag and size.
constexpr size_t MinGlobalVariableSize = 4 + 4 + 4 + 1 + 8;

void serialStrings(const std::vector<std::string>& texts, IOutputStream& stream) {
  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(texts.size()), stream);
  for (const std::string& text : texts)
    Serializer::SerialString(text, stream);
}

// Replaces whatever `texts` held; a count of zero leaves it empty.
void deserialStrings(std::vector<std::string>& texts, IInputStream& stream) {
  const uint32_t count = Serializer::DeserialCount(stream, MinStringSize);
  texts.assign(count, std::string());
  for (std::string& text : texts)
    Serializer::DeserialString(text, stream);
}
} // namespace

void ProgramSerialState::Serialize(IOutputStream& stream, SerializationStatus* status) const {
  Serializer::SerialString(BuildLog, stream);
  Serializer::SerialPrimitive<uint32_t>(ProfilingKind, stream);

  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(Kernels.size()), stream);
  for (const auto& kernel : Kernels) {
    Serializer::SerialPointerHint(kernel.get(), stream);
    if (kernel)
      kernel->Serialize(stream, status);
  }

  Serializer::SerialPrimitive<uint64_t>(GlobalVariableTotalSize, stream);
  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(GlobalVariables.size()), stream);
  for (const GlobalVariableRecord& variable : GlobalVariables) {
    Serializer::SerialString(variable.Name, stream);
    Serializer::SerialString(variable.SecondName, stream);
    Serializer::SerialPrimitive<uint32_t>(variable.AccessKind, stream);
    Serializer::SerialPrimitive<uint8_t>(variable.Flag, stream);
    Serializer::SerialPrimitive<uint64_t>(variable.Size, stream);
  }

  serialStrings(GlobalCtors, stream);
  serialStrings(GlobalDtors, stream);
}

void ProgramSerialState::Deserialize(IInputStream& stream, SerializationStatus* status) {
  Serializer::DeserialString(BuildLog, stream);
  // Binaries below version 17 are read as having no profiling kind: taking one from them would
  // consume the kernel count and shift every later field. ProfilingKind then keeps its value and
  // the hook is not called.
  if (status->GetBinaryVersion() >= 17) {
    Serializer::DeserialPrimitive<uint32_t>(ProfilingKind, stream);
    // The hook is optional, and calling an empty std::function would throw std::bad_function_call.
    if (ProfilingKind != 0 && LoadProfileLib)
      LoadProfileLib();
  }

  const uint32_t kernelCount = Serializer::DeserialCount(stream, MinPresenceSize);
  // Collected locally, so a throw while reading a kernel frees those read so far and leaves
  // Kernels unchanged.
  std::vector<std::unique_ptr<KernelSerialState>> kernels;
  for (uint32_t i = 0; i < kernelCount; ++i) {
    // Skipping closes the gap: present, absent, present yields two kernels, and writing the state
    // again stores a count of 2.
    if (!Serializer::DeserialPointerHint(stream))
      continue;
    auto kernel = std::make_unique<KernelSerialState>();
    kernel->Deserialize(stream, status);
    kernels.push_back(std::move(kernel));
  }
  Kernels = std::move(kernels);

  Serializer::DeserialPrimitive<uint64_t>(GlobalVariableTotalSize, stream);
  // A record takes at least 4 + 4 + 4 + 1 + 8 = 21 bytes, so a count of 5 needs at least 105 more
  // bytes.
  const uint32_t variableCount = Serializer::DeserialCount(stream, MinGlobalVariableSize);
  GlobalVariables.assign(variableCount, GlobalVariableRecord());
  for (GlobalVariableRecord& variable : GlobalVariables) {
    Serializer::DeserialString(variable.Name, stream);
    Serializer::DeserialString(variable.SecondName, stream);
    Serializer::DeserialPrimitive<uint32_t>(variable.AccessKind, stream);
    Serializer::DeserialPrimitive<uint8_t>(variable.Flag, stream);
    Serializer::DeserialPrimitive<uint64_t>(variable.Size, stream);
  }

  deserialStrings(GlobalCtors, stream);
  deserialStrings(GlobalDtors, stream);
}

} // namespace Zemyx::OpenCL::DeviceBackend
