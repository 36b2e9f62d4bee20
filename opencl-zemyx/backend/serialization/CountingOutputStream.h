#pragma once

#include "serialization/IOutputStream.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// Counts what would be written; stores nothing and never fails.
class CountingOutputStream : public IOutputStream {
public:
  void Write(const char*, size_t size) override { m_count += size; }
  size_t GetCount() const { return m_count; }

private:
  size_t m_count = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
