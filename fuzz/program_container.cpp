// Program binary containers: validation, checksum and every section read.
#include "elf/CElfReader.h"
#include "elf/CacheBinaryReader.h"
#include "elf/OCLElfBinaryReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace CLElfLib;
using namespace Zemyx::OpenCL::ELFUtils;

// Takes one input through three readers of the same bytes and compares their answers, so a trap
// here means two checks disagree. The section walks add up last bytes and name lengths only so
// that the reported memory is really read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* bytes = reinterpret_cast<const char*>(data);
  // Taken before any reader exists, because the result is tested on both paths below: bytes that
  // Create refuses must give Mismatch, and bytes the cache reader accepts must give Verified.
  const EChecksumState checksum = CElfReader::CheckChecksum(bytes, size);
  if (CElfReader* reader = CElfReader::Create(bytes, size)) {
    unsigned sum = 0;
    const unsigned count = reader->GetElfHeader()->NumSectionHeaderEntries;
    for (unsigned i = 0; i < count; ++i) {
      const char* section = nullptr;
      size_t sectionSize = 0;
      if (reader->GetSectionData(i, section, sectionSize) == 0 && sectionSize != 0)
        sum += static_cast<unsigned char>(section[sectionSize - 1]);
      if (const char* name = reader->GetSectionName(i))
        sum += static_cast<unsigned>(std::strlen(name));
    }
    const char* ir = nullptr;
    size_t irSize = 0;
    reader->GetSectionData(".ocl.ir", ir, irSize);
    // Create and Delete are a pair; every section pointer taken from the reader is used before
    // this call.
    CElfReader::Delete(reader);
    (void)sum;
  } else if (checksum != EChecksumState::Mismatch) {
    __builtin_trap(); // a checksum state for bytes that are no container
  }

  CacheBinaryReader cache(data, size);
  // The constructed reader and the static check must give one answer for the same bytes.
  if (cache.IsCachedObject() != CacheBinaryReader::IsValidCacheObject(data, size))
    __builtin_trap();
  if (cache.IsCachedObject() && checksum != EChecksumState::Verified)
    __builtin_trap();
  for (const char* name : {".ocl.ir", ".ocl.meta", ".ocl.obj", ".ocl.ver"}) {
    const char* section = static_cast<const char*>(cache.GetSectionData(name));
    const size_t sectionSize = cache.GetSectionSize(name);
    if (section && sectionSize != 0 && section[sectionSize - 1] == 0x7f)
      continue;
  }

  if (OCLElfBinaryReader::IsValidOpenCLBinary(bytes, size)) {
    OCLElfBinaryReader binary(bytes, size);
    const char* ir = nullptr;
    size_t irSize = 0;
    try {
      // A std::runtime_error counts as a refusal; an exception of another type would leave the
      // function and end the run.
      binary.GetIR(ir, irSize);
      if (irSize != 0 && ir[irSize - 1] == 0x7f)
        return 0;
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
