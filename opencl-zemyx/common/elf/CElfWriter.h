#pragma once

#include "elf/ElfTypes.h"

#include <cstdint>
#include <deque>

namespace CLElfLib {

/// Lays out a container: header, section headers, section data back to back,
/// then the string table; the header carries the image's checksum. Sizes are 32-bit: a container that would reach
/// 4 GiB is refused.
class CElfWriter {
public:
  /// A writer that already holds the null section.
  static CElfWriter* Create(E_EH_TYPE type, E_EH_MACHINE machine, E_EH_FLAGS flags);
  /// Frees the writer and the nodes not yet consumed; nulls the pointer.
  static void Delete(CElfWriter*& writer);
  ~CElfWriter();

  /// Copies the node and its data. 0 on success; 1 for a null node, a
  /// nonzero size without data, or when the image would reach 4 GiB or
  /// 65535 sections.
  int AddSection(SSectionNode* node);
  /// Computes the image size into `size`; with a non-null buffer of that size
  /// also lays the image out, consuming the nodes (once only: a second layout
  /// returns 1). 0 on success.
  int ResolveBinary(char*& buffer, unsigned& size);

private:
  CElfWriter(E_EH_TYPE type, E_EH_MACHINE machine, E_EH_FLAGS flags);
  /// Image size for the sections added so far, in 64 bits.
  uint64_t ComputeImageSize() const;

  uint32_t m_type;
  uint32_t m_machine;
  uint32_t m_flags;
  std::deque<SSectionNode*> m_nodeQueue;
  uint32_t m_dataSize = 0;
  uint32_t m_numSections = 0;
  uint32_t m_stringTableSize = 0;
  uint32_t m_totalBinarySize = 0;
  bool m_laidOut = false;
};

} // namespace CLElfLib
