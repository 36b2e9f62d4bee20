//===- VPlanLoopUnroller.h - Plan-level loop unrolling ------------*- C++ -*-===//
//
// Which reductions of an unrolled vector loop are split into partial sums:
// re-associable operations whose final value no other plan instruction
// needs.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H
#define ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H

namespace llvm {
namespace vpo {

class VPReductionFinal;

class LoopUnroller {
public:
  /// The reduction of `RF` may run as independent partial sums, one per
  /// copy of the body ("vplan-enable-partial-sums").
  static bool isPartialSumReductionCandidate(const VPReductionFinal *RF);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLOOPUNROLLER_H
