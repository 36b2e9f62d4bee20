//===- VPlanLoopUnroller.h - Plan-level loop unrolling ------------*- C++ -*-===//
//
// The plan-level unroller of the main vector loop, and which reductions of
// an unrolled loop are split into partial sums: re-associable operations
// whose final value no other plan instruction needs.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H
#define ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H

namespace llvm {
namespace vpo {

class VPLoop;
class VPPHINode;
class VPReductionFinal;
class VPlanVector;

/// Unrolls the outermost loop of a plan `UF` times: the body is copied UF -
/// 1 times and chained, reductions that may run as partial sums get one
/// accumulator per copy, combined pairwise after the loop.
class LoopUnroller {
public:
  LoopUnroller(VPlanVector &Plan, unsigned UF) : Plan(Plan), UF(UF) {}
  void run();

  /// The final of `P`'s reduction when it runs as partial sums, or null.
  static VPReductionFinal *getPartialSumReducFinal(const VPLoop &L, const VPPHINode &P);
  /// The reduction of `RF` may run as independent partial sums, one per
  /// copy of the body ("vplan-enable-partial-sums").
  static bool isPartialSumReductionCandidate(const VPReductionFinal *RF);

private:
  VPlanVector &Plan;
  unsigned UF;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H
