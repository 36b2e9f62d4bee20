//===- VPlanPrinter.h - Text form of plans ----------------------*- C++ -*-===//
//
// Deterministic text of a plan: no addresses; unnamed values are numbered
// in the order they are printed. The form:
//
//   VPlan 'name' (NonMasked)
//   External defs:
//     i32 %vp.n
//   BB1: ; preds: BB0, BB2
//     i32 %vp.iv = phi [ i32 0, BB0 ], [ i32 %vp.iv.next, BB2 ]
//     i32 %vp.iv.next = add nsw i32 %vp.iv, i32 1
//     br i1 %vp.c, BB1, BB3, !prof !{!"branch_weights", i32 7, i32 1}
//     ; succs: BB1, BB3
//   Loops:
//     Loop at depth 1: header BB1, latch BB1, blocks BB1
//       trip count: min 0, max 100, count 100, estimated
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPLANPRINTER_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPLANPRINTER_H

#include "llvm/ADT/DenseMap.h"

namespace llvm {

class MDNode;
class Metadata;
class Module;
class raw_ostream;

namespace vpo {

class VPBasicBlock;
class VPInstruction;
class VPLoadStoreInst;
class VPLoop;
class VPValue;
class VPlan;

class VPlanPrinter {
public:
  struct Options {
    /// "; freq: N" after each block's predecessors.
    bool PrintBlockFrequencies;
    /// The plan's live-in and live-out lists.
    bool DumpLiveInOut;
    /// From "vplan-print-block-frequencies" and "vplan-dump-live-inout".
    static Options fromCommandLine();
  };

  explicit VPlanPrinter(raw_ostream &OS)
      : VPlanPrinter(OS, Options::fromCommandLine()) {}
  VPlanPrinter(raw_ostream &OS, Options Opts) : OS(OS), Opts(Opts) {}

  void print(const VPlan &Plan);
  /// One block with its predecessors and successors.
  void print(const VPBasicBlock &BB);
  /// One instruction (no indentation, no newline).
  void print(const VPInstruction &I);
  /// "<type> <name>" of a value; blocks by name only.
  void printAsOperand(const VPValue &V);

private:
  void numberPlanValues(const VPlan &Plan);
  void number(const VPValue &V);
  void printName(const VPValue &V);
  void printLoop(const VPLoop &L);
  /// Comma-separated names, or "(none)".
  template <typename RangeT> void printBlockNames(RangeT &&Blocks);
  void printMetadata(const Metadata *MD, const MDNode *Top, unsigned Depth);
  void printMemoryAttributes(const VPLoadStoreInst &LS);

  raw_ostream &OS;
  Options Opts;
  const Module *M = nullptr;
  DenseMap<const VPValue *, unsigned> Slots;
  DenseMap<const VPValue *, unsigned> BlockSlots;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPLANPRINTER_H
