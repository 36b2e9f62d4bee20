#pragma once

#include "elf/ElfTypes.h"

#include <cstddef>
#include <string>

namespace CLElfLib {
class CElfReader;
}

namespace Zemyx::OpenCL::ELFUtils {

/// Reads a cached executable in place. Over bytes that are not a valid
/// container every query answers "none".
class CacheBinaryReader {
public:
  CacheBinaryReader(const void* data, size_t size);
  virtual ~CacheBinaryReader();
  CacheBinaryReader(const CacheBinaryReader&) = delete;
  CacheBinaryReader& operator=(const CacheBinaryReader&) = delete;

  /// Valid container with e_type 0xFF04.
  static bool IsValidCacheObject(const void* data, size_t size);
  /// The first index whose section name equals `name`, else -1.
  static int GetSectionIndexByName(CLElfLib::CElfReader* reader, const std::string& name);

  bool IsCachedObject() const;
  /// The named section's size; 0 when there is none; -1 without a reader.
  int GetSectionSize(const char* name) const;
  /// The named section's bytes, or null.
  const void* GetSectionData(const char* name) const;
  const CLElfLib::SElf64Header* GetElfHeader() const;

private:
  CLElfLib::CElfReader* m_pReader;
};

} // namespace Zemyx::OpenCL::ELFUtils
