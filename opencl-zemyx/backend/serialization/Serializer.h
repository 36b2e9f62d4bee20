#pragma once

#include "serialization/IOutputStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Zemyx::OpenCL::DeviceBackend {

/// Encoding of the stream's primitives: little-endian, no padding; strings as
/// a signed 32-bit length and the bytes; a presence byte (0 present, else
/// absent) before optional objects.
class Serializer {
public:
  template <class T> static void SerialPrimitive(const T& value, IOutputStream& stream) {
    static_assert(std::is_integral_v<T>, "integers only");
    stream.Write(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  template <class T> static void DeserialPrimitive(T& value, IInputStream& stream) {
    static_assert(std::is_integral_v<T>, "integers only");
    stream.Read(reinterpret_cast<char*>(&value), sizeof(T));
  }
  static void SerialBool(bool value, IOutputStream& stream) {
    SerialPrimitive<uint8_t>(value ? 1 : 0, stream);
  }
  static void DeserialBool(bool& value, IInputStream& stream) {
    uint8_t byte = 0;
    DeserialPrimitive<uint8_t>(byte, stream);
    value = byte != 0;
  }

  /// Writes the text up to its first NUL.
  static void SerialString(const std::string& text, IOutputStream& stream);
  /// A length of 0 leaves `text` as it is. A negative length throws
  /// SerializationException "Cannot Allocate Memory"; a length beyond the
  /// bytes left throws "Program deserializing count is out of range." before
  /// anything is allocated.
  static void DeserialString(std::string& text, IInputStream& stream);

  /// Presence byte: 0 when the object exists.
  static void SerialPointerHint(const void* pointer, IOutputStream& stream) {
    SerialPrimitive<uint8_t>(pointer ? 0 : 1, stream);
  }
  /// True when the presence byte says the object exists.
  static bool DeserialPointerHint(IInputStream& stream) {
    uint8_t byte = 1;
    DeserialPrimitive<uint8_t>(byte, stream);
    return byte == 0;
  }

  /// Reads a u32 count of records and checks that `count` records of at least
  /// `minRecordSize` bytes each fit in what is left of the stream; otherwise
  /// throws "Program deserializing count is out of range.".
  static uint32_t DeserialCount(IInputStream& stream, size_t minRecordSize);
};

} // namespace Zemyx::OpenCL::DeviceBackend
