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
class Function;
class LLVMContext;
class Twine;
class Loop;
class ScalarEvolution;
class Type;

namespace vpo {

class DivergenceAnalysisBase;
class VPBuilder;
class VPGeneralMemOptConflict;
class VPInstruction;
class VPTreeConflict;
class VPValue;
class VPlanVector;

/// The region's only instruction when the region is one block holding one
/// instruction that reads the old value (the region's first live-in) once
/// and that the lowering combines across lanes: an integer add; an integer
/// sub that does not subtract the old value; a floating add, or a floating sub that does not subtract the
/// old value, carrying at least one fast-math flag. Null otherwise.
const VPInstruction *isSupportedVConflictRegion(const VPGeneralMemOptConflict &Conflict);

/// The value `I` (the region's instruction) combines with the old value:
/// with one value flowing in, the operand of `I` other than the old value;
/// with more, the second value flowing in.
VPValue *getReductionUpdateOp(const VPGeneralMemOptConflict &Conflict, const VPInstruction &I);

/// The width of `Ty` in bits; for a pointer, the data layout's pointer
/// width. 0 for types without a fixed width.
uint64_t getPrimitiveSizeInBits(Type *Ty, const DataLayout &DL);

/// Packages the conflict idioms of `Plan`'s loop `L` (built from LLVM IR)
/// into `VPGeneralMemOptConflict`s: a store of a value computed from a load
/// of the same address, where the address is a loop-invariant base indexed
/// by a value that scalar evolution cannot show to step with the loop, and
/// where the load, the store and the computation lie in one block of the
/// loop itself (not of an inner loop). The computation moves into the
/// conflict's region. Returns how many were made.
unsigned emitVConflictIdioms(VPlanVector &Plan, const Loop &L, ScalarEvolution &SE);

/// Turns every `VPGeneralMemOptConflict` of `Plan` into a tree conflict,
/// lowering those with a uniform update as histograms at once. False when
/// one could not be turned (its region is not supported).
bool processVConflictIdiom(VPlanVector &Plan, Function &F);

/// A "vp.tree.conflict" (index, old value, update) in place of `Conflict`,
/// which is erased; null when its region is not supported.
VPTreeConflict *tryReplaceWithTreeConflict(VPGeneralMemOptConflict *Conflict);

/// Replaces `Tree`, whose update is the same on every lane, by the old
/// value combined with the update times the number of lanes at and before
/// this one that address the element: the last of them stores the sum of
/// them all.
void lowerHistogram(VPTreeConflict *Tree, Function &F);

/// Lowers every tree conflict left in `Plan`, whose factor is now `VF`,
/// into a loop that combines the updates of lanes with one index by
/// permutes. True when there was one.
bool lowerTreeConflictsToDoublePermuteTreeReduction(VPlanVector &Plan, unsigned VF, Function &F);

/// `V` permuted by `Control` (lane I takes lane Control[I] of `V`); a
/// 32-bit integer at VF 4 is permuted as float. New values are divergent.
VPValue *createPermuteIntrinsic(const Twine &Name, Type *Ty, VPValue *V, VPValue *Control,
                                VPBuilder &B, LLVMContext &Ctx, unsigned VF,
                                DivergenceAnalysisBase *DA);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANCONFLICTIDIOMS_H
