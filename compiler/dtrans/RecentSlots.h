//===- RecentSlots.h - Small tables of what a walk met a moment ago -------===//
//
// The data-layout walks ask again and again for what they met a few
// instructions earlier. A direct-mapped table indexed by the pointer's bits
// answers those in place, where a probe of the large table would cost a few
// times more. An entry is overwritten, never removed, so a table holds only
// answers that stay true.
//
//===----------------------------------------------------------------------===//

#pragma once

#include <cstddef>
#include <cstdint>

namespace llvm {
class Value;
namespace dtransOP {
class ValueTypeInfo;

/// The slot of P in a table of Entries entries (a power of two): the bits
/// above the allocator's alignment, mixed with a higher run of them.
template <size_t Entries, unsigned HighShift> inline size_t recentSlot(const void *P) {
  static_assert(Entries != 0 && (Entries & (Entries - 1)) == 0, "a power of two");
  const auto Bits = reinterpret_cast<uintptr_t>(P);
  return ((Bits >> 4) ^ (Bits >> HighShift)) & (Entries - 1);
}

/// A value and its pointer-type record, as the tables of recent records
/// keep them.
struct RecentRecord {
  const Value *V = nullptr;
  ValueTypeInfo *Info = nullptr;
};
inline constexpr size_t RecentRecordCount = 512;
inline size_t recentRecordSlot(const Value *V) {
  return (reinterpret_cast<uintptr_t>(V) >> 4) & (RecentRecordCount - 1);
}

} // namespace dtransOP
} // namespace llvm
