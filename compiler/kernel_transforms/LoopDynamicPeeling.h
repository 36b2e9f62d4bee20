//===- LoopDynamicPeeling.h - Peel counts for aligned vector loops -*- C++ -*-===//
//
// The vectoriser marks a vector load or store whose speed depends on its
// alignment with "zemyx.preferred_alignment" (bytes). Before the vector loop
// of a work-group runs, a few work-items of the vectorisation dimension can
// run in the remainder body so that the marked access of the first vector
// iteration lands on an aligned address; this computes how many, once per
// work-group.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOOPDYNAMICPEELING_H
#define ZEMYX_KERNEL_TRANSFORMS_LOOPDYNAMICPEELING_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"

#include <utility>

namespace llvm {

class BasicBlock;
class Value;

class LoopDynamicPeeling {
public:
  /// The metadata kind the vectoriser puts on the access.
  static constexpr const char *PreferredAlignmentMD = "zemyx.preferred_alignment";

  /// Appends to `Entry` (the work-group entry block, not yet terminated) the
  /// number of ids of dimension `VectorDim` to run before the vector loop:
  /// the ids before the marked access of `VectorEntry` (only that block is
  /// searched) reaches its preferred alignment, at most `LoopSize`. The
  /// access's address is rebuilt for the work-group's first ids:
  /// get_global_id(VectorDim) is `InitGids[VectorDim]`, get_local_id(VectorDim)
  /// that minus `GetBaseGID(VectorDim)`. On success the access's alignment
  /// is raised to what every vector iteration of `VF` work-items keeps.
  ///
  /// Returns (count, true) on success; (null, true) when an access is marked
  /// but cannot be peeled for (no code is emitted, its alignment stays):
  /// the access is not one element a work-item (VF elements), the
  /// alignment is not a power of two above the element size, the
  /// access does not promise element alignment, or its address depends on
  /// another dimension's ids, a PHI, memory or a call other than the id
  /// queries; (null, false) when no access is marked.
  static std::pair<Value *, bool>
  computePeelCount(BasicBlock &Entry, BasicBlock &VectorEntry, ArrayRef<Value *> InitGids,
                   function_ref<Value *(unsigned)> GetBaseGID, Value *LoopSize,
                   unsigned VectorDim, unsigned VF);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOOPDYNAMICPEELING_H
