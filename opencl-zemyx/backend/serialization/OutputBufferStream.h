#pragma once

#include "serialization/IOutputStream.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// Writes into a caller's buffer of fixed capacity. A write that would pass
/// the end copies nothing and throws "Program serializing count is out of
/// range.".
class OutputBufferStream : public IOutputStream {
public:
  OutputBufferStream(char* buffer, size_t capacity)
      : m_buffer(buffer), m_capacity(capacity) {}
  void Write(const char* data, size_t size) override;
  size_t GetPosition() const { return m_position; }

private:
  char* m_buffer;
  size_t m_capacity;
  size_t m_position = 0; // invariant: m_position <= m_capacity
};

} // namespace Zemyx::OpenCL::DeviceBackend
