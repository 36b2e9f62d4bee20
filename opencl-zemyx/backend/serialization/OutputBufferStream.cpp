/*
 * Appends bytes to the caller's buffer and moves the position past them.
 */
#include "serialization/OutputBufferStream.h"

#include "exceptions/Exceptions.h"

#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

void OutputBufferStream::Write(const char* data, size_t size) {
  // Subtracting cannot wrap, whereas m_position + size could for a huge size.
  if (size > m_capacity - m_position)
    throw Exceptions::DeviceBackendExceptionBase(
        "Program serializing count is out of range.", CL_DEV_ERROR_FAIL);
  if (size == 0)
    return;
  std::memmove(m_buffer + m_position, data, size);
  m_position += size;
}

} // namespace Zemyx::OpenCL::DeviceBackend
