//===- VecCloneWorkItemIds.h - Work-item ids in kernel SIMD clones -*- C++ -*-===//
//
// A SIMD clone of a kernel runs VF consecutive work-items per call in a loop
// over the lanes, whose index is the i32 PHI "index" in the loop header. The
// work-item built-ins copied into the clone still answer for one work-item;
// these rewrites make them answer per lane: the id along the vectorisation
// dimension becomes the first work-item's id (computed once, in the entry
// block) plus the lane index, ids along other dimensions and sizes are
// computed once in the entry block, and the sub-group local id becomes the
// lane index.
//
// A 64-bit id may use a 32-bit addition sign-extended to 64 bits. That form
// keeps only the low 32 bits of the id right, so it is taken only where the
// id fits in 32 bits (by option, or by the program's own assumption), or
// where every use of the id keeps only its low 32 bits.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_VECCLONEWORKITEMIDS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_VECCLONEWORKITEMIDS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <string>
#include <utility>

namespace llvm {

class BasicBlock;
class CallInst;
class Instruction;
class PHINode;

/// "sycl-less-than-two-gig-max-global-work-size".
enum class GlobalWorkSizeLT2GState { False = 0, True = 1, Auto = 2 };

/// What the rewriting does with a work-item built-in of the clone.
enum class WorkItemCallAction {
  ConsecutiveId = 0, ///< updateAndMoveTID
  DimensionId = 1,   ///< hoisted off the vectorisation dimension, else per lane
  Uniform = 2,       ///< hoisted when its argument is constant or absent
  None = 3,          ///< left as it is
  LaneId = 4,        ///< the lane index; the call is deleted
};

namespace VecCloneWorkItemIds {

/// "sycl-less-than-two-gig-max-work-group-size" (default true).
bool lessThanTwoGigMaxWorkGroupSize();
/// "sycl-less-than-two-gig-max-global-work-size" (default auto).
GlobalWorkSizeLT2GState lessThanTwoGigMaxGlobalWorkSize();

/// The eleven work-item built-ins and their actions (`FunctionsAndActions`).
ArrayRef<std::pair<std::string, WorkItemCallAction>> getFunctionsAndActions();

/// Rewrites `C`, a call in a clone, by `Action`: `Dim` is the vectorisation
/// dimension, `Lane` the lane index, `Entry` the block before the lane loop,
/// `IsOCLC` whether the module is OpenCL C. A call that is to go is added to
/// `ToErase` rather than erased. `CalledFromSubGroups`: the clone is of a
/// function that a kernel with sub-groups calls, whose vector steps the
/// wrap of a 32-bit id may split (as for a clone of such a kernel).
void rewriteWorkItemCall(CallInst *C, WorkItemCallAction Action, unsigned Dim, PHINode *Lane,
                         BasicBlock *Entry, bool IsOCLC, SmallVectorImpl<CallInst *> &ToErase,
                         bool CalledFromSubGroups = false);

/// The id of the lane: the hoisted call plus the lane index ("add").
void updateAndMoveTID(CallInst *C, PHINode *Lane, BasicBlock *Entry);
/// The same in 32 bits, sign-extended: `C` returns i64. `NoWrap` puts the
/// no-unsigned-wrap flag on the addition (the id is known to fit), and with
/// `SignedNoWrap` the no-signed-wrap flag too (the id is below 2^31).
void optimizedUpdateAndMoveTID(CallInst *C, PHINode *Lane, BasicBlock *Entry,
                               bool NoWrap = true, bool SignedNoWrap = false);
/// Every use of `C` takes the lane index.
void updateTID(CallInst *C, PHINode *Lane);
/// As updateTID, a zero extension of `C` becoming a sign extension.
void optimizedUpdateTID(CallInst *C, PHINode *Lane);

/// Every use chain of `C` ends in a truncation to 32 bits or fewer or a
/// shift left by 32 or more, through additions, subtractions,
/// multiplications, shifts left, bitwise operations, PHIs and selects: the
/// uses see only the id's low 32 bits.
bool isSafeToTruncTIDToI32(CallInst *C);
/// The program assumes `C` < 2^31 (an `llvm.assume` of that compare in
/// `C`'s block).
bool TIDFitsInInt32(CallInst *C);
/// A truncation or a shift left is reached from `C` through additions,
/// subtractions, PHIs and selects.
bool HasTruncOrShlUsers(CallInst *C);
/// The `shl C, Width` ... `ashr Width` idioms fed by `C`: `Paths[C]` gets
/// each `shl`, each node its successor on a path. Only a single-use `shl`
/// by `Width` followed directly by an `ashr` by `Width` is recorded: that
/// pair is the sign extension of the id's low `Width` bits, and nothing in
/// between can wrap.
void findAllShlAShrPaths(CallInst *C, unsigned Width,
                         DenseMap<Instruction *, SmallPtrSet<Instruction *, 4>> &Paths);

} // namespace VecCloneWorkItemIds
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_VECCLONEWORKITEMIDS_H
