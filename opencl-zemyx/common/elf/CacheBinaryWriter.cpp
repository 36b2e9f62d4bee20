#include "elf/CacheBinaryWriter.h"

#include "elf/CElfWriter.h"

#include <limits>

namespace Zemyx::OpenCL::ELFUtils {

using namespace CLElfLib;

CacheBinaryWriter::CacheBinaryWriter(E_EH_MACHINE machine, E_EH_FLAGS flags)
    : m_pWriter(CElfWriter::Create(EH_TYPE_OPENCL_EXECUTABLE, machine, flags)) {}

CacheBinaryWriter::~CacheBinaryWriter() { CElfWriter::Delete(m_pWriter); }

bool CacheBinaryWriter::AddSection(const char* name, const char* data, size_t size) {
  if (!m_pWriter || !name || size > std::numeric_limits<uint32_t>::max())
    return false;
  SSectionNode node;
  node.Type = SH_TYPE_NULL;
  node.Flags = 0;
  node.Name = name;
  node.pData = const_cast<char*>(data);
  node.DataSize = static_cast<uint32_t>(size);
  return m_pWriter->AddSection(&node) == 0;
}

size_t CacheBinaryWriter::GetBinarySize() const {
  if (!m_pWriter)
    return 0;
  char* noBuffer = nullptr;
  unsigned size = 0;
  if (m_pWriter->ResolveBinary(noBuffer, size) != 0)
    return 0;
  return size;
}

bool CacheBinaryWriter::GetBinary(char* buffer) const {
  if (!m_pWriter || !buffer)
    return false;
  unsigned size = 0;
  return m_pWriter->ResolveBinary(buffer, size) == 0;
}

} // namespace Zemyx::OpenCL::ELFUtils
