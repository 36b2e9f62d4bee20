//===- HIROptReportEmitter.cpp - Loop reports in HIR loop-nest order ------===//

#include "framework/HIROptReportEmitter.h"

#include "HLLoop.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "OptReportOptions.h"
#include "OptReportUtils.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

// Walks a function's HIR loop nest with a visitor and writes the remarks of its loops as indented
// text blocks. The pass entry tests the disable option before it asks for the framework analysis,
// then goes through the static emitter to the report stream. The visitor opens a block in visit
// and closes it in postVisit, sharing one depth counter between the two, so both have to run for a
// loop, in nesting order. The pass reports all analyses as preserved.
static cl::opt<bool> DisableHIROptReportEmitter("disable-hir-optreport-emitter", cl::init(false),
                                                cl::Hidden,
                                                cl::desc("Disable HIR optimization report emitter"));

namespace {

/// Prints each loop's header, its remarks before any inner loop, its inner
/// loops one level deeper and its closing line; a region's report before its
/// loops.
class HIROptReportEmitVisitor : public HLNodeVisitor<HIROptReportEmitVisitor> {
public:
  HIROptReportEmitVisitor(raw_ostream &OS, bool AbsolutePaths)
      : OS(OS), AbsolutePaths(AbsolutePaths) {}

  using HLNodeVisitor<HIROptReportEmitVisitor>::visit;
  using HLNodeVisitor<HIROptReportEmitVisitor>::postVisit;

  // The region's own report node serves only as a holder here: its first child is what gets
  // printed, and a region with no report or no child prints nothing.
  void visit(HLRegion *Region) {
    if (OptReport R = Region->getOptReport())
      if (OptReport First = R.firstChild())
        OptReportUtils::printEnclosedOptReport(OS, Depth, First, AbsolutePaths);
  }

  void visit(HLLoop *Loop) {
    const OptReport R = Loop->getOptReport();
    const llvm::Loop *Orig = Loop->getOrigLoop();
    // The origin comes from the original IR loop; a loop without one passes an empty DebugLoc.
    OptReportUtils::printNodeHeaderAndOrigin(OS, Depth, R, Orig ? Orig->getStartLoc() : DebugLoc(),
                                             AbsolutePaths);
    ++Depth;
    if (R)
      OptReportUtils::printOptReport(OS, Depth, R, AbsolutePaths);
  }

  // Depth drops before the footer so that it lines up with the header printed in visit. A sibling
  // report follows the footer, at the same outer depth.
  void postVisit(HLLoop *Loop) {
    --Depth;
    const OptReport R = Loop->getOptReport();
    OptReportUtils::printNodeFooter(OS, Depth, R);
    if (R)
      if (OptReport Next = R.nextSibling())
        OptReportUtils::printEnclosedOptReport(OS, Depth, Next, AbsolutePaths);
  }

private:
  raw_ostream &OS;
  bool AbsolutePaths;
  unsigned Depth = 0;
};

} // namespace

void HIROptReportEmitter::run(Function &F, HIRFramework &HIR, raw_ostream &OS) {
  OS << "Report from: HIR Loop optimizations framework for : " << F.getName() << "\n";
  HIROptReportEmitVisitor Visitor(OS, OptReportOptions::shouldPrintAbsolutePaths(*F.getParent()));
  if (HLNodeUtils *HNU = HIR.getHLNodeUtilsPtr())
    HNU->visitAll(Visitor);
  OS << std::string(65, '=') << "\n\n";
}

void HIROptReportEmitter::run(Function &F, HIRFramework &HIR) {
  if (DisableHIROptReportEmitter)
    return;
  run(F, HIR, OptReportOptions::getOutputStream());
}

PreservedAnalyses HIROptReportEmitterPass::runImpl(Function &F, FunctionAnalysisManager &,
                                                   HIRFramework &HIR) {
  HIROptReportEmitter::run(F, HIR);
  return PreservedAnalyses::all();
}

PreservedAnalyses HIROptReportEmitterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (DisableHIROptReportEmitter)
    return PreservedAnalyses::all();
  return runImpl(F, FAM, FAM.getResult<HIRFrameworkAnalysis>(F).get());
}
