//===- OptReportEmitterPass.cpp - The report as text ----------------------===//

#include "OptReportEmitterPass.h"

#include "InlineReportHooks.h"
#include "OptReport.h"
#include "OptReportOptions.h"
#include "OptReportUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Prints a module's optimisation report as text and leaves the IR as it was, so the pass preserves
// every analysis. A run takes one of two routes: the metadata tree goes to emitModuleOptReport in
// one call, while the older form walks the defined functions here and finds each loop's report
// through its loop ID. In the older form printOptReportRecursive descends the loop nest, with
// Depth carrying the nesting, and each function's section ends in a separator line.
static cl::opt<bool> DisableIROptReportEmitter("disable-zemyx-ir-optreport-emitter",
                                               cl::init(false), cl::Hidden,
                                               cl::desc("Disable IR optimization report emitter"));

namespace {

/// The inline-report level bit that asks for the inline report beside the
/// optimisation report.
constexpr unsigned InlineReportWithOptReport = 1u << 18;

void printSeparator(raw_ostream &OS) { OS << std::string(65, '=') << "\n\n"; }

} // namespace

PreservedAnalyses OptReportEmitterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  // Tested before the output stream is asked for, so a disabled run does not even print the device
  // banner.
  if (DisableIROptReportEmitter)
    return PreservedAnalyses::all();
  raw_ostream &OS = OptReportOptions::getOutputStream();
  // Only the presence of a flag counts, not its value: a flag set to 0 still gives the banner. The
  // 52 stars match the length of the title line between them.
  if (M.getModuleFlag("sycl-device") || M.getModuleFlag("openmp-device")) {
    const std::string Stars(52, '*');
    OS << Stars << "\n"
       << "***** Optimization Report - Device Compilation *****\n"
       << Stars << "\n";
  }
  if (OptReportOptions::shouldUseMetadataTree()) {
    emitModuleOptReport(OS, M);
    return PreservedAnalyses::all();
  }
  emitReportWithOldMetadata(M, MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager(),
                            OS);
  return PreservedAnalyses::all();
}

void llvm::emitReportWithOldMetadata(Module &M, FunctionAnalysisManager &FAM, raw_ostream &OS) {
  const bool AbsolutePaths = OptReportOptions::shouldPrintAbsolutePaths(M);
  const bool LoopsWanted = OptReportOptions::isOptReportOn(OptReportPhase::Loop) ||
                           OptReportOptions::isOptReportOn(OptReportPhase::Vec) ||
                           OptReportOptions::isOptReportOn(OptReportPhase::OpenMP);
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    OS << "Begin optimization report for: " << OptReportOptions::formatFunctionName(F.getName())
       << "\n";
    const unsigned InlineLevel = InlineReportHooks::getInlineReportLevel();
    if (InlineLevel & InlineReportWithOptReport) {
      OS << "\n";
      InlineReportHooks::printFunction(F, OS, InlineLevel);
    }
    // Tested apart from the level above: this report comes from metadata on the function, so with
    // the bit set in both levels both reports can be printed, one after the other.
    if (InlineReportHooks::getMDInlineReportLevel() & InlineReportWithOptReport)
      if (MDNode *InlineReport = F.getMetadata("zemyx.function.inlining.report")) {
        OS << "\n";
        InlineReportHooks::printFunctionInlineReportFromMetadata(M, InlineReport, OS);
      }

    const OptReport FunctionReport = OptReport::fromMetadata(F.getMetadata(OptReport::Tag));
    if (FunctionReport && !FunctionReport.remarks().empty()) {
      OptReportUtils::printNodeHeaderAndOrigin(OS, 0, FunctionReport, DebugLoc(), AbsolutePaths);
      for (OptRemark Remark : FunctionReport.remarks())
        Remark.printAsRemark(OS, 1);
      OptReportUtils::printNodeFooter(OS, 0, FunctionReport);
    }
    // Leaving here also skips the reports of loops that are gone, and LoopAnalysis is not
    // requested for a report that would not use it.
    if (!LoopsWanted) {
      printSeparator(OS);
      continue;
    }
    // The reports of loops that are gone hang under the function's report,
    // whether or not it has remarks of its own.
    if (FunctionReport)
      if (OptReport First = FunctionReport.firstChild())
        OptReportUtils::printEnclosedOptReport(OS, 0, First, AbsolutePaths);
    LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
    // LoopInfo keeps the top-level loops in reverse program order.
    for (const Loop *L : reverse(LI))
      printOptReportRecursive(L, 0, OS, AbsolutePaths);
    printSeparator(OS);
  }
}

void llvm::printOptReportRecursive(const Loop *L, unsigned Depth, raw_ostream &OS,
                                   bool AbsolutePaths) {
  const OptReport R = OptReport::findOptReportInLoopID(L->getLoopID());
  OptReportUtils::printNodeHeaderAndOrigin(OS, Depth, R, L->getStartLoc(), AbsolutePaths);
  if (R)
    OptReportUtils::printOptReport(OS, Depth + 1, R, AbsolutePaths);
  for (const Loop *SubLoop : L->getSubLoops())
    printOptReportRecursive(SubLoop, Depth + 1, OS, AbsolutePaths);
  // Closed only after the sub-loops, so their text lies between this loop's header and footer; the
  // linked siblings come later, at the same Depth. With Depth 0, the loop's own report and its
  // sub-loops print at 1 and the siblings at 0.
  OptReportUtils::printNodeFooter(OS, Depth, R);
  if (R)
    if (OptReport Next = R.nextSibling())
      OptReportUtils::printEnclosedOptReport(OS, Depth, Next, AbsolutePaths);
}
