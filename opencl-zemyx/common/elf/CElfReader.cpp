#include "elf/CElfReader.h"

#include <llvm/Support/BLAKE3.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace CLElfLib {

namespace {

// a + b <= limit, evaluated without wrap-around.
bool fitsWithin(uint64_t a, uint64_t b, uint64_t limit) {
  return a <= limit && b <= limit - a;
}

} // namespace

bool CElfReader::IsValidElf64(const char* data, size_t size) {
  if (!data || size < ElfHeaderSize)
    return false;
  const auto* header = reinterpret_cast<const SElf64Header*>(data);
  if (header->Identity[0] != 0x7F || header->Identity[1] != 'E' ||
      header->Identity[2] != 'L' || header->Identity[3] != 'F')
    return false;
  if (header->Identity[4] != 2) // 64-bit class
    return false;
  if (header->ElfHeaderSize != ElfHeaderSize)
    return false;

  const unsigned count = header->NumSectionHeaderEntries;
  if (count == 0)
    return size == ElfHeaderSize;
  if (header->SectionHeaderEntrySize != SectionHeaderSize)
    return false;
  // count is 16-bit, so the product cannot wrap.
  const uint64_t tableSize = uint64_t(count) * SectionHeaderSize;
  if (!fitsWithin(header->SectionHeadersOffset, tableSize, size))
    return false;
  if (header->SectionNameTableIndex >= count)
    return false;

  const auto* sections =
      reinterpret_cast<const SElf64SectionHeader*>(data + header->SectionHeadersOffset);
  const SElf64SectionHeader& names = sections[header->SectionNameTableIndex];
  if (!fitsWithin(names.DataOffset, names.DataSize, size) || names.DataSize == 0 ||
      data[names.DataOffset + names.DataSize - 1] != '\0')
    return false;

  // Every part is accounted for: header, section headers and section data
  // fill the image exactly.
  uint64_t expected = ElfHeaderSize + tableSize;
  for (unsigned i = 0; i < count; ++i) {
    const SElf64SectionHeader& section = sections[i];
    if (!fitsWithin(section.DataOffset, section.DataSize, size))
      return false;
    if (section.Name >= names.DataSize)
      return false;
    if (!fitsWithin(expected, section.DataSize, size))
      return false;
    expected += section.DataSize;
  }
  return expected == size;
}

std::array<uint8_t, ChecksumSize> ComputeImageChecksum(const char* data, size_t size) {
  // The header with its checksum fields read as zero, then the rest.
  std::array<uint8_t, ElfHeaderSize> header;
  std::memcpy(header.data(), data, ElfHeaderSize);
  std::fill_n(header.data() + ChecksumOffset, ChecksumSize, 0);
  llvm::BLAKE3 hasher;
  hasher.update(header);
  hasher.update(llvm::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t*>(data) + ElfHeaderSize,
                                        size - ElfHeaderSize));
  return hasher.final<ChecksumSize>();
}

EChecksumState CElfReader::CheckChecksum(const char* data, size_t size) {
  if (!IsValidElf64(data, size))
    return EChecksumState::Mismatch;
  const auto* stored = reinterpret_cast<const uint8_t*>(data) + ChecksumOffset;
  if (std::all_of(stored, stored + ChecksumSize, [](uint8_t byte) { return byte == 0; }))
    return EChecksumState::Absent;
  const std::array<uint8_t, ChecksumSize> expected = ComputeImageChecksum(data, size);
  return std::memcmp(stored, expected.data(), ChecksumSize) == 0 ? EChecksumState::Verified
                                                                 : EChecksumState::Mismatch;
}

CElfReader* CElfReader::Create(const char* data, size_t size) {
  if (!IsValidElf64(data, size))
    return nullptr;
  return new CElfReader(data, size);
}

void CElfReader::Delete(CElfReader* reader) { delete reader; }

CElfReader::CElfReader(const char* data, size_t)
    : m_pElfHeader(reinterpret_cast<const SElf64Header*>(data)), m_pBinary(data) {
  if (m_pElfHeader->SectionNameTableIndex < m_pElfHeader->NumSectionHeaderEntries) {
    const SElf64SectionHeader* names =
        GetSectionHeader(m_pElfHeader->SectionNameTableIndex);
    m_pNameTable = m_pBinary + names->DataOffset;
    m_nameTableSize = names->DataSize;
  }
}

const SElf64Header* CElfReader::GetElfHeader() const { return m_pElfHeader; }

const SElf64SectionHeader* CElfReader::GetSectionHeader(unsigned index) const {
  return reinterpret_cast<const SElf64SectionHeader*>(
             m_pBinary + m_pElfHeader->SectionHeadersOffset) +
         index;
}

int CElfReader::GetSectionData(unsigned index, const char*& data, size_t& size) const {
  if (index >= m_pElfHeader->NumSectionHeaderEntries)
    return 1;
  const SElf64SectionHeader* section = GetSectionHeader(index);
  data = m_pBinary + section->DataOffset;
  size = section->DataSize;
  return 0;
}

int CElfReader::GetSectionData(const char* name, const char*& data, size_t& size) const {
  const unsigned count = m_pElfHeader->NumSectionHeaderEntries;
  if (!name || count <= 1 || !m_pNameTable)
    return 1;
  for (unsigned i = 1; i < count; ++i) {
    const char* sectionName = GetSectionName(i);
    if (sectionName && std::strcmp(sectionName, name) == 0)
      return GetSectionData(i, data, size);
  }
  return 1;
}

const char* CElfReader::GetSectionName(unsigned index) const {
  if (index >= m_pElfHeader->NumSectionHeaderEntries || !m_pNameTable)
    return nullptr;
  // Validation guarantees the offset lies inside a NUL-terminated table.
  return m_pNameTable + GetSectionHeader(index)->Name;
}

} // namespace CLElfLib
