#include "serialization/SerializationStatus.h"

#include "serialization/Serializer.h"

namespace Zemyx::OpenCL::DeviceBackend {

void SerializationStatus::SerializeVersion(IOutputStream& stream) const {
  Serializer::SerialPrimitive<uint32_t>(m_streamVersion[0], stream);
  Serializer::SerialPrimitive<uint32_t>(m_streamVersion[1], stream);
}

// The words are read back and kept, never checked: the binary version of the
// container decides the layout.
void SerializationStatus::DeserialVersion(IInputStream& stream) {
  Serializer::DeserialPrimitive<uint32_t>(m_streamVersion[0], stream);
  Serializer::DeserialPrimitive<uint32_t>(m_streamVersion[1], stream);
}

void SerializationStatus::SetPointerMark(const std::string& name, void* pointer) {
  m_pointerMarks[name] = pointer;
}

void* SerializationStatus::GetPointerMark(const std::string& name) const {
  auto it = m_pointerMarks.find(name);
  return it == m_pointerMarks.end() ? nullptr : it->second;
}

} // namespace Zemyx::OpenCL::DeviceBackend
