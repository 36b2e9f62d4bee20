#pragma once

#include <cstdint>
#include <string>

namespace CLElfLib {

/// Container kinds carried in e_type (processor-specific ELF types).
enum E_EH_TYPE : uint32_t {
  EH_TYPE_NONE = 0,
  EH_TYPE_OPENCL_OBJECTS = 0xFF02,    ///< compiled object
  EH_TYPE_OPENCL_LIBRARY = 0xFF03,    ///< library
  EH_TYPE_OPENCL_EXECUTABLE = 0xFF04, ///< cached executable
  EH_TYPE_OPENCL_LINKED_OBJECTS = 0xFF05, ///< linked executable
};

enum E_EH_MACHINE : uint32_t {
  EM_NONE = 0,
  EM_860 = 7,     ///< cached executable of a 32-bit system
  EM_X86_64 = 62, ///< cached executable of the 64-bit system
};

/// Processor tier (1 to 10) for cached executables, 0 for framework binaries.
using E_EH_FLAGS = uint32_t;

enum E_SH_TYPE : uint32_t {
  SH_TYPE_NULL = 0,
  SH_TYPE_STR_TBL = 3,
  SH_TYPE_OPENCL_LLVM_BINARY = 0xFF000003, ///< the framework's ".ocl.ir"
};

constexpr unsigned ElfHeaderSize = 64;
constexpr unsigned SectionHeaderSize = 64;

/// The containers this platform writes carry a 128-bit BLAKE3 checksum of the
/// whole image in the header's e_entry and e_phoff fields (bytes 24 to 39),
/// which the format otherwise leaves 0; the checksum is computed with those
/// 16 bytes read as 0. Images of other producers hold 0 there.
constexpr unsigned ChecksumOffset = 24;
constexpr unsigned ChecksumSize = 16;

/// What the checksum fields of a structurally valid image say.
enum class EChecksumState {
  Verified, ///< present and equal to the image's checksum
  Absent,   ///< all 16 bytes 0: not written by this platform
  Mismatch, ///< present and different: the image is corrupt
};

// Little-endian image layouts. Packed so that a header read in place from an
// arbitrary byte address is accessed without alignment assumptions.
struct __attribute__((packed)) SElf64Header {
  uint8_t Identity[16];
  uint16_t Type;
  uint16_t Machine;
  uint32_t Version;
  uint64_t EntryAddress;
  uint64_t ProgramHeadersOffset;
  uint64_t SectionHeadersOffset;
  uint32_t Flags;
  uint16_t ElfHeaderSize;
  uint16_t ProgramHeaderEntrySize;
  uint16_t NumProgramHeaderEntries;
  uint16_t SectionHeaderEntrySize;
  uint16_t NumSectionHeaderEntries;
  uint16_t SectionNameTableIndex;
};
static_assert(sizeof(SElf64Header) == ElfHeaderSize);

struct __attribute__((packed)) SElf64SectionHeader {
  uint32_t Name;
  uint32_t Type;
  uint64_t Flags;
  uint64_t Address;
  uint64_t DataOffset;
  uint64_t DataSize;
  uint32_t Link;
  uint32_t Info;
  uint64_t Alignment;
  uint64_t EntrySize;
};
static_assert(sizeof(SElf64SectionHeader) == SectionHeaderSize);

/// A section handed to the writer.
struct SSectionNode {
  uint32_t Type = 0;
  uint32_t Flags = 0;
  std::string Name;
  char* pData = nullptr;
  uint32_t DataSize = 0;
};

} // namespace CLElfLib
