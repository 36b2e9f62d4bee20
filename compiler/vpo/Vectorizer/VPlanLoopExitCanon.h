//===- VPlanLoopExitCanon.h - One latch exit per loop -----------*- C++ -*-===//
//
// Vector code handles loops that are left from their latch only. These
// rewrites give a loop of another shape a new latch that is its only
// exiting block: a while loop (the test elsewhere, an unconditional latch)
// gets a latch branching on a PHI of the test's outcome; a loop left from
// several blocks gets an exit-id PHI in the new latch and, after the loop,
// a chain of compares of that id that leads to the exit taken. Values used
// after the loop or by the header's PHIs reach the new latch through PHIs
// that are undefined on the paths that do not compute them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLOOPEXITCANON_H
#define ZEMYX_VPO_VECTORIZER_VPLANLOOPEXITCANON_H

namespace llvm {
namespace vpo {

class VPDominatorTree;
class VPLoop;
class VPPHINode;
class VPlan;

/// "vplan-enable-early-exit-loops": the outermost loop may be left from its
/// body; its exits are canonicalised too.
extern bool EarlyExitLoopsEnabled;

/// A loop whose latch does not branch and that is left from one block gets
/// a new latch "new.loop.latch" that goes on while "TakeBackedgeCond" (true
/// from the old latch, false from the exiting block) holds. Other loops are
/// left as they are.
void singleExitWhileLoopCanonicalization(VPLoop *L);

/// A loop left through two or more edges gets one latch, its only exiting
/// block, and after it a dispatch on "exit.id.phi" to the exit taken. With
/// `EarlyExitCanon`, on the plan's first top-level loop, the condition of
/// each exit from the body is wrapped in a VPEarlyExitCond, true when the
/// loop is left. A loop whose exit blocks are also reached from outside it
/// is left as it is.
void mergeLoopExits(VPLoop *L, bool EarlyExitCanon);

/// Values of blocks of `L` that no longer dominate its latch and are used
/// after the loop, or by the header's PHIs, are used through a PHI in the
/// latch named after them with ".ssa.phi". `DT` must be current.
void preserveSSAAfterLoopTransformations(VPLoop *L, VPlan *Plan, VPDominatorTree &DT);

/// The header PHI of `L` that its latch steps by an induction step (the
/// entity instructions' step), or null.
VPPHINode *findInductionPHI(const VPLoop *L);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLOOPEXITCANON_H
