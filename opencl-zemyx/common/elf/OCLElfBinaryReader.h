#pragma once

#include "elf/ElfTypes.h"

#include <cstddef>

namespace CLElfLib {
class CElfReader;
}

namespace Zemyx::OpenCL::ELFUtils {

/// Reads the framework's program binaries (compiled object, library, linked
/// executable) in place.
class OCLElfBinaryReader {
public:
  /// Throws std::bad_alloc for bytes that are not a valid container.
  OCLElfBinaryReader(const char* data, size_t size);
  ~OCLElfBinaryReader();
  OCLElfBinaryReader(const OCLElfBinaryReader&) = delete;
  OCLElfBinaryReader& operator=(const OCLElfBinaryReader&) = delete;

  /// Valid container with e_type 0xFF02, 0xFF03 or 0xFF05.
  static bool IsValidOpenCLBinary(const char* data, size_t size);
  /// The ".ocl.ir" section; throws std::runtime_error "no .ocl.ir section"
  /// when there is none.
  void GetIR(const char*& data, size_t& size) const;
  /// Verified for a binary this platform wrote, Absent for another
  /// producer's (whose IR is not trusted), Mismatch for a corrupt one.
  CLElfLib::EChecksumState GetChecksumState() const { return m_checksum; }

private:
  CLElfLib::CElfReader* m_pReader;
  CLElfLib::EChecksumState m_checksum;
};

} // namespace Zemyx::OpenCL::ELFUtils
