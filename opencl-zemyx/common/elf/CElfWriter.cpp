#include "elf/CElfWriter.h"

#include "SafeString.h"
#include "elf/CElfReader.h"

#include <cstring>
#include <limits>
#include <memory>

using Zemyx::OpenCL::Utils::safeMemCpy;

namespace CLElfLib {

namespace {
constexpr uint64_t MaxImageSize = std::numeric_limits<uint32_t>::max();
} // namespace

CElfWriter* CElfWriter::Create(E_EH_TYPE type, E_EH_MACHINE machine, E_EH_FLAGS flags) {
  std::unique_ptr<CElfWriter> writer(new CElfWriter(type, machine, flags));
  SSectionNode nullSection;
  if (writer->AddSection(&nullSection) != 0)
    return nullptr;
  return writer.release();
}

void CElfWriter::Delete(CElfWriter*& writer) {
  delete writer;
  writer = nullptr;
}

CElfWriter::CElfWriter(E_EH_TYPE type, E_EH_MACHINE machine, E_EH_FLAGS flags)
    : m_type(type), m_machine(machine), m_flags(flags) {}

CElfWriter::~CElfWriter() {
  for (SSectionNode* node : m_nodeQueue) {
    delete[] node->pData;
    delete node;
  }
}

uint64_t CElfWriter::ComputeImageSize() const {
  // Header, null and added section headers plus the string-table header,
  // the data and the string table.
  return uint64_t(ElfHeaderSize) + uint64_t(SectionHeaderSize) * (uint64_t(m_numSections) + 1) +
         m_dataSize + m_stringTableSize;
}

int CElfWriter::AddSection(SSectionNode* node) {
  if (!node || (node->DataSize != 0 && !node->pData))
    return 1;
  const uint64_t nameSize = uint64_t(node->Name.size()) + 1;
  // Refuse a section that would take the image to 4 GiB, so that none of the
  // 32-bit totals can wrap.
  if (ComputeImageSize() + SectionHeaderSize + node->DataSize + nameSize > MaxImageSize)
    return 1;
  // e_shnum is 16-bit and also counts the string-table section.
  if (m_numSections + 2 > std::numeric_limits<uint16_t>::max())
    return 1;

  auto copy = std::make_unique<SSectionNode>();
  copy->Type = node->Type;
  copy->Flags = node->Flags;
  copy->Name = node->Name;
  copy->DataSize = node->DataSize;
  if (node->DataSize != 0) {
    copy->pData = new char[node->DataSize];
    safeMemCpy(copy->pData, copy->DataSize, node->pData, node->DataSize);
  }

  m_dataSize += copy->DataSize;
  m_numSections += 1;
  m_stringTableSize += static_cast<uint32_t>(nameSize);
  m_nodeQueue.push_back(copy.release());
  return 0;
}

int CElfWriter::ResolveBinary(char*& buffer, unsigned& size) {
  const uint64_t imageSize = ComputeImageSize();
  if (imageSize > MaxImageSize) {
    size = 0;
    return 1;
  }
  size = static_cast<unsigned>(imageSize);
  m_totalBinarySize = size;
  if (!buffer)
    return 0;
  // The nodes are consumed by the layout: a second one has nothing to lay out.
  if (m_laidOut)
    return 1;
  m_laidOut = true;

  const uint32_t headerCount = m_numSections + 1;
  char* headers = buffer + ElfHeaderSize;
  char* data = buffer + ElfHeaderSize + size_t(SectionHeaderSize) * headerCount;
  char* const stringTable = data + m_dataSize;
  uint32_t stringOffset = 0;
  char* const end = buffer + size;

  while (!m_nodeQueue.empty()) {
    std::unique_ptr<SSectionNode> node(m_nodeQueue.front());
    m_nodeQueue.pop_front();
    std::unique_ptr<char[]> nodeData(node->pData);

    SElf64SectionHeader header{};
    header.Type = node->Type;
    header.Flags = node->Flags;
    header.DataSize = node->DataSize;
    header.DataOffset = static_cast<uint64_t>(data - buffer);
    header.Name = stringOffset;
    safeMemCpy(headers, SectionHeaderSize, &header, sizeof(header));
    if (node->DataSize != 0)
      safeMemCpy(data, static_cast<size_t>(stringTable - data), nodeData.get(), node->DataSize);
    char* name = stringTable + stringOffset;
    safeMemCpy(name, static_cast<size_t>(end - name), node->Name.c_str(), node->Name.size() + 1);

    headers += SectionHeaderSize;
    data += node->DataSize;
    stringOffset += static_cast<uint32_t>(node->Name.size() + 1);
  }

  SElf64SectionHeader nameTable{};
  nameTable.Type = SH_TYPE_STR_TBL;
  nameTable.DataOffset = static_cast<uint64_t>(stringTable - buffer);
  nameTable.DataSize = m_stringTableSize;
  safeMemCpy(headers, SectionHeaderSize, &nameTable, sizeof(nameTable));
  const uint32_t sectionCount = m_numSections + 1; // with the string table

  SElf64Header elf{};
  elf.Identity[0] = 0x7F;
  elf.Identity[1] = 'E';
  elf.Identity[2] = 'L';
  elf.Identity[3] = 'F';
  elf.Identity[4] = 2; // 64-bit class
  elf.Identity[5] = 1; // little-endian
  elf.Type = static_cast<uint16_t>(m_type);
  elf.Machine = static_cast<uint16_t>(m_machine);
  elf.SectionHeadersOffset = ElfHeaderSize;
  elf.Flags = m_flags;
  elf.ElfHeaderSize = ElfHeaderSize;
  elf.SectionHeaderEntrySize = SectionHeaderSize;
  elf.NumSectionHeaderEntries = static_cast<uint16_t>(sectionCount);
  elf.SectionNameTableIndex = static_cast<uint16_t>(sectionCount - 1);
  safeMemCpy(buffer, ElfHeaderSize, &elf, sizeof(elf));
  const std::array<uint8_t, ChecksumSize> checksum = ComputeImageChecksum(buffer, size);
  safeMemCpy(buffer + ChecksumOffset, ChecksumSize, checksum.data(), checksum.size());
  return 0;
}

} // namespace CLElfLib
