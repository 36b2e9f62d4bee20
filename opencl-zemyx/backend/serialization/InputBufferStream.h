#pragma once

#include "serialization/IOutputStream.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// Reads from a caller's buffer. A read that would pass the end copies
/// nothing and throws "Program deserializing count is out of range.".
class InputBufferStream : public IInputStream {
public:
  InputBufferStream(const char* buffer, size_t size)
      : m_buffer(buffer), m_size(size) {}
  void Read(char* data, size_t size) override;
  size_t GetRemainingSize() const override { return m_size - m_position; }
  size_t GetPosition() const { return m_position; }

private:
  const char* m_buffer;
  size_t m_size;
  size_t m_position = 0; // invariant: m_position <= m_size
};

} // namespace Zemyx::OpenCL::DeviceBackend
