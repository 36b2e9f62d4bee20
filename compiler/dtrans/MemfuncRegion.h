//===- MemfuncRegion.h - Byte range of a memory intrinsic -------*- C++ -*-===//

#ifndef ZEMYX_DTRANS_MEMFUNCREGION_H
#define ZEMYX_DTRANS_MEMFUNCREGION_H

#include <cstdint>

namespace llvm {
namespace dtrans {

/// The fields of one aggregate that a memset, memcpy or memmove covers.
struct MemfuncRegion {
  /// The range covers the whole aggregate, from its first to its last field.
  bool IsCompleteAggregate = false;
  /// Bytes the range covers before the start of its first field.
  uint32_t PrePadBytes = 0;
  uint32_t FirstField = 0;
  uint32_t LastField = 0;
  /// Bytes the range covers after the end of its last field.
  uint32_t PostPadBytes = 0;
};

} // namespace dtrans
} // namespace llvm

#endif // ZEMYX_DTRANS_MEMFUNCREGION_H
