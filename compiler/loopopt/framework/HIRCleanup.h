//===- HIRCleanup.h - Second construction phase of HIR -----------*- C++ -*-===//
//
// Creation leaves a goto on every branch edge and a label on every block.
// Cleanup resolves gotos to labels, folds ifs a dominating condition already
// decides, erases gotos that jump where control goes anyway, labels no goto
// targets and code made unreachable behind a goto. Loop formation reads the
// labels still targeted and, for latches whose label went, the node that
// stands for the latch block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRCLEANUP_H
#define ZEMYX_LOOPOPT_HIRCLEANUP_H

#include "HLLabel.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <optional>
#include <set>

namespace llvm {

class BasicBlock;
class LoopInfo;
class Value;

namespace loopopt {

class HIRCreation;
class HLGoto;
class HLNode;
class HLNodeUtils;
class HLRegion;
class ScopedScalarEvolution;

class HIRCleanup {
public:
  using RequiredLabelsTy = std::set<HLLabel *, LabelNumberCompareLess>;

  HIRCleanup(LoopInfo &LI, HIRCreation &HIRC, HLNodeUtils &HNU, ScopedScalarEvolution &SE);

  void run();

  /// The node standing for `BB` in HIR: the latch hook when its label was
  /// erased, otherwise its label.
  HLNode *findHIRHook(const BasicBlock *BB) const;
  /// The labels the remaining gotos jump to, in creation order.
  const RequiredLabelsTy &getRequiredLabels() const { return RequiredLabels; }
  RequiredLabelsTy &getRequiredLabels() { return RequiredLabels; }
  /// The regions in which an if was folded.
  const SmallPtrSetImpl<HLRegion *> &getFoldedIfRegions() const { return FoldedIfRegions; }

  /// For an integer equality compare, whether scalar evolution proves its
  /// operands equal (or different) at the compare; no answer otherwise.
  std::optional<bool> isImpliedUsingSCEVAnalysis(Value *Cond);
  /// Detaches the nodes after `G` in its parent up to the next label.
  void removeDeadNodesAfterGoto(HLGoto *G);

private:
  void eliminateRedundantIfs();
  void eliminateRedundantLabels();

  LoopInfo &LI;
  HIRCreation &HIRC;
  HLNodeUtils &HNU;
  ScopedScalarEvolution &SE;
  SmallDenseMap<const BasicBlock *, HLNode *, 32> LatchHooks;
  RequiredLabelsTy RequiredLabels;
  SmallPtrSet<HLRegion *, 4> FoldedIfRegions;
};

} // namespace loopopt
} // namespace llvm

#endif
