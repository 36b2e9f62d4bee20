/*
 * Copies the next bytes of the caller's buffer out and moves the position past them.
 */
#include "serialization/InputBufferStream.h"

#include "exceptions/Exceptions.h"

#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

void InputBufferStream::Read(char* data, size_t size) {
  // Subtracting cannot wrap, whereas m_position + size could for a huge size.
  if (size > m_size - m_position)
    throw Exceptions::DeviceBackendExceptionBase(
        "Program deserializing count is out of range.", CL_DEV_ERROR_FAIL);
  if (size == 0)
    return;
  std::memmove(data, m_buffer + m_position, size);
  m_position += size;
}

} // namespace Zemyx::OpenCL::DeviceBackend
