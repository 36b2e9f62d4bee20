#pragma once

#include "elf/ElfTypes.h"

#include <cstddef>
#include <string>

namespace CLElfLib {
class CElfReader;
}

namespace Zemyx::OpenCL::ELFUtils {

/// Reads a cached executable in place. Over bytes that are not a valid
/// container, or whose checksum is absent or wrong, every query answers
/// "none": a cached executable is only ever one this platform wrote.
class CacheBinaryReader {
public:
  CacheBinaryReader(const void* data, size_t size);
  virtual ~CacheBinaryReader();
  CacheBinaryReader(const CacheBinaryReader&) = delete;
  CacheBinaryReader& operator=(const CacheBinaryReader&) = delete;

  /// Valid container with e_type 0xFF04 and a verified checksum.
  static bool IsValidCacheObject(const void* data, size_t size);
  /// The first index whose section name equals `name`, else -1.
  static int GetSectionIndexByName(CLElfLib::CElfReader* reader, const std::string& name);

  bool IsCachedObject() const;
  /// The named section's size; 0 when there is none or without a reader.
  size_t GetSectionSize(const char* name) const;
  /// The named section's bytes, or null.
  const void* GetSectionData(const char* name) const;
  const CLElfLib::SElf64Header* GetElfHeader() const;

private:
  CLElfLib::CElfReader* m_pReader;
};

} // namespace Zemyx::OpenCL::ELFUtils
