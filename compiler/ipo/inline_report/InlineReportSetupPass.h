//===- InlineReportSetupPass.h - Reports for every function -----*- C++ -*-===//
//
// Gives every function of a module its metadata-form inline report before
// any inliner runs, and rebuilds the thread's builder tables for the module.
// Reports that came with the module (from bitcode of an earlier build) are
// replaced, or kept with "KeepModuleReports" when they still describe the
// function's calls; a report that is malformed in any way is replaced.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_REPORT_INLINEREPORTSETUPPASS_H
#define ZEMYX_IPO_INLINE_REPORT_INLINEREPORTSETUPPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class Function;
class InlineReportBuilder;
class MDTuple;
class Module;
class NamedMDNode;

class InlineReportSetupPass : public PassInfoMixin<InlineReportSetupPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// Drops the reports of declarations that a definition or another report
  /// of the declaration supersedes; refills the builder's tables.
  static void removeDuplicatedFunctionMDNodes(NamedMDNode *List, InlineReportBuilder &Builder,
                                              Module &M);
  /// A function with a body, or a declaration some use of which is reported.
  static bool shouldCreateFunctionInliningReport(const Function &F, uint32_t Level);
  static void findOrCreateFunctionInliningReport(Function &F, NamedMDNode *List,
                                                 InlineReportBuilder &Builder);
  /// A fresh report of F with a report for each of its calls (attached and
  /// watched); neither attached nor listed itself.
  static MDTuple *createFunctionInliningReport(Function &F, InlineReportBuilder &Builder);
  /// F's own report is well formed and its leaves can be re-linked to F's
  /// reported calls (matched in order; a call that matches no leaf gets a
  /// new report beside its neighbours): it can be kept.
  static bool verifyFunctionInliningReport(Function &F, InlineReportBuilder &Builder);
};

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_REPORT_INLINEREPORTSETUPPASS_H
