#include "elf/CacheBinaryReader.h"

#include "elf/CElfReader.h"

namespace Zemyx::OpenCL::ELFUtils {

using namespace CLElfLib;

namespace {
CElfReader* CreateVerifiedReader(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (CElfReader::CheckChecksum(bytes, size) != EChecksumState::Verified)
    return nullptr;
  return CElfReader::Create(bytes, size);
}
} // namespace

CacheBinaryReader::CacheBinaryReader(const void* data, size_t size)
    : m_pReader(CreateVerifiedReader(data, size)) {}

CacheBinaryReader::~CacheBinaryReader() { CElfReader::Delete(m_pReader); }

bool CacheBinaryReader::IsValidCacheObject(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (!CElfReader::IsValidElf64(bytes, size) ||
      reinterpret_cast<const SElf64Header*>(bytes)->Type != EH_TYPE_OPENCL_EXECUTABLE)
    return false;
  return CElfReader::CheckChecksum(bytes, size) == EChecksumState::Verified;
}

int CacheBinaryReader::GetSectionIndexByName(CElfReader* reader, const std::string& name) {
  if (!reader)
    return -1;
  const unsigned count = reader->GetElfHeader()->NumSectionHeaderEntries;
  for (unsigned i = 0; i < count; ++i) {
    const char* sectionName = reader->GetSectionName(i);
    if (sectionName && name == sectionName)
      return static_cast<int>(i);
  }
  return -1;
}

bool CacheBinaryReader::IsCachedObject() const {
  return m_pReader && m_pReader->GetElfHeader() &&
         m_pReader->GetElfHeader()->Type == EH_TYPE_OPENCL_EXECUTABLE;
}

size_t CacheBinaryReader::GetSectionSize(const char* name) const {
  const char* data = nullptr;
  size_t size = 0;
  if (!m_pReader || m_pReader->GetSectionData(name, data, size) != 0)
    return 0;
  return size;
}

const void* CacheBinaryReader::GetSectionData(const char* name) const {
  if (!m_pReader)
    return nullptr;
  const char* data = nullptr;
  size_t size = 0;
  if (m_pReader->GetSectionData(name, data, size) != 0)
    return nullptr;
  return data;
}

const SElf64Header* CacheBinaryReader::GetElfHeader() const {
  return m_pReader ? m_pReader->GetElfHeader() : nullptr;
}

} // namespace Zemyx::OpenCL::ELFUtils
