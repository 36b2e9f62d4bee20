#include "serialization/Serializer.h"

#include "exceptions/Exceptions.h"

#include <cstring>
#include <limits>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {
[[noreturn]] void throwCountOutOfRange() {
  throw Exceptions::DeviceBackendExceptionBase(
      "Program deserializing count is out of range.", CL_DEV_ERROR_FAIL);
}
} // namespace

void Serializer::SerialString(const std::string& text, IOutputStream& stream) {
  size_t length = std::strlen(text.c_str());
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw Exceptions::SerializationException("String too long to serialize",
                                             CL_DEV_ERROR_FAIL);
  SerialPrimitive<int32_t>(static_cast<int32_t>(length), stream);
  stream.Write(text.data(), length);
}

void Serializer::DeserialString(std::string& text, IInputStream& stream) {
  int32_t length = 0;
  DeserialPrimitive<int32_t>(length, stream);
  if (length == 0)
    return;
  if (length < 0)
    throw Exceptions::SerializationException("Cannot Allocate Memory",
                                             CL_DEV_ERROR_FAIL);
  if (static_cast<size_t>(length) > stream.GetRemainingSize())
    throwCountOutOfRange();
  std::string value(static_cast<size_t>(length), '\0');
  stream.Read(value.data(), value.size());
  text = std::move(value);
}

uint32_t Serializer::DeserialCount(IInputStream& stream, size_t minRecordSize) {
  uint32_t count = 0;
  DeserialPrimitive<uint32_t>(count, stream);
  if (minRecordSize != 0 && count > stream.GetRemainingSize() / minRecordSize)
    throwCountOutOfRange();
  return count;
}

} // namespace Zemyx::OpenCL::DeviceBackend
