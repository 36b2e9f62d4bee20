//===- DTransTypeUtils.h - Queries on DTrans types --------------*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSTYPEUTILS_H
#define ZEMYX_DTRANS_DTRANSTYPEUTILS_H

#include "MemfuncRegion.h"

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace llvm {

class DataLayout;
class Value;

namespace dtransOP {

class DTransStructType;
class DTransType;

using MemfuncRegionList = SmallVector<std::pair<DTransStructType *, dtrans::MemfuncRegion>, 1>;

/// Ty contains a pointer. An identified struct does not: its pointers
/// belong to its own description. Null entries count as pointer-free.
bool hasPointerType(DTransType *Ty);

/// analyzeStructFieldAccess with Size's value; false for a null S or a
/// Size that is no constant integer.
bool analyzePartialStructUse(const DataLayout &DL, DTransStructType *S, uint64_t First,
                             uint64_t PrePad, const Value *Size, bool AllowNested,
                             MemfuncRegionList &Regions);
/// Whether the Size bytes from field First (less PrePad bytes before it)
/// cover whole fields of S, or end inside a nested struct field when
/// AllowNested. Appends the nested struct's record first, then S's.
bool analyzeStructFieldAccess(const DataLayout &DL, DTransStructType *S, uint64_t First,
                              uint64_t PrePad, uint64_t Size, bool AllowNested,
                              MemfuncRegionList &Regions);

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSTYPEUTILS_H
