#pragma once

#include "elf/ElfTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace CLElfLib {

/// The 128-bit BLAKE3 of an image of at least 64 bytes, its checksum fields
/// read as zero.
std::array<uint8_t, ChecksumSize> ComputeImageChecksum(const char* data, size_t size);

/// Reads a container in place; never copies or owns the image.
class CElfReader {
public:
  /// True when the bytes are a well-formed container: header and every
  /// section header wholly inside, every section's data inside (checked
  /// without wrap-around), a NUL-terminated string table holding every name,
  /// and no byte before, between or after the parts.
  static bool IsValidElf64(const char* data, size_t size);
  /// A reader over valid bytes, null otherwise.
  static CElfReader* Create(const char* data, size_t size);
  static void Delete(CElfReader* reader);
  /// The checksum state of bytes that IsValidElf64 accepted; Mismatch for
  /// bytes it refuses. Reads the image once.
  static EChecksumState CheckChecksum(const char* data, size_t size);

  const SElf64Header* GetElfHeader() const;
  /// 0 and the section's bytes, or 1 when `index` is not below e_shnum.
  int GetSectionData(unsigned index, const char*& data, size_t& size) const;
  /// 0 and the bytes of the first of sections 1.. named `name`, else 1.
  int GetSectionData(const char* name, const char*& data, size_t& size) const;
  /// The section's name, or null for an index not below e_shnum.
  const char* GetSectionName(unsigned index) const;

private:
  CElfReader(const char* data, size_t size);
  const SElf64SectionHeader* GetSectionHeader(unsigned index) const;

  const SElf64Header* m_pElfHeader;
  const char* m_pBinary;
  const char* m_pNameTable = nullptr;
  size_t m_nameTableSize = 0;
};

} // namespace CLElfLib
