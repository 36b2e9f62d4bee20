/*
 * Writes a kernel's state as a flat run of fields and rebuilds it from the same run. The fields
 * carry no labels, so Serialize and Deserialize must visit them in the same order and at the same
 * width, and a change to one needs the matching change in the other. Lists go out as a 32-bit
 * count followed by their entries, and an optional object is preceded by a presence mark. Argument
 * positions and memory-object indexes are checked against values read earlier, so those checks
 * depend on the order too.
 */
#include "serialization/KernelSerialState.h"

#include "exceptions/Exceptions.h"
#include "kernel/CPUJITContainer.h"
#include "serialization/KernelArgumentLegacy.h"
#include "serialization/SerializationStatus.h"
#include "serialization/Serializer.h"

namespace Zemyx::OpenCL::DeviceBackend {

namespace {
// Smallest encodings, used to bound counts read from a stream.
constexpr size_t MinArgumentSize = sizeof(KernelArgumentLegacy);
constexpr size_t MinIndexSize = sizeof(uint32_t);
// A null container takes nothing beyond its presence mark, so an entry can be this short.
constexpr size_t MinPresenceSize = 1;

/// Bytes an argument takes in the explicit-argument block.
uint64_t ArgumentByteSize(const llvm::KernelArgument& argument) {
  // The vector kinds keep the element size and count in the two halves.
  if (argument.Kind == 4 || argument.Kind == 5)
    return uint64_t(argument.Size >> 16) * (argument.Size & 0xFFFF);
  // Other kinds hold their byte size directly. For kind 4 or 5, a Size of 0x00040008 gives 4 * 8 =
  // 32 bytes instead.
  return argument.Size;
}

// SerializationService::ReloadProgram catches this exception type and returns an error code,
// passing the text on through `why`.
[[noreturn]] void throwInvalidKernel(const std::string& what) {
  throw Exceptions::SerializationException("invalid kernel in program binary: " + what,
                                           CL_DEV_ERROR_FAIL);
}
} // namespace

void KernelSerialState::Serialize(IOutputStream& stream, SerializationStatus* status) const {
  Serializer::SerialString(Name, stream);
  Serializer::SerialPrimitive<uint32_t>(FPControlMask, stream);
  Serializer::SerialPrimitive<uint32_t>(FPControlValue, stream);

  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(ExplicitArguments.size()), stream);
  for (const llvm::KernelArgument& argument : ExplicitArguments) {
    KernelArgumentLegacy legacy = cvtToKernelArgumentLegacy(argument);
    Serializer::SerialPrimitive<uint32_t>(legacy.Kind, stream);
    Serializer::SerialPrimitive<uint32_t>(legacy.Size, stream);
    Serializer::SerialPrimitive<uint32_t>(legacy.Reserved, stream);
    Serializer::SerialPrimitive<uint32_t>(legacy.Offset, stream);
  }
  Serializer::SerialPrimitive<uint32_t>(ExplicitArgumentBufferSize, stream);
  Serializer::SerialPrimitive<uint32_t>(ArgumentBufferAlignment, stream);

  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(MemoryObjectArgumentIndexes.size()),
                                        stream);
  for (uint32_t index : MemoryObjectArgumentIndexes)
    Serializer::SerialPrimitive<uint32_t>(index, stream);

  // The mark is written even for null, since the reader uses it to decide whether a body follows.
  Serializer::SerialPointerHint(Properties.get(), stream);
  if (Properties)
    Properties->Serialize(stream, status);

  Serializer::SerialPrimitive<uint32_t>(static_cast<uint32_t>(JITContainers.size()), stream);
  for (const auto& container : JITContainers) {
    Serializer::SerialPointerHint(container.get(), stream);
    if (container)
      container->Serialize(stream, status);
  }
}

void KernelSerialState::Deserialize(IInputStream& stream, SerializationStatus* status) {
  Serializer::DeserialString(Name, stream);
  Serializer::DeserialPrimitive<uint32_t>(FPControlMask, stream);
  Serializer::DeserialPrimitive<uint32_t>(FPControlValue, stream);

  const uint32_t argumentCount = Serializer::DeserialCount(stream, MinArgumentSize);
  ExplicitArguments.resize(argumentCount);
  for (llvm::KernelArgument& argument : ExplicitArguments) {
    KernelArgumentLegacy legacy;
    Serializer::DeserialPrimitive<uint32_t>(legacy.Kind, stream);
    Serializer::DeserialPrimitive<uint32_t>(legacy.Size, stream);
    // Read only to move the stream on to Offset; toNew() drops the value.
    Serializer::DeserialPrimitive<uint32_t>(legacy.Reserved, stream);
    Serializer::DeserialPrimitive<uint32_t>(legacy.Offset, stream);
    argument = legacy.toNew();
  }
  // The block size follows the arguments in the stream, so their bounds can be checked only now.
  // With a block of 24 bytes, an 8-byte argument at offset 16 just fits, while at offset 20 only
  // 24 - 20 = 4 bytes remain and it throws. Testing the offset first keeps that subtraction from
  // wrapping.
  Serializer::DeserialPrimitive<uint32_t>(ExplicitArgumentBufferSize, stream);
  Serializer::DeserialPrimitive<uint32_t>(ArgumentBufferAlignment, stream);

  // The runner writes each argument at its offset into a block of this size.
  for (const llvm::KernelArgument& argument : ExplicitArguments)
    if (argument.Offset > ExplicitArgumentBufferSize ||
        ArgumentByteSize(argument) > ExplicitArgumentBufferSize - argument.Offset)
      throwInvalidKernel("argument outside the argument block");

  const uint32_t indexCount = Serializer::DeserialCount(stream, MinIndexSize);
  MemoryObjectArgumentIndexes.resize(indexCount);
  for (uint32_t& index : MemoryObjectArgumentIndexes) {
    Serializer::DeserialPrimitive<uint32_t>(index, stream);
    // ExplicitArguments already has its final size: with 3 arguments, indexes 0 to 2 pass and 3
    // throws.
    if (index >= ExplicitArguments.size())
      throwInvalidKernel("memory-object argument index beyond the arguments");
  }

  if (Serializer::DeserialPointerHint(stream)) {
    auto properties = std::make_unique<KernelProperties>();
    properties->Deserialize(stream, status);
    Properties = std::move(properties);
  }

  const uint32_t containerCount = Serializer::DeserialCount(stream, MinPresenceSize);
  JITContainers.clear();
  JITContainers.reserve(containerCount);
  for (uint32_t i = 0; i < containerCount; ++i) {
    if (!Serializer::DeserialPointerHint(stream)) {
      // The null entry keeps the later containers at the positions they had when written.
      JITContainers.push_back(nullptr);
      continue;
    }
    // Nothing read here tells the concrete type, so every present entry becomes a CPUJITContainer.
    auto container = std::make_unique<CPUJITContainer>();
    container->Deserialize(stream, status);
    JITContainers.push_back(std::move(container));
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
