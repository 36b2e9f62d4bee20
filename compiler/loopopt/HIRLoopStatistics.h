//===- HIRLoopStatistics.h - Counts of control flow and calls in loops -*- C++ -*-===//
//
// What the structural queries need to know of a loop or region as a whole:
// labels, gotos and returns in lexical order, ifs, switches, child loops
// and calls. Computed on demand and cached per node until a transform
// reports a change through HIRInvalidationUtils.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRLOOPSTATISTICS_H
#define ZEMYX_LOOPOPT_HIRLOOPSTATISTICS_H

#include "HIRAnalysisBase.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/SmallVector.h>

namespace llvm {
namespace loopopt {

class HLGoto;
class HLInst;
class HLLoop;
class HLNode;
class HLRegion;

struct LoopStatistics {
  /// Labels, not counting unknown loops' header labels.
  unsigned NumLabels = 0;
  unsigned NumIfs = 0;
  unsigned NumSwitches = 0;
  unsigned NumChildLoops = 0;
  /// Calls other than intrinsics; copy instructions are not calls.
  unsigned NumUserCalls = 0;
  unsigned NumIntrinsics = 0;
  /// Gotos in lexical order, not counting unknown loops' back edges.
  SmallVector<const HLGoto *, 4> Gotos;
  /// `ret` and `unreachable` instructions in lexical order.
  SmallVector<const HLInst *, 2> ReturnsAndUnreachables;

  bool hasLabels() const { return NumLabels != 0; }
  bool hasGotos() const { return !Gotos.empty(); }
  bool hasCalls() const { return NumUserCalls + NumIntrinsics != 0; }
};

class HIRLoopStatistics final : public HIRAnalysisBase {
public:
  HIRLoopStatistics() : HIRAnalysisBase(HIRLoopStatisticsVal) {}
  static bool classof(const HIRAnalysisBase *A) {
    return A->getHIRAnalysisID() == HIRLoopStatisticsVal;
  }

  /// The whole subtree of a loop's body (nested loops entirely) or of a
  /// region.
  const LoopStatistics &getTotalStatisticsImpl(const HLNode *LoopOrRegion);
  /// The loop's own body: nested loops are counted, not entered.
  const LoopStatistics &getSelfStatisticsImpl(const HLLoop *Lp);

  /// Computed afresh, without a cache.
  static LoopStatistics compute(const HLNode *LoopOrRegion, bool Self);

  void markLoopBodyModified(const HLLoop *Lp) override;
  void markLoopBoundsModified(const HLLoop *) override {}
  void markNonLoopRegionModified(const HLRegion *Reg) override;

private:
  DenseMap<const HLNode *, LoopStatistics> Total;
  DenseMap<const HLNode *, LoopStatistics> Self;
};

} // namespace loopopt
} // namespace llvm

#endif
