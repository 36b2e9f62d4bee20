//===- LaneWrapVersioning.h - Lane loops whose narrow values may wrap ------===//
//
// The divergence analysis ignores integer overflow: an extension of a
// 32-bit value consecutive across the lanes keeps the value's stride. Where
// the 32-bit value passes the extension's wrap between two lanes of one
// vector step, the vector code takes lane 0's value plus consecutive lanes,
// and the lanes after the wrap reach values 2^32 away.
//
// In the SIMD variants of kernels without sub-groups a step may run its
// lanes one at a time. Before the plan is built, each such extension whose
// operand is affine in the lane index, with every other part known before
// the SIMD region, is checked once per step, ahead of the region: lane 0's
// and the last lane's values. A step where one of them wraps runs a copy of
// the lane loop outside the region, one lane after the other; the others
// run the region, where the extension is written as lane 0's extended value
// plus the lane times the stride, which is what it is there.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_LANEWRAPVERSIONING_H
#define ZEMYX_VPO_VECTORIZER_LANEWRAPVERSIONING_H

namespace llvm {
class DominatorTree;
class Function;
class Loop;
class LoopInfo;
class ScalarEvolution;
class Value;

namespace vpo {

/// The work-group loops run a vector step of `F` one id at a time where its
/// global id passes a multiple of 2^31 between two lanes: `F` is the SIMD
/// variant of a kernel without sub-groups and barriers. Elsewhere (kernels
/// with sub-groups or barriers, the variants of the functions kernels call)
/// a 32-bit id may wrap between two lanes of a step.
bool stepsSplitAtIdWraps(const Function &F);

/// `V` is the low 32 bits of the global or local id of a step's first lane,
/// which a variant adds the lane to ("add" of optimizedUpdateAndMoveTID).
/// The local id's sum never wraps; the global id's wraps inside no step of
/// a function whose steps split at id wraps.
bool isTruncatedIdCall(const Value *V, bool *Global = nullptr);

/// Versions the SIMD loop `L` of a kernel's variant as described above.
/// True when it changed the function; the dominator tree and the loop info
/// are kept up to date, and `L` stays the SIMD loop.
bool versionLaneWraps(Loop &L, LoopInfo &LI, DominatorTree &DT, ScalarEvolution &SE);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_LANEWRAPVERSIONING_H
