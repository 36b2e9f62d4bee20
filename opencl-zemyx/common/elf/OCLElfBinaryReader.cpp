/*
 * Wraps a CElfReader over the caller's bytes: the constructor creates it and records the checksum
 * state, GetIR asks it for a section, and the destructor hands it back to CElfReader.
 */
#include "elf/OCLElfBinaryReader.h"

#include "elf/CElfReader.h"

#include <new>
#include <stdexcept>

namespace Zemyx::OpenCL::ELFUtils {

using namespace CLElfLib;

OCLElfBinaryReader::OCLElfBinaryReader(const char* data, size_t size)
    : m_pReader(CElfReader::Create(data, size)) {
  if (!m_pReader)
    throw std::bad_alloc();
  m_checksum = CElfReader::CheckChecksum(data, size);
}

OCLElfBinaryReader::~OCLElfBinaryReader() { CElfReader::Delete(m_pReader); }

bool OCLElfBinaryReader::IsValidOpenCLBinary(const char* data, size_t size) {
  if (!CElfReader::IsValidElf64(data, size))
    return false;
  // IsValidElf64 must accept the bytes before this cast, since the header is read straight from
  // the buffer.
  const uint16_t type = reinterpret_cast<const SElf64Header*>(data)->Type;
  return type == EH_TYPE_OPENCL_OBJECTS || type == EH_TYPE_OPENCL_LIBRARY ||
         type == EH_TYPE_OPENCL_LINKED_OBJECTS;
}

void OCLElfBinaryReader::GetIR(const char*& data, size_t& size) const {
  if (m_pReader->GetSectionData(".ocl.ir", data, size) != 0)
    throw std::runtime_error("no .ocl.ir section");
}

} // namespace Zemyx::OpenCL::ELFUtils
