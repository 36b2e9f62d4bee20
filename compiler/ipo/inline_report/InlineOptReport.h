//===- InlineOptReport.h - Optimisation reports moved at inlining -*- C++ -*-===//
//
// When a function whose optimisation report holds anything is inlined, a
// copy of that report goes into the caller's report tree where the call was,
// titled "INLINE " and the callee's name, with its locations inlined at the
// call; unless "zemyx-opt-report-preserve-inlined" is set the copy is then
// collapsed, so the inlined loops show directly in the caller's tree. The
// copied loops of the caller are given the copied loop reports.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEOPTREPORT_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEOPTREPORT_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

namespace llvm {

class BasicBlock;
class Instruction;
class Function;
class LLVMContext;
class MDNode;
class MDTuple;
class OptReport;
class PassInstrumentationCallbacks;

/// The callee's report worth carrying into a caller (it has children or
/// messages of its own), when reports are kept as metadata trees; null
/// otherwise. Read before inlining: an inliner may drop a dead callee's body
/// and attachments before it tells of the inlining.
MDTuple *getInlinableOptReport(const Function &Callee);

/// The loop reports of a callee about to be inlined. Report tuples link to
/// their parents, which the inliner's walk over copied loop metadata must not
/// meet: while the callee is inlined each of its loop IDs carries a small tag
/// in place of its report, which also pairs the copied loops with the
/// callee's.
class InlinedLoopReports {
public:
  /// Tags the loops of Callee that carry a report.
  explicit InlinedLoopReports(Function &Callee);
  InlinedLoopReports(const InlinedLoopReports &) = delete;
  InlinedLoopReports &operator=(const InlinedLoopReports &) = delete;

  /// Puts the reports back on the callee's loops. In Caller, a copied loop
  /// gets the report `Copies` holds for its original (none when null).
  void restore(Function *Caller, ValueToValueMapTy *Copies);

private:
  SmallVector<Instruction *, 8> Originals;
  SmallVector<MDTuple *, 8> Reports;
};

/// Places a copy of `CalleeReport` into Caller's tree after Callee was
/// inlined at a call that stood in `CallBlock` at `CallLoc`; the copied loops
/// get their reports from `Loops`.
void inlineOptReport(Function &Caller, const Function &Callee, MDTuple *CalleeReport,
                     const BasicBlock *CallBlock, const DebugLoc &CallLoc,
                     InlinedLoopReports &Loops);

/// Keeps loop reports out of the loop IDs of always-inline functions while
/// LLVM's always-inliner runs (it asks no advisor, so InlinedLoopReports
/// cannot guard it): the callee's loops take their reports back afterwards,
/// the copied loops keep their other properties but no report.
void registerAlwaysInlinerLoopReportGuard(PassInstrumentationCallbacks &PIC);

/// Places report `R` into Caller's tree near the call's block.
void insertInlinedOptReport(OptReport R, Function &Caller, const BasicBlock *CallBlock);

/// Rewrites the locations of `R` and its descendants as inlined at
/// `CallLoc`; a report without a location gets CallLoc.
void inlineReportDebugLocs(OptReport R, DILocation *CallLoc, LLVMContext &Ctx,
                           DenseMap<const MDNode *, MDNode *> &InlinedAtNodes);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEOPTREPORT_H
