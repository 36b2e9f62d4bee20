//===- HIRLoopFormation.h - Third construction phase of HIR ------*- C++ -*-===//
//
// After cleanup a loop of the source is still a header label, a body and a
// bottom test jumping back. Loop formation turns each into an HLLoop: a
// counted loop when scalar evolution knows its backedge-taken count (the
// label and bottom test are kept aside until the parser settles the
// bounds), otherwise an unknown loop keeping both inside. It chooses the
// induction variable's type and no-wrap flag and takes a guarding if that
// implies at least one iteration as the zero-trip test.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRLOOPFORMATION_H
#define ZEMYX_LOOPOPT_HIRLOOPFORMATION_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <utility>

namespace llvm {

class DominatorTree;
class Function;
class Loop;
class LoopInfo;
class PHINode;
class SCEV;
class SCEVAddRecExpr;
class APInt;
class Type;

namespace loopopt {

class HIRCleanup;
class HIRCreation;
class HIRRegionIdentification;
class HLIf;
class HLLabel;
class HLLoop;
class HLNodeUtils;
class HLRegion;
class ScopedScalarEvolution;

class HIRLoopFormation {
public:
  HIRLoopFormation(DominatorTree &DT, LoopInfo &LI, ScopedScalarEvolution &SE,
                   HIRRegionIdentification &RI, HIRCreation &HIRC, HIRCleanup &Cleanup,
                   HLNodeUtils &HNU);

  void run();

  /// The loop formed for `L`, or null.
  HLLoop *findHLLoop(const Loop *L) { return findOrInsertHLLoopImpl(L, nullptr, false); }
  /// The recorded loop of `L`; otherwise null, recording `Lp` with `Insert`.
  HLLoop *findOrInsertHLLoopImpl(const Loop *L, HLLoop *Lp, bool Insert);

  /// Looks for a zero-trip test in the loop's parent if.
  void setZtt(HLLoop *Lp);
  /// Makes `If` (or an empty copy of it, when other nodes stay under it)
  /// the loop's zero-trip test, with the nodes beside the loop in its
  /// branch as preheader and postexit; false, changing nothing, when they
  /// cannot be.
  bool setRecognizedZtt(HLLoop *Lp, HLIf *If, bool IsElse);

  /// Destroys every label and bottom test kept aside.
  void eraseStoredLoopLabelsAndBottomTests();
  /// Puts a counted loop's label and bottom test back, making it an unknown
  /// loop; false when nothing was kept for it.
  bool reattachLoopLabelAndBottomTest(HLLoop *Lp);

  using DeferredZttList = SmallVector<std::pair<HLLoop *, HLIf *>, 16>;
  const DeferredZttList &getDeferredZtts() const { return DeferredZtts; }
  const SmallPtrSetImpl<HLLoop *> &getElseZttLoops() const { return ElseZttLoops; }

  /// Exposed for the no-wrap rules.
  bool hasNSWSemantics(const Loop *L, Type *IVType, const SCEV *BTC);
  static APInt getAddRecRefinedSignedMax(const SCEVAddRecExpr *AR);

private:
  void formLoops();
  void processLoopExitGoto(HLIf *BottomTest, HLLabel *HeaderLabel, HLLoop *Lp);
  void setIVType(HLLoop *Lp, const SCEV *BTC);
  bool isNonNegativeNSWIV(const Loop *L, PHINode *Phi);
  bool populatedPreheaderPostexitNodes(HLLoop *Lp, HLIf *If, bool IsElse, bool &NeedCopy);
  bool populatedPostexitNodes(HLLoop *Lp, HLIf *If, bool IsElse, bool &NeedCopy);
  /// Whether an attached goto still jumps to `Label`.
  bool isTargeted(const HLLabel *Label) const;

  Function *F = nullptr;
  [[maybe_unused]] DominatorTree &DT;
  LoopInfo &LI;
  ScopedScalarEvolution &SE;
  HIRRegionIdentification &RI;
  HIRCreation &HIRC;
  HIRCleanup &Cleanup;
  HLNodeUtils &HNU;
  HLRegion *CurRegion = nullptr;
  SmallVector<std::pair<const Loop *, HLLoop *>, 32> LoopToHLLoop;
  SmallPtrSet<HLLoop *, 16> ElseZttLoops;
  DeferredZttList DeferredZtts;
  DenseMap<HLLoop *, std::pair<HLLabel *, HLIf *>> StoredLabelsAndBottomTests;
};

} // namespace loopopt
} // namespace llvm

#endif
