//===- VPlanConflictIdioms.h - Memory updates whose lanes may meet -*- C++ -*-===//
//
// A memory update a[idx[i]] op= v whose lanes may address one element is a
// conflict idiom: one VPGeneralMemOptConflict computing the new value from
// the old in a region of its own. Vector-conflict detection lowers the
// regions that are one add or subtract of the old value; these queries say
// which regions those are and which value updates the element.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANCONFLICTIDIOMS_H
#define ZEMYX_VPO_VECTORIZER_VPLANCONFLICTIDIOMS_H

#include <cstdint>

namespace llvm {

class DataLayout;
class Type;

namespace vpo {

class VPGeneralMemOptConflict;
class VPInstruction;
class VPValue;

/// The region's only instruction when the region is one block holding one
/// instruction that the lowering combines across lanes: an integer add; an
/// integer sub that does not subtract the old value (the region's first
/// live-in); a floating add, or a floating sub that does not subtract the
/// old value, carrying at least one fast-math flag. Null otherwise.
const VPInstruction *isSupportedVConflictRegion(const VPGeneralMemOptConflict &Conflict);

/// The value `I` (the region's instruction) combines with the old value:
/// with one value flowing in, the operand of `I` other than the old value
/// (the old value itself when `I` adds it to itself); with more, the
/// second value flowing in.
VPValue *getReductionUpdateOp(const VPGeneralMemOptConflict &Conflict, const VPInstruction &I);

/// The width of `Ty` in bits; for a pointer, the data layout's pointer
/// width. 0 for types without a fixed width.
uint64_t getPrimitiveSizeInBits(Type *Ty, const DataLayout &DL);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANCONFLICTIDIOMS_H
