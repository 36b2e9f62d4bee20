#pragma once

#include "elf/ElfTypes.h"

#include <cstddef>

namespace CLElfLib {
class CElfWriter;
}

namespace Zemyx::OpenCL::ELFUtils {

/// Writes a cached executable (e_type 0xFF04).
class CacheBinaryWriter {
public:
  CacheBinaryWriter(CLElfLib::E_EH_MACHINE machine, CLElfLib::E_EH_FLAGS flags);
  virtual ~CacheBinaryWriter();
  CacheBinaryWriter(const CacheBinaryWriter&) = delete;
  CacheBinaryWriter& operator=(const CacheBinaryWriter&) = delete;

  /// Adds a section of type 0 with a copy of the data; false when the
  /// section does not fit the container's 32-bit sizes.
  bool AddSection(const char* name, const char* data, size_t size);
  /// The image size, 0 when the layout fails.
  size_t GetBinarySize() const;
  /// Lays the image into a buffer of GetBinarySize() bytes; once only.
  bool GetBinary(char* buffer) const;

private:
  CLElfLib::CElfWriter* m_pWriter;
};

} // namespace Zemyx::OpenCL::ELFUtils
