//===- OptReportTestPass.cpp - Writes and prints test remarks -------------===//

#include "OptReportTestPass.h"

#include "OptReportBuilder.h"
#include "OptReportUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Attaches test remarks to a function and its loops, then prints the resulting reports as an
// indented tree. The hidden options choose what gets attached. The pass writes every remark
// through one builder first, may then preserve one loop's report as lost, and only after that
// reads the reports back from the function and from the loop IDs to print them. The printer
// recurses through the loop tree, and a parsing callback makes the pass reachable by name from a
// textual pipeline.
static cl::opt<OptReportVerbosity::Level> RemarkLevel(
    "opt-report-test-level", cl::init(OptReportVerbosity::Low), cl::Hidden,
    cl::desc("The level of the test remarks"),
    cl::values(clEnumValN(OptReportVerbosity::Low, "low", ""),
               clEnumValN(OptReportVerbosity::Medium, "medium", ""),
               clEnumValN(OptReportVerbosity::High, "high", "")));

static cl::opt<OptReportPhase> RemarkPhase(
    "opt-report-test-phase", cl::init(OptReportPhase::Loop), cl::Hidden,
    cl::desc("The phase the test pass reports for"),
    cl::values(clEnumValN(OptReportPhase::Loop, "loop", ""),
               clEnumValN(OptReportPhase::Vec, "vec", ""),
               clEnumValN(OptReportPhase::IPO, "ipo", "")));

static cl::opt<bool> AddOrigin("opt-report-test-origin", cl::Hidden,
                               cl::desc("Give every loop an origin remark first"));

static cl::opt<unsigned>
    LoseLoop("opt-report-test-lose", cl::init(0), cl::Hidden,
             cl::desc("Preserve the report of this loop (1-based, in preorder) as if "
                      "the loop disappeared, and leave the loop out of the print"));

namespace {

class Printer {
public:
  Printer(raw_ostream &OS, bool AbsolutePaths, const Loop *Lost)
      : OS(OS), AbsolutePaths(AbsolutePaths), Lost(Lost) {}

  void printLoop(const Loop &L, unsigned Depth) const {
    // Returning here drops the whole subtree: loops nested in the lost loop are not printed
    // either, although they received remarks.
    if (&L == Lost)
      return;
    OptReport R = OptReport::findOptReportInLoopID(L.getLoopID());
    OptReportUtils::printNodeHeaderAndOrigin(OS, Depth, R, L.getStartLoc(), AbsolutePaths);
    OptReportUtils::printOptReport(OS, Depth + 1, R, AbsolutePaths);
    for (const Loop *Child : L.getSubLoops())
      printLoop(*Child, Depth + 1);
    OptReportUtils::printNodeFooter(OS, Depth, R);
    // R is tested first, so a loop without a report gives an empty Sibling and prints nothing
    // more. A sibling follows the loop's footer at the loop's own depth, not nested inside it.
    if (OptReport Sibling = R ? R.nextSibling() : OptReport())
      OptReportUtils::printEnclosedOptReport(OS, Depth, Sibling, AbsolutePaths);
  }

private:
  raw_ostream &OS;
  bool AbsolutePaths;
  const Loop *Lost;
};

} // namespace

PreservedAnalyses OptReportTestPass::run(Function &F, FunctionAnalysisManager &FAM) {
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  OptReportBuilder Builder(F.getContext(), RemarkPhase);
  Builder(F).addRemark(RemarkLevel, OptRemarkID::Remark99999);
  const SmallVector<Loop *, 4> Loops = LI.getLoopsInPreorder();
  for (Loop *L : Loops) {
    OptReportThunk<Loop> Thunk = Builder(*L, LI);
    if (AddOrigin)
      Thunk.addOrigin(OptRemarkID::Remark99999);
    Thunk.addRemark(RemarkLevel, OptRemarkID::Remark99999);
  }
  // The number is 1-based: with three loops, 1 picks Loops[0] and 3 picks Loops[2], while 0 or 4
  // gives null and no loop is lost. Testing for zero first keeps the unsigned subtraction from
  // wrapping.
  const Loop *Lost = LoseLoop && LoseLoop <= Loops.size() ? Loops[LoseLoop - 1] : nullptr;
  if (Lost)
    Builder(*Loops[LoseLoop - 1], LI).preserveLostOptReport();

  raw_ostream &OS = OptReportOptions::getOutputStream();
  const bool AbsolutePaths = OptReportOptions::shouldPrintAbsolutePaths(*F.getParent());
  OS << "Report for: " << OptReportOptions::formatFunctionName(F.getName()) << "\n";
  // Read only after the preserving step, so that the print shows the function's report as that
  // step left it.
  OptReport FunctionReport = OptReportTraits<Function>::getOptReport(F);
  const unsigned LoopDepth = FunctionReport ? 1 : 0;
  if (FunctionReport) {
    OptReportUtils::printNodeHeaderAndOrigin(OS, 0, FunctionReport, DebugLoc(), AbsolutePaths);
    OptReportUtils::printOptReport(OS, 1, FunctionReport, AbsolutePaths);
  }
  const Printer Print(OS, AbsolutePaths, Lost);
  // LoopInfo keeps the top-level loops in reverse program order.
  for (const Loop *L : reverse(LI))
    Print.printLoop(*L, LoopDepth);
  if (FunctionReport)
    OptReportUtils::printNodeFooter(OS, 0, FunctionReport);
  return PreservedAnalyses::all();
}

void llvm::registerOptReportTestPass(PassBuilder &PB) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks())
    PIC->addClassToPassName(OptReportTestPass::name(), "zemyx-opt-report-test");
  PB.registerPipelineParsingCallback(
      [](StringRef Name, FunctionPassManager &FPM, ArrayRef<PassBuilder::PipelineElement>) {
        // Returning false lets PassBuilder offer the name to the other registered callbacks.
        if (Name != "zemyx-opt-report-test")
          return false;
        FPM.addPass(OptReportTestPass());
        return true;
      });
}
