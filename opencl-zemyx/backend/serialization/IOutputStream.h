#pragma once

#include <cstddef>

namespace Zemyx::OpenCL::DeviceBackend {

/// Sink of a serialized program.
class IOutputStream {
public:
  virtual ~IOutputStream() = default;
  virtual void Write(const char* data, size_t size) = 0;
};

/// Source of a serialized program. Besides reading, it tells how many bytes
/// are left, so that readers bound every count taken from the stream before
/// they allocate for it.
class IInputStream {
public:
  virtual ~IInputStream() = default;
  virtual void Read(char* data, size_t size) = 0;
  /// Bytes that a Read may still consume.
  virtual size_t GetRemainingSize() const = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
