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
class Loop;
class LoopInfo;
class ScalarEvolution;

namespace vpo {

/// Versions the SIMD loop `L` of a kernel's variant as described above.
/// True when it changed the function; the dominator tree and the loop info
/// are kept up to date, and `L` stays the SIMD loop.
bool versionLaneWraps(Loop &L, LoopInfo &LI, DominatorTree &DT, ScalarEvolution &SE);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_LANEWRAPVERSIONING_H
