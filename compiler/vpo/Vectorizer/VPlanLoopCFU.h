//===- VPlanLoopCFU.h - Inner loops that all lanes leave together -*- C++ -*-===//
//
// An inner loop whose back-edge condition differs between lanes gets a loop
// mask: the lanes still iterating. The body runs under the mask, the back
// edge is taken while any lane is active, and values leaving the loop keep
// each lane's last active iteration.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLOOPCFU_H
#define ZEMYX_VPO_VECTORIZER_VPLANLOOPCFU_H

namespace llvm {
namespace vpo {

class VPInstruction;
class VPLoop;
class VPlanVector;

class VPlanLoopCFU {
public:
  explicit VPlanLoopCFU(VPlanVector &Plan) : Plan(Plan) {}

  /// Rewrites every loop, inner loops first, then recomputes the plan's
  /// dominator trees. Every loop needs a preheader, a latch and one exiting
  /// edge; the plan must be in loop-closed form with current trees and
  /// divergence.
  void run();
  void run(VPLoop *L);

  void rematerializeLiveOuts(VPLoop *L);
  /// A copy of `I` in `L`'s exit block reading the exit PHIs of its
  /// operands, or null when `I` cannot be recomputed there.
  VPInstruction *tryRematerializeLiveOut(VPLoop *L, VPInstruction *I);

private:
  VPlanVector &Plan;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLOOPCFU_H
