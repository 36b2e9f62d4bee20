#include "kernel/KernelJITProperties.h"

#include "serialization/Serializer.h"

namespace Zemyx::OpenCL::DeviceBackend {

void KernelJITProperties::Serialize(IOutputStream& stream, SerializationStatus*) const {
  Serializer::SerialBool(m_useTesko, stream);
  Serializer::SerialPrimitive<uint32_t>(m_vectorSize, stream);
}

void KernelJITProperties::Deserialize(IInputStream& stream, SerializationStatus*) {
  Serializer::DeserialBool(m_useTesko, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_vectorSize, stream);
}

} // namespace Zemyx::OpenCL::DeviceBackend
